#pragma once

#include "scene/data/UniqueId.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QPolygonF>
#include <QRectF>

#include <vector>

namespace VRO {

class Document;

// The stage decks of one document, kept as ids so that a mouse move does not
// walk every object; the list is rebuilt lazily after additions and removals.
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
    void bind(Document *document);

    QPointer<Document> document;
    bool dirty = true;
    std::vector<UniqueId> ids;
};

} // namespace VRO
