/*
 * Fills a dockable panel with editors for the selected objects and writes the edits back to them.
 * A new selection, theme, unit setting or document ends in rebuild(), which discards the rows and
 * builds new ones from the primary object, the first of the selection. Those rows serve as
 * templates: each is matched by attribute name and type against the rest of the selection and left
 * out if one object has no counterpart. The layer, type and department rows share combos and entry
 * lists indexed by row number, and their changes are written inside a document transaction.
 * Document signals lead either to a full rebuild or to a delayed refresh of the derived load
 * texts. setScene() does not rebuild, so a new scene shows at the next rebuild.
 */
#include "ui/attributes/ObjectAttributesPanel.h"

#include "ui/attributes/AttributeChrome.h"

#include "platform/docking/DockWidget.h"
#include "platform/docking/DockWidgetTab.h"
#include "render2d/providers/TextViewProvider.h"
#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/Scene.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/paperwork/TextScale.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockParts.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/RiggedLoad.h"
#include "ui/organisation/NewDepartmentDialog.h"
#include "ui/organisation/NewDesignLayerDialog.h"
#include "ui/organisation/NewObjectTypeDialog.h"
#include "widgets/editors/AttributeWidgetBuilder.h"
#include "widgets/editors/UiMetrics.h"
#include "widgets/theme/PlainToolTip.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace VRO {

namespace {

// The values index kLinkNames, orgCombos, orgEntries and the label and tooltip tables of
// buildOrganisationRow(), so the order here must match the order there.
enum OrgRow { LayerRow = 0, TypeRow = 1, DepartmentRow = 2 };

// Names of the link attributes, in OrgRow order.
const char *const kLinkNames[] = {"DesignLayer", "ObjectType", "Department"};

bool isOrganisationItem(const DocumentObject *object)
{
    // Asked of every object of a drawing as it binds: each class once.
    static ClassKinds<3> kinds(
        {&DesignLayer::staticMetaObject, &ObjectType::staticMetaObject, &Department::staticMetaObject});
    // Zero means the object is none of the three kinds listed above.
    return kinds.of(object) != 0;
}

// Null both when the object has no attribute of that name and when the attribute is not a link, so
// callers need just one test.
AttributeLink *linkOf(DocumentObject *object, const char *name)
{
    return dynamic_cast<AttributeLink *>(object->attributeByName(QString::fromLatin1(name)));
}

// "LightingDevice" → "Lighting Device", "RectangleObject" → "Rectangle".
QString typeLabel(const DocumentObject *object)
{
    // A type name set on the equipment itself wins; an empty one falls through to the name derived
    // from the class.
    if (const auto *equipment = dynamic_cast<const EquipmentObject *>(object))
        if (const QString name = equipment->equipmentTypeName(); !name.isEmpty())
            return name;
    if (const auto *member = dynamic_cast<const RigMemberObject *>(object))
        return int(member->kind()) == 1 ? QObject::tr("Pipe") : QObject::tr("Truss");
    QString name = object->typeName();
    if (name == QLatin1String("SceneGroup"))
        return QObject::tr("Group");
    if (name == QLatin1String("PdfObject"))
        return QStringLiteral("PDF");
    // Split by hand because the loop below breaks before capitals: it would turn "SceneObject2D"
    // into "Scene Object2 D". The first 11 characters are "SceneObject", which gives "SceneObject
    // 2D".
    if (name == QLatin1String("SceneObject2D") || name == QLatin1String("SceneObject3D"))
        return name.left(11) + QLatin1Char(' ') + name.mid(11);
    // The size test keeps a class named just "Object" from ending up with an empty label.
    if (name.endsWith(QLatin1String("Object")) && name.size() > 6)
        name.chop(6);
    QString spaced;
    // A space goes in where a capital follows a character that is not one, so a run of capitals
    // stays together: "LEDWall" is left as it is, while "TitleBlock" becomes "Title Block".
    for (int i = 0; i < name.size(); ++i) {
        if (i > 0 && name.at(i).isUpper() && !name.at(i - 1).isUpper())
            spaced += QLatin1Char(' ');
        spaced += name.at(i);
    }
    return spaced;
}

// How the question names a nested object's current layer or type; a link to
// something of the other kind counts as none.
QString orgLabel(DocumentObject *linked, bool layer)
{
    if (auto *designLayer = dynamic_cast<DesignLayer *>(linked); designLayer && layer)
        return designLayer->name();
    if (auto *type = dynamic_cast<ObjectType *>(linked); type && !layer)
        return type->displayPath();
    return QObject::tr("(none)");
}

// Asks whether a group's nested objects follow it; true for "Change children too".
bool askAboutNestedObjects(QWidget *parent, bool layer, const QString &target,
                           const QList<QPair<QString, int>> &counts)
{
    // The dialog lives on the stack and is the parent of what is built below, so the widgets and
    // layout go with it when the function returns.
    QDialog dialog(parent);
    dialog.setWindowTitle(QObject::tr("Change Child Objects?"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *question = new QLabel(&dialog);
    // The name is the document's text, never markup.
    question->setTextFormat(Qt::PlainText);
    // The two-argument form of arg() fills both places in one pass, so a "%1" inside a layer or
    // type name is kept as text and not replaced.
    question->setText(QObject::tr("Also move this object's child objects onto the %1 \u201c%2\u201d?")
                          .arg(layer ? QObject::tr("design layer") : QObject::tr("class"), target));
    question->setWordWrap(true);
    layout->addWidget(question);
    auto *table = new QTableWidget(int(counts.size()), 2, &dialog);
    table->setHorizontalHeaderLabels(
        {layer ? QObject::tr("Current design layer") : QObject::tr("Current class"), QObject::tr("Objects")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    for (int i = 0; i < counts.size(); ++i) {
        table->setItem(i, 0, new QTableWidgetItem(counts.at(i).first));
        auto *count = new QTableWidgetItem(QString::number(counts.at(i).second));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(i, 1, count);
    }
    layout->addWidget(table);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, &dialog);
    buttons->button(QDialogButtonBox::Yes)->setText(QObject::tr("Change children too"));
    buttons->button(QDialogButtonBox::No)->setText(QObject::tr("Only this object"));
    // The narrower answer is the default, so pressing Enter at once leaves the nested objects
    // where they are.
    buttons->button(QDialogButtonBox::No)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Escape and the window's close button count as "Only this object": the answer decides about
    // the nested objects alone, and the caller still moves the group itself.
    return dialog.exec() == QDialog::Accepted;
}

// Moves the objects onto the layer or type in one step; a single group asks
// first whether its nested objects follow.
void applyOrgChange(QWidget *panel, Document *document, const QList<SceneObject *> &objects, const QString &label,
                    bool layer, DesignLayer *targetLayer, ObjectType *targetType)
{
    // Only the pointer selected by `layer` is read; callers pass null for the other one. The cast
    // gives both branches of the conditional a common type.
    DocumentObject *target = layer ? static_cast<DocumentObject *>(targetLayer) : targetType;
    if (!document || objects.isEmpty() || !target)
        return;
    const char *linkName = layer ? "DesignLayer" : "ObjectType";
    QList<SceneObject *> nested;
    // The question is for exactly one selected group. With two or more objects selected nothing is
    // asked, and groups among them move without their nested objects.
    if (objects.size() == 1)
        if (auto *group = dynamic_cast<SceneGroup *>(objects.front())) {
            QList<QPair<QString, int>> counts;
            QList<SceneObject *> differing;
            // The table tallies all descendants, while `differing` keeps those not yet on the
            // target. With three children on "Grid" and two on the target "Floor", the dialog
            // lists Grid 3 and Floor 2, and a yes moves the three.
            for (SceneObject *child : group->descendantSceneObjects()) {
                AttributeLink *link = linkOf(child, linkName);
                DocumentObject *current = link ? link->linkedObject() : nullptr;
                // A child without such a link has a null current target, so it is counted under
                // "(none)" and listed as differing; the write loop below then passes over it.
                if (current != target)
                    differing << child;
                const QString text = orgLabel(current, layer);
                auto found = std::find_if(counts.begin(), counts.end(), [&](const auto &c) { return c.first == text; });
                if (found == counts.end())
                    counts.append({text, 1});
                else
                    ++found->second;
            }
            // Asked before the transaction opens, so none is held open while the dialog waits.
            // When all descendants are on the target already there is nothing to ask.
            if (!differing.isEmpty() && askAboutNestedObjects(panel, layer, orgLabel(target, layer), counts))
                nested = differing;
        }
    // The group and its nested objects change within one transaction, under one label.
    document->openTransaction(label);
    // Links that already point at the target are not written again.
    for (SceneObject *object : objects + nested)
        if (AttributeLink *link = linkOf(object, linkName); link && link->linkedObject() != target)
            link->setLink(target);
    document->commitTransaction();
}

// The item whose trimmed text equals `typed`: exact first, then ignoring case
// (layers and departments may differ only in case).
int matchingItem(const QComboBox *combo, const QString &typed)
{
    // Two full passes, because one pass ignoring case could stop too early: with the items "Floor"
    // and "floor", typing "floor" must give index 1, not 0. Trimming the item text removes the
    // indent that nested types carry in the list.
    for (Qt::CaseSensitivity sensitivity : {Qt::CaseSensitive, Qt::CaseInsensitive})
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemText(i).trimmed().compare(typed, sensitivity) == 0)
                return i;
    return -1;
}

} // namespace

// The pen of the organisation rows' edit buttons, drawn at the style's small
// icon size in the muted ink.
void styleEditButton(QPushButton *button, const UiTheme::Palette &palette)
{
    // The pixel size comes from the button's own style. The icon is coloured for the palette
    // passed in, so a change of theme needs a newly styled button, which the panel gets through
    // rebuild().
    const int s = button->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, button);
    button->setIcon(themedIcon(QStringLiteral(":/icons/ui/EditPen.svg"), palette.foregroundMuted, s));
    button->setIconSize(QSize(s, s));
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; padding: 0; }QPushButton:hover { background: %2; }")
            .arg(UiTheme::rgba(palette.border), UiTheme::rgba(palette.subtle)));
}

// The "+" buttons of the organisation rows.
QString smallBtnStyle(const UiTheme::Palette &palette)
{
    return QStringLiteral("QPushButton { border: 1px solid %1; font-weight: bold; color: %2; padding: 0; }"
                          "QPushButton:hover { background: %3; }")
        .arg(UiTheme::rgba(palette.border), UiTheme::rgba(palette.foregroundMuted), UiTheme::rgba(palette.subtle));
}

ObjectAttributesPanel::ObjectAttributesPanel(QWidget *parent)
    : DocumentPanel(tr("Object Attributes"), parent)
{
    // The canvas text editor stays open while the focus is in here.
    setProperty("kwzTextFormatHost", true);
    // The rows get a layout of their own inside bodyLayout, so clearBody() can empty it completely
    // without touching what else bodyLayout holds.
    body = new QVBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    bodyLayout->addLayout(body);
    // Colours are written into the style sheets and icons as rows are built, so a new theme needs
    // new rows.
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &ObjectAttributesPanel::rebuild);
    connect(SceneUnits::instance(), &SceneUnits::changed, this, &ObjectAttributesPanel::rebuild);
    // With nothing selected yet this puts up the "No selection" text.
    rebuild();
}

ObjectAttributesPanel::~ObjectAttributesPanel()
{
    // The drag is closed first, while the members and rows of the panel still exist.
    endOpacityDrag();
    // The rows are destroyed after this part of the panel: a field of theirs
    // that loses the focus as it goes must not call back into it.
    for (QObject *child : findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
}

// The selection in its order, without the objects destroyed since it was set. The result can
// therefore be shorter than `selection`, or empty.
QList<DocumentObject *> ObjectAttributesPanel::objects() const
{
    QList<DocumentObject *> out;
    for (const QPointer<DocumentObject> &entry : selection)
        if (entry)
            out << entry.data();
    return out;
}

TextViewProvider *ObjectAttributesPanel::textEditingProvider() const
{
    return textProvider.data();
}

// Destroyed entries give a null pointer, which the cast passes on as null, so they drop out
// together with objects that are not scene objects.
QList<SceneObject *> ObjectAttributesPanel::selectedSceneObjects() const
{
    QList<SceneObject *> out;
    for (const QPointer<DocumentObject> &entry : selection)
        if (auto *object = dynamic_cast<SceneObject *>(entry.data()))
            out << object;
    return out;
}

void ObjectAttributesPanel::setDocument(Document *doc)
{
    // Setting the same document again does nothing, not even a rebuild.
    if (doc == document())
        return;
    // Comes before the base class takes the new document, so document() still returns the old one
    // while the drag is closed.
    endOpacityDrag();
    // The connections are kept as handles so that exactly these are cut and others to the old
    // document stay in place.
    for (const QMetaObject::Connection &connection : std::as_const(documentConnections))
        disconnect(connection);
    documentConnections.clear();
    DocumentPanel::setDocument(doc);
    if (doc) {
        // Layers, types and departments appear in the combos, so a change to one needs new rows.
        // Other objects can affect a derived load text at most, and the delayed refresh covers
        // that without disturbing a field in use.
        const auto rebuildFor = [this](DocumentObject *object) {
            if (isOrganisationItem(object))
                rebuild();
            else
                scheduleLoadRefresh();
        };
        // Edits of layers, types and departments reach the panel through one
        // connection: binding a large drawing reads none of its objects.
        documentConnections << connect(doc, &Document::objectAdded, this, rebuildFor)
                            << connect(doc, &Document::objectChangeAnnounced, this, rebuildFor)
                            << connect(doc, &Document::bulkObjectsAdded, this,
                                       [this](const QList<DocumentObject *> &added) {
                                           // One layer, type or department in the batch is enough
                                           // for a rebuild, and a batch of any size causes one
                                           // rebuild at most.
                                           if (std::any_of(added.begin(), added.end(), isOrganisationItem))
                                               rebuild();
                                           else
                                               scheduleLoadRefresh();
                                       })
                            << connect(doc, &Document::aboutToRemoveObject, this, rebuildFor)
                            << connect(doc, &Document::objectRemoved, this, [this] { scheduleLoadRefresh(); });
    }
    // The selection is not reset by a change of document; the rows are built for whatever
    // `primary` still points at.
    rebuild();
}

void ObjectAttributesPanel::setScene(Scene *scene)
{
    sceneRegistry = scene;
}

// A null object leaves the selection empty, which rebuild() shows as "No selection".
void ObjectAttributesPanel::setObject(DocumentObject *object)
{
    primary = object;
    selection.clear();
    if (object)
        selection << QPointer<DocumentObject>(object);
    rebuild();
}

void ObjectAttributesPanel::setObjects(const QList<DocumentObject *> &objects)
{
    selection.clear();
    for (DocumentObject *object : objects)
        selection << QPointer<DocumentObject>(object);
    // The first object leads: rebuild() takes the sections and rows from it, and
    // compatibleEditables() then looks for their counterparts on the others.
    primary = objects.isEmpty() ? nullptr : objects.front();
    rebuild();
}

// Drops the state that belongs to the current rows along with the widgets. The stored widget
// pointers are set to null here because the widgets themselves are deleted later; code that runs
// in between must find null, not a row on its way out.
void ObjectAttributesPanel::clearBody()
{
    endOpacityDrag(); // the slider of an open drag goes with the rows
    // The cached rows hold attribute pointers, so they are kept for one build only and read afresh
    // for the next.
    editableCache.clear();
    loadLabels.clear();
    for (QComboBox *&combo : orgCombos)
        combo = nullptr;
    for (QPushButton *&button : textStyleButtons)
        button = nullptr;
    textFontBox = nullptr;
    textSizeBox = nullptr;
    textSwatch = nullptr;
    textOpacitySlider = nullptr;
    textOpacityLabel = nullptr;
    // Deferred: a rebuild may run inside a handler of one of these widgets.
    QList<QWidget *> gone;
    // takeAt() hands the layout item over to the caller, and deleting the item leaves its widget
    // alone. Stretches have no widget and are just deleted.
    while (QLayoutItem *item = body->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->deleteLater();
            gone << widget;
        }
        delete item;
    }
    // Out of sight at once, not when the deletes come round: "No selection"
    // beside the rows of what is selected, or the rows of what no longer
    // is. The field being typed in keeps its focus, and its last edit, until
    // then.
    const QWidget *focus = QApplication::focusWidget();
    for (QWidget *widget : std::as_const(gone))
        if (!focus || !widget->isAncestorOf(focus))
            widget->hide();
}

QWidget *ObjectAttributesPanel::addSectionHeader(const QString &text)
{
    auto *header = new QWidget(this);
    auto *layout = new QHBoxLayout(header);
    applyHeaderChrome(layout, header);
    auto *label = new QLabel(text, header);
    label->setObjectName(QStringLiteral("vro-section-header"));
    layout->addWidget(label);
    body->addWidget(header);
    return header;
}

void ObjectAttributesPanel::addSeparator()
{
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setObjectName(QStringLiteral("vro-h-separator"));
    body->addWidget(line);
}

// Builds top down: transform and dimensions, title block part, stretch override, organisation,
// text formatting, then the general attributes and the schema fields. A title block part asset or
// a title block instance, selected alone, ends the build early with its own section.
void ObjectAttributesPanel::rebuild()
{
    clearBody();
    updateTabTitle();
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    // The pointer is guarded, so an object destroyed since it was selected reads as null and takes
    // the same path as no selection.
    DocumentObject *shown = primary.data();
    if (!shown) {
        auto *none = new QLabel(tr("No selection"), this);
        none->setAlignment(Qt::AlignCenter);
        none->setStyleSheet(QStringLiteral("color: %1;").arg(UiTheme::rgba(palette.foreground)));
        body->addWidget(none, 1);
        return;
    }
    // Null for things that are not placed in the scene, such as an asset; they skip the sections
    // that need a scene object.
    auto *scene = dynamic_cast<SceneObject *>(shown);
    if (scene) {
        buildTransformSection(scene);
        buildDimensionsSection(scene);
    }
    const bool single = selection.size() == 1;
    if (single) {
        auto *asset = dynamic_cast<Asset *>(shown);
        // The part's own section stands in for the general rows, hence the early return.
        if (asset && isTitleBlockPartAsset(asset)) {
            buildTitleBlockPartSection(asset);
            body->addStretch(0);
            return;
        }
        // An actor that uses such a part shows the part's section too, but has rows of its own, so
        // the build goes on.
        if (auto *actor = dynamic_cast<Actor *>(shown))
            if (auto *part = dynamic_cast<Asset *>(actor->assetDef().linkedObject()); part && isTitleBlockPartAsset(part))
                buildTitleBlockPartSection(part);
    }
    if (scene) {
        if (auto *part = dynamic_cast<Asset *>(scene->parentAssetLink().linkedObject());
            part && isTitleBlockPartAsset(part) && part->stretchEnabled())
            buildStretchOverrideRow(scene, part);
        // The combos list what the scene registry holds and write through the document, so both
        // must be set. Text on paper gets no organisation rows.
        if (sceneRegistry && document() && !TextScale::isPaperText(scene))
            buildOrganisationRows(scene);
    }
    if (auto *text = dynamic_cast<TextObject *>(shown)) {
        addSeparator();
        buildTextFormattingSection(text);
    }
    // With several objects selected an instance falls through to the general rows below, which can
    // be matched across the selection.
    if (auto *instance = dynamic_cast<TitleBlockInstance *>(shown); instance && single) {
        buildTitleBlockInstanceSection(instance);
        body->addStretch(0);
        return;
    }
    const QList<EditableAttribute> rows = shown->editableAttributes();
    // On a locked design layer the attribute and schema rows are still built, but disabled, so
    // their values can be read.
    const bool locked = scene && scene->isOnLockedDesignLayer();
    // The schema fields may live on an object other than the one shown. Without a host the schema
    // is empty and just the object's own rows remain.
    const DocumentObject *host = DataTagFields::fieldHost(shown);
    const std::vector<AttributeDefinition> definitions = host ? host->schema() : std::vector<AttributeDefinition>{};
    if (!definitions.empty() || !rows.isEmpty()) {
        if (scene)
            addSeparator();
        addAttributeRows(rows, locked);
        buildSchemaSection(definitions, locked);
        body->addStretch(0);
    } else if (scene) {
        // The sections above have already given a scene object some content, so the "No editable
        // attributes" text is kept for other objects.
        body->addStretch(0);
    } else {
        auto *none = new QLabel(tr("No editable attributes"), this);
        none->setAlignment(Qt::AlignCenter);
        none->setObjectName(QStringLiteral("vro-small-label"));
        body->addWidget(none, 1);
    }
}

// Looks up the object's own row for an attribute, reading its rows once per build. With 10 rows
// over 50 selected objects that means 50 calls of editableAttributes() instead of 500. The result
// points into the cache, so it must be copied before clearBody() runs; null means the object
// offers no such row.
const EditableAttribute *ObjectAttributesPanel::editableForAttr(DocumentObject *object, Attribute *attribute) const
{
    auto cached = editableCache.find(object);
    if (cached == editableCache.end()) {
        QHash<const Attribute *, EditableAttribute> rows;
        if (object)
            for (const EditableAttribute &own : object->editableAttributes())
                rows.insert(own.attribute, own); // the later of two rows for one attribute wins
        cached = editableCache.insert(object, rows);
    }
    const auto own = cached->constFind(attribute);
    return own == cached->constEnd() ? nullptr : &own.value();
}

DocumentObject *ObjectAttributesPanel::schemaHost() const
{
    return schemaHostFor(primary.data());
}

DocumentObject *ObjectAttributesPanel::schemaHostFor(DocumentObject *object) const
{
    return object ? DataTagFields::fieldHost(object) : nullptr;
}

// Finds the counterparts of a row across the selection: one entry per selected object, or an empty
// list. It is all or nothing, since a row that reached just part of the selection would look as if
// it edited everything. With `viaSchemaHost` the attributes are looked up on the objects' field
// hosts.
QList<EditableAttribute> ObjectAttributesPanel::compatibleEditables(const EditableAttribute &row,
                                                                   bool viaSchemaHost) const
{
    if (!row.attribute)
        return {};
    // A single selection needs no matching, so the row goes back unchanged, with its callables.
    if (selection.size() < 2)
        return {row};
    const QString name = row.attribute->name();
    const QString type = row.attribute->typeName();
    QList<EditableAttribute> out;
    for (const QPointer<DocumentObject> &entry : selection) {
        DocumentObject *object = entry.data();
        if (object && viaSchemaHost)
            object = DataTagFields::fieldHost(object);
        // A destroyed object, or one without a field host, drops the row for the whole selection.
        if (!object)
            return {};
        Attribute *attribute = object->attributeByName(name);
        // The name alone is not enough: if one object's "Width" is a number and another's is text,
        // no single editor could write both.
        if (!attribute || attribute->typeName() != type)
            return {};
        // The object's own row when it offers one, so its own callables act
        // on it; otherwise the primary's row without callables, written to
        // this object's attribute directly.
        if (const EditableAttribute *own = viaSchemaHost ? nullptr : editableForAttr(object, attribute)) {
            out << *own;
            continue;
        }
        EditableAttribute copy = row;
        copy.attribute = attribute;
        copy.doubleSetter = nullptr;
        copy.valueAcceptable = nullptr;
        copy.valueWarning = nullptr;
        copy.action = nullptr;
        out << copy;
    }
    return out;
}

// Turns rows into widgets, joining neighbouring flags into one compact row. Hints in the order
// Flag, Flag, other give two widgets: a compact row with two flags, then a normal row. `i` is
// advanced inside the loop because a run of flags uses up several rows at once.
void ObjectAttributesPanel::addAttributeRows(const QList<EditableAttribute> &rows, bool locked)
{
    for (int i = 0; i < rows.size();) {
        QWidget *widget = nullptr;
        if (rows.at(i).hint != EditorHint::Flag) {
            const QList<EditableAttribute> targets = compatibleEditables(rows.at(i));
            if (!targets.isEmpty())
                widget = AttributeWidgetBuilder::buildRow(targets, document(), this);
            ++i;
        } else {
            QList<QList<EditableAttribute>> groups;
            // A flag without counterparts on the whole selection is left out of the compact row,
            // but does not end the run.
            for (; i < rows.size() && rows.at(i).hint == EditorHint::Flag; ++i)
                if (const QList<EditableAttribute> targets = compatibleEditables(rows.at(i)); !targets.isEmpty())
                    groups << targets;
            if (!groups.isEmpty())
                widget = AttributeWidgetBuilder::buildCompactBoolRow(groups, document(), this);
        }
        // Null when the row matched nothing across the selection or the builder returned no
        // widget; the row is then skipped.
        if (!widget)
            continue;
        widget->setEnabled(!locked);
        body->addWidget(widget);
    }
}

namespace {

// Looks through nested definitions for something to show. A hidden parent hides what is below it,
// so a visible leaf under an invisible group does not count.
bool schemaHasVisibleLeaf(const std::vector<AttributeDefinition> &definitions)
{
    return std::any_of(definitions.begin(), definitions.end(), [](const AttributeDefinition &d) {
        return d.editorVisible && (d.children.empty() || schemaHasVisibleLeaf(d.children));
    });
}

// A member's load fields follow what hangs on it, so their stored values are
// never shown; the text of the derived value, or a null string for other keys.
QString derivedLoadText(const DocumentObject *host, const QString &key)
{
    // The null string returned here means "not a load field" and differs from an empty text, which
    // becomes "None" below. Callers therefore test isNull(), not isEmpty().
    const std::optional<LoadField> field = loadField(host, key);
    if (!field)
        return {};
    // Two decimals in all cases: 12.5 is shown as "12.50".
    if (field->number)
        return QString::number(*field->number, 'f', 2);
    return field->text.isEmpty() ? ObjectAttributesPanel::tr("None") : field->text;
}

// The name at the head of a row, in the column every row's name takes.
QLabel *rowLabel(const QString &text, QWidget *row)
{
    auto *label = new QLabel(text, row);
    label->setFixedWidth(UiMetrics::labelWidth(label, 14));
    label->setStyleSheet(
        QStringLiteral("color: %1;").arg(UiTheme::rgba(ThemeManager::instance().palette().foreground)));
    return label;
}

// A read-only row whose text can be selected and copied. `shown` receives the label with the
// value, so the caller can update it later without a rebuild; the row owns that label.
QWidget *derivedRow(QWidget *parent, const QString &key, const QString &label, const QString &value, QLabel **shown)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    applyRowChrome(layout, row);
    QLabel *name = rowLabel(label, row);
    auto *text = new QLabel(row);
    // The value may contain text from the document, so it is shown literally and not read as
    // markup.
    text->setTextFormat(Qt::PlainText);
    text->setText(value);
    text->setObjectName(QStringLiteral("derived-") + key);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(name, 0);
    layout->addWidget(text, 1);
    *shown = text;
    return row;
}

} // namespace

// Walks the definitions recursively: a leaf becomes a row, a category gets a separator and a
// header, and any other group is flattened into the rows around it. The leaves are looked up on
// the primary object's field host, which must exist.
void ObjectAttributesPanel::buildSchemaSection(const std::vector<AttributeDefinition> &definitions, bool locked)
{
    DocumentObject *host = primary ? DataTagFields::fieldHost(primary.data()) : nullptr;
    if (!host)
        return;
    for (const AttributeDefinition &d : definitions) {
        if (!d.editorVisible)
            continue;
        if (d.children.empty()) {
            Attribute *attribute = host->attributeByName(d.key);
            // A definition without a key, or whose attribute the host does not have, has nothing
            // to edit.
            if (d.key.isEmpty() || !attribute)
                continue;
            EditableAttribute row;
            row.label = d.label.isEmpty() ? d.key : d.label;
            // Checked before any editor is built, so a derived value gets a label and no field. It
            // is the primary's value, also when several objects are selected.
            if (const QString derived = derivedLoadText(host, d.key); !derived.isNull()) {
                QLabel *shown = nullptr;
                body->addWidget(derivedRow(this, d.key, row.label, derived, &shown));
                // Remembered so that scheduleLoadRefresh() can read the value again and change
                // just the text.
                loadLabels.append({host, d.key, shown});
                continue;
            }
            row.attribute = attribute;
            row.hint = hintForDefinition(d);
            row.choices = d.options;
            // Matched on the field hosts of the selected objects; their own rows, and the
            // callables in them, play no part here.
            const QList<EditableAttribute> targets = compatibleEditables(row, true);
            if (targets.isEmpty())
                continue;
            QWidget *widget = AttributeWidgetBuilder::buildRow(targets, document(), this);
            if (!widget)
                continue;
            widget->setEnabled(!locked && !d.readOnly);
            body->addWidget(widget);
        } else if (d.category) {
            // Keeps a header from standing above an empty section.
            if (!schemaHasVisibleLeaf(d.children))
                continue;
            addSeparator();
            addSectionHeader(d.label.isEmpty() ? d.key : d.label);
            buildSchemaSection(d.children, locked);
        } else {
            buildSchemaSection(d.children, locked);
        }
    }
}

void ObjectAttributesPanel::scheduleLoadRefresh()
{
    // Whatever changed may be something hung on the shown member or its
    // link; one read after the burst of changes settles.
    if (loadLabels.isEmpty() || loadRefreshPending)
        return;
    // Further changes before the timer fires are covered by the same read: a hundred signals in
    // one burst cause one refresh.
    loadRefreshPending = true;
    // With a zero delay this runs once control is back in the event loop, and having the panel as
    // context cancels it if the panel is destroyed first. The labels are read from the member at
    // that time, so a rebuild in between is harmless: the new list is used.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the reads, so a change arriving during them can queue another refresh.
        loadRefreshPending = false;
        for (const LoadLabel &entry : std::as_const(loadLabels)) {
            if (!entry.host || !entry.label)
                continue;
            const QString text = derivedLoadText(entry.host.data(), entry.key);
            // A null text means the key no longer names a load field on this host; the label then
            // keeps its last value.
            if (!text.isNull() && text != entry.label->text())
                entry.label->setText(text);
        }
    });
}

// Names the selection in the tab: one pipe gives "Object Attributes - Pipe", three trusses give
// "Object Attributes - 3 × Truss", and a mixture of three gives "Object Attributes - 3 objects".
// Destroyed entries are not counted, and an empty selection leaves the plain title.
void ObjectAttributesPanel::updateTabTitle()
{
    int count = 0;
    bool mixed = false;
    QString first;
    for (const QPointer<DocumentObject> &entry : std::as_const(selection)) {
        if (!entry)
            continue;
        const QString label = typeLabel(entry.data());
        if (count++ == 0)
            first = label;
        else if (label != first)
            mixed = true;
    }
    title = tr("Object Attributes");
    if (count == 1)
        title += QStringLiteral(" - ") + first;
    else if (count > 1 && !mixed)
        title += QStringLiteral(" - %1 %2 %3").arg(count).arg(QChar(0x00d7)).arg(first);
    else if (count > 1)
        title += tr(" - %1 objects").arg(count);
    if (ads::CDockWidgetTab *tab = tabWidget())
        tab->setText(title);
}

void ObjectAttributesPanel::buildOrganisationRows(SceneObject *object)
{
    for (int which : {LayerRow, TypeRow, DepartmentRow})
        body->addWidget(buildOrganisationRow(which, object));
}

QWidget *ObjectAttributesPanel::buildOrganisationRow(int which, SceneObject *object)
{
    static const char *const kLabels[] = {"Design Layer", "Object Type", "Department"};
    static const char *const kEditTips[] = {"Edit selected layer", "Edit selected class", "Edit selected department"};
    static const char *const kCreateTips[] = {"Create new layer", "Create new class", "Create new department"};
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    applyRowChrome(layout, row);
    QLabel *label = rowLabel(tr(kLabels[which]), row);
    auto *combo = new QComboBox(row);
    combo->setObjectName(QStringLiteral("org-combo-%1").arg(which));
    orgCombos[which] = combo;

    // Entry i of this list belongs to item i of the combo, and chooseOrganisationEntry() relies on
    // that. The two must be filled side by side, in the same order and without extra items.
    QList<DocumentObject *> &entries = orgEntries[which];
    entries.clear();
    {
        const QSignalBlocker blocker(combo);
        if (which == LayerRow) {
            for (DesignLayer *layer : sceneRegistry->designLayers()) {
                combo->addItem(layer->name());
                entries << layer;
            }
        } else if (which == TypeRow) {
            const std::vector<ObjectType *> all(sceneRegistry->objectTypes().begin(), sceneRegistry->objectTypes().end());
            for (ObjectType *type : ObjectType::flattenedHierarchy(all)) {
                // Two spaces per level show the nesting: a type at depth 2 is indented by four.
                // The indent is part of the item text, which is why matchingItem() trims before
                // comparing.
                combo->addItem(QString(type->depth() * 2, QLatin1Char(' ')) + type->name());
                // The list shows just the type's own name, so the tooltip gives the full path to
                // tell types of the same name apart.
                combo->setItemData(combo->count() - 1, plainToolTip(type->displayPath()), Qt::ToolTipRole);
                entries << type;
            }
        } else {
            for (Department *department : sceneRegistry->departments()) {
                combo->addItem(department->name());
                entries << department;
            }
        }
        AttributeLink *link = linkOf(object, kLinkNames[which]);
        // An object without an assignment shows none: showing the first entry
        // would report a layer, type or department it does not have.
        const int current = int(entries.indexOf(link ? link->linkedObject() : nullptr));
        combo->setCurrentIndex(current);
        // This creates the line edit, so the calls on lineEdit() below have to come after it.
        combo->setEditable(true);
        if (current < 0) {
            combo->setCurrentIndex(-1);
            combo->setEditText(QString());
            combo->lineEdit()->setPlaceholderText(tr("None"));
        }
        // An item inserted by the combo itself would have no entry in orgEntries and would break
        // the match by index.
        combo->setInsertPolicy(QComboBox::NoInsert);
        auto *completer = new QCompleter(combo->model(), combo);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        // Finds the typed text anywhere in a name, so "loor" offers "Floor".
        completer->setFilterMode(Qt::MatchContains);
        combo->setCompleter(completer);
    }
    // The combo's own handling of typed text picks the first match ignoring
    // case and announces it; typed text is matched here instead, exact first.
    QObject::disconnect(combo->lineEdit(), nullptr, combo, nullptr);
    // Activation, not an index change: choosing the entry already shown
    // must still apply it to every selected object.
    connect(combo, &QComboBox::activated, this, [this, which](int index) { chooseOrganisationEntry(which, index); });
    // Emitted on Return and again when the field loses the focus; acceptTypedOrganisationText()
    // makes sure one edit is accepted once.
    connect(combo->lineEdit(), &QLineEdit::editingFinished, this,
            [this, which] { acceptTypedOrganisationText(which); });
    installOrgComboBehaviour(combo);

    const int side = UiMetrics::smallIconButton(row);
    auto *edit = new QPushButton(row);
    edit->setFixedSize(side, side);
    edit->setToolTip(tr(kEditTips[which]));
    edit->setObjectName(QStringLiteral("org-edit-%1").arg(which));
    styleEditButton(edit, palette);
    connect(edit, &QPushButton::clicked, this, [this, which] { editOrganisationEntry(which); });
    auto *create = new QPushButton(QStringLiteral("+"), row);
    create->setFixedSize(side, side);
    create->setToolTip(tr(kCreateTips[which]));
    create->setStyleSheet(smallBtnStyle(palette));
    connect(create, &QPushButton::clicked, this, [this, which] { createOrganisationEntry(which); });

    layout->addWidget(label);
    layout->addWidget(combo, 1);
    layout->addWidget(edit);
    layout->addWidget(create);
    return row;
}

// Applies entry `index` of a row to the selection, whether it was picked from the list or typed.
// An index outside the entry list, such as -1 for no item, is ignored.
void ObjectAttributesPanel::chooseOrganisationEntry(int which, int index)
{
    if (!primary || !sceneRegistry || !document() || index < 0 || index >= orgEntries[which].size())
        return;
    DocumentObject *target = orgEntries[which].at(index);
    // The static casts hold because buildOrganisationRow() fills each list with objects of that
    // row's own class.
    if (which == LayerRow)
        applyDesignLayerChange(static_cast<DesignLayer *>(target));
    else if (which == TypeRow)
        applyObjectTypeChange(static_cast<ObjectType *>(target));
    else
        applyDepartmentChange(target);
}

void ObjectAttributesPanel::acceptTypedOrganisationText(int which)
{
    QComboBox *combo = orgCombos[which];
    // A read-only field is not being typed in. It also marks an edit already accepted: the first
    // call sets it below, so the second signal, from the loss of focus, stops here.
    if (!combo || combo->lineEdit()->isReadOnly())
        return;
    const int match = matchingItem(combo, combo->lineEdit()->text().trimmed());
    combo->lineEdit()->setReadOnly(true);
    // Typed text never creates anything, and confirming the entry shown (also
    // one a completion has just applied) is no choice: the shown entry comes back.
    if (match < 0 || match == combo->currentIndex()) {
        const QSignalBlocker blocker(combo);
        // With no current item the index is -1 and its text is empty, so the field goes back to
        // its "None" placeholder.
        combo->setEditText(combo->itemText(combo->currentIndex()));
        return;
    }
    {
        // Moves the combo to the match without its signals; the change to the objects is made by
        // the call below.
        const QSignalBlocker blocker(combo);
        combo->setCurrentIndex(match);
    }
    chooseOrganisationEntry(which, match);
}

void ObjectAttributesPanel::applyDesignLayerChange(DesignLayer *layer)
{
    applyOrgChange(this, document(), selectedSceneObjects(), tr("Change Design Layer"), true, layer, nullptr);
}

void ObjectAttributesPanel::applyObjectTypeChange(ObjectType *type)
{
    applyOrgChange(this, document(), selectedSceneObjects(), tr("Change Object Type"), false, nullptr, type);
}

// Acts on the selected objects alone: unlike a change of layer or type, it does not ask about
// objects nested in a group.
void ObjectAttributesPanel::applyDepartmentChange(DocumentObject *department)
{
    const QList<SceneObject *> objects = selectedSceneObjects();
    if (!document() || objects.isEmpty() || !department)
        return;
    document()->openTransaction(tr("Change Department"));
    for (SceneObject *object : objects)
        if (object->departmentLink().linkedObject() != department)
            object->departmentLink().setLink(department);
    document()->commitTransaction();
}

void ObjectAttributesPanel::editOrganisationEntry(int which)
{
    QComboBox *combo = orgCombos[which];
    if (!document() || !sceneRegistry || !combo)
        return;
    // The dialog edits the entry the combo shows. An object without an assignment has index -1, so
    // there is nothing to open.
    const int index = combo->currentIndex();
    if (index < 0 || index >= orgEntries[which].size())
        return;
    DocumentObject *entry = orgEntries[which].at(index);
    int result = QDialog::Rejected;
    if (which == LayerRow) {
        NewDesignLayerDialog dialog(document(), static_cast<DesignLayer *>(entry), this);
        result = dialog.exec();
    } else if (which == TypeRow) {
        NewObjectTypeDialog dialog(document(), sceneRegistry, static_cast<ObjectType *>(entry), nullptr, this);
        result = dialog.exec();
    } else {
        NewDepartmentDialog dialog(document(), static_cast<Department *>(entry), this);
        result = dialog.exec();
    }
    // An accepted edit may have changed a name or the order of the list, so the rows are read
    // again.
    if (result == QDialog::Accepted)
        rebuild();
}

// Creates a new entry and assigns it to the selection straight away. Cancelling, or a dialog
// without a result, returns before anything is assigned or rebuilt.
void ObjectAttributesPanel::createOrganisationEntry(int which)
{
    if (!document())
        return;
    if (which == LayerRow) {
        NewDesignLayerDialog dialog(document(), nullptr, this);
        if (dialog.exec() != QDialog::Accepted || !dialog.resultLayer())
            return;
        applyDesignLayerChange(dialog.resultLayer());
    } else if (which == TypeRow) {
        NewObjectTypeDialog dialog(document(), sceneRegistry, nullptr, nullptr, this);
        if (dialog.exec() != QDialog::Accepted || !dialog.resultType())
            return;
        applyObjectTypeChange(dialog.resultType());
    } else {
        NewDepartmentDialog dialog(document(), nullptr, this);
        if (dialog.exec() != QDialog::Accepted || !dialog.resultDepartment())
            return;
        if (sceneRegistry)
            applyDepartmentChange(dialog.resultDepartment());
    }
    // The combos were filled before the new entry existed, so they are built again to list it and
    // show it as current.
    rebuild();
}

// Sets the combo up for two modes: the first click opens the list, a second one on the field
// starts typing. The combo must already be editable, as lineEdit() is null otherwise. The
// read-only state of the line edit is what tells the modes apart.
void ObjectAttributesPanel::installOrgComboBehaviour(QComboBox *combo)
{
    combo->installEventFilter(this);
    combo->lineEdit()->installEventFilter(this);
    combo->lineEdit()->setReadOnly(true);
    // While the list is open its popup window receives the mouse, including clicks on the field
    // underneath, so the second click can be seen only there.
    combo->view()->window()->installEventFilter(this);
}

// Switches to typing, with the old text selected so that the first key replaces it. The list has
// to close first, since it holds the input while open. acceptTypedOrganisationText() makes the
// field read-only again.
void ObjectAttributesPanel::enterOrgComboEdit(QComboBox *combo)
{
    pendingCombo = nullptr;
    combo->hidePopup();
    combo->lineEdit()->setReadOnly(false);
    combo->lineEdit()->setFocus();
    combo->lineEdit()->selectAll();
}

// Follows the clicks on the organisation combos, with `pendingCombo` naming the one whose list was
// opened by a click on its field. Other events, and presses it does not use, go on to the base
// class. A field already in typing mode is not read-only, so clicks there place the cursor as
// usual.
bool ObjectAttributesPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return DocumentPanel::eventFilter(watched, event);
    auto *press = static_cast<QMouseEvent *>(event);
    for (QComboBox *combo : orgCombos) {
        // Null when the current rows include no organisation combos.
        if (!combo)
            continue;
        // A first click opens the list rather than placing a text cursor.
        if ((watched == combo || watched == combo->lineEdit()) && combo->lineEdit()->isReadOnly()
            && press->button() == Qt::LeftButton) {
            pendingCombo = combo;
            combo->showPopup();
            return true;
        }
        if (watched == combo->view()->window() && combo == pendingCombo) {
            // Compared in global coordinates, because the press is reported relative to the popup.
            // For a field at (100, 200) sized 150 by 24, a press at (120, 210) is on the field and
            // starts typing, while one at (120, 240) is below it and goes on to the list.
            const QRect field(combo->mapToGlobal(QPoint(0, 0)), combo->size());
            if (press->button() == Qt::LeftButton && field.contains(press->globalPosition().toPoint())) {
                // A second click on the field switches it to typing.
                enterOrgComboEdit(combo);
                return true;
            }
            // A press elsewhere ends the wait for a second click and is passed on, so the list can
            // handle it as a choice or close.
            pendingCombo = nullptr;
        }
    }
    return DocumentPanel::eventFilter(watched, event);
}

} // namespace VRO
