/*
 * Checks how shortcut bindings are read from a JSON file, merged over the k_defaults table and
 * handed to tools. The merge and failure tests build a KeybindingsManager on a path in their own
 * temporary folder, so they share no file. MissingFileIsWrittenWithTheDefaults goes through the
 * shared instance and the per-user file instead. It asserts that this file is absent, so it must
 * run before anything else in the process makes the shared instance write it. Expected values come
 * from seq for literals and from defaultFor for actions a file leaves alone.
 */
#include "tools/KeybindingsManager.h"
#include "tools/Tool.h"

#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace VRO;

namespace {

// Parses the portable spelling, so "Ctrl+K" means the same key whatever the system language or
// native key names.
QKeySequence seq(const char *text)
{
    return QKeySequence::fromString(QString::fromLatin1(text), QKeySequence::PortableText);
}

// Puts the content into keybindings.json inside dir and returns its path. The local QFile closes
// when the function returns, so the bytes are on disk before a manager reads them. The path is
// good only as long as dir lives.
QString writeFile(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("keybindings.json"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path;
}

// Searches the table category by category and returns the first match. An unknown action gives an
// empty list, the same answer as an unbound one, so pass names that are in k_defaults or the
// comparison proves nothing.
QList<QKeySequence> defaultFor(const QString &action)
{
    for (const Category &category : k_defaults) {
        for (const auto &[name, sequences] : category.bindings) {
            if (name == action)
                return sequences;
        }
    }
    return {};
}

class NamedTool : public Tool
{
public:
    explicit NamedTool(const QString &name)
    {
        // The text must be set first: buildTooltip finds the binding by the tool's text.
        setText(name);
        buildTooltip();
    }
};

} // namespace

TEST(KeybindingsManagerTest, MissingFileIsWrittenWithTheDefaults)
{
    // The shared instance reads the per-user folder, which the test main
    // points at a temporary home.
    const QString path = KeybindingsManager::filePath();
    ASSERT_FALSE(QFile::exists(path));
    const KeybindingsManager &manager = KeybindingsManager::instance();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(manager.shortcutsFor(QStringLiteral("Select")), (QList<QKeySequence>{seq("Esc"), seq("Q")}));
    // Action names are matched with their case, so "select" finds nothing although "Select" is
    // bound.
    EXPECT_TRUE(manager.shortcutsFor(QStringLiteral("select")).isEmpty());
    EXPECT_EQ(manager.shortcutsFor(QStringLiteral("Ungroup")), QList<QKeySequence>{seq("Shift+G")});

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // QJsonObject returns its keys sorted, so Actions comes first although the table starts with
    // Tools.
    EXPECT_EQ(root.keys(), (QStringList{QStringLiteral("Actions"), QStringLiteral("Tools")}));
    EXPECT_EQ(root.value(QStringLiteral("Tools")).toObject().value(QStringLiteral("Select")).toArray(),
              (QJsonArray{QStringLiteral("Esc"), QStringLiteral("Q")}));
    EXPECT_EQ(root.value(QStringLiteral("Actions")).toObject().value(QStringLiteral("Send to Back")).toArray(),
              QJsonArray{QStringLiteral("Ctrl+Shift+B")});

    // Written once: a second manager on the same file reads it back alike.
    const KeybindingsManager again(path);
    // Round trip over the whole table: what the template stores as text must parse back to the
    // same sequences in the same order.
    for (const Category &category : k_defaults) {
        for (const auto &[action, sequences] : category.bindings)
            EXPECT_EQ(again.shortcutsFor(action), sequences) << action.toStdString();
    }
}

TEST(KeybindingsManagerTest, UserFilesMergeOverDefaultsAndDamagedOnesLeaveThemAlone)
{
    struct Case
    {
        // The name labels a failure; action and expected describe the binding the file tries to
        // change.
        const char *name;
        QByteArray content;
        QString action;
        QList<QKeySequence> expected;
        // An action the file does not touch, with its default.
        QString untouched;
    };
    // An entry replaces the action's whole default list and does not add to it: Line goes from L
    // to K, not to both. A lone number unbinds, while inside an array bad elements are dropped, so
    // [1, "", null, "M", {"a": 1}] leaves just M. An unusable category does not stop the next one:
    // Tools is an array here, yet Group still moves to Ctrl+J. The garbage case passes its length
    // of 5 because the leading zero byte would otherwise end the string. The oversized case is
    // valid JSON padded with spaces, so nothing but its size can explain why Line stays on L.
    const Case cases[] = {
        {"only Line rebound", R"({"Tools": {"Line": ["K"]}})", "Line", {seq("K")}, "Select"},
        {"a single string", R"({"Tools": {"Line": "Ctrl+K"}})", "Line", {seq("Ctrl+K")}, "Rectangle"},
        {"empty array unbinds", R"({"Tools": {"Select": []}})", "Select", {}, "Line"},
        {"empty string unbinds", R"({"Tools": {"Select": ""}})", "Select", {}, "Line"},
        {"a number unbinds", R"({"Tools": {"Select": 5}})", "Select", {}, "Line"},
        {"non-strings skipped in arrays", R"({"Tools": {"Line": [1, "", null, "M", {"a": 1}]}})", "Line",
         {seq("M")}, "Select"},
        {"category name plays no part", R"({"Tools": {"Group": ["Ctrl+J"]}})", "Group", {seq("Ctrl+J")}, "Select"},
        {"unknown action added", R"({"Mine": {"Hoist": ["H"]}})", "Hoist", {seq("H")}, "Select"},
        {"array category skipped", R"({"Tools": ["Line"], "Actions": {"Group": ["Ctrl+J"]}})", "Group",
         {seq("Ctrl+J")}, "Line"},
        {"top-level array", R"([{"Tools": {"Line": ["K"]}}])", "Line", {seq("L")}, "Select"},
        {"not JSON", "Line = K", "Line", {seq("L")}, "Select"},
        {"truncated JSON", R"({"Tools": {"Line": ["K")", "Line", {seq("L")}, "Select"},
        {"empty file", "", "Line", {seq("L")}, "Select"},
        {"binary garbage", QByteArray("\x00\xff\xfe{\"", 5), "Line", {seq("L")}, "Select"},
        {"deeply nested", QByteArray(100000, '[') , "Line", {seq("L")}, "Select"},
        {"oversized file", "{\"Tools\": {\"Line\": [\"K\"]}}" + QByteArray(KeybindingsManager::kMaxFileBytes, ' '),
         "Line", {seq("L")}, "Select"},
    };
    for (const Case &c : cases) {
        // A new folder per case, so no file from the case before can be read by mistake.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = writeFile(dir, c.content);
        const KeybindingsManager manager(path);
        EXPECT_EQ(manager.shortcutsFor(c.action), c.expected) << c.name;
        EXPECT_EQ(manager.shortcutsFor(c.untouched), defaultFor(c.untouched)) << c.name;
        // Read back after the manager was built, byte for byte, so even a reformatted but equal
        // file would fail.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.content) << c.name << ": an existing file is never rewritten";
    }
}

TEST(KeybindingsManagerTest, UnwritableFolderKeepsDefaultsInMemory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file where the folder should be.
    const QString blocker = dir.filePath(QStringLiteral("blocked"));
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement. A path below a regular file cannot be created, whatever rights the user
    // running the test has.
    QFile(blocker).open(QIODevice::WriteOnly);
    const KeybindingsManager manager(blocker + QStringLiteral("/sub/keybindings.json"));
    EXPECT_EQ(manager.shortcutsFor(QStringLiteral("Move")), QList<QKeySequence>{seq("W")});
}

// A template write that fails part way (the file-size limit stands in for a
// full disk) leaves no file behind, so the next start writes it again
// instead of keeping a torn template the program never rewrites.
TEST(KeybindingsManagerTest, AFailedTemplateWriteLeavesNoTornFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("keybindings.json"));

    {
        // The template lists 17 actions and is far longer than 64 bytes, so the write starts and
        // then fails part way.
        VRO::test::FileSizeLimit limit(64);
        ASSERT_TRUE(limit.active());
        const KeybindingsManager starved(path);
        // Lifted at once, so nothing but the constructor runs under the limit.
        limit.lift();
        EXPECT_EQ(starved.shortcutsFor(QStringLiteral("Line")), QList<QKeySequence>{seq("L")});
    }
    // Hidden files are listed too, so a leftover temporary file with a leading dot would also be
    // caught.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    const KeybindingsManager next(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonDocument written = QJsonDocument::fromJson(file.readAll());
    // Half a template would not parse to an object, so this shows that the second start wrote the
    // whole file.
    ASSERT_TRUE(written.isObject());
    EXPECT_EQ(written.object().value(QStringLiteral("Actions")).toObject().value(QStringLiteral("Send to Back")).toArray(),
              QJsonArray{QStringLiteral("Ctrl+Shift+B")});
}

TEST(KeybindingsManagerTest, ToolsTakeShortcutsAndTooltipsWithoutABareEscape)
{
    struct Case
    {
        const char *text;
        QString tooltip;
        QList<QKeySequence> installed;
    };
    // The tooltip names the first sequence of the list and the installed shortcuts are the list
    // without a bare Escape. For Select, bound to Esc and Q, that gives "(Esc)" in the tooltip and
    // Q as the shortcut. An action without a binding gets its plain text, with no empty brackets.
    const Case cases[] = {
        {"Rectangle", QStringLiteral("Rectangle  (B)"), {seq("B")}},
        {"Send to Back", QStringLiteral("Send to Back  (Ctrl+Shift+B)"), {seq("Ctrl+Shift+B")}},
        // Escape stays in the tooltip but is not installed: it must reach
        // the tools' cancel and the canvas's deselect.
        {"Select", QStringLiteral("Select  (Esc)"), {seq("Q")}},
        {"Unbound Tool", QStringLiteral("Unbound Tool"), {}},
    };
    for (const Case &c : cases) {
        NamedTool tool(QString::fromLatin1(c.text));
        EXPECT_EQ(tool.toolTip(), c.tooltip) << c.text;
        EXPECT_EQ(tool.shortcuts(), c.installed) << c.text;
    }

    // Without a binding a shortcut set before stays and names the tooltip.
    Tool preset;
    preset.setText(QStringLiteral("Custom"));
    preset.setShortcut(seq("Ctrl+U"));
    preset.buildTooltip();
    EXPECT_EQ(preset.shortcut(), seq("Ctrl+U"));
    EXPECT_EQ(preset.toolTip(), QStringLiteral("Custom  (Ctrl+U)"));
}

TEST(KeybindingsManagerTest, TheBuiltInTableInFull)
{
    struct Row
    {
        const char *category;
        const char *action;
        QStringList sequences;
    };
    // Spelled out by hand and not taken from k_defaults, so a change to the table has to be
    // repeated here on purpose.
    const Row expected[] = {
        {"Tools", "Select", {"Esc", "Q"}},
        {"Tools", "Move", {"W"}},
        {"Tools", "Rotate", {"E"}},
        {"Tools", "Scale", {"R"}},
        {"Tools", "Line", {"L"}},
        {"Tools", "Rectangle", {"B"}},
        {"Tools", "Circle", {"C"}},
        {"Tools", "Arc", {"A"}},
        {"Tools", "Polyline", {"P"}},
        {"Tools", "Freehand", {"F"}},
        {"Tools", "Text", {"T"}},
        {"Actions", "Group", {"Ctrl+G"}},
        {"Actions", "Ungroup", {"Shift+G"}},
        {"Actions", "Bring to Front", {"Ctrl+Shift+F"}},
        {"Actions", "Bring Forward", {"Ctrl+F"}},
        {"Actions", "Send Backward", {"Ctrl+B"}},
        {"Actions", "Send to Back", {"Ctrl+Shift+B"}},
    };
    // Flattened in table order: category, action, then its sequences.
    QList<QStringList> actual;
    // Select becomes the row Tools, Select, Esc, Q. Comparing lists of rows also catches a changed
    // order, a missing action or an extra one.
    for (const Category &category : k_defaults) {
        for (const auto &[action, sequences] : category.bindings) {
            QStringList row{category.name, action};
            for (const QKeySequence &sequence : sequences)
                row.append(sequence.toString(QKeySequence::PortableText));
            actual.append(row);
        }
    }
    QList<QStringList> wanted;
    for (const Row &row : expected)
        wanted.append(QStringList{QString::fromLatin1(row.category), QString::fromLatin1(row.action)} + row.sequences);
    EXPECT_EQ(actual, wanted);
    // The rows above compare text; these two lines tie the parsed sequences to real key codes.
    EXPECT_EQ(seq("Esc"), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(seq("Shift+G"), QKeySequence(Qt::SHIFT | Qt::Key_G)) << "Ungroup carries no Control";
}
