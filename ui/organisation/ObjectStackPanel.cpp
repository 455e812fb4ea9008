/*
 * Shows the objects of one scene description as a tree, frontmost first, with groups as expandable
 * rows, and turns clicks, drags, renames and keys into document transactions or canvas commands.
 * Changes come back through document signals: a change that leaves an object's place alone
 * refreshes its row, while anything structural queues a full rebuild. Tree items hold raw object
 * pointers, and rowIndex maps each object back to its item. The syncing flag keeps the tree's own
 * signals from being taken for user edits. Thumbnails are drawn in small batches on a timer, and
 * the document must be set before the container, because setting it clears the container.
 */
#include "ui/organisation/ObjectStackPanel.h"

#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/document/SortKey.h"
#include "tools/KeybindingsManager.h"
#include "widgets/theme/ThemeManager.h"
#include "ui/organisation/OrganisationDelegates.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <functional>

namespace VRO {

namespace {

constexpr int kObjectRole = Qt::UserRole;
// Holds the sort key the row was last drawn with; syncRow compares it with the object's current
// key to see whether the row must move.
constexpr int kKeyRole = Qt::UserRole + 1;
// Holds the address of the enclosing group when the row was last drawn. It is only compared, never
// followed.
constexpr int kParentRole = Qt::UserRole + 2;
// Bounds walks through nested groups in both directions, so a group that contains itself cannot
// loop forever.
constexpr int kMaxGroupDepth = 64;
constexpr int kThumbnailsPerTick = 6;

// The canvas's stacking commands, by the names their key bindings carry.
struct Stacking
{
    // Serves twice: translated as the menu label, and untranslated as the lookup name in
    // KeybindingsManager. Rewording it therefore also changes which shortcut is found.
    const char *text;
    void (Canvas2DView::*command)();
};
const Stacking kStacking[] = {
    {QT_TRANSLATE_NOOP("VRO::ObjectStackPanel", "Bring to Front"), &Canvas2DView::stackBringToFront},
    {QT_TRANSLATE_NOOP("VRO::ObjectStackPanel", "Bring Forward"), &Canvas2DView::stackBringForward},
    {QT_TRANSLATE_NOOP("VRO::ObjectStackPanel", "Send Backward"), &Canvas2DView::stackSendBackward},
    {QT_TRANSLATE_NOOP("VRO::ObjectStackPanel", "Send to Back"), &Canvas2DView::stackSendToBack},
};

using ReorderCallback = std::function<void(const QList<QTreeWidgetItem *> &, QTreeWidgetItem *, int)>;

// Gives null for an object outside any group, since a dynamic_cast of null is null. Callers use
// that to end their walk upwards.
SceneObject *parentGroupOf(const SceneObject *object)
{
    return dynamic_cast<SceneObject *>(object->parentGroupLink().linkedObject());
}

// Keeps the order of the input and drops null entries and objects of other types.
QList<SceneObject *> sceneObjectsOf(const std::vector<DocumentObject *> &objects)
{
    QList<SceneObject *> out;
    for (DocumentObject *object : objects)
        if (auto *scene = dynamic_cast<SceneObject *>(object))
            out << scene;
    return out;
}

// The pointer travels through QVariant as void*, so what goes in must be exactly a SceneObject*,
// as makeItem stores it. Storing a base class pointer instead could make the cast back yield a
// wrong address.
void *rowObject(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kObjectRole).value<void *>() : nullptr;
}

// Tree that leaves moving rows to a callback. The drop only works out which rows go where; the new
// order reaches the tree later, when the panel rebuilds it from the sort keys.
class ObjectStackTreeWidget : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    using QTreeWidget::itemFromIndex;
    ReorderCallback reorder;

protected:
    void dropEvent(QDropEvent *event) override
    {
        if (event->source() != this || dragDropMode() != InternalMove || !reorder) {
            QTreeWidget::dropEvent(event);
            return;
        }
        QList<QTreeWidgetItem *> dragged;
        // A selected row inside a selected group travels with that group, so only the topmost
        // selected rows count as dragged.
        for (QTreeWidgetItem *item : selectedItems()) {
            bool ancestorSelected = false;
            for (QTreeWidgetItem *up = item->parent(); up && !ancestorSelected; up = up->parent())
                ancestorSelected = up->isSelected();
            if (!ancestorSelected)
                dragged << item;
        }
        if (dragged.isEmpty()) {
            event->ignore();
            return;
        }
        QTreeWidgetItem *target = itemAt(event->position().toPoint());
        QTreeWidgetItem *parent = nullptr;
        int row = topLevelItemCount();
        // Turns the drop indicator into an insertion index among the target's siblings. With rows
        // A, B, C, a drop below B gives 1 + 1 = 2, and a drop above B gives 1. A drop on empty
        // space keeps the default, the end of the top level.
        if (target && dropIndicatorPosition() != OnViewport) {
            parent = target->parent();
            row = (parent ? parent->indexOfChild(target) : indexOfTopLevelItem(target))
                  + (dropIndicatorPosition() == BelowItem ? 1 : 0);
        }
        // Reordering stays within one parent: if a single dragged row comes from another level,
        // the whole drop is refused, so a drag never changes group membership.
        for (QTreeWidgetItem *item : dragged)
            if (item->parent() != parent) {
                event->ignore();
                return;
            }
        reorder(dragged, parent, row);
        // After a drag that ends as a move, the item view removes the dragged rows itself.
        // Reporting IgnoreAction prevents that, since the rows must survive until the rebuild.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    }
};

} // namespace

ObjectStackPanel::ObjectStackPanel(QWidget *parent)
    : DocumentPanel(tr("Stack"), parent)
{
    setObjectName(QStringLiteral("dock-object-stack"));
    const int s = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);

    auto *header = new QWidget(bodyWidget());
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(8, 4, 8, 2);
    headerLayout->setSpacing(4);
    auto makeButton = [header](const QString &text, const QString &tip) {
        auto *button = new QToolButton(header);
        button->setText(text);
        button->setToolTip(tip);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        // Clicking a button leaves the keyboard focus where it was, so the tree goes on receiving
        // the stacking shortcuts handled in eventFilter.
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    groupButton = makeButton(tr("Group"), tr("Group the selected items (Ctrl+G)"));
    ungroupButton = makeButton(tr("Ungroup"), tr("Dissolve the selected groups"));
    deleteButton = makeButton(tr("Delete"), tr("Delete the selected items"));
    headerLayout->addWidget(groupButton);
    headerLayout->addWidget(ungroupButton);
    headerLayout->addStretch(1);
    headerLayout->addWidget(deleteButton);
    bodyLayout->addWidget(header);

    auto *tree = new ObjectStackTreeWidget(bodyWidget());
    treeWidget = tree;
    tree->setColumnCount(3);
    tree->setHeaderHidden(true);
    tree->setFrameShape(QFrame::NoFrame);
    tree->setRootIsDecorated(true);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tree->setExpandsOnDoubleClick(false);
    // Editing starts only through explicit editItem calls, from a double-click on the name or from
    // the context menu.
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    tree->setDefaultDropAction(Qt::MoveAction);
    tree->setDropIndicatorShown(true);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->setIndentation((s + 4) / 2 + 6);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Columns 1 and 2 hold the visibility and lock icons at a fixed width, and the name column
    // takes the remaining space.
    for (int column : {1, 2}) {
        tree->header()->setSectionResizeMode(column, QHeaderView::Fixed);
        tree->header()->resizeSection(column, s + 12);
    }
    tree->setIconSize(QSize(thumbnailPx(), thumbnailPx()));
    tree->installEventFilter(this);
    bodyLayout->addWidget(tree, 1);

    thumbnailTimer = new QTimer(this);
    thumbnailTimer->setInterval(30);
    connect(thumbnailTimer, &QTimer::timeout, this, &ObjectStackPanel::renderPendingThumbnails);

    tree->reorder = [this](const QList<QTreeWidgetItem *> &rows, QTreeWidgetItem *parentRow, int row) {
        reorderRows(rows, parentRow, row);
    };
    // The icon columns act as buttons: a click in column 1 flips visibility and one in column 2
    // flips the lock. A click on the name only selects.
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item, int column) {
        if (SceneObject *object = objectForItem(item)) {
            if (column == 1)
                toggleVisible(object);
            else if (column == 2)
                toggleLocked(object);
        }
    });
    // The column test keeps a quick double-click on the eye or lock from opening the name editor.
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int column) {
        if (column == 0 && objectForItem(item))
            treeWidget->editItem(item, 0);
    });
    // This signal also fires when the code itself sets an icon, colour or text on a row in the
    // tree. Without the syncing test, each refresh would be taken for a rename.
    connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (syncing || column != 0)
            return;
        if (SceneObject *object = objectForItem(item))
            renameObject(object, item->text(0));
    });
    connect(tree, &QTreeWidget::itemSelectionChanged, this, &ObjectStackPanel::pushSelectionToCanvas);
    connect(tree, &QWidget::customContextMenuRequested, this, &ObjectStackPanel::showContextMenu);
    connect(groupButton, &QToolButton::clicked, this, [this] { runOnCanvas(&Canvas2DView::groupSelection); });
    connect(ungroupButton, &QToolButton::clicked, this, [this] { runOnCanvas(&Canvas2DView::ungroupSelection); });
    connect(deleteButton, &QToolButton::clicked, this, [this] {
        if (canvasView)
            canvasView->deleteSelection();
    });
    // A new theme changes the palette, and the rebuild calls refreshRowLook, which then recolours
    // the icons and names.
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &ObjectStackPanel::scheduleRebuild);
    rebuild();
}

ObjectStackPanel::~ObjectStackPanel()
{
    // QObject drops its connections only in its own destructor, after this class's members are
    // gone. Cutting this one here keeps a late announcement from reaching a destroyed rowIndex.
    disconnect(changeConnection);
}

GeneralSceneDescription *ObjectStackPanel::container() const
{
    return shownContainer.data();
}

Canvas2DView *ObjectStackPanel::canvas() const
{
    return canvasView.data();
}

// Does nothing without a canvas, so buttons and menu entries may call it at any time.
void ObjectStackPanel::runOnCanvas(void (Canvas2DView::*command)())
{
    if (canvasView)
        (canvasView.data()->*command)();
}

// Switches the panel to another document, or to none when null. The old connections go first, so a
// former document can no longer trigger rebuilds.
void ObjectStackPanel::setDocument(Document *document)
{
    for (const QMetaObject::Connection &connection : documentConnections)
        disconnect(connection);
    documentConnections.clear();
    DocumentPanel::setDocument(document);
    boundDocument = document;
    if (document) {
        documentConnections << connect(document, &Document::objectAdded, this, &ObjectStackPanel::scheduleRebuild)
                            << connect(document, &Document::objectRemoved, this, &ObjectStackPanel::scheduleRebuild)
                            << connect(document, &Document::undone, this, &ObjectStackPanel::scheduleRebuild)
                            << connect(document, &Document::redone, this, &ObjectStackPanel::scheduleRebuild);
    }
    // Empties the tree at once, since its rows belong to the previous document. The caller must
    // set a container afterwards to see any rows.
    setContainer(nullptr);
}

// Rebuilds immediately rather than through scheduleRebuild, so no row of the former container
// stays behind.
void ObjectStackPanel::setContainer(GeneralSceneDescription *container)
{
    disconnect(containerConnection);
    disconnect(changeConnection);
    // Cached thumbnails and the render queue are keyed by object address, so they are dropped when
    // the container changes. Setting the same container again keeps them.
    if (container != shownContainer.data()) {
        thumbnails.clear();
        pending.clear();
        pendingSet.clear();
    }
    shownContainer = container;
    if (container)
        containerConnection =
            connect(container, &DocumentObject::objectChanged, this, &ObjectStackPanel::scheduleRebuild);
    // The rows hear their objects through the document, one connection for
    // all rather than one made and dropped per row on every rebuild.
    if (Document *owner = container ? container->document() : nullptr)
        changeConnection = connect(owner, &Document::objectChangeAnnounced, this, &ObjectStackPanel::onObjectChanged);
    rebuild();
}

void ObjectStackPanel::setCanvas(Canvas2DView *canvas)
{
    for (const QMetaObject::Connection &connection : canvasConnections)
        disconnect(connection);
    canvasConnections.clear();
    canvasView = canvas;
    if (canvas) {
        canvasConnections << connect(canvas, &Canvas2DView::selectionChanged, this,
                                     &ObjectStackPanel::onCanvasSelectionChanged)
                          << connect(canvas, &Canvas2DView::viewportRenderLanded, this,
                                     &ObjectStackPanel::markThumbnailDirty);
    }
}

// Orders by descending sort key, so a greater key means nearer the front. Equal keys fall back to
// the identifier, also descending, which keeps tied rows in the same order on each rebuild.
void ObjectStackPanel::sortFrontFirst(QList<SceneObject *> &objects)
{
    std::sort(objects.begin(), objects.end(), [](const SceneObject *a, const SceneObject *b) {
        if (const int order = a->sortKey().compare(b->sortKey()))
            return order > 0;
        return a->id().toString() > b->id().toString();
    });
}

// Falls back from the label to the type name, with a translated word for groups.
QString ObjectStackPanel::displayNameFor(const SceneObject *object)
{
    if (!object->label().isEmpty())
        return object->label();
    const QString type = object->typeName();
    return type == QLatin1String("SceneGroup") ? tr("Group") : type;
}

// With a small icon size of 16 this gives 2 * 16 + 8 = 40 logical pixels.
int ObjectStackPanel::thumbnailPx() const
{
    return 2 * style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) + 8;
}

SceneObject *ObjectStackPanel::objectForItem(const QTreeWidgetItem *item) const
{
    return static_cast<SceneObject *>(rowObject(item));
}

// Merges a burst of signals into one rebuild on the next pass of the event loop. Deleting fifty
// objects in one go, for instance, rebuilds the tree once. The delay also means no tree item is
// deleted while one of its own signals is still being handled.
void ObjectStackPanel::scheduleRebuild()
{
    if (rebuildPending)
        return;
    rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        rebuildPending = false;
        rebuild();
    });
}

// Notes which objects are expanded, throws all rows away, builds them again from the links, then
// restores expansion and selection. Cached thumbnails survive for objects that still have a row.
void ObjectStackPanel::rebuild()
{
    // Read by walking the model: an item asked for its own state first looks
    // for its row among its siblings, which made this loop quadratic.
    QSet<const SceneObject *> expanded;
    auto *tree = static_cast<ObjectStackTreeWidget *>(treeWidget);
    const QAbstractItemModel *model = tree->model();
    const std::function<void(const QModelIndex &)> collect = [&](const QModelIndex &parent) {
        for (int row = 0, rows = model->rowCount(parent); row < rows; ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (tree->isExpanded(index)) {
                const QTreeWidgetItem *item = tree->itemFromIndex(index);
                const auto *object = static_cast<const SceneObject *>(rowObject(item));
                // The stored pointer may belong to an object that has since been removed, so it is
                // used only as a lookup key here and is not dereferenced.
                if (rowIndex.value(object) == item)
                    expanded.insert(object);
            }
            collect(index);
        }
    };
    collect(QModelIndex());
    // Clearing and filling the tree emits selection and change signals, which must not reach the
    // canvas or the document.
    syncing = true;
    rowIndex.clear();
    treeWidget->clear();
    if (GeneralSceneDescription *space = shownContainer.data()) {
        refreshRowLook();
        QList<SceneObject *> top;
        // Objects inside a group get their rows from addChildRows, and objects that belong to an
        // asset get none at this level.
        for (SceneObject *object : sceneObjectsOf(space->objectsLink().linkedObjects()))
            if (!object->parentGroupLink().linkedObject() && !object->parentAssetLink().linkedObject())
                top << object;
        sortFrontFirst(top);
        // Built apart and added at once: one insertion instead of one each.
        QList<QTreeWidgetItem *> rows;
        rows.reserve(top.size());
        for (SceneObject *object : top) {
            QTreeWidgetItem *item = makeItem(object);
            addChildRows(item, object);
            rows << item;
        }
        treeWidget->addTopLevelItems(rows);
    }
    // Expansion is state of the view, so it can be set only once the items are in the tree.
    for (auto it = rowIndex.cbegin(); it != rowIndex.cend(); ++it)
        if (expanded.contains(it.key()))
            it.value()->setExpanded(true);
    syncing = false;
    // Entries for vanished objects have to go: a new object allocated at the same address would
    // otherwise inherit a stale picture.
    for (auto it = thumbnails.begin(); it != thumbnails.end();)
        it = rowIndex.contains(it.key()) ? std::next(it) : thumbnails.erase(it);
    // The list gives the render order and the set answers membership quickly. Both must lose the
    // same objects, or a later request would be skipped as already queued.
    pending.removeIf([this](const SceneObject *object) {
        const bool gone = !rowIndex.contains(object);
        if (gone)
            pendingSet.remove(object);
        return gone;
    });
    // Comes after syncing is cleared, because onCanvasSelectionChanged returns early while it is
    // set.
    if (canvasView)
        onCanvasSelectionChanged(canvasView->selectedObjects());
}

// Adds a row for each member of a group and recurses into nested groups; for an object that is not
// a group it does nothing.
void ObjectStackPanel::addChildRows(QTreeWidgetItem *item, SceneObject *object)
{
    auto *group = dynamic_cast<SceneGroup *>(object);
    if (!group)
        return;
    // A damaged file may nest a group inside itself: stop at the depth the
    // rest of the program allows.
    int depth = 0;
    // Counts the levels from this item up to its root, so a top-level row has depth 1. An item at
    // depth 64 still gets child rows, and those at depth 65 get none. The count relies on each
    // child being attached before the recursion.
    for (QTreeWidgetItem *up = item; up; up = up->parent())
        ++depth;
    if (depth > kMaxGroupDepth)
        return;
    QList<SceneObject *> members = sceneObjectsOf(group->childrenLink().linkedObjects());
    sortFrontFirst(members);
    for (SceneObject *member : members) {
        // Each object has at most one row. This also cuts a cycle short, since a group already
        // listed is not entered again.
        if (rowIndex.contains(member))
            continue;
        QTreeWidgetItem *child = makeItem(member);
        item->addChild(child);
        addChildRows(child, member);
    }
}

// The caller must attach the returned item to the tree or to a parent item, which then owns it.
// The object is entered in rowIndex here, before the item is attached.
QTreeWidgetItem *ObjectStackPanel::makeItem(SceneObject *object)
{
    auto *item = new QTreeWidgetItem;
    // ItemIsDropEnabled is left out, so a drop goes between rows and not into one.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
    item->setData(0, kObjectRole, QVariant::fromValue<void *>(object));
    applyRowVisuals(item, object);
    rowIndex.insert(object, item);
    return item;
}

// Runs for each change announced in the document, so objects without a row are filtered out first.
void ObjectStackPanel::onObjectChanged(DocumentObject *object)
{
    auto *scene = qobject_cast<SceneObject *>(object);
    if (!scene || !rowIndex.contains(scene))
        return;
    // The row refresh reuses the cached thumbnail when there is one, so the new picture has to be
    // requested separately.
    markThumbnailDirty(scene);
    syncRow(scene);
}

// Must run before applyRowVisuals, which takes its icons and colours from here. The themed icons
// are fetched again only when the icon size or one of the two palette colours has changed.
void ObjectStackPanel::refreshRowLook()
{
    const int s = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    if (look.side == s && look.text == p.text && look.secondary == p.textSecondary)
        return;
    look.side = s;
    look.text = p.text;
    look.secondary = p.textSecondary;
    look.shown = cachedThemedIcon(QStringLiteral(":/icons/ui/EyeOpen.svg"), p.text, s + 4);
    look.hidden = cachedThemedIcon(QStringLiteral(":/icons/ui/VisOff.svg"), p.textSecondary, s + 4);
    look.locked = cachedThemedIcon(QStringLiteral(":/icons/ui/LockClosed.svg"), p.text, s + 4);
    look.unlocked = cachedThemedIcon(QStringLiteral(":/icons/ui/LockOpen.svg"), p.textSecondary, s + 4);
    look.shownName = p.textSecondary;
    look.hiddenName = p.textSecondary;
    // Hidden objects use the same colour at an opacity of 110 out of 255, about 43 percent, so
    // their names look dimmed.
    look.hiddenName.setAlpha(110);
}

void ObjectStackPanel::applyRowVisuals(QTreeWidgetItem *item, const SceneObject *object)
{
    item->setText(0, displayNameFor(object));
    // A missing cache entry queues a render, and the row goes without a new picture until the
    // timer reaches it. An entry holding an empty icon counts as present and is not queued again.
    if (auto cached = thumbnails.constFind(object); cached != thumbnails.constEnd())
        item->setIcon(0, *cached);
    else
        markThumbnailDirty(const_cast<SceneObject *>(object));
    const bool visible = object->isVisible();
    item->setIcon(1, visible ? look.shown : look.hidden);
    item->setIcon(2, object->isLocked() ? look.locked : look.unlocked);
    item->setForeground(0, visible ? look.shownName : look.hiddenName);
    item->setData(0, kKeyRole, object->sortKey());
    item->setData(0, kParentRole, QVariant::fromValue<void *>(parentGroupOf(object)));
}

// Updates the row in place while its sort key and group are unchanged and the object belongs to no
// asset. Otherwise the row may have to move or disappear, which only a rebuild does.
void ObjectStackPanel::syncRow(SceneObject *object)
{
    QTreeWidgetItem *item = rowIndex.value(object);
    if (!item)
        return;
    if (item->data(0, kKeyRole).toString() == object->sortKey()
        && item->data(0, kParentRole).value<void *>() == static_cast<void *>(parentGroupOf(object))
        && !object->parentAssetLink().linkedObject()) {
        // The earlier value is restored rather than set to false, so a call made while another
        // update is in progress does not end that update's protection.
        const bool was = syncing;
        syncing = true;
        refreshRowLook();
        applyRowVisuals(item, object);
        syncing = was;
        return;
    }
    scheduleRebuild();
}

// Queues the object and each group around it, because a change to a member may also alter the
// picture of its groups. The object itself counts as the first of at most 64 steps. Objects
// already queued keep their place.
void ObjectStackPanel::markThumbnailDirty(DocumentObject *object)
{
    int count = 0;
    for (auto *walk = dynamic_cast<SceneObject *>(object); walk && count < kMaxGroupDepth;
         walk = parentGroupOf(walk), ++count)
        if (!pendingSet.contains(walk)) {
            pendingSet.insert(walk);
            pending << walk;
        }
    scheduleThumbnails();
}

void ObjectStackPanel::scheduleThumbnails()
{
    if (!pending.isEmpty() && !thumbnailTimer->isActive())
        thumbnailTimer->start();
}

// Renders at most six thumbnails per tick to keep the interface responsive: twenty queued rows
// take four ticks of 6, 6, 6 and 2. Queued objects without a row are skipped and do not count.
void ObjectStackPanel::renderPendingThumbnails()
{
    // Until the queued rebuild has run, the queue and rowIndex may still name removed objects. The
    // timer keeps running and tries again on its next tick.
    if (rebuildPending)
        return;
    // Without a canvas the queue is kept, and the next call to markThumbnailDirty starts the timer
    // again.
    if (!canvasView || pending.isEmpty()) {
        thumbnailTimer->stop();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // The image is rendered in device pixels: 40 logical pixels at a ratio of 1.25 give 50.
    // Tagging the image with the ratio further down makes it display at 40 again.
    const int side = int(std::ceil(thumbnailPx() * ratio));
    int rendered = 0;
    while (!pending.isEmpty() && rendered < kThumbnailsPerTick) {
        const SceneObject *object = pending.takeFirst();
        pendingSet.remove(object);
        QTreeWidgetItem *item = rowIndex.value(object);
        if (!item)
            continue;
        QImage image = canvasView->renderObjectThumbnail(const_cast<SceneObject *>(object), side);
        QIcon icon;
        if (!image.isNull()) {
            image.setDevicePixelRatio(ratio);
            icon = QIcon(QPixmap::fromImage(image));
        }
        // Stored even when the render gave no image, so that later row refreshes do not keep
        // requesting it.
        thumbnails.insert(object, icon);
        const bool was = syncing;
        syncing = true;
        item->setIcon(0, icon);
        syncing = was;
        ++rendered;
    }
    if (pending.isEmpty())
        thumbnailTimer->stop();
}

// Mirrors the canvas selection in the tree and scrolls to the first selected object that has a
// row. Objects without a row are passed over.
void ObjectStackPanel::onCanvasSelectionChanged(const QList<DocumentObject *> &objects)
{
    if (syncing)
        return;
    syncing = true;
    treeWidget->clearSelection();
    QTreeWidgetItem *first = nullptr;
    for (DocumentObject *object : objects)
        if (QTreeWidgetItem *item = rowIndex.value(dynamic_cast<SceneObject *>(object))) {
            item->setSelected(true);
            if (!first)
                first = item;
        }
    if (first)
        treeWidget->scrollToItem(first);
    syncing = false;
}

void ObjectStackPanel::pushSelectionToCanvas()
{
    if (syncing || !canvasView)
        return;
    QList<DocumentObject *> objects;
    for (QTreeWidgetItem *item : treeWidget->selectedItems())
        if (SceneObject *object = objectForItem(item))
            objects << object;
    // The canvas may answer with selectionChanged while it takes the new selection. The flag stops
    // that echo from clearing and resetting the tree's selection.
    syncing = true;
    canvasView->setSelectedObjects(objects);
    syncing = false;
}

void ObjectStackPanel::toggleVisible(SceneObject *object)
{
    if (!boundDocument)
        return;
    const bool visible = object->isVisible();
    // The transaction makes the change a single undo step, named after what the click does: a
    // visible object gives "Hide Item".
    boundDocument->openTransaction(visible ? tr("Hide Item") : tr("Show Item"));
    object->setVisible(!visible);
    boundDocument->commitTransaction();
}

void ObjectStackPanel::toggleLocked(SceneObject *object)
{
    if (!boundDocument)
        return;
    const bool locked = object->isLocked();
    boundDocument->openTransaction(locked ? tr("Unlock Item") : tr("Lock Item"));
    object->setLocked(!locked);
    boundDocument->commitTransaction();
}

void ObjectStackPanel::renameObject(SceneObject *object, const QString &text)
{
    if (!boundDocument)
        return;
    const QString name = text.trimmed();
    // The editor has already put the typed text into the row. For a blank name, or one that
    // differs from the label only by outer spaces, syncRow puts the display name back and no
    // transaction is opened.
    if (name.isEmpty() || name == object->label()) {
        syncRow(object);
        return;
    }
    boundDocument->openTransaction(tr("Rename Item"));
    object->setLabel(name);
    boundDocument->commitTransaction();
}

namespace {

// The current key of the next unmoved object below `from`, or none.
QString keyBelow(const QList<SceneObject *> &order, const QSet<SceneObject *> &moved, qsizetype from)
{
    for (qsizetype j = from + 1; j < order.size(); ++j)
        if (!moved.contains(order[j]))
            return order[j]->sortKey();
    return {};
}

// Walking down the final order, each moved object takes a key between the
// next unmoved one below and the key just above it; unmoved objects keep
// theirs. Empty when a moved object lands between two equal keys, which
// leave no key between them.
QStringList keysFromTheTop(const QList<SceneObject *> &order, const QSet<SceneObject *> &moved)
{
    QStringList keys;
    QString above;
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (!moved.contains(order[i])) {
            above = order[i]->sortKey();
            keys << above;
            continue;
        }
        // With several moved objects in a row, each new key becomes the upper bound for the next.
        // Between keys d and b, the first gets a key between b and d, and the second one between b
        // and the first, so the block keeps its order.
        const QString below = keyBelow(order, moved, i);
        // An empty key stands for a missing neighbour at the top or bottom, so the check applies
        // only when both neighbours exist.
        if (!above.isEmpty() && !below.isEmpty() && !(below < above))
            return {};
        above = SortKey::between(below, above);
        keys << above;
    }
    return keys;
}

// From the bottom up: an unmoved object keeps its key while it lies above
// the one below it (or ties an unmoved one, whose shown order the
// identifiers already hold). Everything else - the moved block and the run
// of equal keys just above it - gets a key between the one below and the
// next greater key above, so a drop between equal keys still lands exactly
// where it was made.
QStringList keysAroundTies(const QList<SceneObject *> &order, const QSet<SceneObject *> &moved)
{
    QStringList keys;
    for (SceneObject *object : order)
        keys << object->sortKey();
    QString lower;
    bool lowerUnmovedKept = false;
    // Take A and B tied at m, with X dropped between them. B is lowest and keeps m. X gets a key
    // above m with no upper bound, as no unmoved key above is greater. A's m now lies below X's
    // key, so A gets a new key above X.
    for (qsizetype i = order.size() - 1; i >= 0; --i) {
        const bool isMoved = moved.contains(order[i]);
        const QString &key = keys[i];
        // A tie is accepted only against an unmoved object that kept its key. Against a newly made
        // key, the identifiers could show the two in the wrong order.
        if (!isMoved && (lower.isEmpty() || key > lower || (key == lower && lowerUnmovedKept))) {
            lower = key;
            lowerUnmovedKept = true;
            continue;
        }
        QString upper;
        // The objects above have not been visited yet, so keys[j] still holds their original keys.
        for (qsizetype j = i - 1; j >= 0 && upper.isEmpty(); --j)
            if (!moved.contains(order[j]) && keys[j] > lower)
                upper = keys[j];
        keys[i] = SortKey::between(lower, upper);
        lower = keys[i];
        lowerUnmovedKept = false;
    }
    return keys;
}

} // namespace

// Builds the final front-to-back order of one level, then changes only the sort keys needed to
// produce it. `row` is the insertion index from dropEvent, counted before anything is taken out.
void ObjectStackPanel::reorderRows(const QList<QTreeWidgetItem *> &rows, QTreeWidgetItem *parent, int row)
{
    if (!boundDocument || rows.isEmpty())
        return;
    QList<SceneObject *> siblings;
    const int count = parent ? parent->childCount() : treeWidget->topLevelItemCount();
    for (int i = 0; i < count; ++i)
        if (SceneObject *object = objectForItem(parent ? parent->child(i) : treeWidget->topLevelItem(i)))
            siblings << object;
    QList<SceneObject *> moved;
    for (QTreeWidgetItem *item : rows)
        if (SceneObject *object = objectForItem(item); object && !moved.contains(object))
            moved << object;
    if (moved.isEmpty())
        return;
    // `row` counts the rows as shown, so each moved object's place is
    // looked up in that list, not in the list as it shrinks.
    int insertAt = row;
    QList<SceneObject *> order = siblings;
    for (SceneObject *object : moved) {
        // With A, B, C, D and A dropped below C, `row` is 3. A lies above that point, so insertAt
        // becomes 2, and inserting into B, C, D gives B, C, A, D.
        const qsizetype shown = siblings.indexOf(object);
        if (shown >= 0 && shown < row)
            --insertAt;
        order.removeOne(object);
    }
    insertAt = std::clamp(insertAt, 0, int(order.size()));
    for (qsizetype i = 0; i < moved.size(); ++i)
        order.insert(insertAt + i, moved[i]);

    const QSet<SceneObject *> movedSet(moved.begin(), moved.end());
    QStringList keys = keysFromTheTop(order, movedSet);
    // An empty list means that a moved object landed between equal keys; this second method may
    // also rewrite unmoved objects to make room.
    if (keys.isEmpty())
        keys = keysAroundTies(order, movedSet);
    boundDocument->openTransaction(tr("Reorder Items"));
    bool wrote = false;
    for (qsizetype i = 0; i < order.size(); ++i)
        if (order[i]->sortKey() != keys[i]) {
            order[i]->setSortKey(keys[i]);
            wrote = true;
        }
    // Dropping rows back where they were may change no key, in which case the transaction is
    // aborted so that no empty undo step remains.
    if (wrote)
        boundDocument->commitTransaction();
    else
        boundDocument->abortTransaction();
    // Deferred because the tree is still inside its drop handling here, and clearing it now would
    // delete the items in use.
    scheduleRebuild();
}

void ObjectStackPanel::showContextMenu(const QPoint &pos)
{
    QTreeWidgetItem *item = treeWidget->itemAt(pos);
    SceneObject *object = objectForItem(item);
    if (!object)
        return;
    QMenu menu(this);
    QAction *rename = menu.addAction(tr("Rename"));
    menu.addSeparator();
    QHash<QAction *, void (Canvas2DView::*)()> commands;
    for (const Stacking &entry : kStacking) {
        QAction *action = menu.addAction(tr(entry.text));
        // A command may have several shortcuts, and the menu shows only the first.
        const QList<QKeySequence> keys = KeybindingsManager::instance().shortcutsFor(QString::fromLatin1(entry.text));
        if (!keys.isEmpty())
            action->setShortcut(keys.front());
        commands.insert(action, entry.command);
    }
    menu.addSeparator();
    commands.insert(menu.addAction(tr("Group Selection")), &Canvas2DView::groupSelection);
    QAction *ungroup = menu.addAction(tr("Ungroup"));
    // Depends on the clicked row alone, while the command itself works on the canvas selection.
    ungroup->setEnabled(object->typeName() == QLatin1String("SceneGroup"));
    commands.insert(ungroup, &Canvas2DView::ungroupSelection);
    menu.addSeparator();
    QAction *remove = menu.addAction(tr("Delete"));
    // Returns null when the menu is dismissed, and then none of the branches below runs.
    QAction *chosen = menu.exec(treeWidget->viewport()->mapToGlobal(pos));
    if (chosen == rename)
        treeWidget->editItem(item, 0);
    else if (chosen == remove && canvasView)
        canvasView->deleteSelection();
    else if (chosen && commands.contains(chosen))
        runOnCanvas(commands.value(chosen));
}

// Runs stacking shortcuts pressed in the tree and consumes the key, so the tree does not also act
// on it.
bool ObjectStackPanel::eventFilter(QObject *watched, QEvent *event)
{
    // While a name is being edited, the editor holds the focus and not the tree, so keys it passes
    // on do not restack objects.
    if (watched == treeWidget && event->type() == QEvent::KeyPress && treeWidget->hasFocus() && canvasView) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const auto &[name, command] : kStacking)
            if (KeybindingsManager::instance().shortcutsFor(QString::fromLatin1(name)).contains(pressed)) {
                runOnCanvas(command);
                return true;
            }
    }
    return DocumentPanel::eventFilter(watched, event);
}

} // namespace VRO
