#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QString>

namespace VRO {

// What the interface shows for one library content type.
struct ContentTypeDescriptor
{
    QString id;
    QString label;
    QColor defaultColour;
    QIcon glyph;
    QString category; // the object type category; empty for built-ins
};

// The process-wide table from content type id (case-sensitive) to its
// label, colour and glyph. GUI thread only.
class LibraryContentRegistry
{
public:
    static LibraryContentRegistry &instance();

    // Replaces any descriptor under the same id; an empty id is ignored.
    void registerType(const ContentTypeDescriptor &descriptor);
    // Valid until the next registerType; null for an unknown id.
    const ContentTypeDescriptor *descriptor(const QString &id) const;
    QColor defaultColour(const QString &id) const;
    QIcon glyph(const QString &id) const;
    // The built-in types and the object type catalogue's, the first time only.
    void ensureBuiltins();
    // The glyphs of the built-in and catalogue types in the theme's current
    // icon colour.
    void refreshGlyphs();

private:
    LibraryContentRegistry() = default;

    QHash<QString, ContentTypeDescriptor> types;
    bool builtinsRegistered = false;
};

} // namespace VRO
