#pragma once

// Six snap kind toggles under a master switch, and "Sensitivity…", writing
// straight into one canvas's snap engine; and the small dock that hosts
// them beside a canvas of its own.
#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h"

#include <QWidget>

class QPushButton;
class QToolButton;

namespace VRO {

class SnapEngine;

class SnapControlsWidget : public QWidget
{
    Q_OBJECT

public:
    // In grid order: master, Endpoints, Midpoints, On Line, Intersections,
    // Axis Extensions.
    enum Toggle { Master, Endpoints, Midpoints, OnLine, Intersections, AxisExtensions, ToggleCount };

    explicit SnapControlsWidget(QWidget *parent = nullptr);
    SnapEngine *snapEngine() const { return engine; }
    void setSnapEngine(SnapEngine *engine);
    QToolButton *toggle(Toggle which) const { return toggles[which]; }
    QPushButton *sensitivityButton() const { return sensitivity; }

public slots:
    void onMasterToggled(bool on);
    void onSensitivityClicked();
    void restampIcons();

signals:
    void snapSettingsChanged();

private:
    void onKindToggled(Toggle which, bool on);
    bool *flagOf(Toggle which) const;

    SnapEngine *engine = nullptr;
    QToolButton *toggles[ToggleCount] = {};
    QPushButton *sensitivity = nullptr;
};

class SnappingPanel : public PanelBase
{
    Q_OBJECT

public:
    explicit SnappingPanel(QWidget *parent = nullptr);
    SnapControlsWidget *controls() const { return snapControls; }
    void setSnapEngine(SnapEngine *engine);

signals:
    void snapSettingsChanged();

private:
    SnapControlsWidget *snapControls = nullptr;
};

} // namespace VRO
