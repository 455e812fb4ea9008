// File ▸ Merge from file… as a user runs it: the review shows what differs,
// previews it on the design canvas, and one undo takes the merge back.
#include "app/MainWindow.h"
#include "canvas/Canvas2DView.h"
#include "exchange/merge/MergeReviewDialog.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "storage/DocumentStore.h"
#include "support/DocumentState.h"
#include "support/FileDialogAnswer.h"
#include "support/PngBytes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QListWidget>
#include <QMessageBox>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include "RegisteredTypes.h"
#include "ShownMainWindow.h"

#include <functional>

using namespace VRO;

namespace {

// Looks through the window's menu bars for a top-level menu whose title equals `menu` once the '&'
// mnemonics are gone. The action is matched by prefix, so "Merge from file" also finds a caption
// that ends in an ellipsis. The first match wins, and null means no match, which the callers check
// before triggering.
QAction *menuAction(MainWindow &window, const QString &menu, const QString &text)
{
    // The menu bar sits in the window's own title bar.
    for (QMenuBar *bar : window.findChildren<QMenuBar *>())
        for (QAction *top : bar->actions())
            if (top->text().remove(QLatin1Char('&')) == menu && top->menu())
                for (QAction *action : top->menu()->actions())
                    if (action->text().remove(QLatin1Char('&')).startsWith(text))
                        return action;
    return nullptr;
}

// Answers the file dialog with `path` and hands the review to `review`.
struct MergeScript
{
    QString path;
    // Runs inside the timer's handler while the review is still open, so it can read the dialog's
    // widgets and press its buttons.
    std::function<void(MergeReviewDialog *)> review;
    // Set just before `review` runs; mergeThroughMenu reads it to tell a review that opened from a
    // merge that stopped earlier.
    bool reviewed = false;
    // Texts of message boxes that were dismissed. They become the failure message when no review
    // appears.
    QStringList unexpected;
    // The modal widget already answered. As a QPointer it turns null when that widget is
    // destroyed, so a later dialog allocated at the same address is not taken for the old one.
    QPointer<QWidget> last;
    QTimer timer;

    MergeScript(QString file, std::function<void(MergeReviewDialog *)> onReview)
        : path(std::move(file)), review(std::move(onReview))
    {
        // The dialogs run while the menu action is still being triggered, so the test body cannot
        // reach them. A timer still fires in their nested event loop and answers from there. The
        // lambda holds `this`, so the script must stay where it was built, which the non-copyable
        // QTimer member ensures.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // The timer keeps ticking while a dialog is up. Without the comparison with `last` the
            // same dialog would be answered again on a later tick.
            if (!modal || modal == last)
                return;
            last = modal;
            if (auto *files = qobject_cast<QFileDialog *>(modal)) {
                files->setDirectory(QFileInfo(path).absolutePath());
                test::typeFileDialogAnswer(files, path);
                // Queued, so the dialog closes after this handler has returned. It is called by
                // name because QFileDialog::accept is protected.
                QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
            } else if (auto *dialog = qobject_cast<MergeReviewDialog *>(modal)) {
                reviewed = true;
                review(dialog);
            } else if (auto *other = qobject_cast<QDialog *>(modal)) {
                if (auto *box = qobject_cast<QMessageBox *>(modal))
                    unexpected << box->text();
                // Dismissing a dialog nobody expected lets the menu action return, so the test
                // fails with the box's text instead of waiting forever.
                other->reject();
            }
        });
        timer.start(10);
    }
};

// Finds the button by its exact caption. QPushButton::click does nothing on a disabled button, so
// a review that does not yet allow merging stays open. The signature fits MergeScript, so it can
// also serve as a whole review.
void pressMerge(MergeReviewDialog *review)
{
    for (QPushButton *button : review->findChildren<QPushButton *>())
        if (button->text() == QLatin1String("Merge"))
            button->click();
}

// File ▸ Merge from file…, answered by `script`.
testing::AssertionResult mergeThroughMenu(MainWindow &window, const MergeScript &script)
{
    QAction *merge = menuAction(window, QStringLiteral("File"), QStringLiteral("Merge from file"));
    if (!merge)
        return testing::AssertionFailure() << "no Merge from file in the File menu";
    // Returns once the dialogs are finished, so `reviewed` and `unexpected` are final on the next
    // line.
    merge->trigger();
    if (!script.reviewed)
        return testing::AssertionFailure() << script.unexpected.join(QLatin1Char('|')).toStdString();
    return testing::AssertionSuccess();
}

// Reads the row texts of one list in the review. With `box` given, it is the list inside the
// QFrame of that object name; with null, it is the third QListWidget of the dialog, which depends
// on the order the dialog creates its lists. If no list is found the result is empty.
QStringList rowsOf(QWidget *dialog, const char *box)
{
    QStringList rows;
    QListWidget *list = nullptr;
    // QList::value gives null when there are fewer than three lists, and the loop below then adds
    // nothing.
    if (!box)
        list = dialog->findChildren<QListWidget *>().value(2);
    else if (auto *frame = dialog->findChild<QFrame *>(QString::fromLatin1(box)))
        list = frame->findChild<QListWidget *>();
    for (int i = 0; list && i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

} // namespace

TEST(MainWindowMerge, AMergedCopyIsReviewedPreviewedAndUndoneInOneStep)
{
    QTemporaryDir dir;
    ShownMainWindow shown;
    MainWindow &window = shown.window;
    Document *document = window.document();
    document->openTransaction(QStringLiteral("Rig"));
    auto *moved = document->addObject<LightingDevice>();
    moved->setLabel(QStringLiteral("Spot 1"));
    auto *recoloured = document->addObject<RectangleObject>();
    recoloured->setLabel(QStringLiteral("Stage"));
    recoloured->setCorner2({4000.0, 2000.0, 0.0});
    recoloured->appearance().strokeColor.setValue(int(0xFF000000));
    document->commitTransaction();
    QString error;
    const QString original = dir.filePath("show.VRO");
    ASSERT_TRUE(window.saveDocumentAs(original, &error)) << error.toStdString();

    // The colleague's copy: the fixture moved, the stage recoloured, a truss added.
    const QString copy = dir.filePath("copy.VRO");
    // A byte copy of the saved file keeps the object ids, so the two files can be matched object
    // by object and the ids of the open document find their counterparts in the copy.
    ASSERT_TRUE(QFile::copy(original, copy));
    {
        // The inner scope destroys this document and its store before the window opens the same
        // file for the merge.
        Document theirs;
        DocumentStore store;
        ASSERT_TRUE(store.open(copy));
        ASSERT_TRUE(store.load(&theirs, false, true)) << store.lastError().toStdString();
        theirs.openTransaction(QStringLiteral("Edit"));
        static_cast<LightingDevice *>(theirs.objectById(moved->id()))->setLocation({3000.0, 1500.0, 0.0});
        static_cast<RectangleObject *>(theirs.objectById(recoloured->id()))
            ->appearance()
            .strokeColor.setValue(int(0xFFFF0000));
        theirs.addObject<RigMemberObject>()->setLabel(QStringLiteral("Truss A"));
        theirs.commitTransaction();
        ASSERT_TRUE(store.save(&theirs)) << store.lastError().toStdString();
    }

    // Taken after the save and just before the merge, so it is the state that a single undo has to
    // restore exactly.
    const std::string before = test::documentState(*document);
    const QStringList undoBefore = document->undoStackNames();
    QStringList undecided;
    QStringList addedRows;
    bool previewed = false;
    QList<DocumentObject *> canvasSelection;
    MergeScript script(copy, [&](MergeReviewDialog *review) {
        // The lists are read before any decision is made, while both conflicts are still
        // undecided.
        undecided = rowsOf(review, "vro-merge-undecided");
        addedRows = rowsOf(review, nullptr);
        previewed = review->isPreviewApplied();
        canvasSelection = window.viewFrames().designCanvas()->selectedObjects();
        // Use Merged on the whole object, row by row, as the user clicks it.
        for (int i = 0; i < review->result().diffs.size(); ++i) {
            // Objects that differ without conflict need no decision here: the added truss is
            // merged although the loop skips it.
            if (review->result().diffs[i].kind != ObjectDiff::Conflict)
                continue;
            review->setObjectDecision(i, true);
        }
        pressMerge(review);
    });
    ASSERT_TRUE(mergeThroughMenu(window, script));

    // The moved fixture and the recoloured stage. The truss exists in one file alone, so it is
    // listed as added and not as undecided.
    EXPECT_EQ(undecided.size(), 2) << undecided.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(undecided.join(QLatin1Char('|')).contains(QStringLiteral("Spot 1")));
    EXPECT_TRUE(undecided.join(QLatin1Char('|')).contains(QStringLiteral("Stage")));
    EXPECT_TRUE(addedRows.join(QLatin1Char('|')).contains(QStringLiteral("Added: Truss A"))) <<
        addedRows.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(previewed);
    // The first conflict is selected on the design canvas.
    EXPECT_EQ(canvasSelection.size(), 1);

    // Read through the pointers obtained before the merge, so this also requires that the merge
    // changes the existing objects in place rather than replacing them.
    EXPECT_EQ(moved->location().x, 3000.0);
    EXPECT_EQ(recoloured->appearance().strokeColor.value(), int(0xFFFF0000));
    EXPECT_EQ(document->undoStackNames().size(), undoBefore.size() + 1);
    // Three changes: one fixture moved, one stage recoloured and one truss added.
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Merged 3 change(s) from copy.VRO."));

    QAction *undo = menuAction(window, QStringLiteral("Edit"), QStringLiteral("Undo"));
    ASSERT_TRUE(undo);
    undo->trigger();
    // Compares the whole document state, so a leftover truss or a half-restored property would
    // show here.
    EXPECT_EQ(test::documentState(*document), before);
    EXPECT_EQ(document->undoStackNames(), undoBefore);
}

TEST(MainWindowMerge, AnUnsavedDocumentTakesTheOtherFilesAssetsAndSavesThem)
{
    QTemporaryDir dir;
    ShownMainWindow shown;
    MainWindow &window = shown.window;
    ASSERT_FALSE(window.sessions().activeStore()->isOpen()) << "the window starts on an untitled document";

    // The other file embeds an image and holds a rectangle the open one lacks.
    const QString other = dir.filePath("other.VRO");
    // Declared outside the block because the id is needed after the other file's store is gone, to
    // look the image up in two more stores.
    QString assetId;
    {
        Document theirs;
        DocumentStore store;
        ASSERT_TRUE(store.create(other)) << store.lastError().toStdString();
        assetId = store.assetStore().importImageData(test::pngBytes(Qt::red), QStringLiteral("Logo"));
        ASSERT_FALSE(assetId.isEmpty());
        theirs.openTransaction(QStringLiteral("Edit"));
        theirs.addObject<RectangleObject>()->setLabel(QStringLiteral("Gobo plate"));
        theirs.commitTransaction();
        ASSERT_TRUE(store.save(&theirs)) << store.lastError().toStdString();
    }

    // No decisions are needed, since the rectangle is missing from the open document and cannot
    // conflict; pressing Merge is the whole review.
    MergeScript script(other, pressMerge);
    ASSERT_TRUE(mergeThroughMenu(window, script));
    // The window's store is not backed by a file yet, so the image must be held there until the
    // first save.
    EXPECT_TRUE(window.sessions().activeStore()->assetStore().hasAsset(assetId));

    // Its first save writes the adopted image into the new file.
    const QString saved = dir.filePath("saved.VRO");
    QString error;
    ASSERT_TRUE(window.saveDocumentAs(saved, &error)) << error.toStdString();
    Document reopened;
    // A fresh store reads the asset back from the saved file, so the window's own store cannot
    // make the check pass.
    DocumentStore store;
    ASSERT_TRUE(store.open(saved)) << store.lastError().toStdString();
    ASSERT_TRUE(store.load(&reopened, false, true)) << store.lastError().toStdString();
    EXPECT_TRUE(store.assetStore().hasAsset(assetId));
}

TEST(MainWindowMerge, AReviewWhoseDocumentWasClosedMeanwhileMergesNothing)
{
    QTemporaryDir dir;
    ShownMainWindow shown;
    MainWindow &window = shown.window;
    Document *first = window.document();
    // Baseline of the document that becomes active again once the reviewed one is closed, and so
    // the one a misdirected merge would change.
    const std::string firstBefore = test::documentState(*first);
    const QStringList firstUndo = first->undoStackNames();

    // The document under review: a saved stage that the other file renames,
    // and a plate only the other file has.
    window.onNewDocument();
    Document *reviewed = window.document();
    ASSERT_NE(reviewed, first);
    reviewed->openTransaction(QStringLiteral("Rig"));
    auto *stage = reviewed->addObject<RectangleObject>();
    stage->setLabel(QStringLiteral("Stage"));
    reviewed->commitTransaction();
    QString error;
    const QString original = dir.filePath("show.VRO");
    ASSERT_TRUE(window.saveDocumentAs(original, &error)) << error.toStdString();
    const QString other = dir.filePath("other.VRO");
    ASSERT_TRUE(QFile::copy(original, other));
    {
        Document theirs;
        DocumentStore store;
        ASSERT_TRUE(store.open(other));
        ASSERT_TRUE(store.load(&theirs, false, true)) << store.lastError().toStdString();
        theirs.openTransaction(QStringLiteral("Edit"));
        // Renaming an object that both files hold makes it a conflict, while the plate below is a
        // plain addition. The review thus has both kinds to merge.
        theirs.objectById(stage->id())->setLabel(QStringLiteral("Stage left"));
        theirs.addObject<RectangleObject>()->setLabel(QStringLiteral("Gobo plate"));
        theirs.commitTransaction();
        ASSERT_TRUE(store.save(&theirs)) << store.lastError().toStdString();
    }

    // The document goes away while its review is open; the user still looks
    // at the conflict and presses Merge. The document left must not get it.
    QStringList undecided;
    MergeScript script(other, [&](MergeReviewDialog *review) {
        // Closes the reviewed document from within its own review. `reviewed` and `stage` are not
        // used from here on.
        ASSERT_TRUE(window.closeSession(window.sessions().activeIndex()));
        auto *frame = review->findChild<QFrame *>(QStringLiteral("vro-merge-undecided"));
        ASSERT_TRUE(frame);
        auto *list = frame->findChild<QListWidget *>();
        ASSERT_TRUE(list && list->count() > 0);
        // Row 0 may already be selected, and selecting it again would then signal nothing.
        // Clearing first makes the next line a real selection change, as a user's click would be.
        list->clearSelection();
        list->setCurrentRow(0);
        undecided = rowsOf(review, "vro-merge-undecided");
        for (int i = 0; i < review->result().diffs.size(); ++i)
            if (review->result().diffs[i].kind == ObjectDiff::Conflict)
                review->setObjectDecision(i, true);
        pressMerge(review);
    });
    // Succeeds as soon as the review was reached, whether or not anything was merged; the checks
    // below decide that.
    ASSERT_TRUE(mergeThroughMenu(window, script));
    EXPECT_TRUE(undecided.join(QLatin1Char('|')).contains(QStringLiteral("Stage")));
    ASSERT_EQ(window.document(), first);
    // State and undo names are both compared: a merge that landed here would alter the first, and
    // even an empty step would alter the second.
    EXPECT_EQ(test::documentState(*first), firstBefore);
    EXPECT_EQ(first->undoStackNames(), firstUndo);
    // A successful merge reports "Merged 3 change(s)…" and the like, so the prefix alone rules out
    // a success message whatever the count.
    EXPECT_FALSE(window.statusBar()->currentMessage().startsWith(QStringLiteral("Merged")));
}
