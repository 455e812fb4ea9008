/*
 * Turns the bytes of library drags back into ids; the output arguments stay untouched whenever a
 * reader returns false.
 */
#include "library/LibraryDragPayload.h"

#include <QMimeData>

namespace VRO {

bool parseLibraryItemPayload(const QByteArray &payload, QString &sourceId, QStringList &itemIds)
{
    const QStringList parts = QString::fromUtf8(payload).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return false;
    sourceId = parts.first();
    // The lines "src", "a", "", "b" give the source src and the items a and b.
    itemIds = parts.mid(1);
    return true;
}

bool parseLibraryDrag(const QMimeData *mime, QString &sourceId, QStringList &itemIds)
{
    if (!mime || !mime->hasFormat(LibraryMime::Item))
        return false;
    return parseLibraryItemPayload(mime->data(LibraryMime::Item), sourceId, itemIds);
}

bool splitLibraryPair(const QByteArray &payload, QString &sourceId, QString &itemId)
{
    const qsizetype feed = payload.indexOf('\n');
    // Zero would mean an empty source id, -1 no line feed.
    if (feed <= 0)
        return false;
    sourceId = QString::fromUtf8(payload.left(feed));
    itemId = QString::fromUtf8(payload.mid(feed + 1));
    return true;
}

} // namespace VRO
