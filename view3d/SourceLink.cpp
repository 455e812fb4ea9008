/*
 * Relays signals of the held document and of the source object as signals of its own. Document and
 * source connections sit in two lists, so replacing one side leaves the other connected.
 * setDocument() and attach() first drop their own list, then store the new pointers and connect.
 * When a held object is destroyed, a lambda clears the raw pointers tied to it.
 */
#include "view3d/SourceLink.h"

#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"
#include "tools/Tool.h"

namespace VRO {

SourceLink::SourceLink(QObject *parent)
    : QObject(parent)
{
}

SourceLink::~SourceLink()
{
    // Done while the members still exist: the destroyed lambdas write to them, and QObject's own
    // destructor would drop the connections only after the members were gone.
    disconnectAll();
}

bool SourceLink::setDocument(Document *document)
{
    // Dropped even when the same document comes again, or its signals would each arrive twice.
    dropDocumentConnections();
    // Compared before the assignment, after which the two are equal.
    const bool other = document != m_document;
    m_document = document;
    if (!document)
        return other;
    m_documentConnections << connect(document, &Document::objectAdded, this, &SourceLink::structureChanged)
                          << connect(document, &Document::objectRemoved, this, &SourceLink::structureChanged)
                          << connect(document, &Document::transactionCommitted, this, &SourceLink::committed)
                          << connect(document, &Document::objectChangeAnnounced, this,
                                     [this](DocumentObject *object) { Q_EMIT announced(object->id()); })
                          << connect(document, &Document::undone, this, &SourceLink::historyStepped)
                          << connect(document, &Document::redone, this, &SourceLink::historyStepped)
                          << connect(document, &QObject::destroyed, this, [this] {
                                 // QObject emits this from its own destructor, when the Document
                                 // part is already gone, so nothing is called on it. The pointer
                                 // is cleared before the signal, so a slot reading document() gets
                                 // null.
                                 m_document = nullptr;
                                 m_documentConnections.clear();
                                 Q_EMIT documentGone();
                             });
    return other;
}

bool SourceLink::setAssetStore(DocumentAssetStore *store)
{
    if (store == m_assetStore)
        return false;
    m_assetStore = store;
    return true;
}

void SourceLink::attach(std::unique_ptr<SceneSourcePort> port, Canvas2DView *canvas)
{
    // Must come first: an old source destroyed later would otherwise run its lambda and reset the
    // new port.
    dropSourceConnections();
    // Object and renderer are read before the move, which leaves `port` null.
    QObject *object = port ? port->object() : nullptr;
    m_renderer = port ? port->renderer() : nullptr;
    m_port = std::move(port);
    m_object = object;
    m_canvas = object ? canvas : nullptr;
    if (!object)
        return;
    // By name: a source of another class may lack any of them.
    const QMetaObject *meta = object->metaObject();
    if (meta->indexOfSignal("contentChanged()") >= 0)
        m_sourceConnections << connect(object, SIGNAL(contentChanged()), this, SIGNAL(contentChanged()));
    if (meta->indexOfSignal("selectionChanged(QList<VRO::DocumentObject*>)") >= 0)
        m_sourceConnections << connect(object, SIGNAL(selectionChanged(QList<VRO::DocumentObject*>)), this,
                                       SIGNAL(selectionChanged(QList<VRO::DocumentObject*>)));
    if (meta->indexOfSignal("containerEditModeChanged()") >= 0)
        m_sourceConnections << connect(object, SIGNAL(containerEditModeChanged()), this,
                                       SIGNAL(containerEditChanged()));
    if (meta->indexOfSignal("numberingPreviewChanged()") >= 0)
        m_sourceConnections << connect(object, SIGNAL(numberingPreviewChanged()), this, SIGNAL(numberingChanged()));
    // The canvas may go first: its renderer goes with it.
    m_sourceConnections << connect(object, &QObject::destroyed, this, [this] {
        // m_object is a QPointer, already null here, so port(), renderer() and canvas() answer
        // null even before these lines run.
        m_renderer = nullptr;
        m_canvas = nullptr;
        m_port.reset();
    });
}

bool SourceLink::setTool(Tool *tool)
{
    if (tool == m_tool)
        return false;
    m_tool = tool;
    return true;
}

bool SourceLink::inSelectMode() const
{
    const SceneSourcePort *source = port();
    return source && source->offers().selectMode && source->inSelectMode();
}

void SourceLink::touch(const UniqueId &id) const
{
    // Asks renderer() rather than m_renderer, so a source that has gone counts as none.
    if (renderer() && !id.isNull())
        renderer()->touch(id);
}

void SourceLink::disconnectAll()
{
    dropSourceConnections();
    dropDocumentConnections();
}

void SourceLink::dropDocumentConnections()
{
    for (const auto &c : std::as_const(m_documentConnections))
        disconnect(c);
    m_documentConnections.clear();
}

void SourceLink::dropSourceConnections()
{
    for (const auto &c : std::as_const(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();
}

} // namespace VRO
