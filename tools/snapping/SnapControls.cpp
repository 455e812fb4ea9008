/*
 * Shows the snap switches as a grid of icon buttons and writes each change straight into the
 * SnapEngine's flags. The buttons work without an engine too; setSnapEngine then brings them in
 * line with the engine's values. After a change a signal goes out, which SnappingPanel passes on
 * to its own listeners.
 */
#include "tools/snapping/SnapControls.h"

#include "tools/SnapEngine.h"
#include "tools/snapping/SnapSensitivityDialog.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace VRO {

namespace {

// Tooltip, grid cell and icon resource of one button.
struct ToggleSpec
{
    const char *tip;
    int row, column;
    const char *icon;
};

// Indexed by Toggle value, so the entries must stay in the order of that enum. The texts are only
// marked for translation here; the constructor translates them with tr(), which needs the context
// string to match the class name.
const ToggleSpec kToggles[SnapControlsWidget::ToggleCount] = {
    {QT_TRANSLATE_NOOP("VRO::SnapControlsWidget", "Snapping \u2014 master on/off for every snap type"), 0, 0,
     ":/icons/ui/SnapMaster.svg"},
    {QT_TRANSLATE_NOOP("VRO::SnapControlsWidget", "Endpoints \u2014 snap to the ends of lines and edges"), 0, 1,
     ":/icons/ui/SnapEndpoint.svg"},
    {QT_TRANSLATE_NOOP("VRO::SnapControlsWidget", "Midpoints \u2014 snap to the middle of a line or edge"), 0, 2,
     ":/icons/ui/SnapMidpoint.svg"},
    {QT_TRANSLATE_NOOP("VRO::SnapControlsWidget", "On Line \u2014 snap anywhere along a line or edge"), 1, 0,
     ":/icons/ui/SnapOnLine.svg"},
    {QT_TRANSLATE_NOOP("VRO::SnapControlsWidget", "Intersections \u2014 snap where two objects cross"), 1, 1,
     ":/icons/ui/SnapIntersection.svg"},
    {QT_TRANSLATE_NOOP("VRO::SnapControlsWidget",
                       "Axis Extensions \u2014 snap along the horizontal / vertical through a point you dwelled on"),
     1, 2, ":/icons/ui/SnapAxisExtension.svg"},
};

} // namespace

SnapControlsWidget::SnapControlsWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    const int side = fontMetrics().height() + 8;
    for (int i = 0; i < ToggleCount; ++i) {
        auto *button = new QToolButton(this);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setAutoRaise(true);
        button->setCheckable(true);
        button->setToolTip(tr(kToggles[i].tip));
        button->setFixedSize(side, side);
        button->setIconSize(QSize(side, side));
        // Until an engine is set, the master starts off and every kind starts on. The signals are
        // connected later, so these calls trigger no handler.
        button->setChecked(i != Master);
        grid->addWidget(button, kToggles[i].row, kToggles[i].column);
        toggles[i] = button;
    }
    layout->addLayout(grid);
    sensitivity = new QPushButton(tr("Sensitivity\u2026"), this);
    layout->addWidget(sensitivity);

    connect(toggles[Master], &QToolButton::toggled, this, &SnapControlsWidget::onMasterToggled);
    // The master has its own handler, so this loop starts at Endpoints and relies on the kinds
    // following it without a gap.
    for (int i = Endpoints; i < ToggleCount; ++i)
        connect(toggles[i], &QToolButton::toggled, this, [this, i](bool on) { onKindToggled(Toggle(i), on); });
    connect(sensitivity, &QPushButton::clicked, this, &SnapControlsWidget::onSensitivityClicked);
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &SnapControlsWidget::restampIcons);
    restampIcons();
    // Called by hand because no toggled signal has fired yet; it greys out the kind buttons to
    // match the master's initial state.
    onMasterToggled(toggles[Master]->isChecked());
}

// Maps a button to the engine field it controls. The result is null without an engine or for a
// value that is no toggle, so callers must check it; the pointer is valid only as long as the
// engine lives.
bool *SnapControlsWidget::flagOf(Toggle which) const
{
    if (!engine)
        return nullptr;
    switch (which) {
    case Master:
        return &engine->enabled;
    case Endpoints:
        return &engine->endpoints;
    case Midpoints:
        return &engine->midpoints;
    case OnLine:
        return &engine->onLine;
    case Intersections:
        return &engine->intersections;
    case AxisExtensions:
        return &engine->axisExtensions;
    default:
        return nullptr;
    }
}

void SnapControlsWidget::onKindToggled(Toggle which, bool on)
{
    if (bool *flag = flagOf(which))
        *flag = on;
    // No stale axis may survive its kind being switched off.
    if (which == AxisExtensions && !on && engine && !engine->acquired.isEmpty())
        engine->acquired.clear();
    emit snapSettingsChanged();
}

void SnapControlsWidget::onMasterToggled(bool on)
{
    if (bool *flag = flagOf(Master))
        *flag = on;
    // The kind buttons are only disabled, not unchecked, so the user's choice of kinds returns
    // when the master is switched on again.
    for (int i = Endpoints; i < ToggleCount; ++i)
        toggles[i]->setEnabled(on);
    emit snapSettingsChanged();
}

// Does not take ownership. Passing null detaches the widget and leaves the buttons showing their
// last state.
void SnapControlsWidget::setSnapEngine(SnapEngine *snapEngine)
{
    engine = snapEngine;
    if (!engine)
        return;
    // The values are read before any button changes, because setChecked can fire the handlers,
    // which write to these same flags.
    const bool flags[ToggleCount] = {engine->enabled,      engine->endpoints,     engine->midpoints,
                                     engine->onLine,       engine->intersections, engine->axisExtensions};
    for (int i = 0; i < ToggleCount; ++i)
        toggles[i]->setChecked(flags[i]);
    // Needed in addition to onMasterToggled, since setChecked emits nothing when the master button
    // already has the right state.
    for (int i = Endpoints; i < ToggleCount; ++i)
        toggles[i]->setEnabled(engine->enabled);
}

void SnapControlsWidget::onSensitivityClicked()
{
    if (!engine)
        return;
    SnapSensitivityDialog dialog(engine, this);
    // Blocks until the dialog is closed, so it can live on the stack.
    dialog.exec();
}

// The colour is fixed when an icon is made, so all icons are rebuilt on each theme change, as well
// as once at construction.
void SnapControlsWidget::restampIcons()
{
    const QColor colour = ThemeManager::instance().palette().textSecondary;
    for (int i = 0; i < ToggleCount; ++i)
        toggles[i]->setIcon(themedIcon(QString::fromLatin1(kToggles[i].icon), colour, toggles[i]->iconSize().width()));
}

SnappingPanel::SnappingPanel(QWidget *parent)
    : PanelBase(tr("Snapping"), parent)
{
    auto *content = new QWidget(bodyWidget());
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    snapControls = new SnapControlsWidget(content);
    row->addWidget(snapControls);
    row->addStretch(1);
    bodyLayout->addWidget(content);
    bodyLayout->addStretch(1);
    // Connects signal to signal, so users of the panel need not know the inner widget.
    connect(snapControls, &SnapControlsWidget::snapSettingsChanged, this, &SnappingPanel::snapSettingsChanged);
}

void SnappingPanel::setSnapEngine(SnapEngine *engine)
{
    snapControls->setSnapEngine(engine);
}

} // namespace VRO
