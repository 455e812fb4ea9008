// The Python console: its history, keys, output colours, line limit and
// scrolling, through the script manager's real console runs.
#include "scripting/PythonConsolePanel.h"
#include "scripting/ScriptManager.h"
#include "scene/data/document/Document.h"
#include "support/WaitUntil.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

using namespace VRO;
using Scripting::ScriptManager;
using Kind = ScriptManager::OutputKind;

namespace {

// The script manager is one instance shared by the tests, so its folder, kept lines and document
// provider are set afresh before each one.
class Console : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without a scripts folder.
        ASSERT_TRUE(dir.isValid());
        ScriptManager &manager = ScriptManager::instance();
        manager.scriptsDir = dir.path();
        // Lines left by an earlier test would be shown in place of the welcome.
        manager.outputLines.clear();
        manager.documentProvider = [this] { return &document; };
    }
    // The provider captures this fixture, whose document is destroyed after TearDown.
    void TearDown() override { ScriptManager::instance().documentProvider = nullptr; }
    QTemporaryDir dir;
    Document document;
};

// Replaces the whole input without sending key events. setPlainText leaves the cursor at the
// start, so it is moved to the end, where a user who had typed the text would have it.
void type(ConsoleInput *input, const QString &text)
{
    input->setPlainText(text);
    input->moveCursor(QTextCursor::End);
}

// Reads the first fragment only, so the block must exist and contain text; a colour change later
// in the line goes unnoticed.
QColor colourOfBlock(PythonConsolePanel &panel, int block)
{
    const QTextBlock shown = panel.output()->document()->findBlockByNumber(block);
    return shown.begin().fragment().charFormat().foreground().color();
}

} // namespace

TEST_F(Console, NewPanelShowsKeptOutputOrTheWelcome)
{
    {
        PythonConsolePanel panel(nullptr);
        EXPECT_EQ(panel.objectName(), QStringLiteral("dock-python-console"));
        // The welcome counts as one entry although it fills two lines of the output.
        ASSERT_EQ(panel.shownLines().size(), 1);
        EXPECT_EQ(panel.shownLines().first().kind, Kind::Info);
        EXPECT_TRUE(panel.output()->toPlainText().endsWith(QStringLiteral("Scripts folder: ") + dir.path()));
        EXPECT_TRUE(ScriptManager::instance().outputLines.isEmpty()); // the welcome is the panel's own
    }
    // Posted while no panel exists, so the next panel can get it only from the manager's kept
    // lines. The closing newline ends the line and adds no empty one.
    ScriptManager::instance().post(QStringLiteral("from a plug-in\n"), Kind::Output);
    PythonConsolePanel panel(nullptr);
    EXPECT_EQ(panel.output()->toPlainText(), QStringLiteral("from a plug-in"));
    panel.clear();
    EXPECT_TRUE(panel.output()->toPlainText().isEmpty());
    EXPECT_EQ(ScriptManager::instance().outputLines.size(), 1); // the manager keeps its lines
}

TEST_F(Console, HistoryKeepsTwoHundredWithoutRepeats)
{
    PythonConsolePanel panel(nullptr);
    ConsoleInput *input = panel.input();

    // Input made of nothing but spaces and newlines is neither run nor recorded.
    type(input, QStringLiteral("  \n \n"));
    panel.submit();
    EXPECT_TRUE(panel.submitted().isEmpty());
    EXPECT_EQ(input->toPlainText(), QStringLiteral("  \n \n")); // kept

    struct Case
    {
        const char *what;
        QStringList sent;
        QStringList history;
    };
    // Only a repeat of the entry just before is dropped; the same text returning after another one
    // is stored again.
    const std::vector<Case> cases = {
        {"repeat stored once", {"x = 1", "x = 1"}, {"x = 1"}},
        {"A B A kept", {"a = 1", "b = 2", "a = 1"}, {"a = 1", "b = 2", "a = 1"}},
    };
    for (const Case &c : cases) {
        // History belongs to the panel, so a new one starts empty in each case.
        PythonConsolePanel fresh(nullptr);
        for (const QString &text : c.sent) {
            type(fresh.input(), text);
            fresh.submit();
            EXPECT_TRUE(fresh.input()->toPlainText().isEmpty()) << c.what;
        }
        EXPECT_EQ(fresh.submitted(), c.history) << c.what;
    }
    // Runs one time more than the limit: "n = 0" to "n = 200" are 201 entries, and the oldest is
    // dropped.
    for (int i = 0; i <= PythonConsolePanel::kMaxHistory; ++i) {
        type(input, QStringLiteral("n = %1").arg(i));
        panel.submit();
    }
    ASSERT_EQ(panel.submitted().size(), PythonConsolePanel::kMaxHistory);
    EXPECT_EQ(panel.submitted().first(), QStringLiteral("n = 1"));
    EXPECT_EQ(panel.submitted().last(), QStringLiteral("n = 200"));
    // The runs went through the manager's console, one step each.
    EXPECT_TRUE(panel.output()->toPlainText().contains(QStringLiteral(">>> n = 200")));
    type(input, QStringLiteral("vro.add_line(0, 0, 10, 0)"));
    panel.submit();
    // The whole stack is compared, so it also shows that the assignments before it, which changed
    // no object, left no undo steps.
    EXPECT_EQ(document.undoStackNames(), QStringList{QStringLiteral("Python console")});
}

TEST_F(Console, UpAndDownWalkTheHistoryOnlyAtTheEnds)
{
    PythonConsolePanel panel(nullptr);
    ConsoleInput *input = panel.input();
    for (const char *text : {"first = 1", "second = 2"}) {
        type(input, QString::fromLatin1(text));
        panel.submit();
    }
    // Never submitted: the input has to set this text aside on the first Up and bring it back
    // below the newest entry.
    type(input, QStringLiteral("draft"));
    QTest::keyClick(input, Qt::Key_Up);
    EXPECT_EQ(input->toPlainText(), QStringLiteral("second = 2"));
    QTest::keyClick(input, Qt::Key_Up);
    EXPECT_EQ(input->toPlainText(), QStringLiteral("first = 1"));
    QTest::keyClick(input, Qt::Key_Up); // stays at the oldest
    EXPECT_EQ(input->toPlainText(), QStringLiteral("first = 1"));
    // The third Up must not be counted. Two Downs then go from "first = 1" to "second = 2" to the
    // draft; had it counted, they would end one entry short.
    QTest::keyClick(input, Qt::Key_Down);
    QTest::keyClick(input, Qt::Key_Down);
    EXPECT_EQ(input->toPlainText(), QStringLiteral("draft"));
    // Five is the length of "draft": the cursor comes back at the end of the text.
    EXPECT_EQ(input->textCursor().position(), 5);

    // On the second line Up moves the cursor, not the history.
    type(input, QStringLiteral("a = 1\nb = 2"));
    QTest::keyClick(input, Qt::Key_Up);
    EXPECT_EQ(input->toPlainText(), QStringLiteral("a = 1\nb = 2"));
    EXPECT_EQ(input->textCursor().blockNumber(), 0);
}

TEST_F(Console, EnterIndentsBlocksAndRunsWhenTheInputIsDone)
{
    PythonConsolePanel panel(nullptr);
    ConsoleInput *input = panel.input();

    type(input, QStringLiteral("  for i in range(2):"));
    QTest::keyClick(input, Qt::Key_Return);
    // The new line takes the two leading spaces of the line above plus four for the colon, six in
    // all.
    EXPECT_EQ(input->toPlainText(), QStringLiteral("  for i in range(2):\n      "));
    input->insertPlainText(QStringLiteral("print(i)"));
    QTest::keyClick(input, Qt::Key_Return); // keeps the line's indent
    EXPECT_EQ(input->toPlainText(), QStringLiteral("  for i in range(2):\n      print(i)\n      "));
    EXPECT_TRUE(panel.submitted().isEmpty());

    // Replaces the unfinished loop, which is therefore never submitted.
    type(input, QStringLiteral("x = 1"));
    QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
    // With Shift the key adds a line even though the statement is complete.
    EXPECT_EQ(input->toPlainText(), QStringLiteral("x = 1\n"));
    QTest::keyClick(input, Qt::Key_Return); // a blank line of several: run
    // The history stores the text as it stood, with its trailing newline.
    EXPECT_EQ(panel.submitted(), QStringList{QStringLiteral("x = 1\n")});
    EXPECT_TRUE(input->toPlainText().isEmpty());

    type(input, QStringLiteral("for i in range(3):\n    print('row', i)"));
    // The cursor is put on the line ending in a colon to show that Ctrl+Enter runs the whole input
    // wherever the cursor is. "row 2" is the last line that range(3) prints.
    input->moveCursor(QTextCursor::Start);
    QTest::keyClick(input, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(panel.submitted().size(), 2);
    EXPECT_TRUE(panel.output()->toPlainText().contains(QStringLiteral("row 2")));

    // The submit above emptied the input, so the four spaces are the whole text.
    QTest::keyClick(input, Qt::Key_Tab);
    EXPECT_EQ(input->toPlainText(), QStringLiteral("    "));
}

// Shown in a window beside another field, the input keeps the focus on Tab
// (it writes four spaces) where any other field would pass it on.
TEST_F(Console, TabStaysInTheShownInput)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // On the heap because adding it to the layout makes it a child of `window`, which deletes it.
    auto *panel = new PythonConsolePanel(nullptr);
    layout->addWidget(panel);
    auto *next = new QLineEdit(&window);
    layout->addWidget(next);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A widget reports focus only in the active window, and activation may take a while to arrive,
    // hence the wait below.
    QApplication::setActiveWindow(&window);
    ConsoleInput *input = panel->input();
    input->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return input->hasFocus(); }, 2000));
    input->clear();
    QTest::keyClick(input, Qt::Key_Tab);
    EXPECT_TRUE(input->hasFocus()) << "Tab moved the focus out of the input";
    EXPECT_FALSE(next->hasFocus());
    EXPECT_EQ(input->toPlainText(), QStringLiteral("    "));
}

TEST_F(Console, OutputKindsLinesAndFollowing)
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    PythonConsolePanel panel(nullptr);
    // Removes the welcome so that block 0 belongs to the first case.
    panel.clear();
    struct Case
    {
        const char *what;
        QString text;
        Kind kind;
        QString shown;
        QColor colour;
    };
    // The shown text has no trailing newline whether or not one was sent. Input gets ">>> " on its
    // first line and "... " on those that follow.
    const std::vector<Case> cases = {
        {"output", QStringLiteral("plain\n"), Kind::Output, QStringLiteral("plain"), palette.text},
        {"error", QStringLiteral("Traceback"), Kind::Error, QStringLiteral("Traceback"), palette.error},
        {"info", QStringLiteral("Loaded"), Kind::Info, QStringLiteral("Loaded"), palette.textDisabled},
        {"input", QStringLiteral("if x:\n    y()"), Kind::Input, QStringLiteral(">>> if x:\n...     y()"),
         palette.highlight},
    };
    QString all;
    int block = 0;
    for (const Case &c : cases) {
        panel.append(c.text, c.kind);
        EXPECT_EQ(colourOfBlock(panel, block), c.colour) << c.what;
        // Moves to the first block of the next case. The first three cases take one block each, so
        // the input starts at block 3 and also fills block 4.
        block += int(c.shown.count(QLatin1Char('\n'))) + 1;
        all += (all.isEmpty() ? QString() : QStringLiteral("\n")) + c.shown;
    }
    EXPECT_EQ(panel.output()->toPlainText(), all);
    // Empty text adds no entry.
    panel.append(QString(), Kind::Output);
    EXPECT_EQ(panel.shownLines().size(), int(cases.size()));

    panel.clear();
    for (int i = 0; i <= PythonConsolePanel::kMaxLines; ++i)
        panel.append(QStringLiteral("line %1").arg(i), Kind::Output);
    ASSERT_EQ(panel.shownLines().size(), PythonConsolePanel::kMaxLines);
    EXPECT_EQ(panel.shownLines().first().text, QStringLiteral("line 1"));
    EXPECT_EQ(panel.output()->document()->firstBlock().text(), QStringLiteral("line 1"));
    // Building the output again from the kept entries must give the same result as trimming it
    // line by line.
    panel.rerender();
    EXPECT_EQ(panel.output()->document()->firstBlock().text(), QStringLiteral("line 1"));
    EXPECT_EQ(panel.output()->document()->blockCount(), PythonConsolePanel::kMaxLines);

    // At the bottom the view follows; scrolled up by the user, it stays.
    panel.resize(400, 300);
    panel.show();
    QScrollBar *bar = panel.output()->verticalScrollBar();
    // Needs a range well above 100, so that the value 10 used below is clearly away from the
    // bottom.
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(bar->maximum());
    panel.append(QStringLiteral("follows"), Kind::Output);
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(10);
    // The panel is already full, so this append also drops a line at the top, and the scroll value
    // still has to stay at 10.
    panel.append(QStringLiteral("stays"), Kind::Output);
    EXPECT_EQ(bar->value(), 10);
}

TEST_F(Console, ThemeSwitchRecoloursEveryLineIncludingTheWelcome)
{
    ThemeManager &themes = ThemeManager::instance();
    // A copy of the name, needed after the switch to put the theme back.
    const std::string original(themes.palette().name);
    PythonConsolePanel panel(nullptr);
    panel.append(QStringLiteral("boom"), Kind::Error);
    panel.append(QStringLiteral("x = 1"), Kind::Input);
    // Copied by value, since a reference into the manager could show the new colours after
    // setTheme.
    const UiTheme::Palette before = themes.palette();
    themes.setTheme(original == "Dark" ? "Light" : "Dark");
    const UiTheme::Palette &after = themes.palette();
    // If the two themes shared these colours, the checks below would pass without any recolouring.
    ASSERT_NE(before.textDisabled, after.textDisabled);
    ASSERT_NE(before.highlight, after.highlight);
    EXPECT_EQ(colourOfBlock(panel, 0), after.textDisabled); // the welcome's two lines
    EXPECT_EQ(colourOfBlock(panel, 1), after.textDisabled);
    EXPECT_EQ(colourOfBlock(panel, 2), after.error);
    EXPECT_EQ(colourOfBlock(panel, 3), after.highlight);
    // Three entries across four blocks: recolouring must not add or split any.
    EXPECT_EQ(panel.shownLines().size(), 3);
    // The theme is shared by the whole process, so later tests would otherwise start with the
    // other one.
    themes.setTheme(original);
}

// Qt sends ShortcutOverride before it matches shortcuts; a widget that accepts it receives the key
// as an ordinary press instead.
TEST_F(Console, PlainKeysNeverReachTheWindowsShortcuts)
{
    PythonConsolePanel panel(nullptr);
    struct Case
    {
        const char *what;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool taken;
    };
    // Shift and Meta do not release a key to the window, while the Ctrl and Alt combinations are
    // left for its shortcuts and menus.
    const std::vector<Case> cases = {
        {"letter", Qt::Key_D, Qt::NoModifier, true},
        {"shifted letter", Qt::Key_D, Qt::ShiftModifier, true},
        {"delete", Qt::Key_Delete, Qt::NoModifier, true},
        {"function key", Qt::Key_F5, Qt::NoModifier, true},
        {"page key", Qt::Key_PageDown, Qt::ShiftModifier, true},
        {"meta letter", Qt::Key_K, Qt::MetaModifier, true},
        {"ctrl", Qt::Key_S, Qt::ControlModifier, false},
        {"alt", Qt::Key_F, Qt::AltModifier, false},
    };
    for (const Case &c : cases) {
        QKeyEvent override(QEvent::ShortcutOverride, c.key, c.modifiers);
        // A new QEvent starts out accepted, so without this the untaken cases would look taken.
        override.ignore(); // as the application sends it
        QCoreApplication::sendEvent(panel.input(), &override);
        EXPECT_EQ(override.isAccepted(), c.taken) << c.what;
    }
}
