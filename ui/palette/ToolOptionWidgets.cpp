/*
 * Builds the option controls shown for a tool and keeps them in step with the tool and with the
 * config file. The tool holds the live value: an edit is set on the tool and then stored, and the
 * tool's change signals flow back into the controls. Building a numeric or on/off widget also
 * pushes the stored values, or the defaults, into the tool, so construction changes the tool's
 * state. A host keeps one options widget at a time, and replacing it deletes the old one before
 * the new one is built.
 */
#include "ui/palette/ToolOptionWidgets.h"

#include "scene/data/document/SceneUnits.h"
#include "settings/ConfigFile.h"
#include "tools/PlacementTools.h"
#include "tools/Tool.h"
#include "ui/palette/InsertionModeOptionsWidget.h"
#include "widgets/theme/ThemeManager.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace VRO {

namespace {

// Two groups, so that a numeric and an on/off option with the same tool text and key do not
// overwrite each other.
const QString kNumericGroup = QStringLiteral("ToolOptions");
const QString kBoolGroup = QStringLiteral("ToolBoolOptions");

// Stored as a sub-key of the tool's text; tools of one text share values.
QString settingsKey(const Tool *tool, const QString &key)
{
    // QSettings reads the slash as a group separator: text "Truss" and key "length" end up under
    // ToolOptions/Truss/length. The tool is dereferenced here, so callers check it first.
    return tool->text() + QLatin1Char('/') + key;
}

QFrame *rule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// The widget must not have a layout yet, since this one is installed on it. The rule goes in first
// and so separates the options from whatever stands above them.
QVBoxLayout *columnWithRule(QWidget *widget)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(rule(widget));
    return column;
}

// Takes no focus, so a click on the picker leaves the keyboard focus where it was.
QToolButton *pickerButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setArrowType(Qt::DownArrow);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(false);
    return button;
}

} // namespace

// A null tool leaves just the rule, with no rows. The rows are made before loadPersistedValues()
// runs, because that call fills the fields found in fieldList.
ToolNumericOptionWidget::ToolNumericOptionWidget(Tool *forTool, QWidget *parent)
    : QWidget(parent)
    , tool(forTool)
{
    QVBoxLayout *column = columnWithRule(this);
    const QList<Tool::NumericOption> options = tool ? tool->numericOptions() : QList<Tool::NumericOption>();
    for (const Tool::NumericOption &option : options) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(6, 2, 4, 2);
        row->setSpacing(4);
        auto *label = new QLabel(option.label, this);
        label->setObjectName(QStringLiteral("vro-form-label"));
        auto *edit = new QLineEdit(this);
        edit->setAlignment(Qt::AlignRight);
        // Room for about 16 average characters in the field's own font, so the width follows the
        // font size.
        edit->setMaximumWidth(edit->fontMetrics().averageCharWidth() * 16);
        if (!option.tooltip.isEmpty()) {
            label->setToolTip(option.tooltip);
            edit->setToolTip(option.tooltip);
        }
        row->addWidget(label);
        row->addStretch();
        row->addWidget(edit);
        column->addLayout(row);
        // The lambda below captures this by value: fieldList may move its elements as it grows, so
        // a reference into it would not last.
        const Field field{option.key, option.isLength, edit};
        fieldList << field;
        // Commits on Return or when the field is left, not on each keystroke, so a half-typed
        // number does not reach the tool.
        connect(edit, &QLineEdit::editingFinished, this, [this, field] { commitField(field); });
    }
    if (tool) {
        // The value sent with the signal is ignored; refreshField() asks the tool again and
        // applies the unit formatting in one place.
        connect(tool, &Tool::numericOptionChanged, this, [this](const QString &key, double) {
            for (const Field &field : std::as_const(fieldList)) {
                if (field.key == key)
                    refreshField(field);
            }
        });
    }
    // A new display unit changes only the text of a length, not the tool's value. Text typed but
    // not yet committed is replaced as well.
    connect(SceneUnits::instance(), &SceneUnits::changed, this, [this] {
        for (const Field &field : std::as_const(fieldList))
            refreshField(field);
    });
    loadPersistedValues();
}

// Shows the tool's current value. Plain numbers get six significant digits, so 1234567 reads
// 1.23457e+06, and use the same C number format that commitField() parses.
void ToolNumericOptionWidget::refreshField(const Field &field)
{
    if (!tool)
        return;
    const double value = tool->numericOption(field.key);
    const QSignalBlocker block(field.edit);
    field.edit->setText(field.isLength ? SceneUnits::instance()->format(value) : QString::number(value, 'g', 6));
}

// Parses, sets, stores and then reads back. The stored value is the one entered, while the field
// ends up showing what the tool reports, so a tool that adjusts the value has its own result
// displayed.
void ToolNumericOptionWidget::commitField(const Field &field)
{
    if (!tool)
        return;
    const QString text = field.edit->text().trimmed();
    double value = 0.0;
    bool ok = false;
    if (field.isLength) {
        ok = SceneUnits::instance()->parse(text, value);
    } else {
        value = QLocale::c().toDouble(text, &ok);
    }
    if (ok && std::isfinite(value)) {
        tool->setNumericOption(field.key, value);
        persistValue(field.key, value);
    }
    // Invalid text snaps back to the tool's value.
    refreshField(field);
}

// Needs a live tool for the key. The settings object lives for this call only, and its destructor
// writes the change out.
void ToolNumericOptionWidget::persistValue(const QString &key, double value)
{
    QSettings settings(configFilePath(), QSettings::IniFormat);
    settings.beginGroup(kNumericGroup);
    settings.setValue(settingsKey(tool, key), value);
}

// A missing key yields the fallback directly from value(); text that does not convert is caught
// through `ok`.
double ToolNumericOptionWidget::persistedValue(const QString &key, double fallback) const
{
    QSettings settings(configFilePath(), QSettings::IniFormat);
    settings.beginGroup(kNumericGroup);
    bool ok = false;
    const double value = settings.value(settingsKey(tool, key), fallback).toDouble(&ok);
    // A hand-edited value that is no finite number falls back to the default.
    return ok && std::isfinite(value) ? value : fallback;
}

// Overwrites the values the tool holds at this moment with the stored ones, or with the defaults
// where nothing is stored. The fields are then refreshed directly, without relying on the tool to
// signal each change.
void ToolNumericOptionWidget::loadPersistedValues()
{
    if (!tool)
        return;
    for (const Tool::NumericOption &option : tool->numericOptions())
        tool->setNumericOption(option.key, persistedValue(option.key, option.defaultValue));
    for (const Field &field : std::as_const(fieldList))
        refreshField(field);
}

// Each button writes through to the tool and the config file as soon as it is toggled; there is no
// separate commit step. A null tool gives an empty row under the rule.
ToolBoolOptionWidget::ToolBoolOptionWidget(Tool *forTool, QWidget *parent)
    : QWidget(parent)
    , tool(forTool)
{
    QVBoxLayout *column = columnWithRule(this);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(6, 2, 4, 2);
    row->setSpacing(4);
    const QList<Tool::BoolOption> options = tool ? tool->boolOptions() : QList<Tool::BoolOption>();
    for (const Tool::BoolOption &option : options) {
        auto *button = new QPushButton(option.label, this);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        if (!option.tooltip.isEmpty())
            button->setToolTip(option.tooltip);
        row->addWidget(button);
        toggleList << Toggle{option.key, button};
        const QString key = option.key;
        // toggled() also fires when code calls setChecked(), which is why the other places that
        // check a button block its signals first.
        connect(button, &QPushButton::toggled, this, [this, key](bool on) {
            if (!tool)
                return;
            tool->setBoolOption(key, on);
            persistValue(key, on);
        });
    }
    row->addStretch();
    column->addLayout(row);
    if (tool) {
        connect(tool, &Tool::boolOptionChanged, this, [this](const QString &key, bool on) {
            for (const Toggle &toggle : std::as_const(toggleList)) {
                if (toggle.key == key) {
                    // Unblocked, this would run the toggled handler and store a change made by the
                    // tool as if the user had clicked.
                    const QSignalBlocker block(toggle.button);
                    toggle.button->setChecked(on);
                }
            }
        });
    }
    // Styled directly: announcing a theme change here would refresh every
    // themed widget of the window.
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &ToolBoolOptionWidget::applyTheme);
    // The signal covers later theme changes only, so the first styling is done here, once
    // toggleList is complete.
    applyTheme();
    loadPersistedValues();
}

// One sheet is built and shared by all the buttons. The first two colours style the resting state,
// the last three the checked one.
void ToolBoolOptionWidget::applyTheme()
{
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    const QString sheet =
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 3px; padding: 2px 8px; font-size: 11px; color: "
                       "%2; background: transparent; }QPushButton:checked { background: %3; color: %4; border-color: %5; }")
            .arg(UiTheme::rgba(p.border), UiTheme::rgba(p.textSecondary), UiTheme::rgba(p.accentSoft),
                 UiTheme::rgba(p.text), UiTheme::rgba(p.accent));
    for (const Toggle &toggle : std::as_const(toggleList))
        toggle.button->setStyleSheet(sheet);
}

void ToolBoolOptionWidget::persistValue(const QString &key, bool value)
{
    QSettings settings(configFilePath(), QSettings::IniFormat);
    settings.beginGroup(kBoolGroup);
    settings.setValue(settingsKey(tool, key), value);
}

// QVariant turns text into false only when it is empty, "0" or "false"; any other hand-edited
// word, such as "no", reads as true.
bool ToolBoolOptionWidget::persistedValue(const QString &key, bool fallback) const
{
    QSettings settings(configFilePath(), QSettings::IniFormat);
    settings.beginGroup(kBoolGroup);
    return settings.value(settingsKey(tool, key), fallback).toBool();
}

// Sets every option on the tool first, then copies the tool's answers to the buttons, so these
// show what the tool accepted.
void ToolBoolOptionWidget::loadPersistedValues()
{
    if (!tool)
        return;
    for (const Tool::BoolOption &option : tool->boolOptions())
        tool->setBoolOption(option.key, persistedValue(option.key, option.defaultValue));
    showToolValues();
}

// Expects a live tool; loadPersistedValues() has checked it. Signals are blocked so that showing a
// value does not store it again.
void ToolBoolOptionWidget::showToolValues()
{
    for (const Toggle &toggle : std::as_const(toggleList)) {
        const QSignalBlocker block(toggle.button);
        toggle.button->setChecked(tool->boolOption(toggle.key));
    }
}

// Returns null, a single bare options widget, or a column holding several parts. The parts are
// stacked as modes, toggles, numeric fields and then pickers.
QWidget *buildToolOptionsWidget(Tool *tool, QWidget *parent)
{
    if (!tool)
        return nullptr;
    const bool modes = !tool->insertionModes().isEmpty();
    const bool numeric = !tool->numericOptions().isEmpty();
    const bool toggles = !tool->boolOptions().isEmpty();
    auto *fixtureTool = qobject_cast<LightingDeviceTool *>(tool);
    auto *trussTool = qobject_cast<TrussTool *>(tool);
    const int offered = int(modes) + int(numeric) + int(toggles);
    // Fixture and truss tools skip this shortcut: even with no options of their own they need the
    // column for the picker button.
    if (!fixtureTool && !trussTool) {
        if (offered == 0)
            return nullptr;
        if (offered == 1) {
            if (modes)
                return new InsertionModeOptionsWidget(tool, parent);
            if (numeric)
                return new ToolNumericOptionWidget(tool, parent);
            return new ToolBoolOptionWidget(tool, parent);
        }
    }
    auto *bar = new QWidget(parent);
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (modes)
        column->addWidget(new InsertionModeOptionsWidget(tool, bar));
    if (toggles)
        column->addWidget(new ToolBoolOptionWidget(tool, bar));
    // Kept in a variable because the truss part below has to refresh its fields.
    ToolNumericOptionWidget *numericWidget = numeric ? new ToolNumericOptionWidget(tool, bar) : nullptr;
    if (numericWidget)
        column->addWidget(numericWidget);
    if (fixtureTool) {
        column->addWidget(rule(bar));
        QToolButton *button = pickerButton(bar);
        button->setObjectName(QStringLiteral("vro-fixture-picker"));
        auto showName = [button, fixtureTool] {
            const QString name = fixtureTool->fixtureName();
            button->setText(name.isEmpty() ? QObject::tr("Select Fixture…") : name);
        };
        showName();
        // The button is the context object, so the connection ends with it and a tool that
        // outlives the bar does not call into a deleted button.
        QObject::connect(fixtureTool, &LightingDeviceTool::fixtureChanged, button, showName);
        QObject::connect(button, &QToolButton::clicked, fixtureTool, &LightingDeviceTool::fixturePickerRequested);
        column->addWidget(button);
    }
    if (trussTool) {
        // Held by name because this rule is hidden and shown together with the truss picker.
        QFrame *line = rule(bar);
        column->addWidget(line);
        QToolButton *button = pickerButton(bar);
        button->setObjectName(QStringLiteral("vro-truss-picker"));
        auto showName = [button, trussTool] {
            const QString name = trussTool->profileName();
            button->setText(name.isEmpty() ? QObject::tr("Select Truss…") : name);
        };
        showName();
        QObject::connect(trussTool, &TrussTool::trussProfileChanged, button, showName);
        // Untyped, the piece length is the picked profile's: shown as it changes.
        if (numericWidget)
            QObject::connect(trussTool, &TrussTool::trussProfileChanged, numericWidget, [numericWidget] {
                for (const ToolNumericOptionWidget::Field &field : numericWidget->fields())
                    numericWidget->refreshField(field);
            });
        QObject::connect(button, &QToolButton::clicked, trussTool, &TrussTool::trussPickerRequested);
        // The picker belongs to the library mode only.
        auto showForMode = [line, button](int mode) {
            line->setVisible(mode == 0);
            button->setVisible(mode == 0);
        };
        // Applied once by hand, as the signal reports only later mode changes. Mode 0 shows the
        // rule and the button; any other mode hides both.
        showForMode(trussTool->insertionMode());
        QObject::connect(trussTool, &Tool::insertionModeChanged, button, showForMode);
        column->addWidget(button);
    }
    return bar;
}

// The host must already have a layout. `current` is deleted at once, so the caller must store the
// returned pointer in its place and must not call this from a control inside `current`. Deleting
// before building also keeps the old controls from reacting while the new ones load stored values
// into the tool.
QWidget *replaceToolOptionsWidget(QWidget *host, QWidget *current, Tool *tool)
{
    QLayout *layout = host->layout();
    if (current) {
        layout->removeWidget(current);
        delete current;
    }
    QWidget *options = buildToolOptionsWidget(tool, host);
    if (options)
        layout->addWidget(options);
    host->setVisible(options != nullptr);
    return options;
}

// Returned without a parent: the caller owns it until it is placed in a layout. The explicit
// hide() keeps it hidden when its parent is shown, until a tool with options arrives.
QWidget *makeToolOptionsHost()
{
    auto *host = new QWidget;
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    host->hide();
    return host;
}

} // namespace VRO
