/*
 * Carries out what scripts ask of the window, reaching its document, canvases and library through
 * the functions in the port. These are asked anew in each operation, so a switched document or
 * canvas is picked up. Exports and placements finish before they return. Revealing objects and
 * editing text are queued with ids instead of pointers, and look the objects up when they run.
 * Revealing tries the 3D view first and falls back to the 2D canvas.
 */
#include "app/AutomationHooks.h"

#include "app/Canvas2DPanel.h"
#include "app/MainWindowToolFollow.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "canvas/ViewportPrintPass.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "ops/OperationTransaction.h"
#include "paperwork/export/ExportDialog.h"
#include "render2d/CanvasCamera.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/rig/LightingDevice.h"
#include "storage/DocumentStore.h"
#include "view3d/Viewport3D.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <limits>

namespace VRO {

AutomationHooks::AutomationHooks(QObject *parent, Port port)
    : QObject(parent)
    , port(std::move(port))
{
}

AutomationHooks::~AutomationHooks() = default;

int AutomationHooks::clampExportDpi(int dpi)
{
    return std::clamp(dpi, ExportDialog::kMinDpi, ExportDialog::kMaxDpi);
}

QString AutomationHooks::exportSheetsPdf(const QList<QPair<UniqueId, QString>> &jobs, int dpi)
{
    Document *doc = port.document();
    Canvas2DView *paperCanvas = port.paperCanvas();
    if (!doc || !paperCanvas)
        return QStringLiteral("no paper canvas available");
    if (jobs.isEmpty())
        return QStringLiteral("no sheets to export");
    // Remembered before the loop, since exporting switches sheets; it stays null when the canvas
    // shows no sheet, and then nothing is restored.
    PaperProperties *shownBefore = nullptr;
    if (auto *shown = paperCanvas->contentContainer)
        shownBefore = qobject_cast<PaperProperties *>(shown->paperSetupLink().linkedObject());
    const int resolution = clampExportDpi(dpi);
    DocumentStore *documentStore = port.store();
    const QString documentName =
        documentStore && documentStore->isOpen() ? QFileInfo(documentStore->path()).fileName() : QString();
    auto show = [this](PaperProperties *sheet) { port.showSheet(sheet); };

    QString result;
    for (const QPair<UniqueId, QString> &job : jobs) {
        auto *sheet = qobject_cast<PaperProperties *>(doc->objectById(job.first));
        if (!sheet) {
            // A failed job does not stop the others, and only the first error is kept. With three
            // jobs and the second sheet missing, the third is still exported and the result names
            // the second.
            if (result.isEmpty())
                result = QStringLiteral("sheet not found: ") + job.first.toString();
            continue;
        }
        const QString error =
            ExportDialog::exportSheetPdf(paperCanvas, sheet, show, job.second, resolution, Qt::white, documentName);
        if (!error.isEmpty() && result.isEmpty())
            result = error;
    }
    if (shownBefore)
        port.showSheet(shownBefore);
    return result;
}

UniqueId AutomationHooks::placeLibraryItem(const QString &sourceId, const QString &itemId, const QPointF &at)
{
    Document *doc = port.document();
    LibraryPanel *library = port.library();
    // ensureItemLocalNow stands last so that it runs only once the document, the panel and both
    // ids are known to be there.
    if (!doc || !library || sourceId.isEmpty() || itemId.isEmpty() || !library->ensureItemLocalNow(sourceId, itemId))
        return UniqueId::createNull();
    if (sourceId == QLatin1String("document")) {
        LightingDevice *device = placeDocumentFixture(itemId, at);
        return device ? device->id() : UniqueId::createNull();
    }
    // Must exist before the placement to see what it adds, and is stopped right after so that
    // later additions do not count.
    AddedObjectCollector collected(doc);
    library->placeItemAt(sourceId, itemId, at);
    collected.stop();
    return collected.firstFixture ? collected.firstFixture->id() : UniqueId::createNull();
}

LightingDevice *AutomationHooks::placeDocumentFixture(const QString &itemId, const QPointF &at)
{
    // The document's own fixture resources: placed straight from the archive
    // they keep.
    Document *doc = port.document();
    DocumentStore *documentStore = port.store();
    const UniqueId assetId = UniqueId::fromString(itemId);
    // An id that cannot be read or belongs to another kind of object ends as a null asset, then a
    // null archive, and the check below returns.
    auto *asset = !doc || assetId.isNull() ? nullptr : qobject_cast<Asset *>(doc->objectById(assetId));
    auto *archive =
        asset ? dynamic_cast<AttributeString *>(asset->attributeByName(QStringLiteral("GdtfArchiveId"))) : nullptr;
    // A drawing never saved keeps its archives in its store all the same.
    if (!archive || archive->value().isEmpty() || !documentStore)
        return nullptr;
    // Inside the caller's transaction the placement joins it; alone it is
    // one step, and nothing placed leaves no step.
    Ops::OperationTransaction step(doc, tr("Place Fixture"));
    LightingDevice *device = GdtfLibraryImporter::placeFixtureFromResource(
        doc, asset, glm::dvec3(at.x(), at.y(), 0.0), &documentStore->assetStore(), nullptr, nullptr, -1);
    if (!device)
        step.fail();
    return device;
}

void AutomationHooks::waitIdle()
{
    // A viewport made on this turn has its source canvas bound on the next.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The sheet's viewports queue their renders on the source canvas, not
    // on the paper canvas that shows them.
    if (Canvas2DView *paperCanvas = port.paperCanvas())
        ViewportPrintPass::renderWaiting(*paperCanvas);
    // Delivers what the renders above have posted, so the views have taken it in before the caller
    // goes on.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void AutomationHooks::revealObjects(const QList<UniqueId> &ids)
{
    if (ids.isEmpty())
        return;
    // Looked up when the task runs: objects removed meanwhile are skipped.
    QMetaObject::invokeMethod(
        this, [this, ids] { revealObjectsNow(ids); }, Qt::QueuedConnection);
}

void AutomationHooks::revealObjectsNow(const QList<UniqueId> &ids)
{
    Document *doc = port.document();
    Canvas2DPanel *panel = port.activeCanvasPanel();
    Canvas2DView *view = port.activeCanvas();
    if (!doc || !view)
        return;
    QRectF bounds;
    // Starting from opposite infinities lets the first object set both: one object at height 3
    // gives 3 and 3, a second at 5 gives 3 and 5.
    double zmin = std::numeric_limits<double>::infinity();
    double zmax = -std::numeric_limits<double>::infinity();
    for (const UniqueId &id : ids) {
        auto *object = dynamic_cast<SceneObject *>(doc->objectById(id));
        // Only what this canvas shows counts.
        if (!object || !view->viewProviders.contains(id))
            continue;
        const QRectF box = object->worldBounds();
        // Skips a box only when neither side is positive: a straight line of 0 by 5 still counts,
        // a point of 0 by 0 does not. Written with "not greater", the test turns down NaN as well.
        if (!(box.width() > 0.0) && !(box.height() > 0.0))
            continue;
        bounds = bounds.isNull() ? box : bounds.united(box);
        const double z = object->worldTransform().location.z;
        zmin = std::min(zmin, z);
        zmax = std::max(zmax, z);
    }
    if (!(bounds.width() > 0.0) && !(bounds.height() > 0.0))
        return;
    if (revealInFrame3D(bounds, zmin, zmax))
        return;
    // The active canvas may be the paper canvas, which has no panel of its own.
    if (!panel || panel->canvasView() != view)
        return;
    const QRectF visible = view->camera.visibleWorldRect();
    // Bounds of 10 by 4 give a margin of 0.6, so the view must show at least 11.2 by 5.2 for a
    // mere pan. The pan keeps zoom and rotation; otherwise the view is framed anew.
    const double margin = 0.06 * std::max(bounds.width(), bounds.height());
    if (visible.width() >= bounds.width() + 2 * margin && visible.height() >= bounds.height() + 2 * margin)
        panel->applyCameraState(bounds.center(), view->camera.zoom, view->camera.rotation);
    else
        panel->frameWorldRect(bounds, 0.12);
}

bool AutomationHooks::revealInFrame3D(const QRectF &bounds, double zmin, double zmax)
{
    Viewport3D *view3D = port.active3D();
    double yaw = 0.0;
    double pitch = 0.0;
    double distance = 0.0;
    glm::dvec3 target(0.0);
    bool orthographic = false;
    // False sends the caller on to the 2D canvas.
    if (!view3D || !view3D->cameraState(yaw, pitch, distance, target, orthographic))
        return false;
    const QVector3D near = view3D->bakedFromDoc(bounds.left(), bounds.top(), zmin);
    const QVector3D far = view3D->bakedFromDoc(bounds.right(), bounds.bottom(), zmax);
    // Half the distance between opposite corners of the box, measured in the view's own space.
    const double radius = 0.5 * double(near.distanceToPoint(far));
    // A radius of 5 asks for a distance of 12: a camera at 8 moves back to 12, one at 20 stays at
    // 20. Below a radius of 1 the distance asked for is 2.4, so a tiny object is not approached
    // too closely.
    const double wanted = radius < 1.0 ? 2.4 : 2.4 * radius;
    // A reveal never moves the camera closer than it is.
    const glm::dvec3 centre(bounds.center().x(), bounds.center().y(), 0.5 * (zmin + zmax));
    // Yaw, pitch and projection go back as they were read; only the target and the distance
    // change.
    view3D->applyDocCamera(yaw, pitch, std::max(wanted, distance), centre, orthographic);
    return true;
}

void AutomationHooks::editText(const UniqueId &id)
{
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            Document *doc = port.document();
            Canvas2DView *view = port.activeCanvas();
            if (!doc || !view)
                return;
            // Looked up now, not when the edit was asked for, so an object deleted in between is
            // simply not edited.
            if (DocumentObject *object = doc->objectById(id))
                view->beginScriptedTextEdit(object);
        },
        Qt::QueuedConnection);
}

} // namespace VRO
