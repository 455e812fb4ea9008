/*
 * Shows a frameless pill with a combo of snap increments and a snapping switch for the attached
 * tool. setTool connects a tool, pushes the persistent snap setting into it, fills the combo from
 * it and shows the pill; passing null hides it. From then on a switch press goes to both the tool
 * and GridSettings, a combo choice goes to the tool alone, and changes from either source come
 * back as switch state.
 */
#include "tools/snapping/SnapSettingsOverlay.h"

#include "settings/GridSettings.h"
#include "tools/TransformTool.h"
#include "tools/snapping/ToggleSwitch.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace VRO {

namespace {

// The selector matches the object name given to the pill in the constructor, so the two must stay
// the same.
const char *const kPillStyle = "#snap-settings-pill {  background: %1;  border: 1px solid %2;  border-radius: 13px;}"
                               "#snap-settings-pill:hover { border-color: %3; }";
const char *const kComboStyle =
    "QComboBox {  background: rgba(255,255,255,0.06);  color: %1;  border: 1px solid %2;  border-radius: 4px;  "
    "padding: 2px 6px;}QComboBox::drop-down { border: none; width: 16px; }QComboBox QAbstractItemView {  "
    "background: %3;  color: %1;  border: 1px solid %2;  outline: none;  selection-background-color: %4;  "
    "selection-color: %1;}";
constexpr int kPillHeight = 30;
constexpr int kComboChars = 12;

} // namespace

SnapSettingsOverlay::SnapSettingsOverlay(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::NoFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_pill = new QWidget(this);
    m_pill->setObjectName(QStringLiteral("snap-settings-pill"));
    m_pill->setAttribute(Qt::WA_StyledBackground);
    m_pill->setFixedHeight(kPillHeight);
    m_pill->setStyleSheet(QString::fromLatin1(kPillStyle)
                              .arg(QStringLiteral("rgba(30,32,34,0.78)"), QStringLiteral("rgba(232,234,237,0.16)"),
                                   QStringLiteral("#3b82c4")));
    auto *row = new QHBoxLayout(m_pill);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    outer->addWidget(m_pill);

    m_switch = new ToggleSwitch(m_pill);
    m_switch->setFixedSize(28, 16);
    m_switch->setAttribute(Qt::WA_TranslucentBackground);
    m_switch->setStyleSheet(QStringLiteral("background: transparent;"));
    m_switch->setCursor(Qt::PointingHandCursor);
    // The switch has already flipped when this runs. When the setting's change signal comes back
    // to onPersistentSnapChanged, showSwitchState finds nothing to change.
    m_switch->onToggled = [this](bool on) {
        if (m_tool)
            m_tool->setSnapEnabled(on);
        GridSettings::instance().setSnapToGrid(on);
    };

    m_combo = new QComboBox(m_pill);
    m_combo->setFixedWidth(kComboChars * m_combo->fontMetrics().averageCharWidth());
    m_combo->setStyleSheet(QString::fromLatin1(kComboStyle)
                               .arg(QStringLiteral("#c9cdd2"), QStringLiteral("rgba(232,234,237,0.16)"),
                                    QStringLiteral("rgba(26,27,29,0.94)"), QStringLiteral("#3b82c4")));
    connect(m_combo, &QComboBox::currentIndexChanged, this, &SnapSettingsOverlay::onIncrementChanged);

    row->addWidget(m_combo);
    row->addWidget(m_switch);

    connect(&GridSettings::instance(), &GridSettings::snapToGridChanged, this,
            &SnapSettingsOverlay::onPersistentSnapChanged);
    hide();
}

// The old tool is disconnected first, so only the attached one can drive the pill. The stored
// setting goes into the tool before rebuildFromTool, which reads the switch state back from it.
void SnapSettingsOverlay::setTool(TransformTool *tool)
{
    if (m_tool)
        disconnect(m_tool, nullptr, this, nullptr);
    m_tool = tool;
    if (!tool) {
        hide();
        return;
    }
    connect(tool, &TransformTool::snapSettingsChanged, this, &SnapSettingsOverlay::onToolSettingsChanged);
    connect(tool, &QObject::destroyed, this, [this] { setTool(nullptr); });
    tool->setSnapEnabled(GridSettings::instance().snapToGrid());
    rebuildFromTool();
    show();
    raise();
}

// Writes the state directly and does not call onToggled, so showing a state never feeds it back to
// the tool or the setting.
void SnapSettingsOverlay::showSwitchState(bool on)
{
    if (m_switch->switchedOn == on)
        return;
    m_switch->switchedOn = on;
    m_switch->update();
}

void SnapSettingsOverlay::rebuildFromTool()
{
    if (!m_tool)
        return;
    // Clearing and filling the combo changes its index, which would otherwise reach
    // onIncrementChanged and overwrite the tool's increment.
    const QSignalBlocker block(m_combo);
    showSwitchState(m_tool->snapEnabled);
    m_combo->clear();
    const QStringList labels = m_tool->snapValueLabels();
    const QList<double> values = m_tool->snapValueList();
    for (int i = 0; i < labels.size(); ++i)
        m_combo->addItem(labels.at(i), i < values.size() ? values.at(i) : 0.0);
    // Selects the item nearest to the tool's increment without changing the tool. With values 0.1,
    // 0.5 and 1 and an increment of 0.4, the distances are 0.3, 0.1 and 0.6, so index 1 is chosen.
    int chosen = 0;
    double nearest = 0.0;
    for (int i = 0; i < m_combo->count(); ++i) {
        const double d = std::abs(m_combo->itemData(i).toDouble() - m_tool->snapIncrement);
        // The earlier item keeps a tie.
        if (i == 0 || d < nearest) {
            nearest = d;
            chosen = i;
        }
    }
    m_combo->setCurrentIndex(m_combo->count() > 0 ? chosen : -1);
    relayout();
}

// Keeps the right edge in place while the width changes: at x 100 and width 200, shrinking to 150
// moves the pill to x 150. The inner pill is sized first because the outer size follows from it.
void SnapSettingsOverlay::relayout()
{
    const int oldX = x();
    const int oldWidth = width();
    m_pill->adjustSize();
    adjustSize();
    move(oldX + oldWidth - width(), y());
}

void SnapSettingsOverlay::onToolSettingsChanged()
{
    if (m_tool)
        showSwitchState(m_tool->snapEnabled);
}

void SnapSettingsOverlay::onPersistentSnapChanged(bool on)
{
    if (m_tool)
        m_tool->setSnapEnabled(on);
    showSwitchState(on);
}

void SnapSettingsOverlay::onIncrementChanged(int index)
{
    // An emptied combo reports index -1. A label without a value carries 0.0, and the test below
    // keeps that from becoming an increment.
    if (!m_tool || index < 0)
        return;
    const double value = m_combo->itemData(index).toDouble();
    if (value > 0.0)
        m_tool->setSnapIncrement(value);
}

void SnapSettingsOverlay::onSnapToggled(bool on)
{
    if (m_tool)
        m_tool->setSnapEnabled(on);
    GridSettings::instance().setSnapToGrid(on);
}

} // namespace VRO
