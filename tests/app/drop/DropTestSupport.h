/*
 * Makes the input for the drop suites: one-byte files in a temporary directory, and mime data that
 * takes entries with "://" as URLs and others as local paths. The caller owns the mime object.
 */
#pragma once

// Files and drag payloads for the drop suites.

#include <QFile>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace {

inline QString touch(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return path;
}

inline QMimeData *mimeFor(const QList<QString> &paths)
{
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << (path.contains(QLatin1String("://")) ? QUrl(path) : QUrl::fromLocalFile(path));
    mime->setUrls(urls);
    return mime;
}

} // namespace
