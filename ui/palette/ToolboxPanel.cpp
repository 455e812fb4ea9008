#include "ui/palette/ToolboxPanel.h"

#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "ui/palette/FlowLayout.h"
#include "ui/palette/ToolOptionWidgets.h"
#include "ui/palette/ToolSetWidget.h"
#include "ui/palette/ToolWidget.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QListWidget>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace VRO {

namespace {

const QString k_lastToolSetKey = QStringLiteral("Toolbox/LastToolSet");
const QString k_defaultToolSet = QStringLiteral("Event Building");

QString storedToolSetName()
{
    QSettings settings(toolboxConfigFilePath(), QSettings::IniFormat);
    return settings.value(k_lastToolSetKey, k_defaultToolSet).toString();
}

void storeToolSetName(const QString &name)
{
    QSettings settings(toolboxConfigFilePath(), QSettings::IniFormat);
    settings.setValue(k_lastToolSetKey, name);
}

} // namespace

QString toolboxConfigFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(folder);
    return folder + QStringLiteral("/config.ini");
}

ToolboxPanel::ToolboxPanel(QWidget *parent)
    : PanelBase(tr("Toolbox"), parent)
{
    modeCombo = new QComboBox(this);
    modeCombo->addItems({tr("Icons"), tr("List")});
    modeCombo->setFixedHeight(style()->pixelMetric(QStyle::PM_SmallIconSize) + 4);
    addHeaderWidget(modeCombo);

    body = new ToolboxConnector(this);
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(4, 4, 4, 4);
    bodyColumn->setSpacing(0);
    chipStrip = new QWidget(body);
    new FlowLayout(chipStrip, 4, 4, 4);
    bodyColumn->addWidget(chipStrip);
    bodyColumn->addSpacing(2);
    auto *separator = new QFrame(body);
    separator->setFrameShape(QFrame::HLine);
    separator->setObjectName(QStringLiteral("vro-h-separator"));
    bodyColumn->addWidget(separator);
    bodyColumn->addSpacing(2);
    toolsArea = new QWidget(body);
    bodyColumn->addWidget(toolsArea, 1);

    auto *toolsColumn = new QVBoxLayout(toolsArea);
    toolsColumn->setContentsMargins(4, 4, 4, 4);
    toolsColumn->setSpacing(4);
    viewStack = new QStackedWidget(toolsArea);
    viewStack->setMinimumHeight(0);
    // Ignored vertically, so the dock can be made short.
    viewStack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    toolsColumn->addWidget(viewStack, 1);
    optionsHost = makeToolOptionsHost();
    optionsHost->setParent(toolsArea);
    toolsColumn->addWidget(optionsHost, 0);

    iconGrid = new QWidget;
    new FlowLayout(iconGrid, 0, 4, 4);
    iconGrid->setAutoFillBackground(false);
    iconScroll = new QScrollArea(toolsArea);
    iconScroll->setWidgetResizable(true);
    iconScroll->setFrameShape(QFrame::NoFrame);
    iconScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    iconScroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    iconScroll->setWidget(iconGrid);
    toolList = new QListWidget(toolsArea);
    toolList->setFrameShape(QFrame::NoFrame);
    toolList->setIconSize(QSize(20, 20));
    viewStack->addWidget(iconScroll);
    viewStack->addWidget(toolList);

    bodyLayout->addWidget(body, 1);

    connect(modeCombo, &QComboBox::currentIndexChanged, this, &ToolboxPanel::onModeChanged);
    connect(toolList, &QListWidget::itemClicked, this, &ToolboxPanel::onListItemClicked);
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &ToolboxPanel::onThemeChanged);
}

QString ToolboxPanel::helpDescription() const
{
    return tr("Pick a toolset above to reveal its tools below. The highlighted toolset is linked to the tools it "
              "controls.");
}

QRect ToolboxPanel::helpHighlightRectGlobal(int chapter) const
{
    const QWidget *area = chapter == 0 ? chipStrip : chapter == 1 ? viewStack : nullptr;
    if (!area || !area->isVisible() || area->width() <= 0 || area->height() <= 0)
        return {};
    return QRect(area->mapToGlobal(QPoint(0, 0)), area->size());
}

void ToolboxPanel::setToolSets(const QList<ToolSet *> &sets)
{
    qDeleteAll(chips);
    chips.clear();
    for (ToolSet *set : sets) {
        if (!set)
            continue;
        auto *chip = new ToolSetWidget(set, chipStrip);
        connect(chip, &QToolButton::clicked, this, [this, chip] {
            onChipClicked(chip);
            if (ToolSet *chosen = chip->toolSet(); chosen && !chosen->name().isEmpty())
                storeToolSetName(chosen->name());
        });
        chipStrip->layout()->addWidget(chip);
        chips << chip;
        chip->setVisible(!set->tools().isEmpty());
        connect(set, &ToolSet::toolsChanged, chip, [this, chip] { onSetToolsChanged(chip); });
    }
    styleChips();

    const auto shown = [](const ToolSetWidget *chip) { return !chip->isHidden(); };
    const auto firstShown = std::find_if(chips.cbegin(), chips.cend(), shown);
    if (firstShown == chips.cend()) {
        setActiveToolSet(nullptr);
        emit toolSetSelected(nullptr);
        return;
    }
    const QString stored = storedToolSetName();
    const auto named = std::find_if(chips.cbegin(), chips.cend(), [&](const ToolSetWidget *chip) {
        return shown(chip) && chip->toolSet() && chip->toolSet()->name() == stored;
    });
    onChipClicked(named != chips.cend() ? *named : *firstShown);
}

void ToolboxPanel::onSetToolsChanged(ToolSetWidget *chip)
{
    ToolSet *set = chip->toolSet();
    if (set && !set->tools().isEmpty()) {
        chip->show();
        return;
    }
    chip->hide();
    if (!set || set != activeSet)
        return;
    // The emptied set gives way to the first set still shown; with none
    // left it stays, showing nothing.
    for (ToolSetWidget *other : std::as_const(chips))
        if (!other->isHidden()) {
            onChipClicked(other);
            return;
        }
}

void ToolboxPanel::onChipClicked(ToolSetWidget *chip)
{
    for (ToolSetWidget *other : std::as_const(chips))
        other->setActive(other == chip);
    setActiveToolSet(chip ? chip->toolSet() : nullptr);
    body->update();
    emit toolSetSelected(activeSet);
}

void ToolboxPanel::selectToolSet(ToolSet *set)
{
    for (ToolSetWidget *chip : std::as_const(chips))
        if (set && chip->toolSet() == set) {
            onChipClicked(chip);
            return;
        }
}

void ToolboxPanel::setActiveToolSet(ToolSet *set)
{
    if (activeSet)
        disconnect(activeSet, nullptr, this, nullptr);
    activeSet = set;
    if (set) {
        connect(set, &ToolSet::activeToolChanged, this, &ToolboxPanel::onActiveToolChanged);
        connect(set, &ToolSet::toolsChanged, this, [this] {
            rebuildIcons();
            rebuildList();
        });
    }
    rebuildIcons();
    rebuildList();
    updateOptionsWidget();
}

void ToolboxPanel::rebuildIcons()
{
    QLayout *grid = iconGrid->layout();
    while (QLayoutItem *item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!activeSet)
        return;
    for (Tool *tool : activeSet->tools())
        grid->addWidget(new ToolWidget(tool, activeSet, iconGrid));
}

void ToolboxPanel::rebuildList()
{
    toolList->clear();
    if (!activeSet)
        return;
    const QColor tint = ThemeManager::instance().palette().icon;
    for (Tool *tool : activeSet->tools()) {
        auto *item = new QListWidgetItem(tool->text());
        item->setIcon(themedIcon(tool->iconPath(), tint, 20));
        item->setData(Qt::UserRole, QVariant::fromValue(tool));
        toolList->addItem(item);
    }
    onActiveToolChanged();
}

void ToolboxPanel::onActiveToolChanged()
{
    if (!activeSet)
        return;
    Tool *active = activeSet->activeTool();
    int row = -1;
    for (int i = 0; i < toolList->count() && active && row < 0; ++i)
        if (toolList->item(i)->data(Qt::UserRole).value<Tool *>() == active)
            row = i;
    if (row >= 0)
        toolList->setCurrentRow(row);
    else
        toolList->clearSelection();
    updateOptionsWidget();
}

void ToolboxPanel::onListItemClicked(QListWidgetItem *item)
{
    if (!activeSet || !item)
        return;
    // A row outlives nothing: a tool gone from the set is not activated.
    auto *tool = item->data(Qt::UserRole).value<Tool *>();
    if (tool && activeSet->tools().contains(tool))
        activeSet->setActiveTool(tool, nullptr);
}

void ToolboxPanel::updateOptionsWidget()
{
    optionsWidget = replaceToolOptionsWidget(optionsHost, optionsWidget, activeSet ? activeSet->activeTool() : nullptr);
    body->update();
}

void ToolboxPanel::onModeChanged(int index)
{
    viewStack->setCurrentIndex(index);
    body->update();
}

void ToolboxPanel::styleChips()
{
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    const QString sheet =
        QStringLiteral("QToolButton{background:transparent;border:1px solid transparent;border-radius:%1px;"
                       "padding:%2px %3px;color:%4;}QToolButton:hover{background:%5;}"
                       "QToolButton:checked{background:%5;border:1px solid %6;color:%7;}")
            .arg(3)
            .arg(4)
            .arg(8)
            .arg(UiTheme::rgba(p.foregroundMuted), UiTheme::rgba(p.hover), UiTheme::rgba(p.border),
                 UiTheme::rgba(p.foreground));
    for (ToolSetWidget *chip : std::as_const(chips)) {
        chip->setStyleSheet(sheet);
        const QFontMetrics metrics(chip->font());
        chip->setFixedSize(metrics.horizontalAdvance(chip->text()) + 20, metrics.height() + 8);
    }
}

void ToolboxPanel::onThemeChanged()
{
    styleChips();
    // The chips restyle themselves with the button look after this handler;
    // the next turn puts the chip look back.
    QTimer::singleShot(0, this, [this] {
        styleChips();
        body->update();
    });
    body->update();
}

} // namespace VRO
