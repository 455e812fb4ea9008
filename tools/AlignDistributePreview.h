#pragma once

#include "scene/data/document/UniqueId.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <glm/vec3.hpp>

namespace VRO {

class Document;

// Process-wide target positions for an align or distribute preview, read by
// every view that shows the same document.
class AlignDistributePreview : public QObject
{
    Q_OBJECT

public:
    static AlignDistributePreview &instance();

    void set(Document *document, const QHash<UniqueId, glm::dvec3> &targets);
    void clear();

    QPointer<Document> document;
    QHash<UniqueId, glm::dvec3> targets;

Q_SIGNALS:
    void changed();
};

} // namespace VRO
