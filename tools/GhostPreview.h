#pragma once

#include "scene/data/document/UniqueId.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPainterPath>

namespace VRO {

class DocumentObject;
class Scene2DRenderer;
class SceneObject;
struct Renderable2D;

// A render record drawn again as a ghost, and the object it is drawn for.
struct GhostPreviewRecord
{
    const Renderable2D *renderable = nullptr;
    const SceneObject *object = nullptr;
};

// One faded path a ghost draws.
struct GhostPreviewInk
{
    QPainterPath path;
    QColor color;
    double opacity = 1.0;
    double width = 0.0;
    int lineStyle = 0;
    bool isFill = false;
};

// The records of an object, its group descendants and the extra records
// they own, each once, by z then creation. Pointers are for immediate use.
QList<GhostPreviewRecord> resolveGhostPreviewRecords(const Scene2DRenderer &renderer, DocumentObject *object);

// The same for several targets in one pass over the renderer; an object
// reached from several targets belongs to the last of them.
QHash<UniqueId, QList<GhostPreviewRecord>> resolveGhostPreviewRecordsForTargets(
    const Scene2DRenderer &renderer, const QList<DocumentObject *> &targets);

QList<GhostPreviewInk> ghostPreviewInk(const Renderable2D &record);

} // namespace VRO
