/*
 * Gives every gesture host interface one shared set of answers, so a test can build several
 * gestures on the same object and have them see the same tool, selection and document. The test
 * sets the fields, runs a gesture, and reads what it changed: a gesture's select() replaces the
 * list that selection() then reports, and its requests for rebuilds, hints and event holds end up
 * in counters. The rest answers with fixed values or does nothing, as there is no scene or window
 * behind it.
 */
#pragma once

// Stands in for the 3D view as all its gestures see it at once: the canvas
// of FakeSnapSource, the tool, the selection and counts of what the
// gestures asked of the view, set and read by the test.
#include "view3d/Boolean3D.h"
#include "view3d/DrawInPlane3D.h"
#include "view3d/DropPlacement.h"
#include "view3d/FaceTools3D.h"
#include "view3d/GizmoGesture3D.h"
#include "view3d/OriginTool.h"
#include "view3d/OverlayPreviews3D.h"
#include "view3d/Reshape3D.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/TextEdit3D.h"
#include "view3d/ToolHover3D.h"

#include "tests/view3d/FakePickSource.h"

#include <QList>
#include <QPointer>
#include <QSet>

namespace VRO::test {

// One override here serves each base that declares the same virtual function, which is how so many
// interfaces can share a single answer.
struct FakeViewPorts : FakeSnapSource,
                       TextEditHost,
                       DrawHost,
                       GizmoHost,
                       FaceToolsHost,
                       BooleanHost,
                       ReshapeHost,
                       ToolHoverHost,
                       OriginHost,
                       DropHost,
                       OverlayHost
{
    Tool *tool = nullptr;
    // A QPointer turns null when its object is destroyed, so an object deleted by a gesture leaves
    // a null entry and not a dangling one.
    QList<QPointer<DocumentObject>> selected;
    // Separate from the list above: select() doesn't fill it, so a test that needs both sets both.
    QSet<UniqueId> selectedIdSet;
    SceneGeometry3D preview;
    // Sums four requests: rebuildNow(), reshaped(), structureEdited() and documentEdited(). A
    // gesture that makes two of them counts 2.
    int rebuilds = 0;
    int hints = 0;
    int holds = 0;

    // The canvas.
    Scene2DRenderer *renderer() const override { return FakeSnapSource::renderer(); }
    // The base is named in the call because an unqualified document() would call this override
    // again without end.
    Document *document() const override { return FakeSnapSource::document(); }
    const SnapEngine *snapEngine() const override { return FakeSnapSource::snapEngine(); }
    // Baked space is document space turned y up, at the document's origin.
    QVector3D bakedFromDoc(const glm::dvec3 &p) const override { return QVector3D(float(p.x), float(p.z), float(p.y)); }
    // Zero, in keeping with the mapping above, which subtracts nothing: document (100, 200, 50) is
    // baked (100, 50, 200).
    QPointF bakeOrigin() const override { return {}; }

    // The tool and the selection.
    Tool *activeTool() const override { return tool; }
    bool canSelect() const override { return true; }
    bool selectsTargets() const override { return true; }
    // Follows from the tool, so setting one leaves select mode with no second flag to keep in
    // step.
    bool inSelectMode() const override { return tool == nullptr; }
    bool sourceShowsSelection() const override { return true; }
    bool handsOutSelection() const override { return true; }
    // Skips entries whose object is gone and keeps the order of the rest; selectedObjects()
    // returns the raw list, nulls included.
    QList<DocumentObject *> selection() const override
    {
        QList<DocumentObject *> out;
        for (const QPointer<DocumentObject> &object : selected)
            if (object)
                out.append(object);
        return out;
    }
    void select(const QList<DocumentObject *> &objects) override
    {
        // Replaces the selection and never adds to it. Passing selection() back in works, since
        // that is a copy this clear doesn't touch.
        selected.clear();
        for (DocumentObject *object : objects)
            selected.append(object);
    }
    const QList<QPointer<DocumentObject>> &selectedObjects() const override { return selected; }
    const QSet<UniqueId> &selectedIds() const override { return selectedIdSet; }

    // What the gestures ask of the view.
    void holdEvents() override { ++holds; }
    // Makes `holds` a balance and not a total: it is back at 0 once each hold has been released,
    // and two holds with one release leave 1.
    void releaseEvents() override { --holds; }
    void rebuildNow() override { ++rebuilds; }
    qint64 lastRebuildMs() const override { return 0; }
    void publishHints() override { ++hints; }
    void showSnapGuide(bool) override {}
    void showMoveAxisGuide() override {}
    void touched(const UniqueId &) override {}
    void reshaped() override { ++rebuilds; }
    void reshapeEnded(bool) override {}
    bool gizmoLive() const override { return false; }
    void structureEdited() override { ++rebuilds; }
    void documentEdited() override { ++rebuilds; }
    double cameraDistance() const override { return 1000.0; }
    double shownYawRad() const override { return 0.0; }
    float sceneRadius() const override { return 1000.0f; }
    void hideReadout() override {}
    void editText(TextObject *) override {}
    // Unlike the scene geometries below, this one exists, so a test can look at what a gesture
    // drew into `preview`.
    SceneGeometry3D *previewGeometry() const override { return const_cast<SceneGeometry3D *>(&preview); }
    void setPreviewSegments(int) override {}
    std::vector<glm::dvec3> modelSoup(const QString &, const QString &, const QString &, const glm::dvec3 &,
                                      const glm::dmat4 &) override
    {
        // No triangles for any model, whatever its path or placement.
        return {};
    }
    QPointF statusPos() const override { return {}; }

    // No scene: nothing to float an editor over, no geometries to draw into.
    QWidget *overView() override { return nullptr; }
    QQuickItem *sceneRoot() const override { return nullptr; }
    void textRewritten(const UniqueId &) override {}
    SceneGeometry3D *sceneGeometry(const QString &) const override { return nullptr; }
    DocumentAssetStore *assetStore() const override { return nullptr; }
    double centrePixelSize() const override { return 1.0; }
};

} // namespace VRO::test
