/*
 * Holds the built-in table of equipment types and answers lookups by type or category name. The
 * rows are turned into a shared catalogue on first use, from which the category and type colour
 * lookups read. Category colours come from a separate table. Names must match exactly, including
 * case, and an unknown name gives a null string or 0.
 */
#include "scene/data/organisation/ObjectTypeCatalog.h"

#include <QHash>

#include <array>

namespace VRO {

namespace {

// The position in this array is the category number used by the rows below, and also the order
// objectTypeCategories() returns. Reordering or inserting a name means renumbering the rows.
const std::array<const char *, 5> kCategories = {"Lighting", "Rigging", "Audio", "Video", "Staging"};

std::vector<ObjectTypeCatalogEntry> buildCatalog()
{
    struct Row
    {
        const char *name;
        // Index into kCategories, used without a range check, so it must stay within 0 to 4; for
        // example, Camera has 3 and becomes "Video".
        int category;
        std::uint32_t colour;
    };
    static const Row rows[] = {
        {"Lighting Device", 0, 0xFFF2B01Eu},
        {"Lighting Accessory", 0, 0xFFE8A83Cu},
        {"Lighting Position (Pipe)", 0, 0xFFD9962Au},
        {"Lighting Position (Ladder)", 0, 0xFFC9882Au},
        {"GDTF Fixture Definition", 0, 0xFFE0C25Au},
        {"Focus Point", 0, 0xFFD4A94Au},
        {"Straight Truss", 1, 0xFFE0503Au},
        {"Truss Corner", 1, 0xFFD64535u},
        {"Circular Truss", 1, 0xFFE86048u},
        {"Truss Hinge", 1, 0xFFC74A38u},
        {"Truss Cross-Section", 1, 0xFFB84632u},
        {"Hoist", 1, 0xFFE67348u},
        {"Hoist Origin", 1, 0xFFCF6242u},
        {"House Rigging Point", 1, 0xFFD14C4Cu},
        {"Insert Connection", 1, 0xFFC25A4Au},
        {"Insert Drop", 1, 0xFFB85040u},
        {"Speaker", 2, 0xFF3E82E0u},
        {"Speaker Array", 2, 0xFF4A6FD0u},
        {"Cable Run", 2, 0xFF5A97E8u},
        {"LED Screen", 3, 0xFF9B5CE0u},
        {"Projector", 3, 0xFF8A6BE0u},
        {"Video Screen", 3, 0xFFA85CD0u},
        {"Camera", 3, 0xFF7E5AD8u},
        {"Stage Deck", 4, 0xFF4A4A4Au},
        {"Stage Plug", 4, 0xFF4A4A4Au},
        {"Stage Ramp", 4, 0xFF4A4A4Au},
        {"Stage Steps", 4, 0xFF4A4A4Au},
        {"Soft Goods", 4, 0xFF5C9E52u},
        {"Seating Section", 4, 0xFF3C9878u},
        {"Seating Aisle", 4, 0xFF58AE8Au},
    };
    std::vector<ObjectTypeCatalogEntry> catalog;
    catalog.reserve(std::size(rows));
    for (const Row &row : rows)
        catalog.push_back({QString::fromLatin1(row.name), QString::fromLatin1(kCategories[size_t(row.category)]),
                           row.colour});
    return catalog;
}

} // namespace

const std::vector<ObjectTypeCatalogEntry> &objectTypeCatalog()
{
    // C++ initialises a function-local static once even when several threads arrive together;
    // later calls return the same vector.
    static const std::vector<ObjectTypeCatalogEntry> catalog = buildCatalog();
    return catalog;
}

QStringList objectTypeCategories()
{
    QStringList categories;
    categories.reserve(qsizetype(kCategories.size()));
    for (const char *category : kCategories)
        categories.append(QString::fromLatin1(category));
    return categories;
}

QString objectTypeCategory(const QString &name)
{
    for (const ObjectTypeCatalogEntry &entry : objectTypeCatalog())
        if (entry.name == name)
            return entry.category;
    return QString();
}

std::uint32_t objectTypeColourArgb(const QString &name)
{
    // Colours are looked up through a hash built once from the catalogue, instead of scanning the
    // rows at each call.
    static const QHash<QString, std::uint32_t> colours = [] {
        QHash<QString, std::uint32_t> map;
        for (const ObjectTypeCatalogEntry &entry : objectTypeCatalog())
            map.insert(entry.name, entry.colourArgb);
        return map;
    }();
    // 0 cannot be confused with a listed colour, as each row has full alpha.
    return colours.value(name, 0u);
}

std::uint32_t objectCategoryColourArgb(const QString &category)
{
    // Repeats the names in kCategories, so a renamed category must be changed here too or its
    // colour becomes 0. Lighting, Rigging, Audio and Video share the colour of their first
    // catalogue row; Staging has one of its own.
    static const struct
    {
        const char *name;
        std::uint32_t colour;
    } table[] = {
        {"Lighting", 0xFFF2B01Eu}, {"Rigging", 0xFFE0503Au}, {"Staging", 0xFF46A05Au},
        {"Audio", 0xFF3E82E0u},    {"Video", 0xFF9B5CE0u},
    };
    for (const auto &row : table)
        if (category == QLatin1String(row.name))
            return row.colour;
    return 0u;
}

} // namespace VRO
