#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace VRO {

class Document;
class DocumentObject;
class GeneralSceneDescription;
class PaperProperties;
class Scene;

// The document the window's views and signals are bound to, and the scene
// registry that follows its objects. A bind runs in one fixed order: the
// window settles and lets go of the outgoing document, the binder switches and wires
// the incoming one, tells documentChanged, then the window finishes.
class DocumentBinder : public QObject
{
    Q_OBJECT
public:
    struct Port
    {
        // Before the switch, the outgoing document still bound and wired:
        // ends what is half-made in it.
        std::function<void(Document *incoming)> settle;
        // Its signals no longer reach the binder: lets go of what must not
        // outlive it.
        std::function<void(Document *incoming)> release;
        // After documentChanged, with the document's first sheet (or null).
        std::function<void(Document *bound, PaperProperties *firstSheet)> bound;
        // The bound document's undo history moved.
        std::function<void()> historyChanged;
        // An object is about to leave the bound document; the registry
        // forgets it right after.
        std::function<void(DocumentObject *)> objectLeaving;
    };

    // The registry is a child of `sceneOwner`, so it outlives the views
    // that read it as the owner's children go.
    DocumentBinder(Port port, QObject *sceneOwner, QObject *parent = nullptr);
    ~DocumentBinder() override;

    void bind(Document *document);
    // The document bound to the window's views and signals.
    Document *bound() const { return boundDocument; }
    // Counts binds: deferred work checks it still applies.
    quint64 bindings() const { return bindCount; }
    // The bound document's project settings, found with its first sheet in
    // one walk as it binds.
    QObject *projectInfo() const { return boundProjectInfo.data(); }

    Scene *scene() const { return registry; }
    // The design's model space in the bound document, or null.
    GeneralSceneDescription *designContainer() const { return container; }
    void setDesignContainer(GeneralSceneDescription *space) { container = space; }
    // A new empty registry for the next document, told as null first; the
    // design container goes with the old one.
    void resetScene();
    // Tells sceneChanged with the registry as it stands.
    void announceScene();
    // What an object brings to the registry, and takes out of it.
    void registerObject(DocumentObject *object);
    void forgetObject(DocumentObject *object);

Q_SIGNALS:
    void documentChanged(VRO::Document *document);
    void sceneChanged(VRO::Scene *scene);

private:
    void connectDocument();

    Port port;
    QObject *sceneOwner;
    Document *boundDocument = nullptr;
    quint64 bindCount = 0;
    QPointer<QObject> boundProjectInfo;
    QList<QMetaObject::Connection> connections;
    Scene *registry = nullptr;
    GeneralSceneDescription *container = nullptr;
};

} // namespace VRO
