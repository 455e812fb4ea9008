/*
 * Exercises an in-memory catalogue of folders, colours and tags kept by asset id, through its
 * setters, its listing and its JSON text. Setters store folder paths as given; folders() derives
 * the visible tree from created folders and from the folders that items name, and the delete and
 * rename tests check results against that listing. The JSON tests compare the text as a whole, so
 * a change in key order or spacing fails them.
 */
#include "storage/DocumentAssetCatalog.h"

#include <gtest/gtest.h>

using namespace VRO;

TEST(DocumentAssetCatalog, EmptyCatalogueWritesNothing)
{
    DocumentAssetCatalog catalog;
    EXPECT_TRUE(catalog.toJson().isEmpty());
    // Entries that hold nothing are not written either.
    catalog.setFolderOf(QStringLiteral("a"), QString());
    // Colour 0 stands for no colour, as reading an uncoloured folder also gives 0, so setting it
    // leaves nothing to write.
    catalog.setColourOf(QStringLiteral("b"), 0);
    catalog.setTagsOf(QStringLiteral("c"), {});
    catalog.setFolderColourOf(QStringLiteral("X"), 0);
    catalog.createFolder(QString());
    EXPECT_TRUE(catalog.toJson().isEmpty());
}

TEST(DocumentAssetCatalog, JsonIsCompactSortedAndRoundTrips)
{
    DocumentAssetCatalog catalog;
    catalog.createFolder(QStringLiteral("A/B"));
    catalog.setFolderColourOf(QStringLiteral("A/B"), -65536);
    catalog.setFolderOf(QStringLiteral("id1"), QStringLiteral("A/B"));
    // Tags are a list, not a set: order and the repeated "b" both survive, so three come back.
    catalog.setTagsOf(QStringLiteral("id1"), {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")});
    // Colours are written as signed decimal numbers: 0x11223344 becomes 287454020, and the
    // folder's -65536 keeps its sign.
    catalog.setColourOf(QStringLiteral("id1"), 0x11223344);
    const QString json = catalog.toJson();
    EXPECT_EQ(json, QStringLiteral(R"({"folderColours":{"A/B":-65536},"folders":["A/B"],)"
                                   R"("items":{"id1":{"colour":287454020,"folder":"A/B","tags":["b","a","b"]}}})"));

    DocumentAssetCatalog back;
    // This entry shows that fromJson() replaces the content instead of merging into it; a merge
    // would leave "stale" in the output.
    back.setFolderOf(QStringLiteral("stale"), QStringLiteral("gone"));
    back.fromJson(json);
    EXPECT_EQ(back.toJson(), json);
    EXPECT_TRUE(back.folderOf(QStringLiteral("stale")).isEmpty());
    EXPECT_EQ(back.folderColourOf(QStringLiteral("A/B")), -65536);
    EXPECT_EQ(back.tagsOf(QStringLiteral("id1")).size(), 3);
}

TEST(DocumentAssetCatalog, MalformedJsonReadsWhatIsUsable)
{
    struct Case
    {
        const char *json;
        const char *expected;
    };
    // Bad parts are dropped one by one, not the whole text. Of the folder colours, 2.5 is no whole
    // number, "x" no number and 0 means none, so 7 alone stays. Item "m" loses its folder and
    // colour but keeps the text tag.
    const Case cases[] = {
        {"", ""},
        {"not json", ""},
        {"[1,2]", ""},
        {R"({"folders":[1,"A",null]})", R"({"folders":["A"]})"},
        {R"({"folderColours":{"a":2.5,"b":"x","c":0,"d":7}})", R"({"folderColours":{"d":7}})"},
        {R"({"items":{"n":5,"m":{"folder":3,"colour":"x","tags":["t",1]}}})", R"({"items":{"m":{"tags":["t"]}}})"},
        {R"({"folders":"A"})", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        DocumentAssetCatalog catalog;
        // Gives unusable input something to clear: even "not json" must leave an empty catalogue,
        // not the previous one.
        catalog.createFolder(QStringLiteral("previous"));
        catalog.fromJson(QString::fromUtf8(c.json));
        EXPECT_EQ(catalog.toJson(), QString::fromUtf8(c.expected));
    }
}

TEST(DocumentAssetCatalog, FoldersListAncestorsNormalisedAndSorted)
{
    DocumentAssetCatalog catalog;
    catalog.createFolder(QStringLiteral("A/B"));
    catalog.createFolder(QStringLiteral("A//C/"));
    catalog.createFolder(QStringLiteral("a"));
    catalog.createFolder(QStringLiteral("A B"));
    catalog.createFolder(QStringLiteral("AB"));
    catalog.setFolderOf(QStringLiteral("id"), QStringLiteral("X/Y"));
    // Order follows character codes: space (0x20) sorts before "/" (0x2F), which sorts before
    // letters, and "a" comes after the capitals. X is listed because the item's folder X/Y implies
    // it.
    EXPECT_EQ(catalog.folders(), (QStringList{"A", "A B", "A/B", "A/C", "AB", "X", "X/Y", "a"}));
    EXPECT_TRUE(catalog.hasFolder(QStringLiteral("A")));
    EXPECT_TRUE(catalog.hasFolder(QStringLiteral("X")));
    // The argument is not normalised, so it misses although the listing shows the same folder as
    // A/C.
    EXPECT_FALSE(catalog.hasFolder(QStringLiteral("A//C/")));
    EXPECT_FALSE(catalog.hasFolder(QStringLiteral("x")));
    EXPECT_FALSE(catalog.hasFolder(QString()));
    // Stored as given: the listing alone normalises.
    const QString json = catalog.toJson();
    EXPECT_TRUE(json.contains(QStringLiteral("\"A//C/\""))) << json.toStdString();
    EXPECT_FALSE(json.contains(QStringLiteral("\"X\""))) << json.toStdString();
}

TEST(DocumentAssetCatalog, DeletingAFolderTakesThoseBelowAndSendsItemsToTheRoot)
{
    const QString id = QStringLiteral("asset");
    DocumentAssetCatalog catalog;
    // A/BD shares the leading text of A/B but lies beside it, so a bare prefix test would delete
    // too much.
    for (const char *folder : {"A/B", "A/B/D", "A/BD"})
        catalog.createFolder(QString::fromLatin1(folder));
    catalog.setFolderOf(id, QStringLiteral("A/B/D"));
    catalog.setColourOf(id, 7);
    catalog.setTagsOf(id, {QStringLiteral("t")});
    catalog.setFolderColourOf(QStringLiteral("A/B"), 5);
    catalog.setFolderColourOf(QStringLiteral("A/BD"), 6);
    EXPECT_TRUE(catalog.deleteFolder(QStringLiteral("A/B")));
    EXPECT_EQ(catalog.folders(), (QStringList{"A", "A/BD"}));
    EXPECT_TRUE(catalog.folderOf(id).isEmpty());
    EXPECT_EQ(catalog.colourOf(id), 7);
    EXPECT_EQ(catalog.tagsOf(id), QStringList{"t"});
    EXPECT_EQ(catalog.folderColourOf(QStringLiteral("A/B")), 0);
    EXPECT_EQ(catalog.folderColourOf(QStringLiteral("A/BD")), 6);

    // A colour alone is removed but is no folder; the empty path is none.
    catalog.setFolderColourOf(QStringLiteral("Only"), 9);
    EXPECT_FALSE(catalog.deleteFolder(QStringLiteral("Only")));
    EXPECT_EQ(catalog.folderColourOf(QStringLiteral("Only")), 0);
    const QString before = catalog.toJson();
    EXPECT_FALSE(catalog.deleteFolder(QString()));
    EXPECT_EQ(catalog.toJson(), before);

    // An implied ancestor leaves with the last path implying it.
    DocumentAssetCatalog lone;
    lone.createFolder(QStringLiteral("X/Y"));
    EXPECT_TRUE(lone.deleteFolder(QStringLiteral("X/Y")));
    EXPECT_TRUE(lone.folders().isEmpty());
}

TEST(DocumentAssetCatalog, RenamingMovesTheSubtreeButNeverMerges)
{
    // Builds the same catalogue for each case, so a rename that succeeds can't affect the next
    // case.
    auto make = [] {
        DocumentAssetCatalog catalog;
        for (const char *folder : {"A", "A/B", "AB", "a"})
            catalog.createFolder(QString::fromLatin1(folder));
        catalog.setFolderOf(QStringLiteral("in-b"), QStringLiteral("A/B"));
        catalog.setFolderColourOf(QStringLiteral("A/B"), 3);
        return catalog;
    };
    struct Case
    {
        const char *from;
        const char *to;
        bool ok;
        QStringList folders;
        const char *itemFolder;
    };
    const QStringList unchanged{"A", "A/B", "AB", "a"};
    // Moving A into its own subtree works: A/B becomes A/X/B, and A remains as an implied
    // ancestor. A source that doesn't exist still returns true and changes nothing, while an empty
    // path on either side, an equal target or an occupied one returns false.
    const Case cases[] = {
        {"A", "Z", true, {"AB", "Z", "Z/B", "a"}, "Z/B"},
        {"A/B", "X", true, {"A", "AB", "X", "a"}, "X"},
        {"A", "A/X", true, {"A", "A/X", "A/X/B", "AB", "a"}, "A/X/B"},
        {"A", "AB", false, unchanged, "A/B"},
        {"A", "a", false, unchanged, "A/B"},
        {"A", "A", false, unchanged, "A/B"},
        {"", "Z", false, unchanged, "A/B"},
        {"A", "", false, unchanged, "A/B"},
        {"Nothing", "Else", true, unchanged, "A/B"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        DocumentAssetCatalog catalog = make();
        EXPECT_EQ(catalog.renameFolder(QString::fromLatin1(c.from), QString::fromLatin1(c.to)), c.ok);
        EXPECT_EQ(catalog.folders(), c.folders);
        EXPECT_EQ(catalog.folderOf(QStringLiteral("in-b")), QString::fromLatin1(c.itemFolder));
        // The colour must move with the path: for A to Z it is found under Z/B.
        EXPECT_EQ(catalog.folderColourOf(QString::fromLatin1(c.itemFolder)), 3);
    }

    // The target test is exact and case-sensitive; a listed descendant blocks too.
    DocumentAssetCatalog cased;
    cased.createFolder(QStringLiteral("A"));
    cased.createFolder(QStringLiteral("B"));
    EXPECT_TRUE(cased.renameFolder(QStringLiteral("A"), QStringLiteral("b")));
    EXPECT_EQ(cased.folders(), (QStringList{"B", "b"}));
    DocumentAssetCatalog below;
    below.createFolder(QStringLiteral("A"));
    below.setFolderOf(QStringLiteral("x"), QStringLiteral("B/C"));
    EXPECT_FALSE(below.renameFolder(QStringLiteral("A"), QStringLiteral("B")));
}
