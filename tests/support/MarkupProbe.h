#pragma once

// Markup that shows whether a widget lays a text out as rich text: an image
// 600 px tall that it would read from disk, named as a local file URL.
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace VRO::test {

// "<img src=...>" naming a tall picture written into dir; empty when it
// could not be written.
inline QString tallImageMarkup(const QTemporaryDir &dir)
{
    QImage tall(8, 600, QImage::Format_RGB32);
    tall.fill(Qt::red);
    const QString image = dir.filePath(QStringLiteral("tall.png"));
    if (!tall.save(image))
        return QString();
    return QStringLiteral("<img src=\"%1\">").arg(QUrl::fromLocalFile(image).toString());
}

} // namespace VRO::test
