#pragma once

#include "scene/data/document/UniqueId.h"

#include <QElapsedTimer>
#include <QPainterPath>
#include <QRectF>

namespace VRO {

class Asset;
class DocumentObject;
class Viewport;

// The boxes the data tag tool draws around everything the active tag style
// can tag, kept over an area larger than the view: a small pan or a short
// while reuses them, another style, a view leaving the area, an age of
// more than 750 ms or a change of the drawing builds them again.
class TagHighlightCache
{
public:
    // Whether the boxes kept serve the style over the view `visible`.
    bool serves(const UniqueId &style, const QRectF &visible) const;
    void store(const QPainterPath &boxes, const UniqueId &style, const QRectF &area);
    // The drawing changed: the next look builds again.
    void invalidate() { stale = true; }
    // As if the reuse time had passed.
    void expire() { age.invalidate(); }

    const QPainterPath &boxes() const { return path; }
    // How many times the boxes were built.
    int builds() const { return buildCount; }

private:
    QPainterPath path;
    UniqueId style = UniqueId::createNull();
    QRectF area;
    QElapsedTimer age;
    bool stale = true;
    int buildCount = 0;
};

// The boxes of one build, gathered one candidate at a time: each object
// `style` can tag whose pick box (seen through a sheet viewport, or in the
// model) meets `area`, at most kMaxBoxes of them.
class TagHighlightGather
{
public:
    static constexpr int kMaxBoxes = 4000;

    // `pad` grows each pick box on every side.
    TagHighlightGather(const Asset &style, const QRectF &area, double pad);
    void consider(DocumentObject *object, Viewport *viewport);
    const QPainterPath &boxes() const { return path; }
    int count() const { return taken; }

private:
    const Asset &style;
    QRectF area;
    double pad;
    QPainterPath path;
    int taken = 0;
};

} // namespace VRO
