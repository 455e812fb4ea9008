/*
 * Reads and writes the application's settings as groups of config.ini and looks after the folder
 * for untitled documents. Loading starts from the member defaults, lays the stored values over
 * them, then moves documents out of the earlier folder and corrects the stored paths that pointed
 * there. Saving writes the stored members back under the same group and key names, so a key
 * changed on one side must change on the other. The active graphics backend is separate,
 * process-wide state: it does not follow the configured value unless someone sets it.
 */
#include "settings/AppConfig.h"
#include "settings/ConfigFile.h"

#include "platform/rhi/OffscreenRhi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace VRO {
namespace {

// Kept as an int and read as Direct3D 11 until it is set. Relaxed ordering is enough because the
// number stands alone and no other data is published with it.
std::atomic<int> s_activeBackend{int(AppConfig::RhiBackend::Direct3D11)};

QString legacyUntitledDir()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                           + QStringLiteral("/Untitled"));
}

// True when converting would change nothing. Where the native separator is '/', that holds for
// every path.
bool isNativeForm(const QString &path)
{
    return QDir::toNativeSeparators(path) == path;
}

// Points a stored path that lies in the earlier folder at the moved file, but
// only when the file really moved (gone there, present here).
bool rewriteMovedPath(QString &stored, const QString &legacyPrefix, const QString &newDir)
{
    // Compared in native form, so a path stored with either kind of slash matches the prefix.
    const QString native = QDir::toNativeSeparators(stored);
    if (!native.startsWith(legacyPrefix, Qt::CaseInsensitive))
        return false;
    QString rest = native.mid(legacyPrefix.size());
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString candidate = newDir + QLatin1Char('/') + rest;
    // A document that had to stay in the earlier folder, because its name was taken in the new
    // one, fails this test and keeps its path.
    if (!QFileInfo::exists(candidate) || QFileInfo::exists(stored))
        return false;
    // Keeps the separator style the path was stored with.
    stored = isNativeForm(stored) ? QDir::toNativeSeparators(candidate) : candidate;
    return true;
}

// Every stored element in index order. The stored size alone is not trusted:
// a damaged or hostile file could claim billions of elements.
QStringList readRecentFiles(QSettings &settings)
{
    // The array is opened only to read its size, then opened again as a plain group, because
    // childGroups() lists the elements that really exist. The loop is thus bounded by the file's
    // content.
    const int size = settings.beginReadArray(QStringLiteral("RecentFiles"));
    settings.endArray();
    settings.beginGroup(QStringLiteral("RecentFiles"));
    QList<int> indices;
    for (const QString &group : settings.childGroups()) {
        bool ok = false;
        const int index = group.toInt(&ok); // 1-based in the file
        // The round trip through QString::number refuses other spellings of a number: "01"
        // converts to 1 but prints as "1", so no index can enter twice. Elements beyond the stored
        // size are leftovers and are skipped.
        if (ok && index >= 1 && index <= size && QString::number(index) == group)
            indices.append(index);
    }
    // Group names are text, where "10" comes before "2", so the numeric order has to be restored
    // to keep the newest file first.
    std::sort(indices.begin(), indices.end());
    QStringList files;
    for (int index : indices) {
        const QString key = QString::number(index) + QStringLiteral("/path");
        // An element without a path is left out, so it does not become an empty entry.
        if (settings.contains(key))
            files.append(settings.value(key).toString());
    }
    settings.endGroup();
    return files;
}

// Expects the Document group to be open, as does readRecentFiles. The size is passed explicitly,
// so an empty list is recorded as size 0. Indices count from 0 here but from 1 in the file.
void writeRecentFiles(QSettings &settings, const QStringList &files)
{
    settings.beginWriteArray(QStringLiteral("RecentFiles"), int(files.size()));
    for (int i = 0; i < files.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("path"), files.at(i));
    }
    settings.endArray();
}

} // namespace

QString configFilePath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(dir);
    return dir + QStringLiteral("/config.ini");
}

AppConfig AppConfig::load()
{
    AppConfig cfg;
    QSettings s(configFilePath(), QSettings::IniFormat);

    s.beginGroup(QStringLiteral("Snapping"));
    // Here and below the member's present value is the fallback, so a missing key leaves the
    // default from the struct in place.
    cfg.snappingEnabled = s.value(QStringLiteral("enabled"), cfg.snappingEnabled).toBool();
    cfg.snapEndpoints = s.value(QStringLiteral("endpoints"), cfg.snapEndpoints).toBool();
    cfg.snapIntersections = s.value(QStringLiteral("intersections"), cfg.snapIntersections).toBool();
    cfg.snapMidpoints = s.value(QStringLiteral("midpoints"), cfg.snapMidpoints).toBool();
    cfg.snapOnLine = s.value(QStringLiteral("onLine"), cfg.snapOnLine).toBool();
    cfg.endpointStrength = s.value(QStringLiteral("endpointStrength"), cfg.endpointStrength).toDouble();
    cfg.intersectionStrength = s.value(QStringLiteral("intersectionStrength"), cfg.intersectionStrength).toDouble();
    cfg.midpointStrength = s.value(QStringLiteral("midpointStrength"), cfg.midpointStrength).toDouble();
    cfg.onLineStrength = s.value(QStringLiteral("onLineStrength"), cfg.onLineStrength).toDouble();
    s.endGroup();

    s.beginGroup(QStringLiteral("Document"));
    cfg.lastFilePath = s.value(QStringLiteral("lastFilePath"), cfg.lastFilePath).toString();
    cfg.autoloadLastFile = s.value(QStringLiteral("autoloadLastFile"), cfg.autoloadLastFile).toBool();
    cfg.autosaveOnClose = s.value(QStringLiteral("autosaveOnClose"), cfg.autosaveOnClose).toBool();
    cfg.maxSavedUndoSteps = s.value(QStringLiteral("maxSavedUndoSteps"), cfg.maxSavedUndoSteps).toInt();
    cfg.recentFiles = readRecentFiles(s);
    s.endGroup();

    s.beginGroup(QStringLiteral("Import"));
    cfg.compressedDwgImport = s.value(QStringLiteral("compressedDwgImport"), cfg.compressedDwgImport).toBool();
    s.endGroup();

    s.beginGroup(QStringLiteral("Graphics"));
    // A missing key yields an empty string, which rhiBackendFromString answers with the fallback.
    cfg.rhiBackend = rhiBackendFromString(s.value(QStringLiteral("rhiBackend")).toString(),
                                          RhiBackend::Direct3D11);
    s.endGroup();

    s.beginGroup(QStringLiteral("Disclaimer"));
    cfg.dismissedDisclaimerVersion = s.value(QStringLiteral("dismissedVersion"), cfg.dismissedDisclaimerVersion).toInt();
    s.endGroup();

    s.beginGroup(QStringLiteral("Mcp"));
    cfg.mcpServerEnabled = s.value(QStringLiteral("serverEnabled"), cfg.mcpServerEnabled).toBool();
    s.endGroup();

    // Writes just the two entries the migration can change and not the full save(), so loading
    // does not store defaults the user never chose.
    if (cfg.migrateLegacyUntitledDir()) {
        s.beginGroup(QStringLiteral("Document"));
        s.setValue(QStringLiteral("lastFilePath"), cfg.lastFilePath);
        writeRecentFiles(s, cfg.recentFiles);
        s.endGroup();
    }
    return cfg;
}

void AppConfig::save() const
{
    // QSettings writes to disk at the latest in its destructor, when this function returns. Only
    // the keys set here change, which leaves other groups in the file alone.
    QSettings s(configFilePath(), QSettings::IniFormat);

    s.beginGroup(QStringLiteral("Snapping"));
    s.setValue(QStringLiteral("enabled"), snappingEnabled);
    s.setValue(QStringLiteral("endpoints"), snapEndpoints);
    s.setValue(QStringLiteral("intersections"), snapIntersections);
    s.setValue(QStringLiteral("midpoints"), snapMidpoints);
    s.setValue(QStringLiteral("onLine"), snapOnLine);
    s.setValue(QStringLiteral("endpointStrength"), endpointStrength);
    s.setValue(QStringLiteral("intersectionStrength"), intersectionStrength);
    s.setValue(QStringLiteral("midpointStrength"), midpointStrength);
    s.setValue(QStringLiteral("onLineStrength"), onLineStrength);
    s.endGroup();

    s.beginGroup(QStringLiteral("Document"));
    s.setValue(QStringLiteral("lastFilePath"), lastFilePath);
    s.setValue(QStringLiteral("autoloadLastFile"), autoloadLastFile);
    s.setValue(QStringLiteral("autosaveOnClose"), autosaveOnClose);
    s.setValue(QStringLiteral("maxSavedUndoSteps"), maxSavedUndoSteps);
    // A shorter list must not leave stale elements behind the new size.
    s.remove(QStringLiteral("RecentFiles"));
    writeRecentFiles(s, recentFiles);
    s.endGroup();

    s.beginGroup(QStringLiteral("Import"));
    s.setValue(QStringLiteral("compressedDwgImport"), compressedDwgImport);
    s.endGroup();

    s.beginGroup(QStringLiteral("Graphics"));
    s.setValue(QStringLiteral("rhiBackend"), rhiBackendToString(rhiBackend));
    s.endGroup();

    s.beginGroup(QStringLiteral("Disclaimer"));
    s.setValue(QStringLiteral("dismissedVersion"), dismissedDisclaimerVersion);
    s.endGroup();

    s.beginGroup(QStringLiteral("Mcp"));
    s.setValue(QStringLiteral("serverEnabled"), mcpServerEnabled);
    s.endGroup();
}

void AppConfig::pushRecentFile(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString native = QDir::toNativeSeparators(path);
    // Both sides are compared in native form and without case, so where '\\' is native,
    // C:/shows/a.VRO and c:\Shows\A.vro count as one file.
    recentFiles.removeIf([&](const QString &entry) {
        return QDir::toNativeSeparators(entry).compare(native, Qt::CaseInsensitive) == 0;
    });
    recentFiles.prepend(native);
    // A loop and not a single removal, because a list read from the file may already exceed the
    // limit by several entries.
    while (recentFiles.size() > kMaxRecentFiles)
        recentFiles.removeLast();
}

QString AppConfig::untitledTitle(const QDateTime &when)
{
    // Dots separate the time parts because ':' is not allowed in Windows file names, and a title
    // may end up as one.
    return QStringLiteral("Untitled ") + when.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
}

QString AppConfig::untitledDir()
{
    // Unlike the configuration folder, GenericDataLocation does not contain the application's
    // name, so it is spelled out here.
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                           + QStringLiteral("/VRO Quillet/Untitled"));
}

QString AppConfig::untitledScratchPath(const QString &name)
{
    const QString dir = untitledDir();
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".VRO");
}

bool AppConfig::migrateLegacyUntitledDir()
{
    const QString legacy = legacyUntitledDir();
    const QString target = untitledDir();
    // Without this, equal folders would have the migration treat its own target as the source.
    if (legacy.compare(target, Qt::CaseInsensitive) == 0)
        return false;

    QDir legacyDir(legacy);
    if (legacyDir.exists()) {
        QDir().mkpath(target);
        // Hidden and system files are listed too, since one left behind would keep the folder from
        // being removed. Subfolders are not moved.
        const QFileInfoList files = legacyDir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo &file : files) {
            const QString dest = target + QLatin1Char('/') + file.fileName();
            // An existing document is not overwritten; the old one stays where it is and the
            // earlier folder stays with it.
            if (QFileInfo::exists(dest))
                continue;
            if (QFile::rename(file.absoluteFilePath(), dest))
                continue;
            // Fallback for a failed rename. The source is removed only after the copy succeeded,
            // so at least one complete file remains.
            if (QFile::copy(file.absoluteFilePath(), dest))
                QFile::remove(file.absoluteFilePath());
        }
        // Only removes the folder when nothing was left behind.
        QDir().rmdir(legacy);
    }

    // The earlier folder followed by this platform's separator: a stored path
    // only counts as inside it when the separator follows the folder name.
    const QString prefix = QDir::toNativeSeparators(legacy) + QDir::separator();
    bool rewritten = rewriteMovedPath(lastFilePath, prefix, target);
    // The call stands left of ||, so it runs for every entry; the other way round, the first
    // rewritten path would stop the rest from being corrected.
    for (QString &entry : recentFiles)
        rewritten = rewriteMovedPath(entry, prefix, target) || rewritten;
    return rewritten;
}

QString rhiBackendToString(AppConfig::RhiBackend backend)
{
    // The result is what save() stores, so rhiBackendFromString must go on accepting both words.
    return backend == AppConfig::RhiBackend::Direct3D12 ? QStringLiteral("d3d12") : QStringLiteral("d3d11");
}

AppConfig::RhiBackend rhiBackendFromString(const QString &text, AppConfig::RhiBackend fallback)
{
    // Tolerates spaces, capitals and the long names, since the file can be edited by hand: "
    // Direct3D12 " selects Direct3D 12.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("d3d11") || t == QLatin1String("direct3d11"))
        return AppConfig::RhiBackend::Direct3D11;
    if (t == QLatin1String("d3d12") || t == QLatin1String("direct3d12"))
        return AppConfig::RhiBackend::Direct3D12;
    return fallback;
}

AppConfig::RhiBackend activeRhiBackend()
{
    return AppConfig::RhiBackend(s_activeBackend.load(std::memory_order_relaxed));
}

void setActiveRhiBackend(AppConfig::RhiBackend backend)
{
    s_activeBackend.store(int(backend), std::memory_order_relaxed);
}

bool d3d12BackendAvailable()
{
    // call_once makes other threads wait until the probe has finished, so the plain bool is read
    // only after it was written. Later calls return the stored answer, even if the system has
    // changed since.
    static std::once_flag once;
    static bool available = false;
    std::call_once(once, [] {
        // "d3d12" runs on Vulkan here.
        available = platform::OffscreenRhi::create(platform::OffscreenRhi::Backend::Vulkan) != nullptr;
    });
    return available;
}

} // namespace VRO
