#include "automation/config/McpConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VRO::mcp {

namespace {
// A hand-edited file could be anything; the endpoint file is a few lines.
constexpr qint64 kMaxFileBytes = 64 * 1024;

// Field 22 of /proc/<pid>/stat, counted after the command name, which may
// itself hold spaces and parentheses; -1 when there is no such process, 0
// where the system keeps no such record.
qint64 processStartOf(qint64 pid)
{
    if (!QFileInfo::exists(QStringLiteral("/proc/self/stat")))
        return 0;
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = file.read(4096);
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(nameEnd + 1).simplified().split(' ');
    // The state is field 3, the first one after the name.
    constexpr int kStartField = 22 - 3;
    bool ok = false;
    const qint64 start = fields.size() > kStartField ? fields[kStartField].toLongLong(&ok) : -1;
    return ok && start > 0 ? start : -1;
}

// A whole number within qint64 that a JSON double holds exactly, or 0.
qint64 wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    constexpr double kExact = 9007199254740992.0; // 2^53
    return number > 0.0 && number < kExact && std::floor(number) == number ? qint64(number) : 0;
}

// Writable by someone other than the user, or not the user's at all.
bool othersMayChange(const struct stat &info)
{
    return info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Closes the descriptor it was given, whatever happens.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QString McpConfig::url() const
{
    return QStringLiteral("http://%1:%2/mcp").arg(host).arg(port);
}

QString McpConfig::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/mcp.json");
}

QString McpConfig::generateToken()
{
    quint32 values[4];
    QRandomGenerator::system()->fillRange(values);
    QString token;
    for (quint32 value : values)
        token += QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
    return token;
}

bool McpConfig::write() const
{
    const QString path = filePath();
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    // A folder others may write lets them replace the file, so a client
    // refuses it; the user's own folder is closed to them.
    struct stat info = {};
    const QByteArray folderName = QFile::encodeName(folder);
    if (::stat(folderName.constData(), &info) == 0 && info.st_uid == ::geteuid() && othersMayChange(info))
        ::chmod(folderName.constData(), info.st_mode & 07777 & ~mode_t(S_IWGRP | S_IWOTH));
    QJsonObject object;
    object.insert(QStringLiteral("enabled"), enabled);
    object.insert(QStringLiteral("host"), host);
    object.insert(QStringLiteral("port"), int(port));
    object.insert(QStringLiteral("url"), url());
    object.insert(QStringLiteral("token"), token);
    const qint64 self = QCoreApplication::applicationPid();
    object.insert(QStringLiteral("pid"), self);
    object.insert(QStringLiteral("processStart"), startTimeOf(self));
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // Written beside the file and renamed over it, so a reader finds the old
    // file or the new one, never half of either. A temporary file is created
    // owner-only, so the token is never readable by others, not even for a
    // moment.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.flush())
        return false;
    file.close();
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    file.setAutoRemove(false);
    return true;
}

McpConfig McpConfig::read(bool *ok)
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) {
        if (ok)
            *ok = false;
        return McpConfig();
    }
    return fromBytes(file.read(kMaxFileBytes), ok);
}

McpConfig McpConfig::readOwn(bool *ok, QString *refusal)
{
    if (ok)
        *ok = false;
    if (refusal)
        refusal->clear();
    const auto refuse = [refusal](const char *why) {
        if (refusal)
            *refusal = QString::fromLatin1(why);
        return McpConfig();
    };
    const QString path = filePath();
    // The folder is opened once and the file looked up inside it, so what is
    // checked is what is read, whatever is renamed meanwhile.
    Descriptor folder{::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0)
        return McpConfig();
    struct stat info = {};
    if (::fstat(folder.fd, &info) != 0 || othersMayChange(info))
        return refuse("the folder of mcp.json is not yours alone: another user could have written the file");
    Descriptor file{::openat(folder.fd, "mcp.json", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        return errno == ENOENT ? McpConfig() : refuse("mcp.json is a link or cannot be opened");
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return refuse("mcp.json is not a plain file");
    if (othersMayChange(info))
        return refuse("mcp.json is not yours alone: another user could have written it");
    if (info.st_size > kMaxFileBytes)
        return McpConfig();
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.fd, bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return fromBytes(bytes, ok);
}

McpConfig McpConfig::fromBytes(const QByteArray &bytes, bool *ok)
{
    McpConfig config;
    if (ok)
        *ok = false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return config;
    const QJsonObject object = document.object();
    config.enabled = object.value(QStringLiteral("enabled")).toBool(false);
    const QJsonValue host = object.value(QStringLiteral("host"));
    if (host.isString())
        config.host = host.toString();
    // A port outside what TCP allows, or not whole, reads as none.
    const QJsonValue port = object.value(QStringLiteral("port"));
    if (port.isDouble()) {
        const double value = port.toDouble();
        if (value >= 0.0 && value <= 65535.0 && std::floor(value) == value)
            config.port = std::uint16_t(value);
    }
    const QJsonValue token = object.value(QStringLiteral("token"));
    if (token.isString())
        config.token = token.toString();
    config.pid = wholeNumber(object.value(QStringLiteral("pid")));
    config.processStart = wholeNumber(object.value(QStringLiteral("processStart")));
    if (ok)
        *ok = true;
    return config;
}

qint64 McpConfig::startTimeOf(qint64 pid)
{
    return processStartOf(pid);
}

bool McpConfig::ownerGone() const
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return true;
    const qint64 start = startTimeOf(pid);
    if (start == 0) // no process table to read: ask whether the id is taken
        return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    return start != processStart;
}

bool McpConfig::removeIfStale()
{
    bool ok = false;
    const McpConfig current = read(&ok);
    if (!ok || !current.ownerGone())
        return false;
    return QFile::remove(filePath());
}

void McpConfig::remove()
{
    QFile::remove(filePath());
}

bool McpConfig::removeIfCurrent() const
{
    bool ok = false;
    const McpConfig current = read(&ok);
    if (!ok || current.port != port || current.token != token)
        return false;
    return QFile::remove(filePath());
}

} // namespace VRO::mcp
