#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace VRO {

class Tool;
class ToolButton;

// "Mode" and one button per insertion mode of a tool. A clicked mode is
// stored in config.ini, group "ToolModes", keyed by the tool's display text,
// and restored whenever a strip is built for the tool.
class InsertionModeOptionsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit InsertionModeOptionsWidget(Tool *tool, QWidget *parent = nullptr);

    const QList<ToolButton *> &modeButtons() const { return buttons; }
    QWidget *stripWidget() const { return strip; }
    void loadPersistedMode();
    void persistMode(int index);

public slots:
    void applyTheme();

private:
    QPointer<Tool> tool;
    QWidget *strip = nullptr;
    QList<ToolButton *> buttons;
};

} // namespace VRO
