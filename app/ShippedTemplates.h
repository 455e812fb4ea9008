#pragma once

#include <QString>
#include <QStringList>

namespace VRO {

// The documents shipped in "templates" beside the program. They are never
// opened themselves: the user works on a copy in "VRO Quillet" of their
// documents folder.
class ShippedTemplates
{
public:
    static QString templatesDir();
    static QString examplePath();
    // Absolute paths, by name ignoring case, the example last.
    static QStringList templatePaths();
    static QStringList templatePathsIn(const QString &dir);
    static QString displayName(const QString &path);
    // The copy's path, or empty on failure (leaving no file). With stableName
    // an existing copy is returned untouched; otherwise a new dated copy.
    static QString makeUserCopy(const QString &shippedPath, bool stableName);
    // The example keeps one lasting copy, every other template a new dated
    // one each time; the example's name counts in any letter case.
    static QString copyForUser(const QString &shippedPath);
    static bool isExample(const QString &path);
    static QString userFolder();
    static bool exampleShown();
    static void markExampleShown();
};

} // namespace VRO
