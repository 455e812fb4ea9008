#pragma once

#include "view3d/SceneSourcePort.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

namespace VRO {

class Canvas2DView;
class Document;
class DocumentAssetStore;
class DocumentObject;
class Scene2DRenderer;
class Tool;

// What the 3D view shows and acts for: the document, its asset store, the
// canvas whose records it bakes, and the active tool. It holds their
// connections and tells what they announce; what the view does about it
// is the view's.
class SourceLink : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("scene/data/document/DocumentObject.h")

public:
    explicit SourceLink(QObject *parent = nullptr);
    ~SourceLink() override;

    // True when the document is another than the one held.
    bool setDocument(Document *document);
    Document *document() const { return m_document; }
    // False, nothing done, when the store is the one held.
    bool setAssetStore(DocumentAssetStore *store);
    DocumentAssetStore *assetStore() const { return m_assetStore; }

    // A null port detaches. `canvas` is the plan's canvas when the port is
    // over one, else null.
    void attach(std::unique_ptr<SceneSourcePort> port, Canvas2DView *canvas);
    bool attached() const { return bool(m_object); }
    bool isSource(const QObject *object) const { return object && object == m_object; }
    // Null once the source is gone.
    SceneSourcePort *port() const { return m_object ? m_port.get() : nullptr; }
    QObject *sourceObject() const { return m_object; }
    Scene2DRenderer *renderer() const { return m_object ? m_renderer : nullptr; }
    Canvas2DView *canvas() const { return m_object ? m_canvas : nullptr; }
    // True when the source offers a select mode and is in it.
    bool inSelectMode() const;
    // Tells the source's renderer the record changed; a null id tells nothing.
    void touch(const UniqueId &id) const;

    // False, nothing done, when the tool is the one held.
    bool setTool(Tool *tool);
    Tool *tool() const { return m_tool; }

    // Every connection dropped, for a view that goes.
    void disconnectAll();

Q_SIGNALS:
    // From the document.
    void structureChanged();
    void committed();
    void announced(const VRO::UniqueId &id);
    void historyStepped();
    // The document went; it is no longer held.
    void documentGone();
    // From the source canvas.
    void contentChanged();
    void selectionChanged(const QList<VRO::DocumentObject *> &objects);
    void containerEditChanged();
    void numberingChanged();

private:
    void dropDocumentConnections();
    void dropSourceConnections();

    Document *m_document = nullptr;
    DocumentAssetStore *m_assetStore = nullptr;
    std::unique_ptr<SceneSourcePort> m_port;
    QPointer<QObject> m_object;
    Scene2DRenderer *m_renderer = nullptr;
    Canvas2DView *m_canvas = nullptr;
    Tool *m_tool = nullptr;
    QList<QMetaObject::Connection> m_documentConnections;
    QList<QMetaObject::Connection> m_sourceConnections;
};

} // namespace VRO
