/*
 * Lets the user type Python into a small editor below a read-only log. A key press in the editor
 * edits the text, walks the history or calls submit(), which hands the text to ScriptManager and
 * writes nothing to the log itself. What a run prints comes back through the manager's output
 * signal into append(), which keeps the raw text with its kind and draws it in the theme's
 * colours. Those kept lines are what rerender() rebuilds the log from when the theme changes.
 */
#include "scripting/PythonConsolePanel.h"

#include "diagnostics/usage/UsageMetrics.h"
#include "widgets/theme/ThemeManager.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace VRO {

using Scripting::ScriptManager;
using Kind = ScriptManager::OutputKind;

namespace {

// Only spaces count: a tab ends the prefix. A line of nothing but spaces is returned whole.
QString leadingSpaces(const QString &line)
{
    qsizetype n = 0;
    while (n < line.size() && line.at(n) == QLatin1Char(' '))
        ++n;
    return line.left(n);
}

} // namespace

ConsoleInput::ConsoleInput(PythonConsolePanel *owner)
    : QPlainTextEdit(owner)
    , panel(owner)
{
}

bool ConsoleInput::event(QEvent *event)
{
    // Plain keys typed here never fire the window's shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key as an ordinary key press instead of
        // matching it to a shortcut. Shift is not tested, so capitals are typed too; Ctrl and Alt
        // combinations go on to the base class.
        auto *key = static_cast<QKeyEvent *>(event);
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            event->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

// The indent is taken from the whole line the cursor is in, wherever it stands in that line. With
// `deeper`, a line "    for i in x:" is followed by one that starts with eight spaces.
void ConsoleInput::breakLine(bool deeper)
{
    const QString line = textCursor().block().text();
    QString indent = leadingSpaces(line);
    if (deeper)
        indent += QStringLiteral("    ");
    insertPlainText(QStringLiteral("\n") + indent);
}

void ConsoleInput::keyPressEvent(QKeyEvent *event)
{
    // The number pad's flag is dropped so that it cannot make a plain key look modified.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const QTextCursor cursor = textCursor();
    const int key = event->key();
    if (key == Qt::Key_Tab && mods == Qt::NoModifier) {
        insertPlainText(QStringLiteral("    "));
        return;
    }
    // In a one-line input the first and last block are the same, so both arrows walk the history.
    // In longer text they move the cursor until it reaches the outer line.
    if (key == Qt::Key_Up && cursor.block() == document()->firstBlock()) {
        panel->historyStep(-1);
        return;
    }
    if (key == Qt::Key_Down && cursor.block() == document()->lastBlock()) {
        panel->historyStep(+1);
        return;
    }
    // The order of the tests decides: Ctrl runs the text whatever it holds, Shift or a final colon
    // breaks the line, a lone or blank line runs, and the rest break at the same depth. So "for i
    // in x:", Enter, "print(i)", Enter, and Enter again on the blank third line runs the loop.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const QString line = cursor.block().text();
        const bool opensBlock = line.trimmed().endsWith(QLatin1Char(':'));
        if (mods & Qt::ControlModifier)
            panel->submit();
        else if ((mods & Qt::ShiftModifier) || opensBlock)
            breakLine(opensBlock);
        else if (document()->blockCount() == 1 || line.trimmed().isEmpty())
            panel->submit();
        else
            breakLine(false);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Refusing to move the focus is what lets Tab reach keyPressEvent() and become spaces.
bool ConsoleInput::focusNextPrevChild(bool)
{
    return false;
}

PythonConsolePanel::PythonConsolePanel(QWidget *parent)
    : PanelBase(tr("Python Console"), parent)
{
    setObjectName(QStringLiteral("dock-python-console"));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    outputView = new QPlainTextEdit(this);
    outputView->setFont(fixed);
    outputView->setReadOnly(true);
    // This limit counts blocks, while append() limits its list by entries: one entry of several
    // lines takes several blocks, so the view may hold fewer entries than the list.
    outputView->setMaximumBlockCount(kMaxLines);
    outputView->setUndoRedoEnabled(false);
    outputView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    bodyLayout->addWidget(outputView, 1);

    inputEdit = new ConsoleInput(this);
    inputEdit->setFont(fixed);
    inputEdit->setPlaceholderText(tr("Python \u2014 Enter runs, Shift+Enter new line, Esc cancels a running script"));
    inputEdit->setTabChangesFocus(false);
    // Three text lines plus 12 pixels: a line spacing of 16 gives a height of 60.
    inputEdit->setFixedHeight(3 * QFontMetrics(fixed).lineSpacing() + 12);
    bodyLayout->addWidget(inputEdit, 0);

    auto addButton = [this](const QString &text, const QString &tip, auto onClick) {
        auto *button = new QToolButton(this);
        button->setText(text);
        button->setToolTip(tip);
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, onClick);
        addHeaderWidget(button);
    };
    addButton(tr("Clear"), tr("Clear the console output"), [this] { clear(); });
    addButton(tr("Reload"), tr("Reload scripts and plugins from the scripts folder"),
              [] { ScriptManager::instance().reload(); });
    addButton(tr("Folder"), tr("Open the scripts folder"),
              [] { QDesktopServices::openUrl(QUrl::fromLocalFile(ScriptManager::instance().scriptsDir)); });

    ScriptManager &manager = ScriptManager::instance();
    // Output printed before this panel existed is drawn from the manager's store; later output
    // arrives through the signal connected below.
    for (const ScriptManager::OutputLine &line : manager.outputLines)
        append(line.text, line.kind);
    // append() skips empty text, so the greeting also shows when the stored lines held nothing to
    // print.
    if (lines.isEmpty())
        append(tr("Python console. `import vro` to reach the document; help(vro) lists the API.\n"
                  "Scripts folder: %1")
                   .arg(manager.scriptsDir),
               Kind::Info);
    connect(&manager, &ScriptManager::output, this, &PythonConsolePanel::append);
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &PythonConsolePanel::rerender);
}

QString PythonConsolePanel::helpDescription() const
{
    return tr("Run Python against the open drawing. Each line you run is one undo step. "
              "Plugin and script messages also appear here.");
}

void PythonConsolePanel::append(const QString &text, Kind kind)
{
    if (text.isEmpty())
        return;
    // Stored as it came, without the prompt: rerender() sends it through here again, and a stored
    // prompt would be doubled.
    lines.append({text, kind});
    if (lines.size() > kMaxLines)
        lines.removeFirst();

    // The entry gets a block of its own, so one final newline is dropped: "a\n" shows as one line,
    // "a\n\n" keeps a blank one after it.
    QString shown = text.endsWith(QLatin1Char('\n')) ? text.chopped(1) : text;
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    QTextCharFormat format;
    switch (kind) {
    case Kind::Output:
        format.setForeground(palette.text);
        break;
    case Kind::Error:
        format.setForeground(palette.error);
        break;
    case Kind::Info:
        format.setForeground(palette.textDisabled);
        break;
    case Kind::Input:
        format.setForeground(palette.highlight);
        // "if x:\n    y" is echoed as ">>> if x:" and "...     y", as Python's own prompt does.
        shown = QStringLiteral(">>> ") + shown.replace(QLatin1Char('\n'), QStringLiteral("\n... "));
        break;
    }
    QScrollBar *bar = outputView->verticalScrollBar();
    // Read before the insertion, which can raise the maximum. A user who has scrolled up keeps the
    // place; one within two steps of the end follows the new text.
    const bool atBottom = bar->value() >= bar->maximum() - 2;
    QTextCursor cursor(outputView->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one block; a second would leave a blank first line.
    if (!outputView->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(shown, format);
    if (atBottom)
        bar->setValue(bar->maximum());
}

void PythonConsolePanel::rerender()
{
    // A copy is needed because clear() empties `lines` and append() fills it again.
    const QList<ScriptManager::OutputLine> kept = lines;
    clear();
    for (const ScriptManager::OutputLine &line : kept)
        append(line.text, line.kind);
}

void PythonConsolePanel::clear()
{
    lines.clear();
    outputView->clear();
}

void PythonConsolePanel::submit()
{
    const QString text = inputEdit->toPlainText();
    if (text.trimmed().isEmpty())
        return;
    // Only a repeat of the latest entry is left out; the same text further back is stored again.
    if (history.isEmpty() || history.last() != text)
        history.append(text);
    while (history.size() > kMaxHistory)
        history.removeFirst();
    // One past the last entry stands for the unsent text. It is set after the trimming above,
    // which changes the size.
    historyIndex = int(history.size());
    pendingInput.clear();
    inputEdit->clear();
    if (telemetry::UsageMetrics::enabled())
        telemetry::UsageMetrics::count(QStringLiteral("script.console.run"), 1);
    // The echo, the output and the error come back through the output signal.
    ScriptManager::instance().runConsole(text);
}

// Positions run from 0 to the history's size, the last being the draft. With two entries, Up goes
// from 2 to 1 to 0 and stays there; Down returns through 1 to the draft at 2.
void PythonConsolePanel::historyStep(int delta)
{
    if (history.isEmpty())
        return;
    const int size = int(history.size());
    // The draft is saved only when leaving its own position, so steps between older entries do not
    // overwrite it.
    if (historyIndex == size)
        pendingInput = inputEdit->toPlainText();
    historyIndex = std::clamp(historyIndex + delta, 0, size);
    inputEdit->setPlainText(historyIndex == size ? pendingInput : history.at(historyIndex));
    inputEdit->moveCursor(QTextCursor::End);
}

} // namespace VRO
