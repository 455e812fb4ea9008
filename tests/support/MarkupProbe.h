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

// The image followed by sixteen line breaks: laid out as markup it takes
// well over 200 px even where images are not read.
inline QString tallMarkup(const QTemporaryDir &dir)
{
    const QString image = tallImageMarkup(dir);
    return image.isEmpty() ? QString() : image + QStringLiteral("<br>").repeated(16) + QStringLiteral("end");
}

} // namespace VRO::test
