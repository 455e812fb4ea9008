/*
 * Runs ToolLayoutConfig against an ini file in a temporary directory and checks which tools each
 * named set shows after moves, removals, resets and restarts. Sets are built from short keys,
 * handed over with setRegistry(), and read back through displayTools(). A restart is played by a
 * second ToolLayoutConfig on the same path, which shares nothing with the first but the file and
 * the registered sets. Plain QSettings objects plant or inspect the stored keys under ToolLayout.
 */
#include "tools/ToolLayoutConfig.h"

#include "tools/Tool.h"
#include "tools/ToolSet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace VRO;

namespace {

// The icon path is the key the layout goes by, and shown() reads it back. The text is set to the
// same value but is not read by these tests.
std::unique_ptr<Tool> keyed(const QString &key)
{
    auto tool = std::make_unique<Tool>();
    tool->setText(key);
    tool->setIconPath(key);
    return tool;
}

// The set owns its tools, and the parent owns the set, so the returned pointer is good until the
// parent dies or a test deletes the set itself.
ToolSet *makeSet(const QString &name, const QStringList &keys, QObject *parent)
{
    auto *set = new ToolSet(name, parent);
    for (const QString &key : keys)
        set->addTool(keyed(key));
    return set;
}

// Keys that match no registered tool are absent here, while displayKeys() still lists them.
QStringList shown(const ToolLayoutConfig &layout, const QString &set)
{
    QStringList out;
    for (const Tool *tool : layout.displayTools(set))
        out << tool->iconPath();
    return out;
}

// Reads the file's key directly, past the layout object. A missing key gives an empty list, and a
// lone string gives a list of one.
QStringList storedOrder(const QString &path, const QString &set)
{
    QSettings s(path, QSettings::IniFormat);
    return s.value(QStringLiteral("ToolLayout/Order/") + set).toStringList();
}

// Member order matters: path is built from dir, and on destruction the owner deletes the sets
// before the directory is removed.
struct Fixture
{
    QTemporaryDir dir;
    // Only a name at first; no file exists there until something is written.
    QString path = dir.filePath(QStringLiteral("config.ini"));
    QObject owner;
};

} // namespace

// Each row gets a new file and makes a single move, which is then checked in four places: the
// signal count, both sets, the file as it stood during the signal, and a second reader.
TEST(ToolLayout, MovesWithinAndAcrossSets)
{
    struct Case
    {
        const char *name;
        QStringList one;      // registered "One"
        QStringList two;      // registered "Two"
        // Left empty, "One" has no saved order and shows its tools as registered.
        QStringList savedOne; // saved order of "One" before the move
        QString target;
        QString key;
        // A gap among the tools shown, counted before the dragged one is taken out. With a, b, c,
        // d, e shown, moving d to 1 puts it before b. Out of range values are clamped: 99 lands
        // last and -4 first.
        int index;
        QStringList wantOne;
        QStringList wantTwo;
    };
    const QStringList five = {"a", "b", "c", "d", "e"};
    const Case cases[] = {
        // The gap before d counts the dragged b: b lands before d.
        {"forward within", five, {}, {}, "One", "b", 3, {"a", "c", "b", "d", "e"}, {}},
        {"backward within", five, {}, {}, "One", "d", 1, {"a", "d", "b", "c", "e"}, {}},
        {"onto itself", five, {}, {}, "One", "c", 2, five, {}},
        {"past the end appends", five, {}, {}, "One", "a", 99, {"b", "c", "d", "e", "a"}, {}},
        {"negative goes first", five, {}, {}, "One", "e", -4, {"e", "a", "b", "c", "d"}, {}},
        {"across sets", {"a", "b"}, {"t", "u"}, {}, "One", "t", 1, {"a", "t", "b"}, {"u"}},
        // x belongs to the other workbench: shown nowhere here, never shifts the drop.
        {"hidden saved key", {"a", "b", "c"}, {"t"}, {"x", "a", "b", "c"}, "One", "t", 1, {"a", "t", "b", "c"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        ToolLayoutConfig layout(f.path);
        // Done before the spy exists, so nothing this call emits is counted. It also comes before
        // setRegistry(), which shows that an order can be saved for a set not registered yet.
        if (!c.savedOne.isEmpty())
            layout.reorder(QStringLiteral("One"), c.savedOne);
        const QList<ToolSet *> sets = {makeSet("One", c.one, &f.owner), makeSet("Two", c.two, &f.owner)};
        layout.setRegistry(sets);
        QSignalSpy changed(&layout, &ToolLayoutConfig::changed);
        // The file already holds the edit when the signal arrives.
        QStringList onDisk;
        // The lambda runs inside the emission. Were the file written only afterwards, onDisk would
        // lack the new order and the check on the key below could fail.
        QObject::connect(&layout, &ToolLayoutConfig::changed,
                         [&] { onDisk = storedOrder(f.path, c.target); });
        layout.moveToSet(c.target, c.key, c.index);
        // This holds for "onto itself" too: a drop that leaves the order as it was is still stored
        // and announced once.
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(shown(layout, "One"), c.wantOne);
        EXPECT_EQ(shown(layout, "Two"), c.wantTwo);
        EXPECT_TRUE(onDisk.contains(c.key));
        // A fresh reader of the file sees the same palettes.
        ToolLayoutConfig reread(f.path);
        reread.setRegistry(sets);
        EXPECT_EQ(shown(reread, "One"), c.wantOne);
    }
}

// The steps build on each other: b is removed and c goes to "Two", so "One" is down to a when the
// second reader opens the file.
TEST(ToolLayout, RemoveResetFrontBack)
{
    Fixture f;
    ToolLayoutConfig layout(f.path);
    const QList<ToolSet *> sets = {makeSet("One", {"a", "b", "c"}, &f.owner), makeSet("Two", {"t"}, &f.owner)};
    layout.setRegistry(sets);
    EXPECT_EQ(shown(layout, "One"), QStringList({"a", "b", "c"}));

    layout.removeTool("b");
    EXPECT_EQ(shown(layout, "One"), QStringList({"a", "c"}));
    // Removing hides a tool but does not detach it from its set.
    EXPECT_EQ(layout.currentSetOf("b"), QStringLiteral("One"));
    // The tool c is registered in "One", yet placing it in "Two" takes it out of "One": a saved
    // place outranks the registration.
    layout.moveToFront("Two", "c");
    EXPECT_EQ(shown(layout, "Two"), QStringList({"c", "t"}));
    EXPECT_EQ(shown(layout, "One"), QStringList({"a"}));
    // For a tool already in the set this changes its position and adds no second entry.
    layout.moveToBack("Two", "c");
    EXPECT_EQ(shown(layout, "Two"), QStringList({"t", "c"}));

    // Still removed after a restart, until the reset.
    ToolLayoutConfig reread(f.path);
    reread.setRegistry(sets);
    EXPECT_EQ(shown(reread, "One"), QStringList({"a"}));
    // The reset undoes both kinds of edit, the removal of b and the move of c, and falls back to
    // the registered sets.
    reread.resetAll();
    EXPECT_EQ(shown(reread, "One"), QStringList({"a", "b", "c"}));
    EXPECT_EQ(shown(reread, "Two"), QStringList({"t"}));
    QSettings s(f.path, QSettings::IniFormat);
    EXPECT_TRUE(s.value("ToolLayout/removed").toStringList().isEmpty());
    // Inside the group childKeys() lists just the saved orders. None may remain: a reset deletes
    // them and does not write the default order in their place.
    s.beginGroup("ToolLayout/Order");
    EXPECT_TRUE(s.childKeys().isEmpty());
}

// The constructor alone does the migration, as no registry is set here. It takes the DataTags key
// out of the "Drawing" order, leaves the neighbours in sequence and notes its name under
// ToolLayout/migrated.
TEST(ToolLayout, DataTagsMigrationRunsOnce)
{
    const QString dataTags = QStringLiteral(":/icons/tools/drawing/DataTags.svg");
    Fixture f;
    {
        // The inner scope ends this object, and with it flushes the values to the file, before the
        // layout opens it.
        QSettings s(f.path, QSettings::IniFormat);
        s.setValue("ToolLayout/Order/Drawing", QStringList({"a", dataTags, "b"}));
        s.setValue("Other/keep", 7);
    }
    {
        ToolLayoutConfig layout(f.path);
        EXPECT_EQ(storedOrder(f.path, "Drawing"), QStringList({"a", "b"}));
    }
    QSettings s(f.path, QSettings::IniFormat);
    // This mark is what tells a later start that the step is done.
    EXPECT_EQ(s.value("ToolLayout/migrated").toStringList(), QStringList({"datatags-to-paperwork"}));
    EXPECT_EQ(s.value("Other/keep").toInt(), 7);
    // The user puts it back: a later start leaves it there.
    s.setValue("ToolLayout/Order/Drawing", QStringList({dataTags, "a"}));
    // The object s is still alive here, so the write has to be pushed out by hand before the next
    // layout reads the file.
    s.sync();
    ToolLayoutConfig again(f.path);
    EXPECT_EQ(storedOrder(f.path, "Drawing"), QStringList({dataTags, "a"}));
}

// A fresh profile stores nothing until the user changes the layout; the
// layout then written is never migrated again.
TEST(ToolLayout, FreshProfileWritesNothingUntilAChange)
{
    const QString dataTags = QStringLiteral(":/icons/tools/drawing/DataTags.svg");
    Fixture f;
    {
        ToolLayoutConfig layout(f.path);
    }
    EXPECT_FALSE(QFileInfo::exists(f.path));
    {
        // Now the file exists but has no ToolLayout entries, which must count as a fresh profile
        // as well.
        QSettings s(f.path, QSettings::IniFormat);
        s.setValue("Other/keep", 7);
    }
    {
        ToolLayoutConfig layout(f.path);
        // Resetting counts as a change even with nothing to reset, so it writes the migration
        // mark.
        layout.resetAll();
    }
    QSettings s(f.path, QSettings::IniFormat);
    EXPECT_EQ(s.value("ToolLayout/migrated").toStringList(), QStringList({"datatags-to-paperwork"}));
    // Looks just like an order from before the migration; the mark alone keeps the DataTags key in
    // it.
    s.setValue("ToolLayout/Order/Drawing", QStringList({dataTags, "a"}));
    s.sync();
    ToolLayoutConfig again(f.path);
    EXPECT_EQ(storedOrder(f.path, "Drawing"), QStringList({dataTags, "a"}));
}

// In each row the saved keys come first and registered tools the order does not name follow in
// registered order. So a saved "c" gives c, a, b.
TEST(ToolLayout, DamagedStoredLayoutsReadSafely)
{
    struct Case
    {
        const char *name;
        // Raw file content. In this format a backslash separates subgroups, so Order\One under
        // [ToolLayout] is the key ToolLayout/Order/One.
        QByteArray ini;
        QStringList wantOne;
    };
    // The binary row passes its length because it starts with a zero byte, which would otherwise
    // end the string at once. In the row with duplicated keys b is shown twice: repeats are not
    // merged on reading.
    const Case cases[] = {
        {"empty file", "", {"a", "b", "c"}},
        {"binary junk", QByteArray("\x00\xff\xfe[[[\n=\n", 9), {"a", "b", "c"}},
        {"single string order", "[ToolLayout]\nOrder\\One=c\n", {"c", "a", "b"}},
        {"empty order ignored", "[ToolLayout]\nOrder\\One=@Invalid()\n", {"a", "b", "c"}},
        {"unknown keys carried", "[ToolLayout]\nOrder\\One=zz, b, yy\n", {"b", "a", "c"}},
        {"removed as a string", "[ToolLayout]\nremoved=a\n", {"b", "c"}},
        {"duplicated keys", "[ToolLayout]\nOrder\\One=b, b, a\n", {"b", "b", "a", "c"}},
        {"number instead of list", "[ToolLayout]\nremoved=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n", {"a", "b", "c"}},
        {"truncated line", "[ToolLayout\nOrder\\One=", {"a", "b", "c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        QFile file(f.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.ini);
        // Closed first, so that the bytes have reached the file when the layout reads it.
        file.close();
        ToolLayoutConfig layout(f.path);
        layout.setRegistry({makeSet("One", {"a", "b", "c"}, &f.owner)});
        EXPECT_EQ(shown(layout, "One"), c.wantOne);
        // Editing a damaged layout works and keeps the tools reachable.
        layout.moveToSet("One", "c", 0);
        // Only the first place is compared, since what follows c differs from row to row.
        EXPECT_EQ(shown(layout, "One").first(), QStringLiteral("c"));
    }
}

TEST(ToolLayout, DestroyedToolsAreNeverHandedOut)
{
    Fixture f;
    ToolLayoutConfig layout(f.path);
    ToolSet *set = makeSet("Scripts", {"s1", "s2"}, &f.owner);
    layout.setRegistry({set});
    // Ownership comes back to the caller, so s1 leaves the set here but is destroyed only by the
    // reset() on the next line.
    std::unique_ptr<Tool> taken = set->removeTool(set->tools().at(0));
    taken.reset();
    // No new setRegistry() call was made: the layout has to notice by itself that the tool is
    // gone.
    EXPECT_EQ(shown(layout, "Scripts"), QStringList({"s2"}));
    // A QObject leaves its parent when deleted, so the owner will not delete the set a second
    // time.
    delete set;
    EXPECT_TRUE(layout.displayTools(QStringLiteral("Scripts")).isEmpty());
}

// Sets are known by name, tools by icon path: both workbenches' "Drawing"
// share one order, and of two tools with one key the later set's is shown.
TEST(ToolLayout, NamesAndKeysAreSharedAcrossSetsAndWorkbenches)
{
    Fixture f;
    ToolLayoutConfig layout(f.path);
    // One parent per workbench. Both are declared after the layout and therefore die first, taking
    // their sets along while the layout still exists.
    QObject design, paperwork;
    ToolSet *one = makeSet("One", {"a", "k"}, &design);
    ToolSet *two = makeSet("Two", {"k", "b"}, &design);
    // A null entry is skipped and the sets around it still register.
    layout.setRegistry({one, nullptr, two});
    EXPECT_EQ(shown(layout, "One"), QStringList({"a", "k"}));
    // Compares the objects, not the keys: "One" shows k at its own position, but the tool handed
    // out is the one owned by "Two".
    EXPECT_EQ(layout.displayTools(one).at(1), two->tools().at(0));
    EXPECT_EQ(layout.displayTools(two).at(0), two->tools().at(0));
    // The cast picks the overload that takes a set; a null set yields an empty list.
    EXPECT_TRUE(layout.displayTools(static_cast<const ToolSet *>(nullptr)).isEmpty());
    EXPECT_EQ(layout.currentSetOf("k"), QStringLiteral("Two"));
    EXPECT_EQ(layout.currentSetOf("nothing"), QString());

    // moveToFront without a saved order snapshots what the set shows.
    EXPECT_FALSE(layout.keyPlacedSomewhere("b"));
    // Two showed k, b. The saved order becomes b, k, so k now counts as placed although only b was
    // moved.
    layout.moveToFront("Two", "b");
    EXPECT_EQ(storedOrder(f.path, "Two"), QStringList({"b", "k"}));
    EXPECT_TRUE(layout.keyPlacedSomewhere("k"));
    // Saved orders of sets other than the named one are what counts here, and k is saved only in
    // "Two".
    EXPECT_TRUE(layout.keyPlacedElsewhere("k", "One"));
    EXPECT_FALSE(layout.keyPlacedElsewhere("k", "Two"));
    // One's k is now placed in Two: One without a saved order drops it.
    EXPECT_EQ(shown(layout, "One"), QStringList({"a"}));

    layout.reorder("Drawing", {"p", "x", "q"});
    // Replaces the earlier registry rather than adding to it.
    layout.setRegistry({makeSet("Drawing", {"q", "p", "r"}, &paperwork)});
    // x belongs to the other workbench; r is new and not placed anywhere.
    EXPECT_EQ(shown(layout, "Drawing"), QStringList({"p", "q", "r"}));
    EXPECT_EQ(layout.displayKeys("Drawing"), QStringList({"p", "x", "q", "r"}));
    EXPECT_TRUE(shown(layout, "One").isEmpty()) << "the design workbench's sets are no longer registered";

    // A removed tool is shown nowhere until it is dragged back.
    layout.removeTool("q");
    EXPECT_EQ(shown(layout, "Drawing"), QStringList({"p", "r"}));
    // Dragging q back must also clear its removed mark, or it would stay hidden despite having a
    // place.
    layout.moveToSet("Drawing", "q", 0);
    EXPECT_EQ(shown(layout, "Drawing"), QStringList({"q", "p", "r"}));
    QSettings s(f.path, QSettings::IniFormat);
    EXPECT_TRUE(s.value("ToolLayout/removed").toStringList().isEmpty());
}

// Materializing turns what the set shows into an order held in memory: the keys count as placed,
// but no signal is sent and no file appears.
TEST(ToolLayout, MaterializeOnlyWhenThereIsNoSavedOrderAndNeverSaves)
{
    Fixture f;
    ToolLayoutConfig layout(f.path);
    layout.setRegistry({makeSet("One", {"a", "b"}, &f.owner)});
    QSignalSpy changed(&layout, &ToolLayoutConfig::changed);
    layout.materialize("One");
    EXPECT_EQ(layout.displayKeys("One"), QStringList({"a", "b"}));
    EXPECT_TRUE(layout.keyPlacedSomewhere("a"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(f.path));
    layout.reorder("One", {"b"});
    // Does nothing this time, because a saved order exists; otherwise a would be added to the
    // stored list.
    layout.materialize("One");
    EXPECT_EQ(storedOrder(f.path, "One"), QStringList({"b"}));
    // a is placed nowhere now, so it follows the saved order.
    EXPECT_EQ(layout.displayKeys("One"), QStringList({"b", "a"}));
}
