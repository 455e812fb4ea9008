/*
 * Mirrors a document's objects in a two-column tree, one row per listed object. setDocument
 * connects the signals and marks the list stale; scheduleRebuild then waits until the panel is
 * visible and the event loop is free before rebuild lists everything. Both the rebuild and later
 * signals go through ensureSynced, which creates, relabels, moves or drops a row. Two hashes, id
 * to row and row to object, must match the tree, so entries are removed whenever rows are deleted.
 */
#include "ui/organisation/ProjectObjectsPanel.h"

#include "canvas/Canvas2DView.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/SceneObject2D.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace VRO {

namespace {

// Holds the id as text on the row, so forgetSubtree can find the hash key without touching the
// object.
constexpr int kIdRole = Qt::UserRole + 1;
// Bounds the climb through group links. Depths 0 to 63 look up their group; an object reached at
// depth 64 is placed without one, so a loop such as A in B in A ends there.
constexpr int kMaxDepth = 63;

DocumentObject *linkTarget(const DocumentObject *object, const char *name)
{
    const auto *link = dynamic_cast<const AttributeLink *>(object->attributeByName(QString::fromLatin1(name)));
    return link ? link->linkedObject() : nullptr;
}

bool isAtOrBelow(const QTreeWidgetItem *item, const QTreeWidgetItem *ancestor)
{
    for (; item; item = item->parent())
        if (item == ancestor)
            return true;
    return false;
}

} // namespace

ProjectObjectsPanel::ProjectObjectsPanel(QWidget *parent)
    : PanelBase(tr("Scene Objects"), parent)
{
    m_tree = new QTreeWidget(bodyWidget());
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({tr("Type"), tr("Object")});
    m_tree->setAlternatingRowColors(false);
    m_tree->header()->setStretchLastSection(true);
    bodyLayout->addWidget(m_tree, 1);
    m_details = new QPushButton(tr("Details"), this);
    m_details->setEnabled(false);
    // Clicking the button leaves the keyboard focus where it was.
    m_details->setFocusPolicy(Qt::NoFocus);
    addHeaderWidget(m_details);
    connect(m_details, &QPushButton::clicked, this, &ProjectObjectsPanel::onShowDetails);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_details->setEnabled(!m_tree->selectedItems().isEmpty()); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &ProjectObjectsPanel::onShowDetails);
    // The second trigger for a rebuild: scheduleRebuild does nothing while the panel is hidden,
    // and m_stale remembers that the list is due.
    connect(this, &ads::CDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible)
            scheduleRebuild();
    });
}

void ProjectObjectsPanel::setCanvas(Canvas2DView *canvas)
{
    m_canvas = canvas;
}

void ProjectObjectsPanel::clearRows()
{
    m_tree->clear();
    m_dataSection = nullptr;
    m_itemsById.clear();
    m_objectsByItem.clear();
    m_details->setEnabled(false);
}

void ProjectObjectsPanel::setDocument(Document *document)
{
    for (const QMetaObject::Connection &connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    // Must run before m_document is replaced, as it drops the connections made by follow. The
    // QPointer is null if the old document is already destroyed, and then there is nothing to
    // walk.
    if (m_document)
        for (const auto &owned : m_document->objects())
            disconnect(owned.get(), nullptr, this, nullptr);
    clearRows();
    m_document = document;
    if (!document) {
        m_stale = false;
        return;
    }
    m_connections << connect(document, &Document::objectAdded, this, &ProjectObjectsPanel::onObjectAdded)
                  << connect(document, &Document::bulkObjectsAdded, this,
                             [this](const QList<DocumentObject *> &objects) {
                                 m_tree->setUpdatesEnabled(false);
                                 for (DocumentObject *object : objects)
                                     onObjectAdded(object);
                                 m_tree->setUpdatesEnabled(true);
                                 m_tree->resizeColumnToContents(0);
                             })
                  << connect(document, &Document::objectRemoved, this, &ProjectObjectsPanel::onObjectRemoved)
                  << connect(document, &Document::undone, this, &ProjectObjectsPanel::refreshAll)
                  << connect(document, &Document::redone, this, &ProjectObjectsPanel::refreshAll);
    // Signals may add single rows before the first rebuild; the list still counts as stale, and
    // rebuild clears those rows first.
    m_stale = true;
    scheduleRebuild();
}

bool ProjectObjectsPanel::isDocumentData(const DocumentObject *object)
{
    if (!object)
        return false;
    const QString type = object->typeName();
    return type == QLatin1String("GeneralSceneDescription") || type == QLatin1String("PaperProperties")
           || type == QLatin1String("DesignLayer") || type == QLatin1String("ObjectType")
           || type == QLatin1String("Department");
}

bool ProjectObjectsPanel::shouldList(const DocumentObject *object) const
{
    if (!object)
        return false;
    if (isDocumentData(object))
        return true;
    if (object->typeName() == QLatin1String("Asset"))
        return false;
    // A 2D object linked to an asset gets no row. It is still followed, so a later objectChanged
    // lists it if the link has gone.
    if (dynamic_cast<const SceneObject2D *>(object) && linkTarget(object, "ParentAsset"))
        return false;
    return true;
}

QTreeWidgetItem *ProjectObjectsPanel::dataSectionItem()
{
    if (!m_dataSection) {
        m_dataSection = new QTreeWidgetItem;
        m_dataSection->setText(0, tr("Document Data"));
        m_tree->addTopLevelItem(m_dataSection);
        // Spanning is kept by the view, so the item must already be in the tree.
        m_dataSection->setFirstColumnSpanned(true);
    }
    return m_dataSection;
}

QTreeWidgetItem *ProjectObjectsPanel::ensureSynced(DocumentObject *object, int depth)
{
    if (!shouldList(object)) {
        // An object that no longer qualifies loses its row, and the rows nested below go with it.
        if (object)
            onObjectRemoved(object->id());
        return nullptr;
    }
    QTreeWidgetItem *item = m_itemsById.value(object->id());
    if (!item) {
        item = new QTreeWidgetItem;
        item->setData(0, kIdRole, object->id().toString());
        m_itemsById.insert(object->id(), item);
        m_objectsByItem.insert(item, object);
    }
    item->setText(0, object->typeName());
    item->setText(1, QStringLiteral("%1  [%2]").arg(object->label(), object->id().toString()));

    QTreeWidgetItem *parent = nullptr;
    if (isDocumentData(object)) {
        parent = dataSectionItem();
    } else if (depth <= kMaxDepth && dynamic_cast<SceneObject *>(object)) {
        DocumentObject *group = linkTarget(object, "ParentGroup");
        if (group && shouldList(group))
            parent = ensureSynced(group, depth + 1);
    }
    // A cycle of group links can hand back this row or one below it; nesting
    // a row under its own subtree would hang the tree, so it goes on top.
    if (parent && isAtOrBelow(parent, item))
        parent = nullptr;
    // Whether a row lies on top is asked of the row itself: searching the
    // top level costs a scan of every row there.
    const bool pendingOnTop = m_pendingTopSet.contains(item);
    // A newly made row has neither parent nor tree and is not pending, so it counts as unplaced
    // and goes on to be inserted.
    const bool onTop = pendingOnTop || (!item->parent() && item->treeWidget() == m_tree);
    if (parent ? item->parent() == parent : onTop)
        return item;
    // Qt ignores an attempt to add an item that still has a parent or tree, so it is detached
    // first.
    if (QTreeWidgetItem *old = item->parent()) {
        old->removeChild(item);
    } else if (pendingOnTop) {
        m_pendingTopSet.remove(item);
        m_pendingTop.removeOne(item);
    } else if (onTop) {
        m_tree->takeTopLevelItem(m_tree->indexOfTopLevelItem(item));
    }
    if (parent) {
        // The parent may itself still be pending; its children then enter the tree along with it.
        parent->addChild(item);
    } else if (m_batching) {
        m_pendingTop << item;
        m_pendingTopSet.insert(item);
    } else {
        m_tree->addTopLevelItem(item);
    }
    return item;
}

void ProjectObjectsPanel::forgetSubtree(QTreeWidgetItem *item)
{
    for (int i = 0; i < item->childCount(); ++i)
        forgetSubtree(item->child(i));
    m_objectsByItem.remove(item);
    m_itemsById.remove(UniqueId::fromString(item->data(0, kIdRole).toString()));
    if (item == m_dataSection)
        m_dataSection = nullptr;
}

void ProjectObjectsPanel::onObjectRemoved(const UniqueId &id)
{
    QTreeWidgetItem *item = m_itemsById.value(id);
    if (!item)
        return;
    // Must come before the delete, which also frees the child rows and would leave dangling
    // pointers in both hashes.
    forgetSubtree(item);
    if (m_pendingTopSet.remove(item))
        m_pendingTop.removeOne(item);
    delete item;
}

void ProjectObjectsPanel::follow(DocumentObject *object)
{
    // An object can be followed twice, once when added and again in a rebuild; without this, each
    // change would sync it twice.
    disconnect(object, nullptr, this, nullptr);
    connect(object, &DocumentObject::objectChanged, this, [this, object] { ensureSynced(object, 0); });
}

void ProjectObjectsPanel::onObjectAdded(DocumentObject *object)
{
    if (!object)
        return;
    follow(object);
    ensureSynced(object, 0);
}

void ProjectObjectsPanel::refreshAll()
{
    // A copy: syncing one object may remove the rows of others.
    const QList<DocumentObject *> objects = m_objectsByItem.values();
    for (DocumentObject *object : objects)
        ensureSynced(object, 0);
}

void ProjectObjectsPanel::rebuild()
{
    clearRows();
    if (!m_document)
        return;
    ++m_rebuilds;
    m_tree->setUpdatesEnabled(false);
    m_batching = true;
    for (const auto &owned : m_document->objects()) {
        follow(owned.get());
        // A group listed after its members gets its row from the first member's call; its own turn
        // then finds that row in m_itemsById.
        ensureSynced(owned.get(), 0);
    }
    m_batching = false;
    m_tree->addTopLevelItems(m_pendingTop);
    m_pendingTop.clear();
    m_pendingTopSet.clear();
    m_tree->setUpdatesEnabled(true);
    m_tree->resizeColumnToContents(0);
}

void ProjectObjectsPanel::scheduleRebuild()
{
    if (!m_stale || !m_document || m_rebuildPending || !isVisible())
        return;
    m_rebuildPending = true;
    // Runs when control returns to the event loop, and not at all if the panel is destroyed first.
    // m_rebuildPending folds repeated requests into one.
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        // The document or visibility may have changed since scheduling. m_stale stays set on this
        // return, so showing the panel again schedules another try.
        if (!m_stale || !m_document || !isVisible())
            return;
        lifecycle::Span span(QStringLiteral("post-open:objects-panel"), QString());
        QElapsedTimer clock;
        clock.start();
        rebuild();
        m_stale = false;
        if (qEnvironmentVariableIntValue("VRO_PERF_APPLYDOC") != 0)
            std::printf("  deferred ProjectObjectsPanel rebuild %lld ms\n", static_cast<long long>(clock.elapsed()));
    });
}

void ProjectObjectsPanel::onShowDetails()
{
    const QList<QTreeWidgetItem *> selected = m_tree->selectedItems();
    if (!m_canvas || selected.isEmpty())
        return;
    // The "Document Data" heading has no entry here, so the lookup gives null and the canvas
    // selection is left alone.
    if (DocumentObject *object = m_objectsByItem.value(selected.front()))
        m_canvas->setSelectedObjects({object});
}

} // namespace VRO
