#pragma once

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

namespace VRO::mcp {

// What a tool call answers: content items in order, and whether it failed.
struct McpToolResult
{
    QJsonArray content;
    bool isError = false;

    static QJsonObject textContent(const QString &text);
    static QJsonObject imageContent(const QByteArray &bytes, const QString &mimeType);
};

// A named tool offered to clients. The handler writes through the error
// pointer only when it is not null.
struct McpTool
{
    QString name;
    QString description;
    QJsonObject inputSchema;
    std::function<McpToolResult(const QJsonObject &arguments, QString *error)> handler;
};

// The outcome of one Python run.
struct McpPythonResult
{
    bool ok = false;
    QString output;
    QString value;
    QString error;
};

// How the built-in tools reach the application; any field may be empty.
struct McpHost
{
    std::function<QImage(const QString &view, const QJsonObject &options, QString *error)> screenshot;
    std::function<QJsonObject(QString *error)> documentSummary;
    std::function<McpPythonResult(const QString &code, const QString &summary)> runPython;
    std::function<QString(const QString &topic, QString *error)> docs;
};

struct McpResource
{
    QString uri;
    QString name;
    QString description;
    QString mimeType;
};

struct McpResourceContents
{
    QString uri;
    QString mimeType;
    QString text;
    QByteArray blob;
    bool binary = false;
};

struct McpResourceProvider
{
    std::function<QList<McpResource>()> list;
    std::function<bool(const QString &uri, McpResourceContents &contents, QString *error)> read;
};

} // namespace VRO::mcp
