/*
 * Shows object types, departments and design layers side by side, each with an add button, a
 * visibility mode and a view over its own model. setDocument() and setScene() pass their argument
 * on to the models, and clicks, menus and dialogs act on the document, whose signals for a new
 * active item repaint the views. Deleting follows one pattern: find the scene objects linked to
 * the item, ask what happens to them, then run the steps in a transaction that is rolled back if
 * they throw a standard exception. The mode lists and the shared CategoryFilterSettings update
 * each other.
 */
#include "ui/organisation/ObjectOrganizationPanel.h"

#include "canvas/Canvas2DView.h"
#include "render2d/providers/CategoryVisibility.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/Scene.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "ui/appearance/AppearanceEditors.h"
#include "ui/organisation/NewDepartmentDialog.h"
#include "ui/organisation/NewDesignLayerDialog.h"
#include "ui/organisation/NewObjectTypeDialog.h"
#include "ui/organisation/OrganisationDelegates.h"
#include "ui/organisation/OrganisationModels.h"
#include "widgets/editors/AppearancePopover.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedDialog.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>
#include <functional>

namespace VRO {

namespace {

// These values also index addButtons and modeCombos, so they have to stay within 0 to 2.
constexpr int kLayers = CategoryFilterSettings::DesignLayers;
constexpr int kTypes = CategoryFilterSettings::ObjectTypes;
constexpr int kDepartments = CategoryFilterSettings::Departments;

// True only for a row dragged within this same view. Drops from elsewhere are left to Qt's own
// handling.
bool isInternalDrop(const QAbstractItemView *view, const QDropEvent *event)
{
    return event->source() == view && view->dragDropMode() == QAbstractItemView::InternalMove;
}

// A list whose rows are reordered through the model's moveRows(). makeListView() uses it for
// departments as well as for design layers.
class DesignLayerListView : public QListView
{
public:
    using QListView::QListView;

protected:
    void dropEvent(QDropEvent *event) override
    {
        if (!isInternalDrop(this, event) || !model()) {
            QListView::dropEvent(event);
            return;
        }
        const QModelIndexList selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
        if (selected.isEmpty()) {
            event->ignore();
            return;
        }
        const QPoint at = event->position().toPoint();
        const QModelIndex target = indexAt(at);
        // A drop below the last row goes to the end.
        int destination = model()->rowCount();
        if (target.isValid()) {
            const QRect rect = visualRect(target);
            // The destination is the row to insert before, as moveRows() counts it. On row 3, the
            // upper half gives 3 and the lower half gives 4.
            destination = target.row() + (at.y() > (rect.top() + rect.bottom()) / 2 ? 1 : 0);
        }
        model()->moveRows({}, selected.front().row(), 1, {}, destination);
        // The move is already done. Were the drag to end as a MoveAction, Qt's startDrag() would
        // go on to remove the dragged row from the model, so the action is reported as ignored
        // while the event itself is accepted.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    }
};

// A tree in which a dragged type can land before, after or inside another. dragMoveEvent() works
// out which and stores it, paintEvent() draws the mark for it, and dropEvent() acts on the stored
// value, so the drop does what the last mark showed.
class ObjectTypeTreeView : public QTreeView
{
public:
    using QTreeView::QTreeView;

protected:
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        dropIndex = indexAt(event->position().toPoint());
        dropMode = 0;
        if (dropIndex.isValid()) {
            const QRect rect = visualRect(dropIndex);
            // The row is cut into quarters: the top one means before (1), the bottom one after (2)
            // and the middle half inside (3). For a row from y 0 to 23, q is 6, so 0 to 5 is
            // before, 6 to 17 inside and 18 to 23 after.
            const int q = (rect.bottom() - rect.top() + 1) / 4;
            const int y = event->position().toPoint().y();
            dropMode = y < rect.top() + q ? 1 : (y <= rect.bottom() - q ? 3 : 2);
        }
        // The mark is drawn by this class, so the viewport must be repainted each time the mouse
        // moves; that also clears the previous mark.
        viewport()->update();
        QTreeView::dragMoveEvent(event);
    }
    void dragLeaveEvent(QDragLeaveEvent *event) override
    {
        dropIndex = QPersistentModelIndex();
        dropMode = 0;
        viewport()->update();
        QTreeView::dragLeaveEvent(event);
    }
    void paintEvent(QPaintEvent *event) override
    {
        // The rows are painted first so that the mark lies on top of them.
        QTreeView::paintEvent(event);
        if (!dropIndex.isValid() || dropMode == 0)
            return;
        QPainter painter(viewport());
        painter.setPen(QPen(ThemeManager::instance().palette().accent, 2));
        const QRect rect = visualRect(dropIndex);
        // A frame around the row stands for "inside"; a line at its top or bottom edge stands for
        // "before" or "after".
        if (dropMode == 3)
            painter.drawRoundedRect(QRect(QPoint(rect.left() + 2, rect.top() + 2),
                                          QPoint(rect.right() - 2, rect.bottom() - 2)),
                                    3, 3);
        else {
            const int y = dropMode == 1 ? rect.top() : rect.bottom();
            painter.drawLine(rect.left(), y, rect.right(), y);
        }
    }
    void dropEvent(QDropEvent *event) override
    {
        auto *types = qobject_cast<ObjectTypeTreeModel *>(model());
        if (!isInternalDrop(this, event) || !types) {
            QTreeView::dropEvent(event);
            return;
        }
        // Single selection is set on this view, so the first selected row is the one being
        // dragged.
        const QModelIndexList selected = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
        ObjectType *dragged = selected.isEmpty() ? nullptr : organisationObjectAt<ObjectType>(selected.front());
        if (!dragged) {
            event->ignore();
            return;
        }
        const QModelIndex target = indexAt(event->position().toPoint());
        if (ObjectType *onto = target.isValid() ? organisationObjectAt<ObjectType>(target) : nullptr) {
            if (dropMode == 3) {
                // After a successful move the new parent is opened to show the type in its new
                // place. Its index is looked up afresh, because the move may have shifted rows.
                if (types->reparent(dragged, onto))
                    expand(types->indexOf(onto));
            } else {
                types->moveRelative(dragged, onto, dropMode == 2);
            }
        } else if (!target.isValid()) {
            // Empty space below the rows stands for the top level. A valid row without a type
            // behind it changes nothing.
            types->reparent(dragged, nullptr);
        }
        dropIndex = QPersistentModelIndex();
        dropMode = 0;
        viewport()->update();
        // As in the list view, this keeps Qt from removing the dragged row after the model has
        // already moved it.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    }

private:
    // Persistent, so it follows its row, or turns invalid, if the model changes during a drag.
    QPersistentModelIndex dropIndex;
    // 0 none, 1 before, 2 after, 3 inside.
    int dropMode = 0;
};

// Asks what becomes of the objects that use an item about to be deleted. It changes nothing
// itself; choose() turns the answer into a DeletionPlan.
class DeleteChoiceDialog : public ThemedDialog
{
public:
    DeleteChoiceDialog(const QString &kind, const QString &name, int count, const QStringList &targets,
                       bool allowNone, QWidget *parent)
        : ThemedDialog(parent)
        , allowNone(allowNone)
    {
        setWindowTitle(tr("Delete %1").arg(kind));
        setModal(true);
        auto *layout = new QVBoxLayout(this);
        auto *question =
            new QLabel(tr("\"%1\" is used by %2 object(s). What should happen to them?").arg(name).arg(count), this);
        question->setWordWrap(true);
        layout->addWidget(question);
        deleteAllButton = new QRadioButton(tr("Delete all objects using it"), this);
        moveButton = new QRadioButton(tr("Move them to another %1").arg(kind.toLower()), this);
        // Moving is the preset choice, so pressing OK straight away deletes no objects. The two
        // buttons exclude each other because they share a parent.
        moveButton->setChecked(true);
        layout->addWidget(deleteAllButton);
        layout->addWidget(moveButton);
        auto *row = new QHBoxLayout;
        row->addSpacing(20);
        targetCombo = new QComboBox(this);
        if (allowNone)
            targetCombo->addItem(tr("None"));
        targetCombo->addItems(targets);
        row->addWidget(targetCombo, 1);
        layout->addLayout(row);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(deleteAllButton, &QRadioButton::toggled, targetCombo, [this](bool on) { targetCombo->setDisabled(on); });
    }
    bool deleteAll() const { return deleteAllButton->isChecked(); }
    // Index into the targets; -1 for "None".
    int target() const { return targetCombo->currentIndex() - (allowNone ? 1 : 0); }

private:
    bool allowNone = false;
    QRadioButton *deleteAllButton = nullptr;
    QRadioButton *moveButton = nullptr;
    QComboBox *targetCombo = nullptr;
};

// Where the objects of a deleted item go: deleted, or linked to `target`
// (null clears the link).
struct DeletionPlan
{
    // False means the user backed out, and the caller must leave the document alone. A
    // default-made plan is therefore a cancelled one.
    bool proceed = false;
    bool deleteObjects = false;
    DocumentObject *target = nullptr;
};

bool askYesNo(QWidget *parent, const QString &title, const QString &text)
{
    // Closing the box without an answer counts as no, since only Yes gives true.
    return VRO::PlainMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// `labels` must be in the same order as `others`, because the chosen row is used as an index into
// `others`.
template <typename Item>
DeletionPlan choose(QWidget *parent, const QString &kind, const QString &name, int count,
                    const QList<Item *> &others, const QStringList &labels, bool allowNone)
{
    DeleteChoiceDialog dialog(kind, name, count, labels, allowNone, parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (dialog.deleteAll())
        return {true, true, nullptr};
    const int chosen = dialog.target();
    // "None" was chosen, so the plan goes ahead with a null target and the links are cleared.
    // Where "None" is not allowed, a missing choice counts as cancelled.
    if (chosen < 0)
        return {allowNone, false, nullptr};
    if (chosen >= others.size())
        return {};
    return {true, false, others[chosen]};
}

// Objects without an attribute of that name, or where it is not a link, are passed over.
void relink(const QList<SceneObject *> &objects, const QString &linkName, DocumentObject *target)
{
    for (SceneObject *object : objects)
        if (auto *link = dynamic_cast<AttributeLink *>(object->attributeByName(linkName)))
            link->setLink(target);
}

QList<UniqueId> idsOf(const QList<SceneObject *> &objects)
{
    QList<UniqueId> ids;
    for (const SceneObject *object : objects)
        ids << object->id();
    return ids;
}

// Callers may pass no parent: buildUi() later puts the view into its section box, which then owns
// it.
QListView *makeListView(QWidget *parent)
{
    auto *view = new DesignLayerListView(parent);
    view->setFrameShape(QFrame::NoFrame);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setUniformItemSizes(true);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With mouse tracking and the hover attribute, the view hears of the mouse moving over rows
    // with no button pressed.
    view->setMouseTracking(true);
    view->viewport()->setAttribute(Qt::WA_Hover);
    // isInternalDrop() tests for this mode, so changing it would turn off the reordering in
    // dropEvent().
    view->setDragDropMode(QAbstractItemView::InternalMove);
    view->setDefaultDropAction(Qt::MoveAction);
    view->setDropIndicatorShown(true);
    return view;
}

} // namespace

ObjectOrganizationPanel::ObjectOrganizationPanel(QWidget *parent)
    : DocumentPanel(tr("Object Organization"), parent)
{
    // Comes first, since applyTheme() and syncCategoryModeCombos() both work on widgets made here.
    buildUi();
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &ObjectOrganizationPanel::applyTheme);
    applyTheme();
    connect(CategoryFilterSettings::instance(), &CategoryFilterSettings::changed, this,
            &ObjectOrganizationPanel::syncCategoryModeCombos);
}

// Builds models and delegates first, then each view, which section() wraps with its header and
// mode list, and last the connections. The order of the section() calls sets the order from left
// to right.
void ObjectOrganizationPanel::buildUi()
{
    designLayerModel = new DesignLayerListModel(this);
    objectTypeModel = new ObjectTypeTreeModel(this);
    departmentModel = new DepartmentListModel(this);
    designLayerDelegate = new DesignLayerRowDelegate(this);
    objectTypeDelegate = new ObjectTypeRowDelegate(this);
    departmentDelegate = new DepartmentRowDelegate(this);

    const int b = RowDelegateBase::buttonSize(this);
    auto *splitter = new QSplitter(Qt::Horizontal, bodyWidget());
    splitter->setHandleWidth(std::max(2, style()->pixelMetric(QStyle::PM_SplitterWidth, nullptr, this)));

    // Used only during buildUi(), so it may capture by reference. The lambdas it connects outlive
    // the call and must copy `category`.
    auto section = [&](int category, const QString &title, const QString &tip, QAbstractItemView *view) {
        auto *box = new QWidget(splitter);
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *header = new QHBoxLayout;
        header->setContentsMargins(0, 0, 4, 0);
        header->setSpacing(0);
        auto *label = new QLabel(title, box);
        label->setObjectName(QStringLiteral("vro-section-header"));
        header->addWidget(label, 1);
        auto *plus = new QPushButton(QStringLiteral("+"), box);
        plus->setToolTip(tip);
        plus->setFixedSize(b, b);
        QFont font = QApplication::font();
        // A font sized in pixels reports a point size of -1, so the other unit is used: 9 points
        // become 11, and 12 pixels become 14.
        if (font.pointSize() > 0)
            font.setPointSize(font.pointSize() + 2);
        else
            font.setPixelSize(std::max(1, font.pixelSize() + 2));
        font.setWeight(QFont::Bold);
        plus->setFont(font);
        header->addWidget(plus);
        layout->addLayout(header);
        auto *combo = new QComboBox(box);
        combo->addItems({tr("Active Only"), tr("Active & Translucent Others"), tr("All Visible")});
        combo->setToolTip(tr("How objects in non-active items of this category are shown \u2014 and whether they "
                             "can be snapped to:\n  Active Only \u2014 hide non-active (not snappable)\n  Active & "
                             "Translucent Others \u2014 fade non-active (still snap, weakly)\n  All Visible \u2014 "
                             "show all at their own visibility"));
        // The rows must keep the order of CategoryFilterSettings::Mode, as row numbers and modes
        // are cast into each other here and in the handler below.
        combo->setCurrentIndex(CategoryFilterSettings::instance()->mode(CategoryFilterSettings::Category(category)));
        // activated() comes only from the user, not from setCurrentIndex(), so
        // syncCategoryModeCombos() cannot send a value back to the settings.
        connect(combo, &QComboBox::activated, this, [category](int mode) {
            CategoryFilterSettings::instance()->setMode(CategoryFilterSettings::Category(category),
                                                        CategoryFilterSettings::Mode(mode));
        });
        layout->addWidget(combo);
        // Takes over a view made without a parent, so it is destroyed together with its section.
        view->setParent(box);
        layout->addWidget(view, 1);
        view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        addButtons[category] = plus;
        modeCombos[category] = combo;
        connect(plus, &QPushButton::clicked, this, [this, category] { createItem(category); });
        splitter->addWidget(box);
        splitter->setStretchFactor(splitter->count() - 1, 1);
    };

    typeView = new ObjectTypeTreeView;
    typeView->setFrameShape(QFrame::NoFrame);
    typeView->setHeaderHidden(true);
    typeView->setRootIsDecorated(true);
    typeView->setUniformRowHeights(true);
    typeView->setSelectionMode(QAbstractItemView::SingleSelection);
    typeView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    typeView->setMouseTracking(true);
    typeView->viewport()->setAttribute(Qt::WA_Hover);
    // A double click starts editing, as set in section(), so it must not open or close the branch
    // as well.
    typeView->setExpandsOnDoubleClick(false);
    typeView->setIndentation(b / 2 + 6);
    typeView->setDragDropMode(QAbstractItemView::InternalMove);
    typeView->setDefaultDropAction(Qt::MoveAction);
    typeView->setDropIndicatorShown(true);
    typeView->setModel(objectTypeModel);
    typeView->setItemDelegate(objectTypeDelegate);
    section(kTypes, tr("Object Types"), tr("Create new object type"), typeView);

    departmentList = makeListView(nullptr);
    departmentList->setModel(departmentModel);
    departmentList->setItemDelegate(departmentDelegate);
    section(kDepartments, tr("Departments"), tr("Create new department"), departmentList);

    layerList = makeListView(nullptr);
    layerList->setModel(designLayerModel);
    layerList->setItemDelegate(designLayerDelegate);
    section(kLayers, tr("Design Layers"), tr("Create new design layer"), layerList);

    connect(typeView, &QAbstractItemView::clicked, this, &ObjectOrganizationPanel::activateObjectType);
    connect(departmentList, &QAbstractItemView::clicked, this, &ObjectOrganizationPanel::activateDepartment);
    connect(layerList, &QAbstractItemView::clicked, this, &ObjectOrganizationPanel::activateDesignLayer);
    connect(typeView, &QWidget::customContextMenuRequested, this, &ObjectOrganizationPanel::showObjectTypeContextMenu);
    connect(departmentList, &QWidget::customContextMenuRequested, this,
            &ObjectOrganizationPanel::showDepartmentContextMenu);
    connect(layerList, &QWidget::customContextMenuRequested, this,
            &ObjectOrganizationPanel::showDesignLayerContextMenu);
    connect(objectTypeDelegate, &ObjectTypeRowDelegate::strokeSwatchClicked, this,
            &ObjectOrganizationPanel::openTypeStrokeEditor);
    connect(objectTypeDelegate, &ObjectTypeRowDelegate::fillSwatchClicked, this,
            &ObjectOrganizationPanel::openTypeFillEditor);
    // The view was connected to the model by setModel() above, and slots run in the order of
    // connection. So the view has finished its own reset before everything is expanded.
    connect(objectTypeModel, &QAbstractItemModel::modelReset, typeView, &QTreeView::expandAll);
    connect(objectTypeModel, &QAbstractItemModel::rowsInserted, typeView, [this](const QModelIndex &parent) {
        // Opens the branch that received rows. An invalid parent means rows at the top level,
        // where there is nothing to open.
        if (parent.isValid())
            typeView->expand(parent);
    });
    bodyLayout->addWidget(splitter, 1);
}

QComboBox *ObjectOrganizationPanel::modeCombo(int category) const
{
    // Null for a category outside 0 to 2.
    return category >= 0 && category < 3 ? modeCombos[category] : nullptr;
}

QPushButton *ObjectOrganizationPanel::addButton(int category) const
{
    return category >= 0 && category < 3 ? addButtons[category] : nullptr;
}

// Moves the whole panel to another document, or to none when null. The old document's connections
// go first, so that its changes no longer repaint this panel and repeated calls do not pile up
// connections.
void ObjectOrganizationPanel::setDocument(Document *doc)
{
    for (const QMetaObject::Connection &connection : documentConnections)
        disconnect(connection);
    documentConnections.clear();
    DocumentPanel::setDocument(doc);
    // An open editor would go on editing a type of the previous document.
    for (AppearancePopover *popover : {strokeBox, fillBox})
        if (popover)
            popover->hide();
    designLayerModel->setDocument(doc);
    objectTypeModel->setDocument(doc);
    departmentModel->setDocument(doc);
    designLayerDelegate->document = doc;
    objectTypeDelegate->document = doc;
    departmentDelegate->document = doc;
    if (doc) {
        documentConnections << connect(doc, &Document::activeDesignLayerChanged, this,
                                       &ObjectOrganizationPanel::repaintCategoryViews)
                            << connect(doc, &Document::activeObjectTypeChanged, this,
                                       &ObjectOrganizationPanel::repaintCategoryViews)
                            << connect(doc, &Document::activeDepartmentChanged, this,
                                       &ObjectOrganizationPanel::repaintCategoryViews);
    }
    repaintCategoryViews();
}

// The scene supplies the lists of existing items that the deletions and the object type dialog
// work from. Without one, the delete methods return at once.
void ObjectOrganizationPanel::setScene(Scene *scene)
{
    sceneRegistry = scene;
    designLayerModel->setScene(scene);
    objectTypeModel->setScene(scene);
    departmentModel->setScene(scene);
}

void ObjectOrganizationPanel::setCanvas(Canvas2DView *canvas)
{
    // Used by selectAllLinkedTo(), which does nothing while this is null.
    canvasView = canvas;
}

void ObjectOrganizationPanel::activateDesignLayer(const QModelIndex &index)
{
    // Rows without a layer behind them are ignored. The views are not touched here: the document's
    // signal brings the repaint.
    if (DocumentObject *layer = document() ? organisationObjectAt<DesignLayer>(index) : nullptr)
        document()->setActiveDesignLayer(layer);
}

void ObjectOrganizationPanel::activateObjectType(const QModelIndex &index)
{
    if (DocumentObject *type = document() ? organisationObjectAt<ObjectType>(index) : nullptr)
        document()->setActiveObjectType(type);
}

void ObjectOrganizationPanel::activateDepartment(const QModelIndex &index)
{
    if (DocumentObject *department = document() ? organisationObjectAt<Department>(index) : nullptr)
        document()->setActiveDepartment(department);
}

namespace {

// One of a type's colour editors in its popover, made on first use; only
// one of the two is open at a time.
template <typename Editor>
void openTypeEditor(QWidget *panel, AppearancePopover *&popover, Editor *&editor, AppearancePopover *other,
                    const QString &title, Document *document, ObjectType *type, const QPoint &globalPoint)
{
    // Popover and editor are references to the panel's members and are made together, so testing
    // the popover covers both. Later calls reuse the pair and only set a new title and target.
    if (!popover) {
        editor = new Editor;
        popover = new AppearancePopover(panel);
        // No anchor: a press anywhere outside, on the panel too, closes it.
        popover->setAnchor(nullptr);
        popover->setBody(editor);
    }
    // Null as long as the other editor has not been opened.
    if (other)
        other->hide();
    editor->setTitle(title);
    editor->setObjectTypeTarget(document, type);
    // One the user dragged away before is placed at the swatch again.
    popover->clearMovedByUser();
    // Sized after the title and target are set and before it is placed, so the position is worked
    // out from its final size.
    popover->adjustSize();
    popover->moveToAnchor(globalPoint);
    popover->show();
    popover->raise();
}

} // namespace

void ObjectOrganizationPanel::openTypeStrokeEditor(ObjectType *type, const QPoint &globalPoint)
{
    // `strokeBox` is passed as the popover to open and `fillBox` as the one to close;
    // openTypeFillEditor() swaps them.
    if (type && document())
        openTypeEditor(this, strokeBox, strokeEdit, fillBox, tr("Object Type Stroke"), document(), type,
                       globalPoint);
}

void ObjectOrganizationPanel::openTypeFillEditor(ObjectType *type, const QPoint &globalPoint)
{
    if (type && document())
        openTypeEditor(this, fillBox, fillEdit, strokeBox, tr("Object Type Fill"), document(), type, globalPoint);
}

void ObjectOrganizationPanel::createItem(int category)
{
    // The dialogs make their own undo step; the models follow the document.
    Document *doc = document();
    if (!doc)
        return;
    if (category == kLayers) {
        NewDesignLayerDialog dialog(doc, nullptr, this);
        dialog.exec();
    } else if (category == kTypes) {
        // Neither a type nor a parent is given, so the dialog starts with a new type at the top
        // level.
        NewObjectTypeDialog dialog(doc, sceneRegistry, nullptr, nullptr, this);
        dialog.exec();
    } else {
        NewDepartmentDialog dialog(doc, nullptr, this);
        dialog.exec();
    }
}

void ObjectOrganizationPanel::newChildObjectType(ObjectType *parentType)
{
    if (!document() || !parentType)
        return;
    // The parent is only a proposal that supplies the default name, the colours and the opening
    // choice in the list; the user can still pick another.
    NewObjectTypeDialog dialog(document(), sceneRegistry, nullptr, parentType, this);
    if (dialog.exec() == QDialog::Accepted)
        typeView->expand(objectTypeModel->indexOf(parentType));
}

void ObjectOrganizationPanel::editObjectType(ObjectType *type)
{
    if (!document() || !type)
        return;
    // No default parent is passed, because the dialog takes the parent of the edited type itself.
    NewObjectTypeDialog dialog(document(), sceneRegistry, type, nullptr, this);
    dialog.exec();
}

void ObjectOrganizationPanel::editDepartment(Department *department)
{
    if (!document() || !department)
        return;
    NewDepartmentDialog dialog(document(), department, this);
    dialog.exec();
}

// Asks the dependency graph which objects depend on the item and keeps the scene objects.
// Dependents of other kinds, and ids that no longer lead to an object, drop out.
QList<SceneObject *> ObjectOrganizationPanel::objectsLinkedTo(DocumentObject *item) const
{
    QList<SceneObject *> out;
    Document *doc = document();
    if (!doc || !item)
        return out;
    for (const UniqueId &id : doc->dependencyGraph().dependents(item->id()))
        if (auto *object = dynamic_cast<SceneObject *>(doc->objectById(id)))
            out << object;
    return out;
}

void ObjectOrganizationPanel::selectAllLinkedTo(DocumentObject *item)
{
    if (!canvasView || !item)
        return;
    const QList<SceneObject *> linked = objectsLinkedTo(item);
    const QSet<const SceneObject *> all(linked.cbegin(), linked.cend());
    // A fixture and its symbol share the fixture's type; the user sees and
    // counts one fixture, so a part whose owner is selected too is left out.
    const auto insideAnother = [&all](const SceneObject *object) {
        const auto *outer = qobject_cast<const SceneObject *>(object->parentGroupLink().linkedObject());
        // Climbs through the parent groups until one is in the set. With F and S linked and S
        // inside a group G inside F, S is left out even though G itself is not linked. The limit
        // of 64 steps ends the climb if the group links ever form a loop.
        for (int depth = 0; outer && depth < 64; ++depth) {
            if (all.contains(outer))
                return true;
            outer = qobject_cast<const SceneObject *>(outer->parentGroupLink().linkedObject());
        }
        return false;
    };
    QList<DocumentObject *> objects;
    for (SceneObject *object : linked)
        if (!insideAnother(object))
            objects << object;
    canvasView->setSelectedObjects(objects);
}

// The caller must have made sure that there is a document. A failure is reported here and the
// method then returns normally, so code after the call runs whether the deletion held or was
// undone.
template <typename Steps>
void ObjectOrganizationPanel::runDeletion(const QString &label, Steps &&steps)
{
    Document *doc = document();
    doc->openTransaction(label);
    try {
        steps(doc);
    } catch (const std::exception &error) {
        doc->rollbackTransaction();
        VRO::PlainMessageBox::warning(this, label, tr("The deletion failed and was undone: %1").arg(QString::fromUtf8(error.what())));
        return;
    }
    doc->commitTransaction();
}

void ObjectOrganizationPanel::deleteDesignLayer(DesignLayer *layer)
{
    Document *doc = document();
    if (!doc || !sceneRegistry || !layer)
        return;
    // Filled side by side: the row chosen in the dialog is looked up in `others`, so a layer and
    // its name must share one index.
    QList<DesignLayer *> others;
    QStringList names;
    for (DesignLayer *other : sceneRegistry->designLayers())
        if (other != layer) {
            others << other;
            names << other->name();
        }
    if (others.isEmpty()) {
        VRO::PlainMessageBox::warning(this, tr("Cannot Delete Design Layer"),
                             tr("This is the only design layer \u2014 a document must always have at least one "
                                "design layer."));
        return;
    }
    const QList<SceneObject *> linked = objectsLinkedTo(layer);
    // The plan for a layer nobody uses: go ahead, delete no objects. The null target does no harm,
    // as relink() then has an empty list.
    DeletionPlan plan{true, false, nullptr};
    if (linked.isEmpty()) {
        if (!askYesNo(this, tr("Delete Design Layer"), tr("Delete design layer \"%1\"?").arg(layer->name())))
            return;
    } else {
        // "None" is not offered, because an object must not be left without a layer. The test
        // below accordingly insists on a target unless the objects are deleted.
        plan = choose(this, tr("Design Layer"), layer->name(), int(linked.size()), others, names, false);
        if (!plan.proceed || (!plan.deleteObjects && !plan.target))
            return;
    }
    DocumentObject *target = plan.target;
    runDeletion(tr("Delete Design Layer"), [&](Document *d) {
        // The objects are dealt with before the layer is removed, while their links still lead to
        // it.
        if (plan.deleteObjects)
            d->removeObjects(idsOf(linked));
        else
            relink(linked, QStringLiteral("DesignLayer"), target);
        d->removeDesignLayer(layer);
    });
    // Applies only if the document is left without an active layer. The layer that took the
    // objects is preferred; if there is none, the first remaining layer is used.
    if (!doc->activeDesignLayer() && doc->objectById(others.front()->id()))
        doc->setActiveDesignLayer(target ? target : others.front());
}

// Unlike a design layer, the last department may be deleted, and "None" is offered: objects can do
// without a department.
void ObjectOrganizationPanel::deleteDepartment(Department *department)
{
    Document *doc = document();
    if (!doc || !sceneRegistry || !department)
        return;
    const QList<SceneObject *> linked = objectsLinkedTo(department);
    DeletionPlan plan{true, false, nullptr};
    if (linked.isEmpty()) {
        if (!askYesNo(this, tr("Delete Department"), tr("Delete department \"%1\"?").arg(department->name())))
            return;
    } else {
        QList<Department *> others;
        QStringList names;
        for (Department *other : sceneRegistry->departments())
            if (other != department) {
                others << other;
                names << other->name();
            }
        plan = choose(this, tr("Department"), department->name(), int(linked.size()), others, names, true);
        // A null target needs no further test here, since it means that the links are to be
        // cleared.
        if (!plan.proceed)
            return;
    }
    runDeletion(tr("Delete Department"), [&](Document *d) {
        if (plan.deleteObjects)
            d->removeObjects(idsOf(linked));
        else
            relink(linked, QStringLiteral("Department"), plan.target);
        d->removeDepartment(department);
    });
}

void ObjectOrganizationPanel::deleteObjectType(ObjectType *type)
{
    Document *doc = document();
    if (!doc || !sceneRegistry || !type)
        return;
    // A copy taken beforehand: the steps below give these children a new parent, which must not
    // disturb the list being walked.
    const std::vector<ObjectType *> children = type->childTypes();
    const QList<SceneObject *> linked = objectsLinkedTo(type);
    DeletionPlan plan{true, false, nullptr};
    if (linked.isEmpty()) {
        QString text = tr("Delete object type \"%1\"?").arg(type->name());
        if (!children.empty()) {
            const ObjectType *parent = type->parentType();
            const QString where = parent ? QStringLiteral("\"%1\"").arg(parent->displayPath()) : tr("the top level");
            // The path and the name are filled in by one arg() call, so a "%3" typed into a type's
            // name is not mistaken for a placeholder.
            text = tr("%1 child type(s) will move under %2. Delete object type \"%3\"?")
                       .arg(children.size())
                       .arg(where, type->name());
        }
        if (!askYesNo(this, tr("Delete Object Type"), text))
            return;
    } else {
        // Children of the type are offered as targets too, since they survive the deletion. Paths
        // are shown in place of names because the same name can occur under several parents.
        QList<ObjectType *> others;
        QStringList paths;
        for (ObjectType *other : sceneRegistry->objectTypes())
            if (other != type) {
                others << other;
                paths << other->displayPath();
            }
        plan = choose(this, tr("Object Type"), type->name(), int(linked.size()), others, paths, true);
        if (!plan.proceed)
            return;
    }
    ObjectType *parent = type->parentType();
    runDeletion(tr("Delete Object Type"), [&](Document *d) {
        // The children move up one level before their parent goes. Deleting B in A > B > C leaves
        // C directly under A; with B at the top level, `parent` is null and C becomes a top-level
        // type.
        for (ObjectType *child : children)
            child->parentLink().setLink(parent);
        if (plan.deleteObjects)
            d->removeObjects(idsOf(linked));
        else
            relink(linked, QStringLiteral("ObjectType"), plan.target);
        d->removeObjectType(type);
    });
}

namespace {

// One line of a context menu with the action it runs on the item under the mouse.
template <typename Item>
struct ItemEntry
{
    QString text;
    std::function<void(Item *)> run;
};

// "Select All", a separator, then the entries, over a row with an item.
template <typename Item, typename Select>
void runItemMenu(QWidget *parent, QAbstractItemView *view, const QPoint &pos, Select select,
                 const QList<ItemEntry<Item>> &entries)
{
    // `pos` is in viewport coordinates, which indexAt() expects; it is mapped to the screen only
    // to place the menu. Over empty space there is no item, and no menu opens.
    Item *item = organisationObjectAt<Item>(view->indexAt(pos));
    if (!item)
        return;
    QMenu menu(parent);
    QAction *selectAll = menu.addAction(QObject::tr("Select All"));
    menu.addSeparator();
    QList<QAction *> actions;
    for (const ItemEntry<Item> &entry : entries)
        actions << menu.addAction(entry.text);
    QAction *chosen = menu.exec(view->viewport()->mapToGlobal(pos));
    // A menu closed without a choice returns null, which matches neither "Select All" nor an
    // entry. `actions` and `entries` share their order, so the position of the chosen action finds
    // what to run.
    if (chosen == selectAll)
        select(item);
    else if (const qsizetype at = actions.indexOf(chosen); chosen && at >= 0)
        entries.at(at).run(item);
}

} // namespace

void ObjectOrganizationPanel::showDesignLayerContextMenu(const QPoint &pos)
{
    if (document())
        runItemMenu<DesignLayer>(this, layerList, pos, [this](DocumentObject *i) { selectAllLinkedTo(i); },
                                 {{tr("Delete Design Layer"), [this](DesignLayer *layer) { deleteDesignLayer(layer); }}});
}

void ObjectOrganizationPanel::showObjectTypeContextMenu(const QPoint &pos)
{
    // The only menu of the three that can also create an item, as a child of the type under the
    // mouse.
    if (document())
        runItemMenu<ObjectType>(this, typeView, pos, [this](DocumentObject *i) { selectAllLinkedTo(i); },
                                {{tr("New Child Object Type"), [this](ObjectType *type) { newChildObjectType(type); }},
                                 {tr("Edit Object Type"), [this](ObjectType *type) { editObjectType(type); }},
                                 {tr("Delete Object Type"), [this](ObjectType *type) { deleteObjectType(type); }}});
}

void ObjectOrganizationPanel::showDepartmentContextMenu(const QPoint &pos)
{
    if (document())
        runItemMenu<Department>(
            this, departmentList, pos, [this](DocumentObject *i) { selectAllLinkedTo(i); },
            {{tr("Edit Department"), [this](Department *department) { editDepartment(department); }},
             {tr("Delete Department"), [this](Department *department) { deleteDepartment(department); }}});
}

void ObjectOrganizationPanel::applyTheme()
{
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    // Writes all four channels, as QColor::name() would by default drop the alpha and make
    // translucent theme colours solid.
    auto rgba = [](const QColor &c) {
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
    };
    const QString sheet = QStringLiteral("QPushButton { border: 1px solid %1; color: %2; padding: 0; background: "
                                         "transparent; }QPushButton:hover { background: %3; }")
                              .arg(rgba(p.border), rgba(p.textSecondary), rgba(p.hover));
    // Run for every theme change and once from the constructor. The buttons need a new sheet
    // because the colours are written into its text; the views only need a repaint.
    for (QPushButton *button : addButtons)
        if (button)
            button->setStyleSheet(sheet);
    repaintCategoryViews();
}

// Called whenever the shared settings change, whoever changed them, this panel's own lists
// included.
void ObjectOrganizationPanel::syncCategoryModeCombos()
{
    for (int category = 0; category < 3; ++category) {
        // Holds back the list's signals while its row is set from the settings, so that the update
        // is not announced as a new choice.
        const QSignalBlocker blocker(modeCombos[category]);
        modeCombos[category]->setCurrentIndex(
            CategoryFilterSettings::instance()->mode(CategoryFilterSettings::Category(category)));
    }
    repaintCategoryViews();
}

// Only asks for a repaint: the models are not reset, so selection, scroll position and open
// branches stay as they are.
void ObjectOrganizationPanel::repaintCategoryViews()
{
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(typeView),
                                    static_cast<QAbstractItemView *>(departmentList),
                                    static_cast<QAbstractItemView *>(layerList)})
        if (view)
            view->viewport()->update();
}

// `kind` has a numbering of its own, 0 layers, 1 types and 2 departments, written out here and not
// tied to the category constants. An unknown kind or a view that is not visible gives an empty
// rectangle; otherwise it is the view's area in screen coordinates.
QRect ObjectOrganizationPanel::helpHighlightRectGlobal(int kind) const
{
    const QWidget *view = kind == 0 ? static_cast<QWidget *>(layerList)
                          : kind == 1 ? static_cast<QWidget *>(typeView)
                          : kind == 2 ? static_cast<QWidget *>(departmentList)
                                      : nullptr;
    if (!view || !view->isVisible())
        return {};
    return QRect(view->mapToGlobal(QPoint(0, 0)), view->size());
}

} // namespace VRO
