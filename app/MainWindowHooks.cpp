// What scripts and the automation server ask of the window: sheet exports,
// library placement, text editing, captures, bringing objects into view and
// waiting until the views are up to date.
#include "app/MainWindow.h"
#include "app/MainWindowToolFollow.h"

#include "app/panels/WindowPanels.h"
#include "app/Canvas2DPanel.h"
#include "app/FramelessTitleBar.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "canvas/Canvas2DView.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "ops/OperationTransaction.h"
#include "render2d/CanvasCamera.h"
#include "scene/data/document/SceneObject.h"
#include "paperwork/export/ExportDialog.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "storage/DocumentStore.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DSource.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QTimer>

#include <limits>

namespace VRO {

int MainWindow::clampExportDpi(int dpi)
{
    return std::clamp(dpi, ExportDialog::kMinDpi, ExportDialog::kMaxDpi);
}

QString MainWindow::scriptExportSheetsPdf(const QList<QPair<UniqueId, QString>> &jobs, int dpi)
{
    Document *doc = document();
    if (!doc || !paperCanvas)
        return QStringLiteral("no paper canvas available");
    if (jobs.isEmpty())
        return QStringLiteral("no sheets to export");
    PaperProperties *shownBefore = nullptr;
    if (auto *shown = paperCanvas->contentContainer)
        shownBefore = qobject_cast<PaperProperties *>(shown->paperSetupLink().linkedObject());
    const int resolution = clampExportDpi(dpi);
    const QString documentName =
        documentStore && documentStore->isOpen() ? QFileInfo(documentStore->path()).fileName() : QString();
    auto show = [this](PaperProperties *sheet) { showPaperSheet(sheet, false); };

    QString result;
    for (const QPair<UniqueId, QString> &job : jobs) {
        auto *sheet = qobject_cast<PaperProperties *>(doc->objectById(job.first));
        if (!sheet) {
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
        showPaperSheet(shownBefore, false);
    return result;
}

UniqueId MainWindow::scriptPlaceLibraryItem(const QString &sourceId, const QString &itemId, const QPointF &at)
{
    Document *doc = document();
    if (!doc || !library || sourceId.isEmpty() || itemId.isEmpty() || !library->ensureItemLocalNow(sourceId, itemId))
        return UniqueId::createNull();
    if (sourceId == QLatin1String("document")) {
        LightingDevice *device = placeDocumentFixture(itemId, at);
        return device ? device->id() : UniqueId::createNull();
    }
    AddedObjectCollector collected(doc);
    library->placeItemAt(sourceId, itemId, at);
    collected.stop();
    return collected.firstFixture ? collected.firstFixture->id() : UniqueId::createNull();
}

LightingDevice *MainWindow::placeDocumentFixture(const QString &itemId, const QPointF &at)
{
    // The document's own fixture resources: placed straight from the archive
    // they keep.
    Document *doc = document();
    const UniqueId assetId = UniqueId::fromString(itemId);
    auto *asset = !doc || assetId.isNull() ? nullptr : qobject_cast<Asset *>(doc->objectById(assetId));
    auto *archive =
        asset ? dynamic_cast<AttributeString *>(asset->attributeByName(QStringLiteral("GdtfArchiveId"))) : nullptr;
    if (!archive || archive->value().isEmpty() || !documentStore || !documentStore->isOpen())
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

void MainWindow::scriptWaitIdle()
{
    if (paperCanvas)
        paperCanvas->renderViewportsNow();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void MainWindow::revealObjects(const QList<UniqueId> &ids)
{
    if (ids.isEmpty())
        return;
    // Looked up when the task runs: objects removed meanwhile are skipped.
    QPointer<MainWindow> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, ids] {
            if (self)
                self->revealObjectsNow(ids);
        },
        Qt::QueuedConnection);
}

void MainWindow::revealObjectsNow(const QList<UniqueId> &ids)
{
    Document *doc = document();
    Canvas2DPanel *panel = activeCanvasPanel();
    Canvas2DView *view = activeCanvas();
    if (!doc || !view)
        return;
    QRectF bounds;
    double zmin = std::numeric_limits<double>::infinity();
    double zmax = -std::numeric_limits<double>::infinity();
    for (const UniqueId &id : ids) {
        auto *object = dynamic_cast<SceneObject *>(doc->objectById(id));
        // Only what this canvas shows counts.
        if (!object || !view->viewProviders.contains(id))
            continue;
        const QRectF box = object->worldBounds();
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
    const double margin = 0.06 * std::max(bounds.width(), bounds.height());
    if (visible.width() >= bounds.width() + 2 * margin && visible.height() >= bounds.height() + 2 * margin)
        panel->applyCameraState(bounds.center(), view->camera.zoom, view->camera.rotation);
    else
        panel->frameWorldRect(bounds, 0.12);
}

bool MainWindow::revealInFrame3D(const QRectF &bounds, double zmin, double zmax)
{
    if (isPaperworkMode() || !splitHost)
        return false;
    UnifiedViewport *frame = splitHost->activeFrame();
    Viewport3D *view3D = frame && frame->mode() == UnifiedViewport::View3D ? frame->viewport3D() : nullptr;
    double yaw = 0.0;
    double pitch = 0.0;
    double distance = 0.0;
    glm::dvec3 target(0.0);
    bool orthographic = false;
    if (!view3D || !view3D->cameraState(yaw, pitch, distance, target, orthographic))
        return false;
    const QVector3D near = view3D->bakedFromDoc(bounds.left(), bounds.top(), zmin);
    const QVector3D far = view3D->bakedFromDoc(bounds.right(), bounds.bottom(), zmax);
    const double radius = 0.5 * double(near.distanceToPoint(far));
    const double wanted = radius < 1.0 ? 2.4 : 2.4 * radius;
    // A reveal never moves the camera closer than it is.
    const glm::dvec3 centre(bounds.center().x(), bounds.center().y(), 0.5 * (zmin + zmax));
    view3D->applyDocCamera(yaw, pitch, std::max(wanted, distance), centre, orthographic);
    return true;
}

void MainWindow::scriptEditText(const UniqueId &id)
{
    QPointer<MainWindow> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, id] {
            if (!self)
                return;
            Document *doc = self->document();
            Canvas2DView *view = self->activeCanvas();
            if (!doc || !view)
                return;
            if (DocumentObject *object = doc->objectById(id))
                view->beginScriptedTextEdit(object);
        },
        Qt::QueuedConnection);
}

QImage MainWindow::captureDesignImage(const QRectF &rect, const QSize &size, const QColor &background)
{
    if (!document() || !viewportSource)
        return {};
    const bool bound = bindCaptureSource();
    QImage image = viewportSource->renderViewportImage(rect, size, background);
    if (bound)
        releaseCaptureSource();
    return image;
}

bool MainWindow::bindCaptureSource()
{
    Document *doc = document();
    // Without the binding it would draw an empty scene.
    if (!doc || !viewportSource || viewportSource->document == doc)
        return false;
    viewportSource->setDocument(doc);
    viewportSource->setAssetStore(documentStore ? &documentStore->assetStore() : nullptr);
    viewportSource->setContentContainer(designContainerObject);
    return true;
}

void MainWindow::releaseCaptureSource()
{
    if (viewportSource)
        viewportSource->setDocument(nullptr);
}

void MainWindow::holdCaptureSource()
{
    // Bound by the window's own rule (sheet viewports exist) and not by a
    // hold: there is nothing to let go later.
    if (!bindCaptureSource() && !(captureSourceRelease && captureSourceRelease->isActive()))
        return;
    if (!captureSourceRelease) {
        captureSourceRelease = new QTimer(this);
        captureSourceRelease->setSingleShot(true);
        captureSourceRelease->setInterval(kCaptureSourceHoldMs);
        connect(captureSourceRelease, &QTimer::timeout, this, &MainWindow::bindViewportSource);
    }
    captureSourceRelease->start();
}

Viewport3D *MainWindow::captureViewport3D() const
{
    return viewport3DSource ? viewport3DSource->view() : nullptr;
}

QMenuBar *MainWindow::appMenuBar() const
{
    return frameTitleBar ? frameTitleBar->windowMenuBar() : nullptr;
}

SnapControlsWidget *MainWindow::snapControls() const
{
    return documentControls ? documentControls->snapControls() : nullptr;
}

} // namespace VRO
