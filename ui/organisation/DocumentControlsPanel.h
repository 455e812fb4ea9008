#pragma once

#include "widgets/panels/PanelBase.h"

class QButtonGroup;
class QCheckBox;
class QFrame;
class QHBoxLayout;
class QTimer;
class QToolButton;

namespace VRO {

class SheetControlsWidget;
class SnapControlsWidget;

// "Document Controls": the strip of view controls. Every control either asks
// the window through a request signal or writes a process-wide setting
// (grid, theme); none changes the document.
class DocumentControlsPanel : public PanelBase
{
    Q_OBJECT

public:
    explicit DocumentControlsPanel(QWidget *parent = nullptr);

    SheetControlsWidget *sheetControls() const { return sheets; }
    SnapControlsWidget *snapControls() const { return snaps; }
    QWidget *modeSwitch() const { return modeSwitchWidget; }
    QWidget *splitControls() const { return splitSection; }
    QWidget *renderModeControls() const { return renderSection; }
    QWidget *snapSection() const { return snapCaptioned; }
    QWidget *sheetSection() const { return sheetContainer; }
    // The layout button checked: 1 one view, 2 side by side, -2 stacked, 4 four.
    int splitLayout() const;

    void setModeSwitch(QWidget *widget);
    void setSplitControlsVisible(bool visible);
    void setRenderModeVisible(bool visible);
    void setSnapControlsVisible(bool visible);
    void setPaperworkMode(bool paperwork);
    // Checks the button of the split host's layout code (0 one frame, 1 side
    // by side, 2 stacked, 3 four; anything else one frame) without signalling.
    void setSplitLayout(int layout);
    // Hidden Line for 1, Shaded otherwise, without signalling.
    void setRenderMode3D(int mode);
    void syncGridControls();
    void restampIcons();
    QToolButton *viewAllButton() const { return viewAll; }
    QToolButton *viewSelectionButton() const { return viewSelection; }
    QToolButton *viewSheetButton() const { return viewSheet; }
    QToolButton *themeButton() const { return theme; }
    QToolButton *gridButton() const { return grid; }
    QToolButton *shadedButton() const { return shaded; }
    QToolButton *hiddenLineButton() const { return hiddenLine; }
    QCheckBox *guidesBox() const { return guides; }
    QTimer *hoverTimer() const { return hover; }
    QToolButton *hoveredButton() const { return hovered; }
    QString helpDescription() const override;

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void onThemeToggleClicked();
    void onThemeChanged();

signals:
    void guidesVisibilityChanged(bool visible);
    void viewEverythingRequested();
    void viewSelectionRequested();
    void viewSheetRequested();
    void splitLayoutRequested(int layout);
    void renderMode3DRequested(int mode);

private:
    QToolButton *makeButton(QWidget *parent, const QString &tip, const char *name, bool checkable);
    void applyModeRules();

    QWidget *strip = nullptr;
    QHBoxLayout *row = nullptr;
    QWidget *modeSwitchWidget = nullptr;
    QToolButton *viewAll = nullptr;
    QToolButton *viewSelection = nullptr;
    QToolButton *viewSheet = nullptr;
    QTimer *hover = nullptr;
    QToolButton *hovered = nullptr;
    QToolButton *theme = nullptr;
    QToolButton *grid = nullptr;
    QFrame *renderDivider = nullptr;
    QWidget *renderSection = nullptr;
    QButtonGroup *renderButtons = nullptr;
    QToolButton *shaded = nullptr;
    QToolButton *hiddenLine = nullptr;
    QFrame *splitDivider = nullptr;
    QWidget *splitSection = nullptr;
    QButtonGroup *splitButtons = nullptr;
    QFrame *snapDivider = nullptr;
    QWidget *snapCaptioned = nullptr;
    SnapControlsWidget *snaps = nullptr;
    QFrame *sheetDivider = nullptr;
    QWidget *sheetContainer = nullptr;
    SheetControlsWidget *sheets = nullptr;
    QCheckBox *guides = nullptr;
    bool splitControlsShown = false;
    bool renderModeShown = false;
    bool paperworkMode = false;
};

} // namespace VRO
