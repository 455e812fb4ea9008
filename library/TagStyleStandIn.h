#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QRectF>

namespace VRO {

class Asset;
class Document;
class Scene2DRenderer;
class SceneObject;

// The object a tag style is previewed on, drawn on the style's own canvas
// where the style's tags will find it: back along the style's offset, at the
// Data Tags tool's model scale, with the leader the style draws to it. The
// renderer outlives the stand-in (both belong to one editor window).
class TagStyleStandIn
{
public:
    // For a style without a preview object: the first object of `document`
    // that `style` applies to, a fixture before anything else (for a style
    // of any object, only a fixture); null when there is none.
    static const SceneObject *sampleFor(const Document *document, const Asset *style);

    // Draws `object` for `style` into `renderer`; a null one takes the
    // stand-in away.
    void show(Scene2DRenderer *renderer, const Asset *style, const SceneObject *object);
    void clear();

    // The stand-in's outline on the canvas (empty when none is shown), and
    // whether the style's leader runs to it.
    QRectF fixtureRect() const;
    bool leaderShown() const;

private:
    Scene2DRenderer *m_renderer = nullptr;
    UniqueId m_fixtureId = UniqueId::createNull();
    UniqueId m_leaderOwner = UniqueId::createNull();
    QList<UniqueId> m_ids;
};

} // namespace VRO
