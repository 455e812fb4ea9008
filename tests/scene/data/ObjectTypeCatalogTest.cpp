/*
 * Pins down the built-in catalogue of object types and the free lookup functions over it: type
 * name to colour, type name to category, and category to colour. The cases move from the shape of
 * the list, through hits and misses of the lookups, to a literal copy of the whole catalogue that
 * is compared row by row. Colours are 32-bit ARGB values with alpha in the top byte, and a colour
 * of 0 means that the name was not found. The lookups work on shared data and need no set-up, so
 * there is no fixture.
 */
#include "scene/data/organisation/ObjectTypeCatalog.h"

#include <gtest/gtest.h>

#include <QSet>

#include <iterator>

using namespace VRO;

// Runs first in its own process: the colour map must build the catalogue.
TEST(ObjectTypeCatalogTest, ColourLookupWorksAsTheFirstCall)
{
    EXPECT_EQ(objectTypeColourArgb(QStringLiteral("Hoist")), 0xFFE67348u);
}

TEST(ObjectTypeCatalogTest, CatalogueHoldsThirtyTypesGroupedByCategory)
{
    const auto &catalog = objectTypeCatalog();
    // Both calls must give the same address: the catalogue is one shared object, not a copy built
    // for each caller.
    EXPECT_EQ(&catalog, &objectTypeCatalog());
    // Asserted, not expected, because front() and back() are undefined on an empty vector.
    ASSERT_EQ(catalog.size(), 30u);
    EXPECT_EQ(catalog.front().name, "Lighting Device");
    EXPECT_EQ(catalog.back().name, "Seating Aisle");

    // Groups follow the category order and have the sizes 6, 10, 3, 4, 7.
    const QStringList categories = objectTypeCategories();
    // One counter per category, indexed by the category's position in objectTypeCategories().
    std::vector<int> sizes(size_t(categories.size()), 0);
    int lastGroup = 0;
    QSet<QString> names;
    for (const ObjectTypeCatalogEntry &entry : catalog) {
        SCOPED_TRACE(entry.name.toStdString());
        const int group = int(categories.indexOf(entry.category));
        // The position may stay or grow but not fall back, so a category cannot reappear once the
        // next one has begun. An unknown category gives -1, which fails here against 0 and ends
        // the test before -1 is used as an index below.
        ASSERT_GE(group, lastGroup);
        lastGroup = group;
        ++sizes[size_t(group)];
        // Each colour is fully opaque, so no real entry can be mistaken for the 0 that a failed
        // lookup returns.
        EXPECT_EQ(entry.colourArgb >> 24, 0xFFu);
        EXPECT_EQ(objectTypeColourArgb(entry.name), entry.colourArgb);
        EXPECT_EQ(objectTypeCategory(entry.name), entry.category);
        names.insert(entry.name);
    }
    EXPECT_EQ(sizes, std::vector<int>({6, 10, 3, 4, 7}));
    // The set drops duplicates, so 30 names mean that no two entries share one. Lookup by name
    // depends on that.
    EXPECT_EQ(names.size(), 30);
}

TEST(ObjectTypeCatalogTest, LookupsMatchNamesExactly)
{
    // The last four rows are near misses: wrong case, a trailing space, a mere prefix of real
    // names, and no text. They must give colour 0 and no category.
    struct Case
    {
        const char *name;
        const char *category; // null: none
        std::uint32_t colour;
    } cases[] = {
        {"Stage Deck", "Staging", 0xFF4A4A4Au},
        {"Camera", "Video", 0xFF7E5AD8u},
        {"Lighting Position (Pipe)", "Lighting", 0xFFD9962Au},
        {"Truss Cross-Section", "Rigging", 0xFFB84632u},
        {"Cable Run", "Audio", 0xFF5A97E8u},
        {"stage deck", nullptr, 0},
        {"Stage Deck ", nullptr, 0},
        {"Truss", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(objectTypeColourArgb(name), c.colour);
        if (c.category) {
            EXPECT_EQ(objectTypeCategory(name), QString::fromLatin1(c.category));
        } else {
            EXPECT_TRUE(objectTypeCategory(name).isNull());
        }
    }
}

TEST(ObjectTypeCatalogTest, CategoriesHaveTheirOwnColours)
{
    QStringList categories = objectTypeCategories();
    EXPECT_EQ(categories, QStringList({"Lighting", "Rigging", "Audio", "Video", "Staging"}));
    // Changing the returned list must not reach the next caller, who still gets five names.
    categories.append(QStringLiteral("Extra"));
    EXPECT_EQ(objectTypeCategories().size(), 5);

    // The last three rows miss: wrong case, a type name where a category is wanted, and an empty
    // name.
    struct Case
    {
        const char *category;
        std::uint32_t colour;
    } cases[] = {
        {"Lighting", 0xFFF2B01Eu}, {"Rigging", 0xFFE0503Au}, {"Staging", 0xFF46A05Au}, {"Audio", 0xFF3E82E0u},
        {"Video", 0xFF9B5CE0u},    {"staging", 0},           {"Stage Deck", 0},        {"", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.category);
        EXPECT_EQ(objectCategoryColourArgb(QString::fromLatin1(c.category)), c.colour);
    }
    // The first type of each category but Staging carries its category's colour.
    for (const char *first : {"Lighting Device", "Straight Truss", "Speaker", "LED Screen"})
        EXPECT_EQ(objectTypeColourArgb(QString::fromLatin1(first)),
                  objectCategoryColourArgb(objectTypeCategory(QString::fromLatin1(first))));
}

TEST(ObjectTypeCatalogTest, EveryEntryHasItsNameCategoryAndColourInOrder)
{
    struct Row
    {
        const char *name;
        const char *category;
        std::uint32_t colour;
    };
    // Position counts as well as content: adding, moving or recolouring a catalogue entry means
    // changing the same row here.
    const Row expected[] = {
        {"Lighting Device", "Lighting", 0xFFF2B01Eu},
        {"Lighting Accessory", "Lighting", 0xFFE8A83Cu},
        {"Lighting Position (Pipe)", "Lighting", 0xFFD9962Au},
        {"Lighting Position (Ladder)", "Lighting", 0xFFC9882Au},
        {"GDTF Fixture Definition", "Lighting", 0xFFE0C25Au},
        {"Focus Point", "Lighting", 0xFFD4A94Au},
        {"Straight Truss", "Rigging", 0xFFE0503Au},
        {"Truss Corner", "Rigging", 0xFFD64535u},
        {"Circular Truss", "Rigging", 0xFFE86048u},
        {"Truss Hinge", "Rigging", 0xFFC74A38u},
        {"Truss Cross-Section", "Rigging", 0xFFB84632u},
        {"Hoist", "Rigging", 0xFFE67348u},
        {"Hoist Origin", "Rigging", 0xFFCF6242u},
        {"House Rigging Point", "Rigging", 0xFFD14C4Cu},
        {"Insert Connection", "Rigging", 0xFFC25A4Au},
        {"Insert Drop", "Rigging", 0xFFB85040u},
        {"Speaker", "Audio", 0xFF3E82E0u},
        {"Speaker Array", "Audio", 0xFF4A6FD0u},
        {"Cable Run", "Audio", 0xFF5A97E8u},
        {"LED Screen", "Video", 0xFF9B5CE0u},
        {"Projector", "Video", 0xFF8A6BE0u},
        {"Video Screen", "Video", 0xFFA85CD0u},
        {"Camera", "Video", 0xFF7E5AD8u},
        {"Stage Deck", "Staging", 0xFF4A4A4Au},
        {"Stage Plug", "Staging", 0xFF4A4A4Au},
        {"Stage Ramp", "Staging", 0xFF4A4A4Au},
        {"Stage Steps", "Staging", 0xFF4A4A4Au},
        {"Soft Goods", "Staging", 0xFF5C9E52u},
        {"Seating Section", "Staging", 0xFF3C9878u},
        {"Seating Aisle", "Staging", 0xFF58AE8Au},
    };
    const auto &catalog = objectTypeCatalog();
    // Equal sizes keep the loop below from reading past the end of the expected rows.
    ASSERT_EQ(catalog.size(), std::size(expected));
    for (size_t i = 0; i < catalog.size(); ++i) {
        // Traces count from one, so a failure in "Hoist" is reported as 12.
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(catalog[i].name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(catalog[i].category, QString::fromLatin1(expected[i].category));
        EXPECT_EQ(catalog[i].colourArgb, expected[i].colour);
        EXPECT_EQ(objectTypeColourArgb(QString::fromLatin1(expected[i].name)), expected[i].colour);
    }
}
