/*
 * Builds a modal dialog in which the user settles each conflict of a MergeResult by keeping the
 * current value or taking the incoming one, while the canvas shows the outcome. The preview is a
 * real edit: applyPreview() changes the current document through MergeEngine::apply() as one undo
 * step, and revertPreview() takes that step back before the next preview and before accept() or
 * reject() closes the dialog. Choices are stored in the decided and takeIncoming flags of merge,
 * and each change passes through onDecisionChanged(), which renews the preview, the detail page,
 * the lists and the Merge button. Accepting leaves the choices in merge and the document as it was
 * before the preview.
 */
#include "exchange/merge/MergeReviewDialog.h"

#include "exchange/merge/AttributePresentation.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/GradientSpec.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace VRO {

MergePreviewCanvas::~MergePreviewCanvas() = default;

namespace {

// Holds the position of a conflict in merge.diffs on its list row. The rows move between two
// lists, so a row number could not identify the conflict, while the order of merge.diffs is not
// changed here.
constexpr int kIndexRole = Qt::UserRole + 1;

const char *const kSwitchStyle =
    "QPushButton{padding:4px 14px;border:1px solid palette(mid);background:palette(button);}"
    "QPushButton:checked{background:palette(highlight);color:palette(highlighted-text);"
    "border:1px solid palette(highlight);}";
const char *const kPreviewStyle =
    "QPushButton{padding:12px 37px;border:1px solid palette(mid);background:palette(button);}"
    "QPushButton:checked{background:palette(highlight);color:palette(highlighted-text);"
    "border:1px solid palette(highlight);}";
const char *const kListStyle = "QListWidget{background:transparent;border:none;}";

// The alphas go in as border first (%5) and background second (%6), the reverse of the parameter
// order. Each arg() call fills the lowest marker left, and the colour markers %2 to %4 occur
// twice, so one call fills both places. QString::number() writes a decimal point in any locale, as
// the style sheet syntax needs.
QString sectionStyle(QLatin1String name, int r, int g, int b, double backgroundAlpha, double borderAlpha)
{
    return QStringLiteral("QFrame#%1{border:2px solid rgba(%2,%3,%4,%5);border-radius:6px;"
                          "background-color:rgba(%2,%3,%4,%6);}")
        .arg(name)
        .arg(r)
        .arg(g)
        .arg(b)
        .arg(QString::number(borderAlpha, 'f', 2), QString::number(backgroundAlpha, 'f', 2));
}

// Creates a tinted frame and hands its heading and list back through the reference parameters; the
// frame owns both. The object name has to match the one in the style's QFrame#name selector:
// QLabel and QListWidget derive from QFrame too, so a selector without the name would draw the
// border around them as well.
QFrame *decisionBox(QLatin1String name, int r, int g, int b, QLabel *&heading, QListWidget *&list, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground, true);
    // These alphas are the resting look that pulseTick() returns to, so the two places have to be
    // changed together.
    box->setStyleSheet(sectionStyle(name, r, g, b, 0.13, 0.85));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(4);
    heading = new QLabel(box);
    heading->setObjectName(QStringLiteral("vro-form-label"));
    list = new QListWidget(box);
    list->setStyleSheet(QLatin1String(kListStyle));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(heading);
    layout->addWidget(list, 1);
    return box;
}

// Reads a colour stored as an ARGB number. On a missing, null or non-numeric value it returns
// false and leaves colour untouched, so a caller can preset a fallback.
bool colourIn(const QMap<QString, QVariant> &attributes, const QString &key, QColor &colour)
{
    const auto found = attributes.constFind(key);
    if (found == attributes.constEnd() || !found->isValid() || found->isNull())
        return false;
    bool ok = false;
    // Read as 64 bits because an opaque colour such as 0xFF000000 (4278190080) exceeds the range
    // of a signed int. The cast below also accepts the same bits stored as a negative number:
    // -16777216 becomes 0xFF000000, opaque black.
    const qlonglong value = found->toLongLong(&ok);
    if (!ok)
        return false;
    // fromRgba() keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
    colour = QColor::fromRgba(quint32(value));
    return true;
}

// A united rectangle that an empty one gives way to.
void grow(QRectF &rect, const QRectF &more)
{
    if (rect.width() == 0 && rect.height() == 0)
        rect = more;
    else
        rect = rect.united(more);
}

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::Bold);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

} // namespace

MergeReviewDialog::MergeReviewDialog(Document *currentDocument, Document *incomingDocument, MergeResult result,
                                     MergePreviewCanvas *previewCanvas, QWidget *parent)
    : ThemedDialog(parent), current(currentDocument), incoming(incomingDocument), merge(std::move(result)),
      canvas(previewCanvas)
{
    setWindowTitle(tr("Merge from File"));
    setModal(true);
    resize(880, 620);

    // Copies an object's attributes and bounds by id. A null object, the side that lacks it, is
    // skipped, and so is a rectangle with no width or no height, so a missing entry in the bounds
    // maps means there is nothing to frame.
    auto snapshot = [](const ObjectDiff &record, const DocumentObject *object, auto &snapshots, auto &bounds) {
        if (!object)
            return;
        snapshots.insert(record.id, object->attributesToVariantMap());
        if (auto *scene = dynamic_cast<const SceneObject *>(object)) {
            const QRectF rect = scene->worldBounds();
            if (rect.width() > 0 && rect.height() > 0)
                bounds.insert(record.id, rect);
        }
    };
    // This has to run before the first applyPreview(): the preview edits the current document's
    // objects in place, and a later snapshot would show merged values under the "Current" heading.
    for (const ObjectDiff &record : merge.diffs) {
        snapshot(record, record.currentObject, currentSnapshots, currentBounds);
        snapshot(record, record.incomingObject, incomingSnapshots, incomingBounds);
    }

    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("vro-section-header"));
    summary->setWordWrap(true);
    auto *previewLabel = new QLabel(tr("Preview"), this);
    previewLabel->setObjectName(QStringLiteral("vro-section-header"));
    previewLabel->setAlignment(Qt::AlignHCenter);

    auto *previewRow = new QHBoxLayout;
    previewRow->setSpacing(0);
    previewRow->addStretch();
    previewGroup = new QButtonGroup(this);
    previewGroup->setExclusive(true);
    // The position in this array becomes the button id, which the idClicked handler casts straight
    // to PreviewMode, so the order here has to follow that enum's values.
    const struct
    {
        QString text;
        QString tip;
    } modes[] = {
        {tr("Current"), tr("Show your active document exactly as it is now.")},
        {tr("Choices"), tr("Show the result of your per-field choices (the merge outcome).")},
        {tr("Merged"), tr("Show everything taken from the incoming file.")},
    };
    for (int id = 0; id < 3; ++id) {
        auto *button = new QPushButton(modes[id].text, this);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(51);
        QFont font = button->font();
        font.setPointSizeF(font.pointSizeF() * 1.45);
        font.setWeight(QFont::Bold);
        button->setFont(font);
        button->setStyleSheet(QLatin1String(kPreviewStyle));
        button->setToolTip(modes[id].tip);
        button->setChecked(id == Choices);
        previewGroup->addButton(button, id);
        previewRow->addWidget(button);
    }
    previewRow->addStretch();

    decidedBox = decisionBox(QLatin1String("vro-merge-decided"), 90, 200, 130, decidedHeading, decidedList, this);
    undecidedBox =
        decisionBox(QLatin1String("vro-merge-undecided"), 225, 95, 95, undecidedHeading, undecidedList, this);

    auto *addedBox = new QFrame(this);
    auto *addedLayout = new QVBoxLayout(addedBox);
    addedLayout->setContentsMargins(8, 6, 8, 6);
    addedLayout->setSpacing(4);
    auto *addedLabel = new QLabel(tr("Added / Kept (no action needed)"), addedBox);
    addedLabel->setObjectName(QStringLiteral("vro-small-label"));
    addedKeptList = new QListWidget(addedBox);
    addedKeptList->setStyleSheet(QLatin1String(kListStyle));
    // These rows are for reading alone: they carry no kIndexRole data and cannot be selected, so
    // they never reach onConflictRowSelected().
    addedKeptList->setSelectionMode(QAbstractItemView::NoSelection);
    addedKeptList->setFocusPolicy(Qt::NoFocus);
    addedKeptList->setMaximumHeight(110);
    addedLayout->addWidget(addedLabel);
    addedLayout->addWidget(addedKeptList);

    auto *leftColumn = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(leftColumn);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(8);
    leftLayout->addWidget(decidedBox, 1);
    leftLayout->addWidget(undecidedBox, 1);
    leftLayout->addWidget(addedBox, 0);
    leftColumn->setMinimumWidth(300);

    detailStack = new QStackedWidget(this);
    // Has to be the first page added, because clearDetail() returns to it as index 0.
    auto *placeholder = new QLabel(tr("Select a conflict on the left to resolve it."), detailStack);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setWordWrap(true);
    detailStack->addWidget(placeholder);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(leftColumn);
    splitter->addWidget(detailStack);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *autoResolve = buttons->addButton(tr("Auto-resolve by time"), QDialogButtonBox::ActionRole);
    autoResolve->setToolTip(tr("Decide each still-undecided attribute by its own edit time: take whichever side "
                               "changed it more recently. Choices you've already made are left untouched."));
    mergeButton = buttons->addButton(tr("Merge"), QDialogButtonBox::AcceptRole);
    // With autoDefault off here and Cancel as the default button, pressing Enter does not start
    // the merge by accident.
    mergeButton->setAutoDefault(false);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setDefault(true);

    connect(buttons, &QDialogButtonBox::accepted, this, &MergeReviewDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MergeReviewDialog::reject);
    connect(autoResolve, &QPushButton::clicked, this, &MergeReviewDialog::onAutoResolveByTime);
    connect(decidedList, &QListWidget::itemSelectionChanged, this, [this] { onConflictRowSelected(decidedList); });
    connect(undecidedList, &QListWidget::itemSelectionChanged, this,
            [this] { onConflictRowSelected(undecidedList); });
    connect(previewGroup, &QButtonGroup::idClicked, this, [this](int id) { setPreviewMode(PreviewMode(id)); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(summary);
    layout->addWidget(previewLabel);
    layout->addLayout(previewRow);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);

    populate();
    // Opens the first undecided conflict, or the first decided one when none is undecided; with no
    // conflicts the placeholder stays. The handler is called by hand with the list's signals
    // blocked, so that it runs once whether or not setCurrentRow() would have triggered it.
    for (QListWidget *list : {undecidedList, decidedList}) {
        if (list->count() == 0)
            continue;
        const bool blocked = list->blockSignals(true);
        list->setCurrentRow(0);
        onConflictRowSelected(list);
        list->blockSignals(blocked);
        break;
    }
    updateMergeAppearance();
    applyPreview();
}

MergeReviewDialog::~MergeReviewDialog() = default;

// Rebuilds the three lists from merge. Signals of the two conflict lists stay blocked until the
// end, since clear() and the reselection would otherwise run onConflictRowSelected() on
// half-filled lists and replace the detail page.
void MergeReviewDialog::populate()
{
    summary->setText(tr("%1 added · %2 kept (only in this file) · %3 conflict(s)")
                         .arg(merge.addedCount())
                         .arg(merge.removedCount())
                         .arg(merge.conflictCount()));
    const bool decidedBlocked = decidedList->blockSignals(true);
    const bool undecidedBlocked = undecidedList->blockSignals(true);
    decidedList->clear();
    undecidedList->clear();
    addedKeptList->clear();
    int decided = 0;
    int undecided = 0;
    for (int i = 0; i < merge.diffs.size(); ++i) {
        const ObjectDiff &record = merge.diffs[i];
        if (record.kind != ObjectDiff::Conflict) {
            addedKeptList->addItem(QStringLiteral("%1: %2 (%3)")
                                       .arg(record.kind == ObjectDiff::Added ? tr("Added") : tr("Kept"),
                                            record.label, record.typeName));
            continue;
        }
        const bool done = diffAllDecided(record);
        auto *item = new QListWidgetItem(
            // One pass, so a label holding "%1" is shown as it is.
            tr("%1 (%2) — %3 change(s)")
                .arg(record.label, record.typeName, QString::number(record.deltas.size())),
            done ? decidedList : undecidedList);
        item->setData(kIndexRole, i);
        ++(done ? decided : undecided);
    }
    decidedHeading->setText(tr("Decided (%1)").arg(decided));
    undecidedHeading->setText(tr("Undecided (%1)").arg(undecided));
    // clear() dropped the selection, and the open conflict may have moved from one list to the
    // other after a decision, so it is found again by its index in merge.diffs.
    if (currentIndex >= 0)
        selectDiff(currentIndex);
    decidedList->blockSignals(decidedBlocked);
    undecidedList->blockSignals(undecidedBlocked);
}

// Serves both lists, which act as one selection: picking a row in one clears the other.
void MergeReviewDialog::onConflictRowSelected(QListWidget *list)
{
    QListWidgetItem *item = list->currentItem();
    // The selection signal also fires when a selection is cleared, and the current item can
    // outlive its selected state. Without this test such a change would reopen a conflict the user
    // has just left.
    if (!item || !item->isSelected())
        return;
    QListWidget *other = list == decidedList ? undecidedList : decidedList;
    // Blocked so that clearing the other list does not call this handler again from within itself.
    const bool blocked = other->blockSignals(true);
    other->clearSelection();
    other->setCurrentItem(nullptr);
    other->blockSignals(blocked);
    bool ok = false;
    const int index = item->data(kIndexRole).toInt(&ok);
    if (!ok)
        return;
    currentIndex = index;
    showDetailFor(index);
    frameDiff(index);
}

// Marks the row of a conflict without opening it: with signals blocked, neither the detail page
// nor the canvas view reacts. Both lists are searched because the conflict's decided state
// determines which one holds it; rows that don't match lose their selection.
void MergeReviewDialog::selectDiff(int index)
{
    for (QListWidget *list : {decidedList, undecidedList}) {
        const bool blocked = list->blockSignals(true);
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem *item = list->item(row);
            // In single-selection mode, making an item current selects it as well.
            if (item->data(kIndexRole).toInt() == index)
                list->setCurrentItem(item);
            else
                item->setSelected(false);
        }
        list->blockSignals(blocked);
    }
}

// Sets all deltas of one object to the same side, replacing earlier choices made for single
// attributes. For an added or kept object the delta list is empty, so no flag changes.
void MergeReviewDialog::setObjectDecision(int index, bool takeIncoming)
{
    if (index < 0 || index >= merge.diffs.size())
        return;
    for (AttributeDelta &delta : merge.diffs[index].deltas) {
        delta.decided = true;
        delta.takeIncoming = takeIncoming;
    }
    onDecisionChanged();
}

// Takes positions within the object's delta list, so one call can decide a single attribute or a
// whole Stroke or Fill group. Positions out of range are skipped, and the refresh runs once after
// the loop, not once per delta.
void MergeReviewDialog::setAttributeDecision(int index, const QList<int> &deltas, bool takeIncoming)
{
    if (index < 0 || index >= merge.diffs.size())
        return;
    QList<AttributeDelta> &all = merge.diffs[index].deltas;
    for (int d : deltas) {
        if (d < 0 || d >= all.size())
            continue;
        all[d].decided = true;
        all[d].takeIncoming = takeIncoming;
    }
    onDecisionChanged();
}

void MergeReviewDialog::onAutoResolveByTime()
{
    for (ObjectDiff &record : merge.diffs) {
        if (record.kind != ObjectDiff::Conflict)
            continue;
        for (AttributeDelta &delta : record.deltas) {
            if (delta.decided)
                continue;
            delta.decided = true;
            // The incoming value wins only when strictly later; a tie keeps the current one.
            // Stamps 100 and 100 keep current, 0 (never changed) against 5 takes incoming, and 0
            // against 0 keeps current.
            delta.takeIncoming = delta.currentModifiedAt < delta.incomingModifiedAt;
        }
    }
    onDecisionChanged();
}

// Called after any change to the flags in merge. The detail page is rebuilt rather than patched,
// because one pick can alter several switches: deciding the whole object also sets each attribute
// row, and a single row can make the whole-object switch lose its mark.
void MergeReviewDialog::onDecisionChanged()
{
    refreshChoicesPreview();
    if (currentIndex >= 0)
        showDetailFor(currentIndex);
    populate();
    updateMergeAppearance();
}

void MergeReviewDialog::refreshChoicesPreview()
{
    // The other two modes don't depend on the choices, so redoing their preview would cost an undo
    // and an apply for the same picture.
    if (mode != Choices)
        return;
    applyPreview();
    // The preview was just undone and applied again, so the canvas selection is set anew from the
    // document as it now stands.
    if (currentIndex >= 0)
        frameDiff(currentIndex);
}

// Undoes the preview step, if there is one, and can be called repeatedly without effect. It relies
// on that step being the newest on the undo stack: any edit committed to the document while a
// preview is showing would be undone in its place.
void MergeReviewDialog::revertPreview()
{
    if (!previewApplied)
        return;
    previewApplied = false;
    if (!current)
        return;
    current->undo();
    // undo() moved the preview onto the redo side; left there, a later redo would bring the merge
    // back without the user having accepted it.
    current->clearRedos();
    // The preview raised the depth by one so that committing it dropped
    // none of the user's own steps; with it undone the stack fits again.
    if (savedUndoDepth >= 0)
        current->setMaxUndoDepth(savedUndoDepth);
    savedUndoDepth = -1;
}

// Replaces the preview with the one for the present mode. Reverting comes first because apply()
// would otherwise work on an already merged document, and a single undo could no longer bring back
// the user's state.
void MergeReviewDialog::applyPreview()
{
    revertPreview();
    if (!current || !incoming || mode == Current)
        return;
    // Read after revertPreview() has put the user's own limit back. With a limit of 20 this saves
    // 20 and sets 21; read before the revert it would save 21 and set 22, and the limit would
    // creep up with each preview.
    savedUndoDepth = current->maxUndoDepth();
    current->setMaxUndoDepth(savedUndoDepth + 1);
    int changes = 0;
    if (mode == Choices) {
        // A delta without takeIncoming leaves the current value in place, so a conflict not yet
        // decided previews as current unless its flag was already set. Objects that only the
        // incoming document has are added in this mode too.
        changes = MergeEngine::apply(current, incoming, merge);
    } else {
        // Works on a copy, since setting the flags on merge itself would overwrite the user's
        // picks.
        MergeResult everything = merge;
        everything.setAllTakeIncoming(true);
        changes = MergeEngine::apply(current, incoming, everything);
    }
    // Zero changes means there is no step to take back. Calling undo() for it later would remove
    // one of the user's own edits, so the flag stays false and the limit is restored at once.
    previewApplied = changes > 0;
    if (!previewApplied) {
        current->setMaxUndoDepth(savedUndoDepth);
        savedUndoDepth = -1;
    }
}

void MergeReviewDialog::setPreviewMode(PreviewMode newMode)
{
    if (newMode == mode)
        return;
    mode = newMode;
    // Keeps the buttons in step when the mode is set from code. setChecked() does not emit
    // idClicked, so this cannot call back into the function.
    if (QAbstractButton *button = previewGroup->button(int(mode)); button && !button->isChecked())
        button->setChecked(true);
    // Has to come before framing, because frameAllTouched() looks objects up in the document as
    // the new preview leaves it.
    applyPreview();
    frameAllTouched();
}

void MergeReviewDialog::selectOnCanvas(const QList<DocumentObject *> &objects)
{
    if (canvas)
        canvas->setSelectedObjects(objects);
}

// Frames both places of an object that was moved: with current bounds spanning x 0 to 10 and
// incoming 100 to 110, the view covers 0 to 110. The bounds come from the snapshots, so they stay
// the same whichever preview is showing.
void MergeReviewDialog::frameDiff(int index)
{
    if (!canvas || index < 0 || index >= merge.diffs.size())
        return;
    const UniqueId id = merge.diffs[index].id;
    QRectF rect = currentBounds.value(id);
    if (incomingBounds.contains(id))
        grow(rect, incomingBounds.value(id));
    QList<DocumentObject *> selection;
    // Looked up by id at this moment rather than taken from the record, so the selection matches
    // what the document holds under the present preview.
    if (DocumentObject *object = current ? current->objectById(id) : nullptr)
        selection << object;
    canvas->setSelectedObjects(selection);
    if (rect.width() > 0 && rect.height() > 0)
        canvas->frameWorldRect(rect, 0.25);
}

void MergeReviewDialog::frameAllTouched()
{
    if (!canvas)
        return;
    QRectF rect;
    QList<DocumentObject *> selection;
    for (const ObjectDiff &record : merge.diffs) {
        if (currentBounds.contains(record.id))
            grow(rect, currentBounds.value(record.id));
        if (incomingBounds.contains(record.id))
            grow(rect, incomingBounds.value(record.id));
        if (DocumentObject *object = current ? current->objectById(record.id) : nullptr)
            selection << object;
    }
    canvas->setSelectedObjects(selection);
    if (rect.width() > 0 && rect.height() > 0)
        canvas->frameWorldRect(rect, 0.08);
}

// True for an empty delta list, so callers test for Conflict first; a conflict has at least one
// delta.
bool MergeReviewDialog::diffAllDecided(const ObjectDiff &record)
{
    return std::all_of(record.deltas.begin(), record.deltas.end(),
                       [](const AttributeDelta &delta) { return delta.decided; });
}

// Added and kept objects need no decision and count as settled, so a merge without conflicts can
// be accepted right away.
bool MergeReviewDialog::everythingDecided() const
{
    return std::all_of(merge.diffs.begin(), merge.diffs.end(), [](const ObjectDiff &record) {
        return record.kind != ObjectDiff::Conflict || diffAllDecided(record);
    });
}

// Changes the look and tooltip but leaves the button enabled: a click while decisions are open has
// to reach accept(), which explains what is missing and flashes the Undecided box.
void MergeReviewDialog::updateMergeAppearance()
{
    if (!everythingDecided()) {
        mergeButton->setStyleSheet(QStringLiteral("color: palette(mid);"));
        mergeButton->setToolTip(tr("Decide every object (Keep Current / Use Merged) first."));
    } else {
        mergeButton->setStyleSheet(QString());
        mergeButton->setToolTip(tr("Apply the merge."));
    }
}

void MergeReviewDialog::accept()
{
    if (!everythingDecided()) {
        VRO::PlainMessageBox::warning(this, tr("Decisions needed"),
                             tr("Every conflicting object must be set to Keep Current or Use Merged before you can "
                                "merge.\n\nThe objects still needing a decision are listed under “Undecided”."));
        pulseUndecided();
        return;
    }
    // The preview is undone even on acceptance, so the document is back in its own state and the
    // picks remain in merge. Applying them for good is not done in this function.
    clearDetail();
    revertPreview();
    selectOnCanvas({});
    ThemedDialog::accept();
}

void MergeReviewDialog::reject()
{
    clearDetail();
    revertPreview();
    selectOnCanvas({});
    ThemedDialog::reject();
}

void MergeReviewDialog::clearDetail()
{
    if (detailPage) {
        detailStack->removeWidget(detailPage);
        // Deferred deletion is required here. This often runs inside the clicked signal of a
        // switch on this very page, and deleting the page directly would destroy the button and
        // the running callback with its captured list.
        detailPage->deleteLater();
        detailPage = nullptr;
    }
    detailStack->setCurrentIndex(0);
}

// Starts the flashing, or restarts it from the first tick when Merge is pressed again meanwhile.
// The timer is created on first use and then kept.
void MergeReviewDialog::pulseUndecided()
{
    if (!undecidedBox)
        return;
    if (!pulseTimer) {
        pulseTimer = new QTimer(this);
        pulseTimer->setInterval(150);
        connect(pulseTimer, &QTimer::timeout, this, &MergeReviewDialog::pulseTick);
    }
    pulseTicks = 0;
    pulseTimer->start();
}

void MergeReviewDialog::pulseTick()
{
    const QLatin1String name("vro-merge-undecided");
    // Ticks 0, 2 and 4 are strong and 1, 3 and 5 weak, which gives three flashes. The counter
    // reaches 6 on the sixth tick and stops the timer, about 900 ms after the start.
    const bool strong = pulseTicks % 2 == 0;
    undecidedBox->setStyleSheet(sectionStyle(name, 225, 95, 95, strong ? 0.42 : 0.13, strong ? 1.00 : 0.85));
    if (++pulseTicks > 5) {
        pulseTimer->stop();
        undecidedBox->setStyleSheet(sectionStyle(name, 225, 95, 95, 0.13, 0.85));
    }
}

// On the first show, aligns the dialog's top right corner with that of the parent window. With the
// parent's right edge at 1900 and top at 40, and the dialog's at 1400 and 200, it moves by (500,
// -160). The flag keeps a later show from undoing a move made by the user.
void MergeReviewDialog::showEvent(QShowEvent *event)
{
    ThemedDialog::showEvent(event);
    if (positioned || !parentWidget() || !parentWidget()->window())
        return;
    positioned = true;
    const QRect parentFrame = parentWidget()->window()->frameGeometry();
    const QRect own = frameGeometry();
    move(pos() + QPoint(parentFrame.right() - own.right(), parentFrame.top() - own.top()));
}

// --- detail pane

void MergeReviewDialog::showDetailFor(int index)
{
    clearDetail();
    if (index < 0 || index >= merge.diffs.size())
        return;
    const ObjectDiff &record = merge.diffs[index];
    const QMap<QString, QVariant> currentSnapshot = currentSnapshots.value(record.id);
    const QMap<QString, QVariant> incomingSnapshot = incomingSnapshots.value(record.id);
    // These lists hold positions in record.deltas, not names, because setAttributeDecision()
    // expects positions. Any group name other than the three tested, including an empty one, goes
    // to other.
    QList<int> transform, stroke, fill, other;
    for (int d = 0; d < record.deltas.size(); ++d) {
        const QString &group = record.deltas[d].group;
        (group == QLatin1String("Transform") ? transform
         : group == QLatin1String("Stroke")  ? stroke
         : group == QLatin1String("Fill")    ? fill
                                             : other)
            .append(d);
    }

    detailPage = new QWidget(detailStack);
    auto *layout = new QVBoxLayout(detailPage);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("%1 (%2)").arg(record.label, record.typeName), detailPage);
    title->setObjectName(QStringLiteral("vro-section-header"));
    layout->addWidget(title);

    bool allDecided = !record.deltas.isEmpty();
    int taken = 0;
    for (const AttributeDelta &delta : record.deltas) {
        allDecided &= delta.decided;
        taken += delta.takeIncoming ? 1 : 0;
    }
    // The whole-object switch shows a side only when all deltas are decided and agree. Of three
    // decided deltas, 0 taken marks Keep Current, 3 taken marks Use Merged, and 2 taken marks
    // neither.
    const bool agree = taken == 0 || taken == record.deltas.size();
    auto *wholeRow = new QHBoxLayout;
    auto *wholeLabel = new QLabel(tr("Apply to whole object:"), detailPage);
    wholeLabel->setObjectName(QStringLiteral("vro-form-label"));
    wholeRow->addWidget(wholeLabel);
    wholeRow->addWidget(makeDecisionSwitch(allDecided && agree, taken > 0,
                                           [this, index](bool pick) { setObjectDecision(index, pick); }));
    wholeRow->addStretch();
    layout->addLayout(wholeRow);

    auto *separator = new QFrame(detailPage);
    separator->setObjectName(QStringLiteral("vro-h-separator"));
    separator->setFrameShape(QFrame::HLine);
    layout->addWidget(separator);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    for (const auto &[column, text] : {std::pair{1, tr("Current")}, std::pair{3, tr("Merged")}}) {
        auto *header = new QLabel(text, detailPage);
        header->setObjectName(QStringLiteral("vro-form-label"));
        header->setAlignment(Qt::AlignHCenter);
        grid->addWidget(header, 0, column, Qt::AlignHCenter);
    }

    // Makes the switch for one attribute or one group; its mark is read from the first delta,
    // while a pick is written to all of them. The set is captured by value because the local lists
    // are gone by the time the user clicks.
    auto switchFor = [&](const QList<int> &set) {
        const bool valid = !set.isEmpty() && set.first() >= 0 && set.first() < record.deltas.size();
        const AttributeDelta *first = valid ? &record.deltas[set.first()] : nullptr;
        return makeDecisionSwitch(first && first->decided, first && first->takeIncoming,
                                  [this, index, set](bool pick) { setAttributeDecision(index, set, pick); });
    };
    int row = 1;
    auto attributeRow = [&](int d) {
        const AttributeDelta &delta = record.deltas[d];
        // The record's object went with a document closed under the review.
        const Attribute *own =
            current && record.currentObject ? record.currentObject->attributeByName(delta.name) : nullptr;
        // Both value widgets of the row get the type name from the current side; it is empty when
        // the current object lacks the attribute.
        const QString type = own ? own->typeName() : QString();
        grid->addWidget(boldLabel(AttributePresentation::friendlyLabel(delta.name), detailPage), row, 0);
        grid->addWidget(AttributePresentation::buildValueWidget(delta.name, type, delta.currentValue, current,
                                                                detailPage),
                        row, 1);
        grid->addWidget(switchFor({d}), row, 2, Qt::AlignCenter);
        grid->addWidget(AttributePresentation::buildValueWidget(delta.name, type, delta.incomingValue, incoming,
                                                                detailPage),
                        row, 3);
        ++row;
    };
    for (int d : transform)
        attributeRow(d);
    // One row decides a whole appearance group, shown as small pictures.
    auto groupRow = [&](const QList<int> &set, const QString &text, QLabel *(MergeReviewDialog::*preview)(
                                                                         const QMap<QString, QVariant> &) const) {
        if (set.isEmpty())
            return;
        grid->addWidget(boldLabel(text, detailPage), row, 0);
        // Drawn from the snapshots, since the live object may hold merged values while a preview
        // is applied.
        grid->addWidget((this->*preview)(currentSnapshot), row, 1);
        grid->addWidget(switchFor(set), row, 2, Qt::AlignCenter);
        grid->addWidget((this->*preview)(incomingSnapshot), row, 3);
        ++row;
    };
    groupRow(stroke, tr("Stroke"), &MergeReviewDialog::makeStrokePreview);
    groupRow(fill, tr("Fill"), &MergeReviewDialog::makeFillPreview);
    for (int d : other)
        attributeRow(d);
    layout->addLayout(grid);
    layout->addStretch();
    detailStack->addWidget(detailPage);
    detailStack->setCurrentWidget(detailPage);
}

// Makes a Keep Current / Use Merged pair, with neither marked while undecided. The widgets are
// children of detailPage, so that page has to exist before this is called.
QWidget *MergeReviewDialog::makeDecisionSwitch(bool decided, bool takeIncoming,
                                               const std::function<void(bool)> &onPick) const
{
    auto *container = new QWidget(detailPage);
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *group = new QButtonGroup(container);
    group->setExclusive(true);
    const QString texts[2] = {tr("Keep Current"), tr("Use Merged")};
    for (int id = 0; id < 2; ++id) {
        auto *button = new QPushButton(texts[id], container);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QLatin1String(kSwitchStyle));
        group->addButton(button, id);
        layout->addWidget(button);
        if (decided && (id == 1) == takeIncoming)
            button->setChecked(true);
        const bool pick = id == 1;
        // Connected to clicked, which setChecked() does not emit, so setting the initial mark does
        // not count as a decision.
        connect(button, &QPushButton::clicked, container, [onPick, pick] { onPick(pick); });
    }
    return container;
}

// Draws a sample line from an attribute snapshot, or the word "none" when the colour is missing or
// the width is absent, zero or negative.
QLabel *MergeReviewDialog::makeStrokePreview(const QMap<QString, QVariant> &attributes) const
{
    QColor colour;
    const bool hasColour = colourIn(attributes, QStringLiteral("StrokeColor"), colour);
    const double width = attributes.value(QStringLiteral("StrokeWidth"), 0.0).toDouble();
    const int style = attributes.value(QStringLiteral("StrokeStyle"), 0).toInt();
    QPixmap pixmap(80, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasColour && width > 0) {
        // Scales the width to fit the small picture and limits it to 1 to 6 pixels: 100 gives 2,
        // 25 would give 0.5 and is raised to 1, and 1000 would give 20 and is cut to 6. The
        // tooltip carries the real number.
        QPen pen(QBrush(colour), std::clamp(width / 50.0, 1.0, 6.0), Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
        switch (style) {
        case 1: pen.setStyle(Qt::DashLine); break;
        case 2: pen.setStyle(Qt::DotLine); break;
        case 3: pen.setStyle(Qt::DashDotLine); break;
        case 4: pen.setStyle(Qt::DashDotDotLine); break;
        // Style 0 and unknown numbers keep the solid line the pen was made with.
        default: break;
        }
        painter.setPen(pen);
        const QRect r = pixmap.rect();
        const int y = (r.top() + r.bottom()) / 2;
        painter.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
    } else {
        painter.setPen(QColor(150, 150, 150));
        painter.drawText(pixmap.rect(), Qt::AlignCenter, tr("none"));
    }
    // Painting has to be finished before the label takes its copy of the pixmap.
    painter.end();
    auto *label = new QLabel(detailPage);
    label->setPixmap(pixmap);
    label->setToolTip(tr("width %1 · style %2").arg(QString::number(width, 'g', 6)).arg(style));
    return label;
}

QLabel *MergeReviewDialog::makeFillPreview(const QMap<QString, QVariant> &attributes) const
{
    const int type = attributes.value(QStringLiteral("FillType"), 0).toInt();
    const double opacity = attributes.value(QStringLiteral("FillOpacity"), 1.0).toDouble();
    QPixmap pixmap(52, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel smaller each way because drawRect() with a thin pen reaches one pixel past the
    // rectangle's size: 51 by 17 puts the outline on the last column and row of the 52 by 18
    // pixmap.
    const QRect swatch = pixmap.rect().adjusted(0, 0, -1, -1);
    // A checkerboard of 6-pixel tiles lies under the fill so that transparency is visible. The
    // tile at (0, 0) is light and the one at (6, 0) dark; tiles running past the edge are clipped
    // by the pixmap.
    for (int y = swatch.top(); y <= swatch.bottom(); y += 6)
        for (int x = swatch.left(); x <= swatch.right(); x += 6)
            painter.fillRect(QRect(x, y, 6, 6), (x / 6 + y / 6) % 2 ? QColor(120, 120, 120) : QColor(200, 200, 200));
    QString tip;
    if (type == 2) {
        const GradientSpec spec =
            GradientSpec::fromJson(attributes.value(QStringLiteral("FillGradient")).toString());
        QBrush brush = spec.toBrush();
        if (const QGradient *gradient = brush.gradient()) {
            // A copy is changed because the brush hands out a const gradient. Bounding mode reads
            // the gradient's coordinates as fractions from 0 to 1 of the painted shape, so it
            // spans the swatch whatever its size.
            QGradient spanning = *gradient;
            spanning.setCoordinateMode(QGradient::ObjectBoundingMode);
            painter.fillRect(swatch, QBrush(spanning));
        } else {
            painter.fillRect(swatch, brush);
        }
        tip = tr("gradient");
    } else if (type == 1) {
        painter.fillRect(swatch, QBrush(QColor(110, 110, 130), Qt::DiagCrossPattern));
        tip = tr("texture");
    } else {
        // Without a usable FillColor this stays transparent and the checkerboard shows through;
        // colourIn() does not touch it on failure, so its result need not be tested.
        QColor colour(Qt::transparent);
        colourIn(attributes, QStringLiteral("FillColor"), colour);
        // A NaN opacity fails both tests and so ends transparent.
        const double factor = opacity > 1.0 ? 1.0 : (opacity > 0.0 ? opacity : 0.0);
        // Opacity multiplies the colour's own alpha: an alpha of 0.5 with an opacity of 0.5 is
        // painted at 0.25. The factor was limited to 0 to 1 above, which keeps the product in the
        // range setAlphaF() accepts.
        colour.setAlphaF(float(colour.alphaF() * factor));
        painter.fillRect(swatch, colour);
        tip = tr("solid");
    }
    painter.setPen(QPen(QColor(0, 0, 0, 90), 1));
    painter.drawRect(swatch);
    painter.end();
    auto *label = new QLabel(detailPage);
    label->setPixmap(pixmap);
    label->setToolTip(tip);
    return label;
}

} // namespace VRO
