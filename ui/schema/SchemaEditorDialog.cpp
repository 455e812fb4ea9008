/*
 * Edits a catalogue of object types, each with its own tree of attribute definitions. m_catalog
 * holds the data, and the lists, tree and forms are redrawn from it. A tree row stores the index
 * path of its node, and resolve turns that path back into a pointer into the catalogue. A
 * structural edit changes the vectors, copies the affected group over the other groups with the
 * same key, and then redraws the tree and the palette, so rows and pointers taken before an edit
 * are stale after it. The m_updating flag and signal blockers keep those redraws from being taken
 * for user edits.
 */
#include "ui/schema/SchemaEditorDialog.h"

#include "scene/data/organisation/EquipmentSchemaCatalog.h"
#include "settings/ConfigFile.h"
#include "widgets/theme/PlainMessageBox.h"
#include "widgets/theme/PlainToolTip.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

namespace VRO {

namespace {

// loadFile compares this with the size on disk before it reads, so an oversized file is never
// pulled into memory. The product is 67,108,864, which still fits the int it is computed in.
constexpr qint64 kMaxCatalogBytes = 64 * 1024 * 1024;
// A dragged definition is one subtree of a catalogue; anything far larger is
// no payload of ours.
constexpr qsizetype kMaxDropBytes = 4 * 1024 * 1024;

// Tree rows carry two addresses. The index path finds the node in the vectors and changes when
// siblings move; the key path is built from keys and survives reordering, which is why the
// collapsed state uses it. Palette rows use Qt::UserRole for their JSON payload instead, and
// kPaletteKeyRole for their key.
constexpr int kPathRole = Qt::UserRole;
constexpr int kKeyPathRole = Qt::UserRole + 2;
constexpr int kPaletteKeyRole = Qt::UserRole + 1;

// The format decides what a drop means: kAttrMime carries a whole definition that is inserted as a
// new node, while kNodeMime carries only the index path of a node that is to be moved.
const QString kAttrMime = QStringLiteral("application/x-vro-attrdef");
const QString kNodeMime = QStringLiteral("application/x-vro-schemanode");
const QString kLastFileKey = QStringLiteral("SchemaEditor/lastFile");
// Stands between type name and key path in m_collapsed. Without a separator, type "AB" with key
// "C" and type "A" with key "BC" would share one entry. A control character is used since ordinary
// names do not hold one.
constexpr QChar kCollapsedSeparator = QChar(0x1f);

// The tree view's drop-indicator positions, as its drops report them.
enum DropPosition : int { OnItem = 0, AboveItem = 1, BelowItem = 2, OnViewport = 3 };

// One row of a combo box that edits an enum. The form casts the value straight to the enum, so the
// numbers in the tables below must match the numbering of AttributeType, AttributeShape and
// QuantityKind.
struct Choice
{
    // Read with fromLatin1, so the text has to stay within Latin-1.
    const char *label;
    int value;
};

// The first row of each table is also the one selectChoice falls back to when a definition holds a
// value the table lacks.
constexpr Choice kTypes[] = {{"Text", 0},   {"Int", 1},    {"Float", 2},     {"Boolean", 3},
                             {"Colour", 4}, {"Vector", 5}, {"Reference", 6}};
constexpr Choice kShapes[] = {{"Single", 0}, {"Choice", 1}, {"List", 2}};
constexpr Choice kQuantities[] = {{"None", 0},   {"Length", 1},  {"Angle", 2},     {"Weight", 3},
                                  {"Power", 4},  {"Frequency", 5}, {"Voltage", 6}, {"Current", 7},
                                  {"Ratio", 8},  {"Count", 9},   {"Temperature", 10}};

// Takes the table by reference to array, so its length is deduced and no count can go out of step
// with it. A value that is not in the table gives the fallback text.
template <std::size_t N>
QString choiceLabel(const Choice (&table)[N], int value, const char *fallback)
{
    for (const Choice &c : table) {
        if (c.value == value)
            return QString::fromLatin1(c.label);
    }
    return QString::fromLatin1(fallback);
}

QString niceType(AttributeType type)
{
    return choiceLabel(kTypes, int(type), "Text");
}

// Item data holds a QVariant, so a path is stored as a list of ints. selectPath compares in this
// same form, which means that both sides must come from this function.
QVariantList pathToVariant(const QList<int> &path)
{
    QVariantList out;
    for (int i : path)
        out << i;
    return out;
}

// Reverses pathToVariant. Missing item data gives an empty list, which the callers read as no
// node.
QList<int> variantToPath(const QVariant &value)
{
    QList<int> out;
    for (const QVariant &v : value.toList())
        out << v.toInt();
    return out;
}

QByteArray pathToJson(const QList<int> &path)
{
    QJsonArray array;
    for (int i : path)
        array.append(i);
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// A node payload is a JSON array of whole numbers; anything else names no node.
std::optional<QList<int>> pathFromJson(const QByteArray &payload)
{
    // The size is checked before parsing, so a huge payload is refused without building a document
    // from it.
    if (payload.size() > kMaxDropBytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<int> path;
    for (const QJsonValue &v : document.array()) {
        const double d = v.toDouble(-1.0);
        if (!v.isDouble() || d < 0 || d > std::numeric_limits<int>::max() || d != double(int(d)))
            return std::nullopt;
        path << int(d);
    }
    // An empty array is accepted here and gives an empty path; moveNodeFromDrop is what refuses
    // it.
    return path;
}

// Writes the payload that definitionFromJson reads back, both going through the definition's
// variant map. Palette rows store this text and hand it over unchanged when dragged.
QByteArray definitionToJson(const AttributeDefinition &definition)
{
    return QJsonDocument(QJsonObject::fromVariantMap(definition.toMap())).toJson(QJsonDocument::Compact);
}

// A palette payload is one definition object with a key; anything else is refused.
std::optional<AttributeDefinition> definitionFromJson(const QByteArray &payload)
{
    if (payload.size() > kMaxDropBytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue key = document.object().value(QStringLiteral("key"));
    if (!key.isString() || key.toString().trimmed().isEmpty())
        return std::nullopt;
    return AttributeDefinition::fromMap(document.object().toVariantMap());
}

AttributeDefinition newAttributeTemplate()
{
    AttributeDefinition d;
    d.key = QStringLiteral("newAttr");
    d.label = QStringLiteral("New Attribute");
    return d;
}

// A definition counts as a group only while it has children, so the template needs a first field;
// without it the new node would be shown and edited as an attribute.
AttributeDefinition newGroupTemplate()
{
    AttributeDefinition d;
    d.key = QStringLiteral("newGroup");
    d.label = QStringLiteral("New Group");
    AttributeDefinition field;
    field.key = QStringLiteral("field1");
    field.label = QStringLiteral("Field 1");
    d.children.push_back(field);
    return d;
}

// Overwrites each group that has the given key with canon, searching the whole list depth first,
// and reports whether it replaced something. A leaf with the same key is left alone. canonNode is
// the original inside the catalogue and is skipped by address; canon must be a separate copy,
// since the assignments may overwrite the vector the original lives in.
bool applyCanonToShared(std::vector<AttributeDefinition> &list, const QString &key, const AttributeDefinition &canon,
                        const AttributeDefinition *canonNode)
{
    bool replaced = false;
    for (AttributeDefinition &d : list) {
        if (!d.children.empty() && d.key == key && &d != canonNode) {
            d = canon;
            replaced = true;
            // The new copy is not searched. If canon held a group with its own key, going into
            // each fresh copy would replace it again without end.
            continue;
        }
        // The call stands left of the || so that it runs even when a replacement has already
        // happened; the other way round, the search would stop at the first hit.
        replaced = applyCanonToShared(d.children, key, canon, canonNode) || replaced;
    }
    return replaced;
}

void fillItemColumns(QTreeWidgetItem *item, const AttributeDefinition &d)
{
    // Type and shape mean nothing for a group, so those columns show "Group" and blank. Quantity 0
    // is left blank as well, to keep the column quiet for plain attributes.
    const bool group = !d.children.empty();
    item->setText(0, d.label.isEmpty() ? d.key : d.label);
    item->setText(1, group ? QStringLiteral("Group") : niceType(d.type));
    item->setText(2, group ? QString() : choiceLabel(kShapes, int(d.shape), "Single"));
    item->setText(3, int(d.quantity) == 0 ? QString() : choiceLabel(kQuantities, int(d.quantity), "None"));
    item->setText(4, d.key);
}

template <std::size_t N>
void fillChoice(QComboBox *box, const Choice (&table)[N])
{
    for (const Choice &c : table)
        box->addItem(QString::fromLatin1(c.label), c.value);
}

void selectChoice(QComboBox *box, int value)
{
    // findData gives -1 for a value the box lacks. Row 0 is chosen then, since an index of -1
    // would leave the box empty and its current data invalid.
    const int row = box->findData(value);
    box->setCurrentIndex(row < 0 ? 0 : row);
}

QPushButton *makeButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // Return finishes a field; it must never press a button of the dialog.
    button->setAutoDefault(false);
    return button;
}

QLabel *makeLabel(const QString &text, const char *objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

QSettings settingsFile()
{
    // QSettings cannot be copied; returning the temporary directly builds it in the caller. Its
    // destructor writes pending changes, so the one-line use in rememberFile is stored when the
    // statement ends.
    return QSettings(configFilePath(), QSettings::IniFormat);
}

// Palette list whose rows can be dragged out. A row already holds its definition as JSON text, so
// a drag needs no access to the catalogue.
class AttributePaletteList : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    QStringList mimeTypes() const override { return {kAttrMime}; }
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        // Qt takes ownership of the returned object. Only the first item is sent, which fits the
        // single selection set on the palettes; with no items the data stays empty and matches
        // neither format.
        auto *data = new QMimeData;
        if (!items.isEmpty())
            data->setData(kAttrMime, items.first()->data(Qt::UserRole).toString().toUtf8());
        return data;
    }
};

// Tree that turns drops into calls of its two handlers and leaves its own rows alone. The dialog
// changes the catalogue and redraws, so rows and data cannot drift apart through the view's
// built-in item moving.
class SchemaDropTree : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

    // Arguments are the payload, the row under the pointer (null on empty space) and whether the
    // drop hit the middle of that row.
    std::function<void(const QByteArray &, QTreeWidgetItem *, bool)> attributeDropHandler;
    // The last argument is a DropPosition value; the payload is the JSON path of the dragged node.
    std::function<void(const QByteArray &, QTreeWidgetItem *, int)> nodeDropHandler;

protected:
    QStringList mimeTypes() const override { return {kAttrMime, kNodeMime}; }
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        auto *data = new QMimeData;
        // The payload is the node's path at the start of the drag. It is looked up again at the
        // drop, so it means the same node only if the tree has kept its structure in between.
        if (!items.isEmpty())
            data->setData(kNodeMime, pathToJson(variantToPath(items.first()->data(0, kPathRole))));
        return data;
    }
    // Copy only: the dialog moves the node in the catalogue and redraws the
    // tree, so the view must never delete the dragged item itself.
    void startDrag(Qt::DropActions) override { QTreeWidget::startDrag(Qt::CopyAction); }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // Without accepting here, Qt would send no further move or drop events for our formats.
        if (ours(event->mimeData()))
            event->acceptProposedAction();
        else
            QTreeWidget::dragEnterEvent(event);
    }
    void dragMoveEvent(QDragMoveEvent *event) override
    {
        // The view's own handling draws the drop indicator; our formats are
        // taken whatever it decides.
        QTreeWidget::dragMoveEvent(event);
        if (ours(event->mimeData()))
            event->acceptProposedAction();
    }
    // Our own formats never reach the base class, which would otherwise insert rows by itself that
    // the catalogue knows nothing of.
    void dropEvent(QDropEvent *event) override
    {
        const QMimeData *data = event->mimeData();
        QTreeWidgetItem *target = itemAt(event->position().toPoint());
        if (data && data->hasFormat(kNodeMime)) {
            // The handler may redraw the tree, which deletes the target row. The position is
            // worked out before the call, and target must not be used after it.
            if (nodeDropHandler)
                nodeDropHandler(data->data(kNodeMime), target, positionAt(event->position().toPoint(), target));
            event->acceptProposedAction();
            return;
        }
        if (data && data->hasFormat(kAttrMime)) {
            const bool onItem = positionAt(event->position().toPoint(), target) == OnItem;
            if (attributeDropHandler)
                attributeDropHandler(data->data(kAttrMime), target, onItem);
            event->acceptProposedAction();
            return;
        }
        QTreeWidget::dropEvent(event);
    }

private:
    // The drop position is read from the drop point itself: the view's own
    // indicator keeps whatever an earlier drag left in it.
    int positionAt(const QPoint &point, const QTreeWidgetItem *target) const
    {
        if (!target)
            return OnViewport;
        const QRect rect = visualItemRect(target);
        const int margin = std::clamp(int(rect.height() / 5.5), 2, 12);
        if (point.y() - rect.top() < margin)
            return AboveItem;
        if (rect.bottom() - point.y() < margin)
            return BelowItem;
        return OnItem;
    }

    static bool ours(const QMimeData *data)
    {
        return data && (data->hasFormat(kAttrMime) || data->hasFormat(kNodeMime));
    }
};

} // namespace

SchemaEditorDialog::SchemaEditorDialog(QWidget *parent)
    : ThemedDialog(parent)
{
    setWindowTitle(tr("Schema Editor \u2014 equipment object types (dev)"));
    resize(1040, 700);
    // The widgets must exist before the fill calls below, which read the search fields, the sort
    // box and the current rows.
    buildUi();
    // The remembered file is not opened. It only gives the file dialogs a starting place until a
    // file is loaded or saved here.
    m_rememberedFile = settingsFile().value(kLastFileKey).toString();
    rebuildTypeList(QString());
    onTypeSelectionChanged();
    onTreeSelectionChanged();
}

void SchemaEditorDialog::buildUi()
{
    auto *layout = new QHBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(buildLeftPane());
    splitter->addWidget(buildMiddlePane());
    splitter->addWidget(buildRightPane());
    // With stretch 0, 1, 0 the middle pane takes the extra width when the window grows, while the
    // side panes keep theirs.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    splitter->setSizes({230, 610, 230});
    layout->addWidget(splitter);
}

QWidget *SchemaEditorDialog::buildLeftPane()
{
    auto *pane = new QWidget(this);
    auto *box = new QVBoxLayout(pane);
    box->setContentsMargins(0, 0, 0, 0);
    auto *seed = makeButton(tr("Seed Equipment Types"), pane);
    connect(seed, &QPushButton::clicked, this, &SchemaEditorDialog::onSeed);
    box->addWidget(seed);
    auto *files = new QHBoxLayout;
    auto *load = makeButton(tr("Load\u2026"), pane);
    auto *save = makeButton(tr("Save"), pane);
    auto *saveAs = makeButton(tr("Save As\u2026"), pane);
    connect(load, &QPushButton::clicked, this, &SchemaEditorDialog::onLoad);
    connect(save, &QPushButton::clicked, this, &SchemaEditorDialog::onSave);
    connect(saveAs, &QPushButton::clicked, this, &SchemaEditorDialog::onSaveAs);
    files->addWidget(load);
    files->addWidget(save);
    files->addWidget(saveAs);
    box->addLayout(files);
    auto *copy = makeButton(tr("Copy Catalog JSON"), pane);
    connect(copy, &QPushButton::clicked, this, &SchemaEditorDialog::onCopyJson);
    box->addWidget(copy);
    box->addWidget(makeLabel(tr("Object Types"), "vro-section-header", pane));
    m_typeSearch = new QLineEdit(pane);
    m_typeSearch->setObjectName(QStringLiteral("schema-type-search"));
    m_typeSearch->setPlaceholderText(tr("Search types\u2026"));
    m_typeSearch->setClearButtonEnabled(true);
    // Filtering hides rows and never removes them, because a row number doubles as an index into
    // m_catalog.types.
    connect(m_typeSearch, &QLineEdit::textChanged, this, &SchemaEditorDialog::applyTypeFilter);
    box->addWidget(m_typeSearch);
    m_types = new QListWidget(pane);
    // Code that refills this list blocks the signal and calls onTypeSelectionChanged itself, so
    // that the forms are filled once, after the list and its current row are final.
    connect(m_types, &QListWidget::currentRowChanged, this, &SchemaEditorDialog::onTypeSelectionChanged);
    box->addWidget(m_types, 1);
    auto *typeButtons = new QHBoxLayout;
    auto *addType = makeButton(tr("Add Type"), pane);
    m_removeType = makeButton(tr("Remove"), pane);
    connect(addType, &QPushButton::clicked, this, &SchemaEditorDialog::onAddType);
    connect(m_removeType, &QPushButton::clicked, this, &SchemaEditorDialog::onRemoveType);
    typeButtons->addWidget(addType);
    typeButtons->addWidget(m_removeType);
    box->addLayout(typeButtons);
    return pane;
}

QWidget *SchemaEditorDialog::buildMiddlePane()
{
    auto *pane = new QWidget(this);
    auto *box = new QVBoxLayout(pane);
    box->setContentsMargins(0, 0, 0, 0);

    auto *typeForm = new QGridLayout;
    m_typeName = new QLineEdit(pane);
    m_typeName->setObjectName(QStringLiteral("schema-type-name"));
    m_parent = new QComboBox(pane);
    m_parent->setObjectName(QStringLiteral("schema-type-parent"));
    m_typeDescription = new QLineEdit(pane);
    m_typeDescription->setObjectName(QStringLiteral("schema-type-description"));
    typeForm->addWidget(new QLabel(tr("Type Name"), pane), 0, 0);
    typeForm->addWidget(m_typeName, 0, 1);
    typeForm->addWidget(new QLabel(tr("Parent"), pane), 0, 2);
    typeForm->addWidget(m_parent, 0, 3);
    typeForm->addWidget(new QLabel(tr("Description"), pane), 1, 0);
    typeForm->addWidget(m_typeDescription, 1, 1, 1, 3);
    typeForm->setColumnStretch(1, 1);
    typeForm->setColumnStretch(3, 1);
    // editingFinished fires on Return or when the field loses focus, so a rename is applied once
    // as a whole and not for each letter, which would rewrite the parent links of other types at
    // every keystroke.
    connect(m_typeName, &QLineEdit::editingFinished, this, &SchemaEditorDialog::onTypeFieldsEdited);
    connect(m_typeDescription, &QLineEdit::editingFinished, this, &SchemaEditorDialog::onTypeFieldsEdited);
    connect(m_parent, &QComboBox::currentIndexChanged, this, &SchemaEditorDialog::onTypeFieldsEdited);
    box->addLayout(typeForm);

    auto *tree = new SchemaDropTree(pane);
    m_tree = tree;
    m_tree->setColumnCount(5);
    m_tree->setHeaderLabels({tr("Name"), tr("Type"), tr("Shape"), tr("Quantity"), tr("Key")});
    m_tree->setAlternatingRowColors(true);
    m_tree->setDragEnabled(true);
    m_tree->setAcceptDrops(true);
    m_tree->setDragDropMode(QAbstractItemView::DragDrop);
    // Together with startDrag this keeps drags a copy for the view; a move action would make it
    // delete the dragged rows after the drop.
    m_tree->setDefaultDropAction(Qt::CopyAction);
    m_tree->setDropIndicatorShown(true);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &SchemaEditorDialog::onTreeSelectionChanged);
    // User folding is recorded here and read back by addTreeItems. rebuildTree blocks the tree's
    // signals, so expanding rows during a redraw does not disturb the record. A row whose key path
    // is empty is not recorded.
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        if (!item->data(0, kKeyPathRole).toString().isEmpty())
            m_collapsed.insert(collapsedKey(item));
    });
    connect(m_tree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *item) { m_collapsed.remove(collapsedKey(item)); });
    // Something that is no definition is dropped silently. Empty space under the pointer gives an
    // empty path, which insertDefinition takes as the end of the top level.
    tree->attributeDropHandler = [this](const QByteArray &payload, QTreeWidgetItem *target, bool onItem) {
        const std::optional<AttributeDefinition> definition = definitionFromJson(payload);
        if (!definition)
            return;
        insertDefinition(*definition, target ? variantToPath(target->data(0, kPathRole)) : QList<int>{}, onItem);
    };
    tree->nodeDropHandler = [this](const QByteArray &payload, QTreeWidgetItem *target, int position) {
        moveNodeFromDrop(payload, target, position);
    };
    box->addWidget(m_tree, 1);

    auto *nodeButtons = new QHBoxLayout;
    auto *addGroup = makeButton(tr("Add Group"), pane);
    auto *addAttribute = makeButton(tr("Add Attribute"), pane);
    m_addChild = makeButton(tr("Add Child"), pane);
    m_delete = makeButton(tr("Delete"), pane);
    m_up = makeButton(QStringLiteral("\u2191"), pane);
    m_down = makeButton(QStringLiteral("\u2193"), pane);
    connect(addGroup, &QPushButton::clicked, this, &SchemaEditorDialog::onAddGroup);
    connect(addAttribute, &QPushButton::clicked, this, &SchemaEditorDialog::onAddAttribute);
    connect(m_addChild, &QPushButton::clicked, this, &SchemaEditorDialog::onAddChild);
    connect(m_delete, &QPushButton::clicked, this, &SchemaEditorDialog::onDeleteNode);
    connect(m_up, &QPushButton::clicked, this, &SchemaEditorDialog::onMoveUp);
    connect(m_down, &QPushButton::clicked, this, &SchemaEditorDialog::onMoveDown);
    for (QPushButton *b : {addGroup, addAttribute, m_addChild, m_delete})
        nodeButtons->addWidget(b);
    nodeButtons->addStretch(1);
    nodeButtons->addWidget(m_up);
    nodeButtons->addWidget(m_down);
    box->addLayout(nodeButtons);

    auto *form = new QGridLayout;
    m_groupNote = makeLabel(tr("This node is a GROUP (it has children); type/shape/quantity are organisational."),
                            "vro-small-label", pane);
    m_groupNote->setWordWrap(true);
    auto field = [pane](const char *name, const QString &placeholder = QString()) {
        auto *edit = new QLineEdit(pane);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setPlaceholderText(placeholder);
        return edit;
    };
    m_key = field("schema-node-key");
    m_label = field("schema-node-label");
    m_refCategory = field("schema-node-ref", tr("target type (Reference only)"));
    m_options = field("schema-node-options", tr("comma,separated (Choice only)"));
    m_default = field("schema-node-default");
    m_type = new QComboBox(pane);
    m_type->setObjectName(QStringLiteral("schema-node-type"));
    m_shape = new QComboBox(pane);
    m_shape->setObjectName(QStringLiteral("schema-node-shape"));
    m_quantity = new QComboBox(pane);
    m_quantity->setObjectName(QStringLiteral("schema-node-quantity"));
    // The boxes are filled before their signals are connected below, because adding the first item
    // changes the current index and would run onNodeFieldsEdited with an unfinished form.
    fillChoice(m_type, kTypes);
    fillChoice(m_shape, kShapes);
    fillChoice(m_quantity, kQuantities);
    m_nodeDescription = new QPlainTextEdit(pane);
    m_nodeDescription->setObjectName(QStringLiteral("schema-node-description"));
    m_nodeDescription->setFixedHeight(56);
    m_editorVisible = new QCheckBox(tr("Show in attribute editor"), pane);
    m_editorVisible->setToolTip(tr("Uncheck to hide this field (or, for a group, its whole subtree) from the Object "
                                   "Attributes editor. The data still exists on the instance."));
    m_category = new QCheckBox(tr("Category (own section)"), pane);
    m_category->setToolTip(tr("Group only. Render this group as its own titled section (name header with a divider "
                              "above and below). Unchecked = children shown flat, inline. Shared across types: "
                              "toggling it here applies to every copy of this group."));
    form->addWidget(m_groupNote, 0, 0, 1, 4);
    // Pairs each label with its field for a grid of two pairs to a row. Row 0 holds the group
    // note, so entry r goes to grid row r + 1, and the wide fields follow from row 5.
    const struct
    {
        QString left;
        QWidget *leftField;
        QString right;
        QWidget *rightField;
    } rows[] = {
        {tr("Key"), m_key, tr("Label"), m_label},
        {tr("Type"), m_type, tr("Shape"), m_shape},
        {tr("Quantity"), m_quantity, tr("Ref Category"), m_refCategory},
        {tr("Options"), m_options, tr("Default"), m_default},
    };
    for (int r = 0; r < 4; ++r) {
        form->addWidget(new QLabel(rows[r].left, pane), r + 1, 0);
        form->addWidget(rows[r].leftField, r + 1, 1);
        form->addWidget(new QLabel(rows[r].right, pane), r + 1, 2);
        form->addWidget(rows[r].rightField, r + 1, 3);
    }
    form->addWidget(new QLabel(tr("Description"), pane), 5, 0, Qt::AlignTop);
    form->addWidget(m_nodeDescription, 5, 1, 1, 3);
    form->addWidget(m_editorVisible, 6, 1, 1, 3);
    form->addWidget(m_category, 7, 1, 1, 3);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    for (QLineEdit *edit : {m_key, m_label, m_refCategory, m_options, m_default})
        connect(edit, &QLineEdit::editingFinished, this, &SchemaEditorDialog::onNodeFieldsEdited);
    for (QComboBox *choice : {m_type, m_shape, m_quantity})
        connect(choice, &QComboBox::currentIndexChanged, this, &SchemaEditorDialog::onNodeFieldsEdited);
    // Unlike the line edits, the description is applied at each change of its text. This is why
    // onNodeFieldsEdited must not refill the form, which would throw the cursor back while someone
    // is typing.
    connect(m_nodeDescription, &QPlainTextEdit::textChanged, this, &SchemaEditorDialog::onNodeFieldsEdited);
    connect(m_editorVisible, &QCheckBox::toggled, this, &SchemaEditorDialog::onNodeFieldsEdited);
    connect(m_category, &QCheckBox::toggled, this, &SchemaEditorDialog::onNodeFieldsEdited);
    box->addLayout(form);
    return pane;
}

QWidget *SchemaEditorDialog::buildRightPane()
{
    auto *pane = new QWidget(this);
    auto *box = new QVBoxLayout(pane);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(makeLabel(tr("Attributes \u2014 drag to reuse"), "vro-section-header", pane));
    m_paletteSearch = new QLineEdit(pane);
    m_paletteSearch->setObjectName(QStringLiteral("schema-palette-search"));
    m_paletteSearch->setPlaceholderText(tr("Search attributes\u2026"));
    m_paletteSearch->setClearButtonEnabled(true);
    connect(m_paletteSearch, &QLineEdit::textChanged, this, &SchemaEditorDialog::rebuildPalette);
    box->addWidget(m_paletteSearch);
    auto *sortRow = new QHBoxLayout;
    m_paletteSort = new QComboBox(pane);
    m_paletteSort->setObjectName(QStringLiteral("schema-palette-sort"));
    m_paletteSort->addItems({tr("Alphabetical"), tr("Times used")});
    connect(m_paletteSort, &QComboBox::currentIndexChanged, this, &SchemaEditorDialog::rebuildPalette);
    sortRow->addWidget(new QLabel(tr("Sort"), pane));
    sortRow->addWidget(m_paletteSort, 1);
    box->addLayout(sortRow);
    // Builds both palettes alike. They only give rows away: DragOnly refuses drops, and one
    // selected row at a time matches what mimeData sends.
    auto palette = [pane] {
        auto *list = new AttributePaletteList(pane);
        list->setDragEnabled(true);
        list->setDragDropMode(QAbstractItemView::DragOnly);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setToolTip(tr("Drag onto the schema tree to reuse (drop on a group to add inside it)."));
        return list;
    };
    m_groupsPalette = palette();
    m_attributesPalette = palette();
    box->addWidget(makeLabel(tr("Groups"), "vro-small-label", pane));
    box->addWidget(m_groupsPalette, 3);
    box->addWidget(makeLabel(tr("Attributes"), "vro-small-label", pane));
    box->addWidget(m_attributesPalette, 7);
    return pane;
}

// Swallows Return and Enter once a field has passed them on, so that they can neither press a
// default button nor close the dialog.
void SchemaEditorDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    ThemedDialog::keyPressEvent(event);
}

// ---- catalogue and files ----

void SchemaEditorDialog::setCatalog(const SchemaCatalog &catalog)
{
    m_catalog = catalog;
    {
        // The old list is emptied before the refill so that rebuildTypeList finds no current row,
        // has no name to keep and selects the first type. Signals are blocked because the rows and
        // the new catalogue do not match yet.
        const QSignalBlocker block(m_types);
        m_types->clear();
    }
    rebuildTypeList(QString());
    onTypeSelectionChanged();
}

// Replaces the catalogue only after each check has passed; on refusal it returns false, fills
// error if one was given, and leaves the edited catalogue, the remembered file and the views
// untouched.
bool SchemaEditorDialog::loadFile(const QString &path, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(tr("Could not open %1: %2").arg(path, file.errorString()));
    // A catalogue is small; anything far larger is no catalogue.
    if (file.size() > kMaxCatalogBytes)
        return fail(tr("%1 is too large for a schema catalogue.").arg(path));
    const QByteArray bytes = file.readAll();
    // The catalogue reader reads anything as some catalogue: a file that is
    // no catalogue must not replace the one being edited.
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError)
        return fail(tr("%1 is not valid JSON: %2").arg(path, parse.errorString()));
    if (!document.isObject() || !document.object().value(QStringLiteral("types")).isArray())
        return fail(tr("%1 holds no schema catalogue.").arg(path));
    m_catalog = SchemaCatalog::fromJson(QString::fromUtf8(bytes));
    rememberFile(path);
    // The list still has its old current row, but the name is now looked up in the new catalogue.
    // The same row number therefore stays selected, or the first type is taken if the new
    // catalogue is shorter.
    rebuildTypeList(QString());
    onTypeSelectionChanged();
    return true;
}

bool SchemaEditorDialog::openFile(const QString &path)
{
    QString error;
    if (loadFile(path, &error))
        return true;
    // A refused file is said where it cannot be missed; the catalogue being
    // edited stays as it was.
    VRO::PlainMessageBox::warning(this, tr("Load failed"), error);
    return false;
}

// Remembers the path only after a successful write, so a failed save does not become the target of
// the next plain Save.
bool SchemaEditorDialog::saveFile(const QString &path, QString *error)
{
    if (!m_catalog.saveToFile(path, error))
        return false;
    rememberFile(path);
    return true;
}

// The member serves this dialog from now on, and the setting serves the next one that is opened.
void SchemaEditorDialog::rememberFile(const QString &path)
{
    m_currentFile = path;
    settingsFile().setValue(kLastFileKey, path);
}

QString SchemaEditorDialog::loadStartFolder() const
{
    // A file used in this dialog goes before the one remembered from the settings. With neither,
    // the empty string leaves the choice of folder to the file dialog.
    const QString start = m_currentFile.isEmpty() ? m_rememberedFile : m_currentFile;
    return start.isEmpty() ? QString() : QFileInfo(start).absolutePath();
}

QString SchemaEditorDialog::saveAsStart() const
{
    if (!m_currentFile.isEmpty())
        return m_currentFile;
    return m_rememberedFile.isEmpty() ? QStringLiteral("equipment-schemas.json") : m_rememberedFile;
}

void SchemaEditorDialog::onLoad()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Load Schema Catalog"), loadStartFolder(),
                                                      tr("Schema catalog (*.json)"));
    if (!path.isEmpty())
        openFile(path);
}

void SchemaEditorDialog::onSave()
{
    // Nothing has been loaded or saved in this dialog yet. The remembered file is not written
    // without asking; onSaveAs merely offers it.
    if (m_currentFile.isEmpty()) {
        onSaveAs();
        return;
    }
    QString error;
    // A successful Save changes no setting: the file is already the remembered one.
    if (!m_catalog.saveToFile(m_currentFile, &error))
        VRO::PlainMessageBox::warning(this, tr("Save failed"), error);
}

void SchemaEditorDialog::onSaveAs()
{
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Save Schema Catalog"), saveAsStart(), tr("Schema catalog (*.json)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!saveFile(path, &error))
        VRO::PlainMessageBox::warning(this, tr("Save failed"), error);
}

void SchemaEditorDialog::onCopyJson()
{
    QApplication::clipboard()->setText(m_catalog.toJson());
}

// ---- types ----

SchemaTypeEntry *SchemaEditorDialog::currentType()
{
    const int row = m_types ? m_types->currentRow() : -1;
    return row >= 0 && std::size_t(row) < m_catalog.types.size() ? &m_catalog.types[std::size_t(row)] : nullptr;
}

QString SchemaEditorDialog::currentTypeName() const
{
    const int row = m_types ? m_types->currentRow() : -1;
    return row >= 0 && std::size_t(row) < m_catalog.types.size() ? m_catalog.types[std::size_t(row)].name : QString();
}

void SchemaEditorDialog::selectType(int row)
{
    // If the row changes, the list's signal does the rest and refills the forms and the tree. Row
    // -1 clears the selection.
    m_types->setCurrentRow(row);
}

// Refills the list and keeps a type selected by name: the one asked for, or the current one when
// select is empty. If the name is gone the first row is taken, and -1 for an empty catalogue. The
// signal stays blocked, so the caller must follow with onTypeSelectionChanged.
void SchemaEditorDialog::rebuildTypeList(const QString &select)
{
    const QString wanted = select.isEmpty() ? currentTypeName() : select;
    {
        const QSignalBlocker block(m_types);
        m_types->clear();
        int match = -1;
        for (std::size_t i = 0; i < m_catalog.types.size(); ++i) {
            m_types->addItem(m_catalog.types[i].name);
            if (!wanted.isEmpty() && m_catalog.types[i].name == wanted)
                match = int(i);
        }
        if (match < 0 && m_types->count() > 0)
            match = 0;
        m_types->setCurrentRow(match);
    }
    // The rows are new and all visible, so the search text has to be applied again.
    applyTypeFilter();
}

void SchemaEditorDialog::applyTypeFilter()
{
    const QString filter = m_typeSearch->text().trimmed();
    for (int row = 0; row < m_types->count(); ++row) {
        QListWidgetItem *item = m_types->item(row);
        // A hidden row can still be the current one; its type then stays open in the forms while
        // the search narrows the list.
        item->setHidden(!filter.isEmpty() && !item->text().contains(filter, Qt::CaseInsensitive));
    }
}

void SchemaEditorDialog::onTypeSelectionChanged()
{
    populateTypeForm();
    // An empty path means that no node is selected. rebuildTree sends no selection signal in that
    // case, which is why the node form and buttons are refreshed by hand afterwards.
    rebuildTree({});
    populateNodeForm();
    onTreeSelectionChanged();
}

void SchemaEditorDialog::populateTypeForm()
{
    // While this is set, onTypeFieldsEdited returns at once, so a half-filled form cannot be
    // written back into the type.
    m_updating = true;
    rebuildParentCombo();
    const SchemaTypeEntry *type = currentType();
    m_typeName->setText(type ? type->name : QString());
    m_typeDescription->setText(type ? type->description : QString());
    for (QWidget *w : std::initializer_list<QWidget *>{m_typeName, m_parent, m_typeDescription, m_removeType})
        w->setEnabled(type != nullptr);
    m_updating = false;
}

void SchemaEditorDialog::rebuildParentCombo()
{
    const QSignalBlocker block(m_parent);
    m_parent->clear();
    m_parent->addItem(tr("(none)"), QString());
    const SchemaTypeEntry *type = currentType();
    for (const SchemaTypeEntry &entry : m_catalog.types) {
        // The type itself is left out, so it cannot be chosen as its own parent.
        if (!type || entry.name != type->name)
            m_parent->addItem(entry.name, entry.name);
    }
    // A type without a parent has an empty name there, which matches the data of the "(none)" row.
    // A parent name that is not in the catalogue is not found either way and shows as "(none)"
    // too.
    const int row = type ? m_parent->findData(type->parent) : 0;
    m_parent->setCurrentIndex(row < 0 ? 0 : row);
}

void SchemaEditorDialog::onTypeFieldsEdited()
{
    SchemaTypeEntry *type = currentType();
    if (m_updating || !type)
        return;
    const QString name = m_typeName->text().trimmed();
    // A blank name is ignored and the old one stays in the catalogue, because an empty parent name
    // already means "no parent".
    if (!name.isEmpty() && name != type->name) {
        const QString old = type->name;
        // Parent links are names, not indices, so a rename has to be carried over to the types
        // that refer to the old name, or they would lose their parent.
        for (SchemaTypeEntry &entry : m_catalog.types) {
            if (entry.parent == old)
                entry.parent = name;
        }
        type->name = name;
    }
    type->parent = m_parent->currentData().toString();
    type->description = m_typeDescription->text();
    if (QListWidgetItem *item = m_types->currentItem())
        item->setText(type->name);
}

void SchemaEditorDialog::onAddType()
{
    QString name = QStringLiteral("New Type");
    // Looks for a free name: "New Type", then "New Type 2", "New Type 3" and so on. The name must
    // be new because rebuildTypeList selects the added type by it.
    for (int n = 2; m_catalog.find(name); ++n)
        name = QStringLiteral("New Type %1").arg(n);
    m_catalog.types.push_back({name, QString(), QString(), QString(), {}});
    rebuildTypeList(name);
    onTypeSelectionChanged();
    m_typeName->setFocus();
    m_typeName->selectAll();
}

void SchemaEditorDialog::onRemoveType()
{
    const SchemaTypeEntry *type = currentType();
    if (!type)
        return;
    const auto answer = VRO::PlainMessageBox::question(this, tr("Remove Type"), tr("Remove object type \"%1\"?").arg(type->name),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer != QMessageBox::Yes)
        return;
    // The row is read afresh and the type pointer from before the question is not used again.
    const int row = m_types->currentRow();
    // The question may have run events; the row is checked again.
    if (row < 0 || std::size_t(row) >= m_catalog.types.size())
        return;
    m_catalog.types.erase(m_catalog.types.begin() + row);
    {
        const QSignalBlocker block(m_types);
        m_types->clear();
        for (const SchemaTypeEntry &entry : m_catalog.types)
            m_types->addItem(entry.name);
        // The entry that moved into the row, or the first when the last went.
        m_types->setCurrentRow(row < m_types->count() ? row : (m_types->count() > 0 ? 0 : -1));
    }
    applyTypeFilter();
    onTypeSelectionChanged();
}

void SchemaEditorDialog::onSeed()
{
    // An empty catalogue has nothing to lose, so it is seeded without asking.
    if (!m_catalog.types.empty()) {
        const auto answer = VRO::PlainMessageBox::question(
            this, tr("Seed Equipment Types"),
            tr("Replace the current %1 type(s) with the seed equipment types?").arg(m_catalog.types.size()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        if (answer != QMessageBox::Yes)
            return;
    }
    const int row = m_types->currentRow();
    m_catalog = buildEquipmentSeedCatalog();
    {
        const QSignalBlocker block(m_types);
        m_types->clear();
        for (const SchemaTypeEntry &entry : m_catalog.types)
            m_types->addItem(entry.name);
        // Keeps the row number, not the name. With row 4 current, a seed catalogue of more than 4
        // types keeps row 4, and a shorter one falls back to row 0.
        m_types->setCurrentRow(row >= 0 && row < m_types->count() ? row : (m_types->count() > 0 ? 0 : -1));
    }
    applyTypeFilter();
    onTypeSelectionChanged();
}

// ---- tree ----

QString SchemaEditorDialog::collapsedKey(const QTreeWidgetItem *item) const
{
    return currentTypeName() + kCollapsedSeparator + item->data(0, kKeyPathRole).toString();
}

// Draws the current type's tree anew and selects the given path. With notify false the selection
// changes without a signal, so the node form keeps its contents. With an empty path nothing is
// selected and no signal is sent, and callers refresh the form themselves.
void SchemaEditorDialog::rebuildTree(const QList<int> &select, bool notify)
{
    {
        // Covers clearing and filling: otherwise the form would follow vanishing rows, and the
        // expanding in addTreeItems would reach the handlers that keep m_collapsed.
        const QSignalBlocker block(m_tree);
        m_tree->clear();
        if (SchemaTypeEntry *type = currentType())
            addTreeItems(nullptr, type->schema, {}, QString());
        for (int c = 0; c < m_tree->columnCount(); ++c)
            m_tree->resizeColumnToContents(c);
    }
    if (!select.isEmpty()) {
        // A blocker built on a null pointer does nothing, so this one line switches between loud
        // and quiet selection.
        const QSignalBlocker block(notify ? nullptr : m_tree);
        selectPath(select);
    }
    rebuildPalette();
}

// Adds a row for each definition and goes into its children. The first child of the second
// top-level node gets index path {1, 0} and a key path such as "body/size". The paths hold only
// until the next structural edit, so a redraw must follow one.
void SchemaEditorDialog::addTreeItems(QTreeWidgetItem *parent, const std::vector<AttributeDefinition> &definitions,
                                      const QList<int> &basePath, const QString &keyPrefix)
{
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        const AttributeDefinition &d = definitions[i];
        const QList<int> path = basePath + QList<int>{int(i)};
        const QString keyPath = keyPrefix.isEmpty() ? d.key : keyPrefix + QLatin1Char('/') + d.key;
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        fillItemColumns(item, d);
        item->setData(0, kPathRole, pathToVariant(path));
        item->setData(0, kKeyPathRole, keyPath);
        if (!d.children.empty()) {
            addTreeItems(item, d.children, path, keyPath);
            // Groups are open unless recorded as folded. The row already belongs to the tree at
            // this point, which setExpanded needs to have an effect.
            item->setExpanded(!m_collapsed.contains(currentTypeName() + kCollapsedSeparator + keyPath));
        }
    }
}

// Searches the rows depth first for the stored path and makes that row current. A path that no row
// carries clears the selection, so no wrong node is left in the form.
void SchemaEditorDialog::selectPath(const QList<int> &path)
{
    if (path.isEmpty()) {
        m_tree->setCurrentItem(nullptr);
        return;
    }
    const QVariant wanted = pathToVariant(path);
    QList<QTreeWidgetItem *> stack;
    for (int i = m_tree->topLevelItemCount() - 1; i >= 0; --i)
        stack << m_tree->topLevelItem(i);
    while (!stack.isEmpty()) {
        QTreeWidgetItem *item = stack.takeLast();
        if (item->data(0, kPathRole) == wanted) {
            m_tree->setCurrentItem(item);
            return;
        }
        // Children are pushed last to first, so that takeLast visits them in the order shown.
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack << item->child(i);
    }
    m_tree->setCurrentItem(nullptr);
}

QList<int> SchemaEditorDialog::selectedPath() const
{
    QTreeWidgetItem *item = m_tree->currentItem();
    return item ? variantToPath(item->data(0, kPathRole)) : QList<int>{};
}

// Brings form and buttons in line with the current row. It is called by the tree's signal and also
// directly after redraws that send none.
void SchemaEditorDialog::onTreeSelectionChanged()
{
    populateNodeForm();
    const bool current = m_tree->currentItem() != nullptr;
    for (QPushButton *b : {m_addChild, m_delete, m_up, m_down})
        b->setEnabled(current);
}

void SchemaEditorDialog::populateNodeForm()
{
    const AttributeDefinition *d = resolve(selectedPath());
    const bool group = d && !d->children.empty();
    // Setting the boxes and the description emits change signals. The flag makes
    // onNodeFieldsEdited ignore them; otherwise the first one would write the remaining, still old
    // fields into the newly selected node.
    m_updating = true;
    for (QWidget *w : std::initializer_list<QWidget *>{m_key, m_label, m_nodeDescription, m_editorVisible})
        w->setEnabled(d != nullptr);
    // A group disables these fields, and onNodeFieldsEdited leaves the matching values of a group
    // unchanged in turn.
    for (QWidget *w : std::initializer_list<QWidget *>{m_type, m_shape, m_quantity, m_options, m_refCategory, m_default})
        w->setEnabled(d && !group);
    m_category->setEnabled(group);
    m_groupNote->setVisible(group);
    m_editorVisible->setChecked(!d || d->editorVisible);
    m_category->setChecked(group && d->category);
    if (!d) {
        for (QLineEdit *edit : {m_key, m_label, m_refCategory, m_options, m_default})
            edit->clear();
        m_nodeDescription->clear();
    } else {
        m_key->setText(d->key);
        m_label->setText(d->label);
        m_nodeDescription->setPlainText(d->desc);
        m_refCategory->setText(d->refCategory);
        QStringList options;
        for (const QVariant &o : d->options)
            options << o.toString();
        m_options->setText(options.join(QStringLiteral(", ")));
        m_default->setText(d->defaultValue.isValid() ? d->defaultValue.toString() : QString());
        selectChoice(m_type, int(d->type));
        selectChoice(m_shape, int(d->shape));
        selectChoice(m_quantity, int(d->quantity));
    }
    m_updating = false;
}

// Writes the whole form into the selected node, whichever field changed, and then carries the
// change to the other copies of the enclosing group. Copies are matched by the key as it stands
// after the edit, so renaming a group ties it to the groups that have the new key.
void SchemaEditorDialog::onNodeFieldsEdited()
{
    if (m_updating)
        return;
    const QList<int> path = selectedPath();
    AttributeDefinition *d = resolve(path);
    if (!d)
        return;
    d->key = m_key->text().trimmed();
    d->label = m_label->text();
    d->desc = m_nodeDescription->toPlainText();
    d->editorVisible = m_editorVisible->isChecked();
    if (!d->children.empty()) {
        d->category = m_category->isChecked();
    } else {
        // Category is meant for groups, so it is reset on an attribute, for instance one that was
        // a group until its children were deleted.
        d->category = false;
        d->type = AttributeType(m_type->currentData().toInt());
        d->shape = AttributeShape(m_shape->currentData().toInt());
        d->quantity = QuantityKind(m_quantity->currentData().toInt());
        d->refCategory = m_refCategory->text().trimmed();
        d->options.clear();
        // Blank pieces are dropped and the rest trimmed: "a, , b" gives the two options "a" and
        // "b". An option therefore cannot contain a comma.
        for (const QString &piece : m_options->text().split(QLatin1Char(','))) {
            if (!piece.trimmed().isEmpty())
                d->options << piece.trimmed();
        }
        // An empty field means that there is no default, stored as an invalid QVariant. That is
        // distinct from a default that is an empty string.
        d->defaultValue = m_default->text().isEmpty() ? QVariant() : QVariant(m_default->text());
    }
    if (QTreeWidgetItem *item = m_tree->currentItem())
        fillItemColumns(item, *d);
    // A propagation may rewrite another copy of the group in the tree shown,
    // shrinking it; its old rows would then address nodes that are gone. The
    // tree is drawn again, quietly, so the form being typed in stays as it is.
    if (propagateSharedFromPath(path))
        rebuildTree(path, false);
    else
        rebuildPalette();
}

// ---- structural edits ----

AttributeDefinition *SchemaEditorDialog::resolve(const QList<int> &path)
{
    SchemaTypeEntry *type = currentType();
    if (!type || path.isEmpty())
        return nullptr;
    std::vector<AttributeDefinition> *list = &type->schema;
    AttributeDefinition *node = nullptr;
    for (int i : path) {
        if (i < 0 || std::size_t(i) >= list->size())
            return nullptr;
        node = &(*list)[std::size_t(i)];
        list = &node->children;
    }
    return node;
}

// Gives the vector that contains the node and sets index to the node's place in it. For {2, 0}
// that is the children of node {2} and index 0. The index is not checked against the vector, so
// callers do that before using it. When the path is empty or no type is current, index is left as
// it was.
std::vector<AttributeDefinition> *SchemaEditorDialog::parentVectorOf(const QList<int> &path, int &index)
{
    SchemaTypeEntry *type = currentType();
    if (path.isEmpty() || !type)
        return nullptr;
    index = path.last();
    if (path.size() == 1)
        return &type->schema;
    AttributeDefinition *parent = resolve(path.mid(0, path.size() - 1));
    return parent ? &parent->children : nullptr;
}

// Keeps groups with the same key alike across the catalogue. It walks up from the path to the
// nearest node that has children and takes that one as the model: for {2, 1, 0} an attribute and
// {2, 1} its group, {2, 1} is copied over its namesakes in each type. Returns whether another copy
// was replaced, and false when the path lies in no group.
bool SchemaEditorDialog::propagateSharedFromPath(const QList<int> &path)
{
    const AttributeDefinition *canonNode = nullptr;
    for (qsizetype k = path.size(); k >= 1 && !canonNode; --k) {
        const AttributeDefinition *d = resolve(path.mid(0, k));
        if (d && !d->children.empty())
            canonNode = d;
    }
    if (!canonNode)
        return false;
    // The model is copied first, because the replacing below assigns into the vectors that
    // canonNode points into.
    const AttributeDefinition canon = *canonNode;
    bool replaced = false;
    for (SchemaTypeEntry &type : m_catalog.types)
        replaced = applyCanonToShared(type.schema, canon.key, canon, canonNode) || replaced;
    return replaced;
}

// Common end of structural edits. The path must name the node where it lies after the edit.
// Propagation comes before the redraw, so that other copies of the group in this tree are shown in
// their new state.
void SchemaEditorDialog::finishEdit(const QList<int> &path)
{
    propagateSharedFromPath(path);
    rebuildTree(path);
    onTreeSelectionChanged();
}

// Inserts at the end of the top level for an empty target, as the last child when the target is a
// group and intoGroup is set, and otherwise right after the target among its siblings. A leaf as
// target gets the new node beside it, never inside it.
void SchemaEditorDialog::insertDefinition(const AttributeDefinition &definition, const QList<int> &target,
                                          bool intoGroup)
{
    SchemaTypeEntry *type = currentType();
    if (!type)
        return;
    if (target.isEmpty()) {
        type->schema.push_back(definition);
        finishEdit({int(type->schema.size()) - 1});
        return;
    }
    AttributeDefinition *group = resolve(target);
    if (intoGroup && group && !group->children.empty()) {
        group->children.push_back(definition);
        finishEdit(target + QList<int>{int(group->children.size()) - 1});
        return;
    }
    int i = 0;
    std::vector<AttributeDefinition> *list = parentVectorOf(target, i);
    // A path past its list (a tree drawn before a propagation) inserts nothing.
    if (!list || i < 0 || std::size_t(i) >= list->size())
        return;
    list->insert(list->begin() + i + 1, definition);
    // The new node is the target's next sibling: inserting at target {2, 0} gives {2, 1}.
    finishEdit(target.mid(0, target.size() - 1) + QList<int>{i + 1});
}

void SchemaEditorDialog::addNodeRelativeToSelection(bool group, bool asChild)
{
    if (!currentType())
        return;
    const AttributeDefinition node = group ? newGroupTemplate() : newAttributeTemplate();
    const QList<int> selected = selectedPath();
    if (selected.isEmpty()) {
        insertDefinition(node, {}, false);
        return;
    }
    if (asChild) {
        // A child may be added to a plain attribute too, which thereby becomes a group.
        // insertDefinition would put the node beside a leaf, so this case is handled here.
        AttributeDefinition *parent = resolve(selected);
        if (!parent)
            return;
        parent->children.push_back(node);
        finishEdit(selected + QList<int>{int(parent->children.size()) - 1});
        return;
    }
    insertDefinition(node, selected, false);
}

void SchemaEditorDialog::onDeleteNode()
{
    const QList<int> selected = selectedPath();
    if (selected.isEmpty())
        return;
    int i = 0;
    std::vector<AttributeDefinition> *list = parentVectorOf(selected, i);
    if (list && i >= 0 && std::size_t(i) < list->size())
        list->erase(list->begin() + i);
    // Starts from the parent, because the deleted node's own path now names its next sibling or
    // nothing. A top-level node has no enclosing group to bring in line.
    if (selected.size() > 1)
        propagateSharedFromPath(selected.mid(0, selected.size() - 1));
    rebuildTree({});
    onTreeSelectionChanged();
}

// Swaps the selected node with the neighbour step places away, -1 for up and 1 for down. Moves
// stay within one list: at either end nothing happens, and a node does not leave its group this
// way.
void SchemaEditorDialog::moveSelected(int step)
{
    const QList<int> selected = selectedPath();
    int i = 0;
    std::vector<AttributeDefinition> *list = parentVectorOf(selected, i);
    if (!list || i < 0 || std::size_t(i) >= list->size())
        return;
    const int j = i + step;
    if (j < 0 || std::size_t(j) >= list->size())
        return;
    std::swap((*list)[std::size_t(i)], (*list)[std::size_t(j)]);
    QList<int> moved = selected;
    moved.last() = j;
    // Order of children is part of a shared group, so the other copies take over the swap.
    propagateSharedFromPath(moved);
    rebuildTree(moved);
}

// Moves a node within the current type in four steps: work out the destination, copy the node,
// erase it, insert the copy. Destination paths are computed on the tree as it was before the erase
// and corrected afterwards.
void SchemaEditorDialog::moveNodeFromDrop(const QByteArray &payload, QTreeWidgetItem *target, int position)
{
    if (!currentType())
        return;
    const std::optional<QList<int>> source = pathFromJson(payload);
    if (!source || source->isEmpty())
        return;
    const QList<int> &s = *source;
    QList<int> parentPath;
    int d = 0;
    if (!target || position == OnViewport) {
        // Dropped on empty space, the node goes to the end of the top level.
        d = int(currentType()->schema.size());
    } else {
        const QList<int> targetPath = variantToPath(target->data(0, kPathRole));
        if (targetPath.isEmpty())
            return;
        const AttributeDefinition *targetNode = resolve(targetPath);
        if (position == OnItem && targetNode && !targetNode->children.empty()) {
            parentPath = targetPath;
            d = int(targetNode->children.size());
        } else {
            parentPath = targetPath.mid(0, targetPath.size() - 1);
            // For target {2, 1} a drop above gives index 1 and a drop below gives 2. A drop on a
            // leaf counts as below it.
            d = targetPath.last() + (position == AboveItem ? 0 : 1);
        }
    }
    // The destination may not lie inside the moved node, nor be the node itself.
    if (parentPath.size() >= s.size() && parentPath.mid(0, s.size()) == s)
        return;
    const AttributeDefinition *node = resolve(s);
    if (!node)
        return;
    // node points into the vector that is erased from next, so the move works on a copy.
    const AttributeDefinition copy = *node;
    QList<int> n = parentPath + QList<int>{d};
    int index = 0;
    std::vector<AttributeDefinition> *from = parentVectorOf(s, index);
    if (!from || index < 0 || std::size_t(index) >= from->size())
        return;
    from->erase(from->begin() + index);
    // Erasing shifts later siblings of the source down by one, which matters when the destination
    // path runs through the same list. Moving {0} below the last of three top-level nodes aims at
    // {3} and becomes {2}. Moving {0} into group {2} as its fourth child aims at {2, 3} and
    // becomes {1, 3}.
    const qsizetype depth = s.size() - 1;
    if (n.size() > depth && n.mid(0, depth) == s.mid(0, depth) && index < n[depth])
        --n[depth];
    // The destination is looked up only now, with the corrected path, since the erase may have
    // moved the group to another place in memory.
    std::vector<AttributeDefinition> *into = nullptr;
    if (n.size() == 1) {
        into = &currentType()->schema;
    } else if (AttributeDefinition *parent = resolve(n.mid(0, n.size() - 1))) {
        into = &parent->children;
    }
    if (!into) {
        // A destination that names no group must not lose the node.
        from->insert(from->begin() + index, copy);
        return;
    }
    // The vector may not be inserted into beyond its end, so the index is limited to the range
    // from 0 to its size.
    n.last() = std::clamp(n.last(), 0, int(into->size()));
    into->insert(into->begin() + n.last(), copy);
    finishEdit(n);
}

// ---- palette ----

void SchemaEditorDialog::rebuildPalette()
{
    if (!m_groupsPalette || !m_attributesPalette)
        return;
    QHash<QString, int> counts;
    QHash<QString, AttributeDefinition> representatives;
    QStringList order;
    // A std::function, because a lambda held in auto cannot call itself by name.
    std::function<void(const std::vector<AttributeDefinition> &)> collect =
        [&](const std::vector<AttributeDefinition> &list) {
            for (const AttributeDefinition &d : list) {
                if (!d.key.isEmpty()) {
                    ++counts[d.key];
                    if (!representatives.contains(d.key)) {
                        representatives.insert(d.key, d);
                        order << d.key;
                    }
                }
                collect(d.children);
            }
        };
    for (const SchemaTypeEntry &type : m_catalog.types)
        collect(type.schema);
    const bool byUsage = m_paletteSort->currentIndex() == 1;
    // Sorts by label without regard to case, or by count first with the most used on top. Keys are
    // unique in order, so comparing them last settles equal labels and keeps the rows from
    // changing places between redraws.
    std::sort(order.begin(), order.end(), [&](const QString &a, const QString &b) {
        if (byUsage && counts.value(a) != counts.value(b))
            return counts.value(a) > counts.value(b);
        const int labels = representatives[a].label.compare(representatives[b].label, Qt::CaseInsensitive);
        if (labels != 0)
            return labels < 0;
        return a < b;
    });
    const QString filter = m_paletteSearch->text().trimmed();
    auto noted = [](const QListWidget *list) {
        return list->currentItem() ? list->currentItem()->data(kPaletteKeyRole).toString() : QString();
    };
    // The selected keys are noted before the lists are cleared, so that the selection survives a
    // refill. It is lost when the filter hides the key or the key is gone.
    const QString groupKey = noted(m_groupsPalette);
    const QString attributeKey = noted(m_attributesPalette);
    m_groupsPalette->clear();
    m_attributesPalette->clear();
    for (const QString &key : order) {
        const AttributeDefinition &d = representatives[key];
        const QString name = d.label.isEmpty() ? d.key : d.label;
        // The search matches the visible name or the key, so an attribute can be found by either.
        if (!filter.isEmpty() && !name.contains(filter, Qt::CaseInsensitive) && !key.contains(filter, Qt::CaseInsensitive))
            continue;
        const int count = counts.value(key);
        const bool group = !d.children.empty();
        const QString separator = QStringLiteral("  \u00b7  ");
        const QString times = QStringLiteral("\u00d7%1").arg(count);
        auto *item = new QListWidgetItem(group ? name + separator + times
                                               : name + separator + niceType(d.type) + separator + times);
        item->setData(Qt::UserRole, QString::fromUtf8(definitionToJson(d)));
        item->setData(kPaletteKeyRole, key);
        // One pass: a key may itself hold "%1" or "%2".
        QString tip = QStringLiteral("%1 \u2014 used %2\u00d7").arg(key, QString::number(count));
        if (!d.desc.isEmpty())
            tip += QLatin1Char('\n') + d.desc;
        item->setData(Qt::ToolTipRole, plainToolTip(tip));
        QListWidget *list = group ? m_groupsPalette : m_attributesPalette;
        list->addItem(item);
        if (key == (group ? groupKey : attributeKey))
            list->setCurrentItem(item);
    }
}

} // namespace VRO
