#include "automation/config/McpConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cmath>
#include <cstdio>

namespace VRO::mcp {

namespace {
// A hand-edited file could be anything; the endpoint file is a few lines.
constexpr qint64 kMaxFileBytes = 64 * 1024;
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
    QDir().mkpath(QFileInfo(path).absolutePath());
    QJsonObject object;
    object.insert(QStringLiteral("enabled"), enabled);
    object.insert(QStringLiteral("host"), host);
    object.insert(QStringLiteral("port"), int(port));
    object.insert(QStringLiteral("url"), url());
    object.insert(QStringLiteral("token"), token);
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
    McpConfig config;
    if (ok)
        *ok = false;
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return config;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaxFileBytes), &error);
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
    if (ok)
        *ok = true;
    return config;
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
