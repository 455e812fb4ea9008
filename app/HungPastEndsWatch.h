#pragma once

#include "scene/data/document/UniqueId.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>

namespace VRO {

class Document;
class DocumentObject;

// Says when an edit leaves objects hanging past the ends of their truss
// (a truss shortened under its fixtures keeps them hung where they were),
// once for each rise in what hangs past a member's ends.
class HungPastEndsWatch : public QObject
{
    Q_OBJECT
public:
    using Say = std::function<void(const QString &)>;
    explicit HungPastEndsWatch(Say say, QObject *parent = nullptr);

    void setDocument(Document *document);

private:
    void noteChange(DocumentObject *object);
    void checkChanged();

    Say m_say;
    QPointer<Document> m_document;
    QSet<UniqueId> m_changed;
    QHash<UniqueId, int> m_pastEnds;
};

} // namespace VRO
