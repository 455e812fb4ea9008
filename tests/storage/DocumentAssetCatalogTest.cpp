#include "storage/DocumentAssetCatalog.h"

#include <gtest/gtest.h>

using namespace VRO;

TEST(DocumentAssetCatalog, EmptyCatalogueWritesNothing)
{
    DocumentAssetCatalog catalog;
    EXPECT_TRUE(catalog.toJson().isEmpty());
    // Entries that hold nothing are not written either.
    catalog.setFolderOf(QStringLiteral("a"), QString());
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
    catalog.setTagsOf(QStringLiteral("id1"), {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")});
    catalog.setColourOf(QStringLiteral("id1"), 0x11223344);
    const QString json = catalog.toJson();
    EXPECT_EQ(json, QStringLiteral(R"({"folderColours":{"A/B":-65536},"folders":["A/B"],)"
                                   R"("items":{"id1":{"colour":287454020,"folder":"A/B","tags":["b","a","b"]}}})"));

    DocumentAssetCatalog back;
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
        catalog.createFolder(QStringLiteral("previous"));
        catalog.fromJson(QString::fromUtf8(c.json));
        EXPECT_EQ(catalog.toJson(), QString::fromUtf8(c.expected));
    }
}
