#pragma once

#include <QWidget>

class QComboBox;

namespace VRO {

class ToggleSwitch;
class TransformTool;

// The floating pill of the 2D canvas while an incremental transform tool
// is active: the tool's snap increments and a snapping switch. The switch
// is the persistent snap-to-grid setting, pushed into the attached tool;
// the increment is the tool's own. Fixed colours: it looks the same in
// both themes.
class SnapSettingsOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit SnapSettingsOverlay(QWidget *parent = nullptr);

    void setTool(TransformTool *tool);
    void rebuildFromTool();
    void relayout();

    TransformTool *tool() const { return m_tool; }
    QWidget *pill() const { return m_pill; }
    ToggleSwitch *toggle() const { return m_switch; }
    QComboBox *incrementBox() const { return m_combo; }

public Q_SLOTS:
    void onToolSettingsChanged();
    void onPersistentSnapChanged(bool on);
    void onIncrementChanged(int index);
    void onSnapToggled(bool on);

private:
    void showSwitchState(bool on);

    TransformTool *m_tool = nullptr;
    QWidget *m_pill = nullptr;
    ToggleSwitch *m_switch = nullptr;
    QComboBox *m_combo = nullptr;
};

} // namespace VRO
