#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace VRO {

class Tool;

// Numeric options of a tool, one row each; lengths in the display unit.
// Every committed value is stored per tool text in config.ini, group
// "ToolOptions", and restored when the widget is built.
class ToolNumericOptionWidget : public QWidget
{
    Q_OBJECT

public:
    struct Field
    {
        QString key;
        bool isLength = false;
        QLineEdit *edit = nullptr;
    };

    explicit ToolNumericOptionWidget(Tool *tool, QWidget *parent = nullptr);

    const QList<Field> &fields() const { return fieldList; }
    void refreshField(const Field &field);
    void commitField(const Field &field);
    void persistValue(const QString &key, double value);
    double persistedValue(const QString &key, double fallback) const;
    void loadPersistedValues();

private:
    QPointer<Tool> tool;
    QList<Field> fieldList;
};

// On/off options of a tool as checkable buttons; stored in "ToolBoolOptions".
class ToolBoolOptionWidget : public QWidget
{
    Q_OBJECT

public:
    struct Toggle
    {
        QString key;
        QPushButton *button = nullptr;
    };

    explicit ToolBoolOptionWidget(Tool *tool, QWidget *parent = nullptr);

    const QList<Toggle> &toggles() const { return toggleList; }
    void persistValue(const QString &key, bool value);
    bool persistedValue(const QString &key, bool fallback) const;
    void loadPersistedValues();

public slots:
    void applyTheme();

private:
    void showToolValues();

    QPointer<Tool> tool;
    QList<Toggle> toggleList;
};

// The options bar of the active tool: its modes, on/off and numeric options
// and, for the fixture and truss tools, their picker button. Null when the
// tool has nothing to show.
QWidget *buildToolOptionsWidget(Tool *tool, QWidget *parent);
// Swaps the options shown in `host`'s layout for those of `tool`; hides the
// host when the tool has none. Returns the new options widget, or null.
QWidget *replaceToolOptionsWidget(QWidget *host, QWidget *current, Tool *tool);
// An empty, hidden host for replaceToolOptionsWidget: a margin-less column.
QWidget *makeToolOptionsHost();

} // namespace VRO
