#pragma once

#include "widgets/help/ToolButton.h"

#include <QPointer>

class QMimeData;

namespace VRO {

class Tool;
class ToolSet;

// The drag payload of a tool: its icon path, the tool's layout key.
inline const QString k_toolMimeType = QStringLiteral("application/x-vro-tool");
QMimeData *toolMimeData(const Tool *tool);
// The key a drop carries; empty for anything that is not one tool key.
QString toolKeyFromMime(const QMimeData *mime);

// A palette button bound to a tool's action, its icon stamped in the theme's
// icon colour. With a layout set name it can be dragged and offers the
// layout menu.
class ToolWidget : public ToolButton
{
    Q_OBJECT

public:
    ToolWidget(Tool *tool, ToolSet *set, QWidget *parent = nullptr);

    QString demoKey() const override;
    QString demoName() const override;
    QString demoIconPath() const override;
    QString demoDescription() const override;
    QStringList demoSequenceKeys() const override;

    void updateIcon();
    void startToolDrag();
    bool isDragArmed() const { return dragArmed; }

    QString layoutSetName;

public slots:
    // Restyles the button, then recolours the tool's icon.
    void onThemeChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void nextCheckState() override;

private:
    QPointer<Tool> tool;
    QPoint pressPos;
    bool dragArmed = false;
};

} // namespace VRO
