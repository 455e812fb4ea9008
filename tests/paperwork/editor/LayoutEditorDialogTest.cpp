/*
 * Checks the layout editor dialog as a whole: its slot list, rule form, local undo, part tray and
 * what it writes into the document. Edits go to the dialog's own working slots and name and are
 * recorded on a local undo stack; Apply or OK then writes them to the document as one step, and
 * Cancel drops them. Tests act through the widgets or the dialog's methods and compare the working
 * slots, the layout result and the document's undo names. Widgets are mostly found by their text
 * or contents, so a changed label can fail a test here.
 */
#include "EditorRig.h"

#include "library/DocumentSource.h"
#include "library/LibraryContentRegistry.h"
#include "library/LibraryItemDelegate.h"
#include "library/OriginQuickSetWidget.h"
#include "ops/SheetOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockParts.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStandardItem>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <memory>

using namespace VRO;
using VRO::test::EditorRig;

namespace {

template <typename T>
T *childWithText(QWidget *root, const QString &text)
{
    for (T *widget : root->findChildren<T *>())
        if (widget->text() == text)
            return widget;
    return nullptr;
}

// Recognises the status label by its wording. Null means that no status is showing, which is how a
// test sees that the pending note has been cleared.
QLabel *statusOf(LayoutEditorDialog *editor)
{
    QLabel *found = nullptr;
    for (QLabel *label : editor->findChildren<QLabel *>())
        if (label->text().startsWith(QStringLiteral("Saved at")) || label->text().startsWith(QStringLiteral("Applied at"))
            || label->text() == QStringLiteral("Changes not applied yet."))
            found = label;
    return found;
}

QPushButton *applyOf(LayoutEditorDialog *editor)
{
    return editor->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Apply);
}

// Finds a combo box by an entry it holds, so the entry passed in must be one that the other boxes
// do not have. Null if none has it.
QComboBox *comboWith(LayoutEditorDialog *editor, const QString &entry)
{
    for (QComboBox *combo : editor->findChildren<QComboBox *>())
        if (combo->findText(entry) >= 0)
            return combo;
    return nullptr;
}

// Keeps the order of the list, since slots are laid out in that order.
QStringList slotIds(const QList<tbl::Slot> &slotList)
{
    QStringList ids;
    for (const tbl::Slot &slot : slotList)
        ids << slot.id;
    return ids;
}

} // namespace

TEST(LayoutEditor, OpeningWithoutALayoutMakesOne)
{
    EditorRig rig;
    // Counted before the editor opens, because opening without a layout adds one to the document
    // straight away, as a document step of its own.
    const size_t before = rig.doc.objects().size();
    auto editor = std::make_unique<LayoutEditorDialog>(&rig.doc, nullptr, QList<LibrarySource *>{}, &rig.source,
                                                       nullptr);
    ASSERT_NE(editor->layout(), nullptr);
    EXPECT_EQ(editor->layout()->name(), QStringLiteral("Title Block"));
    EXPECT_EQ(editor->findChild<QLineEdit *>()->text(), QStringLiteral("Title Block"));
    EXPECT_EQ(rig.doc.undoStackNames(), QStringList{QStringLiteral("New Title Block Layout")});
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Title Block Layout"));
    // Cancel drops the edits made in the dialog, but the layout was created before them and is not
    // part of them, so the object count stays one higher.
    editor->reject();
    editor.reset();
    EXPECT_EQ(rig.doc.objects().size(), before + 1) << "cancelling keeps the new layout";
    // Without a document nothing is made and nothing can be applied.
    LayoutEditorDialog orphan(nullptr, nullptr, {}, nullptr, nullptr);
    EXPECT_EQ(orphan.layout(), nullptr);
    EXPECT_FALSE(applyOf(&orphan)->isEnabled());
}

TEST(LayoutEditor, SlotIds)
{
    EditorRig rig;
    auto editor = rig.open(rig.layout);
    for (int i = 0; i < 3; ++i)
        editor->addSlotForPart(rig.part->id().toString());
    EXPECT_EQ(slotIds(editor->workingSlots()), (QStringList{"A", "B", "C"}));
    // Removing the middle slot leaves a gap, and the next id fills it: the first free letter is
    // used, not the one after the last.
    editor->selectRow(1);
    editor->onRemoveSlot();
    EXPECT_EQ(slotIds(editor->workingSlots()), (QStringList{"A", "C"}));
    EXPECT_EQ(editor->nextSlotId(), QStringLiteral("B"));

    // With A to Z taken the ids go on as S and a number: 26 slots give S27, and once that is taken
    // too, S28.
    QList<tbl::Slot> full;
    for (char c = 'A'; c <= 'Z'; ++c)
        full << tbl::Slot{QString(QLatin1Char(c)), QString(), tbl::SlotRule()};
    editor->setSlotsLive(full);
    EXPECT_EQ(editor->nextSlotId(), QStringLiteral("S27"));
    full << tbl::Slot{QStringLiteral("S27"), QString(), tbl::SlotRule()};
    editor->setSlotsLive(full);
    EXPECT_EQ(editor->nextSlotId(), QStringLiteral("S28"));
}

TEST(LayoutEditor, AddedSlotsAnchorWhereTheyLand)
{
    EditorRig rig;
    auto editor = rig.open(rig.layout);
    const QString id = rig.part->id().toString();
    // A3 landscape: zone (10, 10, 400, 277).
    ASSERT_EQ(editor->zoneRect(), QRectF(10, 10, 400, 277));
    struct Case
    {
        const char *name;
        std::optional<QRectF> drop;
        double fx, fy, offX, offY;
    };
    // A drop is anchored to the part of the zone it falls in, and the offset is the distance from
    // that anchor. The rectangle at (190, 250) lies in the middle third across and the bottom
    // third down, so its anchor is (210, 287) and the offsets are 190 - 210 = -20 and 250 - 287 =
    // -37. Without a drop place the anchor is the bottom-right corner.
    const QList<Case> cases = {
        {"double-click: bottom-right, no offset", std::nullopt, 1, 1, 0, 0},
        {"near the top-left", QRectF(20, 30, 40, 20), 0, 0, 10, 20},
        {"middle third across, bottom", QRectF(190, 250, 40, 20), 0.5, 1, -20, -37},
    };
    for (const Case &c : cases) {
        if (c.drop)
            editor->addSlotForPart(id, *c.drop);
        else
            editor->addSlotForPart(id);
        // The cases add to the same editor, so the newest slot is the last one, and it must also
        // become the selected one.
        const tbl::SlotRule &rule = editor->workingSlots().last().rule;
        EXPECT_EQ(rule.mode, 0) << c.name;
        EXPECT_DOUBLE_EQ(rule.fx, c.fx) << c.name;
        EXPECT_DOUBLE_EQ(rule.fy, c.fy) << c.name;
        EXPECT_DOUBLE_EQ(rule.offX, c.offX) << c.name;
        EXPECT_DOUBLE_EQ(rule.offY, c.offY) << c.name;
        EXPECT_EQ(editor->currentRow(), editor->workingSlots().size() - 1) << c.name;
    }
    // The dropped part lands where it was dropped.
    const tbl::PlacedSlot &placed = editor->lastResult().placements.at(1);
    ASSERT_TRUE(placed.placed);
    EXPECT_NEAR(placed.rect.left(), 20.0, 1e-9);
    EXPECT_NEAR(placed.rect.top(), 30.0, 1e-9);
    // An empty part id is refused: there is neither a fourth slot nor a fourth undo step.
    editor->addSlotForPart(QString());
    EXPECT_EQ(editor->workingSlots().size(), 3);
    EXPECT_EQ(editor->localUndoStack()->count(), 3);
    EXPECT_EQ(editor->localUndoStack()->undoText(), QStringLiteral("Add Slot"));
}

TEST(LayoutEditor, BrokenReferencesAreReportedUntilFixed)
{
    EditorRig rig;
    auto editor = rig.open(rig.layout);
    const QString id = rig.part->id().toString();
    editor->addSlotForPart(id);
    editor->addSlotForPart(id);
    QList<tbl::Slot> slotList = editor->workingSlots();
    // B now refers to A, which stands before it in the list. Slots are placed in list order, so
    // this is valid and gives a clean start without warnings.
    slotList[1].rule.mode = 1;
    slotList[1].rule.anchorRef = tbl::Ref{1, QStringLiteral("A")};
    editor->setSlotsLive(slotList);
    EXPECT_TRUE(editor->lastResult().warnings.isEmpty());

    struct Case
    {
        const char *name;
        std::function<void()> act;
        QString warning;
    };
    // The cases build on each other and must run in this order. Moving B up gives B, A, where B
    // refers to a slot not placed yet; moving it down restores A, B; removing A then leaves B with
    // a reference to nothing.
    const QList<Case> cases = {
        {"moved above its anchor", [&] { editor->selectRow(1); editor->onMoveUp(); },
         QStringLiteral("Slot B references a later slot \u2014 not placed.")},
        {"moved back", [&] { editor->selectRow(0); editor->onMoveDown(); }, QString()},
        {"its anchor removed", [&] { editor->selectRow(0); editor->onRemoveSlot(); },
         QStringLiteral("Slot B references an unknown or unplaced slot \u2014 not placed.")},
    };
    for (const Case &c : cases) {
        c.act();
        QStringList messages;
        for (const tbl::Warning &warning : editor->lastResult().warnings)
            messages << warning.message;
        EXPECT_EQ(messages, c.warning.isEmpty() ? QStringList() : QStringList{c.warning}) << c.name;
        // The warning must also reach the dialog as a label with the same text. When no warning is
        // expected, no label is looked for and the pointer stays null.
        QLabel *shown = nullptr;
        for (QLabel *label : editor->findChildren<QLabel *>())
            if (!c.warning.isEmpty() && label->text() == c.warning)
                shown = label;
        EXPECT_EQ(shown != nullptr, !c.warning.isEmpty()) << c.name;
        if (shown) {
            EXPECT_TRUE(shown->styleSheet().startsWith(QStringLiteral("color: rgba("))) << c.name;
        }
    }
}

TEST(LayoutEditor, DirtyStateFollowsNameAndSlotsButNotThePreviewPaper)
{
    EditorRig rig;
    auto editor = rig.open(rig.layout);
    QLineEdit *name = editor->findChild<QLineEdit *>();
    QPushButton *apply = applyOf(editor.get());
    EXPECT_FALSE(apply->isEnabled());
    // setText() emits textChanged() but not textEdited(), which QLineEdit keeps for typing. The
    // signal is sent by hand so that the dialog reacts as it would to a user.
    name->setText(QStringLiteral("Other"));
    emit name->textEdited(name->text());
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_NE(statusOf(editor.get()), nullptr);
    // Going back to the stored name makes the dialog clean again: the state comes from comparing
    // with the layout, not from a flag that any edit sets for good.
    name->setText(QStringLiteral("Frame"));
    emit name->textEdited(name->text());
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(statusOf(editor.get()), nullptr) << "the pending note is cleared";

    // Choosing the first entry in both boxes gives a 210 x 297 mm portrait sheet. The paper serves
    // the preview alone and is not part of the layout, so Apply stays disabled.
    comboWith(editor.get(), QStringLiteral("Tabloid"))->setCurrentIndex(0);
    comboWith(editor.get(), QStringLiteral("Portrait"))->setCurrentIndex(0);
    EXPECT_EQ(editor->sheetRect(), QRectF(0, 0, 210, 297));
    EXPECT_FALSE(apply->isEnabled());
}

TEST(LayoutEditor, SaveIsOneStepAndUpdatesTheSheetsUsingTheLayout)
{
    struct Case
    {
        int sheets;
        QString statusStart;
        QString statusEnd;
    };
    // The wording depends on how many sheets use the layout: none says "Saved" and adds a hint,
    // one is singular, more are plural.
    const QList<Case> cases = {
        {0, QStringLiteral("Saved at "),
         QStringLiteral(". No sheet uses this layout yet \u2014 pick it in the Title Block window and Apply to Current Sheet.")},
        {1, QStringLiteral("Applied at "), QStringLiteral(" \u2014 updated 1 sheet using this layout.")},
        {3, QStringLiteral("Applied at "), QStringLiteral(" \u2014 updated 3 sheets using this layout.")},
    };
    for (const Case &c : cases) {
        EditorRig rig;
        QList<PaperProperties *> sheets;
        for (int i = 0; i < c.sheets; ++i) {
            PaperProperties *sheet = Ops::addSheet(&rig.doc, QString());
            rig.doc.openTransaction(QStringLiteral("Link"));
            sheet->titleBlockLayout().setLink(rig.layout);
            // Each sheet gets its title block while the layout still has no slots, so the child
            // found after Apply must come from the save.
            syncSheetTitleBlock(&rig.doc, sheet, QString());
            rig.doc.commitTransaction();
            sheets << sheet;
        }
        // Drops the steps of the setup, so that the only name left after Apply is that of the
        // save.
        rig.doc.clearUndos();
        auto editor = rig.open(rig.layout);
        QSignalSpy saved(editor.get(), &LayoutEditorDialog::layoutSaved);
        editor->addSlotForPart(rig.part->id().toString());
        // No textEdited() is sent here. The added slot has already made the dialog dirty, without
        // which click() on a disabled button would do nothing, and the save takes the name from
        // the field.
        editor->findChild<QLineEdit *>()->setText(QStringLiteral("Renamed"));
        applyOf(editor.get())->click();
        ASSERT_EQ(saved.size(), 1);
        EXPECT_EQ(saved.first().first().value<TitleBlockLayout *>(), rig.layout);
        EXPECT_EQ(rig.doc.undoStackNames(), QStringList{QStringLiteral("Edit Title Block Layout")});
        EXPECT_EQ(rig.layout->name(), QStringLiteral("Renamed"));
        EXPECT_EQ(rig.layout->layoutSlots(), editor->workingSlots());
        QLabel *status = statusOf(editor.get());
        ASSERT_NE(status, nullptr);
        EXPECT_TRUE(status->text().startsWith(c.statusStart)) << status->text().toStdString();
        EXPECT_TRUE(status->text().endsWith(c.statusEnd)) << status->text().toStdString();
        EXPECT_FALSE(applyOf(editor.get())->isEnabled());
        for (PaperProperties *sheet : sheets) {
            TitleBlockInstance *instance = sheetTitleBlock(&rig.doc, sheet);
            ASSERT_NE(instance, nullptr);
            // One slot gives one generated child in the sheet's title block.
            EXPECT_EQ(instance->childrenLink().linkedObjects().size(), 1u);
        }

        // Undoing the step takes the sheets' regenerated title blocks back
        // too: nothing refers to a child the undo removed.
        rig.doc.undo();
        EXPECT_EQ(rig.layout->name(), QStringLiteral("Frame"));
        EXPECT_TRUE(rig.layout->layoutSlots().isEmpty());
        for (PaperProperties *sheet : sheets) {
            TitleBlockInstance *instance = sheetTitleBlock(&rig.doc, sheet);
            ASSERT_NE(instance, nullptr);
            EXPECT_TRUE(instance->childrenLink().linkedObjects().empty());
            // Looks each remaining id up in the document, so an id left over from a removed child
            // would fail here.
            for (const UniqueId &child : instance->childrenLink().ids())
                EXPECT_NE(rig.doc.objectById(child), nullptr);
        }
        // Redo has to bring back the generated children as well as the layout's own slots.
        rig.doc.redo();
        for (PaperProperties *sheet : sheets)
            EXPECT_EQ(sheetTitleBlock(&rig.doc, sheet)->childrenLink().linkedObjects().size(), 1u);
    }
}

TEST(LayoutEditor, CancelChangesNothingInTheDocument)
{
    EditorRig rig;
    auto editor = rig.open(rig.layout);
    editor->addSlotForPart(rig.part->id().toString());
    editor->findChild<QLineEdit *>()->setText(QStringLiteral("Changed"));
    QSignalSpy saved(editor.get(), &LayoutEditorDialog::layoutSaved);
    editor->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(saved.size(), 0);
    EXPECT_EQ(rig.layout->name(), QStringLiteral("Frame"));
    EXPECT_TRUE(rig.layout->layoutSlots().isEmpty());
    // An empty list of undo names shows that the edits never reached the document, not even as a
    // step that was taken back.
    EXPECT_TRUE(rig.doc.undoStackNames().isEmpty());
    EXPECT_EQ(editor->result(), int(QDialog::Rejected));
}

TEST(LayoutEditor, OkSavesAndCloses)
{
    EditorRig rig;
    auto editor = rig.open(rig.layout);
    QSignalSpy saved(editor.get(), &LayoutEditorDialog::layoutSaved);
    // Nothing was edited, so Apply would be disabled at this point. OK saves and emits the signal
    // all the same before it closes.
    editor->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(saved.size(), 1) << "also when nothing changed";
    EXPECT_EQ(editor->result(), int(QDialog::Accepted));
}

TEST(LayoutEditor, LocalUndoAndMergedRuleEdits)
{
    EditorRig rig;
    auto editor = rig.open(rig.layout);
    const QString id = rig.part->id().toString();
    editor->addSlotForPart(id);
    editor->addSlotForPart(id);
    // Apply leaves the local stack as it is, so later counts are taken relative to this one and
    // the steps before it can still be undone.
    applyOf(editor.get())->click();
    QUndoStack *stack = editor->localUndoStack();
    const int base = stack->count();

    // The first spin box in millimetres is taken as the offset across. The check of rule.offX
    // further down would fail if it were another one.
    QDoubleSpinBox *offX = nullptr;
    for (QDoubleSpinBox *spin : editor->findChildren<QDoubleSpinBox *>())
        if (spin->suffix() == QStringLiteral(" mm") && !offX)
            offX = spin;
    ASSERT_NE(offX, nullptr);
    editor->selectRow(1);
    // Each call is an edit of its own, but edits that follow each other on the same slot merge
    // into one step that holds the last value.
    offX->setValue(1);
    offX->setValue(2);
    offX->setValue(3);
    EXPECT_EQ(stack->count(), base + 1) << "edits of one slot merge";
    EXPECT_EQ(stack->undoText(), QStringLiteral("Edit Slot Rule"));
    editor->selectRow(0);
    offX->setValue(4);
    EXPECT_EQ(stack->count(), base + 2) << "another slot makes its own step";
    // Back on the second slot, yet no merge with its earlier step: QUndoStack offers a new command
    // only to the latest one, and that belongs to the first slot now.
    editor->selectRow(1);
    offX->setValue(5);
    EXPECT_EQ(stack->count(), base + 3);
    EXPECT_DOUBLE_EQ(editor->workingSlots().at(1).rule.offX, 5.0);

    // Undo after Apply restores the earlier slots and makes the editor dirty.
    stack->undo();
    stack->undo();
    stack->undo();
    // The three undos go 5 to 3 on the second slot, 4 to 0 on the first and 3 to 0 on the second.
    // That is the state that was applied, so the dialog counts as clean.
    EXPECT_DOUBLE_EQ(editor->workingSlots().at(1).rule.offX, 0.0);
    EXPECT_FALSE(editor->isDirty());
    // Goes back past Apply and takes away the second added slot. The layout in the document still
    // has two, so the dialog is dirty.
    stack->undo();
    EXPECT_EQ(editor->workingSlots().size(), 1);
    EXPECT_TRUE(editor->isDirty());
    EXPECT_TRUE(applyOf(editor.get())->isEnabled());
    stack->redo();
    EXPECT_EQ(editor->workingSlots().size(), 2);
    EXPECT_EQ(editor->currentRow(), 0) << "the selected slot stays selected";
}

TEST(LayoutEditor, RuleFormEdits)
{
    EditorRig rig;
    auto editor = rig.open(rig.layout);
    const QString id = rig.part->id().toString();
    editor->addSlotForPart(id);
    editor->addSlotForPart(id, QRectF(50, 50, 40, 20));
    QComboBox *ruleCombo = comboWith(editor.get(), QStringLiteral("Anchor to another slot"));
    QComboBox *atCombo = comboWith(editor.get(), QStringLiteral("Bottom-Right"));
    ASSERT_NE(ruleCombo, nullptr);
    ASSERT_NE(atCombo, nullptr);
    QUndoStack *stack = editor->localUndoStack();

    // The first slot cannot anchor to another: the choice reverts.
    editor->selectRow(0);
    // The entries stand in the order of the rule modes: 0 for the sheet, 1 for another slot, 2 for
    // a fill. Entry 1 is disabled while the first slot is selected, as it has no earlier slot to
    // refer to.
    auto *model = qobject_cast<QStandardItemModel *>(ruleCombo->model());
    EXPECT_FALSE(model->item(1)->isEnabled());
    const int steps = stack->count();
    // Disabling an entry stops the user but not setCurrentIndex(), so the dialog itself has to
    // refuse the choice, set the box back and add no undo step.
    ruleCombo->setCurrentIndex(1);
    EXPECT_EQ(ruleCombo->currentIndex(), 0);
    EXPECT_EQ(editor->workingSlots().at(0).rule.mode, 0);
    EXPECT_EQ(stack->count(), steps);

    // The second slot anchors to the first and stays where it was.
    editor->selectRow(1);
    EXPECT_TRUE(model->item(1)->isEnabled());
    // Changing the kind of anchor must not move the slot: the offsets are worked out anew against
    // slot A, and again against the sheet on the way back. Going back also clears the reference to
    // A.
    const QRectF before = editor->lastResult().placements.at(1).rect;
    ruleCombo->setCurrentIndex(1);
    EXPECT_EQ(editor->workingSlots().at(1).rule.mode, 1);
    EXPECT_EQ(editor->workingSlots().at(1).rule.anchorRef, (tbl::Ref{1, QStringLiteral("A")}));
    EXPECT_EQ(editor->lastResult().placements.at(1).rect, before);
    ruleCombo->setCurrentIndex(0);
    EXPECT_EQ(editor->workingSlots().at(1).rule.anchorRef, tbl::Ref());
    EXPECT_EQ(editor->lastResult().placements.at(1).rect, before);

    // A preset moves the slot to it: offsets reset.
    atCombo->setCurrentIndex(atCombo->findText(QStringLiteral("Centre")));
    EXPECT_DOUBLE_EQ(editor->workingSlots().at(1).rule.fx, 0.5);
    EXPECT_DOUBLE_EQ(editor->workingSlots().at(1).rule.offX, 0.0);
    EXPECT_EQ(editor->ruleSummary(1), QStringLiteral("Slot B: origin at centre of the sheet."));

    struct SummaryCase
    {
        tbl::SlotRule rule;
        QString text;
    };
    // Only the fields that matter are set; the others keep their defaults, which the expected
    // texts rely on. In fillBoth the start across and both ends down are untouched and read as
    // sheet left, sheet top and sheet bottom.
    tbl::SlotRule bottomRight;
    bottomRight.fx = bottomRight.fy = 1.0;
    tbl::SlotRule custom;
    custom.fx = 0.125;
    custom.fy = 0.4;
    custom.anchorRef = tbl::Ref{1, QStringLiteral("A")};
    custom.mode = 1;
    custom.offX = 2.5;
    tbl::SlotRule fillBoth;
    fillBoth.mode = 2;
    fillBoth.fillH = fillBoth.fillV = true;
    fillBoth.hEnd = tbl::Ref{1, QStringLiteral("A")};
    fillBoth.hEndE = 0;
    // Fractions with a preset are named, others are given in per cent: 0.125 and 0.4 become 12.5%
    // and 40%. The offset is mentioned only if there is one, and then with both values, as in
    // "2.5, 0 mm".
    const QList<SummaryCase> summaries = {
        {bottomRight, QStringLiteral("Slot B: origin at bottom-right of the sheet.")},
        {custom, QStringLiteral("Slot B: origin at 12.5% across, 40% down of slot A, offset 2.5, 0 mm.")},
        {fillBoth, QStringLiteral("Slot B: stretches across from sheet left to left of slot A; stretches down from "
                                  "sheet top to sheet bottom.")},
    };
    for (const SummaryCase &c : summaries) {
        QList<tbl::Slot> slotList = editor->workingSlots();
        slotList[1].rule = c.rule;
        editor->setSlotsLive(slotList);
        EXPECT_EQ(editor->ruleSummary(1), c.text);
    }
    // A row outside the list gives an empty text.
    EXPECT_EQ(editor->ruleSummary(7), QString());
}

TEST(LayoutEditor, FillAsksThePartToStretchOnlyOnSave)
{
    for (bool keep : {false, true}) {
        EditorRig rig;
        auto editor = rig.open(rig.layout);
        editor->addSlotForPart(rig.part->id().toString());
        // Saves the slot first, so that whatever is pending afterwards comes from the fill.
        applyOf(editor.get())->click();
        QComboBox *ruleCombo = comboWith(editor.get(), QStringLiteral("Fill between edges"));
        // The slot just added is still selected, so the form acts on it. Entry 2 starts with a
        // fill across only.
        ruleCombo->setCurrentIndex(2);
        EXPECT_EQ(editor->workingSlots().at(0).rule.mode, 2);
        EXPECT_TRUE(editor->workingSlots().at(0).rule.fillH);
        EXPECT_EQ(editor->hintText(),
                  QStringLiteral("\u201cLogo\u201d will now stretch across \u2014 saved to the part when you Apply."));
        EXPECT_TRUE(applyOf(editor.get())->isEnabled());
        // The part is shared by other slots and sheets, so the request to stretch waits in the
        // dialog. Apply writes it to the part, with axis 0 for across, and Cancel drops it.
        EXPECT_FALSE(rig.part->stretchEnabled());
        if (keep) {
            applyOf(editor.get())->click();
            EXPECT_TRUE(rig.part->stretchEnabled());
            EXPECT_EQ(rig.part->stretchAxis(), 0);
        } else {
            editor->reject();
            EXPECT_FALSE(rig.part->stretchEnabled());
        }
    }
}

// The stretch a fill asks for belongs to that edit: undoing the fill takes
// it back, so the editor is clean again and Apply leaves the part alone;
// redoing brings it back.
TEST(LayoutEditor, UndoingAFillTakesItsStretchBack)
{
    EditorRig rig;
    auto editor = rig.open(rig.layout);
    editor->addSlotForPart(rig.part->id().toString());
    // Makes the slot part of the saved layout. Without this, undoing the fill would still leave an
    // unsaved slot and the dialog would stay dirty.
    applyOf(editor.get())->click();
    ASSERT_FALSE(editor->isDirty());
    const QString partId = rig.part->id().toString();
    comboWith(editor.get(), QStringLiteral("Fill between edges"))->setCurrentIndex(2);
    ASSERT_TRUE(editor->pendingStretchChanges().contains(partId));
    ASSERT_TRUE(editor->partStretches(partId, true));

    struct Step
    {
        const char *name;
        void (QUndoStack::*action)();
        bool dirty;
        bool stretches;
    };
    // The steps run in this order on one stack. Undo is tried again after redo to show that the
    // request is taken back each time and not just once.
    const Step steps[] = {
        {"undo", &QUndoStack::undo, false, false},
        {"redo", &QUndoStack::redo, true, true},
        {"undo again", &QUndoStack::undo, false, false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        (editor->localUndoStack()->*s.action)();
        EXPECT_EQ(editor->isDirty(), s.dirty);
        EXPECT_EQ(applyOf(editor.get())->isEnabled(), s.dirty);
        EXPECT_EQ(editor->pendingStretchChanges().contains(partId), s.stretches);
        EXPECT_EQ(editor->partStretches(partId, true), s.stretches);
    }
    // Called directly because Apply is disabled on a clean dialog and a click would do nothing.
    editor->save();
    EXPECT_FALSE(rig.part->stretchEnabled()) << "the undone fill writes nothing into the shared part";
    // A new Asset serves as the reference for an axis that was never written.
    EXPECT_EQ(rig.part->stretchAxis(), Asset().stretchAxis());
    EXPECT_FALSE(editor->isDirty());
}

TEST(LayoutEditor, ClosesWhenItsLayoutGoes)
{
    EditorRig rig;
    auto editor = rig.open(rig.layout);
    // Shown first, so that being invisible at the end says something: a dialog that was never
    // shown is invisible anyway.
    editor->show();
    QSignalSpy finished(editor.get(), &QDialog::finished);
    rig.doc.removeObject(rig.layout->id());
    EXPECT_EQ(finished.size(), 1);
    // The dialog lets go of its pointer when the layout leaves the document, so nothing can later
    // be saved into a removed object.
    EXPECT_EQ(editor->layout(), nullptr);
    EXPECT_FALSE(editor->isVisible());
}

TEST(LayoutEditor, PartTrayShowsTheSourcesThumbnailsWithTheRegistrysColoursAndGlyphs)
{
    EditorRig rig;
    // Has to come before the editor opens, as the tray's tiles take their type colour and glyph
    // from this registry.
    LibraryContentRegistry::instance().ensureBuiltins();
    auto editor = rig.open(rig.layout);
    QListWidget *tray = nullptr;
    // The dialog has more than one list. The tray is the one whose first item carries a part id in
    // its data.
    for (QListWidget *list : editor->findChildren<QListWidget *>())
        if (list->count() > 0 && !list->item(0)->data(Qt::UserRole + 1).toString().isEmpty())
            tray = list;
    ASSERT_NE(tray, nullptr);
    ASSERT_EQ(tray->count(), 2);
    EXPECT_EQ(tray->item(0)->text(), QStringLiteral("Logo"));
    const QListWidgetItem *logo = tray->item(0);
    // The roles after Qt::UserRole hold, by number, 1 the part id, 2 the source, 3 the content
    // type, 5 the type's colour and 6 its glyph. Other code that reads these items depends on the
    // same numbers.
    EXPECT_EQ(logo->data(Qt::UserRole + 1).toString(), rig.part->id().toString());
    EXPECT_EQ(logo->data(Qt::UserRole + 2).toString(), QStringLiteral("document"));
    EXPECT_EQ(logo->data(Qt::UserRole + 3).toString(), QStringLiteral("title-block-part"));
    EXPECT_EQ(logo->data(Qt::UserRole + 5).value<QColor>(), QColor(140, 120, 205));
    EXPECT_FALSE(logo->data(Qt::UserRole + 6).value<QIcon>().isNull());
    EXPECT_FALSE(logo->icon().isNull()) << "the source's 48 px thumbnail";
}

// The "Origin:" row binds the selected slot's part: it shows only while that
// part exists, and moving the origin there re-reads the part at once, so the
// preview anchors it from the new point.
TEST(LayoutEditor, OriginRowFollowsTheSelectedSlotsPart)
{
    EditorRig rig;
    auto editor = rig.open(rig.layout);
    auto *origin = editor->findChild<OriginQuickSetWidget *>();
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(origin->toolTip(), QStringLiteral("Move this part's origin \u2014 the point the layout anchors it from. "
                                                "Changes the part for every slot and sheet that uses it."));
    // The editor is never shown in this test, so isVisible() would be false throughout.
    // isVisibleTo() tells whether the row would show if the editor did.
    const auto rowShown = [&] { return origin->isVisibleTo(editor.get()); };
    EXPECT_FALSE(rowShown()) << "no slot selected";

    editor->addSlotForPart(rig.part->id().toString());
    editor->addSlotForPart(QStringLiteral("no-such-part"));
    struct Case
    {
        const char *name;
        int row;
        bool shown;
    };
    // The known part comes twice to check that the row returns after an unknown one. It also
    // leaves row 0 selected, which the change of origin below needs.
    const Case cases[] = {{"known part", 0, true}, {"unknown part", 1, false}, {"known part again", 0, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        editor->selectRow(c.row);
        EXPECT_EQ(rowShown(), c.shown);
        EXPECT_EQ(origin->isEnabled(), c.shown);
    }

    const double before = editor->slotMetrics().at(0).originX;
    const QRectF placedBefore = editor->lastResult().placements.at(0).rect;
    // The slot's rule stays as it is; only the part's origin moves. The metrics are cached, so
    // both checks fail if the dialog does not read the part again.
    origin->applyAnchor(2, 2);
    EXPECT_NE(editor->slotMetrics().at(0).originX, before) << "the cached part was dropped and read again";
    EXPECT_NE(editor->lastResult().placements.at(0).rect, placedBefore);
    EXPECT_EQ(editor->hintText(), editor->ruleSummary(0));
}

// The tray paints library tiles: the caption band carries the part's type
// colour, and a thumbnail, when there is one, takes the tile's picture area.
TEST(LayoutEditor, PartTrayTilesShowTheThumbnailOrTheTypesColour)
{
    EditorRig rig;
    auto editor = rig.open(rig.layout);
    auto *tray = editor->findChild<QListWidget *>(QStringLiteral("vro-part-tray"));
    ASSERT_NE(tray, nullptr);
    auto *tiles = dynamic_cast<LibraryItemDelegate *>(tray->itemDelegate());
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles->thumbPx(), 48);
    // Asked with an empty option and index: the size of a tile does not depend on the item. The
    // image below has this size.
    EXPECT_EQ(tiles->sizeHint({}, {}), QSize(76, 94));

    const QColor colour(200, 30, 40);
    QPixmap thumbnail(48, 48);
    thumbnail.fill(QColor(10, 160, 20));
    struct Case
    {
        const char *name;
        bool withThumbnail;
        QColor picture; // at the centre of the picture area
    };
    const Case cases[] = {{"without a thumbnail", false, QColor()}, {"with a thumbnail", true, QColor(10, 160, 20)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A model made for the test, so that the tile depends only on the colour and the icon set
        // here and not on the parts in the rig.
        QStandardItemModel model;
        auto *item = new QStandardItem(QStringLiteral("Logo"));
        item->setData(colour, Qt::UserRole + 5);
        if (c.withThumbnail)
            item->setIcon(QIcon(thumbnail));
        model.appendRow(item);
        QImage image(76, 94, QImage::Format_ARGB32);
        // White stands for "not painted": a tile that skipped its picture area would leave the
        // centre white and fail below.
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(tray);
        option.rect = QRect(0, 0, 76, 94);
        // Enabled and nothing more, so that no selection or hover effect changes the colours under
        // test.
        option.state = QStyle::State_Enabled;
        tiles->paint(&painter, option, model.index(0, 0));
        // Painting on the image has to be finished before its pixels are read.
        painter.end();
        // The point (12, 88) is 6 px above the bottom edge, inside the caption band and left of
        // the middle, where the text would be more likely to cover it.
        EXPECT_EQ(image.pixelColor(12, 94 - 6).rgb(), colour.rgb()) << "the caption band in the type's colour";
        const QColor centre = image.pixelColor(38, 30);
        // An invalid colour marks the case without a thumbnail, where the exact ground is left
        // open and must only differ from white and from the thumbnail's green.
        if (c.picture.isValid()) {
            EXPECT_EQ(centre.rgb(), c.picture.rgb());
        } else {
            EXPECT_NE(centre.rgb(), QColor(Qt::white).rgb()) << "the dark picture ground";
            EXPECT_NE(centre.rgb(), QColor(10, 160, 20).rgb());
        }
    }
}
