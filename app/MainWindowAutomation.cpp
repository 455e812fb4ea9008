// What the automation server's tools read of the window: the document
// summary and off-screen captures. Neither moves the user's view.
#include "app/MainWindow.h"

#include "automation/McpCapturePlan.h"
#include "automation/McpDocumentSummary.h"
#include "automation/McpService.h"
#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "widgets/theme/ThemeManager.h"

#include <QPointer>

namespace VRO {

namespace {

QImage failWith(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return QImage();
}

QColor captureBackground()
{
    const QColor colour = ThemeManager::instance().palette().background;
    return colour.isValid() ? colour : QColor(30, 30, 30);
}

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
    if (plan.explicitRect) {
        target = *plan.explicitRect;
    } else {
        Canvas2DView *canvas = window.activeCanvasView();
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

QImage captureDesign(MainWindow &window, const mcp::CapturePlan &plan, QString *error)
{
    Canvas2DView *canvas = window.designCanvasView();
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
    if (!(target.width() > 0.0 && target.height() > 0.0))
        return failWith(error, QStringLiteral("The 2D view has nothing to capture."));
    const QImage image = window.captureDesignImage(target, plan.size, captureBackground());
    if (image.isNull() && error)
        *error = QStringLiteral("2D render returned an empty image.");
    return image;
}

} // namespace

void MainWindow::installAutomationHost()
{
    if (!automationService)
        return;
    // The service may outlive a closing window's last event; the guard
    // reads as null then.
    const QPointer<MainWindow> window(this);
    automationService->setDocumentSummary([window](QString *error) {
        if (!window || !window->document()) {
            if (error)
                *error = QStringLiteral("No active document.");
            return QJsonObject();
        }
        const int index = window->activeSession();
        const auto &all = window->documentSessions();
        const bool known = index >= 0 && size_t(index) < all.size();
        return mcp::documentSummary(*window->document(), known ? all[size_t(index)]->filePath : QString(),
                                    known ? all[size_t(index)]->tabTitle : QString());
    });
    automationService->setCapture([window](const QString &view, const QJsonObject &options, QString *error) {
        if (!window)
            return failWith(error, QStringLiteral("The window is gone."));
        mcp::CapturePlan plan;
        if (!mcp::planCapture(view, options, window->document(), &plan, error))
            return QImage();
        if (view == QLatin1String("3d")) {
            if (plan.rectGiven)
                return failWith(error, QStringLiteral("frame=rect is for the 2d and sheet views."));
            // No window here carries a capture viewport yet.
            return failWith(error, QStringLiteral("3D capture is not available in this session."));
        }
        if (view == QLatin1String("sheet"))
            return captureSheet(*window, plan, options, error);
        return captureDesign(*window, plan, error);
    });
}

} // namespace VRO
