#include "mesh/model/BalsamConverter.h"

#include "mesh/model/GltfCompliance.h"
#include "mesh/model/GlbCheck.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSemaphore>

#include <sys/resource.h>

namespace VRO {

namespace {

// What one conversion may take: the converter reads models from strangers.
constexpr rlim_t kConverterAddressSpace = rlim_t(4) << 30;
constexpr int kConvertersAtOnce = 3;

QSemaphore &converterSlots()
{
    static QSemaphore free(kConvertersAtOnce);
    return free;
}

} // namespace

bool isPartMeshKey(const QString &key)
{
    static const QLatin1String prefix("meshes/"), suffix(".mesh");
    if (!key.startsWith(prefix) || !key.endsWith(suffix) || key.size() <= prefix.size() + suffix.size())
        return false;
    const QStringView name = QStringView(key).mid(prefix.size(), key.size() - prefix.size() - suffix.size());
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(u"..")
        && !name.contains(QChar(0));
}

bool isContainedRelativePath(const QString &path)
{
    if (path.isEmpty() || path.contains(QLatin1Char('\\')) || path.contains(QLatin1Char(':'))
        || path.contains(QChar(0)) || QDir::isAbsolutePath(path) || path.startsWith(QLatin1Char('/')))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts)
        if (part.isEmpty() || part == QLatin1String("..") || part == QLatin1String("."))
            return false;
    return true;
}

QString BalsamConverter::executablePath()
{
    static const QString path = [] {
        const QString env = qEnvironmentVariable("VRO_BALSAM_PATH");
        if (!env.isEmpty() && QFileInfo(env).isFile())
            return env;
        const QStringList folders = {QLibraryInfo::path(QLibraryInfo::BinariesPath),
                                     QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath),
                                     QCoreApplication::applicationDirPath()};
        for (const QString &folder : folders) {
            for (const char *name : {"balsam", "balsam.exe"}) {
                const QString candidate = folder + QLatin1Char('/') + QLatin1String(name);
                if (QFileInfo(candidate).isFile())
                    return candidate;
            }
        }
        qWarning() << "balsam mesh converter not found";
        return QString();
    }();
    return path;
}

BalsamConverter::Result BalsamConverter::convert(const QByteArray &bytes, const QString &format,
                                                 const QString &outputDir)
{
    Result r;
    if (bytes.isEmpty()) {
        r.error = QStringLiteral("empty model bytes");
        return r;
    }
    if (GlbCheck::looksLikeGltf(bytes)) {
        if (const QString why = GlbCheck::problem(bytes); !why.isEmpty()) {
            r.error = QStringLiteral("model refused: %1").arg(why);
            return r;
        }
    } else if (!GltfCompliance::modelLibraryMayRead(bytes)) {
        r.error = QStringLiteral("model refused");
        return r;
    }
    const QString exe = executablePath();
    if (exe.isEmpty()) {
        r.error = QStringLiteral("balsam executable not found");
        return r;
    }
    if (!QDir().mkpath(outputDir)) {
        r.error = QStringLiteral("could not create output dir %1").arg(outputDir);
        return r;
    }
    QString ext = format.isEmpty() ? QStringLiteral("glb") : format.toLower();
    if (!isContainedRelativePath(ext) || ext.contains(QLatin1Char('/')))
        ext = QStringLiteral("glb");
    const QString source = outputDir + QStringLiteral("/source.") + ext;
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        r.error = QStringLiteral("could not write %1").arg(source);
        return r;
    }
    file.close();

    const QSemaphoreReleaser slot = [] {
        converterSlots().acquire();
        return QSemaphoreReleaser(converterSlots());
    }();
    QProcess process;
    process.setChildProcessModifier([] {
        // In the child between fork and exec: only async-signal-safe calls.
        const rlimit limit{kConverterAddressSpace, kConverterAddressSpace};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(exe, {QStringLiteral("--outputPath"), outputDir, source});
    if (!process.waitForStarted(30000)) {
        r.error = QStringLiteral("balsam failed to start: %1").arg(process.errorString());
        return r;
    }
    if (!process.waitForFinished(kTimeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        r.error = QStringLiteral("balsam convert failed (exit %1): %2").arg(-1).arg(QStringLiteral("timed out"));
        return r;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        r.error = QStringLiteral("balsam convert failed (exit %1): %2")
                      .arg(process.exitCode())
                      .arg(QString::fromLocal8Bit(process.readAll()).trimmed());
        return r;
    }
    QDirIterator it(outputDir, {QStringLiteral("*.qml")}, QDir::Files);
    if (!it.hasNext()) {
        r.error = QStringLiteral("no .qml generated in %1").arg(outputDir);
        return r;
    }
    r.qmlPath = it.next();
    r.success = true;
    return r;
}

} // namespace VRO
