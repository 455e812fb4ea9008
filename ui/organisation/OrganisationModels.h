/*
 * Gives Qt views editable rows for a document's design layers, departments and object types. The
 * list base class declares the row handling and a set of virtual accessors for reading and writing
 * a row object. A template below it fills in most accessors by casting to the row class, which
 * leaves the registry, the labels and one optional role to the two concrete lists. The tree model
 * owns its nodes and also keeps a hash from type to node, so the two have to change together.
 * Document objects are held by plain pointer throughout, so a row must go before its object is
 * destroyed.
 */
#pragma once

// Item models of the organisation panel: design layers and departments as
// flat lists, object types as a tree, each kept in "StackOrder" order
// (largest first) from the document's signals, and each edit one undo step.
#include <QAbstractItemModel>
#include <QAbstractListModel>
#include <QHash>

#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"

#include <memory>
#include <vector>

namespace VRO {

class Document;
class DocumentObject;
class ObjectType;
class Scene;

// Roles shared by the organisation models and their row delegates.
enum OrganisationRole : int {
    // Qt::UserRole is 256, so these roles run from 257 to 262, clear of Qt's own.
    NameRole = Qt::UserRole + 1,
    VisibilityRole = Qt::UserRole + 2,
    LockedRole = Qt::UserRole + 3,
    StackOrderRole = Qt::UserRole + 4,
    ObjectRole = Qt::UserRole + 5,
    AncestorVisibilityRole = Qt::UserRole + 6,
};

// Reads the row object back from ObjectRole (an address kept as an integer).
template <typename T>
T *organisationObjectAt(const QModelIndex &index)
{
    // An invalid index yields an empty variant, which converts to 0 and so to a null pointer. The
    // integer carries no type, so T must be the very type whose address was stored; a base or
    // derived type would get no pointer adjustment.
    return reinterpret_cast<T *>(static_cast<quintptr>(index.data(ObjectRole).toULongLong()));
}

// The twin list models share all but the row class and the labels.
class OrganisationListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    void setDocument(Document *document);
    void setScene(Scene *scene);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Qt's default offers copying only, so moving rows by drag depends on this override.
    Qt::DropActions supportedDropActions() const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    // By Qt's convention destinationChild is counted before the move: taking row 0 to just below
    // row 1 is passed as 2, not 1.
    bool moveRows(const QModelIndex &sourceParent, int sourceRow, int count, const QModelIndex &destinationParent,
                  int destinationChild) override;

    void writeStackOrder();
    int rowOf(const DocumentObject *object) const;
    int sortedInsertRow(const DocumentObject *object) const;
    bool isSorted() const;
    void resort();
    void onObjectAdded(DocumentObject *object);
    void onObjectAboutToBeRemoved(DocumentObject *object);
    DocumentObject *objectAt(int row) const;
    // Drops every row without touching the row objects (their document went).
    void forgetRows();

protected:
    // The pure virtual accessors cannot be reached while this constructor runs, so rows can only
    // be filled once the concrete model exists.
    explicit OrganisationListModel(QObject *parent);
    ~OrganisationListModel() override;

    virtual bool accepts(const DocumentObject *object) const = 0;
    virtual std::vector<DocumentObject *> registry(const Scene *scene) const = 0;
    virtual int stackOrderOf(const DocumentObject *object) const = 0;
    virtual void setStackOrderOf(DocumentObject *object, int order) const = 0;
    virtual QString nameOf(const DocumentObject *object) const = 0;
    virtual void setNameOf(DocumentObject *object, const QString &name) const = 0;
    virtual double visibilityOf(const DocumentObject *object) const = 0;
    // Not pure, unlike its neighbours: DesignLayerListModel overrides it, while
    // DepartmentListModel uses this version.
    virtual QVariant extraRole(const DocumentObject *object, int role) const;
    virtual QString renameLabel() const = 0;
    virtual QString reorderLabel() const = 0;

    void onRowChanged();
    void disconnectRows();

private:
    void connectRow(DocumentObject *object);

    Document *boundDocument = nullptr;
    Scene *boundScene = nullptr;
    // Not owned. An entry left behind after its object is destroyed would dangle.
    std::vector<DocumentObject *> rows;
    // Destroying a handle does not break its connection, so each must be disconnected before the
    // vector is cleared.
    std::vector<QMetaObject::Connection> documentConnections;
    bool writingStackOrder = false;
};

// The accessors every row class has alike (name, visibility, stack order).
template <typename Row>
class TypedListModel : public OrganisationListModel
{
protected:
    using OrganisationListModel::OrganisationListModel;

    bool accepts(const DocumentObject *object) const override
    {
        // Null gives false, and a class derived from Row passes too. The accessors below use an
        // unchecked static_cast, so they may only be given objects for which this returned true.
        return dynamic_cast<const Row *>(object) != nullptr;
    }
    int stackOrderOf(const DocumentObject *object) const override
    {
        return static_cast<const Row *>(object)->stackOrder();
    }
    void setStackOrderOf(DocumentObject *object, int order) const override
    {
        static_cast<Row *>(object)->setStackOrder(order);
    }
    QString nameOf(const DocumentObject *object) const override { return static_cast<const Row *>(object)->name(); }
    void setNameOf(DocumentObject *object, const QString &name) const override
    {
        static_cast<Row *>(object)->setName(name);
    }
    double visibilityOf(const DocumentObject *object) const override
    {
        return static_cast<const Row *>(object)->visibility();
    }
};

// Q_OBJECT stands here and in the department model, not in the shared template, because moc does
// not support class templates.
class DesignLayerListModel : public TypedListModel<DesignLayer>
{
    Q_OBJECT

public:
    explicit DesignLayerListModel(QObject *parent = nullptr);
    void onDesignLayerChanged() { onRowChanged(); }
    void disconnectDesignLayers() { disconnectRows(); }

protected:
    std::vector<DocumentObject *> registry(const Scene *scene) const override;
    QVariant extraRole(const DocumentObject *object, int role) const override;
    QString renameLabel() const override;
    QString reorderLabel() const override;
};

class DepartmentListModel : public TypedListModel<Department>
{
    Q_OBJECT

public:
    explicit DepartmentListModel(QObject *parent = nullptr);
    void onDepartmentChanged() { onRowChanged(); }
    void disconnectDepartments() { disconnectRows(); }

protected:
    std::vector<DocumentObject *> registry(const Scene *scene) const override;
    QString renameLabel() const override;
    QString reorderLabel() const override;
};

class ObjectTypeTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    struct Node
    {
        ObjectType *type = nullptr;
        Node *parent = nullptr;
        // A node owns its whole branch, so to move one, take its pointer out before erasing the
        // slot, or the branch is deleted. Node addresses survive growth and reordering of the
        // vector, which keeps parent pointers and the hash entries valid.
        std::vector<std::unique_ptr<Node>> children;
    };

    explicit ObjectTypeTreeModel(QObject *parent = nullptr);
    ~ObjectTypeTreeModel() override;

    void setDocument(Document *document);
    void setScene(Scene *scene);
    void rebuild();

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    // Must be the inverse of index(): Qt views walk up and down the tree with the pair and
    // misbehave when they disagree.
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    bool reparent(ObjectType *type, ObjectType *newParent);
    bool moveRelative(ObjectType *type, ObjectType *anchor, bool after);

    QModelIndex indexOf(const ObjectType *type) const;
    Node *nodeFor(const ObjectType *type) const;
    Node *nodeForIndex(const QModelIndex &index) const;
    QModelIndex indexForNode(Node *node) const;
    int rowOfNode(const Node *node) const;
    int sortedInsertRow(const Node *parent, const ObjectType *type, const Node *skip) const;
    void emitSubtreeDataChanged(Node *node);

    void onObjectAdded(DocumentObject *object);
    void onObjectAboutToBeRemoved(DocumentObject *object);
    void onObjectTypeChanged();
    void disconnectObjectTypes();
    void forgetRows();

private:
    void connectType(ObjectType *type);
    // Moves the node under its type's parent, at its sorted place.
    void placeNode(Node *node);
    Node *targetParentFor(const ObjectType *type) const;

    Document *boundDocument = nullptr;
    Scene *boundScene = nullptr;
    std::unique_ptr<Node> root;
    // Looks up by address and owns nothing. Replacing root frees the nodes this points to, so it
    // has to be emptied or refilled at the same time.
    QHash<const ObjectType *, Node *> nodes;
    std::vector<QMetaObject::Connection> documentConnections;
};

} // namespace VRO
