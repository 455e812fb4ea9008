#include "ui/ContextStrokeFillBar.h"

#include "canvas/Canvas2DView.h"
#include "render2d/Renderable2D.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "widgets/theme/ThemeManager.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace VRO {

namespace {

// One swatch button's side, from the style's small icon size.
int buttonSide(const QWidget *widget)
{
    const int small = widget->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widget);
    return (8 * small + 32) / 5;
}

// Adds the render record's bounds of `object`; objects without one add none.
void addRecordBounds(Canvas2DView *view, const DocumentObject *object, QRectF &bounds, bool &any)
{
    Renderable2D *record = object ? view->renderer.renderable(object->id(), false) : nullptr;
    if (!record)
        return;
    bounds = any ? bounds.united(record->worldBounds) : record->worldBounds;
    any = true;
}

} // namespace

ContextStrokeFillBar::ContextStrokeFillBar(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_StyledBackground, true);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setFocusPolicy(Qt::NoFocus);
    const int side = buttonSide(this) + 2 * 8;
    setFixedSize(side, side);
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, qOverload<>(&QWidget::update));
}

ContextStrokeFillBar::~ContextStrokeFillBar()
{
    dropConnections();
}

void ContextStrokeFillBar::setDocument(Document *doc)
{
    document = doc;
}

void ContextStrokeFillBar::setAssetStore(DocumentAssetStore *assets)
{
    store = assets;
}

void ContextStrokeFillBar::dropConnections()
{
    for (const QMetaObject::Connection &connection : std::as_const(connections))
        disconnect(connection);
    connections.clear();
}

void ContextStrokeFillBar::setObjects(const QList<DocumentObject *> &objects)
{
    QList<DocumentObject *> wanted;
    for (DocumentObject *object : objects)
        if (qobject_cast<SceneObject2D *>(object))
            wanted << object;
    if (wanted == kept && live.size() == kept.size())
        return;
    dropConnections();
    kept = wanted;
    live = QSet<DocumentObject *>(kept.begin(), kept.end());
    moved = false;
    if (kept.isEmpty()) {
        hide();
        return;
    }
    // The kept pointers are only read while the document still holds them.
    if (document) {
        connections << connect(document, &Document::aboutToRemoveObject, this, &ContextStrokeFillBar::onAboutToRemove);
        // A document that goes takes every object with it, unannounced.
        connections << connect(document, &QObject::destroyed, this, [this] {
            live.clear();
            kept.clear();
            hide();
        });
    }
}

QList<DocumentObject *> ContextStrokeFillBar::targets() const
{
    QList<DocumentObject *> result;
    for (DocumentObject *object : kept)
        if (live.contains(object))
            result << object;
    return result;
}

void ContextStrokeFillBar::onAboutToRemove(DocumentObject *object)
{
    if (!live.remove(object))
        return;
    if (live.isEmpty())
        hide();
}

void ContextStrokeFillBar::setAlwaysShowFill(bool show)
{
    showFill = show;
}

void ContextStrokeFillBar::anchorToScreenRect(const QRect &rect)
{
    if (moved)
        return;
    adjustSize();
    const int w = width();
    const int h = height();
    int x = rect.right() + 10;
    int y = (rect.top() + rect.bottom()) / 2 - h / 2;
    const QPoint centre((rect.left() + rect.right()) / 2, (rect.top() + rect.bottom()) / 2);
    QScreen *screen = QGuiApplication::screenAt(centre);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        if (!area.isNull()) {
            if (area.right() < x + w)
                x = rect.left() - w - 10;
            x = std::max(x, area.left());
            y = std::max(y, area.top());
            x = std::min(x, area.right() - w);
            y = std::min(y, area.bottom() - h);
        }
    }
    move(x, y);
}

void ContextStrokeFillBar::anchorToWidget(QWidget *widget)
{
    if (!widget || moved)
        return;
    const int w = widget->width();
    const int h = widget->height();
    const QPoint centre = widget->mapToGlobal(QPoint((w - 1) / 2, (h - 1) / 2));
    const int rightX = widget->mapToGlobal(QPoint(w - 1, (h - 1) / 2)).x();
    anchorToScreenRect(QRect(centre.x(), centre.y() - h / 4, rightX - centre.x(), h / 2));
}

void ContextStrokeFillBar::repositionOver(Canvas2DView *view)
{
    if (!view || !hasTargets())
        return;
    QRectF bounds;
    bool any = false;
    for (DocumentObject *object : view->selectedObjects()) {
        addRecordBounds(view, object, bounds, any);
        if (auto *group = qobject_cast<SceneGroup *>(object))
            for (const SceneObject *child : group->descendantSceneObjects())
                addRecordBounds(view, child, bounds, any);
    }
    if (bounds.width() == 0.0 && bounds.height() == 0.0) {
        adjustSize();
        return;
    }
    bounds = view->activePreviewTransform().mapRect(bounds);
    if (bounds.width() == 0.0 && bounds.height() == 0.0) {
        adjustSize();
        return;
    }
    const QPointF a = view->camera.worldToScreen(bounds.topLeft());
    const QPointF b = view->camera.worldToScreen(bounds.bottomRight());
    const QRect onScreen = QRect(a.toPoint(), b.toPoint()).normalized();
    QWidget *host = view->overlayHost ? view->overlayHost : static_cast<QWidget *>(view);
    const QRect hostRect = host->rect();
    QRect shown = onScreen.intersected(hostRect);
    if (shown.isEmpty()) {
        // Off the visible area: anchor at the selection's centre, clamped in.
        const int x = std::clamp((onScreen.left() + onScreen.right()) / 2, hostRect.left(), hostRect.right());
        const int y = std::clamp((onScreen.top() + onScreen.bottom()) / 2, hostRect.top(), hostRect.bottom());
        shown = QRect(QPoint(x, y), QPoint(x - 1, y - 1));
    }
    const QRect global =
        QRect(host->mapToGlobal(shown.topLeft()), host->mapToGlobal(shown.bottomRight())).normalized();
    anchorToScreenRect(global);
}

void ContextStrokeFillBar::paintEvent(QPaintEvent *)
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(palette.border, 1.0));
    painter.setBrush(palette.panel);
    painter.drawRoundedRect(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0), 8.0, 8.0, Qt::AbsoluteSize);
}

void ContextStrokeFillBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging = true;
    dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
}

void ContextStrokeFillBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    move(event->globalPosition().toPoint() - dragOffset);
    moved = true;
    event->accept();
}

void ContextStrokeFillBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (!dragging || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragging = false;
    event->accept();
}

} // namespace VRO
