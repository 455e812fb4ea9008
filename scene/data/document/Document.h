#pragma once

#include "scene/data/document/DependencyGraph.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/FlatIdMap.h"
#include "scene/data/document/UniqueId.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <array>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace VRO {

class Attribute;
class Transaction;

// The open drawing: owns its objects, indexes them by id, keeps the active
// organisation and container, the undo history and the saved view cameras.
class Document : public QObject
{
    Q_OBJECT

public:
    struct ViewState2D
    {
        double centerX = 0.0;
        double centerY = 0.0;
        double zoom = 1.0;
        double rotation = 0.0;
        bool valid = false;
    };
    struct ViewState3D
    {
        double targetX = 0.0;
        double targetY = 0.0;
        double targetZ = 0.0;
        double yaw = 45.0;
        double pitch = -35.264;
        double distance = 10000.0;
        bool ortho = false;
        bool valid = false;
    };
    struct FrameView
    {
        bool valid = false;
        bool is3D = false;
        bool hasCam = false;
        double cx = 0.0;
        double cy = 0.0;
        double zoom = 1.0;
        double rot = 0.0;
        double tx = 0.0;
        double ty = 0.0;
        double tz = 0.0;
        double yaw = 45.0;
        double pitch = -35.264;
        double dist = 10000.0;
        bool ortho = false;
    };

    // A stored object row this program cannot represent (a type name it does
    // not know, or a damaged one): kept as read, written back unchanged.
    struct UnreadObject
    {
        QVariant id;
        QVariant typeName;
        QVariant data;
    };

    explicit Document(QObject *parent = nullptr);
    ~Document() override;
    // Lets go of the objects as the destructor does, a few at a time, for
    // about `budgetNs` at most (a negative budget: all now): for a document
    // that nothing shows, binds or edits any more. True once none are left
    // (the destructor then has nothing more to do); nothing is signalled.
    bool releaseSome(qint64 budgetNs);

    // --- objects
    DocumentObject *addObject(std::unique_ptr<DocumentObject> object);
    // A new T filed into the active container, or given the (active) design
    // layer, object type and department.
    template <typename T>
    T *addObject(DocumentObject *designLayer = nullptr, DocumentObject *objectType = nullptr);
    // Room for `count` objects in all, before adding many at once.
    void reserveObjects(size_t count);
    void removeObject(const UniqueId &id);
    void removeObjects(const QList<UniqueId> &ids);
    DocumentObject *objectById(const UniqueId &id) const;
    const std::vector<std::unique_ptr<DocumentObject>> &objects() const { return m_objects; }
    DependencyGraph &dependencyGraph() { return m_graph; }
    const DependencyGraph &dependencyGraph() const { return m_graph; }
    void registerLinkDependencies();
    // Ends a deferred registration with the links of every object gathered
    // elsewhere as (owner, target) pairs, blocks and pairs in the order
    // registerLinkDependencies() walks them (see Attribute::appendLinkTargets):
    // the same graph, with no object read.
    using LinkEdge = DependencyGraph::Edge;
    void registerLinkEdges(const std::vector<std::vector<LinkEdge>> &blocks);
    // Keeps such gathered links for the deferred registration, their graph
    // built meanwhile off this thread; the registration takes it instead of
    // walking the objects unless the graph changed meanwhile.
    void keepLinkEdges(std::vector<std::vector<LinkEdge>> blocks);
    void recomputeFrom(DocumentObject *object);
    const std::vector<UnreadObject> &unreadObjects() const { return m_unreadObjects; }
    void setUnreadObjects(std::vector<UnreadObject> rows) { m_unreadObjects = std::move(rows); }
    void beginBulkAdd();
    void endBulkAdd();

    // --- containers
    DocumentObject *activeContainer() const { return m_activeContainer; }
    void setActiveContainer(DocumentObject *container);
    void addToActiveContainer(DocumentObject *object);
    DocumentObject *containerOf(const DocumentObject *object) const;
    // Ends a deferred link registration before the graph is read, so a
    // query made while a file is being opened sees every link of it.
    void settleLinkDependencies() const;
    void detachFromContainers(DocumentObject *object);

    // --- active organisation
    DocumentObject *activeDesignLayer() const { return m_activeDesignLayer; }
    DocumentObject *activeObjectType() const { return m_activeObjectType; }
    DocumentObject *activeDepartment() const { return m_activeDepartment; }
    void setActiveDesignLayer(DocumentObject *layer);
    void setActiveObjectType(DocumentObject *type);
    void setActiveDepartment(DocumentObject *department);

    // --- organisation objects (defined with the organisation code)
    void applyDesignLayerAndObjectType(DocumentObject *object, DocumentObject *designLayer,
                                       DocumentObject *objectType);
    void applyActiveDepartment(DocumentObject *object);
    DocumentObject *addDesignLayer(const QString &name);
    DocumentObject *addObjectType(const QString &name);
    DocumentObject *addDepartment(const QString &name);
    DocumentObject *addObjectTypePath(const QString &path, DocumentObject *parent);
    DocumentObject *findObjectTypeChild(DocumentObject *parent, const QString &name) const;
    void renameDesignLayer(DocumentObject *object, const QString &name);
    void renameObjectType(DocumentObject *object, const QString &name);
    void renameDepartment(DocumentObject *object, const QString &name);
    void removeDesignLayer(DocumentObject *object);
    void removeObjectType(DocumentObject *object);
    void removeDepartment(DocumentObject *object);

    // --- modified flag and saved view state
    bool isModified() const { return m_modified; }
    // Grows with every change of an attribute and every object added or
    // removed, saved or not: what caches of live geometry are keyed by.
    quint64 changeSerial() const { return m_changeSerial; }
    void setModified(bool modified);
    const ViewState2D &viewState2D() const { return m_viewState2D; }
    void setViewState2D(const ViewState2D &state) { m_viewState2D = state; }
    const ViewState3D &viewState3D() const { return m_viewState3D; }
    void setViewState3D(const ViewState3D &state) { m_viewState3D = state; }
    int viewRenderMode() const { return m_viewRenderMode; }
    void setViewRenderMode(int mode) { m_viewRenderMode = mode; }
    int splitLayout() const { return m_splitLayout; }
    void setSplitLayout(int layout) { m_splitLayout = layout; }
    FrameView frameView(int slot) const;
    void setFrameView(int slot, const FrameView &view);
    static FrameView defaultFrameView(int slot);

    // --- hooks called by attributes
    void signalAttributeChanged(Attribute *attribute);
    void recordAttributeSnapshot(Attribute *attribute);

    bool isUndoSuppressed() const { return m_undoSuppressed; }
    void setUndoSuppressed(bool suppressed) { m_undoSuppressed = suppressed; }
    bool linkDependenciesDeferred() const { return m_linkDependenciesDeferred; }
    void setLinkDependenciesDeferred(bool deferred) { m_linkDependenciesDeferred = deferred; }
    bool isBulkAdding() const { return m_bulkAdding; }

    // --- transactions
    void openTransaction(const QString &name);
    void commitTransaction();
    // Restores the prior attribute values only; created objects stay and
    // deleted ones stay deleted.
    void abortTransaction();
    // Undoes the whole open transaction (values, creations and deletions) and
    // drops it, leaving both stacks alone.
    void rollbackTransaction();
    void discardTransaction();
    bool reopenLastTransaction();
    // Sets the open transaction aside (null when none is open), so that a
    // nested step can be recorded and rolled back on its own.
    std::unique_ptr<Transaction> takeActiveTransaction();
    // Makes `outer` the open transaction again, after it has taken in what
    // the transaction open now recorded.
    void resumeTransaction(std::unique_ptr<Transaction> outer);
    bool discardIfNoNetChange();
    bool recordExistingCreation(const UniqueId &id);
    bool hasActiveTransaction() const { return m_activeTransaction != nullptr; }
    const Transaction *activeTransaction() const { return m_activeTransaction.get(); }

    // --- undo and redo
    void undo();
    void redo();
    bool canUndo() const { return !m_undoStack.empty(); }
    bool canRedo() const { return !m_redoStack.empty(); }
    QString undoText() const;
    QString redoText() const;
    QStringList undoStackNames() const;
    QStringList redoStackNames() const;
    const Transaction *undoTransactionAt(int index) const;
    const Transaction *redoTransactionAt(int index) const;
    int maxUndoDepth() const { return m_maxUndoDepth; }
    void setMaxUndoDepth(int depth);
    void pushUndoTransaction(std::unique_ptr<Transaction> transaction);
    void pushRedoTransaction(std::unique_ptr<Transaction> transaction);
    void clearRedos();
    void clearUndos();

signals:
    void transactionOpened(const QString &name);
    void transactionCommitted();
    void transactionAborted();
    void undone(const QString &name);
    void redone(const QString &name);
    void objectAdded(VRO::DocumentObject *object);
    void bulkObjectsAdded(const QList<VRO::DocumentObject *> &objects);
    // After the removal is recorded, before the object goes.
    void aboutToRemoveObject(VRO::DocumentObject *object);
    void objectRemoved(const VRO::UniqueId &id);
    void documentModified(bool modified);
    void activeDesignLayerChanged(VRO::DocumentObject *layer);
    void activeObjectTypeChanged(VRO::DocumentObject *type);
    void activeDepartmentChanged(VRO::DocumentObject *department);
    void activeContainerChanged(VRO::DocumentObject *container);
    // The two below come after the fourteen above, whose indices listeners
    // may rely on.
    // Before a removal (undo and redo taking objects away among them) reads
    // the object's state for the history: a listener showing a value it has
    // not applied puts the object's own value back here.
    void aboutToRecordRemoval(VRO::DocumentObject *object);
    // A change one of its objects announced, after its objectChanged: a view
    // of every object listens here once instead of connecting to each.
    void objectChangeAnnounced(VRO::DocumentObject *object);

private:
    enum class Direction { Undo, Redo };

    void markModified();
    void eraseObjectsFromList(const std::unordered_set<UniqueId> &ids);
    void enforceUndoDepthLimit();
    void clearActivePointersFor(DocumentObject *object);
    // What removing one object does to links, the undo record and the id map.
    void unlinkForRemoval(const UniqueId &id, DocumentObject *object);
    std::vector<DocumentObject *> referrersOf(const DocumentObject *object) const;
    void clearReferencesTo(DocumentObject *object, const std::vector<DocumentObject *> &referrers);
    void unresolveReferrers(DocumentObject *object, const std::vector<DocumentObject *> &referrers);
    void resolveWaitingReferrers(const UniqueId &id);
    void applyEntry(const Transaction &entry, Transaction &inverse, Direction direction);

    std::vector<std::unique_ptr<DocumentObject>> m_objects;
    // How far releaseSome has come through m_objects; -1 before it began.
    qsizetype m_releasedUpTo = -1;
    std::vector<UnreadObject> m_unreadObjects;
    // Flat: a bulk add of many objects allocates nothing per object.
    FlatIdMap<DocumentObject *> m_objectsById;
    std::vector<std::unique_ptr<Transaction>> m_undoStack;
    std::vector<std::unique_ptr<Transaction>> m_redoStack;
    std::unique_ptr<Transaction> m_activeTransaction;
    int m_maxUndoDepth = 50;
    bool m_modified = false;
    quint64 m_changeSerial = 0;
    ViewState2D m_viewState2D;
    ViewState3D m_viewState3D;
    int m_viewRenderMode = 1;
    std::array<FrameView, 4> m_frameViews{};
    int m_splitLayout = 1;
    bool m_undoSuppressed = false;
    bool m_linkDependenciesDeferred = false;
    bool m_bulkAdding = false;
    QList<DocumentObject *> m_pendingBulkObjects;
    DependencyGraph m_graph;
    // The graph of the links kept as the file was read, built meanwhile
    // off this thread.
    struct KeptLinkGraph;
    std::unique_ptr<KeptLinkGraph> m_keptLinkGraph;
    std::uint64_t m_keptLinkEdgesAt = 0;
    DocumentObject *m_activeDesignLayer = nullptr;
    DocumentObject *m_activeObjectType = nullptr;
    DocumentObject *m_activeDepartment = nullptr;
    DocumentObject *m_activeContainer = nullptr;
    // Objects whose links were left unresolved because the object they point
    // at left without the referrers being told (undo, redo, suppressed
    // removal); re-resolved when that object comes back.
    std::unordered_map<UniqueId, std::vector<UniqueId>> m_waitingReferrers;
};

template <typename T>
T *Document::addObject(DocumentObject *designLayer, DocumentObject *objectType)
{
    auto owned = std::make_unique<T>();
    T *object = owned.get();
    object->setOwnerDocument(this);
    addToActiveContainer(object);
    addObject(std::unique_ptr<DocumentObject>(std::move(owned)));
    DocumentObject *container = m_activeContainer;
    if (container && !container->usesDesignOrganization() && container->containsMember(object)) {
        object->onAssignedToContainer();
        return object;
    }
    applyDesignLayerAndObjectType(object, designLayer, objectType);
    applyActiveDepartment(object);
    return object;
}

} // namespace VRO
