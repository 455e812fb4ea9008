/*
 * Turns the MCP endpoint settings into a small JSON file in the application's config folder and
 * back again. write() and read() agree on filePath() and on the key names, so a key renamed in one
 * has to be renamed in the other. The url key is derived from host and port for whoever reads the
 * file; read() ignores it. Reading is tolerant: a bad field costs only that field, a bad file
 * gives a default config.
 */
#include "automation/McpConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cmath>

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
    // Four 32-bit values make 128 random bits. Each is padded to eight hex digits, so 255 becomes
    // 000000ff and the token always has 32 characters.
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
    QFile file(path);
    // Created owner-only, so the token is never readable by others, not even
    // for a moment; a file left by an older run is narrowed as well.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly))
        return false;
    file.setPermissions(ownerOnly);
    QJsonObject object;
    object.insert(QStringLiteral("enabled"), enabled);
    object.insert(QStringLiteral("host"), host);
    object.insert(QStringLiteral("port"), int(port));
    object.insert(QStringLiteral("url"), url());
    object.insert(QStringLiteral("token"), token);
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    file.close();
    return true;
}

// ok may be null. It turns true once the file parsed as a JSON object, even if fields were missing
// or of the wrong type; those keep the defaults of McpConfig.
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
        // The range is checked before the cast, since converting a double that does not fit is
        // undefined. 8080 is taken; 8080.5 and 70000 leave the default.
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

} // namespace VRO::mcp
