/*
 * Maps content type ids to what the interface shows for them, filled from the fixed table below
 * and from the object type catalogue. ensureBuiltins() fills the map once; refreshGlyphs() later
 * walks the same two lists to renew the icons. Lookups never insert: an unknown id gives null, an
 * invalid colour or a null icon.
 */
#include "library/LibraryContentRegistry.h"

#include "scene/data/organisation/ObjectTypeCatalog.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"

namespace VRO {

namespace {

const QString kAssetGlyph = QStringLiteral(":/icons/ui/Asset.svg");
const QString kImageGlyph = QStringLiteral(":/icons/ui/Image.svg");
const QString kTexture = QStringLiteral("texture");

struct Builtin
{
    const char *id;
    const char *label;
    int red, green, blue;
};

constexpr Builtin kBuiltins[] = {
    {"2d-object", "2D Object", 90, 140, 240},
    {"3d-object", "3D Object", 48, 176, 168},
    {"2d3d-object", "2D3D Object", 138, 120, 216},
    {"texture", "Texture", 80, 160, 90},
    {"gdtf", "GDTF", 210, 150, 60},
    {"title-block", "Title Block", 200, 110, 150},
    {"title-block-part", "Title Block Part", 140, 120, 205},
    {"data-tag-style", "Data Tag Style", 80, 160, 190},
};

// Uses the theme's icon colour at the moment of the call, so icons made earlier have to be made
// again after a theme change.
QIcon glyphOf(const QString &path)
{
    return themedIcon(path, ThemeManager::instance().palette().icon, 16);
}

} // namespace

LibraryContentRegistry &LibraryContentRegistry::instance()
{
    static LibraryContentRegistry registry;
    return registry;
}

void LibraryContentRegistry::registerType(const ContentTypeDescriptor &descriptor)
{
    if (descriptor.id.isEmpty())
        return;
    types.insert(descriptor.id, descriptor);
}

const ContentTypeDescriptor *LibraryContentRegistry::descriptor(const QString &id) const
{
    const auto it = types.constFind(id);
    return it == types.constEnd() ? nullptr : &it.value();
}

QColor LibraryContentRegistry::defaultColour(const QString &id) const
{
    const ContentTypeDescriptor *found = descriptor(id);
    return found ? found->defaultColour : QColor();
}

QIcon LibraryContentRegistry::glyph(const QString &id) const
{
    const ContentTypeDescriptor *found = descriptor(id);
    return found ? found->glyph : QIcon();
}

void LibraryContentRegistry::ensureBuiltins()
{
    if (builtinsRegistered)
        return;
    // Registering replaces, so a descriptor added earlier under one of these ids is overwritten by
    // this first run.
    builtinsRegistered = true;
    const QIcon asset = glyphOf(kAssetGlyph);
    for (const Builtin &row : kBuiltins) {
        const QString id = QString::fromLatin1(row.id);
        registerType({id, QString::fromLatin1(row.label), QColor(row.red, row.green, row.blue),
                      id == kTexture ? glyphOf(kImageGlyph) : asset, QString()});
    }
    // The catalogue comes second, so an entry named like a built-in id would win. Its name serves
    // as both id and label.
    const QIcon catalogueGlyph = glyphOf(kAssetGlyph);
    for (const ObjectTypeCatalogEntry &entry : objectTypeCatalog())
        registerType({entry.name, entry.name, QColor::fromRgba(entry.colourArgb), catalogueGlyph, entry.category});
}

void LibraryContentRegistry::refreshGlyphs()
{
    const QIcon asset = glyphOf(kAssetGlyph);
    // Changes the glyph alone and skips ids that are not registered, so a refresh before
    // ensureBuiltins() adds nothing and label and colour survive.
    auto replace = [this](const QString &id, const QIcon &icon) {
        const auto it = types.find(id);
        if (it != types.end())
            it->glyph = icon;
    };
    // Texture is left out here because it has the image glyph, set separately below.
    for (const Builtin &row : kBuiltins)
        if (QString::fromLatin1(row.id) != kTexture)
            replace(QString::fromLatin1(row.id), asset);
    if (types.contains(kTexture))
        replace(kTexture, glyphOf(kImageGlyph));
    for (const ObjectTypeCatalogEntry &entry : objectTypeCatalog())
        replace(entry.name, asset);
}

} // namespace VRO
