/*
 * Dock panel that edits a document's active schedule and previews the resulting table. Its
 * configuration handlers turn widget changes into document transactions through editSchedule or
 * editColumns; a queued rebuild then refills the widgets from the schedule and evaluates the rows
 * again, so the schedule holds the state and the widgets mirror it. activeId names the schedule on
 * show, and an unsaved default stands in until a first edit puts it in the document. While hidden,
 * the panel queues no rebuild and catches up once shown. Refills run with signals blocked, so they
 * are not taken for user edits.
 */
#include "ui/schedule/SchedulePanel.h"

#include "ops/ScheduleOps.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/ScheduleCsv.h"
#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/paperwork/SchedulePresets.h"
#include "scene/data/paperwork/ScheduleQuery.h"
#include "scene/data/paperwork/ScheduleTableObject.h"
#include "scene/data/paperwork/Viewport.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/UiTheme.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace VRO {

namespace {

// Item data of the "Whole document" entry in the scope combo. The other entries carry a viewport's
// id as text, so this must stay a value that no id can take; onScopeChanged reads it as no
// viewport and clears the link.
const QString kWhole = QStringLiteral("__whole__");

QToolButton *toolButton(const QString &text, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    return b;
}

QLabel *namedLabel(const QString &text, const char *objectName, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(objectName));
    return l;
}

// Selects the item whose data equals `data`; false when none does.
bool selectData(QComboBox *combo, const QVariant &data)
{
    const int i = combo->findData(data);
    if (i < 0)
        return false;
    combo->setCurrentIndex(i);
    return true;
}

// Null when there is no schedule, or when its link yields no object or one that is not a Viewport.
// Callers take null to mean that the whole document is in scope.
Viewport *scopeViewport(const ScheduleObject *s)
{
    return s ? qobject_cast<Viewport *>(s->scheduleViewport().linkedObject()) : nullptr;
}

// op and value come in as the current settings and change only when the dialog is accepted;
// cancelling returns false and leaves both as they were.
bool runFilterDialog(QWidget *parent, QString &op, QString &value)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QObject::tr("Column filter"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *conditionRow = new QHBoxLayout;
    conditionRow->addWidget(new QLabel(QObject::tr("Condition:"), &dialog));
    auto *combo = new QComboBox(&dialog);
    // Walks the enum by number, so the operators on offer must lie between Equals and Less without
    // gaps. The item data is the operator's text form, which is also what a column keeps in
    // filterOp.
    for (int o = ScheduleFilterSpec::Equals; o <= ScheduleFilterSpec::Less; ++o) {
        const auto which = ScheduleFilterSpec::Op(o);
        combo->addItem(ScheduleFilterSpec::opLabel(which), ScheduleFilterSpec::opToString(which));
    }
    conditionRow->addWidget(combo, 1);
    layout->addLayout(conditionRow);
    auto *valueRow = new QHBoxLayout;
    valueRow->addWidget(new QLabel(QObject::tr("Value:"), &dialog));
    auto *field = new QLineEdit(value, &dialog);
    valueRow->addWidget(field, 1);
    layout->addLayout(valueRow);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A column without a filter has an empty op and opens at equals. An op that the list does not
    // hold falls back to the first entry.
    if (!selectData(combo, op.isEmpty() ? QStringLiteral("equals") : op))
        combo->setCurrentIndex(0);
    const auto applyRule = [combo, field] {
        const QString key = combo->currentData().toString();
        field->setEnabled(key != QLatin1String("exists") && key != QLatin1String("empty"));
    };
    // Run once by hand: the starting choice was made before the connection below, so no signal
    // would disable the value field when the dialog opens on exists or empty.
    applyRule();
    QObject::connect(combo, &QComboBox::currentIndexChanged, &dialog, applyRule);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    op = combo->currentData().toString();
    // Text left in a disabled field is dropped. Going from equals with 575 to exists, for example,
    // returns exists with an empty value, so no stale operand stays with the column.
    value = field->isEnabled() ? field->text() : QString();
    return true;
}

// Copies setting by setting because a QObject cannot be copied whole. editableSchedule uses this
// to turn the unsaved default into a document object, so a new schedule setting needs a line here,
// or it is lost at that moment.
void copySettings(const ScheduleObject &from, ScheduleObject &to)
{
    to.setScheduleObjectType(from.scheduleObjectType());
    to.setIncludeSubtypes(from.includeSubtypes());
    to.setGroupKeyList(from.groupKeyList());
    to.setScheduleColumns(from.scheduleColumns());
    to.setScheduleFilters(from.scheduleFilters());
    to.setTableColumnList(from.tableColumnList());
    to.setRowMode(from.rowMode());
    to.setLabel(from.label());
    to.setSourceKind(from.sourceKind());
    to.setSourceValue(from.sourceValue());
    to.setSourceIdList(from.sourceIdList());
    to.setFilterExpr(from.filterExpr());
    to.setGroupKey(from.groupKey());
    to.setUnitPrecision(from.unitPrecision());
    to.setShowUnits(from.showUnits());
}

} // namespace

SchedulePanel::SchedulePanel(QWidget *parent)
    : DocumentPanel(tr("Schedule"), parent)
{
    setObjectName(QStringLiteral("dock-schedule"));
    // Comes first because the sections share bodyLayout, which stacks them in the order they are
    // added: the definition on top, then the count, the scope message and the table.
    buildConfigUi();

    count = namedLabel(QString(), "vro-small-label", this);
    scopeStatus = namedLabel(QString(), "vro-small-label", this);
    scopeStatus->setWordWrap(true);
    scopeStatus->hide();
    updateScopeStatusStyle();

    tableWidget = new QTableWidget(this);
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget->setSelectionMode(QAbstractItemView::NoSelection);
    tableWidget->setAlternatingRowColors(true);
    tableWidget->verticalHeader()->hide();
    QHeaderView *header = tableWidget->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setDefaultSectionSize(110);
    connect(header, &QHeaderView::sectionClicked, this, &SchedulePanel::onHeaderClicked);
    connect(header, &QHeaderView::sectionResized, this, &SchedulePanel::onSectionResized);

    bodyLayout->addWidget(count);
    bodyLayout->addWidget(scopeStatus);
    bodyLayout->addWidget(tableWidget, 1);

    // Both style methods write palette colours into style sheets as plain text, so a theme change
    // does not reach them until they run again.
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, [this] {
        updateExprStyle();
        updateScopeStatusStyle();
    });
    // Being shown is when the panel catches up: scheduleRebuild ignores requests made while it was
    // hidden, and the walk over the document's objects may not have happened yet.
    connect(this, &ads::CDockWidget::visibilityChanged, this, [this](bool visible) {
        if (!visible)
            return;
        hookObjects();
        scheduleRebuild();
    });
    // Called directly, since scheduleRebuild would return at once: the panel is not visible during
    // construction. The widgets must all exist by now, because the rebuild writes to nearly every
    // one of them.
    rebuild();
}

SchedulePanel::~SchedulePanel()
{
    // Cut here while the members still exist. QObject's own destructor would drop the connection
    // too, but only after the panel's members are gone.
    disconnect(linkedTableConnection);
}

QString SchedulePanel::helpDescription() const
{
    return tr("The definition editor for schedule tables. Pick where rows come from (object type, layer, class, "
              "department or the current selection), filter them with an expression, and author columns in the "
              "table header (field or format string, header, alignment, sort, aggregate, filter). Start from a "
              "preset (Instrument Schedule / Equipment Summary), then insert a live table onto a paperwork sheet, "
              "update it when it goes out of date, or export it to CSV.");
}

QSize SchedulePanel::sizeHint() const
{
    return {760, 560};
}

void SchedulePanel::buildConfigUi()
{
    bodyLayout->addWidget(namedLabel(tr("Definition"), "vro-section-header", this));

    auto *scheduleRow = new QHBoxLayout;
    scheduleRow->setContentsMargins(0, 0, 0, 0);
    scheduleRow->setSpacing(6);
    scheduleRow->addWidget(namedLabel(tr("Schedule"), "vro-form-label", this));
    scheduleCombo = new QComboBox(this);
    scheduleCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    scheduleRow->addWidget(scheduleCombo, 1);
    presetTool = toolButton(tr("New from preset ▾"), this);
    presetTool->setPopupMode(QToolButton::InstantPopup);
    auto *presets = new QMenu(presetTool);
    // The number passed is the preset that onNewFromPreset tests: 1 gives the equipment summary,
    // anything else the instrument schedule.
    presets->addAction(tr("Instrument Schedule"), this, [this] { onNewFromPreset(0); });
    presets->addAction(tr("Equipment Summary"), this, [this] { onNewFromPreset(1); });
    presetTool->setMenu(presets);
    scheduleRow->addWidget(presetTool);
    bodyLayout->addLayout(scheduleRow);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(2, 1);
    grid->addWidget(namedLabel(tr("Source"), "vro-form-label", this), 0, 0);
    sourceKindCombo = new QComboBox(this);
    const QStringList kinds = {tr("Object type"), tr("Design layer"), tr("Class"), tr("Department"),
                               tr("Current selection")};
    // The position in the list becomes the item data and is stored as the schedule's source kind:
    // 0 object type, 1 design layer, 2 class, 3 department, 4 current selection. Reordering the
    // names would change what existing schedules mean, and the tests on kind further down rely on
    // the same numbers.
    for (int k = 0; k < kinds.size(); ++k)
        sourceKindCombo->addItem(kinds[k], k);
    grid->addWidget(sourceKindCombo, 0, 1);
    auto *valueCell = new QHBoxLayout;
    valueCell->setContentsMargins(0, 0, 0, 0);
    sourceValueCombo = new QComboBox(this);
    sourceValueCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    valueCell->addWidget(sourceValueCombo, 1);
    captureTool = toolButton(tr("Capture selection"), this);
    valueCell->addWidget(captureTool);
    grid->addLayout(valueCell, 0, 2);
    subtypesCheck = new QCheckBox(tr("Include subtypes"), this);
    grid->addWidget(subtypesCheck, 1, 1, 1, 2);
    grid->addWidget(namedLabel(tr("Filter"), "vro-form-label", this), 2, 0);
    filterEdit = new QLineEdit(this);
    filterEdit->setPlaceholderText(tr("e.g. purpose == 'FRT' and watts > 500"));
    grid->addWidget(filterEdit, 2, 1, 1, 2);
    grid->addWidget(namedLabel(tr("Units"), "vro-form-label", this), 3, 0);
    auto *unitsRow = new QHBoxLayout;
    unitsRow->setContentsMargins(0, 0, 0, 0);
    unitsRow->setSpacing(6);
    unitsRow->addWidget(new QLabel(tr("Decimals"), this));
    decimalsSpin = new QSpinBox(this);
    decimalsSpin->setRange(-1, 6);
    // Qt shows the special text at the minimum of the range, so -1 reads as Auto and 0 to 6 are
    // real decimal counts. Changing the minimum would move the word Auto to another value.
    decimalsSpin->setSpecialValueText(tr("Auto"));
    unitsRow->addWidget(decimalsSpin);
    unitsCheck = new QCheckBox(tr("Show unit suffix"), this);
    unitsRow->addWidget(unitsCheck);
    unitsRow->addStretch();
    grid->addLayout(unitsRow, 3, 1, 1, 2);
    grid->addWidget(namedLabel(tr("Scope"), "vro-form-label", this), 4, 0);
    scopeCombo = new QComboBox(this);
    scopeCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    grid->addWidget(scopeCombo, 4, 1, 1, 2);
    bodyLayout->addLayout(grid);

    auto *rowsRow = new QHBoxLayout;
    rowsRow->setContentsMargins(0, 0, 0, 0);
    rowsRow->setSpacing(6);
    rowsRow->addWidget(namedLabel(tr("Rows"), "vro-form-label", this));
    rowsCombo = new QComboBox(this);
    // The index itself is stored as the row mode: 0 summarises, 1 lists objects one by one.
    // columnMenu offers grouping only when the mode is not 0.
    rowsCombo->addItems({tr("Summarise (grouped + count)"), tr("Individual (one per object)")});
    rowsRow->addWidget(rowsCombo, 1);
    addColumnTool = toolButton(tr("Add column ▾"), this);
    addColumnTool->setPopupMode(QToolButton::InstantPopup);
    addColumnMenu = new QMenu(addColumnTool);
    addColumnTool->setMenu(addColumnMenu);
    // Filled each time it opens, because the fields on offer depend on the document and on the
    // columns the schedule already has.
    connect(addColumnMenu, &QMenu::aboutToShow, this, &SchedulePanel::rebuildAddColumnMenu);
    rowsRow->addWidget(addColumnTool);
    bodyLayout->addLayout(rowsRow);

    auto *hint = namedLabel(tr("Click a column header to set its field, format, header, sort, aggregate or filter."),
                            "vro-small-label", this);
    hint->setWordWrap(true);
    bodyLayout->addWidget(hint);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(6);
    insertTool = toolButton(tr("Insert on sheet"), this);
    updateTool = toolButton(tr("Update Table"), this);
    updateTool->setEnabled(false);
    exportTool = toolButton(tr("Export CSV…"), this);
    actions->addWidget(insertTool);
    actions->addWidget(updateTool);
    actions->addStretch();
    actions->addWidget(exportTool);
    bodyLayout->addLayout(actions);
    connect(insertTool, &QToolButton::clicked, this, &SchedulePanel::onInsertTable);
    connect(updateTool, &QToolButton::clicked, this, &SchedulePanel::onUpdateTable);
    connect(exportTool, &QToolButton::clicked, this, &SchedulePanel::onExportCsv);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setObjectName(QStringLiteral("vro-h-separator"));
    bodyLayout->addWidget(line);

    // Connected after the combos above received their fixed items. Adding the first item to an
    // empty combo moves its index from -1 to 0 and emits currentIndexChanged, which would
    // otherwise run the edit handlers during construction.
    connect(scheduleCombo, &QComboBox::currentIndexChanged, this, &SchedulePanel::onScheduleComboChanged);
    connect(sourceKindCombo, &QComboBox::currentIndexChanged, this, &SchedulePanel::onSourceKindChanged);
    connect(sourceValueCombo, &QComboBox::currentIndexChanged, this, &SchedulePanel::onSourceValueChanged);
    connect(scopeCombo, &QComboBox::currentIndexChanged, this, &SchedulePanel::onScopeChanged);
    connect(subtypesCheck, &QCheckBox::toggled, this, &SchedulePanel::onSubtypesToggled);
    // editingFinished rather than textChanged: the expression is committed on Return or when focus
    // leaves, so typing a filter makes one undo step instead of one for each character.
    connect(filterEdit, &QLineEdit::editingFinished, this, &SchedulePanel::onExpressionEdited);
    connect(decimalsSpin, &QSpinBox::valueChanged, this, &SchedulePanel::onPrecisionChanged);
    connect(unitsCheck, &QCheckBox::toggled, this, &SchedulePanel::onUnitSuffixToggled);
    connect(rowsCombo, &QComboBox::currentIndexChanged, this, &SchedulePanel::onRowModeChanged);
    connect(captureTool, &QToolButton::clicked, this, &SchedulePanel::captureSelection);
}

// --- the active schedule

ScheduleObject *SchedulePanel::activeSchedule()
{
    // Tries the remembered id first, then the document's first schedule, then the unsaved default,
    // so the result is never null. With an activeId whose schedule has been deleted and two others
    // left, the first of those two is returned. activeId itself is not updated by this fallback.
    if (doc) {
        if (!activeId.isNull())
            if (auto *s = qobject_cast<ScheduleObject *>(doc->objectById(activeId)))
                return s;
        const QList<ScheduleObject *> all = ScheduleObject::all(doc);
        if (!all.isEmpty())
            return all.first();
    }
    // Made on first need and kept by the panel, outside any document. Edits go through
    // editableSchedule, which copies it, so the default itself stays as the preset set it up.
    if (!unsavedDefault) {
        unsavedDefault = std::make_unique<ScheduleObject>();
        unsavedDefault->setLabel(QStringLiteral("Instrument Schedule"));
        SchedulePresets::applyInstrumentSchedule(unsavedDefault.get());
    }
    return unsavedDefault.get();
}

// The schedule an edit may write to, unlike activeSchedule, whose result may be the default that
// no document owns. Null only without a document. Call it with a transaction open, because it may
// add an object.
ScheduleObject *SchedulePanel::editableSchedule()
{
    if (!doc)
        return nullptr;
    ScheduleObject *s = activeSchedule();
    if (s != unsavedDefault.get())
        return s;
    // The default joins the document inside the caller's step, so undoing
    // the edit takes it out again.
    auto *made = static_cast<ScheduleObject *>(doc->addObject(std::make_unique<ScheduleObject>()));
    copySettings(*unsavedDefault, *made);
    // From here on activeSchedule finds the new object by its id, so the next edit writes to it
    // instead of copying the default a second time.
    activeId = made->id();
    return made;
}

// Wraps one change in one transaction, so it undoes as a single step labelled with label,
// including the adoption of the default if that happens on the way. change runs before this
// returns, which is why callers can capture locals by reference.
template <typename Change>
void SchedulePanel::editSchedule(const QString &label, Change &&change, bool rebuildAfter)
{
    if (!doc)
        return;
    doc->openTransaction(label);
    if (ScheduleObject *s = editableSchedule())
        change(s);
    doc->commitTransaction();
    if (rebuildAfter)
        scheduleRebuild();
}

// Hands change a copy of the column list and writes it back only when change returns true.
// Returning false, as the callers do for an index out of range, leaves the schedule's columns
// untouched.
template <typename Change>
void SchedulePanel::editColumns(const QString &label, Change &&change, bool rebuildAfter)
{
    editSchedule(
        label,
        [&](ScheduleObject *s) {
            QList<ScheduleTableColumn> columns = s->tableColumnList();
            if (change(columns))
                s->setTableColumnList(columns);
        },
        rebuildAfter);
}

// --- following the document and the selection

void SchedulePanel::setDocument(Document *document)
{
    // The outgoing document may live on after the switch, and its signals would then still reach a
    // panel that shows another one. The same goes for the linked table, which dropLinkedTable
    // releases below.
    for (const QMetaObject::Connection &c : std::as_const(documentConnections))
        disconnect(c);
    documentConnections.clear();
    DocumentPanel::setDocument(document);
    dropLinkedTable();
    activeId = UniqueId::createNull();
    selectionIds.clear();
    doc = document;
    knownSchedules.clear();
    objectsHooked = false;
    if (document) {
        // A hidden panel leaves this to the visibilityChanged handler. Clearing objectsHooked
        // above is what lets the walk run again for the new document.
        if (isVisible())
            hookObjects();
        // Additions are ignored until the first walk, because hookObjects will then meet those
        // objects anyway and would connect them twice. Removals are followed from the start, so
        // that activeId and the linked table do not outlast their objects.
        documentConnections << connect(document, &Document::objectAdded, this,
                                       [this](DocumentObject *o) {
                                           if (objectsHooked)
                                               hookObject(o);
                                       })
                            << connect(document, &Document::bulkObjectsAdded, this,
                                       [this](const QList<DocumentObject *> &objects) {
                                           if (objectsHooked)
                                               for (DocumentObject *o : objects)
                                                   hookObject(o);
                                       })
                            << connect(document, &Document::objectRemoved, this, &SchedulePanel::onObjectRemoved);
    }
    scheduleRebuild();
}

void SchedulePanel::hookObjects()
{
    // Hidden, the panel rebuilds nothing: a drawing's walk for its few
    // schedules and viewports waits until the panel is first shown.
    if (!doc || objectsHooked)
        return;
    // Showing the panel again must not repeat the walk: the viewport connections use lambdas,
    // which Qt::UniqueConnection cannot recognise as duplicates, so each signal would run its
    // check once more after every show.
    objectsHooked = true;
    for (const std::unique_ptr<DocumentObject> &o : doc->objects())
        hookObject(o.get());
}

void SchedulePanel::hookObject(DocumentObject *object)
{
    if (auto *viewport = qobject_cast<Viewport *>(object)) {
        const QPointer<Viewport> watched = viewport;
        // Looks up the active schedule's scope when the signal arrives, not when the viewport is
        // hooked. Choosing another schedule or scope therefore needs no reconnecting, and changes
        // in viewports outside the current scope cost no rebuild.
        const auto check = [this, watched] {
            if (watched && isVisible() && scopeViewport(activeSchedule()) == watched)
                scheduleRebuild();
        };
        connect(viewport, &Viewport::visibleObjectIndexChanged, this, check);
        connect(viewport, &Viewport::visibleObjectIndexInvalidated, this, check);
        connect(viewport, &DocumentObject::objectChanged, this, check);
    }
    if (auto *schedule = qobject_cast<ScheduleObject *>(object)) {
        // Remembered by id because onObjectRemoved receives only an id and cannot ask what type
        // the object had.
        knownSchedules.insert(schedule->id());
        connect(schedule, &DocumentObject::objectChanged, this, &SchedulePanel::scheduleRebuild, Qt::UniqueConnection);
        scheduleRebuild();
    }
}

// Forgets whatever pointed at the removed object. Clearing activeId lets activeSchedule fall back
// to another schedule or to the default. An object that was neither the linked table, the active
// schedule nor a known schedule ends here without a rebuild.
void SchedulePanel::onObjectRemoved(const UniqueId &id)
{
    // Removed from the set before the branches, so the entry goes even when one of the first two
    // branches handles the id.
    const bool known = knownSchedules.remove(id);
    if (!linkedTableId.isNull() && id == linkedTableId) {
        dropLinkedTable();
        if (activeId == id)
            activeId = UniqueId::createNull();
    } else if (id == activeId) {
        activeId = UniqueId::createNull();
    } else if (!known) {
        return;
    }
    refreshUpdateButton();
    scheduleRebuild();
}

void SchedulePanel::dropLinkedTable()
{
    disconnect(linkedTableConnection);
    linkedTable = nullptr;
    linkedTableId = UniqueId::createNull();
}

// Keeps the selection as id strings, which captureSelection can store, and follows a lone schedule
// table so that it can be updated. Any other single object, several objects or none releases the
// linked table.
void SchedulePanel::setSelectedObjects(const QList<DocumentObject *> &objects)
{
    selectionIds.clear();
    for (DocumentObject *o : objects)
        if (o)
            selectionIds << o->id().toString();
    if (objects.size() == 1) {
        auto *table = qobject_cast<ScheduleTableObject *>(objects.first());
        // Selecting the same table again keeps the existing connection. For a different one the
        // old connection is cut first, so an earlier table can no longer drive the update button.
        if (table != linkedTable) {
            dropLinkedTable();
            linkedTable = table;
            if (table) {
                linkedTableId = table->id();
                linkedTableConnection =
                    connect(table, &ScheduleTableObject::outOfDateChanged, this, &SchedulePanel::refreshUpdateButton);
            }
        }
        // Brings the panel to the schedule behind the selected table. The test stands outside the
        // block above, so selecting the same table again returns to its schedule after another was
        // picked in the combo.
        if (linkedTable && linkedTable->linkedSchedule() && linkedTable->linkedSchedule()->id() != activeId) {
            activeId = linkedTable->linkedSchedule()->id();
            scheduleRebuild();
        }
    } else {
        dropLinkedTable();
    }
    refreshUpdateButton();
}

// Needs a selected table that is both live and out of date. Called when the selection changes,
// when the linked table signals a change, after an update and after a tracked object is removed.
void SchedulePanel::refreshUpdateButton()
{
    updateTool->setEnabled(linkedTable && linkedTable->isLive() && linkedTable->isOutOfDate());
}

// --- rebuilding

void SchedulePanel::scheduleRebuild()
{
    // Merges requests: an edit that also triggers objectChanged on a hooked schedule asks twice
    // but rebuilds once, on the next pass of the event loop. Hidden, the request is dropped, since
    // showing the panel makes a new one.
    if (rebuildPending || !isVisible())
        return;
    rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so a request made during the rebuild queues another. Visibility
        // is tested again because the panel may have been hidden in the meantime.
        rebuildPending = false;
        if (isVisible())
            rebuild();
    });
}

void SchedulePanel::rebuild()
{
    ++rebuildCount;
    populateConfig();
    rebuildTable();
}

// Loads every configuration widget from the active schedule. It runs after each queued edit, so it
// also brings back the stored value if an edit was not taken up.
void SchedulePanel::populateConfig()
{
    const bool enabled = doc;
    for (QWidget *w : std::initializer_list<QWidget *>{scheduleCombo, presetTool, sourceKindCombo, sourceValueCombo,
                                                       scopeCombo, subtypesCheck, captureTool, filterEdit,
                                                       decimalsSpin, unitsCheck, rowsCombo, addColumnTool})
        w->setEnabled(enabled);
    populating = true;
    QList<std::pair<QObject *, bool>> blocked;
    // Clearing and refilling emits change signals. Most handlers check populating, but
    // onScheduleComboChanged does not and relies on this block: without it, a refill would reset
    // activeId and queue another rebuild. The earlier block state is kept and put back at the end.
    for (QObject *w : std::initializer_list<QObject *>{scheduleCombo, sourceKindCombo, sourceValueCombo, scopeCombo,
                                                       rowsCombo, subtypesCheck, filterEdit, decimalsSpin, unitsCheck})
        blocked.append({w, w->blockSignals(true)});

    ScheduleObject *s = doc ? activeSchedule() : nullptr;

    scheduleCombo->clear();
    if (doc) {
        const QList<ScheduleObject *> all = ScheduleObject::all(doc);
        for (ScheduleObject *each : all)
            scheduleCombo->addItem(each->label().isEmpty() ? tr("Schedule") : each->label(), each->id().toString());
        if (all.isEmpty())
            scheduleCombo->addItem(tr("(unsaved default)"), QString());
        // The unsaved default has no entry of its own id, so it shows the first entry, which is
        // the placeholder when the document has no schedules.
        if (!(s && !isUnsavedDefault(s) && selectData(scheduleCombo, s->id().toString())))
            scheduleCombo->setCurrentIndex(0);
    }

    const int kind = s ? s->sourceKind() : 0;
    if (!selectData(sourceKindCombo, kind))
        sourceKindCombo->setCurrentIndex(0);
    // A captured selection has no value to choose, so the combo gives way to the capture button.
    // Subtypes apply only to the two kinds that name an object type, 0 and 2.
    sourceValueCombo->setVisible(kind != 4);
    captureTool->setVisible(kind == 4);
    subtypesCheck->setVisible(kind == 0 || kind == 2);

    sourceValueCombo->clear();
    if (kind != 4) {
        const QString all = kind == 0 || kind == 2 ? tr("(All types)")
                            : kind == 1            ? tr("(All layers)")
                                                   : tr("(All departments)");
        sourceValueCombo->addItem(all, QString());
        for (const QString &v : sourceValueList(kind))
            if (!v.isEmpty())
                sourceValueCombo->addItem(v, v);
        // Kind 0 keeps its value in a field of its own, the others share sourceValue.
        // onSourceValueChanged must write by the same split, or the combo would show something
        // other than what was chosen.
        const QString current = !s ? QString() : kind == 0 ? s->scheduleObjectType() : s->sourceValue();
        if (!selectData(sourceValueCombo, current)) {
            if (!current.isEmpty()) {
                // A value that is no longer in the document, such as a deleted layer, is added so
                // that the schedule's real setting stays visible. With three entries in the list
                // it becomes the fourth, at index 3.
                sourceValueCombo->addItem(current, current);
                sourceValueCombo->setCurrentIndex(sourceValueCombo->count() - 1);
            } else {
                sourceValueCombo->setCurrentIndex(0);
            }
        }
    }

    subtypesCheck->setChecked(s ? s->includeSubtypes() : true);

    scopeCombo->clear();
    scopeCombo->addItem(tr("Whole document"), kWhole);
    if (doc)
        for (const std::unique_ptr<DocumentObject> &o : doc->objects())
            if (qobject_cast<Viewport *>(o.get()))
                scopeCombo->addItem(o->label().isEmpty() ? tr("Viewport") : tr("Viewport: %1").arg(o->label()),
                                    o->id().toString());
    const Viewport *scope = scopeViewport(s);
    if (!selectData(scopeCombo, scope ? scope->id().toString() : kWhole))
        scopeCombo->setCurrentIndex(0);

    filterEdit->setText(s ? s->filterExpr() : QString());
    decimalsSpin->setValue(s ? s->unitPrecision() : -1);
    unitsCheck->setChecked(s ? s->showUnits() : false);
    rowsCombo->setCurrentIndex(s && s->rowMode() >= 1 ? 1 : 0);

    populating = false;
    for (const auto &[w, was] : blocked)
        w->blockSignals(was);
}

// Names to offer for a source kind, read from the document on each call. Kinds 0 and 2 both list
// object types by their display path, in hierarchy order; 1 lists layers, 3 departments, and 4
// gives an empty list.
QStringList SchedulePanel::sourceValueList(int kind) const
{
    QStringList out;
    if (!doc)
        return out;
    if (kind == 0 || kind == 2) {
        std::vector<ObjectType *> types;
        for (const std::unique_ptr<DocumentObject> &o : doc->objects())
            if (auto *t = qobject_cast<ObjectType *>(o.get()))
                types.push_back(t);
        for (ObjectType *t : ObjectType::flattenedHierarchy(types))
            out << t->displayPath();
    } else if (kind == 1 || kind == 3) {
        for (const std::unique_ptr<DocumentObject> &o : doc->objects()) {
            if (kind == 1) {
                if (auto *l = qobject_cast<DesignLayer *>(o.get()))
                    out << l->name();
            } else if (auto *d = qobject_cast<Department *>(o.get())) {
                out << d->name();
            }
        }
    }
    return out;
}

void SchedulePanel::setScopeStatus(const QString &text)
{
    scopeStatus->setText(text);
    scopeStatus->setVisible(!text.isEmpty());
}

void SchedulePanel::updateScopeStatusStyle()
{
    scopeStatus->setStyleSheet(QStringLiteral("color: %1; background-color: rgba(217,162,59,40); padding: 3px 6px;")
                                   .arg(UiTheme::rgba(ThemeManager::instance().palette().warning)));
}

// Shows the parse error of the last evaluation on the filter field, so it must run after
// lastResult is replaced; an empty error removes the border and tooltip again.
void SchedulePanel::updateExprStyle()
{
    if (!lastResult.filterError.isEmpty()) {
        filterEdit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; }")
                                      .arg(UiTheme::rgba(ThemeManager::instance().palette().error)));
        filterEdit->setToolTip(lastResult.filterError);
    } else {
        filterEdit->setStyleSheet(QString());
        filterEdit->setToolTip(QString());
    }
}

void SchedulePanel::rebuildTable()
{
    tableWidget->clearSpans();
    tableWidget->clearContents();
    tableWidget->setRowCount(0);
    tableWidget->setColumnCount(0);
    // Reset before the early returns, so an error or item count from the previous document or
    // schedule cannot linger.
    lastResult = ScheduleTableResult{};
    if (!doc) {
        count->setText(tr("No document."));
        setScopeStatus(QString());
        insertTool->setEnabled(false);
        exportTool->setEnabled(false);
        updateExprStyle();
        return;
    }
    ScheduleObject *s = activeSchedule();
    const QList<ScheduleTableColumn> defs = s->tableColumnList();
    const Viewport *scope = scopeViewport(s);
    // Three cases for a viewport scope: a completed snapshot that is current needs no message, a
    // stale one is still used and says so, and without any snapshot the table has no items yet.
    if (!scope)
        setScopeStatus(QString());
    else if (scope->hasCompletedScopeSnapshot())
        setScopeStatus(scope->visibleIndexStale ? tr("Viewport scope stale — showing the last completed render.")
                                                : QString());
    else
        setScopeStatus(tr("Viewport scope pending — waiting for the first completed render; showing 0 items."));

    lastResult = ScheduleQuery::evaluateTable(s, doc, nullptr);
    updateExprStyle();
    // The definitions decide, as Insert does: with none, the evaluation
    // still offers a bare count column that nothing could edit or place.
    if (defs.isEmpty() || lastResult.columns.isEmpty()) {
        count->setText(tr("Add a column to begin (Add column ▾)."));
        insertTool->setEnabled(false);
        exportTool->setEnabled(false);
        return;
    }

    const int n = int(lastResult.columns.size());
    QStringList headers;
    for (int i = 0; i < n; ++i) {
        QString prefix;
        // The result can have more columns than there are definitions, so marks are added only
        // where a definition exists. A column headed Watts with a filter, descending sort and a
        // sum reads "⚑ ▼ Σ Watts" followed by the menu arrow.
        if (i < defs.size()) {
            const ScheduleTableColumn &d = defs[i];
            if (!d.filterOp.isEmpty())
                prefix += QStringLiteral("⚑ ");
            if (d.sort == 1)
                prefix += QStringLiteral("▲ ");
            else if (d.sort == -1)
                prefix += QStringLiteral("▼ ");
            if (d.agg == 2)
                prefix += QStringLiteral("Σ ");
        }
        headers << prefix + lastResult.columns[i].header + QStringLiteral("  ▾");
    }
    tableWidget->setColumnCount(n);
    tableWidget->setHorizontalHeaderLabels(headers);
    tableWidget->setRowCount(int(lastResult.rows.size()));
    QFont bold = tableWidget->font();
    bold.setWeight(QFont::Bold);
    // Filling a large table row by row repaints nothing until it is done.
    tableWidget->setUpdatesEnabled(false);
    for (int r = 0; r < lastResult.rows.size(); ++r) {
        const ScheduleTableRow &row = lastResult.rows[r];
        if (row.kind == ScheduleRowKind::GroupHeader) {
            auto *item = new QTableWidgetItem(row.label);
            item->setFont(bold);
            tableWidget->setItem(r, 0, item);
            // The cells behind the span still get empty items, so each cell of the table has one.
            // A span of a single cell is pointless and makes Qt print a warning, hence the test
            // for more than one column.
            for (int c = 1; c < n; ++c)
                tableWidget->setItem(r, c, new QTableWidgetItem);
            if (n > 1)
                tableWidget->setSpan(r, 0, 1, n);
            continue;
        }
        const bool strong = row.kind == ScheduleRowKind::Subtotal || row.kind == ScheduleRowKind::Total;
        for (int c = 0; c < n; ++c) {
            // A row may hold fewer cells than there are columns; the rest stay blank.
            auto *item = new QTableWidgetItem(c < row.cells.size() ? row.cells[c].text : QString());
            // Setting a text alignment replaces the whole value, so vertical centring has to be
            // added back to the column's horizontal flag.
            item->setTextAlignment(Qt::Alignment(lastResult.columns[c].alignment) | Qt::AlignVCenter);
            if (strong)
                item->setFont(bold);
            tableWidget->setItem(r, c, item);
        }
    }
    tableWidget->setUpdatesEnabled(true);
    QHeaderView *header = tableWidget->horizontalHeader();
    // Blocked because resizeSection emits sectionResized, and onSectionResized would then store
    // these widths as if the user had dragged them. Width 0 means none was stored, and the column
    // keeps the default of 110.
    const bool was = header->blockSignals(true);
    for (int i = 0; i < std::min(int(defs.size()), n); ++i)
        if (defs[i].width > 0)
            header->resizeSection(i, int(defs[i].width));
    header->blockSignals(was);

    QString text = tr("%1 item%2").arg(lastResult.objectCount).arg(lastResult.objectCount == 1 ? "" : "s");
    if (!lastResult.filterError.isEmpty())
        text += tr(" — filter error");
    count->setText(text);
    insertTool->setEnabled(true);
    exportTool->setEnabled(true);
}

// --- configuration edits

void SchedulePanel::onScheduleComboChanged()
{
    const QString data = scheduleCombo->currentData().toString();
    activeId = data.isEmpty() ? UniqueId::createNull() : UniqueId::fromString(data);
    scheduleRebuild();
}

void SchedulePanel::onSourceKindChanged()
{
    if (populating || !doc)
        return;
    const int kind = sourceKindCombo->currentData().toInt();
    editSchedule(tr("Edit Schedule Source"), [kind](ScheduleObject *s) { s->setSourceKind(kind); }, true);
}

void SchedulePanel::onSourceValueChanged()
{
    if (populating || !doc)
        return;
    const QString value = sourceValueCombo->currentData().toString();
    const int kind = sourceKindCombo->currentData().toInt();
    editSchedule(tr("Edit Schedule Source"), [&](ScheduleObject *s) {
        if (kind == 0)
            s->setScheduleObjectType(value);
        else
            s->setSourceValue(value);
    });
}

void SchedulePanel::onScopeChanged()
{
    if (populating || !doc)
        return;
    const QString data = scopeCombo->currentData().toString();
    DocumentObject *target = nullptr;
    // No match, like the whole-document entry, leaves target null, and the edit below then clears
    // the link.
    if (!data.isEmpty() && data != kWhole)
        for (const std::unique_ptr<DocumentObject> &o : doc->objects())
            if (o->id().toString() == data) {
                target = o.get();
                break;
            }
    editSchedule(tr("Edit Schedule Scope"), [target](ScheduleObject *s) {
        if (target)
            s->scheduleViewport().setLink(target);
        else
            s->scheduleViewport().clearLink();
    });
}

void SchedulePanel::onSubtypesToggled(bool checked)
{
    if (populating || !doc)
        return;
    editSchedule(tr("Edit Schedule Subtypes"), [checked](ScheduleObject *s) { s->setIncludeSubtypes(checked); });
}

void SchedulePanel::onRowModeChanged()
{
    if (populating || !doc)
        return;
    const int mode = rowsCombo->currentIndex();
    editSchedule(tr("Edit Schedule Rows"), [mode](ScheduleObject *s) { s->setRowMode(mode); });
}

void SchedulePanel::onExpressionEdited()
{
    if (populating || !doc)
        return;
    // Kept as typed, even when it does not parse: the field shows the error.
    const QString text = filterEdit->text();
    // editingFinished also fires when focus leaves an unchanged field. Without this test, merely
    // tabbing through would add an undo step and, with no schedule in the document, turn the
    // default into a real one.
    if (activeSchedule()->filterExpr() == text)
        return;
    editSchedule(tr("Edit Schedule Filter"), [&text](ScheduleObject *s) { s->setFilterExpr(text); });
}

void SchedulePanel::onPrecisionChanged()
{
    if (populating || !doc)
        return;
    const int dp = decimalsSpin->value();
    editSchedule(tr("Edit Schedule Units"), [dp](ScheduleObject *s) { s->setUnitPrecision(dp); });
}

void SchedulePanel::onUnitSuffixToggled(bool checked)
{
    if (populating || !doc)
        return;
    editSchedule(tr("Edit Schedule Units"), [checked](ScheduleObject *s) { s->setShowUnits(checked); });
}

void SchedulePanel::captureSelection()
{
    if (!doc)
        return;
    // Stores the ids of the moment: later selection changes do not alter the schedule until it is
    // captured again. Kind and ids are set in one step, so undo restores them together.
    const QStringList ids = selectionIds;
    editSchedule(
        tr("Capture Schedule Selection"),
        [&ids](ScheduleObject *s) {
            s->setSourceKind(4);
            s->setSourceIdList(ids);
        },
        true);
}

void SchedulePanel::onNewFromPreset(int preset)
{
    if (!doc)
        return;
    doc->openTransaction(tr("New Schedule from Preset"));
    auto *s = static_cast<ScheduleObject *>(doc->addObject(std::make_unique<ScheduleObject>()));
    if (preset == 1)
        SchedulePresets::applyEquipmentSummary(s);
    else
        SchedulePresets::applyInstrumentSchedule(s);
    doc->commitTransaction();
    // Without this the panel would stay on the schedule shown before, or on the first one in the
    // document.
    activeId = s->id();
    scheduleRebuild();
}

// --- columns

QMenu *SchedulePanel::columnMenu(int section)
{
    // Builds a new menu for one column, ticked to match its definition, or null when the section
    // has no definition behind it. The caller must delete it after use. The actions hold the
    // section number, which is why the setters they call check it again.
    if (!doc)
        return nullptr;
    ScheduleObject *s = activeSchedule();
    const QList<ScheduleTableColumn> defs = s->tableColumnList();
    if (section < 0 || section >= defs.size())
        return nullptr;
    const ScheduleTableColumn d = defs[section];
    auto *menu = new QMenu(this);
    const auto check = [](QAction *a, bool on) {
        a->setCheckable(true);
        a->setChecked(on);
    };
    QMenu *fields = menu->addMenu(tr("Change field"));
    // The init-capture gives each action its own copy of the key; the loop's binding ends with the
    // iteration, and C++17 does not allow a lambda to capture a structured binding by name.
    for (const auto &[key, label] : ScheduleQuery::availableKeys(s, doc))
        check(fields->addAction(label, this, [this, section, key = key] { setColumnKey(section, key); }), key == d.key);
    menu->addAction(tr("Set format string…"), this, [this, section] { setColumnFormat(section); });
    menu->addAction(tr("Set header…"), this, [this, section] { setColumnHeader(section); });
    menu->addSeparator();
    QMenu *align = menu->addMenu(tr("Alignment"));
    const QStringList aligns = {tr("Auto"), tr("Left"), tr("Centre"), tr("Right")};
    for (int a = 0; a < aligns.size(); ++a)
        check(align->addAction(aligns[a], this, [this, section, a] { setColumnAlign(section, a); }), d.align == a);
    QMenu *sort = menu->addMenu(tr("Sort"));
    const QList<std::pair<QString, int>> sorts = {{tr("Ascending"), 1}, {tr("Descending"), -1}, {tr("None"), 0}};
    for (const auto &[text, dir] : sorts)
        check(sort->addAction(text, this, [this, section, dir = dir] { setColumnSort(section, dir); }), d.sort == dir);
    QMenu *agg = menu->addMenu(tr("Aggregate"));
    const QStringList aggs = {tr("None"), tr("Count"), tr("Sum")};
    for (int a = 0; a < aggs.size(); ++a)
        check(agg->addAction(aggs[a], this, [this, section, a] { setColumnAgg(section, a); }), d.agg == a);
    // Grouping works by field, so it needs a column with a key, and it is not offered while
    // summarising. The entry is a toggle: choosing it on the column that already groups passes an
    // empty key and ends the grouping.
    if (s->rowMode() != 0 && !d.key.isEmpty()) {
        const bool grouped = s->groupKey() == d.key;
        check(menu->addAction(tr("Group by this column"), this,
                              [this, grouped, key = d.key] { setGroupByColumn(grouped ? QString() : key); }),
              grouped);
    }
    menu->addSeparator();
    menu->addAction(d.filterOp.isEmpty() ? tr("Filter…") : tr("Edit filter…"), this,
                    [this, section] { editColumnFilter(section); });
    if (!d.filterOp.isEmpty())
        menu->addAction(tr("Clear filter"), this, [this, section] { clearColumnFilter(section); });
    menu->addSeparator();
    menu->addAction(tr("Remove column"), this, [this, section] { removeColumn(section); });
    return menu;
}

void SchedulePanel::onHeaderClicked(int section)
{
    // exec blocks until the menu closes, so the chosen action, with any dialog it opens, finishes
    // before the menu is deleted. Owning it here also keeps used menus from piling up under the
    // panel, their parent.
    std::unique_ptr<QMenu> menu(columnMenu(section));
    if (menu)
        menu->exec(QCursor::pos());
}

void SchedulePanel::setColumnKey(int index, const QString &key)
{
    editColumns(tr("Change Schedule Column"), [&](QList<ScheduleTableColumn> &columns) {
        if (index < 0 || index >= columns.size())
            return false;
        columns[index].key = key;
        // A format would go on showing the old field.
        columns[index].format.clear();
        return true;
    });
}

void SchedulePanel::setColumnAlign(int index, int align)
{
    editColumns(tr("Align Schedule Column"), [&](QList<ScheduleTableColumn> &columns) {
        if (index < 0 || index >= columns.size())
            return false;
        columns[index].align = align;
        return true;
    });
}

void SchedulePanel::setColumnAgg(int index, int agg)
{
    editColumns(tr("Aggregate Schedule Column"), [&](QList<ScheduleTableColumn> &columns) {
        if (index < 0 || index >= columns.size())
            return false;
        columns[index].agg = agg;
        return true;
    });
}

void SchedulePanel::setColumnSort(int index, int direction)
{
    // One column sorts: choosing one clears the others.
    editColumns(
        tr("Sort Schedule Column"),
        [&](QList<ScheduleTableColumn> &columns) {
            // With sorts of 1, 0, 0, choosing descending on column 2 gives 0, 0, -1. Choosing None
            // on any column clears them all, even if another one was sorting.
            for (int i = 0; i < columns.size(); ++i)
                columns[i].sort = i == index ? direction : 0;
            return true;
        },
        true);
}

void SchedulePanel::clearColumnFilter(int index)
{
    editColumns(tr("Filter Schedule Column"), [&](QList<ScheduleTableColumn> &columns) {
        if (index < 0 || index >= columns.size())
            return false;
        // An empty filterOp is what marks a column as unfiltered for the header flag and the menu.
        // The value goes too, so that a new filter does not start with the old operand.
        columns[index].filterOp.clear();
        columns[index].filterValue.clear();
        return true;
    });
}

void SchedulePanel::removeColumn(int index)
{
    editColumns(tr("Remove Schedule Column"), [&](QList<ScheduleTableColumn> &columns) {
        if (index < 0 || index >= columns.size())
            return false;
        columns.removeAt(index);
        return true;
    });
}

// Appends at the right-hand end with defaults for all but the key. An empty key makes a column
// that is tied to no field, to be given a format string or an aggregate from its menu.
void SchedulePanel::addColumn(const QString &key)
{
    editColumns(tr("Add Schedule Column"), [&](QList<ScheduleTableColumn> &columns) {
        ScheduleTableColumn c;
        c.key = key;
        columns.append(c);
        return true;
    });
}

void SchedulePanel::setGroupByColumn(const QString &key)
{
    editSchedule(tr("Group Schedule"), [&key](ScheduleObject *s) { s->setGroupKey(key); }, true);
}

// Shared prompt for the text settings of a column; field is a pointer to the member to read and
// write, so format and header use the same steps. Cancelling changes nothing, and accepted text is
// stored without blanks at either end.
void SchedulePanel::promptColumnText(int index, const QString &title, const QString &prompt, const QString &label,
                                     QString ScheduleTableColumn::*field)
{
    if (!doc)
        return;
    const QList<ScheduleTableColumn> defs = activeSchedule()->tableColumnList();
    if (index < 0 || index >= defs.size())
        return;
    bool ok = false;
    const QString text = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, defs[index].*field, &ok);
    if (!ok)
        return;
    editColumns(label, [&](QList<ScheduleTableColumn> &columns) {
        // Checked a second time because the columns are read again after the dialog, which runs
        // its own event loop, and the list may be shorter by then.
        if (index >= columns.size())
            return false;
        columns[index].*field = text.trimmed();
        return true;
    });
}

void SchedulePanel::setColumnFormat(int index)
{
    promptColumnText(index, tr("Column format"),
                     tr("Format string (data-tag tokens, object. implied):\ne.g. {universe}.{address|pad=3}"),
                     tr("Format Schedule Column"), &ScheduleTableColumn::format);
}

void SchedulePanel::setColumnHeader(int index)
{
    promptColumnText(index, tr("Column header"), tr("Header text (blank = the field's label):"),
                     tr("Header Schedule Column"), &ScheduleTableColumn::header);
}

void SchedulePanel::editColumnFilter(int index)
{
    if (!doc)
        return;
    const QList<ScheduleTableColumn> defs = activeSchedule()->tableColumnList();
    if (index < 0 || index >= defs.size())
        return;
    QString op = defs[index].filterOp;
    QString value = defs[index].filterValue;
    if (!runFilterDialog(this, op, value))
        return;
    editColumns(tr("Filter Schedule Column"), [&](QList<ScheduleTableColumn> &columns) {
        // As in promptColumnText, the column may have gone while the dialog was open.
        if (index >= columns.size())
            return false;
        columns[index].filterOp = op;
        columns[index].filterValue = value;
        return true;
    });
}

void SchedulePanel::rebuildAddColumnMenu()
{
    addColumnMenu->clear();
    if (!doc)
        return;
    ScheduleObject *s = activeSchedule();
    // Fields already shown are left out, so this menu adds each field at most once. The last entry
    // is always there, since columns without a field may repeat.
    QSet<QString> used;
    for (const ScheduleTableColumn &c : s->tableColumnList())
        used.insert(c.key);
    for (const auto &[key, label] : ScheduleQuery::availableKeys(s, doc))
        if (!used.contains(key))
            addColumnMenu->addAction(label, this, [this, key = key] { addColumn(key); });
    addColumnMenu->addSeparator();
    addColumnMenu->addAction(tr("Format / count column…"), this, [this] { addColumn(QString()); });
}

void SchedulePanel::onSectionResized()
{
    // A drag sends a stream of resize signals. The first starts the timer and those that follow
    // within 300 ms are ignored, which loses nothing because commitColumnWidths reads the live
    // widths: resizes at 0, 100 and 250 ms give one commit at 300 ms, with the last width.
    if (populating || widthCommitPending)
        return;
    widthCommitPending = true;
    QTimer::singleShot(300, this, [this] {
        widthCommitPending = false;
        commitColumnWidths();
    });
}

void SchedulePanel::commitColumnWidths()
{
    if (!doc)
        return;
    editColumns(tr("Resize Schedule Columns"), [&](QList<ScheduleTableColumn> &columns) {
        bool changed = false;
        // Bounded by both counts, since the definitions may have changed after the table was last
        // built.
        for (int i = 0; i < std::min(int(columns.size()), tableWidget->columnCount()); ++i) {
            const double now = tableWidget->columnWidth(i);
            // Table widths are whole pixels while stored ones may have fractions: 120.4 is shown
            // as 120, and the difference of 0.4 is not a change. A column with no stored width has
            // 0, so its shown 110 is recorded along with the one that was dragged.
            if (std::abs(now - columns[i].width) > 0.5) {
                columns[i].width = now;
                changed = true;
            }
        }
        return changed;
    });
}

// --- export, insert, update

void SchedulePanel::onExportCsv()
{
    if (!doc)
        return;
    ScheduleObject *s = activeSchedule();
    // Evaluated afresh instead of using lastResult, which can lag behind an edit whose rebuild is
    // still queued.
    const ScheduleTableResult result = ScheduleQuery::evaluateTable(s, doc, nullptr);
    if (result.columns.isEmpty() || s->tableColumnList().isEmpty()) {
        VRO::PlainMessageBox::information(this, tr("Export CSV"), tr("The schedule has no columns to export."));
        return;
    }
    QString name = s->label().isEmpty() ? QStringLiteral("schedule") : s->label();
    // Only the suggested file name is altered, not the label: "Instrument Schedule" becomes
    // Instrument_Schedule.csv, and an unlabelled schedule gives schedule.csv.
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString path = QFileDialog::getSaveFileName(this, tr("Export schedule to CSV"), name + QStringLiteral(".csv"),
                                                      tr("CSV files (*.csv);;All files (*)"));
    if (path.isEmpty())
        return;
    ScheduleCsv::Options options;
    options.includeHeader = true;
    options.rawValues = false;
    options.includeGroupRows = true;
    options.includeTotals = true;
    // Written whole or not at all, so a failed export never leaves half a file.
    if (!ScheduleCsv::saveFile(path, ScheduleCsv::write(result, options)))
        VRO::PlainMessageBox::warning(this, tr("Export CSV"), tr("Could not write to:\n%1").arg(path));
}

void SchedulePanel::onInsertTable()
{
    if (!doc)
        return;
    auto *space = qobject_cast<GeneralSceneDescription *>(doc->activeContainer());
    // A set paper link makes a sheet, resolved or not.
    if (!space || !space->isSheet()) {
        VRO::PlainMessageBox::information(this, tr("Insert schedule table"),
                                 tr("Switch to Paperwork mode and select a sheet, then insert the schedule table."));
        return;
    }
    // Like the sheet test above, this comes before the transaction opens, so a refusal leaves no
    // undo step and does not add the default schedule to the document.
    if (activeSchedule()->tableColumnList().isEmpty()) {
        VRO::PlainMessageBox::information(this, tr("Insert schedule table"),
                                 tr("Add at least one column before inserting the table."));
        return;
    }
    doc->openTransaction(tr("Insert Schedule Table"));
    // Adopting the default and creating the table share one transaction, so a single undo, or the
    // rollback below, takes out both.
    ScheduleObject *s = editableSchedule();
    ScheduleTableObject *table = s ? Ops::createScheduleTable(doc, s, QPointF(300, 300), true) : nullptr;
    // Moved off what the sheet already shows to the nearest spot within the
    // margins that holds it.
    const QRectF bounds = table ? table->worldBounds().normalized() : QRectF();
    if (!Ops::moveScheduleTableClearOnSheet(doc, space, table)) {
        doc->rollbackTransaction();
        VRO::PlainMessageBox::information(
            this, tr("Insert schedule table"),
            tr("The schedule table (%1 \u00d7 %2 mm) does not fit on this sheet without covering what "
               "it already shows (its viewports, title block or other items). Make room on the sheet or "
               "choose a larger paper size, then insert the table again.")
                .arg(bounds.width() / 10.0, 0, 'f', 0)
                .arg(bounds.height() / 10.0, 0, 'f', 0));
        return;
    }
    doc->commitTransaction();
}

void SchedulePanel::onUpdateTable()
{
    // The linked table can be released between enabling the button and the click, for example when
    // it is deleted, so it is tested again here.
    if (!doc || !linkedTable)
        return;
    Ops::updateScheduleTable(doc, linkedTable);
    refreshUpdateButton();
    scheduleRebuild();
}

} // namespace VRO
