#pragma once

#include "scripting/ScriptManager.h"
#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h" // the base inlines its guarded pointer

#include <QList>
#include <QPlainTextEdit>
#include <QStringList>

namespace VRO {

class PythonConsolePanel;

// The console's input: Enter runs, Shift+Enter or a line ending in ":" opens
// an indented line, Up and Down at the ends walk the history, Tab indents.
class ConsoleInput : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit ConsoleInput(PythonConsolePanel *panel);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void breakLine(bool deeper);

    PythonConsolePanel *panel;
};

// A dock in which the user types Python against the open drawing; it shows
// what every script, plug-in and command prints, coloured by kind.
class PythonConsolePanel : public PanelBase
{
    Q_OBJECT
public:
    static constexpr int kMaxLines = 2000;
    static constexpr int kMaxHistory = 200;

    explicit PythonConsolePanel(QWidget *parent);

    QString helpDescription() const override;

    void append(const QString &text, VRO::Scripting::ScriptManager::OutputKind kind);
    void rerender();
    void submit();
    void historyStep(int delta);
    void clear();

    QPlainTextEdit *output() const { return outputView; }
    ConsoleInput *input() const { return inputEdit; }
    const QStringList &submitted() const { return history; }
    const QList<Scripting::ScriptManager::OutputLine> &shownLines() const { return lines; }

private:
    QList<Scripting::ScriptManager::OutputLine> lines;
    QPlainTextEdit *outputView = nullptr;
    ConsoleInput *inputEdit = nullptr;
    QStringList history;
    int historyIndex = 0;
    QString pendingInput;
};

} // namespace VRO
