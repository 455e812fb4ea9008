#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTransform>

namespace VRO {

class Document;

// Process-wide ghost copies of a duplicate array, read by every view that
// shows the same document. Ghosts hold no geometry: the source is redrawn.
class DuplicateArrayPreview : public QObject
{
    Q_OBJECT

public:
    struct Ghost
    {
        UniqueId sourceId = UniqueId::createNull();
        QTransform transform;
        double elevationDelta = 0.0;
    };

    static DuplicateArrayPreview &instance();

    void set(Document *document, const QList<Ghost> &ghosts);
    void clear();

    QPointer<Document> document;
    QList<Ghost> ghosts;

Q_SIGNALS:
    void changed();
};

} // namespace VRO
