/*
 * Edits the slots of a title block layout against a live preview and writes name, slots and part
 * stretch settings to the document when Apply or OK is pressed. Until then slot edits live in
 * `working`, and stretch changes that parts need wait in `pendingStretch`. A slot's index in
 * `working` is also its row in the list and its index in `metrics` and `resolved`, so these must
 * be kept in step. An edit copies the old list, changes `working`, rebuilds the list, calls
 * refreshPreview to resolve the layout again, and then records an undo step through pushSlotsEdit.
 * Saving writes the layout, the parts and the sheets in one document transaction, then moves the
 * baselines that decide whether there is anything left to apply.
 */
#include "paperwork/editor/LayoutEditorDialog.h"

#include "library/DocumentSource.h"
#include "library/LibraryContentRegistry.h"
#include "library/LibraryPickerDialog.h"
#include "library/OriginQuickSetWidget.h"
#include "paperwork/editor/AnchorPresets.h"
#include "paperwork/editor/LayoutCanvasWidget.h"
#include "paperwork/editor/PartTrayWidget.h"
#include "paperwork/editor/SlotsSnapshotCommand.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "widgets/theme/PlainToolTip.h"
#include "widgets/theme/ThemeManager.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace VRO {

namespace {

// Margin between the sheet edge and the layout zone on every side, in millimetres. A 420 by 297
// sheet gives a zone that starts at 10, 10 and measures 400 by 277.
constexpr double kZoneInsetMm = 10.0;

// Clamps a stored edge number to the three entries of an edge combo, so a rule holding 7 selects
// entry 2 and one holding -1 selects entry 0.
int edgeIndex(int edge)
{
    return edge < 0 ? 0 : (edge > 2 ? 2 : edge);
}

// Compares with a relative tolerance of about one part in 10^12.
bool nearlyEqual(double a, double b)
{
    // Both values are shifted by one because a relative test is useless at zero, and 0 is an
    // ordinary anchor fraction. Comparing 0 with 1e-13 gives 0.1 against 1 and passes; 0 with
    // 1e-11 gives 10 against 1 and fails.
    const double x = a + 1.0;
    const double y = b + 1.0;
    return std::abs(x - y) * 1e12 <= std::min(std::abs(x), std::abs(y));
}

QString shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Finds the preset whose two fractions both match the given point. A result of -1 means a custom
// point, which loadRuleEditor turns into the last entry of the At combo.
int presetIndex(double fx, double fy)
{
    for (int i = 0; i < kAnchorCount; ++i)
        if (nearlyEqual(fx, kAnchors[i].fx) && nearlyEqual(fy, kAnchors[i].fy))
            return i;
    return -1;
}

// The order of the entries is data: onRuleEdited stores the current index as the rule's edge
// number, 0 for left or top, 1 for the middle and 2 for right or bottom. Reordering them would
// change the meaning of stored rules.
QComboBox *edgeCombo(bool across, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    if (across)
        combo->addItems({LayoutEditorDialog::tr("Left"), LayoutEditorDialog::tr("Centre"), LayoutEditorDialog::tr("Right")});
    else
        combo->addItems({LayoutEditorDialog::tr("Top"), LayoutEditorDialog::tr("Middle"), LayoutEditorDialog::tr("Bottom")});
    return combo;
}

QPushButton *listButton(const QString &text, const QString &tip, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a text field
    // could then press one of these instead of OK.
    button->setAutoDefault(false);
    button->setFixedWidth(32);
    button->setToolTip(tip);
    return button;
}

QDoubleSpinBox *spinBox(double low, double high, double step, int decimals, const QString &suffix, QWidget *parent)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setRange(low, high);
    spin->setSingleStep(step);
    spin->setDecimals(decimals);
    spin->setSuffix(suffix);
    return spin;
}

// Puts two widgets in one form field. The first takes the spare width by default while the second
// keeps its natural size; both are reparented to the returned row, which can then be shown or
// hidden as a unit.
QWidget *pairRow(QWidget *first, QWidget *second, QWidget *parent, int firstStretch = 1)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(first, firstStretch);
    layout->addWidget(second);
    return row;
}

} // namespace

// Selects the entry whose data matches the reference. A reference of kind 0 looks for empty data,
// which is what the Sheet entry carries. A slot that is not on offer falls back to the first
// entry, so what the combo shows can differ from the stored rule until the user edits it.
void selectRef(QComboBox *combo, const tbl::Ref &ref)
{
    const QString wanted = ref.kind == 0 ? QString() : ref.slot;
    int index = -1;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toString() == wanted) {
            index = i;
            break;
        }
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

// The inverse of selectRef: empty data yields a default reference, and a slot id yields kind 1
// with that id. A combo with no current entry also reads as empty data.
tbl::Ref readRef(const QComboBox *combo)
{
    const QString id = combo->currentData().toString();
    tbl::Ref ref;
    if (!id.isEmpty()) {
        ref.kind = 1;
        ref.slot = id;
    }
    return ref;
}

LayoutEditorDialog::LayoutEditorDialog(Document *doc, DocumentAssetStore *store, const QList<LibrarySource *> &sourceList,
                                       DocumentSource *source, TitleBlockLayout *layoutToEdit, QWidget *parent)
    : ThemedDialog(parent)
    , document(doc)
    , assetStore(store)
    , sources(sourceList)
    , documentSource(source)
    , editedLayout(layoutToEdit)
{
    setWindowTitle(tr("Title Block Layout"));
    resize(1180, 660);
    // Without a layout to edit, a new one is put into the document right away, so the rest of the
    // dialog can work on a real object in both cases.
    if (!layoutToEdit && doc) {
        // Joins a step already open (a script's) rather than nesting one.
        const bool ownStep = !doc->hasActiveTransaction();
        if (ownStep)
            doc->openTransaction(QStringLiteral("New Title Block Layout"));
        auto owned = std::make_unique<TitleBlockLayout>();
        // The raw pointer is taken before ownership moves to the document, because `owned` is
        // empty after the move.
        TitleBlockLayout *made = owned.get();
        doc->addObject(std::unique_ptr<DocumentObject>(std::move(owned)));
        made->setName(QStringLiteral("Title Block"));
        if (ownStep)
            doc->commitTransaction();
        editedLayout = made;
    }
    if (editedLayout) {
        working = editedLayout->layoutSlots();
        baselineName = editedLayout->name();
    }
    // The baseline is kept in serialised form and isDirty compares against it, so edits that are
    // undone or reversed by hand count as no change.
    baselineSlots = tbl::serializeSlots(working);

    // The widgets must exist before anything below runs, since filling the list, the form and the
    // preview all write to them.
    buildWindow();
    nameEdit->setText(baselineName);
    buildPartTray();
    rebuildSlotList();
    resetHint();
    // Selecting the first row loads the form through the selection signal. An empty layout has no
    // row to select and sends no signal, so the form is put into its disabled state directly.
    if (!working.isEmpty())
        selectRow(0);
    else
        loadRuleEditor();
    refreshPreview();
    applyButton->setEnabled(false);

    // The dialog works on objects it does not own, so it closes without saving as soon as the
    // document or the edited layout is destroyed.
    if (doc)
        connect(doc, &QObject::destroyed, this, &QDialog::reject);
    if (editedLayout)
        connect(editedLayout.data(), &QObject::destroyed, this, &QDialog::reject);
}

LayoutEditorDialog::~LayoutEditorDialog()
{
    // The commands call back into the editor: they go while it is whole.
    undoStack.clear();
}

// Builds the window in three columns and connects it last. Setting up combos and lists emits
// change signals, and the handlers use widgets such as the canvas and the Apply button that are
// only created further down.
void LayoutEditorDialog::buildWindow()
{
    auto *column = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("Name:"), this));
    nameEdit = new QLineEdit(this);
    top->addWidget(nameEdit, 1);
    top->addSpacing(12);
    top->addWidget(new QLabel(tr("Preview paper:"), this));
    paperCombo = new QComboBox(this);
    // The loop stops before Custom, so the preview offers just the fixed sizes. The size value
    // goes into the item data, where refreshPreview reads it.
    for (int size = PaperProperties::A4; size < PaperProperties::Custom; ++size)
        paperCombo->addItem(PaperProperties::sizeLabel(size), size);
    paperCombo->setCurrentIndex(paperCombo->findData(int(PaperProperties::A3)));
    orientationCombo = new QComboBox(this);
    orientationCombo->addItem(tr("Portrait"), 0);
    orientationCombo->addItem(tr("Landscape"), 1);
    orientationCombo->setCurrentIndex(1);
    top->addWidget(paperCombo);
    top->addWidget(orientationCombo);
    top->addSpacing(12);
    QAction *undoAction = undoStack.createUndoAction(this, tr("Undo"));
    undoAction->setShortcut(QKeySequence::Undo);
    QAction *redoAction = undoStack.createRedoAction(this, tr("Redo"));
    redoAction->setShortcuts(QKeySequence::keyBindings(QKeySequence::Redo));
    for (QAction *action : {undoAction, redoAction}) {
        // The shortcuts answer only while focus is in this dialog or one of its children. For that
        // the actions have to be added to the dialog itself; being on the tool buttons alone would
        // tie the shortcut to the buttons.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        auto *button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        // Clicking undo or redo leaves the keyboard focus where it was, for example on the canvas
        // or in a field.
        button->setFocusPolicy(Qt::NoFocus);
        top->addWidget(button);
    }
    column->addLayout(top);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    // Parenting a widget to the splitter also appends it, so the order of the calls sets the
    // columns from left to right and must match the stretch factors and sizes given below. Widgets
    // made without a parent are adopted when they are added to these layouts.
    const auto makeColumn = [splitter] {
        auto *widget = new QWidget(splitter);
        auto *layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        return layout;
    };
    QVBoxLayout *left = makeColumn();
    auto *partsHeader = new QLabel(tr("Parts"));
    partsHeader->setObjectName(QStringLiteral("vro-section-header"));
    left->addWidget(partsHeader);
    partTray = new PartTrayWidget;
    left->addWidget(partTray, 3);
    emptyTrayLabel = new QLabel(tr("No title block parts in this file yet. Select drawing objects and use Create "
                                   "Title Block Part."));
    emptyTrayLabel->setObjectName(QStringLiteral("vro-small-label"));
    emptyTrayLabel->setWordWrap(true);
    left->addWidget(emptyTrayLabel);
    left->addSpacing(6);
    auto *slotsHeader = new QLabel(tr("Slots"));
    slotsHeader->setObjectName(QStringLiteral("vro-section-header"));
    slotsHeader->setToolTip(tr("Placed top to bottom: a slot can attach only to the sheet or to slots above it."));
    left->addWidget(slotsHeader);
    slotList = new QListWidget;
    left->addWidget(slotList, 2);
    auto *buttonRow = new QHBoxLayout;
    addButton = listButton(QStringLiteral("+"), tr("Add a slot \u2014 choose its part"), this);
    removeButton = listButton(QStringLiteral("\u2212"), tr("Remove the selected slot (Delete)"), this);
    upButton = listButton(QStringLiteral("\u2191"), tr("Move up (a slot may reference only slots above it)"), this);
    downButton = listButton(QStringLiteral("\u2193"), tr("Move down"), this);
    for (QPushButton *button : {addButton, removeButton, upButton, downButton})
        buttonRow->addWidget(button);
    buttonRow->addStretch();
    left->addLayout(buttonRow);

    QVBoxLayout *middle = makeColumn();
    canvas = new LayoutCanvasWidget(this);
    middle->addWidget(canvas, 1);
    hintLabel = new QLabel;
    hintLabel->setObjectName(QStringLiteral("vro-small-label"));
    hintLabel->setWordWrap(true);
    middle->addWidget(hintLabel);

    QVBoxLayout *right = makeColumn();
    right->addWidget(buildRuleForm());
    warningsLabel = new QLabel;
    warningsLabel->setWordWrap(true);
    warningsLabel->setMinimumHeight(48);
    right->addWidget(warningsLabel);
    right->addStretch();

    // Only the middle column with the canvas grows with the window; the side columns keep their
    // width until the user drags a handle.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    splitter->setSizes({240, 620, 320});
    column->addWidget(splitter, 1);

    auto *bottom = new QHBoxLayout;
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("vro-small-label"));
    statusLabel->setWordWrap(true);
    bottom->addWidget(statusLabel, 1);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    applyButton = buttons->button(QDialogButtonBox::Apply);
    applyButton->setToolTip(tr("Save the layout and update every sheet that uses it"));
    bottom->addWidget(buttons);
    column->addLayout(bottom);

    connect(slotList, &QListWidget::currentRowChanged, this, &LayoutEditorDialog::onSlotSelectionChanged);
    connect(addButton, &QPushButton::clicked, this, &LayoutEditorDialog::onAddSlot);
    connect(removeButton, &QPushButton::clicked, this, &LayoutEditorDialog::onRemoveSlot);
    connect(upButton, &QPushButton::clicked, this, &LayoutEditorDialog::onMoveUp);
    connect(downButton, &QPushButton::clicked, this, &LayoutEditorDialog::onMoveDown);
    connect(partTray, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { addSlotForPart(item->data(Qt::UserRole + 1).toString()); });
    // textEdited fires for typing but not for setText, so filling in the name in the constructor
    // does not trigger it.
    connect(nameEdit, &QLineEdit::textEdited, this, &LayoutEditorDialog::updateDirty);
    connect(paperCombo, &QComboBox::currentIndexChanged, this, &LayoutEditorDialog::refreshPreview);
    connect(orientationCombo, &QComboBox::currentIndexChanged, this, &LayoutEditorDialog::refreshPreview);
    // The warning colour is written into a style sheet by refreshPreview, so a theme change has to
    // run it again to pick up the new palette.
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &LayoutEditorDialog::refreshPreview);
    connect(buttons, &QDialogButtonBox::accepted, this, &LayoutEditorDialog::onAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A button with the Apply role emits neither accepted nor rejected, which is why it is
    // connected on its own.
    connect(applyButton, &QPushButton::clicked, this, &LayoutEditorDialog::save);
}

// Builds the form for the selected slot. All rows are created once, and updateFormVisibility later
// hides those that the current rule does not use.
QWidget *LayoutEditorDialog::buildRuleForm()
{
    ruleGroup = new QGroupBox(tr("Slot"));
    ruleForm = new QFormLayout(ruleGroup);

    partLabel = new QLabel(tr("(no part)"));
    changeButton = new QPushButton(tr("Change\u2026"));
    changeButton->setAutoDefault(false);
    changeButton->setToolTip(tr("Choose the part this slot shows (or double-click the slot)"));
    ruleForm->addRow(tr("Part:"), pairRow(partLabel, changeButton, ruleGroup));

    originWidget = new OriginQuickSetWidget;
    originWidget->setToolTip(tr("Move this part's origin \u2014 the point the layout anchors it from. Changes the part "
                                "for every slot and sheet that uses it."));
    ruleForm->addRow(tr("Origin:"), originWidget);

    ruleCombo = new QComboBox;
    // The item data is the value of the rule's mode: 0 for the sheet, 1 for another slot, 2 for
    // fill. loadRuleEditor finds the entry by this data, but it disables the slot entry by its
    // position 1, so that position has to stay.
    ruleCombo->addItem(tr("Anchor to sheet"), 0);
    ruleCombo->setItemData(0, tr("Pin the part's origin to a point on the sheet"), Qt::ToolTipRole);
    ruleCombo->addItem(tr("Anchor to another slot"), 1);
    ruleCombo->setItemData(1, tr("Pin the part's origin to a point on a slot above it \u2014 it follows that slot"),
                           Qt::ToolTipRole);
    ruleCombo->addItem(tr("Fill between edges"), 2);
    ruleCombo->setItemData(2, tr("Stretch the part between two edges (the sheet or slots above)"), Qt::ToolTipRole);
    ruleForm->addRow(tr("Rule:"), ruleCombo);

    anchorCombo = new QComboBox;
    ruleForm->addRow(tr("Anchor to:"), anchorCombo);

    atCombo = new QComboBox;
    atCombo->setToolTip(tr("Where the part's origin sits on what it is anchored to"));
    // Entries follow the order of kAnchors, so a combo index is also a preset index. The custom
    // entry comes after them at index kAnchorCount, and updateFormVisibility recognises it by
    // being last.
    for (const AnchorPreset &preset : kAnchors)
        atCombo->addItem(tr(preset.name));
    atCombo->addItem(tr("Custom\u2026"));
    ruleForm->addRow(tr("At:"), atCombo);

    customRow = new QWidget;
    auto *custom = new QHBoxLayout(customRow);
    custom->setContentsMargins(0, 0, 0, 0);
    // The spin boxes show percentages while the rule stores fractions, so 50 % here is 0.5 in the
    // rule.
    acrossSpin = spinBox(0, 100, 5, 1, QStringLiteral(" %"), customRow);
    acrossSpin->setToolTip(tr("Across: 0 % = left edge, 100 % = right edge"));
    downSpin = spinBox(0, 100, 5, 1, QStringLiteral(" %"), customRow);
    downSpin->setToolTip(tr("Down: 0 % = top edge, 100 % = bottom edge"));
    custom->addWidget(new QLabel(tr("across")));
    custom->addWidget(acrossSpin);
    custom->addWidget(new QLabel(tr("down")));
    custom->addWidget(downSpin);
    ruleForm->addRow(QString(), customRow);

    auto *offsets = new QWidget;
    auto *offsetRow = new QHBoxLayout(offsets);
    offsetRow->setContentsMargins(0, 0, 0, 0);
    offXSpin = spinBox(-10000, 10000, 1, 2, QStringLiteral(" mm"), offsets);
    offYSpin = spinBox(-10000, 10000, 1, 2, QStringLiteral(" mm"), offsets);
    offsetRow->addWidget(new QLabel(QStringLiteral("x")));
    offsetRow->addWidget(offXSpin);
    offsetRow->addWidget(new QLabel(QStringLiteral("y")));
    offsetRow->addWidget(offYSpin);
    ruleForm->addRow(tr("Offset:"), offsets);

    auto *fills = new QWidget;
    auto *fillRow = new QHBoxLayout(fills);
    fillRow->setContentsMargins(0, 0, 0, 0);
    fillAcrossBox = new QCheckBox(tr("Across"));
    fillAcrossBox->setToolTip(tr("Stretch the part horizontally between two edges"));
    fillDownBox = new QCheckBox(tr("Down"));
    fillDownBox->setToolTip(tr("Stretch the part vertically between two edges"));
    fillRow->addWidget(fillAcrossBox);
    fillRow->addWidget(fillDownBox);
    fillRow->addStretch();
    ruleForm->addRow(tr("Fill:"), fills);

    // The combos are passed as references to the member pointers, so each call fills in two
    // members. It has to run for all four spans before the connect loop below lists those members.
    const auto spanRow = [this](const QString &label, bool across, QComboBox *&refCombo, QComboBox *&edge) {
        refCombo = new QComboBox;
        edge = edgeCombo(across, ruleGroup);
        QWidget *row = pairRow(refCombo, edge, ruleGroup);
        ruleForm->addRow(label, row);
        return row;
    };
    hStartRow = spanRow(tr("Across from:"), true, hStartCombo, hStartEdge);
    hEndRow = spanRow(tr("to:"), true, hEndCombo, hEndEdge);
    vStartRow = spanRow(tr("Down from:"), false, vStartCombo, vStartEdge);
    vEndRow = spanRow(tr("to:"), false, vEndCombo, vEndEdge);

    connect(changeButton, &QPushButton::clicked, this, &LayoutEditorDialog::onPickPart);
    connect(originWidget, &OriginQuickSetWidget::originChanged, this, &LayoutEditorDialog::onPartOriginChanged);
    // One slot serves all these controls and tells them apart with sender(). A control added here
    // without its own branch in onRuleEdited ends up in the branch that reads the span combos.
    for (QComboBox *combo : {ruleCombo, anchorCombo, atCombo, hStartCombo, hStartEdge, hEndCombo, hEndEdge,
                             vStartCombo, vStartEdge, vEndCombo, vEndEdge})
        connect(combo, &QComboBox::currentIndexChanged, this, &LayoutEditorDialog::onRuleEdited);
    for (QCheckBox *box : {fillAcrossBox, fillDownBox})
        connect(box, &QCheckBox::toggled, this, &LayoutEditorDialog::onRuleEdited);
    for (QDoubleSpinBox *spin : {acrossSpin, downSpin, offXSpin, offYSpin})
        connect(spin, &QDoubleSpinBox::valueChanged, this, &LayoutEditorDialog::onRuleEdited);
    return ruleGroup;
}

// Fills the tray once from the document's items, keeping only title block parts. Without a source
// the tray stays empty and the label below it stays visible.
void LayoutEditorDialog::buildPartTray()
{
    if (!documentSource)
        return;
    QList<LibraryItem> parts;
    for (const LibraryItem &item : documentSource->allItems())
        if (item.contentType == QLatin1String("title-block-part"))
            parts << item;
    // The comparison ignores case, and the stable sort keeps names that compare equal in the order
    // the source gave them.
    std::stable_sort(parts.begin(), parts.end(), [](const LibraryItem &a, const LibraryItem &b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    const LibraryContentRegistry &registry = LibraryContentRegistry::instance();
    for (const LibraryItem &part : std::as_const(parts)) {
        auto *item = new QListWidgetItem(part.name, partTray);
        item->setToolTip(plainToolTip(part.name));
        // The double-click handler set up in buildWindow reads the part id back from this role.
        item->setData(Qt::UserRole + 1, part.id);
        item->setData(Qt::UserRole + 2, part.sourceId);
        item->setData(Qt::UserRole + 3, part.contentType);
        item->setData(Qt::UserRole + 5,
                      part.colour.isValid() ? part.colour : registry.defaultColour(part.contentType));
        item->setData(Qt::UserRole + 6, registry.glyph(part.contentType));
        const QPixmap thumbnail = documentSource->thumbnail(part.id, 48);
        if (!thumbnail.isNull())
            item->setIcon(QIcon(thumbnail));
    }
    emptyTrayLabel->setVisible(partTray->count() == 0);
}

// --- slots and selection

int LayoutEditorDialog::currentRow() const
{
    const int row = slotList->currentRow();
    // The list and `working` can briefly differ in length while an edit is under way, so the row
    // is checked against `working` before anyone indexes with it. Callers treat -1 as no
    // selection.
    return row >= 0 && row < working.size() ? row : -1;
}

// An out-of-range row clears the selection. The current row and the highlighted selection are
// separate states in a list widget, so both are reset.
void LayoutEditorDialog::selectRow(int row)
{
    if (row >= 0 && row < slotList->count()) {
        slotList->setCurrentRow(row);
    } else {
        slotList->setCurrentRow(-1);
        slotList->clearSelection();
    }
}

// Returns the first free letter and, once A to Z are taken, numbered ids. Slots A and C give B
// next; with all 26 letters in use the search starts at S27. Ids must be unique because rules
// refer to other slots by id.
QString LayoutEditorDialog::nextSlotId() const
{
    const auto used = [this](const QString &id) {
        return std::any_of(working.cbegin(), working.cend(), [&id](const tbl::Slot &slot) { return slot.id == id; });
    };
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const QString id(QLatin1Char{letter});
        if (!used(id))
            return id;
    }
    for (qsizetype n = working.size() + 1;; ++n) {
        const QString id = QStringLiteral("S%1").arg(n);
        if (!used(id))
            return id;
    }
}

// Recreates the list items from `working` and restores the same row number, not the same slot.
// Callers that move or add a slot select the right row themselves afterwards.
void LayoutEditorDialog::rebuildSlotList()
{
    const int row = slotList->currentRow();
    // clear() and setCurrentRow() would otherwise report row changes while the list is half
    // filled, and the form would load from them. As a result, a caller that needs the form updated
    // has to load it itself.
    const QSignalBlocker blocker(slotList);
    slotList->clear();
    for (int i = 0; i < working.size(); ++i) {
        const tbl::Slot &slot = working.at(i);
        const QString name = slot.part.isEmpty() ? QString() : partName(slot.part);
        auto *item = new QListWidgetItem(slot.id + QStringLiteral("  ") + (name.isEmpty() ? tr("(no part)") : name),
                                         slotList);
        item->setToolTip(ruleSummary(i));
    }
    if (row >= 0 && row < slotList->count())
        slotList->setCurrentRow(row);
}

void LayoutEditorDialog::onSlotSelectionChanged()
{
    loadRuleEditor();
    refreshPreview();
    resetHint();
}

void LayoutEditorDialog::setHint(const QString &text)
{
    hintLabel->setText(text);
}

QString LayoutEditorDialog::hintText() const
{
    return hintLabel->text();
}

void LayoutEditorDialog::resetHint()
{
    const int row = currentRow();
    setHint(row >= 0 ? ruleSummary(row)
                     : tr("Drag parts onto the sheet \u00b7 drag to move \u00b7 drag a stretch part's edge handle "
                          "onto an edge to fill"));
}

// Replaces the slots and updates the window without recording an undo step. The step is added
// separately by pushSlotsEdit, which needs the list from before the change.
void LayoutEditorDialog::setSlotsLive(const QList<tbl::Slot> &slotsIn)
{
    working = slotsIn;
    rebuildSlotList();
    loadRuleEditor();
    refreshPreview();
}

// Records a change that has already been made: `working` and `pendingStretch` must hold the new
// state when this is called, and `before` the old slots. One-off edits pass -1, the id
// QUndoCommand uses for commands that do not merge; rule edits pass 1 with the slot's id as key.
void LayoutEditorDialog::pushSlotsEdit(const QList<tbl::Slot> &before, const QString &text, int mergeId,
                                       const QString &mergeKey)
{
    // `stretchAtTop` is the stretch state that belongs to the top of the undo stack. The exchange
    // hands out that old state for the before snapshot and stores the current one for the next
    // step, so callers need not track stretch changes.
    const PendingStretch stretchBefore = std::exchange(stretchAtTop, pendingStretch);
    undoStack.push(new SlotsSnapshotCommand(this, {before, stretchBefore}, {working, pendingStretch}, text, mergeId,
                                            mergeKey));
}

// Puts a recorded state back. Slots and pending stretch are restored together, because a fill rule
// and the stretch setting it asked for belong to the same step.
void LayoutEditorDialog::applySnapshot(const SlotsSnapshot &state)
{
    const int previous = currentRow();
    // The id is copied before `working` is replaced, since the row may hold another slot
    // afterwards.
    const QString selectedId = previous >= 0 ? working.at(previous).id : QString();
    working = state.layoutSlots;
    pendingStretch = state.stretch;
    // Must follow the restored state, or the next edit would record a wrong starting point and
    // onRuleEdited would see a stretch change where there is none.
    stretchAtTop = state.stretch;
    rebuildSlotList();
    int row = -1;
    for (int i = 0; i < working.size(); ++i)
        if (!selectedId.isEmpty() && working.at(i).id == selectedId)
            row = i;
    // When the selected slot is gone the nearest valid row is taken: row 4 with three slots left
    // becomes row 2, and no previous selection becomes row 0.
    if (row < 0 && !working.isEmpty())
        row = std::max(0, std::min(previous, int(working.size()) - 1));
    {
        // The form is loaded explicitly below, which also covers the case where the row number
        // stays the same and the list would send no signal.
        const QSignalBlocker blocker(slotList);
        selectRow(row);
    }
    loadRuleEditor();
    refreshPreview();
    resetHint();
}

void LayoutEditorDialog::onAddSlot()
{
    const QString part = pickPartId();
    if (!part.isEmpty())
        addSlotForPart(part);
}

void LayoutEditorDialog::addSlotForPart(const QString &partId)
{
    addSlotForPart(partId, QRectF());
}

void LayoutEditorDialog::addSlotForPart(const QString &partId, const QRectF &rect)
{
    if (partId.isEmpty())
        return;
    const QList<tbl::Slot> before = working;
    tbl::Slot slot;
    slot.id = nextSlotId();
    slot.part = partId;
    // At the zone's bottom-right unless dropped somewhere: then anchored to
    // the nearest thirds, held where it was dropped.
    slot.rule.fx = 1.0;
    slot.rule.fy = 1.0;
    // A null rectangle means no drop position, so the slot keeps the corner set above. Otherwise
    // the fractions and offsets are worked out against the zone from the last refreshPreview.
    if (!rect.isNull())
        anchorToZoneThirds(slot.rule, rect, zone, metricsFor(partId));
    working << slot;
    rebuildSlotList();
    selectRow(int(working.size()) - 1);
    refreshPreview();
    pushSlotsEdit(before, tr("Add Slot"), -1, QString());
}

QString LayoutEditorDialog::pickPartId()
{
    if (!documentSource)
        return {};
    // Every asset may be a part; the pills start at the parts.
    LibraryPickerDialog picker({documentSource}, QStringLiteral("asset"), tr("Choose Part"), this);
    picker.enableTypeFilter(QStringLiteral("title-block-part"));
    if (picker.exec() != QDialog::Accepted)
        return {};
    const QString id = picker.selectedItemId();
    // The id is returned only if the document's source can find the asset. A cancelled picker and
    // an unknown id both come back as an empty string, which callers take as no choice.
    return !id.isEmpty() && documentSource->assetById(id) ? id : QString();
}

void LayoutEditorDialog::onPickPart()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const QString part = pickPartId();
    if (part.isEmpty())
        return;
    const QList<tbl::Slot> before = working;
    working[row].part = part;
    partLabel->setText(partName(part));
    rebuildSlotList();
    refreshPreview();
    pushSlotsEdit(before, tr("Choose Part"), -1, QString());
    resetHint();
}

void LayoutEditorDialog::onRemoveSlot()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const QList<tbl::Slot> before = working;
    working.removeAt(row);
    rebuildSlotList();
    {
        // Removing row 1 of 3 leaves row 1 current with a different slot in it. The list would not
        // report that as a change, so signals are blocked and the form is reloaded by hand in
        // every case.
        const QSignalBlocker blocker(slotList);
        selectRow(working.isEmpty() ? -1 : std::min(row, int(working.size()) - 1));
    }
    loadRuleEditor();
    refreshPreview();
    pushSlotsEdit(before, tr("Remove Slot"), -1, QString());
    resetHint();
}

// Swaps the selected slot with a neighbour. Order matters because a slot is offered only the slots
// above it as references; the swap itself rewrites no rule.
void LayoutEditorDialog::moveSelected(int delta)
{
    const int row = currentRow();
    const int target = row + delta;
    // The row is tested on its own because no selection plus a move down gives -1 + 1 = 0, which
    // looks like a valid target.
    if (row < 0 || target < 0 || target >= working.size())
        return;
    const QList<tbl::Slot> before = working;
    working.swapItemsAt(row, target);
    rebuildSlotList();
    selectRow(target);
    refreshPreview();
    pushSlotsEdit(before, tr("Reorder Slots"), -1, QString());
}

void LayoutEditorDialog::onMoveUp()
{
    moveSelected(-1);
}

void LayoutEditorDialog::onMoveDown()
{
    moveSelected(1);
}

// --- part facts

LayoutEditorDialog::PartInfo LayoutEditorDialog::partInfo(const QString &partId)
{
    // Parts that were not found are cached too, with `exists` left unset. An entry lasts until
    // onPartOriginChanged removes it or save empties the cache, so code that changes a part has to
    // drop its entry.
    auto cached = partCache.constFind(partId);
    if (cached != partCache.constEnd())
        return *cached;
    PartInfo info;
    const Asset *asset = documentSource && !partId.isEmpty() ? documentSource->assetById(partId) : nullptr;
    if (asset) {
        info.exists = true;
        info.name = asset->name();
        info.metrics = TitleBlockInstance::metricsForAsset(asset);
        info.previewEntries = buildAssetPreviewEntries(asset);
        for (const AssetPreviewEntry &entry : std::as_const(info.previewEntries))
            info.bounds = info.bounds.isNull() ? entry.path.boundingRect() : info.bounds.united(entry.path.boundingRect());
    }
    partCache.insert(partId, info);
    return info;
}

// Tells whether a part can stretch in one direction. A pending entry replaces both of the part's
// own flags; its first value is across and its second is down.
bool LayoutEditorDialog::partStretches(const QString &partId, bool across)
{
    if (partId.isEmpty())
        return false;
    auto pending = pendingStretch.constFind(partId);
    if (pending != pendingStretch.constEnd())
        return across ? pending->first : pending->second;
    const tbl::PartMetrics m = partInfo(partId).metrics;
    return across ? m.stretchH : m.stretchV;
}

// Lays the pending stretch over a copy of the cached metrics, so the preview behaves as if it were
// already saved while the cache keeps the part's own values.
tbl::PartMetrics LayoutEditorDialog::metricsFor(const QString &partId)
{
    tbl::PartMetrics m = partInfo(partId).metrics;
    auto pending = pendingStretch.constFind(partId);
    if (pending != pendingStretch.constEnd()) {
        m.stretchH = pending->first;
        m.stretchV = pending->second;
    }
    return m;
}

QString LayoutEditorDialog::partName(const QString &partId)
{
    return partId.isEmpty() ? QString() : partInfo(partId).name;
}

void LayoutEditorDialog::onPartOriginChanged()
{
    const int row = currentRow();
    // The cached metrics hold the old origin. Dropping the entry makes the refresh below read the
    // part again, which moves every slot that shows it.
    if (row >= 0)
        partCache.remove(working.at(row).part);
    refreshPreview();
    resetHint();
}

// --- preview and dirty state

void LayoutEditorDialog::refreshPreview()
{
    // A local object used to turn size and orientation into millimetres; it is not added to the
    // document.
    PaperProperties paper;
    paper.setPaperSize(paperCombo->currentData().toInt());
    paper.setOrientation(orientationCombo->currentData().toInt());
    sheet = QRectF(0.0, 0.0, paper.widthMm(), paper.heightMm());
    zone = QRectF(kZoneInsetMm, kZoneInsetMm, sheet.width() - 2 * kZoneInsetMm, sheet.height() - 2 * kZoneInsetMm);
    // One entry per slot in the same order as `working`, also for slots without a part, because
    // keepPlacement looks up both metrics and placements by row.
    metrics.clear();
    for (const tbl::Slot &slot : std::as_const(working))
        metrics << metricsFor(slot.part);
    // From here on `resolved` matches `working`. Code that changes a rule and wants the old
    // position has to read it before this runs again.
    resolved = tbl::resolveLayout(zone, working, metrics);
    canvas->update();
    if (!resolved.warnings.isEmpty()) {
        QStringList messages;
        for (const tbl::Warning &warning : std::as_const(resolved.warnings))
            messages << warning.message;
        warningsLabel->setText(messages.join(QLatin1Char('\n')));
        warningsLabel->setStyleSheet(
            QStringLiteral("color: %1;").arg(UiTheme::rgba(ThemeManager::instance().palette().warning)));
    } else {
        warningsLabel->clear();
        warningsLabel->setStyleSheet(QString());
    }
    updateDirty();
}

// Any pending stretch counts as a change on its own, since it still has to be written to a part
// even when the slots are back at the baseline.
bool LayoutEditorDialog::isDirty() const
{
    return nameEdit->text() != baselineName || tbl::serializeSlots(working) != baselineSlots
           || !pendingStretch.isEmpty();
}

void LayoutEditorDialog::updateDirty()
{
    const QString pending = tr("Changes not applied yet.");
    if (!isDirty()) {
        applyButton->setEnabled(false);
        // Only the pending message is cleared, so a note about the last save stays readable while
        // nothing has changed since.
        if (statusLabel->text() == pending)
            statusLabel->clear();
        return;
    }
    applyButton->setEnabled(editedLayout != nullptr);
    statusLabel->setText(pending);
}

// --- saving

void LayoutEditorDialog::save()
{
    int updated = 0;
    if (editedLayout && document) {
        // If a transaction is already open the changes join it, and whoever opened it commits it.
        // Only a step opened here is committed here.
        const bool ownStep = !document->hasActiveTransaction();
        if (ownStep)
            document->openTransaction(QStringLiteral("Edit Title Block Layout"));
        editedLayout->setName(nameEdit->text());
        editedLayout->setSlots(working);
        for (auto it = pendingStretch.cbegin(); it != pendingStretch.cend(); ++it) {
            Asset *asset = documentSource ? documentSource->assetById(it.key()) : nullptr;
            // A part can be gone from the document by now; its pending entry is then skipped and
            // the others are still written.
            if (!asset)
                continue;
            const bool enabled = it->first || it->second;
            // Values are set only where they differ, which avoids needless changes to parts that
            // already have them.
            if (asset->stretchEnabled() != enabled)
                asset->setStretchEnabled(enabled);
            if (enabled) {
                // The axis is 0 for across, 1 for down and 2 for both. A pending pair of true and
                // false therefore gives 0, and false and true gives 1.
                const int axis = it->first && it->second ? 2 : (it->first ? 0 : 1);
                if (asset->stretchAxis() != axis)
                    asset->setStretchAxis(axis);
            }
        }
        // The sheets follow inside the same step, so undoing it takes their
        // regenerated title blocks back too.
        updated = reapplyToSheets();
        if (ownStep)
            document->commitTransaction();
        // The parts now carry these settings, so both copies of the pending state are emptied
        // together. The cache goes too, because its metrics were read before the parts changed.
        pendingStretch.clear();
        stretchAtTop.clear();
        partCache.clear();
        // The baselines must move before refreshPreview below, which ends in updateDirty and would
        // otherwise report the saved changes as still pending.
        baselineName = nameEdit->text();
        baselineSlots = tbl::serializeSlots(working);
    }
    emit layoutSaved(editedLayout.data());
    refreshPreview();
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    if (updated < 1)
        statusLabel->setText(tr("Saved at %1. No sheet uses this layout yet \u2014 pick it in the Title Block window "
                                "and Apply to Current Sheet.")
                                 .arg(time));
    else
        statusLabel->setText(tr("Applied at %1 \u2014 updated %2 sheet%3 using this layout.")
                                 .arg(time)
                                 .arg(updated)
                                 .arg(updated == 1 ? QString() : QStringLiteral("s")));
}

void LayoutEditorDialog::onAccept()
{
    save();
    accept();
}

// Regenerates the title block on each sheet whose layout link points to the edited layout and
// returns how many there were. It runs inside the transaction opened by save, after the layout and
// parts have been written.
int LayoutEditorDialog::reapplyToSheets()
{
    if (!document || !editedLayout)
        return 0;
    QString fileName;
    // The file name comes from the path set on the parent's top-level window. Without a parent it
    // stays empty and the sheets are still updated.
    if (QWidget *host = parentWidget() ? parentWidget()->window() : nullptr)
        fileName = QFileInfo(host->windowFilePath()).fileName();
    int count = 0;
    for (PaperProperties *paper : PaperProperties::all(document)) {
        if (paper->titleBlockLayout().linkedObject() != editedLayout.data())
            continue;
        syncSheetTitleBlock(document, paper, fileName);
        ++count;
    }
    return count;
}

// --- the rule form

void LayoutEditorDialog::setRowVisible(QWidget *field, bool visible)
{
    ruleForm->setRowVisible(field, visible);
}

// Refills the reference combos for the current row. Only slots above it are offered: with A, B and
// C, the third slot can choose A or B. Without a selection just the sheet remains.
void LayoutEditorDialog::refreshReferenceCombos()
{
    const int row = currentRow();
    const bool anchorsToSlot = row >= 0 && working.at(row).rule.mode == 1;
    for (QComboBox *combo : {anchorCombo, hStartCombo, hEndCombo, vStartCombo, vEndCombo}) {
        const QSignalBlocker blocker(combo);
        combo->clear();
        // In slot mode the anchor combo leaves out the sheet, because anchoring to the sheet is a
        // mode of its own in the rule combo. The four span combos keep it in every mode.
        if (combo != anchorCombo || !anchorsToSlot)
            combo->addItem(tr("Sheet"), QString());
        for (int i = 0; i < row; ++i)
            combo->addItem(tr("Slot %1").arg(working.at(i).id), working.at(i).id);
    }
}

// Copies the selected slot's rule into the form, or disables and empties the form when nothing is
// selected.
void LayoutEditorDialog::loadRuleEditor()
{
    // While this is set onRuleEdited returns at once. Without it each setter below would write
    // back half-loaded and rounded values: a fraction of one third shows as 33.3 % and would
    // return as 0.333.
    loading = true;
    refreshReferenceCombos();
    const int row = currentRow();
    const bool selected = row >= 0;
    for (QWidget *control : std::initializer_list<QWidget *>{changeButton, ruleCombo, anchorCombo, atCombo, acrossSpin,
                                                             downSpin, offXSpin, offYSpin, fillAcrossBox, fillDownBox,
                                                             hStartCombo, hStartEdge, hEndCombo, hEndEdge, vStartCombo,
                                                             vStartEdge, vEndCombo, vEndEdge})
        control->setEnabled(selected);
    removeButton->setEnabled(selected);
    upButton->setEnabled(selected && row > 0);
    downButton->setEnabled(selected && row < working.size() - 1);
    // The first slot has nothing above it to anchor to, so that entry is greyed out. onRuleEdited
    // checks for row 0 as well.
    if (auto *model = qobject_cast<QStandardItemModel *>(ruleCombo->model()))
        if (QStandardItem *item = model->item(1))
            item->setEnabled(selected && row > 0);
    if (selected) {
        const tbl::Slot &slot = working.at(row);
        const tbl::SlotRule &rule = slot.rule;
        ruleGroup->setTitle(tr("Slot %1").arg(slot.id));
        partLabel->setText(slot.part.isEmpty() ? tr("(no part)") : partName(slot.part));
        Asset *asset = documentSource && !slot.part.isEmpty() ? documentSource->assetById(slot.part) : nullptr;
        originWidget->setTarget(asset ? document.data() : nullptr, asset);
        setRowVisible(originWidget, asset != nullptr);
        // An unknown mode is not found and gives -1, which is raised to the first entry.
        ruleCombo->setCurrentIndex(std::max(0, ruleCombo->findData(rule.mode)));
        selectRef(anchorCombo, rule.anchorRef);
        const int preset = presetIndex(rule.fx, rule.fy);
        atCombo->setCurrentIndex(preset >= 0 ? preset : kAnchorCount);
        acrossSpin->setValue(rule.fx * 100.0);
        downSpin->setValue(rule.fy * 100.0);
        offXSpin->setValue(rule.offX);
        offYSpin->setValue(rule.offY);
        fillAcrossBox->setChecked(rule.mode == 2 && rule.fillH);
        fillDownBox->setChecked(rule.mode == 2 && rule.fillV);
        selectRef(hStartCombo, rule.hStart);
        selectRef(hEndCombo, rule.hEnd);
        selectRef(vStartCombo, rule.vStart);
        selectRef(vEndCombo, rule.vEnd);
        hStartEdge->setCurrentIndex(edgeIndex(rule.hStartE));
        hEndEdge->setCurrentIndex(edgeIndex(rule.hEndE));
        vStartEdge->setCurrentIndex(edgeIndex(rule.vStartE));
        vEndEdge->setCurrentIndex(edgeIndex(rule.vEndE));
        // Has to come after the At combo is set, since the visibility of the custom row is read
        // from that combo and not from the rule.
        updateFormVisibility(rule, row);
    } else {
        ruleGroup->setTitle(tr("Slot"));
        partLabel->setText(tr("(no part)"));
        originWidget->setTarget(nullptr, nullptr);
        setRowVisible(originWidget, false);
        updateFormVisibility(tbl::SlotRule(), -1);
    }
    loading = false;
}

// Shows only the rows the rule uses. The mode decides between anchor and span rows; with no
// selection all of them are hidden.
void LayoutEditorDialog::updateFormVisibility(const tbl::SlotRule &rule, int row)
{
    const bool custom = atCombo->currentIndex() == atCombo->count() - 1;
    bool anchor = false;
    bool at = false;
    bool across = false;
    bool down = false;
    QString atLabel = tr("At:");
    if (row >= 0) {
        if (rule.mode == 0) {
            at = true;
        } else if (rule.mode == 1) {
            anchor = at = true;
        } else if (rule.fillH && rule.fillV) {
            across = down = true;
        } else {
            // A part that fills in one direction still needs an anchor for the other. Filling
            // across leaves its height to be set, so the At row is relabelled to say which
            // direction it controls.
            anchor = row > 0;
            at = true;
            across = rule.fillH;
            down = rule.fillV;
            if (rule.fillH)
                atLabel = tr("Height at:");
            else if (rule.fillV)
                atLabel = tr("Width at:");
        }
    }
    setRowVisible(anchorCombo, anchor);
    setRowVisible(atCombo, at);
    setRowVisible(customRow, at && custom);
    setRowVisible(hStartRow, across);
    setRowVisible(hEndRow, across);
    setRowVisible(vStartRow, down);
    setRowVisible(vEndRow, down);
    if (auto *label = qobject_cast<QLabel *>(ruleForm->labelForField(atCombo)))
        label->setText(atLabel);
}

// Rewrites the offsets so that the slot stays where it is after its anchor has changed. It relies
// on `resolved` still describing the layout before the edit, so it must run before refreshPreview.
// If the slot or its new target was not placed, the offsets are left alone.
void LayoutEditorDialog::keepPlacement(int row, tbl::SlotRule &rule)
{
    if (row < 0 || row >= resolved.placements.size() || row >= metrics.size())
        return;
    const tbl::PlacedSlot &placed = resolved.placements.at(row);
    if (!placed.placed)
        return;
    QRectF target = zone;
    if (rule.anchorRef.kind != 0) {
        const auto found = std::find_if(resolved.placements.cbegin(), resolved.placements.cend(),
                                        [&rule](const tbl::PlacedSlot &p) {
                                            return p.placed && p.id == rule.anchorRef.slot;
                                        });
        if (found == resolved.placements.cend())
            return;
        target = found->rect;
    }
    const tbl::PartMetrics &m = metrics.at(row);
    // The left edge is target point plus offset minus part origin, solved here for the offset.
    // With a zone from 10 and 400 wide, fraction 1, origin 60 and a left edge at 300, the offset
    // is 300 - (10 + 400 - 60) = -50.
    rule.offX = roundMicro(placed.rect.left() - (target.left() + target.width() * rule.fx - m.originX));
    rule.offY = roundMicro(placed.rect.top() - (target.top() + target.height() * rule.fy - m.originY));
}

// Makes a part stretchable in the directions its slot now fills. The change is only noted in
// `pendingStretch` and reaches the part in save. Slots that do not fill, or whose part is missing,
// are ignored.
void LayoutEditorDialog::ensureStretchForFill(int row)
{
    if (row < 0 || row >= working.size())
        return;
    const tbl::Slot &slot = working.at(row);
    if (slot.rule.mode != 2 || slot.part.isEmpty() || !partInfo(slot.part).exists)
        return;
    const bool across = partStretches(slot.part, true);
    const bool down = partStretches(slot.part, false);
    const bool addAcross = slot.rule.fillH && !across;
    const bool addDown = slot.rule.fillV && !down;
    if (!addAcross && !addDown)
        return;
    // Directions are only added. A part that stretches down and is now filled across gets true for
    // both, so other slots that rely on the old direction keep working.
    pendingStretch.insert(slot.part, qMakePair(across || slot.rule.fillH, down || slot.rule.fillV));
    refreshPreview();
    const QString how = addAcross && addDown ? tr("both ways") : (addAcross ? tr("across") : tr("down"));
    // Both values go into one arg() call, which replaces the markers in a single pass; a part name
    // that itself contains %2 is left as it is.
    setHint(tr("\u201c%1\u201d will now stretch %2 \u2014 saved to the part when you Apply.")
                .arg(partName(slot.part), how));
}

// Handles every control of the rule form. The sender decides which fields of the rule are updated;
// the rest of the rule is kept, then form, preview and undo stack follow.
void LayoutEditorDialog::onRuleEdited()
{
    const int row = currentRow();
    if (loading || row < 0)
        return;
    QObject *control = sender();
    // The copy shares its data with `working` until the non-const access on the next line detaches
    // it, so `before` keeps the old rule.
    const QList<tbl::Slot> before = working;
    tbl::SlotRule &rule = working[row].rule;
    bool reload = true;
    if (control == ruleCombo) {
        const int mode = ruleCombo->currentData().toInt();
        if (mode == 1) {
            if (row == 0) {
                // Nothing has been changed yet, so reloading just puts the combo back to the
                // stored mode.
                loadRuleEditor();
                return;
            }
            rule.mode = 1;
            rule.fillH = rule.fillV = false;
            // A reference that already names a slot above is kept. Otherwise the slot directly
            // above is taken, which exists because row 0 has returned already.
            const bool namesAbove = rule.anchorRef.kind != 0
                                    && std::any_of(working.cbegin(), working.cbegin() + row,
                                                   [&rule](const tbl::Slot &s) { return s.id == rule.anchorRef.slot; });
            if (!namesAbove)
                rule.anchorRef = tbl::Ref{1, working.at(row - 1).id};
            keepPlacement(row, rule);
        } else if (mode == 0) {
            rule.mode = 0;
            rule.anchorRef = tbl::Ref();
            rule.fillH = rule.fillV = false;
            keepPlacement(row, rule);
        } else {
            rule.mode = 2;
            // A fill needs at least one direction. Down is chosen only for a part that stretches
            // down and not across; in other cases, including a slot without a part, it starts with
            // across.
            if (!rule.fillH && !rule.fillV) {
                const QString &part = working.at(row).part;
                if (!part.isEmpty() && partStretches(part, false) && !partStretches(part, true))
                    rule.fillV = true;
                else
                    rule.fillH = true;
            }
        }
    } else if (control == fillAcrossBox || control == fillDownBox) {
        if (fillAcrossBox->isChecked() || fillDownBox->isChecked()) {
            rule.mode = 2;
            rule.fillH = fillAcrossBox->isChecked();
            rule.fillV = fillDownBox->isChecked();
        } else if (rule.mode == 2) {
            // With both boxes cleared the rule returns to plain anchoring, to the slot it still
            // refers to or else to the sheet, and keeps its current position.
            rule.mode = rule.anchorRef.kind != 0 ? 1 : 0;
            rule.fillH = rule.fillV = false;
            keepPlacement(row, rule);
        }
    } else if (control == anchorCombo) {
        rule.anchorRef = readRef(anchorCombo);
        // Choosing a new target puts the part's origin exactly on the chosen point. The old offset
        // was measured from another place and would have no meaning here.
        rule.offX = rule.offY = 0.0;
    } else if (control == atCombo) {
        const int index = atCombo->currentIndex();
        if (index >= 0 && index < kAnchorCount) {
            rule.fx = kAnchors[index].fx;
            rule.fy = kAnchors[index].fy;
            rule.offX = rule.offY = 0.0;
        } else {
            // Choosing Custom only reveals the percentage fields. The rule still holds the
            // preset's fractions, so a reload would match that preset and switch the combo
            // straight back.
            updateFormVisibility(rule, row);
            reload = false;
        }
    } else if (control == acrossSpin || control == downSpin) {
        rule.fx = acrossSpin->value() / 100.0;
        rule.fy = downSpin->value() / 100.0;
        // No reload while a number is being entered: it would rewrite the field under the cursor
        // and turn Custom into a preset as soon as the values happened to match one, for example
        // at 50 and 50.
        reload = false;
    } else if (control == offXSpin || control == offYSpin) {
        rule.offX = offXSpin->value();
        rule.offY = offYSpin->value();
        reload = false;
    } else {
        // What remains are the eight span combos. They are read as a group, which is harmless for
        // those that did not change because the form was loaded from the same rule.
        rule.hStart = readRef(hStartCombo);
        rule.hStartE = hStartEdge->currentIndex();
        rule.hEnd = readRef(hEndCombo);
        rule.hEndE = hEndEdge->currentIndex();
        rule.vStart = readRef(vStartCombo);
        rule.vStartE = vStartEdge->currentIndex();
        rule.vEnd = readRef(vEndCombo);
        rule.vEndE = vEndEdge->currentIndex();
    }
    if (reload) {
        loadRuleEditor();
        if (QListWidgetItem *item = slotList->item(row))
            item->setToolTip(ruleSummary(row));
    }
    refreshPreview();
    resetHint();
    // Comes after resetHint so its message is not overwritten, and before the push so that the
    // rule and the stretch it needs are undone together.
    ensureStretchForFill(row);
    // Edits that end where they started leave no undo step. The slot's id is the merge key, which
    // keeps changes to different slots apart.
    if (working != before || pendingStretch != stretchAtTop)
        pushSlotsEdit(before, tr("Edit Slot Rule"), 1, working.at(row).id);
}

// Describes a rule in one sentence for tooltips and the hint line. Fill spans come first, then the
// anchor point unless both directions are filled, then any offset.
QString LayoutEditorDialog::ruleSummary(int row) const
{
    if (row < 0 || row >= working.size())
        return {};
    const tbl::Slot &slot = working.at(row);
    const tbl::SlotRule &rule = slot.rule;
    QStringList clauses;
    const bool fills = rule.mode == 2;
    if (fills && rule.fillH)
        clauses << tr("stretches across from %1 to %2")
                       .arg(describeEdge(rule.hStart, rule.hStartE, true), describeEdge(rule.hEnd, rule.hEndE, true));
    if (fills && rule.fillV)
        clauses << tr("stretches down from %1 to %2")
                       .arg(describeEdge(rule.vStart, rule.vStartE, false), describeEdge(rule.vEnd, rule.vEndE, false));
    if (!(fills && rule.fillH && rule.fillV)) {
        QString point;
        if (isPresetFraction(rule.fx) && isPresetFraction(rule.fy)) {
            const int column = int(std::lround(rule.fx * 2.0));
            const int line = int(std::lround(rule.fy * 2.0));
            point = QString::fromLatin1(kAnchors[line * 3 + column].name).toLower();
        } else {
            // Percentages are rounded to one decimal: a fraction of 0.3333 becomes 333 after
            // scaling and rounding, then 33.3.
            point = tr("%1% across, %2% down")
                        .arg(shortest(std::round(rule.fx * 1000.0) / 10.0), shortest(std::round(rule.fy * 1000.0) / 10.0));
        }
        const QString target = rule.anchorRef.kind != 0 ? tr("slot %1").arg(rule.anchorRef.slot) : tr("the sheet");
        clauses << tr("origin at %1 of %2").arg(point, target);
    }
    QString text = tr("Slot %1: %2").arg(slot.id, clauses.join(QStringLiteral("; ")));
    // Offsets below a billionth of a millimetre are treated as zero, so arithmetic residue does
    // not show up in the text.
    if (std::abs(rule.offX) > 1e-9 || std::abs(rule.offY) > 1e-9)
        text += tr(", offset %1, %2 mm").arg(shortest(rule.offX), shortest(rule.offY));
    return text + QLatin1Char('.');
}

} // namespace VRO
