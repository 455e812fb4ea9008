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
    QString sourcePath; // the model's copy the converter read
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
// How bytes go to a converter: as the format their content names (the
// hint's only where they have no signature), glTF read here and everything
// else in the converter program, unless refused says why they must not go:
// the content's bounded check, or the hint's for bytes without a signature
// (glTF excepted: the reader is left to say what such bytes are).
struct ConversionInput
{
    QString format;
    bool gltf = false;
    QString refused;
};
ConversionInput conversionInput(const QByteArray &bytes, const QString &hint);
// An OBJ with its material library lines made comments, lengths unchanged:
// for a model written alone to a folder, where any file it names lies outside.
QByteArray withoutMaterialLibraries(const QByteArray &obj);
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
