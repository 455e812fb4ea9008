/*
 * Calls the screenshot tool directly on the server object, without a network connection, and
 * unpacks the first content entry of the answer as text or as an image.
 */
#pragma once

// The screenshot tool called on a window's own automation server.

#include "app/MainWindow.h"
#include "automation/McpServer.h"
#include "automation/McpService.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>

namespace VRO::test {

inline QJsonObject screenshot(MainWindow &window, const QJsonObject &arguments)
{
    return window.mcpService()->server()->handleToolsCall(
        QJsonObject{{"name", QStringLiteral("screenshot")}, {"arguments", arguments}});
}

// Without a content entry this gives an empty string.
inline QString text(const QJsonObject &result)
{
    return result.value("content").toArray().at(0).toObject().value("text").toString();
}

// Data that is missing or is no PNG gives a null image, so callers check for that before they use
// the pixels.
inline QImage imageOf(const QJsonObject &result)
{
    QByteArray png =
        QByteArray::fromBase64(result.value("content").toArray().at(0).toObject().value("data").toString().toLatin1());
    QBuffer buffer(&png);
    return QImageReader(&buffer, "PNG").read();
}

} // namespace VRO::test
