/*
 * Judges model bytes before a converter sees them, puts them into a scratch folder under a fixed
 * name, and afterwards gathers what the converter wrote there. The checks touch no disk and the
 * functions keep no state between calls: the output folder is what links writing the source, the
 * converter's run and collecting. Refusals and write errors travel as text, where empty means
 * none, while collecting reports through the result's ok and error fields.
 */
#include "mesh/model/MeshConversion.h"

#include "mesh/model/GlbCheck.h"
#include "mesh/model/GltfCompliance.h"
#include "mesh/model/ModelContent.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace VRO::meshconversion {

QString cleanedFormat(const QString &format)
{
    QString out;
    // Dots, slashes and spaces are dropped, not replaced: "../X.Stl" becomes "xstl", and "../"
    // leaves nothing and so becomes "glb".
    for (const QChar c : format.toLower())
        if (c.unicode() < 128 ? (c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))) : c.isLetterOrNumber())
            out.append(c);
    return out.isEmpty() ? QStringLiteral("glb") : out;
}

QString refusal(const QByteArray &bytes)
{
    if (GlbCheck::looksLikeGltf(bytes)) {
        // Runs before the JSON is taken out below, so only bytes that passed the bounded check are
        // parsed.
        if (const QString why = GlbCheck::problem(bytes); !why.isEmpty())
            return QStringLiteral("model refused: %1").arg(why);
        // The converters read the model from a file of their folder, and a
        // buffer or image named by path would be read from anywhere.
        const QJsonObject json =
            bytes.startsWith("glTF") ? GltfCompliance::glbJson(bytes) : QJsonDocument::fromJson(bytes).object();
        if (!GltfCompliance::urisEmbedded(json))
            return QStringLiteral("model refused: it names files outside the model");
    } else if (!GltfCompliance::modelLibraryMayRead(bytes)) {
        return QStringLiteral("model refused");
    }
    return {};
}

ConversionInput conversionInput(const QByteArray &bytes, const QString &hint)
{
    ConversionInput in;
    const QString content = ModelContent::formatOf(bytes);
    in.format = content.isEmpty() ? cleanedFormat(hint) : content;
    const bool gltfNamed = in.format == QLatin1String("glb") || in.format == QLatin1String("gltf");
    in.gltf = !content.isEmpty() && gltfNamed;
    // With no signature and the hint "obj", the bytes are checked as obj; with the hint "glb" no
    // check runs here, and gltf stays false with refused empty.
    if (!content.isEmpty() || !gltfNamed)
        if (const QString why = ModelContent::problem(bytes, in.format); !why.isEmpty())
            in.refused = QStringLiteral("model refused: %1").arg(why);
    return in;
}

QByteArray withoutMaterialLibraries(const QByteArray &obj)
{
    // The non-const data() below detaches this copy, so the caller's bytes stay as they were.
    QByteArray out = obj;
    char *p = out.data();
    char *end = p + out.size();
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        // More than six bytes must remain because p[6] is read. "mtllib a.mtl" becomes "#tllib
        // a.mtl", while a longer word such as "mtllibs" is left alone.
        if (end - p > 6 && std::memcmp(p, "mtllib", 6) == 0 && (p[6] == ' ' || p[6] == '\t'))
            *p = '#';
        char *eol = static_cast<char *>(std::memchr(p, '\n', size_t(end - p)));
        p = eol ? eol + 1 : end;
    }
    return out;
}

QString writeSource(const QByteArray &bytes, const QString &format, const QString &outputDir, QString &source)
{
    if (bytes.isEmpty())
        return QStringLiteral("empty model bytes");
    const QString folder = QFileInfo(outputDir).absoluteFilePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return QStringLiteral("could not create output dir %1").arg(outputDir);
    // Cleaning the format again keeps the file inside the folder whatever the caller passes. The
    // path is set before writing, so source is also filled when the write fails.
    source = QDir(folder).absoluteFilePath(QStringLiteral("source.") + cleanedFormat(format));
    // A scratch copy the converter reads once: whatever a crash cuts short
    // converts again, so no sync to disk waits for it.
    QFile file(source);
    // The flush brings out errors that buffered writing would hide until close; a file cut short
    // is removed, so no converter can pick it up.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        file.close();
        QFile::remove(source);
        return QStringLiteral("could not write %1").arg(source);
    }
    return {};
}

void collect(const QString &outputDir, MeshConversionResult &result)
{
    const QDir folder(QFileInfo(outputDir).absoluteFilePath());
    const QStringList qml = folder.entryList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name);
    if (qml.isEmpty()) {
        result.error = QStringLiteral("no .qml generated in %1").arg(folder.absolutePath());
        return;
    }
    // With several components the first by name wins, so the choice doesn't depend on directory
    // order.
    result.qmlPath = folder.absoluteFilePath(qml.first());
    const QDir meshes(folder.absoluteFilePath(QStringLiteral("meshes")));
    // A missing meshes folder is no failure: meshFiles just gains nothing.
    if (meshes.exists())
        for (const QString &name : meshes.entryList({QStringLiteral("*.mesh")}, QDir::Files, QDir::Name))
            result.meshFiles << QStringLiteral("meshes/") + name;
    // Set on success but not cleared on failure, so the result passed in should be a fresh one.
    result.ok = true;
}

void collectAndLog(const QString &outputDir, const QString &source, const char *tag, qint64 elapsedMs,
                   const char *suffix, MeshConversionResult &result)
{
    result.sourcePath = source;
    collect(outputDir, result);
    if (!result.ok) {
        qWarning().noquote() << tag << result.error;
        return;
    }
    qInfo().noquote() << QStringLiteral("%1 converted %2 -> %3 (%4 part mesh(es)) in %5ms%6")
                             .arg(QLatin1String(tag), source, QFileInfo(result.qmlPath).fileName())
                             .arg(result.meshFiles.size())
                             .arg(elapsedMs)
                             .arg(QLatin1String(suffix));
}

} // namespace VRO::meshconversion
