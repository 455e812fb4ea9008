// What the automation server's tools read of the window: the document
// summary and off-screen captures. Neither moves the user's view.
#include "app/MainWindow.h"
#include "app/CaptureSources.h"

#include "automation/McpCapturePlan.h"
#include "automation/McpDocumentSummary.h"
#include "automation/McpService.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "view3d/Viewport3D.h"
#include "widgets/theme/ThemeManager.h"

#include <QPointer>

#include <algorithm>
#include <optional>

namespace VRO {

namespace {

// A null image is the sign of failure in every capture below, and the text goes out only if the
// caller passed somewhere to put it. Returning the image lets a check report and leave in one
// statement.
QImage failWith(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return QImage();
}

// Sheet and design captures are drawn on the theme's background. A palette without a valid colour
// falls back to a dark grey.
QColor captureBackground()
{
    const QColor colour = ThemeManager::instance().palette().background;
    return colour.isValid() ? colour : QColor(30, 30, 30);
}

// Picks the sheet first, then the area of it to draw. Selection and view framing depend on the
// canvas, which can answer only for the sheet it is showing.
QImage captureSheet(MainWindow &window, const mcp::CapturePlan &plan, const QJsonObject &options, QString *error)
{
    Document *document = window.document();
    PaperProperties *sheet = nullptr;
    const QString name = options.value(QStringLiteral("sheet")).toString();
    if (!name.isEmpty()) {
        // Names need not be unique: the last one in the document wins.
        if (document)
            for (PaperProperties *candidate : PaperProperties::all(document))
                if (candidate->label().compare(name, Qt::CaseInsensitive) == 0)
                    sheet = candidate;
        if (!sheet)
            return failWith(error, QStringLiteral("No sheet named '%1'.").arg(name));
    } else {
        sheet = window.activeSheet();
        if (!sheet)
            return failWith(error, QStringLiteral("The document has no sheet."));
    }
    QRectF target; // empty: the whole paper
    // An explicit rectangle wins over the frame option, and then the canvas is not consulted at
    // all.
    if (plan.explicitRect) {
        target = *plan.explicitRect;
    } else {
        Canvas2DView *canvas = window.activeCanvasView();
        // The canvas's selection and camera belong to the active sheet, and only while it is in
        // paperwork mode. For any other sheet, selection framing fails with a message, while view
        // framing leaves the target empty and so draws the whole paper.
        const bool onScreen = canvas && canvas->paperworkMode && sheet == window.activeSheet();
        if (plan.frame == QLatin1String("selection")) {
            const QRectF selected = onScreen ? canvas->selectionWorldRect() : QRectF();
            if (selected.isNull())
                return failWith(error, QStringLiteral("Nothing is selected to frame."));
            target = mcp::paddedRect(selected);
        } else if (plan.frame == QLatin1String("view") && onScreen) {
            target = canvas->camera.visibleWorldRect();
        }
    }
    const QImage image = window.captureSheetImage(sheet, target, plan.size, captureBackground());
    if (image.isNull() && error)
        *error = QStringLiteral("Sheet render returned an empty image.");
    return image;
}

// Draws the design canvas whichever frame is active. A frame that is neither view nor selection
// means all visible content, padded.
QImage captureDesign(MainWindow &window, const mcp::CapturePlan &plan, QString *error)
{
    Canvas2DView *canvas = window.viewFrames().designCanvas();
    if (!canvas)
        return failWith(error, QStringLiteral("No design canvas."));
    QRectF target;
    if (plan.explicitRect) {
        target = *plan.explicitRect;
    } else if (plan.frame == QLatin1String("view")) {
        target = canvas->camera.visibleWorldRect();
    } else if (plan.frame == QLatin1String("selection")) {
        const QRectF selected = canvas->selectionWorldRect();
        if (selected.isNull())
            return failWith(error, QStringLiteral("Nothing is selected to frame."));
        target = mcp::paddedRect(selected);
    } else {
        const QRectF content = canvas->visibleContentWorldRect();
        if (content.isNull())
            return failWith(error, QStringLiteral("The 2D view has nothing to capture."));
        target = mcp::paddedRect(content);
    }
    // An explicit rectangle or a camera rectangle arrives here unchecked. The test is written as a
    // negated comparison so that NaN sides are refused along with zero and negative ones; a target
    // 120 wide and 0 high stops here.
    if (!(target.width() > 0.0 && target.height() > 0.0))
        return failWith(error, QStringLiteral("The 2D view has nothing to capture."));
    // Taken after the last early return, so a refused request never reaches it.
    window.windowParts().captureSources->hold();
    const QImage image = window.captureDesignImage(target, plan.size, captureBackground());
    if (image.isNull() && error)
        *error = QStringLiteral("2D render returned an empty image.");
    return image;
}

// The interactive 3D view whose camera a capture starts from: the active
// frame's when it shows 3D, else the design view's.
Viewport3D *userViewport3D(MainWindow &window)
{
    // Each step can fail: no split host, an active frame showing 2D, or a frame without a 3D view.
    // All of them fall through to the design view's, which may be null, so the caller tests the
    // result.
    if (ViewportSplitHost *host = window.viewFrames().splitHost())
        if (UnifiedViewport *frame = host->activeFrame(); frame && frame->mode() == UnifiedViewport::View3D)
            if (Viewport3D *view = frame->viewport3D())
                return view;
    return window.viewFrames().primary3D();
}

// The pose is built in layers, each overwriting part of the one before: iso defaults, the user's
// camera, a named view's angles, then the target and distance of the chosen framing. Changing the
// order changes which layer wins.
QImage capture3D(MainWindow &window, const mcp::CapturePlan &plan, const QJsonObject &options, QString *error)
{
    if (plan.rectGiven)
        return failWith(error, QStringLiteral("frame=rect is for the 2d and sheet views."));
    Viewport3D *capture = window.captureViewport3D();
    if (!capture)
        return failWith(error, QStringLiteral("3D capture is not available in this session."));
    // Drawn on the view's own background, not the transparent one sheet
    // viewports composite.
    window.windowParts().captureSources->hold();
    // The rebuild comes before the scene's radius, centre and coordinate conversion are read
    // below, so that the framing matches the geometry about to be drawn.
    capture->forceRebuildNow();

    Viewport3D::HeadlessPose pose;
    mcp::standardView(QStringLiteral("iso"), &pose.yaw, &pose.pitch);
    const double sceneDistance = mcp::framingDistance(double(capture->sceneRadius()));
    pose.dist = sceneDistance;
    pose.ortho = false;
    glm::dvec3 userTarget(0.0);
    bool userCamera = false;
    if (Viewport3D *user = userViewport3D(window))
        userCamera = user->cameraState(pose.yaw, pose.pitch, pose.dist, userTarget, pose.ortho);
    // Without a user camera the distance goes back to the one that fits the scene, whatever the
    // attempt above left in the pose.
    if (!userCamera)
        pose.dist = sceneDistance;
    // A named view replaces the angles only. Distance and projection still come from the user's
    // camera, so with view framing the picture keeps the user's target and is merely turned.
    const QString named = options.value(QStringLiteral("view")).toString();
    if (!named.isEmpty())
        mcp::standardView(named, &pose.yaw, &pose.pitch);

    // Two opposite corners of the document box are converted to baked coordinates before framing.
    // A rectangle from x 10 to 30 with heights 0 to 5 passes its left, top corner at 0 and its
    // right, bottom corner at 5. Yaw, pitch and projection are left as they are.
    const auto frameBox = [&](const QRectF &rect, double zmin, double zmax) {
        const mcp::Framing3D framing = mcp::framedBox(capture->bakedFromDoc(rect.left(), rect.top(), zmin),
                                                      capture->bakedFromDoc(rect.right(), rect.bottom(), zmax));
        pose.target = framing.target;
        pose.dist = framing.distance;
    };
    // A box of objects from the plan goes ahead of any frame option.
    if (plan.objectBox) {
        frameBox(plan.objectsRect, plan.zmin, plan.zmax);
    } else if (plan.frame == QLatin1String("selection")) {
        // The selection is read from the active 2D canvas even though the picture is 3D, so its
        // rectangle is in document coordinates and has no height of its own.
        Canvas2DView *canvas = window.activeCanvasView();
        const QRectF selected = canvas ? canvas->selectionWorldRect() : QRectF();
        if (selected.isNull())
            return failWith(error, QStringLiteral("Nothing is selected to frame."));
        // Heights come from the objects' origins. Starting empty rather than at 0 keeps the range
        // tight: origins at 3 and 7 give 3 to 7, not 0 to 7. Objects that are not scene objects
        // add nothing, and if none counted both ends become 0.
        std::optional<double> zmin, zmax;
        for (DocumentObject *object : canvas->selectedObjects())
            if (auto *scene = qobject_cast<SceneObject *>(object)) {
                const double z = scene->worldTransform().location.z;
                zmin = zmin ? std::min(*zmin, z) : z;
                zmax = zmax ? std::max(*zmax, z) : z;
            }
        frameBox(selected, zmin.value_or(0.0), zmax.value_or(0.0));
    } else if (plan.frame == QLatin1String("view") && userCamera) {
        // The user's target is in document coordinates and the pose wants baked ones. The distance
        // is already the user's and stays.
        pose.target = capture->bakedFromDoc(userTarget);
    } else {
        // Also reached by view framing when no user camera was found. The distance is set again
        // because the pose may still hold the user's.
        pose.target = capture->sceneCenter();
        pose.dist = sceneDistance;
    }
    const QImage image = capture->grabHeadless(plan.size, &pose);
    if (image.isNull() && error)
        *error = QStringLiteral("3D framebuffer grab returned an empty image (nothing baked in 3D?).");
    return image;
}

} // namespace

// Gives the automation service what its tools read of this window.
void MainWindow::installAutomationHost()
{
    // Without a service there is nothing to register with, and the window works as before.
    if (!automationService)
        return;
    // The service may outlive a closing window's last event; the guard
    // reads as null then.
    const QPointer<MainWindow> window(this);
    automationService->setDocumentSummary([window](QString *error) {
        // One message answers both a window that is gone and a window without a document. The
        // window is tested first because the second test goes through it.
        if (!window || !window->document()) {
            if (error)
                *error = QStringLiteral("No active document.");
            return QJsonObject();
        }
        return mcp::documentSummary(*window->document(), window->activeDocumentFilePath(),
                                    window->activeDocumentTitle());
    });
    automationService->setCapture([window](const QString &view, const QJsonObject &options, QString *error) {
        if (!window)
            return failWith(error, QStringLiteral("The window is gone."));
        mcp::CapturePlan plan;
        // The plan is checked before anything is drawn, and the planner is handed the error text
        // to fill. Past this point, a view other than 3d or sheet is drawn as the design plan.
        if (!mcp::planCapture(view, options, window->document(), &plan, error))
            return QImage();
        if (view == QLatin1String("3d"))
            return capture3D(*window, plan, options, error);
        if (view == QLatin1String("sheet"))
            return captureSheet(*window, plan, options, error);
        return captureDesign(*window, plan, error);
    });
}

} // namespace VRO
