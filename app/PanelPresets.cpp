/*
 * Keeps named window arrangements on disk, one binary file each, and moves an older settings array
 * into that form. Reading and writing both go through scanFolder, which also reports files it
 * could not parse, so that the writer can keep clear of them. A write takes the full list of
 * presets: it stores each one under a stem from presetFileStem, then deletes readable files that
 * are no longer in the list. Callers therefore read, change the list and write all of it back.
 */
#include "app/PanelPresets.h"

#include "platform/files/SaveFile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace VRO::PanelPresets {

namespace {

constexpr qint32 kMagic = 0x56524F50; // "VROP"
constexpr qint16 kVersion = 1;
// Geometry and state of a real window are a few kilobytes.
constexpr qint64 kMaxPresetBytes = 8 * 1024 * 1024;

struct PresetFile
{
    QString fileName;
    bool readable = false;
    PanelPreset preset;
};

PresetFile readPresetFile(const QDir &dir, const QString &fileName)
{
    // A failed read still returns the file name with readable false, which is what lets
    // writePanelPresets reserve that name.
    PresetFile result;
    result.fileName = fileName;
    QFile file(dir.filePath(fileName));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPresetBytes)
        return result;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    qint32 magic = 0;
    qint16 version = 0;
    in >> magic >> version;
    // The cast turns a negative version into a large number, -1 into 65535, so it is refused along
    // with 2 and above.
    if (in.status() != QDataStream::Ok || magic != kMagic || quint16(version) >= 2)
        return result;
    PanelPreset preset;
    in >> preset.name >> preset.geometry >> preset.state;
    if (in.status() != QDataStream::Ok || preset.name.isEmpty())
        return result;
    result.readable = true;
    result.preset = preset;
    return result;
}

QList<PresetFile> scanFolder(const QDir &dir)
{
    QList<PresetFile> files;
    for (const QString &name : dir.entryList({QStringLiteral("*.pre")}, QDir::Files, QDir::Name))
        files << readPresetFile(dir, name);
    return files;
}

QString stemOf(const QString &fileName)
{
    // Drops the four characters of ".pre"; the filter in scanFolder ensures they are there.
    return fileName.left(fileName.size() - 4);
}

} // namespace

QString panelPresetsDir()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                        + QStringLiteral("/panel presets");
    QDir().mkpath(dir);
    return dir;
}

QString presetFileStem(const QString &name, const QSet<QString> &used)
{
    static const QRegularExpression unsafe(QStringLiteral("[<>:\"/\\\\|?*[:cntrl:]]"));
    QString stem = QString(name).replace(unsafe, QStringLiteral("_")).trimmed();
    if (stem.isEmpty())
        stem = QStringLiteral("preset");
    QString candidate = stem;
    // Names that clash after cleaning are numbered from 2: "Stage/Left" becomes "Stage_Left", or
    // "Stage_Left (2)" when used holds "stage_left". The entries of used must already be
    // lower-case.
    for (int n = 2; used.contains(candidate.toLower()); ++n)
        candidate = QStringLiteral("%1 (%2)").arg(stem).arg(n);
    return candidate;
}

QList<PanelPreset> readPanelPresets(const QString &dirPath)
{
    const QDir dir(dirPath);
    QList<PanelPreset> presets;
    for (const PresetFile &file : scanFolder(dir))
        if (file.readable)
            presets << file.preset;
    if (!presets.isEmpty())
        return presets;

    QSettings settings;
    const int count = settings.beginReadArray(QStringLiteral("panelPresets"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        PanelPreset preset{settings.value(QStringLiteral("name")).toString(),
                           settings.value(QStringLiteral("geometry")).toByteArray(),
                           settings.value(QStringLiteral("state")).toByteArray()};
        if (!preset.name.isEmpty())
            presets << preset;
    }
    // The array must be closed before the remove below, or its key would be looked up inside the
    // array.
    settings.endArray();
    // The old array goes only once every entry is safely in its file.
    if (!presets.isEmpty() && writePanelPresets(presets, dirPath))
        settings.remove(QStringLiteral("panelPresets"));
    return presets;
}

void migrateLegacyPanelPresets(const QString &dirPath)
{
    // Checked before the folder is resolved, because panelPresetsDir() creates it.
    if (!QSettings().contains(QStringLiteral("panelPresets/size")))
        return;
    readPanelPresets(dirPath.isEmpty() ? panelPresetsDir() : dirPath);
}

bool writePanelPresets(const QList<PanelPreset> &presets, const QString &dirPath)
{
    const QDir dir(dirPath);
    if (!dir.exists() && !QDir().mkpath(dirPath))
        return false;
    const QList<PresetFile> existing = scanFolder(dir);
    // Only unreadable files reserve their stems here; readable ones may be overwritten by the new
    // list.
    QSet<QString> used;
    for (const PresetFile &file : existing)
        if (!file.readable)
            used.insert(stemOf(file.fileName).toLower());

    QSet<QString> written;
    bool allCommitted = true;
    for (const PanelPreset &preset : presets) {
        const QString stem = presetFileStem(preset.name, used);
        // Reserved even if the write then fails. "Front" and "front" in one list become
        // "Front.pre" and "front (2).pre".
        used.insert(stem.toLower());
        const QString fileName = stem + QStringLiteral(".pre");
        QSaveFile file(dir.filePath(fileName));
        if (!file.open(QIODevice::WriteOnly)) {
            allCommitted = false;
            continue;
        }
        QDataStream out(&file);
        out.setVersion(QDataStream::Qt_6_0);
        out << kMagic << kVersion << preset.name << preset.geometry << preset.state;
        if (out.status() != QDataStream::Ok || !Files::commitWhole(file)) {
            allCommitted = false;
            continue;
        }
        written.insert(fileName);
    }
    // After a failure nothing is deleted, though the presets that did commit have already replaced
    // their files.
    if (!allCommitted)
        return false;
    // Only our own files that no longer hold a preset go.
    for (const PresetFile &file : existing)
        if (file.readable && !written.contains(file.fileName))
            QFile::remove(dir.filePath(file.fileName));
    return true;
}

} // namespace VRO::PanelPresets
