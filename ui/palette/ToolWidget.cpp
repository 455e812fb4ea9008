#include "ui/palette/ToolWidget.h"

#include "tools/Tool.h"
#include "tools/ToolLayoutConfig.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace VRO {

QMimeData *toolMimeData(const Tool *tool)
{
    if (!tool || tool->iconPath().isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    mime->setData(k_toolMimeType, tool->iconPath().toUtf8());
    return mime;
}

QString toolKeyFromMime(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(k_toolMimeType))
        return QString();
    const QByteArray data = mime->data(k_toolMimeType);
    // Keys are resource paths: one line of text, of sane length.
    if (data.isEmpty() || data.size() > 1024 || data.contains('\0') || data.contains('\n'))
        return QString();
    const QString key = QString::fromUtf8(data);
    return key.toUtf8() == data ? key : QString();
}

ToolWidget::ToolWidget(Tool *forTool, ToolSet *, QWidget *parent)
    : ToolButton(parent)
    , tool(forTool)
{
    if (tool)
        setDefaultAction(tool);
    // One slot restyles and recolours, in that order.
    disconnect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &ToolButton::onThemeChanged);
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &ToolWidget::onThemeChanged);
    updateIcon();
}

QString ToolWidget::demoKey() const
{
    return tool ? tool->iconPath() : QString();
}

QString ToolWidget::demoName() const
{
    return tool ? tool->text() : QString();
}

QString ToolWidget::demoIconPath() const
{
    return demoKey();
}

QString ToolWidget::demoDescription() const
{
    return tool ? tool->toolTip() : QString();
}

QStringList ToolWidget::demoSequenceKeys() const
{
    QStringList keys;
    if (!tool)
        return keys;
    const QList<Tool::InsertionMode> modes = tool->insertionModes();
    if (modes.size() > 1) {
        for (const Tool::InsertionMode &mode : modes)
            keys << mode.iconPath;
    }
    return keys;
}

void ToolWidget::updateIcon()
{
    if (!tool)
        return;
    // On the action, so every place showing it is recoloured.
    tool->setIcon(themedIcon(tool->iconPath(), ThemeManager::instance().palette().icon, 24));
}

void ToolWidget::onThemeChanged()
{
    ToolButton::onThemeChanged();
    updateIcon();
}

void ToolWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !layoutSetName.isEmpty()) {
        pressPos = event->position().toPoint();
        dragArmed = true;
    }
    ToolButton::mousePressEvent(event);
}

void ToolWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (dragArmed && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        startToolDrag();
        return;
    }
    ToolButton::mouseMoveEvent(event);
}

void ToolWidget::startToolDrag()
{
    dragArmed = false;
    QMimeData *mime = toolMimeData(tool);
    if (!mime)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    const QPixmap image = grab();
    drag->setPixmap(image);
    drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    drag->exec(Qt::MoveAction);
    setDown(false);
}

void ToolWidget::contextMenuEvent(QContextMenuEvent *event)
{
    if (layoutSetName.isEmpty() || !tool) {
        ToolButton::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    QAction *front = menu.addAction(tr("Move to Front"));
    QAction *back = menu.addAction(tr("Move to Back"));
    menu.addSeparator();
    QAction *remove = menu.addAction(tr("Remove Tool"));
    menu.addSeparator();
    QAction *reset = menu.addAction(tr("Reset Tool Layout"));
    QAction *chosen = menu.exec(event->globalPos());
    if (!chosen || !tool)
        return;
    ToolLayoutConfig &layout = ToolLayoutConfig::instance();
    const QString key = tool->iconPath();
    if (chosen == front)
        layout.moveToFront(layoutSetName, key);
    else if (chosen == back)
        layout.moveToBack(layoutSetName, key);
    else if (chosen == remove)
        layout.removeTool(key);
    else if (chosen == reset)
        layout.resetAll();
}

void ToolWidget::nextCheckState()
{
    // A click on the active tool keeps it active.
    if (tool && tool->isChecked())
        return;
    ToolButton::nextCheckState();
}

} // namespace VRO
