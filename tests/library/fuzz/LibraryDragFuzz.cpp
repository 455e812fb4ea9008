// libFuzzer target: arbitrary bytes as a library drag's payloads; a result
// that breaks the readers' promises traps.
#include "library/LibraryDragPayload.h"

#include <QMimeData>

#include <cstddef>
#include <cstdint>

// Feeds the same bytes to the item parser, the drag parser and the pair splitter, and traps when
// an accepted result has an empty source or id, or a line break inside one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString source;
    QStringList ids;
    if (VRO::parseLibraryItemPayload(bytes, source, ids)) {
        if (source.isEmpty() || source.contains(QLatin1Char('\n')) || ids.isEmpty())
            __builtin_trap();
        for (const QString &id : ids)
            if (id.isEmpty() || id.contains(QLatin1Char('\n')))
                __builtin_trap();
    }
    QMimeData mime;
    mime.setData(VRO::LibraryMime::Item, bytes);
    QString again;
    QStringList againIds;
    // Both parsers must agree. Comparing with ids also demands that a refused payload leaves the
    // list empty.
    if (VRO::parseLibraryDrag(&mime, again, againIds) != !ids.isEmpty())
        __builtin_trap();
    QString pairSource;
    QString pairItem;
    if (VRO::splitLibraryPair(bytes, pairSource, pairItem) && pairSource.isEmpty())
        __builtin_trap();
    return 0;
}
