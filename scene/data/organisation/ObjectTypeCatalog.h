#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace VRO {

// One equipment object type the system knows by name, with its default
// display colour (AARRGGBB).
struct ObjectTypeCatalogEntry
{
    QString name;
    QString category;
    std::uint32_t colourArgb = 0;
};

// The thirty built-in types, grouped by category in category order. Built on
// first use and never changed; safe to read from any thread.
const std::vector<ObjectTypeCatalogEntry> &objectTypeCatalog();
// "Lighting", "Rigging", "Audio", "Video", "Staging"; a fresh list per call.
QStringList objectTypeCategories();
// The category of an exactly matching type name; a null string when none.
QString objectTypeCategory(const QString &name);
// The default colour of an exactly matching type name; 0 (no colour) when none.
std::uint32_t objectTypeColourArgb(const QString &name);
// The colour of a category name; 0 for anything else.
std::uint32_t objectCategoryColourArgb(const QString &category);

} // namespace VRO
