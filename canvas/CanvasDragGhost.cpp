/*
 * Turns a dragged symbol or a serialized preview into merged entries and remembers what they were
 * built from. Both show calls compare their key with the remembered one, go through take() only
 * when it differs or nothing is shown, and then store the new position. clear() forgets the key,
 * so the next show builds again even for the same item.
 */
#include "canvas/CanvasDragGhost.h"

#include "exchange/import/DragDropLog.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"

#include <QHash>

namespace VRO {

namespace {

QString styleKey(const AssetPreviewEntry &e)
{
    // An opaque white fill also reads as -1 once its rgba is a signed int, so the last field is
    // what keeps it apart from no fill.
    return QStringLiteral("%1|%2|%3|%4")
        .arg(e.filled ? qint32(e.fillColor.rgba()) : -1)
        .arg(qint32(e.strokeColor.rgba()))
        .arg(e.strokeWidth, 0, 'g')
        .arg(e.filled ? 1 : 0);
}

// One entry per distinct style, so a ghost of many strokes draws as few paths.
QList<AssetPreviewEntry> mergeByStyle(const QList<AssetPreviewEntry> &entries)
{
    QList<AssetPreviewEntry> merged;
    // Holds indexes into the list, which stay valid when an append moves its elements. Styles A,
    // B, A give two entries, the first holding both A paths.
    QHash<QString, qsizetype> byKey;
    for (const AssetPreviewEntry &e : entries) {
        const QString key = styleKey(e);
        const auto it = byKey.constFind(key);
        if (it != byKey.constEnd()) {
            merged[it.value()].path.addPath(e.path);
        } else {
            byKey.insert(key, merged.size());
            merged.append(e);
        }
    }
    return merged;
}

} // namespace

void CanvasDragGhost::take(const QString &key, const QList<AssetPreviewEntry> &entries)
{
    merged = mergeByStyle(entries);
    builtFor = key;
    shown = true;
    ++buildCount;
}

void CanvasDragGhost::showSymbol(const Document *document, const QString &symbolId, const QPointF &world)
{
    if (!document || symbolId.isEmpty()) {
        clear();
        return;
    }
    // An id that resolves to nothing is remembered as well, with an empty list, so further moves
    // neither look it up nor log it again.
    if (!shown || builtFor != symbolId) {
        const auto *asset = qobject_cast<const Asset *>(document->objectById(UniqueId::fromString(symbolId)));
        take(symbolId, asset ? buildAssetPreviewEntries(asset) : QList<AssetPreviewEntry>());
        QString text =
            QStringLiteral("symbol drag ghost built: %1 merged path(s) for symbol %2").arg(merged.size()).arg(symbolId);
        if (merged.isEmpty())
            text += QStringLiteral(" \u2014 EMPTY (Asset unresolved or no 2D geometry): no ghost will show");
        DragDropLog::note(text);
    }
    at = world;
}

void CanvasDragGhost::showSerialized(const QByteArray &bytes, const QPointF &world)
{
    if (bytes.isEmpty()) {
        clear();
        return;
    }
    // The fixed seed 0 gives equal bytes an equal key on each move, which spares deserializing
    // them again.
    const QString key = QStringLiteral("@ghost:%1:%2").arg(bytes.size()).arg(uint(qHash(bytes, 0)));
    if (!shown || builtFor != key)
        take(key, deserializeAssetPreviewEntries(bytes));
    at = world;
}

bool CanvasDragGhost::clear()
{
    if (!shown)
        return false;
    shown = false;
    merged.clear();
    builtFor.clear();
    return true;
}

} // namespace VRO
