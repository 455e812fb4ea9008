#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>

#include <limits>

namespace VRO {

class Actor;
class Asset;
class Document;
class DocumentObject;
class GeneralSceneDescription;
class Scene2DRenderer;
class SceneGroup;
class SceneObject2D;
class Viewport;

// Hit testing on a canvas's records: which object a point picks, what a
// click selects of it, and the sheet viewport, fill target or taggable
// object under a point. It reads the records and asks the canvas only for
// the state a pick depends on.
class CanvasPicker
{
public:
    // What a pick asks of the canvas it picks on.
    class Port
    {
    public:
        virtual ~Port() = default;
        virtual Document *document() const = 0;
        virtual double zoom() const = 0;
        // The paper's own record, never picked.
        virtual UniqueId paperRecord() const = 0;
        // The viewport whose crop is edited; null when none is.
        virtual UniqueId cropEditedViewport() const = 0;
        virtual bool outsideEditScope(const UniqueId &id) const = 0;
        // The group being edited in place, whose members are picked alone.
        virtual SceneGroup *editedGroup() const = 0;
        virtual bool hasProvider(const UniqueId &id) const = 0;
        virtual GeneralSceneDescription *shownContainer() const = 0;
        virtual bool paperwork() const = 0;
        virtual const QSet<UniqueId> &selectedIds() const = 0;
        // The sheet viewports in document order.
        virtual const QList<UniqueId> &sheetViewports() const = 0;
    };

    CanvasPicker(Scene2DRenderer &records, const Port &port) : records(records), port(port) {}

    // The topmost pickable object at `world`, an unlocked one before any
    // locked by itself or its layer. A greyed-out object on top picks
    // nothing; `blocked`, when given, hears which it was.
    UniqueId hitTest(const QPointF &world, UniqueId *blocked = nullptr) const;
    bool isBandUnselectable(const UniqueId &id) const;
    DocumentObject *selectionTargetFor(DocumentObject *object) const;
    bool isSelectableHere(const DocumentObject *object) const;
    Viewport *selectedViewportAt(const QPointF &paper) const;
    Viewport *viewportAtPaperPoint(const QPointF &paper) const;
    DocumentObject *pickTaggableObjectAt(const QPointF &paper) const;
    SceneObject2D *fillTargetAt(const QPointF &world) const;
    // A placement of `asset`, a selected one first.
    Actor *pickRepresentativeActor(Asset *asset) const;
    static bool isUntaggableType(const QString &typeName);

private:
    // The best hit so far of one rank.
    struct Pick
    {
        UniqueId id = UniqueId::createNull();
        bool greyed = false;
        double z = -std::numeric_limits<double>::infinity();
    };

    UniqueId hitCropEditedViewport(const QPointF &world, double zoom) const;
    // Locked by itself, its layer, or the group a click on it selects.
    bool isLockedTarget(const UniqueId &id) const;

    Scene2DRenderer &records;
    const Port &port;
};

} // namespace VRO
