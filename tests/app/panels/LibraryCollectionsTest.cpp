// The Library's own lists on their own, without a panel: collection names
// and members, what the questions refuse, saved searches and the order of
// the recent ones, all as the settings keep them.
#include "app/panels/LibraryCollections.h"
#include "app/panels/LibraryPanelWidgets.h"
#include "app/panels/LibraryPrompts.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTreeWidgetItem>

using namespace VRO;

namespace {

// Exercises collections, favourites, saved searches and recent searches through the public calls
// of LibraryCollections, with QSettings as the shared store. A scripted prompt stands in for the
// user's answers, and counters record how often the two change callbacks fire. Several tests write
// to the settings directly or build a second object, to show that what is read comes from the
// store. Entries are single strings whose two parts, such as source and member, are joined by this
// separator character.
const QChar kUnit(0x1f);

// The test framework builds a new fixture for each test, so the counters and recorded lists start
// out empty every time.
struct Lists : testing::Test
{
    // One test also calls this by hand between its rows. It clears the stored keys and replaces
    // the object under test, but it leaves the counters, answers and recorded prompts as they are.
    void SetUp() override
    {
        // Removing "Library/Collections" takes every key below it along, and so each stored
        // collection.
        for (const char *key : {"Library/favorites", "Library/Collections", "Library/savedFilters", "Library/recentSearches"})
            QSettings().remove(QString::fromLatin1(key));
        // Stands in for the name question: it notes the title and the text offered, then replaces
        // that text with the next scripted answer. With no answers left it returns false, which
        // plays the user cancelling.
        prompts.text = [this](const QString &title, const QString &, QString &text) {
            asked << title + QStringLiteral(": ") + text;
            if (answers.isEmpty())
                return false;
            text = answers.takeFirst();
            return true;
        };
        prompts.warning = [this](const QString &title, const QString &text) { warned << title + QStringLiteral(": ") + text; };
        lists = std::make_unique<LibraryCollections>(prompts);
        // The callbacks belong to the object just created, so they are connected again each time
        // it is replaced.
        lists->changed = [this] { ++changes; };
        lists->searchesChanged = [this] { ++searchChanges; };
    }

    LibraryPrompts prompts;
    std::unique_ptr<LibraryCollections> lists;
    // Used up from the front, one per question; a question that is never asked leaves its answer
    // for the next one.
    QStringList answers;
    QStringList asked;
    QStringList warned;
    int changes = 0;
    int searchChanges = 0;
};

} // namespace

TEST_F(Lists, MembersAreAddedOnceAndAnEmptyCollectionStays)
{
    EXPECT_TRUE(lists->add(QStringLiteral("Rig"), QStringLiteral("doc"), {QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(lists->add(QStringLiteral("Rig"), QStringLiteral("doc"), {QStringLiteral("a")})) << "a member already";
    EXPECT_TRUE(lists->add(QStringLiteral("Rig"), QStringLiteral("cat"), {QStringLiteral("a")})) << "another source's a";
    // Two of the three calls added something; the refused one must not announce a change.
    EXPECT_EQ(changes, 2);
    // Members are kept in the order they were added, and the source is part of each entry, which
    // is why "a" from "doc" and "a" from "cat" stand side by side.
    EXPECT_EQ(lists->members(QStringLiteral("Rig")),
              (QStringList{"doc" + QString(kUnit) + "a", "doc" + QString(kUnit) + "b", "cat" + QString(kUnit) + "a"}));

    lists->remove(QStringLiteral("Rig"), QStringLiteral("doc"), {QStringLiteral("a"), QStringLiteral("b")});
    lists->remove(QStringLiteral("Rig"), QStringLiteral("cat"), {QStringLiteral("a")});
    EXPECT_EQ(lists->names(), QStringList{QStringLiteral("Rig")}) << "kept, though empty";
    EXPECT_TRUE(lists->members(QStringLiteral("Rig")).isEmpty());
    lists->erase(QStringLiteral("Rig"));
    EXPECT_TRUE(lists->names().isEmpty());

    // Setting no members creates nothing; names sort regardless of case.
    lists->setMembers(QStringLiteral("Ghost"), {});
    EXPECT_TRUE(lists->names().isEmpty());
    // Unlike setMembers above, store creates the collection even when the member list is empty.
    for (const char *name : {"beta", "Alpha", "gamma"})
        lists->store(QString::fromLatin1(name), {});
    EXPECT_EQ(lists->names(), (QStringList{"Alpha", "beta", "gamma"}));
}

TEST_F(Lists, DamagedMembersAreGroupedByWhatTheyStillName)
{
    // Members as the settings may hold them after a hand edit or an older
    // program: sources keep the order they were first named in.
    const QStringList members{"two" + QString(kUnit) + "x", QStringLiteral("no separator"), QString(kUnit),
                              "one" + QString(kUnit) + "y", "two" + QString(kUnit) + "z",
                              "one" + QString(kUnit) + "y" + QString(kUnit) + "tail", QString()};
    // Entries without a separator, the empty string included, are dropped. A lone separator counts
    // as an empty source with an empty member. Only the first separator splits, so the entry with
    // the tail yields source "one" and member "y", separator, "tail". The two "two" entries join
    // one group although others lie between them.
    const QList<QPair<QString, QStringList>> expected{
        {QStringLiteral("two"), {QStringLiteral("x"), QStringLiteral("z")}},
        {QString(), {QString()}},
        {QStringLiteral("one"), {QStringLiteral("y"), "y" + QString(kUnit) + "tail"}},
    };
    EXPECT_EQ(LibraryCollections::membersBySource(members), expected);
    EXPECT_TRUE(LibraryCollections::membersBySource({}).isEmpty());
}

TEST_F(Lists, NamesTakenOrReadAsPathsAreRefused)
{
    answers = {QStringLiteral(" Rigging ")};
    ASSERT_TRUE(lists->createInteractive(QStringLiteral("doc"), {QStringLiteral("a")}));
    EXPECT_EQ(lists->names(), QStringList{QStringLiteral("Rigging")}) << "trimmed";
    struct Case
    {
        const char *label;
        QString name;
        // Empty where the name is refused without any message.
        QString warning;
    };
    const QString inUse = QStringLiteral("Name Already In Use: A collection named \"%1\" already exists.");
    const QString path = QStringLiteral("Invalid Name: A collection name cannot contain '/' or '\\'.");
    const Case cases[] = {
        {"case clash", QStringLiteral("RIGGING"), inUse.arg("RIGGING")},
        {"slash", QStringLiteral("Truss/"), path},
        {"backslash", QStringLiteral("Rig\\Front"), path},
        {"blank", QStringLiteral("   "), QString()},
    };
    for (const Case &each : cases) {
        // Cleared for each case, so that the comparison sees only the warning this name caused.
        warned.clear();
        answers = {each.name};
        EXPECT_FALSE(lists->createInteractive(QString(), {})) << each.label;
        EXPECT_EQ(warned, each.warning.isEmpty() ? QStringList() : QStringList{each.warning}) << each.label;
    }
    EXPECT_EQ(lists->names(), QStringList{QStringLiteral("Rigging")});

    // Renames onto a path or another collection's name keep the collection.
    lists->store(QStringLiteral("Movers"), {});
    // "movers" clashes with the stored "Movers" because names are compared without regard to case,
    // and the warning quotes the name as typed. A blank or unchanged name is turned down silently.
    const Case renames[] = {
        {"slash", QStringLiteral("Rigging/"), path},
        {"backslash", QStringLiteral("Rig\\Front"), path},
        {"another's name", QStringLiteral("movers"), inUse.arg("movers")},
        {"blank", QStringLiteral(" "), QString()},
        {"the same", QStringLiteral("Rigging"), QString()},
    };
    // Taken after the setup calls, so that the refused renames can be shown to announce nothing
    // and the two accepted ones exactly two changes.
    const int before = changes;
    for (const Case &each : renames) {
        warned.clear();
        answers = {each.name};
        EXPECT_FALSE(lists->renameInteractive(QStringLiteral("Rigging"))) << each.label;
        EXPECT_EQ(warned, each.warning.isEmpty() ? QStringList() : QStringList{each.warning}) << each.label;
    }
    // With no answer left the prompt returns false, which takes the cancel path.
    answers.clear();
    EXPECT_FALSE(lists->renameInteractive(QStringLiteral("Rigging"))) << "cancelled";
    EXPECT_EQ(changes, before);
    EXPECT_EQ(lists->names(), (QStringList{"Movers", "Rigging"}));

    // Its own name in another case is no clash; the members go with a rename.
    answers = {QStringLiteral("RIGGING")};
    EXPECT_TRUE(lists->renameInteractive(QStringLiteral("Rigging")));
    answers = {QStringLiteral("Truss")};
    EXPECT_TRUE(lists->renameInteractive(QStringLiteral("RIGGING")));
    EXPECT_EQ(lists->names(), (QStringList{"Movers", "Truss"}));
    // The member given when the collection was created has come through both renames, "Rigging" to
    // "RIGGING" to "Truss".
    EXPECT_EQ(lists->members(QStringLiteral("Truss")), QStringList{"doc" + QString(kUnit) + "a"});
    EXPECT_EQ(changes, before + 2);
}

TEST_F(Lists, RecentSearchesAreNewestFirstEachOnceAndSurvive)
{
    // " truss " is trimmed to a search already in the list, so it moves to the front instead of
    // appearing twice; the empty and blank texts are ignored.
    for (const char *text : {"truss", "spot", " truss ", "", "  "})
        lists->pushRecent(QString::fromLatin1(text));
    EXPECT_EQ(lists->recentSearches(), (QStringList{"truss", "spot"}));
    // One push more than the list holds: with a limit of 10 these would be s0 to s10, leaving s10
    // in front and s1 at the back, with s0 and the two earlier searches pushed out.
    for (int i = 0; i < LibraryCollections::k_recentLimit + 1; ++i)
        lists->pushRecent(QStringLiteral("s%1").arg(i));
    ASSERT_EQ(lists->recentSearches().size(), LibraryCollections::k_recentLimit);
    EXPECT_EQ(lists->recentSearches().front(), QStringLiteral("s%1").arg(LibraryCollections::k_recentLimit));
    EXPECT_EQ(lists->recentSearches().back(), QStringLiteral("s1"));
    // A second object has only the settings to read from, so equal lists show that each push was
    // stored.
    const LibraryCollections again(prompts);
    EXPECT_EQ(again.recentSearches(), lists->recentSearches());
}

TEST_F(Lists, SavedSearchesKeepTheirNamesOrderAndBareEntries)
{
    answers = {QStringLiteral("Movers")};
    // A blank query is refused before the name is asked for, so the answer "Movers" is still
    // waiting for the save that follows.
    EXPECT_FALSE(lists->saveSearchInteractive(QStringLiteral("  "))) << "nothing to save";
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(lists->saveSearchInteractive(QStringLiteral(" type:gdtf ")));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Save Search: type:gdtf")}) << "offers the query as its name";
    answers = {QStringLiteral("  ")};
    EXPECT_FALSE(lists->saveSearchInteractive(QStringLiteral("spot")));
    // The same name may be used again for another query; both entries are kept, in the order they
    // were saved.
    answers = {QStringLiteral("Movers")};
    EXPECT_TRUE(lists->saveSearchInteractive(QStringLiteral("spot")));
    // Written past the object, so no callback fires and the count below stays at the two
    // successful saves. An entry without a separator serves as both name and query.
    QSettings().setValue(QStringLiteral("Library/savedFilters"), lists->savedSearchEntries() << QStringLiteral("bare"));
    const QList<QPair<QString, QString>> expected{{"Movers", "type:gdtf"}, {"Movers", "spot"}, {"bare", "bare"}};
    EXPECT_EQ(lists->savedSearches(), expected);
    EXPECT_EQ(searchChanges, 2);

    // Removal takes the whole entry, not just the name, because names can repeat: the other
    // "Movers" has to stay.
    lists->removeSavedSearch("Movers" + QString(kUnit) + "type:gdtf");
    EXPECT_EQ(lists->savedSearches(), (QList<QPair<QString, QString>>{{"Movers", "spot"}, {"bare", "bare"}}));
    EXPECT_EQ(searchChanges, 3);
}

TEST_F(Lists, FavouritesAndTheShownCollection)
{
    // An entry with an empty second part is still a favourite and has to be read back unchanged.
    lists->setFavourites({"doc" + QString(kUnit), "cat" + QString(kUnit) + "Rig"});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(LibraryCollections(prompts).favourites(), (QStringList{"doc" + QString(kUnit), "cat" + QString(kUnit) + "Rig"}));

    // Both items carry the same text under different roles, so only the collection role can decide
    // what is shown; a folder or no item gives an empty name.
    QTreeWidgetItem collection;
    collection.setData(0, TreeRoles::Collection, QStringLiteral("Movers"));
    QTreeWidgetItem folder;
    folder.setData(0, TreeRoles::FolderPath, QStringLiteral("Movers"));
    EXPECT_EQ(LibraryCollections::shownBy(&collection), QStringLiteral("Movers"));
    EXPECT_TRUE(LibraryCollections::shownBy(&folder).isEmpty());
    EXPECT_TRUE(LibraryCollections::shownBy(nullptr).isEmpty());
}

TEST_F(Lists, DamagedSettingsReadAsWhatTheyStillSay)
{
    // Values a hand edit, another program or an older release may have left.
    struct Row
    {
        // Each row damages a single key, so the lists belonging to the other two keys are expected
        // to be empty.
        const char *label;
        const char *key;
        QVariant stored;
        QStringList favourites;
        QList<QPair<QString, QString>> saved;
        QStringList recent;
    };
    const QString u(kUnit);
    QStringList tooMany;
    for (int i = 0; i < 3 * LibraryCollections::k_recentLimit; ++i)
        tooMany << QStringLiteral("r%1").arg(i);
    // A single text reads as a list of one, while a number reads as no favourites. Saved searches
    // split at the first separator, so "a", "b", "c" joined by two of them give the name "a" and
    // keep the rest as the query. An over-long recent list is returned whole, since reading does
    // not shorten it.
    const Row rows[] = {
        {"favourites as one text", "Library/favorites", QStringLiteral("doc") + u, {"doc" + u}, {}, {}},
        {"favourites as a number", "Library/favorites", 7, {}, {}, {}},
        {"saved searches with empty parts", "Library/savedFilters", QStringList{QString(), "name" + u, u + "query", u},
         {}, {{QString(), QString()}, {"name", QString()}, {QString(), "query"}, {QString(), QString()}}, {}},
        {"saved search with two separators", "Library/savedFilters", QStringList{"a" + u + "b" + u + "c"}, {},
         {{"a", "b" + u + "c"}}, {}},
        {"recent searches as one text", "Library/recentSearches", QStringLiteral("spot"), {}, {}, {"spot"}},
        {"recent searches beyond the limit", "Library/recentSearches", tooMany, {}, {}, tooMany},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // Wipes the previous row's key, which would otherwise show up in this row's results.
        SetUp();
        QSettings().setValue(QString::fromLatin1(row.key), row.stored);
        const LibraryCollections read(prompts);
        EXPECT_EQ(read.favourites(), row.favourites);
        EXPECT_EQ(read.savedSearches(), row.saved);
        EXPECT_EQ(read.recentSearches(), row.recent);
    }
    // A push brings an over-long list back within the limit, newest first.
    LibraryCollections read(prompts);
    // Builds on the last row, whose over-long list is still in the settings; that is why "r0"
    // comes second after the push.
    ASSERT_TRUE(read.pushRecent(QStringLiteral("new")));
    ASSERT_EQ(read.recentSearches().size(), LibraryCollections::k_recentLimit);
    EXPECT_EQ(read.recentSearches().front(), QStringLiteral("new"));
    EXPECT_EQ(read.recentSearches().at(1), QStringLiteral("r0"));

    // A collection stored as one text, or under a name the store reads as a path.
    QSettings().setValue(QStringLiteral("Library/Collections/Solo"), QString("doc" + u + "a"));
    QSettings().setValue(QStringLiteral("Library/Collections/Deep/Name"), QStringList{"doc" + u + "b"});
    EXPECT_EQ(read.members(QStringLiteral("Solo")), QStringList{"doc" + u + "a"});
    // QSettings treats '/' as a group separator, so "Deep/Name" is a key inside a group "Deep" and
    // not directly under the collections. This is also why names containing a slash are refused
    // when asked for.
    EXPECT_EQ(read.names(), QStringList{QStringLiteral("Solo")}) << "a nested key is no collection";
}
