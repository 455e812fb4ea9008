#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace VRO {

// What a mesh converter leaves in its output folder: the Qt Quick 3D
// component and the part meshes under "meshes".
struct MeshConversionResult
{
    bool ok = false;
    QString error;
    QString qmlPath;
    QStringList meshFiles; // "meshes/<name>.mesh", by name
};

namespace meshconversion {

// The format as a file suffix: lower case, letters and digits only, "glb"
// when nothing is left. No path can be made of it.
QString cleanedFormat(const QString &format);
// Why the bytes may not go to a converter, or empty. Both converters read
// glTF through the model library, which trusts chunk lengths and recurses
// over node trees, so strangers' files pass our bounded check first.
QString refusal(const QByteArray &bytes);
// Creates the folder and writes the bytes to "source.<format>" in it; the
// error text, or empty with the written path in source.
QString writeSource(const QByteArray &bytes, const QString &format, const QString &outputDir, QString &source);
// Fills qmlPath and meshFiles from the folder; ok when a component exists.
void collect(const QString &outputDir, MeshConversionResult &result);
// collect, then the converter's log line under its tag: a warning without a
// component, else what was converted and how long it took.
void collectAndLog(const QString &outputDir, const QString &source, const char *tag, qint64 elapsedMs,
                   const char *suffix, MeshConversionResult &result);

} // namespace meshconversion

} // namespace VRO
