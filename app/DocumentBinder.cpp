/*
 * Switches the window from one document to the next and keeps the scene registry in step with the
 * bound document's objects. Binding replaces the signal connections, and from then on additions
 * and removals reach the registry by themselves. Objects already in the document are not
 * registered by a bind: the caller makes an empty registry with resetScene(), binds, passes the
 * existing objects to registerObject() and ends with announceScene().
 */
#include "app/DocumentBinder.h"

#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/Scene.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/organisation/ProceduralActor.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ProjectInfo.h"

namespace VRO {

DocumentBinder::DocumentBinder(Port port, QObject *sceneOwner, QObject *parent)
    : QObject(parent)
    , port(std::move(port))
    , sceneOwner(sceneOwner)
{
}

DocumentBinder::~DocumentBinder() = default;

// Null is a valid argument and unbinds: all the steps still run, with null passed on and nothing
// connected.
void DocumentBinder::bind(Document *doc)
{
    // Comes before the disconnect, so that a step rolled back here still updates the registry and
    // the history through the old connections.
    if (port.settle)
        port.settle(doc);
    for (const QMetaObject::Connection &connection : std::as_const(connections))
        disconnect(connection);
    connections.clear();
    if (port.release)
        port.release(doc);
    // Switched only after release, so bound() still answers the outgoing document inside both
    // callbacks above.
    boundDocument = doc;
    // Null binds count too: unbinding and then binding the next document raises this by two.
    ++bindCount;
    connectDocument();
    // One walk for the project settings and the first sheet: each walk over
    // a large drawing reads every object afresh.
    PaperProperties *firstSheet = nullptr;
    ProjectInfo *projectInfo = nullptr;
    if (doc) {
        // Static, so what it learnt about the classes it met serves later binds as well. The
        // string comparison of the type name then runs only for objects that pass this test.
        static ClassKinds<1> projectKind({&ProjectInfo::staticMetaObject});
        for (const auto &object : doc->objects()) {
            if (!firstSheet && object->typeName() == QLatin1String("PaperProperties"))
                firstSheet = qobject_cast<PaperProperties *>(object.get());
            else if (!projectInfo && projectKind.of(object.get())
                     && object->typeName() == QLatin1String("ProjectInfo"))
                projectInfo = static_cast<ProjectInfo *>(object.get());
            if (firstSheet && projectInfo)
                break;
        }
    }
    // Set before the signal, so listeners can already ask projectInfo(). It is a guarded pointer
    // and turns null if the object is deleted.
    boundProjectInfo = projectInfo;
    // The views and panels take it through the lifecycle observers.
    emit documentChanged(doc);
    if (port.bound)
        port.bound(doc, firstSheet);
}

void DocumentBinder::connectDocument()
{
    Document *doc = boundDocument;
    if (!doc)
        return;
    auto history = [this] {
        if (port.historyChanged)
            port.historyChanged();
    };
    // Direct connections run the handlers inside the document's own call. The removal handler
    // depends on it, because it reads the object while it still exists.
    connections << connect(doc, &Document::transactionCommitted, this, history, Qt::DirectConnection)
                << connect(doc, &Document::undone, this, history, Qt::DirectConnection)
                << connect(doc, &Document::redone, this, history, Qt::DirectConnection)
                << connect(doc, &Document::objectAdded, this, &DocumentBinder::registerObject, Qt::DirectConnection)
                << connect(
                       doc, &Document::bulkObjectsAdded, this,
                       [this](const QList<DocumentObject *> &objects) {
                           for (DocumentObject *object : objects)
                               registerObject(object);
                       },
                       Qt::DirectConnection)
                << connect(
                       doc, &Document::aboutToRemoveObject, this,
                       [this](DocumentObject *object) {
                           // Told first, while the registry still holds the object and its
                           // relations can be looked up.
                           if (port.objectLeaving)
                               port.objectLeaving(object);
                           forgetObject(object);
                       },
                       Qt::DirectConnection);
}

void DocumentBinder::resetScene()
{
    // Listeners must drop their pointers before the delete. While they do, scene() still answers
    // the old registry. The new one is not announced here, so that it can be filled first.
    emit sceneChanged(nullptr);
    delete registry;
    registry = new Scene();
    registry->setParent(sceneOwner);
    container = nullptr;
}

void DocumentBinder::announceScene()
{
    emit sceneChanged(registry);
}

// The exact type name picks the branch and the cast is unchecked, so a name must belong to its
// class. Other types are ignored, as is everything before the first resetScene(). A kind added
// here needs its counterpart in forgetObject().
void DocumentBinder::registerObject(DocumentObject *object)
{
    if (!registry || !object)
        return;
    const QString type = object->typeName();
    if (type == QLatin1String("Asset"))
        registry->registerAsset(static_cast<Asset *>(object));
    else if (type == QLatin1String("ProceduralActor"))
        registry->registerProceduralActor(static_cast<ProceduralActor *>(object));
    else if (type == QLatin1String("DesignLayer"))
        registry->addDesignLayer(static_cast<DesignLayer *>(object));
    else if (type == QLatin1String("ObjectType"))
        registry->registerObjectType(static_cast<ObjectType *>(object));
    else if (type == QLatin1String("Department"))
        registry->registerDepartment(static_cast<Department *>(object));
    else if (type == QLatin1String("Connection"))
        registry->registerConnection(static_cast<Connection *>(object));
}

// Must run while the object is still whole, since its type name is read to find the matching list.
void DocumentBinder::forgetObject(DocumentObject *object)
{
    if (!registry || !object)
        return;
    const QString type = object->typeName();
    if (type == QLatin1String("Asset"))
        registry->unregisterAsset(static_cast<Asset *>(object));
    else if (type == QLatin1String("ProceduralActor"))
        registry->unregisterProceduralActor(static_cast<ProceduralActor *>(object));
    else if (type == QLatin1String("DesignLayer"))
        registry->removeDesignLayer(static_cast<DesignLayer *>(object));
    else if (type == QLatin1String("ObjectType"))
        registry->unregisterObjectType(static_cast<ObjectType *>(object));
    else if (type == QLatin1String("Department"))
        registry->unregisterDepartment(static_cast<Department *>(object));
    else if (type == QLatin1String("Connection"))
        registry->unregisterConnection(static_cast<Connection *>(object));
}

} // namespace VRO
