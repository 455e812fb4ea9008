#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPolygonF>
#include <QRectF>

#include <vector>

namespace VRO {

class Document;
class StageObject;

// The stage decks of one document, kept as ids so that a mouse move does not
// walk every object; the list is rebuilt lazily after additions and removals.
// Each deck's world outline is kept too, until the document commits, undoes,
// redoes or aborts anything or the deck itself changes: a deck's full bounds
// walk every vertex of its meshes, far too slow for thousands of decks on
// every mouse move.
class StageObjectCache : public QObject
{
    Q_OBJECT

public:
    explicit StageObjectCache(QObject *parent = nullptr);

    // World outlines of the visible decks whose bounds, grown by 35 % of
    // their smaller side plus `margin`, meet `rect`.
    QList<QPolygonF> outlinesNear(Document *document, const QRectF &rect, double margin);
    void rebuild(Document *document);

    bool isDirty() const { return dirty; }
    const std::vector<UniqueId> &stageIds() const { return ids; }

private:
    struct Outline
    {
        bool valid = false;
        QPolygonF world;
        QRectF bounds;
    };

    void bind(Document *document);
    void forgetOutlines();
    const Outline &outlineOf(std::size_t index, const StageObject *stage);

    QPointer<Document> document;
    bool dirty = true;
    std::vector<UniqueId> ids;
    std::vector<Outline> outlines;
    QList<QMetaObject::Connection> stageConnections;
};

} // namespace VRO
