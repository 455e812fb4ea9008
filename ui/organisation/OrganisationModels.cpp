/*
 * Feeds Qt views with the scene's organisation objects: design layers and departments as flat
 * lists, object types as a tree. setScene fills the rows from the scene's registry, and
 * setDocument connects the signals that keep them up to date as objects come and go. Edits are
 * written to the objects inside a document transaction, and each object's objectChanged then
 * brings its row up to date. In both models a higher StackOrder stands nearer the top. Structural
 * changes are bracketed by Qt's begin and end calls, so views and persistent indexes stay in step.
 */
#include "ui/organisation/OrganisationModels.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/Scene.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"

#include <algorithm>

namespace VRO {

namespace {

// Rows accept drops as well as drags; an invalid index, meaning the empty area of the view, gets
// only the drop flag in flags().
constexpr Qt::ItemFlags kRowFlags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
                                    | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;

QVariant addressOf(const void *object)
{
    // The pointer travels as a plain 64-bit number, going through quintptr so the cast is valid at
    // either pointer size. It keeps nothing alive, so it is good only as long as the object
    // exists.
    return QVariant::fromValue<quint64>(static_cast<quint64>(reinterpret_cast<quintptr>(object)));
}

// Shared by the lists and the tree: the three document signals, rebound
// only when the document really changes.
template <typename Model>
void bindDocumentSignals(Model *model, Document *&bound, Document *document,
                         std::vector<QMetaObject::Connection> &connections)
{
    // Binding the same document again must not add a second set of connections, or each signal
    // would be handled twice.
    if (bound == document)
        return;
    for (const QMetaObject::Connection &connection : connections)
        QObject::disconnect(connection);
    connections.clear();
    bound = document;
    if (!document)
        return;
    connections.push_back(QObject::connect(document, &Document::objectAdded, model, &Model::onObjectAdded));
    // Bulk additions arrive as one signal and are replayed one by one, so they take the same path
    // as single ones.
    connections.push_back(QObject::connect(document, &Document::bulkObjectsAdded, model,
                                           [model](const QList<DocumentObject *> &objects) {
                                               for (DocumentObject *object : objects)
                                                   model->onObjectAdded(object);
                                           }));
    connections.push_back(
        QObject::connect(document, &Document::aboutToRemoveObject, model, &Model::onObjectAboutToBeRemoved));
    // A document that goes without removing its objects first takes the
    // rows with it.
    connections.push_back(QObject::connect(document, &QObject::destroyed, model, [model, &bound] {
        // Cleared first, so nothing run by the reset can reach the dying document through the
        // model.
        bound = nullptr;
        model->forgetRows();
    }));
}

// Trimmed, non-blank and different from the current name, or empty.
QString acceptableName(const QVariant &value, const QString &current)
{
    const QString name = value.toString().trimmed();
    // An unchanged name counts as unacceptable, which spares the undo history an empty step: "
    // Walls " typed over "Walls" gives an empty result.
    return name.isEmpty() || name == current ? QString() : name;
}

} // namespace

// ---------------------------------------------------------------- lists

OrganisationListModel::OrganisationListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

// Qt drops the row connections itself; the row objects may be gone already.
OrganisationListModel::~OrganisationListModel() = default;

void OrganisationListModel::forgetRows()
{
    // Does not touch the row objects, which may already be destroyed when the document goes; it
    // only drops the pointers.
    beginResetModel();
    rows.clear();
    endResetModel();
}

void OrganisationListModel::setDocument(Document *document)
{
    bindDocumentSignals(this, boundDocument, document, documentConnections);
}

void OrganisationListModel::setScene(Scene *scene)
{
    beginResetModel();
    // The old rows are disconnected while the list still holds them; after the clear there would
    // be no way to find them.
    disconnectRows();
    boundScene = scene;
    rows.clear();
    if (scene) {
        rows = registry(scene);
        // The sort is stable, so objects with equal StackOrder keep the order of the registry.
        std::stable_sort(rows.begin(), rows.end(), [this](const DocumentObject *a, const DocumentObject *b) {
            return stackOrderOf(a) > stackOrderOf(b);
        });
        for (DocumentObject *object : rows)
            connectRow(object);
    }
    endResetModel();
}

void OrganisationListModel::connectRow(DocumentObject *object)
{
    connect(object, &DocumentObject::objectChanged, this, &OrganisationListModel::onRowChanged);
}

void OrganisationListModel::disconnectRows()
{
    // Removes every connection from the object to this model, and leaves other listeners alone.
    for (DocumentObject *object : rows)
        disconnect(object, nullptr, this, nullptr);
}

int OrganisationListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a list row, and list rows have no children.
    return parent.isValid() ? 0 : int(rows.size());
}

DocumentObject *OrganisationListModel::objectAt(int row) const
{
    return row >= 0 && row < int(rows.size()) ? rows[size_t(row)] : nullptr;
}

QVariant OrganisationListModel::data(const QModelIndex &index, int role) const
{
    // Indexes below the top level and rows out of range yield an empty value instead of an access
    // past the end.
    const DocumentObject *object = index.isValid() && !index.parent().isValid() ? objectAt(index.row()) : nullptr;
    if (!object)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case NameRole:
        return nameOf(object);
    case VisibilityRole:
        return visibilityOf(object);
    case ObjectRole:
        return addressOf(object);
    default:
        // Roles the base does not know go to the subclass, whose default answer is an empty value.
        return extraRole(object, role);
    }
}

QVariant OrganisationListModel::extraRole(const DocumentObject *, int) const
{
    return {};
}

Qt::ItemFlags OrganisationListModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? kRowFlags : Qt::ItemIsDropEnabled;
}

Qt::DropActions OrganisationListModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

bool OrganisationListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    DocumentObject *object = index.isValid() ? objectAt(index.row()) : nullptr;
    if (role != Qt::EditRole || !boundDocument || !object)
        return false;
    const QString name = acceptableName(value, nameOf(object));
    if (name.isEmpty())
        return false;
    boundDocument->openTransaction(renameLabel());
    setNameOf(object, name);
    boundDocument->commitTransaction();
    return true;
}

bool OrganisationListModel::moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                                     const QModelIndex &destinationParent, int destinationChild)
{
    const int n = int(rows.size());
    if (sourceParent.isValid() || destinationParent.isValid() || count != 1)
        return false;
    // destinationChild is a gap between rows, from 0 to n. The gaps just before and just after the
    // row would leave it where it is, and Qt refuses such moves.
    if (sourceRow < 0 || destinationChild < 0 || sourceRow >= n || destinationChild > n
        || destinationChild == sourceRow || destinationChild == sourceRow + 1)
        return false;
    if (!beginMoveRows({}, sourceRow, sourceRow, {}, destinationChild))
        return false;
    DocumentObject *moved = rows[size_t(sourceRow)];
    rows.erase(rows.begin() + sourceRow);
    // The gap was counted before the erase, so a move downwards shifts it by one. Moving row 0 to
    // gap 3 in A B C D erases A and inserts it at 2, giving B C A D.
    rows.insert(rows.begin() + (sourceRow < destinationChild ? destinationChild - 1 : destinationChild), moved);
    endMoveRows();
    writeStackOrder();
    return true;
}

void OrganisationListModel::writeStackOrder()
{
    if (!boundDocument)
        return;
    // While the numbers are being written the list can look unsorted, and onRowChanged would then
    // resort it by half-written values and undo the move. The flag holds that back; it must be
    // cleared after the commit, so that changes announced there are covered too.
    writingStackOrder = true;
    boundDocument->openTransaction(reorderLabel());
    const int n = int(rows.size());
    for (int i = 0; i < n; ++i)
        if (stackOrderOf(rows[size_t(i)]) != n - 1 - i)
            setStackOrderOf(rows[size_t(i)], n - 1 - i);
    boundDocument->commitTransaction();
    writingStackOrder = false;
}

int OrganisationListModel::rowOf(const DocumentObject *object) const
{
    const auto it = std::find(rows.begin(), rows.end(), object);
    return it == rows.end() ? -1 : int(it - rows.begin());
}

int OrganisationListModel::sortedInsertRow(const DocumentObject *object) const
{
    const int order = stackOrderOf(object);
    // Finds the first row whose order is not above the new one, so a newcomer goes before its
    // equals. With 5, 3, 3, 1 in the list, a new 3 lands in row 1. The result is right only while
    // the list is sorted.
    for (size_t i = 0; i < rows.size(); ++i)
        if (stackOrderOf(rows[i]) <= order)
            return int(i);
    return int(rows.size());
}

bool OrganisationListModel::isSorted() const
{
    for (size_t i = 1; i < rows.size(); ++i)
        if (stackOrderOf(rows[i]) > stackOrderOf(rows[i - 1]))
            return false;
    return true;
}

void OrganisationListModel::resort()
{
    emit layoutAboutToBeChanged();
    const QModelIndexList persistent = persistentIndexList();
    // Persistent indexes know only their old row numbers, so the old order is kept to find which
    // object each one meant.
    const std::vector<DocumentObject *> before = rows;
    std::stable_sort(rows.begin(), rows.end(), [this](const DocumentObject *a, const DocumentObject *b) {
        return stackOrderOf(a) > stackOrderOf(b);
    });
    for (const QModelIndex &index : persistent) {
        if (index.row() < 0 || index.row() >= int(before.size()))
            continue;
        // Each index follows its object: if the object in row 2 has moved to the top, its index
        // now points to row 0. Selections and open editors depend on this.
        changePersistentIndex(index, createIndex(rowOf(before[size_t(index.row())]), index.column()));
    }
    emit layoutChanged();
}

void OrganisationListModel::onObjectAdded(DocumentObject *object)
{
    // The row check ignores an object that is already listed, for instance one that setScene took
    // from the registry.
    if (!object || !accepts(object) || rowOf(object) >= 0)
        return;
    const int row = sortedInsertRow(object);
    beginInsertRows({}, row, row);
    rows.insert(rows.begin() + row, object);
    endInsertRows();
    // Connected after the insertion, so a change signal always finds the object's row.
    connectRow(object);
}

void OrganisationListModel::onObjectAboutToBeRemoved(DocumentObject *object)
{
    const int row = object && accepts(object) ? rowOf(object) : -1;
    if (row < 0)
        return;
    disconnect(object, nullptr, this, nullptr);
    beginRemoveRows({}, row, row);
    rows.erase(rows.begin() + row);
    endRemoveRows();
}

void OrganisationListModel::onRowChanged()
{
    // Relies on sender(), so this slot works only when called through a signal connection; a
    // direct call finds no object and returns.
    auto *object = qobject_cast<DocumentObject *>(sender());
    const int row = object ? rowOf(object) : -1;
    if (row < 0)
        return;
    // A change of StackOrder from elsewhere, such as undo, shows up here as a broken order and
    // moves the rows.
    if (!writingStackOrder && !isSorted()) {
        resort();
        return;
    }
    const QModelIndex changed = index(row);
    // The empty role list tells views that any role may have changed.
    emit dataChanged(changed, changed, {});
}

DesignLayerListModel::DesignLayerListModel(QObject *parent)
    : TypedListModel(parent)
{
}


std::vector<DocumentObject *> DesignLayerListModel::registry(const Scene *scene) const
{
    // Copies the typed pointers as base pointers in registry order; setScene does the sorting.
    return {scene->designLayers().begin(), scene->designLayers().end()};
}



QVariant DesignLayerListModel::extraRole(const DocumentObject *object, int role) const
{
    // The unchecked cast holds only as long as the rows are design layers, so registry() and
    // accepts() must let nothing else in.
    const auto *layer = static_cast<const DesignLayer *>(object);
    if (role == LockedRole)
        return layer->isLocked();
    if (role == StackOrderRole)
        return layer->stackOrder();
    return {};
}




QString DesignLayerListModel::renameLabel() const
{
    return tr("Rename Design Layer");
}

QString DesignLayerListModel::reorderLabel() const
{
    return tr("Reorder Design Layer");
}

DepartmentListModel::DepartmentListModel(QObject *parent)
    : TypedListModel(parent)
{
}


std::vector<DocumentObject *> DepartmentListModel::registry(const Scene *scene) const
{
    return {scene->departments().begin(), scene->departments().end()};
}






QString DepartmentListModel::renameLabel() const
{
    return tr("Rename Department");
}

QString DepartmentListModel::reorderLabel() const
{
    return tr("Reorder Department");
}

// ----------------------------------------------------------------- tree

namespace {

// Sibling order: StackOrder descending, then identifier ascending.
bool siblingBefore(const ObjectType *a, const ObjectType *b)
{
    if (a->stackOrder() != b->stackOrder())
        return a->stackOrder() > b->stackOrder();
    // The identifier breaks ties, so siblings with equal StackOrder have a fixed order that does
    // not depend on when they were added.
    return a->id() < b->id();
}

} // namespace

ObjectTypeTreeModel::ObjectTypeTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
    , root(std::make_unique<Node>())
{
}

ObjectTypeTreeModel::~ObjectTypeTreeModel() = default;

void ObjectTypeTreeModel::forgetRows()
{
    beginResetModel();
    nodes.clear();
    // Replacing the root destroys the whole tree, since each node owns its children. The lookup is
    // emptied first because it holds plain pointers to those nodes.
    root = std::make_unique<Node>();
    endResetModel();
}

void ObjectTypeTreeModel::setDocument(Document *document)
{
    bindDocumentSignals(this, boundDocument, document, documentConnections);
}

void ObjectTypeTreeModel::setScene(Scene *scene)
{
    boundScene = scene;
    rebuild();
}

void ObjectTypeTreeModel::connectType(ObjectType *type)
{
    connect(type, &DocumentObject::objectChanged, this, &ObjectTypeTreeModel::onObjectTypeChanged);
}

void ObjectTypeTreeModel::disconnectObjectTypes()
{
    for (auto it = nodes.cbegin(); it != nodes.cend(); ++it)
        disconnect(it.key(), nullptr, this, nullptr);
}

void ObjectTypeTreeModel::rebuild()
{
    beginResetModel();
    // Uses the keys of the lookup, so it has to run before the lookup is cleared.
    disconnectObjectTypes();
    nodes.clear();
    root = std::make_unique<Node>();
    if (boundScene) {
        const std::vector<ObjectType *> registered(boundScene->objectTypes().begin(),
                                                   boundScene->objectTypes().end());
        for (ObjectType *type : ObjectType::flattenedHierarchy(registered)) {
            if (nodes.contains(type))
                continue;
            // Falls back to the root when the parent is null or has no node yet. A child therefore
            // gets its proper place only if its parent comes earlier in the list.
            Node *parent = nodes.value(type->parentType(), root.get());
            auto node = std::make_unique<Node>();
            node->type = type;
            node->parent = parent;
            nodes.insert(type, node.get());
            parent->children.push_back(std::move(node));
            connectType(type);
        }
    }
    endResetModel();
}

ObjectTypeTreeModel::Node *ObjectTypeTreeModel::nodeFor(const ObjectType *type) const
{
    return type ? nodes.value(type, nullptr) : nullptr;
}

ObjectTypeTreeModel::Node *ObjectTypeTreeModel::nodeForIndex(const QModelIndex &index) const
{
    // An invalid index stands for the root, as Qt uses it for the parent of top-level rows. The
    // internal pointer is a Node, so the index must come from this model.
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : root.get();
}

int ObjectTypeTreeModel::rowOfNode(const Node *node) const
{
    // The root has no parent and gives -1, which indexForNode turns into the invalid index Qt
    // expects for it.
    if (!node || !node->parent)
        return -1;
    const auto &siblings = node->parent->children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node)
            return int(i);
    return -1;
}

QModelIndex ObjectTypeTreeModel::indexForNode(Node *node) const
{
    // The row is searched afresh on each call, because nodes do not store it and moves shift it.
    const int row = rowOfNode(node);
    return row < 0 ? QModelIndex() : createIndex(row, 0, node);
}

QModelIndex ObjectTypeTreeModel::indexOf(const ObjectType *type) const
{
    return indexForNode(nodeFor(type));
}

QModelIndex ObjectTypeTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *parentNode = nodeForIndex(parent);
    if (column != 0 || row < 0 || row >= int(parentNode->children.size()))
        return {};
    return createIndex(row, 0, parentNode->children[size_t(row)].get());
}

QModelIndex ObjectTypeTreeModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    return indexForNode(static_cast<Node *>(index.internalPointer())->parent);
}

int ObjectTypeTreeModel::rowCount(const QModelIndex &parent) const
{
    // In Qt's tree convention only column 0 has children.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(nodeForIndex(parent)->children.size());
}

int ObjectTypeTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant ObjectTypeTreeModel::data(const QModelIndex &index, int role) const
{
    const Node *node = index.isValid() ? nodeForIndex(index) : nullptr;
    const ObjectType *type = node ? node->type : nullptr;
    if (!type)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case NameRole:
        return type->name();
    case VisibilityRole:
        return type->visibility();
    case ObjectRole:
        return addressOf(type);
    case AncestorVisibilityRole:
        return type->ancestorVisibility();
    default:
        return {};
    }
}

Qt::ItemFlags ObjectTypeTreeModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? kRowFlags : Qt::ItemIsDropEnabled;
}

Qt::DropActions ObjectTypeTreeModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

// Returns a gap in the parent's present child list. `skip` names a node already in that list whose
// own order may be out of date: it is counted but not compared. If siblings had 3, 2, 1 and the
// first drops to 0, it is passed over, 2 and 1 stand before 0, and the result is gap 3.
int ObjectTypeTreeModel::sortedInsertRow(const Node *parent, const ObjectType *type, const Node *skip) const
{
    int passed = 0;
    for (const auto &child : parent->children) {
        if (child.get() == skip) {
            ++passed;
            continue;
        }
        if (!siblingBefore(child->type, type))
            break;
        ++passed;
    }
    return passed;
}

void ObjectTypeTreeModel::emitSubtreeDataChanged(Node *node)
{
    // The root has no index of its own, so only its children are reported.
    if (node != root.get()) {
        const QModelIndex changed = indexForNode(node);
        emit dataChanged(changed, changed, {});
    }
    // Descendants are reported too, because their ancestor visibility depends on this node's type.
    for (const auto &child : node->children)
        emitSubtreeDataChanged(child.get());
}

ObjectTypeTreeModel::Node *ObjectTypeTreeModel::targetParentFor(const ObjectType *type) const
{
    // A null parent type, and one without a node yet, both give null here and end at the root.
    Node *parent = nodeFor(type->parentType());
    // A corrupt parent chain (a cycle) must not put a node under its own
    // subtree: such a type is shown at the top level instead.
    for (Node *walk = parent; walk; walk = walk->parent)
        if (walk->type == type)
            return root.get();
    return parent ? parent : root.get();
}

void ObjectTypeTreeModel::onObjectAdded(DocumentObject *object)
{
    auto *type = dynamic_cast<ObjectType *>(object);
    if (!type || nodes.contains(type))
        return;
    Node *parent = targetParentFor(type);
    const int row = sortedInsertRow(parent, type, nullptr);
    beginInsertRows(indexForNode(parent), row, row);
    auto node = std::make_unique<Node>();
    node->type = type;
    node->parent = parent;
    // The node lives on the heap, so this pointer stays valid when the owning unique_ptr moves
    // between child lists.
    nodes.insert(type, node.get());
    parent->children.insert(parent->children.begin() + row, std::move(node));
    endInsertRows();
    connectType(type);
    // Children that arrived first (a bulk add, or undo bringing a removed
    // parent back after its children's links) join it now.
    std::vector<Node *> waiting;
    // Only the top level is searched, since that is where targetParentFor puts a type whose parent
    // is unknown. The matches are collected first because placeNode changes root->children, which
    // would break the running loop.
    for (const auto &top : root->children)
        if (top->type != type && top->type->parentType() == type)
            waiting.push_back(top.get());
    for (Node *child : waiting)
        placeNode(child);
}

void ObjectTypeTreeModel::onObjectAboutToBeRemoved(DocumentObject *object)
{
    auto *type = dynamic_cast<ObjectType *>(object);
    Node *node = nodeFor(type);
    if (!node)
        return;
    disconnect(type, nullptr, this, nullptr);
    Node *up = node->parent;
    // The children move up one level before the node goes; otherwise they would be destroyed with
    // it and the lookup would keep dangling pointers. Taking the last child each time leaves the
    // rows of the others unchanged.
    while (!node->children.empty()) {
        const int from = int(node->children.size()) - 1;
        Node *child = node->children.back().get();
        const int to = sortedInsertRow(up, child->type, nullptr);
        // Both parent indexes are worked out anew in each round, because a child inserted above
        // the node shifts the node's own row.
        beginMoveRows(indexForNode(node), from, from, indexForNode(up), to);
        std::unique_ptr<Node> owned = std::move(node->children.back());
        node->children.pop_back();
        owned->parent = up;
        up->children.insert(up->children.begin() + to, std::move(owned));
        endMoveRows();
    }
    // Read after the loop for the same reason: the node may no longer be in its first row.
    const int row = rowOfNode(node);
    beginRemoveRows(indexForNode(up), row, row);
    nodes.remove(type);
    up->children.erase(up->children.begin() + row);
    endRemoveRows();
}

void ObjectTypeTreeModel::onObjectTypeChanged()
{
    Node *node = nodeFor(qobject_cast<ObjectType *>(sender()));
    if (!node)
        return;
    // Placed first, so the data changes below are reported with the node's final indexes.
    placeNode(node);
    emitSubtreeDataChanged(node);
}

void ObjectTypeTreeModel::placeNode(Node *node)
{
    ObjectType *type = node->type;
    Node *target = targetParentFor(type);
    const int row = rowOfNode(node);
    // The parent has changed, so the node moves to another child list and its whole subtree goes
    // with it. No correction of `to` is needed, as the erase happens in a different list.
    if (target != node->parent) {
        const int to = sortedInsertRow(target, type, nullptr);
        if (beginMoveRows(indexForNode(node->parent), row, row, indexForNode(target), to)) {
            Node *from = node->parent;
            std::unique_ptr<Node> owned = std::move(from->children[size_t(row)]);
            from->children.erase(from->children.begin() + row);
            owned->parent = target;
            target->children.insert(target->children.begin() + to, std::move(owned));
            endMoveRows();
        }
        return;
    }
    const int to = sortedInsertRow(node->parent, type, node);
    // The gaps on either side of the node both mean it already stands in its place, and Qt would
    // refuse the move.
    if (to == row || to == row + 1)
        return;
    const QModelIndex parentIndex = indexForNode(node->parent);
    if (beginMoveRows(parentIndex, row, row, parentIndex, to)) {
        auto &siblings = node->parent->children;
        std::unique_ptr<Node> owned = std::move(siblings[size_t(row)]);
        siblings.erase(siblings.begin() + row);
        // The gap was counted with the node still in the list. In the example of gap 3 for row 0,
        // the erase shifts it and the node goes in at 2.
        siblings.insert(siblings.begin() + (row < to ? to - 1 : to), std::move(owned));
        endMoveRows();
    }
}

bool ObjectTypeTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Node *node = index.isValid() ? nodeForIndex(index) : nullptr;
    if (role != Qt::EditRole || !boundDocument || !node || !node->type)
        return false;
    ObjectType *type = node->type;
    const QString name = acceptableName(value, type->name());
    if (name.isEmpty())
        return false;
    // A name must be unique among siblings, compared exactly; the same name under another parent
    // is accepted. Without a scene this check is skipped.
    if (boundScene) {
        for (const ObjectType *other : boundScene->objectTypes())
            if (other != type && other->parentType() == type->parentType() && other->name() == name)
                return false;
    }
    boundDocument->openTransaction(tr("Rename Object Type"));
    type->setName(name);
    boundDocument->commitTransaction();
    return true;
}

bool ObjectTypeTreeModel::reparent(ObjectType *type, ObjectType *newParent)
{
    // Refuses a parent that is the type itself or one of its descendants, as either would close a
    // cycle. A null parent is valid and makes the type top level.
    if (!type || newParent == type || !boundDocument || newParent == type->parentType()
        || (newParent && type->isAncestorOf(newParent)))
        return false;
    boundDocument->openTransaction(tr("Re-parent Object Type"));
    // Only the link is written here; the tree row is moved by placeNode once the type reports its
    // change.
    type->parentLink().setLink(newParent);
    boundDocument->commitTransaction();
    return true;
}

bool ObjectTypeTreeModel::moveRelative(ObjectType *type, ObjectType *anchor, bool after)
{
    if (!boundDocument || !boundScene || !type || !anchor || type == anchor)
        return false;
    ObjectType *newParent = anchor->parentType();
    // Dropping beside an anchor takes on the anchor's parent, so the cycle check is made against
    // that parent and not the anchor.
    if (newParent == type || (newParent && type->isAncestorOf(newParent)))
        return false;
    std::vector<ObjectType *> group;
    for (ObjectType *other : boundScene->objectTypes())
        if (other != type && other->parentType() == newParent)
            group.push_back(other);
    // In the order the tree shows them, so siblings that were not dragged
    // keep their places.
    std::stable_sort(group.begin(), group.end(), siblingBefore);
    auto at = std::find(group.begin(), group.end(), anchor);
    // Happens when the anchor is not among the scene's object types.
    if (at == group.end())
        return false;
    group.insert(after ? at + 1 : at, type);
    boundDocument->openTransaction(tr("Reorder Object Type"));
    // The new parent and the new order share one transaction, so a single undo reverts both.
    if (type->parentType() != newParent)
        type->parentLink().setLink(newParent);
    const int n = int(group.size());
    for (int i = 0; i < n; ++i)
        if (group[size_t(i)]->stackOrder() != n - 1 - i)
            group[size_t(i)]->setStackOrder(n - 1 - i);
    boundDocument->commitTransaction();
    return true;
}

} // namespace VRO
