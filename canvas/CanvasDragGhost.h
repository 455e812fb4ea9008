#pragma once

#include "render2d/previews/AssetPreviewEntries.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>

namespace VRO {

class Document;

// The ghost of what a drag over the canvas would place: a symbol of the
// document or a library item's serialized preview, merged into one entry a
// style and built once per dragged item; a move only shifts it.
class CanvasDragGhost
{
public:
    // An empty id or an empty stream clears the ghost.
    void showSymbol(const Document *document, const QString &symbolId, const QPointF &world);
    void showSerialized(const QByteArray &bytes, const QPointF &world);
    // False when no ghost showed.
    bool clear();

    bool active() const { return shown; }
    const QList<AssetPreviewEntry> &entries() const { return merged; }
    // What the ghost was built from: a symbol id, or a stream's size and hash.
    const QString &key() const { return builtFor; }
    QPointF worldPos() const { return at; }
    // How many times entries were built.
    int builds() const { return buildCount; }

private:
    void take(const QString &key, const QList<AssetPreviewEntry> &entries);

    bool shown = false;
    QList<AssetPreviewEntry> merged;
    QString builtFor;
    QPointF at;
    int buildCount = 0;
};

} // namespace VRO
