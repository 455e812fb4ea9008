// The merge review: decisions, the preview it takes back, the detail pane
// and framing on the canvas.
#include "exchange/merge/MergeReviewDialog.h"
#include "MergeTestSupport.h"
#include "scene/data/drawing/Appearance2D.h"
#include "scene/data/drawing/GradientSpec.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "support/DocumentState.h"
#include "support/ModalAnswer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <tuple>

using namespace VRO;
using VRO::test::MergePair;

namespace {

// Drives a MergeReviewDialog over two small documents and checks what it does to the current
// document, its undo stack, its lists, its detail page and the canvas. A document pair is built
// first and the incoming side is altered, then MergeEngine::diff is run and its result handed to
// the dialog, so differences must be in place before that call. The helpers find widgets by object
// name, button text or grid position, which ties them to the dialog's layout. Previews edit the
// current document itself, so tests that compare states take their snapshot before the dialog
// exists. Tests end the dialog with reject() or accept() while both documents are still alive.
struct FakeCanvas : MergePreviewCanvas
{
    // One entry per framing request in call order, so a test can check both the newest rectangle
    // and margin and how many requests were made.
    QList<std::pair<QRectF, double>> frames;
    QList<QList<DocumentObject *>> selections;
    void frameWorldRect(const QRectF &world, double margin) override { frames.append({world, margin}); }
    void setSelectedObjects(const QList<DocumentObject *> &objects) override { selections.append(objects); }
};

// A moved actor, a rectangle with another stroke and fill, and an asset only
// the other file has.
struct ReviewPair : MergePair
{
    // Non-owning pointers: the objects belong to the two documents in the base, and the "their"
    // ones are the twins in `incoming` with the same ids.
    Actor *actor = nullptr;
    Actor *theirActor = nullptr;
    RectangleObject *rect = nullptr;
    RectangleObject *theirRect = nullptr;
    Asset *added = nullptr;

    // The order matters: mirror() copies the values at the moment it is called, so the shared
    // values are set and committed first and the differences are written to the twins afterwards.
    // Anything set on `actor` or `rect` after the mirroring would become a further difference.
    ReviewPair()
    {
        current.openTransaction(QStringLiteral("setup"));
        actor = current.addObject<Actor>();
        actor->setLabel(QStringLiteral("Spot 1"));
        rect = current.addObject<RectangleObject>();
        rect->setLabel(QStringLiteral("Deck"));
        rect->setCorner1({0.0, 0.0, 0.0});
        rect->setCorner2({1000.0, 500.0, 0.0});
        rect->appearance().strokeColor.setValue(int(0xFF000000));
        rect->appearance().strokeWidth.setValue(100.0);
        rect->appearance().fillColor.setValue(int(0xFFFF0000));
        rect->appearance().fillOpacity.setValue(1.0);
        current.commitTransaction();
        theirActor = mirror(actor);
        theirActor->setLocation({4000.0, 0.0, 0.0});
        theirRect = mirror(rect);
        // Two stroke values and one fill value change, which gives the detail page both a Stroke
        // and a Fill group and gives the rectangle at least three deltas.
        theirRect->appearance().strokeWidth.setValue(1000.0);
        theirRect->appearance().strokeColor.setValue(int(0xFF0000FF));
        theirRect->appearance().fillOpacity.setValue(0.5);
        // Added to `incoming` without a twin, so the diff reports it as an addition and it needs
        // no decision.
        added = incoming.addObject<Asset>();
    }

    // Position of the object's record in `result.diffs`, which is the index the dialog's decision
    // calls and list rows use. Pass an object of `current`; the result is -1 when no record refers
    // to it.
    int indexOf(const DocumentObject *object, const MergeResult &result) const
    {
        for (int i = 0; i < result.diffs.size(); ++i)
            if (result.diffs[i].currentObject == object)
                return i;
        return -1;
    }
};

// The list inside the named frame, or null when the frame or its list is missing. Callers that
// dereference it directly rely on the frame being there.
QListWidget *listIn(MergeReviewDialog &dialog, const char *box)
{
    auto *frame = dialog.findChild<QFrame *>(QString::fromLatin1(box));
    return frame ? frame->findChild<QListWidget *>() : nullptr;
}

// Takes the first label found inside the frame as its heading, so a label placed ahead of it in
// the box would be read instead. A missing frame or label gives an empty string, which fails the
// comparisons with the expected heading.
QString headingOf(MergeReviewDialog &dialog, const char *box)
{
    auto *frame = dialog.findChild<QFrame *>(QString::fromLatin1(box));
    auto *label = frame ? frame->findChild<QLabel *>() : nullptr;
    return label ? label->text() : QString();
}

// Selects the conflict's row as a click on it does.
void selectConflict(MergeReviewDialog &dialog, int index)
{
    // Rows carry their diff index under Qt::UserRole + 1, because the row number changes as
    // conflicts move between lists. Only the undecided list is searched, so a conflict that is
    // already decided leaves the selection as it was.
    QListWidget *undecided = listIn(dialog, "vro-merge-undecided");
    for (int row = 0; undecided && row < undecided->count(); ++row)
        if (undecided->item(row)->data(Qt::UserRole + 1).toInt() == index)
            undecided->setCurrentRow(row);
}

// Found by its visible text, so the tests depend on the exact word "Merge". Null when no button
// has it.
QPushButton *mergeButton(MergeReviewDialog &dialog)
{
    for (auto *button : dialog.findChildren<QPushButton *>())
        if (button->text() == QLatin1String("Merge"))
            return button;
    return nullptr;
}

// Index 0 of the stack is the placeholder shown when no conflict is open, so it counts as no page
// and gives null, as does a missing stack.
QWidget *detailPage(MergeReviewDialog &dialog)
{
    auto *stack = dialog.findChild<QStackedWidget *>();
    return stack && stack->currentIndex() > 0 ? stack->currentWidget() : nullptr;
}

// The two buttons of the switch in one cell of the detail grid.
std::pair<QPushButton *, QPushButton *> switchAt(QWidget *page, int row)
{
    auto *grid = page ? page->findChild<QGridLayout *>() : nullptr;
    // Column 2 sits between the current side in column 1 and the incoming side in column 3. Row 0
    // is the header, so groups start at row 1.
    QLayoutItem *item = grid ? grid->itemAtPosition(row, 2) : nullptr;
    if (!item || !item->widget())
        return {nullptr, nullptr};
    const auto buttons = item->widget()->findChildren<QPushButton *>();
    // value() gives null past the end of the list, so a cell with fewer than two buttons yields
    // null pointers rather than an out-of-range access. The first button keeps the current side,
    // the second takes the incoming one.
    return {buttons.value(0), buttons.value(1)};
}

// The pixmap shown in a grid cell, or a null image when the cell holds no label. Unlike switchAt,
// `page` must not be null here.
QImage pictureAt(QWidget *page, int row, int column)
{
    auto *grid = page->findChild<QGridLayout *>();
    QLayoutItem *item = grid ? grid->itemAtPosition(row, column) : nullptr;
    auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
    return label ? label->pixmap().toImage() : QImage();
}

// Counts the pixels in column `x` with any opacity at all, so a faint smoothed edge counts as a
// full row. `x` must lie inside the image.
int paintedRows(const QImage &image, int x)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
    return rows;
}

} // namespace

TEST(MergeReviewDialog, CancelAfterPreviewsLeavesAFullUndoStackAsBefore)
{
    ReviewPair pair;
    // A long session: the undo stack is at its limit.
    for (int i = pair.current.undoStackNames().size(); i < pair.current.maxUndoDepth(); ++i) {
        pair.current.openTransaction(QStringLiteral("edit %1").arg(i));
        // The label differs on each round, so every transaction carries a real change. The loop
        // starts at the number of steps already on the stack and stops at the limit.
        pair.actor->setLabel(QStringLiteral("Edit %1").arg(i));
        pair.current.commitTransaction();
    }
    const std::string before = test::documentState(pair.current);
    // At the limit there is no room for another step, so a preview that left one behind would push
    // out an old one. Comparing the names shows this, where a comparison of the size alone would
    // still see 50.
    const QStringList undoBefore = pair.current.undoStackNames();
    ASSERT_EQ(undoBefore.size(), 50);
    {
        MergeReviewDialog dialog(&pair.current, &pair.incoming, MergeEngine::diff(&pair.current, &pair.incoming),
                                 nullptr);
        // The added asset is always taken, so the first preview changes the document.
        EXPECT_TRUE(dialog.isPreviewApplied());
        EXPECT_TRUE(pair.current.objectById(pair.added->id()));
        dialog.setPreviewMode(MergeReviewDialog::Merged);
        EXPECT_EQ(pair.actor->location().x, 4000.0);
        dialog.setPreviewMode(MergeReviewDialog::Current);
        EXPECT_FALSE(dialog.isPreviewApplied());
        // Going back to Current must restore the whole document, not just the actor: the added
        // asset has to disappear again too.
        EXPECT_EQ(test::documentState(pair.current), before);
        dialog.setPreviewMode(MergeReviewDialog::Choices);
        // A decision of true takes the incoming side, so in Choices mode the actor jumps to x =
        // 4000 and the preview is in place again when the dialog is rejected.
        dialog.setObjectDecision(pair.indexOf(pair.actor, dialog.result()), true);
        EXPECT_EQ(pair.actor->location().x, 4000.0);
        dialog.reject();
        EXPECT_FALSE(dialog.isPreviewApplied());
    }
    EXPECT_EQ(test::documentState(pair.current), before);
    EXPECT_EQ(pair.current.undoStackNames(), undoBefore);
    // Undoing the preview would normally leave it as a redo step, which the user could then bring
    // back after cancelling.
    EXPECT_FALSE(pair.current.canRedo());
    // A limit raised to make room for the preview has to be back at its old value as well.
    EXPECT_EQ(pair.current.maxUndoDepth(), 50);
}

TEST(MergeReviewDialog, DecisionsMoveRowsAndMergeWaitsForAllOfThem)
{
    ReviewPair pair;
    const std::string before = test::documentState(pair.current);
    MergeReviewDialog dialog(&pair.current, &pair.incoming, MergeEngine::diff(&pair.current, &pair.incoming),
                             nullptr);
    const int actorIndex = pair.indexOf(pair.actor, dialog.result());
    const int rectIndex = pair.indexOf(pair.rect, dialog.result());
    // The two conflicts are the moved actor and the restyled rectangle, in
    // the current document's order, each pairing with its twin.
    QList<const DocumentObject *> conflicts, twins;
    for (const ObjectDiff &diff : dialog.result().diffs)
        if (diff.kind == ObjectDiff::Conflict) {
            conflicts.append(diff.currentObject);
            twins.append(diff.incomingObject);
        }
    ASSERT_EQ(conflicts, (QList<const DocumentObject *>{pair.actor, pair.rect}));
    EXPECT_EQ(twins, (QList<const DocumentObject *>{pair.theirActor, pair.theirRect}));
    ASSERT_EQ(dialog.result().diffs[actorIndex].deltas.size(), 1) << "only the location moved";
    EXPECT_GE(dialog.result().diffs[rectIndex].deltas.size(), 3) << "stroke width, stroke colour, fill opacity";
    EXPECT_EQ(headingOf(dialog, "vro-merge-undecided"), QStringLiteral("Undecided (2)"));
    EXPECT_EQ(headingOf(dialog, "vro-merge-decided"), QStringLiteral("Decided (0)"));
    auto *summary = dialog.findChild<QLabel *>(QStringLiteral("vro-section-header"));
    ASSERT_TRUE(summary);
    // The asset is the one addition, no object exists only in the current document, and the actor
    // and rectangle are the two conflicts.
    EXPECT_EQ(summary->text(), QStringLiteral("1 added · 0 kept (only in this file) · 2 conflict(s)"));
    EXPECT_EQ(mergeButton(dialog)->toolTip(), QStringLiteral("Decide every object (Keep Current / Use Merged) first."));

    // Merge is refused while anything is undecided.
    QString warning;
    EXPECT_TRUE(test::answerModal<QMessageBox>(
        [&](QMessageBox *box) {
            // The title is copied inside the handler because the box may no longer exist once
            // dialog.accept() has returned.
            warning = box->windowTitle();
            box->accept();
        },
        [&] { dialog.accept(); }));
    EXPECT_EQ(warning, QStringLiteral("Decisions needed"));
    // The undecided box flashes, then settles in its normal look.
    auto *undecidedBox = dialog.findChild<QFrame *>(QStringLiteral("vro-merge-undecided"));
    ASSERT_TRUE(undecidedBox);
    // The two opacities in the style sheet tell the flash (0.42) from the resting look (0.13).
    // They are awaited in this order, since the resting value alone would not prove that a flash
    // took place.
    EXPECT_TRUE(test::waitUntil([&] { return undecidedBox->styleSheet().contains(QLatin1String("0.42")); }));
    EXPECT_TRUE(test::waitUntil([&] { return undecidedBox->styleSheet().contains(QLatin1String("0.13")); }));
    // The resting look may also appear between two flashes, so the test waits until the timer with
    // the 150 ms interval has stopped before it reads the final style. If there is no such direct
    // child timer the condition stays false and the expectation fails.
    EXPECT_TRUE(test::waitUntil([&] {
        for (QTimer *timer : dialog.findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
            if (timer->interval() == 150)
                return !timer->isActive();
        return false;
    }));
    EXPECT_TRUE(undecidedBox->styleSheet().contains(QLatin1String("rgba(225,95,95,0.85)")));
    EXPECT_NE(dialog.result().diffs[actorIndex].deltas[0].decided, true);
    // The qualified name is needed because the dialog's own result() returns the merge result and
    // hides QDialog::result(). A value of 0 here means that the refused Merge did not accept the
    // dialog.
    EXPECT_EQ(dialog.QDialog::result(), 0);

    dialog.setObjectDecision(actorIndex, true);
    EXPECT_EQ(headingOf(dialog, "vro-merge-decided"), QStringLiteral("Decided (1)"));
    EXPECT_EQ(listIn(dialog, "vro-merge-decided")->count(), 1);
    // Out of range does nothing.
    dialog.setObjectDecision(99, true);
    // Indices below and above the range are tried on a valid object, so the rectangle must remain
    // undecided and the heading must still show 1.
    dialog.setAttributeDecision(rectIndex, {-1, 99}, true);
    EXPECT_EQ(headingOf(dialog, "vro-merge-undecided"), QStringLiteral("Undecided (1)"));

    // One rectangle delta kept by hand; auto-resolve decides the others by
    // their edit times and leaves the hand-made choice alone.
    const QList<AttributeDelta> &rectDeltas = dialog.result().diffs[rectIndex].deltas;
    dialog.setAttributeDecision(rectIndex, {0}, true);
    dialog.onAutoResolveByTime();
    // Delta 0 was set to the incoming side by hand and must keep that side whatever the edit times
    // say.
    EXPECT_TRUE(dialog.result().diffs[rectIndex].deltas[0].takeIncoming);
    for (const AttributeDelta &delta : rectDeltas)
        EXPECT_TRUE(delta.decided) << delta.name.toStdString();
    EXPECT_EQ(headingOf(dialog, "vro-merge-undecided"), QStringLiteral("Undecided (0)"));
    EXPECT_EQ(mergeButton(dialog)->toolTip(), QStringLiteral("Apply the merge."));

    dialog.accept();
    EXPECT_EQ(dialog.QDialog::result(), int(QDialog::Accepted));
    // The preview is taken back; the caller applies the decided result.
    EXPECT_EQ(test::documentState(pair.current), before);
    // The decisions must still be readable after accept(), since the caller passes them to
    // apply(). The document is back in its starting state by now, so the move to x = 4000 comes
    // from apply() and not from a leftover preview.
    EXPECT_GT(MergeEngine::apply(&pair.current, &pair.incoming, dialog.result()), 0);
    EXPECT_EQ(pair.actor->location().x, 4000.0);
}

TEST(MergeReviewDialog, DetailPaneDecidesByObjectAndByGroup)
{
    ReviewPair pair;
    MergeReviewDialog dialog(&pair.current, &pair.incoming, MergeEngine::diff(&pair.current, &pair.incoming),
                             nullptr);
    const int rectIndex = pair.indexOf(pair.rect, dialog.result());
    // Selecting the row is what opens the rectangle's page, so the page is looked up afterwards.
    selectConflict(dialog, rectIndex);
    QWidget *page = detailPage(dialog);
    ASSERT_TRUE(page);
    auto *title = page->findChild<QLabel *>(QStringLiteral("vro-section-header"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Deck (%1)").arg(pair.rect->typeName()));
    // Row 1 is the stroke group, row 2 the fill group.
    auto [keepStroke, takeStroke] = switchAt(page, 1);
    ASSERT_TRUE(takeStroke);
    EXPECT_FALSE(keepStroke->isChecked());
    EXPECT_FALSE(takeStroke->isChecked());

    // Stroke previews: width 100 draws 2 pixels, 1000 draws 6.
    EXPECT_EQ(paintedRows(pictureAt(page, 1, 1), 40), 2);
    EXPECT_EQ(paintedRows(pictureAt(page, 1, 3), 40), 6);
    // Fill previews: the incoming half opacity lets the checks through.
    EXPECT_LT(pictureAt(page, 2, 1).pixelColor(20, 8).green(), 10);
    EXPECT_GT(pictureAt(page, 2, 3).pixelColor(20, 8).green(), 50);

    // With only the first stroke delta decided, the group shows that one.
    const QList<AttributeDelta> &deltas = dialog.result().diffs[rectIndex].deltas;
    int firstStroke = 0;
    // The search has no upper bound and relies on the rectangle having a Stroke delta, which the
    // differing width and colour ensure.
    while (deltas[firstStroke].group != QLatin1String("Stroke"))
        ++firstStroke;
    dialog.setAttributeDecision(rectIndex, {firstStroke}, false);
    // The page and its buttons are looked up again after a decision, because the dialog may have
    // rebuilt the page and the old pointers would then be stale.
    page = detailPage(dialog);
    ASSERT_TRUE(page);
    std::tie(keepStroke, takeStroke) = switchAt(page, 1);
    ASSERT_TRUE(keepStroke);
    EXPECT_TRUE(keepStroke->isChecked());
    EXPECT_FALSE(takeStroke->isChecked());

    takeStroke->click();
    // The click must decide the whole Stroke group, including the delta set to the other side just
    // before, and leave the fill deltas undecided.
    for (const AttributeDelta &delta : dialog.result().diffs[rectIndex].deltas)
        EXPECT_EQ(delta.decided, delta.group == QLatin1String("Stroke")) << delta.name.toStdString();
    page = detailPage(dialog);
    ASSERT_TRUE(page);
    EXPECT_TRUE(switchAt(page, 1).second->isChecked());
    // Mixed: the whole-object switch (the page's first) shows neither side.
    const auto wholeButtons = page->findChildren<QPushButton *>();
    ASSERT_GE(wholeButtons.size(), 2);
    EXPECT_FALSE(wholeButtons[0]->isChecked());
    EXPECT_FALSE(wholeButtons[1]->isChecked());

    // The second button of the whole-object switch takes the incoming side for all groups, which
    // decides the last open deltas and moves the row to the decided list.
    wholeButtons[1]->click();
    page = detailPage(dialog);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->findChildren<QPushButton *>()[1]->isChecked());
    EXPECT_EQ(listIn(dialog, "vro-merge-decided")->count(), 1);
    // Its row stays selected after it moved to the decided list.
    EXPECT_EQ(listIn(dialog, "vro-merge-decided")->currentItem()->data(Qt::UserRole + 1).toInt(), rectIndex);
    // Any other index only clears the page.
    dialog.showDetailFor(-1);
    EXPECT_FALSE(detailPage(dialog));
    dialog.reject();
}

TEST(MergeReviewDialog, FramesTheSelectedConflictAndAllTouchedObjects)
{
    ReviewPair pair;
    // Changed before the diff is made, so the twin reaches x = 3000 while the current rectangle
    // ends at 1000. The union then differs from the current bounds, and framing one side alone
    // would fail.
    pair.theirRect->setCorner2({3000.0, 500.0, 0.0});
    FakeCanvas canvas;
    MergeReviewDialog dialog(&pair.current, &pair.incoming, MergeEngine::diff(&pair.current, &pair.incoming),
                             &canvas);
    const int rectIndex = pair.indexOf(pair.rect, dialog.result());
    selectConflict(dialog, rectIndex);
    ASSERT_FALSE(canvas.frames.isEmpty());
    // The union of where it is and where it would be, on half the view.
    EXPECT_EQ(canvas.frames.last().second, 0.25);
    EXPECT_EQ(canvas.frames.last().first, pair.rect->worldBounds().united(pair.theirRect->worldBounds()));
    EXPECT_EQ(canvas.selections.last(), QList<DocumentObject *>{pair.rect});

    // The count is taken after the selection has framed its object, so the checks below see just
    // the requests caused by changing the mode: none for Choices, exactly one for Merged.
    const qsizetype framed = canvas.frames.size();
    dialog.setPreviewMode(MergeReviewDialog::Choices);
    EXPECT_EQ(canvas.frames.size(), framed);
    dialog.setPreviewMode(MergeReviewDialog::Merged);
    ASSERT_EQ(canvas.frames.size(), framed + 1);
    // The overall view uses a narrower margin than the 0.25 of a single conflict, which tells the
    // two kinds of framing apart.
    EXPECT_EQ(canvas.frames.last().second, 0.08);
    dialog.reject();
    // Closing must clear the selection the dialog made on the canvas.
    EXPECT_TRUE(canvas.selections.last().isEmpty());
}

TEST(MergeReviewDialog, LabelsAreShownAsTheyStandEvenWithPercentSigns)
{
    // Labels a user may type, each with placeholders the row texts use.
    const QString labels[] = {QStringLiteral("Truss %1"), QStringLiteral("50%3 Deck"), QStringLiteral("%2%1")};
    for (const QString &label : labels) {
        MergePair pair;
        Actor *theirs = nullptr;
        Actor *mine = pair.both<Actor>(&theirs);
        pair.current.openTransaction(QStringLiteral("setup"));
        mine->setLabel(label);
        pair.current.commitTransaction();
        // both() mirrors the actor before it has a label, so the label is set on each side by
        // hand. With equal labels the location is the single difference, which is the "1
        // change(s)" in the row.
        theirs->setLabel(label);
        theirs->setLocation({4000.0, 0.0, 0.0});
        pair.incoming.addObject<Actor>()->setLabel(label);
        MergeReviewDialog dialog(&pair.current, &pair.incoming, MergeEngine::diff(&pair.current, &pair.incoming),
                                 nullptr);
        const QString type = mine->typeName();
        QListWidget *undecided = listIn(dialog, "vro-merge-undecided");
        ASSERT_TRUE(undecided);
        ASSERT_EQ(undecided->count(), 1);
        // Passing both values to one arg() call fills the markers in a single pass, so markers
        // inside the label stay as text. With chained calls, "Truss %1" and a type T would give
        // "Truss T (%2)", because the second call replaces the lowest marker left, the one in the
        // label.
        EXPECT_EQ(undecided->item(0)->text().toStdString(),
                  QStringLiteral("%1 (%2) — 1 change(s)").arg(label, type).toStdString());
        // The additions are the third list in the dialog's child order. value(2) gives null if
        // there are fewer lists, which the assertion below reports.
        QListWidget *addedKept = dialog.findChildren<QListWidget *>().value(2);
        ASSERT_TRUE(addedKept);
        ASSERT_EQ(addedKept->count(), 1);
        EXPECT_EQ(addedKept->item(0)->text().toStdString(), QStringLiteral("Added: %1 (%2)").arg(label, type).toStdString());
        // No row has been selected by the test, so this also relies on the dialog opening with its
        // first conflict shown.
        QWidget *page = detailPage(dialog);
        ASSERT_TRUE(page);
        auto *title = page->findChild<QLabel *>(QStringLiteral("vro-section-header"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text().toStdString(), QStringLiteral("%1 (%2)").arg(label, type).toStdString());
        dialog.reject();
    }
}

namespace {

// The detail page of a rectangle whose current stroke and fill are set by
// `restyle`; the other file differs in both, so rows 1 and 2 are the Stroke
// and Fill rows and column 1 shows the current side.
struct RestyledPage
{
    // Declared before `dialog` so that it is destroyed after it: the dialog works on pointers to
    // both documents.
    MergePair pair;
    std::unique_ptr<MergeReviewDialog> dialog;
    // Owned by the dialog; null if no conflict page was open after construction.
    QWidget *page = nullptr;

    // `restyle` runs after the default colours, so it can override them, and after the mirroring,
    // so its values reach the current side alone. The dialog is built last, once both sides are
    // final.
    explicit RestyledPage(const std::function<void(Appearance2D &)> &restyle)
    {
        RectangleObject *theirs = nullptr;
        RectangleObject *mine = pair.both<RectangleObject>(&theirs);
        pair.current.openTransaction(QStringLiteral("setup"));
        mine->appearance().strokeColor.setValue(int(0xFF000000));
        mine->appearance().fillColor.setValue(int(0xFFFF0000));
        restyle(mine->appearance());
        pair.current.commitTransaction();
        // 777 and 0.25 are values no test case uses for the current side. Both groups therefore
        // always differ and keep their rows, whichever case is shown.
        theirs->appearance().strokeWidth.setValue(777.0);
        theirs->appearance().fillOpacity.setValue(0.25);
        dialog = std::make_unique<MergeReviewDialog>(&pair.current, &pair.incoming,
                                                     MergeEngine::diff(&pair.current, &pair.incoming), nullptr);
        page = detailPage(*dialog);
    }
    // Takes the preview back while the documents still exist; the members are destroyed after this
    // body has run.
    ~RestyledPage() { dialog->reject(); }

    // The picture of the current side in the given row, or null when the page, the row or the
    // label is missing.
    QLabel *preview(int row) const
    {
        auto *grid = page ? page->findChild<QGridLayout *>() : nullptr;
        QLayoutItem *item = grid ? grid->itemAtPosition(row, 1) : nullptr;
        return item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
    }
};

// Opaque ink across one column: the line's width in pixels.
double inkAt(const QImage &image, int x)
{
    double ink = 0;
    // Summing opacity instead of counting pixels measures smoothed lines correctly: one full row
    // between two half-covered ones gives 0.5 + 1 + 0.5 = 2, where paintedRows would say 3.
    for (int y = 0; y < image.height(); ++y)
        ink += image.pixelColor(x, y).alphaF();
    return ink;
}

} // namespace

TEST(MergeReviewDialog, StrokePreviewsDrawTheStoredWidthAndStyle)
{
    struct Case
    {
        double width;
        int style;
        double ink;   // at x = 40; 0 for the "none" text
        bool gapped;  // gaps along the line
        const char *tip;
    };
    // An ink of -1 leaves the thickness unchecked for the gapped line, as x = 40 may fall into a
    // gap. The remaining rows pin the drawn width: 20 and 25.4 both give 1 pixel, 100 gives 2 and
    // 1000 gives 6.
    const Case cases[] = {
        {20, 0, 1, false, "width 20 · style 0"},     {100, 0, 2, false, "width 100 · style 0"},
        {1000, 0, 6, false, "width 1000 · style 0"}, {100, 5, 2, false, "width 100 · style 5"},
        {100, 2, -1, true, "width 100 · style 2"},   {25.4, 0, 1, false, "width 25.4 · style 0"},
        {0, 0, 0, false, "width 0 · style 0"},
    };
    for (const Case &c : cases) {
        RestyledPage shown([&](Appearance2D &look) {
            look.strokeWidth.setValue(c.width);
            look.strokeStyle.setValue(c.style);
        });
        QLabel *stroke = shown.preview(1);
        ASSERT_TRUE(stroke) << c.tip;
        EXPECT_EQ(stroke->toolTip().toStdString(), std::string(c.tip));
        const QImage image = stroke->pixmap().toImage();
        ASSERT_EQ(image.size(), QSize(80, 18));
        int painted = 0, drawn = 0, dark = 0;
        // Columns 4 to 75 are 72 columns, kept just inside the ends of the line. An unbroken line
        // paints row 8 in all 72, so a lower count means gaps.
        for (int x = 4; x <= 75; ++x) {
            painted += image.pixelColor(x, 8).alpha() > 0 ? 1 : 0;
            for (int y = 0; y < image.height(); ++y) {
                const QColor pixel = image.pixelColor(x, y);
                drawn += pixel.alpha() > 0 ? 1 : 0;
                // Separates the black line from the grey text: pixels with any opacity and a red
                // value below 100 count as dark.
                dark += pixel.alpha() > 0 && pixel.red() < 100 ? 1 : 0;
            }
        }
        if (c.width == 0) {
            // "none" in grey: something is drawn, but no black line.
            EXPECT_GT(drawn, 0) << c.tip;
            EXPECT_EQ(dark, 0) << c.tip;
            continue;
        }
        // The tolerance of 0.25 pixels leaves room for rounding in the smoothed edges.
        if (c.ink > 0) {
            EXPECT_NEAR(inkAt(image, 40), c.ink, 0.25) << c.tip;
        }
        EXPECT_EQ(painted < 72, c.gapped) << c.tip << " painted " << painted;
        // The line stops 3 pixels inside either edge.
        EXPECT_EQ(inkAt(image, 1), 0) << c.tip;
        EXPECT_EQ(inkAt(image, 78), 0) << c.tip;
    }
}

TEST(MergeReviewDialog, FillPreviewsShowTypeAndOpacityOverTheChecks)
{
    // At (20, 8) the checks are light (200); the current colour is opaque red.
    struct Case
    {
        int type;
        double opacity;
        QString gradient;
        // Expected green at (20, 8), or -1 where the colour is not checked.
        int green;
        const char *tip;
    };
    // Red to blue: no green anywhere along it.
    const QString redToBlue = GradientSpec::makeDefault(QColor(255, 0, 0), QColor(0, 0, 255)).toJson();
    // Red adds no green, so the expected value is the check's 200 times what the fill lets
    // through: opacity 0.5 gives 100. Opacities outside 0 to 1 are drawn as the nearest limit, so
    // 3.0 gives 0 and -1.0 gives 200. A gradient text that cannot be read paints nothing and
    // leaves the check at 200.
    const Case cases[] = {
        {0, 1.0, "", 0, "solid"},          {0, 0.5, "", 100, "solid"},         {0, 3.0, "", 0, "solid"},
        {0, -1.0, "", 200, "solid"},       {0, 0.0, "", 200, "solid"},         {2, 1.0, "not json", 200, "gradient"},
        {2, 1.0, redToBlue, 0, "gradient"}, {1, 1.0, "", -1, "texture"},
    };
    for (const Case &c : cases) {
        RestyledPage shown([&](Appearance2D &look) {
            look.fillType.setValue(c.type);
            look.fillOpacity.setValue(c.opacity);
            look.fillGradient.setValue(c.gradient);
        });
        QLabel *fill = shown.preview(2);
        ASSERT_TRUE(fill) << c.tip << " " << c.opacity;
        EXPECT_EQ(fill->toolTip().toStdString(), std::string(c.tip));
        const QImage image = fill->pixmap().toImage();
        ASSERT_EQ(image.size(), QSize(52, 18));
        if (c.green >= 0) {
            EXPECT_NEAR(image.pixelColor(20, 8).green(), c.green, 2) << c.tip << " " << c.opacity;
        }
    }
}

TEST(MergeReviewDialog, DetailRowsFollowTheGroupsOfTheDeltas)
{
    // Only the fill differs: the header row and one Fill row.
    {
        MergePair pair;
        RectangleObject *theirs = nullptr;
        pair.both<RectangleObject>(&theirs);
        // One changed fill value and equal strokes, so no Stroke group arises and Fill moves up to
        // row 1.
        theirs->appearance().fillOpacity.setValue(0.25);
        MergeReviewDialog dialog(&pair.current, &pair.incoming, MergeEngine::diff(&pair.current, &pair.incoming),
                                 nullptr);
        QWidget *page = detailPage(dialog);
        ASSERT_TRUE(page);
        auto *grid = page->findChild<QGridLayout *>();
        ASSERT_TRUE(grid);
        // Gives an empty string for an empty cell or a cell without a label, so a missing row
        // shows up as a text mismatch and not as a crash.
        auto textAt = [&](int row, int column) {
            QLayoutItem *item = grid->itemAtPosition(row, column);
            auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
            return label ? label->text() : QString();
        };
        EXPECT_EQ(textAt(0, 1), QStringLiteral("Current"));
        EXPECT_EQ(textAt(0, 3), QStringLiteral("Merged"));
        EXPECT_EQ(textAt(1, 0), QStringLiteral("Fill"));
        EXPECT_FALSE(grid->itemAtPosition(2, 0));
        dialog.reject();
    }
    // A conflict record without deltas: title, whole-object row, separator
    // and the header row, with neither side of the switch on.
    MergePair pair;
    RectangleObject *theirs = nullptr;
    RectangleObject *mine = pair.both<RectangleObject>(&theirs);
    // Built by hand to get a conflict whose delta list is empty; the dialog has to cope with it
    // when it lays out the page.
    MergeResult result;
    ObjectDiff record;
    record.id = mine->id();
    record.kind = ObjectDiff::Conflict;
    record.typeName = mine->typeName();
    record.label = QStringLiteral("Bare");
    record.currentObject = mine;
    record.incomingObject = theirs;
    result.diffs.append(record);
    MergeReviewDialog dialog(&pair.current, &pair.incoming, result, nullptr);
    QWidget *page = detailPage(dialog);
    ASSERT_TRUE(page);
    auto *grid = page->findChild<QGridLayout *>();
    ASSERT_TRUE(grid);
    EXPECT_TRUE(grid->itemAtPosition(0, 1));
    EXPECT_FALSE(grid->itemAtPosition(1, 0));
    EXPECT_FALSE(grid->itemAtPosition(1, 1));
    const auto buttons = page->findChildren<QPushButton *>();
    // Exactly the two buttons of the whole-object switch, which shows that no group switch was
    // made.
    ASSERT_EQ(buttons.size(), 2);
    // With no deltas, a test such as "all deltas take this side" would be true for both sides at
    // once, so the empty list needs care to leave both buttons off.
    EXPECT_FALSE(buttons[0]->isChecked());
    EXPECT_FALSE(buttons[1]->isChecked());
    EXPECT_TRUE(page->findChild<QFrame *>(QStringLiteral("vro-h-separator")));
    dialog.reject();
}

TEST(MergeReviewDialog, WithoutConflictsMergeClosesAtOnce)
{
    MergePair pair;
    // The mirrored actor is identical on both sides and gives no conflict; the asset alone
    // differs, as an addition.
    pair.both<Actor>();
    pair.incoming.addObject<Asset>();
    MergeReviewDialog dialog(&pair.current, &pair.incoming, MergeEngine::diff(&pair.current, &pair.incoming),
                             nullptr);
    EXPECT_EQ(headingOf(dialog, "vro-merge-decided"), QStringLiteral("Decided (0)"));
    EXPECT_EQ(headingOf(dialog, "vro-merge-undecided"), QStringLiteral("Undecided (0)"));
    auto *stack = dialog.findChild<QStackedWidget *>();
    ASSERT_TRUE(stack);
    // With nothing to resolve the stack stays on its placeholder, which is a plain label and not a
    // page.
    auto *placeholder = qobject_cast<QLabel *>(stack->currentWidget());
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->text(), QStringLiteral("Select a conflict on the left to resolve it."));
    EXPECT_EQ(mergeButton(dialog)->toolTip(), QStringLiteral("Apply the merge."));
    // With no decision open, accept() must go straight through without a message box.
    EXPECT_FALSE(test::answerModal<QMessageBox>([](QMessageBox *box) { box->reject(); }, [&] { dialog.accept(); }));
    EXPECT_EQ(dialog.QDialog::result(), int(QDialog::Accepted));
    // The added asset was previewed, so accepting has to take it back here too and leave the merge
    // to the caller.
    EXPECT_FALSE(dialog.isPreviewApplied());
}

TEST(MergeReviewDialog, AutoResolveTakesOnlyLaterEditsAndKeepsChoicesMade)
{
    ReviewPair pair;
    MergeResult result = MergeEngine::diff(&pair.current, &pair.incoming);
    const int actorIndex = pair.indexOf(pair.actor, result);
    const int rectIndex = pair.indexOf(pair.rect, result);
    QList<AttributeDelta> &rect = result.diffs[rectIndex].deltas;
    ASSERT_GE(rect.size(), 3);
    struct Times
    {
        quint32 current;
        quint32 incoming;
        bool take;
    };
    // Equal times keep the current side, a later incoming edit (200 after 100) is taken, and two
    // zero times count as equal and keep the current side.
    const Times times[] = {{100, 100, false}, {100, 200, true}, {0, 0, false}};
    // The first three deltas get chosen times; the assertion above guarantees that they exist.
    for (int d = 0; d < 3; ++d) {
        rect[d].currentModifiedAt = times[d].current;
        rect[d].incomingModifiedAt = times[d].incoming;
    }
    // Kept by hand although the other side changed later.
    AttributeDelta &moved = result.diffs[actorIndex].deltas[0];
    // Marked as decided with the current side kept. The incoming time 2 is later than 1, so
    // auto-resolve would take the other side if it did not skip decided deltas.
    moved.decided = true;
    moved.currentModifiedAt = 1;
    moved.incomingModifiedAt = 2;

    // The result is moved into the dialog, so `rect` and `moved` must not be used from here on.
    // The checks read the decisions back through dialog.result().
    MergeReviewDialog dialog(&pair.current, &pair.incoming, std::move(result), nullptr);
    dialog.onAutoResolveByTime();
    for (int d = 0; d < 3; ++d) {
        EXPECT_TRUE(dialog.result().diffs[rectIndex].deltas[d].decided) << d;
        EXPECT_EQ(dialog.result().diffs[rectIndex].deltas[d].takeIncoming, times[d].take) << d;
    }
    EXPECT_FALSE(dialog.result().diffs[actorIndex].deltas[0].takeIncoming);
    dialog.reject();
}

TEST(MergeReviewDialog, OnlyTheChoicesPreviewFollowsDecisions)
{
    ReviewPair pair;
    const double before = pair.actor->location().x;
    MergeReviewDialog dialog(&pair.current, &pair.incoming, MergeEngine::diff(&pair.current, &pair.incoming),
                             nullptr);
    const int actorIndex = pair.indexOf(pair.actor, dialog.result());
    dialog.setPreviewMode(MergeReviewDialog::Merged);
    EXPECT_EQ(pair.actor->location().x, 4000.0);
    // Keeping the actor while everything is shown moves the row, not the actor.
    dialog.setObjectDecision(actorIndex, false);
    EXPECT_EQ(listIn(dialog, "vro-merge-decided")->count(), 1);
    EXPECT_EQ(pair.actor->location().x, 4000.0);
    dialog.setPreviewMode(MergeReviewDialog::Choices);
    // The decision made in Merged mode was stored even though the canvas did not follow it;
    // changing to Choices now applies it and puts the actor back.
    EXPECT_EQ(pair.actor->location().x, before);
    dialog.setObjectDecision(actorIndex, true);
    EXPECT_EQ(pair.actor->location().x, 4000.0);
    dialog.setPreviewMode(MergeReviewDialog::Current);
    EXPECT_EQ(pair.actor->location().x, before);
    // In Current mode a decision is recorded but the document stays untouched.
    dialog.setObjectDecision(actorIndex, true);
    EXPECT_EQ(pair.actor->location().x, before);
    dialog.reject();
    EXPECT_EQ(pair.actor->location().x, before);
}

TEST(MergeReviewDialog, OpensInTheTopRightCornerOfItsWindowOnce)
{
    ReviewPair pair;
    QWidget window;
    window.setGeometry(200, 150, 1400, 900);
    window.show();
    // The window must be on screen before the dialog is placed, as its frame geometry is not
    // reliable until then.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MergeReviewDialog dialog(&pair.current, &pair.incoming, MergeEngine::diff(&pair.current, &pair.incoming),
                             nullptr, &window);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Merge from File"));
    EXPECT_TRUE(dialog.isModal());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The window system may move and decorate windows some time after show(), so the position is
    // polled. Frame geometry includes the title bar and borders, and the outer edges are what must
    // line up.
    EXPECT_TRUE(test::waitUntil([&] {
        const QRect own = dialog.frameGeometry();
        const QRect parent = window.frameGeometry();
        return own.right() == parent.right() && own.top() == parent.top();
    })) << "dialog " << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y();
    // Shown again after the user moved it, it stays where it was put.
    dialog.hide();
    dialog.move(300, 300);
    // Read back instead of assuming (300, 300), because the window system may adjust the requested
    // position.
    const QPoint moved = dialog.pos();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.pos(), moved);
    dialog.reject();
}
