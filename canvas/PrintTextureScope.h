#pragma once

#include "scene/data/document/UniqueId.h"

#include <QHash>

class QRectF;
class QSize;

namespace VRO {

class Scene2DRenderer;
struct Renderable2D;

// While it lasts, a print of a canvas paints the pictures its records ask
// for (a text's glyphs) at the print's resolution, often many times what the
// screen holds. Each record whose picture the print painted anew is painted
// again at the scale the canvas last drew at once the print's rows are past
// it, or when the print ends; on a canvas that has not drawn, it holds none
// from the print's end until it draws. A hidden render host, which draws
// only what it is asked to render, holds none of them once the print ends,
// on the device neither.
class PrintTextureScope
{
public:
    // `renderer` holds the records the print paints; `shown`: whether its
    // canvas draws them on screen (false for a hidden render host).
    explicit PrintTextureScope(Scene2DRenderer &renderer, bool shown = true);
    ~PrintTextureScope();
    PrintTextureScope(const PrintTextureScope &) = delete;
    PrintTextureScope &operator=(const PrintTextureScope &) = delete;

    // The rows above `nextRow` of a print of the area `rect` at `size` pixels
    // are made: what was painted for those rows alone is given back.
    void rowsMade(const QRectF &rect, const QSize &size, int nextRow);
    // The renderer went before the print ended: nothing is given back.
    void leave() { renderer = nullptr; }

private:
    // Whether the record's picture is one the print painted.
    bool paintedForPrint(const UniqueId &id, const Renderable2D &record) const;
    void giveBack(Renderable2D &record) const;

    Scene2DRenderer *renderer;
    const bool shown;
    // The picture each record that asks for one held before the print, or
    // was given back.
    QHash<UniqueId, qint64> held;
};

} // namespace VRO
