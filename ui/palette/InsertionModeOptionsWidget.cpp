/*
 * Shows the insertion modes of a tool as a row of exclusive buttons and remembers the clicked one.
 * A click sets the mode on the tool and stores it; a mode changed elsewhere comes back through
 * insertionModeChanged and only moves the checked button. Button position, group id and mode index
 * are one and the same number, so the buttons have to stay in the order of the tool's mode list.
 * The tool is held by a QPointer and tested before use, since it can go away before the widget
 * does.
 */
#include "ui/palette/InsertionModeOptionsWidget.h"

#include "settings/ConfigFile.h"
#include "tools/Tool.h"
#include "widgets/help/ToolButton.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QVBoxLayout>

namespace VRO {

namespace {

const QString kGroup = QStringLiteral("ToolModes");

// Hovering a mode asks the help system about that mode.
class ModeButton : public ToolButton
{
public:
    ModeButton(const QString &iconPath, const QString &label, QWidget *parent)
        : ToolButton(parent)
        , path(iconPath)
        , name(label)
    {
    }
    // The icon path doubles as the help key, so modes sharing an icon would share a key.
    QString demoKey() const override { return path; }
    QString demoIconPath() const override { return path; }
    QString demoName() const override { return name; }
    QString demoDescription() const override { return QString(); }

private:
    QString path;
    QString name;
};

} // namespace

InsertionModeOptionsWidget::InsertionModeOptionsWidget(Tool *forTool, QWidget *parent)
    : QWidget(parent)
    , tool(forTool)
{
    const QList<Tool::InsertionMode> modes = tool ? tool->insertionModes() : QList<Tool::InsertionMode>();
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);

    strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("vro-mode-strip"));
    strip->setAttribute(Qt::WA_StyledBackground, true);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(6, 2, 4, 2);
    row->setSpacing(2);
    row->addWidget(new QLabel(tr("Mode"), strip));
    row->addStretch();
    for (int i = 0; i < modes.size(); ++i) {
        auto *button = new ModeButton(modes.at(i).iconPath, modes.at(i).label, strip);
        button->setToolTip(modes.at(i).label);
        button->setCheckable(true);
        group->addButton(button, i);
        row->addWidget(button);
        buttons << button;
    }
    // A mode index outside the buttons leaves none of them checked here.
    if (tool && tool->insertionMode() >= 0 && tool->insertionMode() < buttons.size())
        buttons.at(tool->insertionMode())->setChecked(true);

    // idClicked follows clicks but not setChecked, so checking a button in answer to the tool's
    // signal does not set or store the mode again.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        if (!tool)
            return;
        tool->setInsertionMode(id);
        persistMode(id);
    });
    if (tool) {
        connect(tool, &Tool::insertionModeChanged, this, [this](int index) {
            if (index >= 0 && index < buttons.size())
                buttons.at(index)->setChecked(true);
        });
    }
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &InsertionModeOptionsWidget::applyTheme);
    applyTheme();
    // This comes after the buttons and the connections: the stored index is clamped to the number
    // of buttons, and the tool's change signal is what checks the matching one.
    loadPersistedMode();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(rule);
    layout->addWidget(strip);
}

void InsertionModeOptionsWidget::applyTheme()
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    const QList<Tool::InsertionMode> modes = tool ? tool->insertionModes() : QList<Tool::InsertionMode>();
    // The modes are read afresh, so the loop is bound by both lists. Once the tool is gone the
    // list is empty and the buttons keep their icons.
    for (int i = 0; i < buttons.size() && i < modes.size(); ++i)
        buttons.at(i)->setIcon(themedIcon(modes.at(i).iconPath, palette.icon, 24));
    QColor wash = palette.accent;
    // 38 of 255 is about 15 percent opacity.
    wash.setAlpha(38);
    // Selecting by object name keeps this background off the label and the buttons inside the
    // strip.
    strip->setStyleSheet(
        QStringLiteral("QWidget#vro-mode-strip { background-color: %1; border-radius: 3px; }").arg(UiTheme::rgba(wash)));
}

void InsertionModeOptionsWidget::loadPersistedMode()
{
    if (!tool)
        return;
    QSettings settings(configFilePath(), QSettings::IniFormat);
    settings.beginGroup(kGroup);
    int index = settings.value(tool->text(), 0).toInt(); // not a number reads as 0
    settings.endGroup();
    // With three buttons a stored 7 becomes 2 and a stored -4 becomes 0. With no buttons the upper
    // bound is -1, and the outer max still yields 0. The file is not rewritten with the clamped
    // value.
    index = std::max(0, std::min(index, int(buttons.size()) - 1));
    tool->setInsertionMode(index);
}

void InsertionModeOptionsWidget::persistMode(int index)
{
    if (!tool)
        return;
    // The settings object is local, so its destructor writes the change out.
    QSettings settings(configFilePath(), QSettings::IniFormat);
    settings.beginGroup(kGroup);
    settings.setValue(tool->text(), index);
}

} // namespace VRO
