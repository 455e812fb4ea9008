// The window's imports: importer choice, background and GUI-thread scans,
// review and apply with progress, drops from the desktop, script imports,
// scripted tools and the batch conversion.
#include "RegisteredTypes.h"

#include "app/ImportProgress.h"
#include "app/LibraryActions.h"
#include "app/MainWindow.h"
#include "app/MessageDetailDialog.h"
#include "app/StatusOverlay.h"
#include "app/StatusProgressBar.h"
#include "app/drop/FileDropRouter.h"
#include "canvas/Canvas2DView.h"
#include "exchange/import/ImportReviewDialog.h"
#include "exchange/import/LastDirectoryManager.h"
#include "exchange/importscheme/ImportScheme.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentStore.h"
#include "tools/DraftingTools.h"
#include "tools/PaperworkTools.h"
#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <functional>
#include <optional>

#include "ImportTestSupport.h"
#include "support/ActiveWindow.h"
#include "support/LogCapture.h"
#include "support/MarkupProbe.h"

using namespace VRO;
using namespace VRO::importtest;


// --- progress arithmetic and messages

TEST(ImportProgress, ShowsForLargeFilesOrManyItemsWhenVisible)
{
    // The rows sit on both sides of each limit: 2097152 bytes show progress and 2097151 do not,
    // 201 items do and 200 do not. Passing one limit is enough, but a window that is not visible
    // overrules both, however large the import.
    struct Row
    {
        bool visible;
        qint64 bytes;
        int items;
        bool shows;
    };
    const Row rows[] = {
        {true, 2097152, 200, true}, {true, 2097151, 200, false}, {true, 0, 201, true},
        {true, 0, 200, false},      {false, 1 << 30, 100000, false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(importShowsProgress(row.visible, row.bytes, row.items), row.shows) << row.bytes << " " << row.items;
}

TEST(ImportProgress, ExpectedDurationStaysWithinItsBounds)
{
    struct Row
    {
        int items;
        qint64 bytes;
        double expected;
    };
    // The first two rows rest on the lower bound of 2000 ms. The last two reach the upper bound of
    // 180000 ms, one through items alone and one through bytes alone. The shift is made on a
    // qint64 because 1 << 40 does not fit an int.
    const Row rows[] = {
        {0, 0, 2000.0},          {100, 0, 2000.0},         {200, 1048576, 2700.0},
        {1000, 2097152, 6300.0}, {100000, 0, 180000.0},    {0, qint64(1) << 40, 180000.0},
    };
    for (const Row &row : rows)
        EXPECT_DOUBLE_EQ(importExpectedMs(row.items, row.bytes), row.expected) << row.items << " " << row.bytes;
    // An export is estimated from a count alone but keeps the same bounds: zero items still give
    // 2000 ms and a million stop at 180000 ms.
    EXPECT_DOUBLE_EQ(exportExpectedMs(0), 2000.0);
    EXPECT_DOUBLE_EQ(exportExpectedMs(1000), 7500.0);
    EXPECT_DOUBLE_EQ(exportExpectedMs(1000000), 180000.0);
}

TEST(ImportProgress, ExportMessageCountsEachKindSingularOnlyForOne)
{
    struct Row
    {
        // Filled by position. Fields a row leaves out take their defaults, so reordering the
        // fields of MvrExportCounts would change what the rows mean without a compile error.
        MvrExportCounts counts;
        const char *expected;
    };
    // A kind with a count of zero is left out of the sentence, and when no named kind remains the
    // colon goes too. The plural of truss is irregular, so the rows cover both of its forms.
    const Row rows[] = {
        {{1, 0, 0, 0}, "Exported show.mvr: 1 fixture."},
        {{2, 1, 0, 0}, "Exported show.mvr: 2 fixtures, 1 truss."},
        {{0, 3, 1, 2}, "Exported show.mvr: 3 trusses, 1 hoist, 2 other objects."},
        {{0, 0, 2, 1}, "Exported show.mvr: 2 hoists, 1 other object."},
        // Focus points, screens, projectors and scene objects are summed;
        // groups, fixture types and left-out items are not named.
        {{0, 0, 0, 1, 1, 1, 1, 5, 2, 1, 9}, "Exported show.mvr: 4 other objects."},
        {{0, 0, 0, 0, 0, 0, 0, 3, 1, 0, 4}, "Exported show.mvr."},
        {{0, 0, 0, 0}, "Exported show.mvr."},
    };
    for (const Row &row : rows)
        EXPECT_EQ(mvrExportMessage(QStringLiteral("show.mvr"), row.counts), QString::fromUtf8(row.expected));
}

TEST(ImportProgress, UnsupportedFilesAreNamedWithoutFolders)
{
    // The folders are cut off, and several names are joined with a comma in the order in which
    // they were passed.
    EXPECT_EQ(unsupportedFilesMessage({"/a/b/notes.txt"}),
              QString::fromUtf8("Can't open notes.txt \u2014 unsupported file type."));
    EXPECT_EQ(unsupportedFilesMessage({"/a/notes.txt", "/c/scene.mvr"}),
              QString::fromUtf8("Can't open notes.txt, scene.mvr \u2014 unsupported file type."));
}

TEST(ImportProgress, BeginsOnceThenYieldsAtMostEveryQuarterSecond)
{
    MainWindow window;
    StatusProgressBar *bar = window.windowChrome().progressBar();
    ASSERT_TRUE(bar);
    TaskProgress task;
    task.progressBar = bar;
    // Set by hand, so the size and visibility rules tested above play no part here and the window
    // need not be shown.
    task.showProgress = true;
    task.expectedMs = 5000;
    // Stands in for the time since the last yield. The test sets it directly and yield puts it
    // back to zero, as restarting a timer would, so the quarter second is checked without waiting
    // for it.
    qint64 clock = 0;
    QList<bool> yields;
    task.sinceYield = [&] { return clock; };
    task.yield = [&](bool repaintOnly) {
        yields << repaintOnly;
        clock = 0;
    };

    // The first report begins the task on the bar. The clock is still at zero, so it must not
    // yield; the first step below would otherwise find a count of 1.
    reportTaskProgress(task, "Reading", 0.5, false);
    EXPECT_TRUE(task.started);
    EXPECT_TRUE(bar->isActive());
    struct Step
    {
        qint64 elapsed;
        bool repaintOnly;
        int yieldsAfter;
    };
    // Elapsed values are set, not added up. 100 and 249 leave the count at 0, 250 yields and
    // resets the clock, 10 is too soon again, and 300 yields a second time. The limit therefore
    // includes 250 itself.
    const Step steps[] = {{100, false, 0}, {249, false, 0}, {250, false, 1}, {10, true, 1}, {300, true, 2}};
    for (const Step &step : steps) {
        clock = step.elapsed;
        reportTaskProgress(task, "Building", 0.6, step.repaintOnly);
        EXPECT_EQ(yields.size(), step.yieldsAfter) << step.elapsed;
    }
    // The flag of the report that triggered a yield is passed on unchanged: false from the step at
    // 250 ms, true from the one at 300 ms.
    EXPECT_EQ(yields, QList<bool>({false, true}));

    // A second task while the bar is busy shows nothing of its own.
    TaskProgress second;
    second.progressBar = bar;
    second.showProgress = true;
    reportTaskProgress(second, "Other", 0.1, false);
    // The bar belongs to the task that began it. As the second task never started, finishing it
    // must not take the bar away from the first, which is still active afterwards.
    EXPECT_FALSE(second.started);
    finishTaskProgress(second);
    EXPECT_TRUE(bar->isActive());
    finishTaskProgress(task);
    EXPECT_FALSE(task.started);

    // Not shown: nothing begins.
    TaskProgress hidden;
    // The bar is free again by now, so what keeps this task from starting is showProgress, left at
    // its default.
    hidden.progressBar = bar;
    reportTaskProgress(hidden, "x", 0.1, false);
    EXPECT_FALSE(hidden.started);
}

// --- importer choice and scans

TEST(MainWindowImport, CapitalSuffixStillFindsTheDrawingImporter)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "PLAN.DXF", "0\nEOF\n");
    ShownWindow shown;
    ModalAnswer box;
    // True means that an importer was found for the suffix, not that the import succeeded: the
    // failure arrives later, in a box.
    EXPECT_TRUE(shown.window.importFileAtPath(path));
    ASSERT_TRUE(waitFor([&] { return box.seen; }));
    EXPECT_EQ(box.title, QStringLiteral("Import Failed"));
    // No drawing reader beside the test program: the exchange's error is the import's.
    EXPECT_TRUE(box.text.contains(QStringLiteral("Worker process failed to start: "))) << box.text.toStdString();

    // Neither file exists, and neither an unknown suffix nor a missing one finds an importer, so
    // the call itself answers false.
    EXPECT_FALSE(shown.window.importFileAtPath(dir.filePath("plan.abc")));
    EXPECT_FALSE(shown.window.importFileAtPath(dir.filePath("noext")));
}

TEST(MainWindowImport, BackgroundScanShowsBusyDialogLateAndCancelDropsTheReport)
{
    ShownWindow shown;
    StandInState state;
    // Long enough for the busy dialog to appear while the scan is still running; the wait for it
    // below gives up after 700 ms, before the scan can end.
    state.scanDelayMs = 900;
    // Set up before the import starts, so that the line naming the source is captured as well.
    LogCapture importLog("vro.import");
    // Started before the import, so the time measured includes the dialog's whole delay and cannot
    // come out shorter because of a slow call.
    QElapsedTimer sinceStart;
    sinceStart.start();
    shown.window.runImportWithPath(std::make_unique<StandInImporter>(&state), QStringLiteral("/tmp/slow.sti"));
    // The dialog exists as soon as the import has started but stays hidden at first, so it can be
    // found and its text read before it shows.
    auto *busy = shown.window.findChild<QProgressDialog *>(QStringLiteral("importScanProgress"));
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->labelText(), QString::fromUtf8("Reading slow.sti…"));
    EXPECT_FALSE(busy->isVisible());
    ASSERT_TRUE(waitFor([&] { return busy->isVisible(); }, 700));
    // Late, however slow the machine: never before its minimum duration,
    // less the 5 % a coarse Qt timer may fire early (249 ms was seen).
    EXPECT_GE(sinceStart.elapsed(), busy->minimumDuration() * 95 / 100);
    EXPECT_FALSE(state.scannedOnGuiThread);

    // In place before the cancel, so that a review opened in spite of it would be noticed.
    ModalAnswer review;
    QPushButton *cancel = busy->findChild<QPushButton *>();
    ASSERT_TRUE(cancel);
    cancel->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(busy->isVisible());
    // Cancelling hides the dialog but does not stop the scan, which still runs and is counted. The
    // importer reaches state through a pointer, so the test also has to wait here before that
    // local may go away.
    ASSERT_TRUE(waitFor([&] { return state.scans.load() == 1; }));
    // The busy dialog goes once the finished scan has been handled.
    ASSERT_TRUE(waitFor([&] { return !shown.window.findChild<QProgressDialog *>(QStringLiteral("importScanProgress")); }));
    EXPECT_FALSE(review.seen);
    // The report of the cancelled scan goes no further: there is neither a review nor an apply.
    EXPECT_EQ(state.applies, 0);
    // The dropped report is not logged as parsed.
    EXPECT_EQ(importLog.linesStartingWith(QStringLiteral("[import] ")),
              QStringList{QStringLiteral("[import] source ") + QString(41, QChar(0x2500))});
}

TEST(MainWindowImport, GuiThreadScanReviewsAtOnce)
{
    ShownWindow shown;
    StandInState state;
    state.guiScan = true;
    ModalAnswer review;
    shown.window.runImportWithPath(std::make_unique<StandInImporter>(&state), QStringLiteral("/tmp/quick.sti"));
    // The review ran inside the call: no busy dialog, no waiting.
    EXPECT_TRUE(review.seen);
    EXPECT_EQ(review.title, QStringLiteral("Import"));
    EXPECT_TRUE(state.scannedOnGuiThread);
    // The answerer was given no acceptDialog, so the review is seen but not accepted, and nothing
    // is applied.
    EXPECT_EQ(state.applies, 0);
    EXPECT_FALSE(shown.window.findChild<QProgressDialog *>(QStringLiteral("importScanProgress")));
}

TEST(MainWindowImport, FormatsThatEmbedDataNeedASavedDocument)
{
    QTemporaryDir dir;
    ShownWindow shown;
    // The rest of the test depends on this: a fresh window has no open store behind its document.
    ASSERT_FALSE(shown.window.sessions().activeStore() && shown.window.sessions().activeStore()->isOpen());
    const QString expected = QStringLiteral(
        "This format embeds data and can only be imported into a saved document. Save the document first, then import.");
    // A rig keeps its fixture types in the untitled drawing's own store:
    // what an MVR file holds is judged, not the missing save.
    {
        // Four letters are not an archive, so the import gets as far as judging the content and
        // fails there. That failure shows in the overlay instead of a box.
        const QString path = writeFile(dir, QStringLiteral("b.mvr"), "data");
        ModalAnswer box;
        StatusOverlay *overlay = shown.window.windowChrome().overlay();
        EXPECT_TRUE(shown.window.importFileAtPath(path));
        ASSERT_TRUE(waitFor([&] { return overlay->shownStateValue() == StatusOverlay::Error; }));
        EXPECT_TRUE(overlay->shownTextValue().contains(QStringLiteral("MVR"))) << overlay->shownTextValue().toStdString();
        EXPECT_FALSE(box.seen);
    }
    for (const char *name : {"a.pdf", "c.glb"}) {
        SCOPED_TRACE(name);
        const QString path = writeFile(dir, QString::fromLatin1(name), "data");
        ModalAnswer box;
        // The importer is found by suffix, so the call answers true even though the import is then
        // refused in a box.
        EXPECT_TRUE(shown.window.importFileAtPath(path));
        ASSERT_TRUE(waitFor([&] { return box.seen; }));
        EXPECT_EQ(box.title, QStringLiteral("Import Failed"));
        EXPECT_EQ(box.text, expected);
    }
    // The per-kind command refuses before any file dialog.
    for (auto command : {&MainWindow::onImportPdf, &MainWindow::onImportModel3d}) {
        int modals = 0;
        QString firstTitle;
        // The command blocks while its box is open, so the box has to be watched and closed from a
        // timer that fires inside the box's own event loop.
        QTimer watch;
        QWidget *lastSeen = nullptr;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            // A box can still be up at the next tick, 10 ms later. Comparing it with the last one
            // seen keeps it from being counted twice.
            if (!modal || modal == lastSeen)
                return;
            lastSeen = modal;
            if (++modals == 1)
                firstTitle = modal->windowTitle();
            // Closing the box is what lets the command return; without it the test would hang in
            // the modal loop.
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        });
        watch.start(10);
        (shown.window.*command)();
        // A second box the command left queued would have come by now.
        ASSERT_TRUE(VRO::test::waitPast(50));
        // One box, titled as a failure, shows that no file dialog came before the refusal or after
        // it.
        EXPECT_EQ(modals, 1);
        EXPECT_EQ(firstTitle, QStringLiteral("Import Failed"));
    }
    StandInState state;
    // The same rule for an importer handed over directly. It is refused before its scan runs, so
    // the scan count stays at zero.
    state.needsStore = true;
    ModalAnswer box;
    shown.window.runImportWithPath(std::make_unique<StandInImporter>(&state), QStringLiteral("/tmp/x.sti"));
    ASSERT_TRUE(waitFor([&] { return box.seen; }));
    EXPECT_EQ(state.scans.load(), 0);
}

// --- review and apply

TEST(MainWindowImport, AcceptedReviewAppliesOnceTagsSceneObjectsAndSelectsThem)
{
    ShownWindow shown;
    MainWindow &window = shown.window;
    StandInState state;
    state.guiScan = true;
    Document *document = window.document();
    ASSERT_TRUE(document);
    // Taken just before the import, so that exactly one more step can be expected, whatever the
    // document's history holds at the start.
    const size_t undoBefore = document->undoStackNames().size();
    {
        ModalAnswer review(acceptDialog);
        window.runImportWithPath(std::make_unique<StandInImporter>(&state), QStringLiteral("/data/rig.sti"));
        EXPECT_TRUE(review.seen);
    }
    ASSERT_EQ(state.applies, 1);
    EXPECT_EQ(state.lastParams.value("flip"), QVariant(true));
    EXPECT_EQ(document->undoStackNames().size(), undoBefore + 1);
    Actor *actor = nullptr;
    Asset *asset = nullptr;
    // The import creates one object of each kind that matters here: an actor, which is part of the
    // scene, and an asset, which is not.
    for (const auto &object : document->objects()) {
        if (auto *a = dynamic_cast<Actor *>(object.get()))
            actor = a;
        if (auto *a = dynamic_cast<Asset *>(object.get()))
            asset = a;
    }
    ASSERT_TRUE(actor && asset);
    // A dynamic_cast of null gives null, so a missing attribute and one of another type both fail
    // the assertion that follows.
    auto *source = dynamic_cast<AttributeString *>(actor->attributeByName(QStringLiteral("SourceFile")));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->value(), QStringLiteral("/data/rig.sti"));
    // The asset comes from the same import but must not carry the source file: the tag is for
    // scene objects.
    EXPECT_EQ(asset->attributeByName(QStringLiteral("SourceFile")), nullptr);
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Stand-in done."));
}

TEST(MainWindowImport, LargeImportsYieldToEventsOnlyOutsideTransactions)
{
    ShownWindow shown;
    StandInState state;
    state.guiScan = true;
    state.probeProgress = true;
    // One more than the 200 items up to which no progress is shown, so the item count alone turns
    // the progress on.
    state.contentCount = 201;
    ModalAnswer review(acceptDialog);
    shown.window.runImportWithPath(std::make_unique<StandInImporter>(&state), QStringLiteral("/tmp/big.sti"));
    ASSERT_EQ(state.applies, 1);
    // Handling events inside a transaction would let other commands reach a half-built document.
    // Yielding therefore has to wait for the gaps between transactions, and the next check proves
    // that it does happen there.
    EXPECT_FALSE(state.ranInsideTransaction);
    EXPECT_TRUE(state.ranOutsideTransaction);
    // The import has to release the bar. A task that finds it busy shows nothing of its own, so a
    // bar left active would silence later ones.
    EXPECT_FALSE(shown.window.windowChrome().progressBar()->isActive());
}

TEST(MainWindowImport, FailedApplyIsReportedAndLeavesTheDocumentAsItWas)
{
    ShownWindow shown;
    StandInState state;
    state.guiScan = true;
    state.failApply = true;
    Document *document = shown.window.document();
    const size_t objectsBefore = document->objects().size();
    // The names are kept and not just their number, so that a step replaced by another would be
    // noticed as well.
    const QStringList undoBefore = document->undoStackNames();
    ModalAnswer review(acceptDialog);
    shown.window.runImportWithPath(std::make_unique<StandInImporter>(&state), QStringLiteral("/tmp/bad.sti"));
    // The apply did run, so the unchanged object count and history below show that nothing it did
    // was left behind.
    EXPECT_EQ(state.applies, 1);
    // Asserted, not just expected, because the second text is read by index right after.
    ASSERT_EQ(review.titles, QStringList({"Import", "Import Failed"}));
    EXPECT_EQ(review.texts[1], QStringLiteral("stand-in failure"));
    EXPECT_EQ(document->objects().size(), objectsBefore);
    EXPECT_EQ(document->undoStackNames(), undoBefore);
}

TEST(MainWindowImport, ScanAndApplyResultsReachTheUserTheirWay)
{
    // The three reports differ in how they reach the user: nothingToImport turns the text into
    // information, a messageId sends an error to the overlay, and with neither the error goes to a
    // modal box.
    ImportReport nothing;
    nothing.nothingToImport = true;
    nothing.error = QStringLiteral("The file holds no pages.");
    nothing.messageId = QStringLiteral("pdf-empty");
    ImportReport withHelp;
    withHelp.error = QStringLiteral("Damaged cross-reference table.");
    withHelp.messageId = QStringLiteral("pdf-import-failed");
    ImportReport silent; // failed, no text
    struct Row
    {
        const char *name;
        std::optional<ImportReport> scan;
        bool failApply;
        std::function<void(ImportOutcome &)> shape;
        // The three lists run in parallel and include the review itself, so rows that get that far
        // begin with "Import" and an empty text.
        QStringList titles;     // modal windows after the first
        QStringList texts;      // their texts
        QStringList details;    // their detailed texts
        StatusOverlay::State overlayState;
        QString overlayText;
        // Empty means that the row does not check the status bar, not that the bar must be empty.
        QString status;         // status bar message
        int applies;
    };
    const auto noText = [](ImportOutcome &) {};
    const Row rows[] = {
        {"nothing to import is information", nothing, false, {}, {}, {}, {}, StatusOverlay::Information,
         nothing.error, {}, 0},
        {"a failure with a help id goes to the overlay", withHelp, false, {}, {}, {}, {}, StatusOverlay::Error,
         withHelp.error, {}, 0},
        {"a failed scan without text", silent, false, {}, {"Import Failed"}, {"Could not read the file."}, {""},
         StatusOverlay::Ready, {}, {}, 0},
        {"notes with headline and details", std::nullopt, false,
         [](ImportOutcome &o) {
             // The box shows the headline, a blank line and one bullet for each note, while the
             // detail lines go to its detailed text. With the summary cleared, the status bar
             // falls back to the headline.
             o.notes = {QStringLiteral("first"), QStringLiteral("second")};
             o.headline = QStringLiteral("Imported with notes");
             o.detailLines = {QStringLiteral("d1"), QStringLiteral("d2")};
             o.summary.clear();
         },
         {"Import", "Import Notes"}, {"", "Imported with notes\n\n\u2022 first\n\u2022 second"}, {"", "d1\nd2"},
         StatusOverlay::Ready, {}, QStringLiteral("Imported with notes"), 1},
        {"notes without headline", std::nullopt, false,
         [](ImportOutcome &o) { o.notes = {QStringLiteral("only")}; }, {"Import", "Import Notes"},
         {"", "\u2022 only"}, {"", ""}, StatusOverlay::Ready, {}, QStringLiteral("Stand-in done."), 1},
        {"nothing created still reports", std::nullopt, false,
         [](ImportOutcome &o) {
             // An import can succeed without creating objects, for instance when it adds to a
             // library. Its summary must still be shown.
             o.createdObjects.clear();
             o.summary = QStringLiteral("Library entry added.");
         },
         {"Import"}, {""}, {""}, StatusOverlay::Ready, {}, QStringLiteral("Library entry added."), 1},
        {"failed apply without text", std::nullopt, true, noText, {"Import", "Import Failed"},
         {"", "stand-in failure"}, {"", ""}, StatusOverlay::Ready, {}, {}, 1},
    };
    // One window serves every row: each starts with the overlay at rest and
    // the status bar clear, and reads only what its own import left.
    ShownWindow shown;
    StatusOverlay *overlay = shown.window.windowChrome().overlay();
    ASSERT_TRUE(overlay);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The window is shared by the rows, so what the previous one left has to go first, or its
        // message could pass for this row's.
        overlay->showReady();
        shown.window.statusBar()->clearMessage();
        const StatusOverlay::State overlayBefore = overlay->shownStateValue();
        StandInState state;
        state.guiScan = true;
        state.scanAnswer = row.scan;
        state.failApply = row.failApply;
        state.shapeOutcome = row.shape;
        // Made anew in each round, so the titles and texts collected belong to this row's import.
        ModalAnswer answers(acceptDialog);
        shown.window.runImportWithPath(std::make_unique<StandInImporter>(&state), QStringLiteral("/tmp/x.sti"));
        EXPECT_EQ(state.applies, row.applies);
        EXPECT_EQ(answers.titles, row.titles);
        if (!row.titles.isEmpty()) {
            // Joined into one string, a mismatch prints both sides in full instead of pointing at
            // a list index.
            EXPECT_EQ(answers.texts.join('|').toStdString(), row.texts.join('|').toStdString());
            EXPECT_EQ(answers.detailedTexts.join('|').toStdString(), row.details.join('|').toStdString());
        }
        if (row.overlayState != StatusOverlay::Ready) {
            EXPECT_EQ(overlay->shownStateValue(), row.overlayState);
            EXPECT_EQ(overlay->shownTextValue(), row.overlayText);
        } else {
            // Rows that expect nothing in the overlay compare the state with the one from before
            // the import.
            EXPECT_EQ(overlay->shownStateValue(), overlayBefore);
        }
        if (!row.status.isEmpty()) {
            EXPECT_EQ(shown.window.statusBar()->currentMessage(), row.status);
        }
    }
}

// What a file or its importer says (names, scan and build messages) reaches
// the boxes as it stands: its markup is neither laid out nor allowed to read
// the files it names.
TEST(MainWindowImport, BoxesShowTheFilesWordsAsTheyStand)
{
    QTemporaryDir dir;
    // The helper's text holds line breaks and an image as markup. Laid out it becomes very tall,
    // so its height on screen tells whether it was treated as plain text.
    const QString marked = test::tallMarkup(dir);
    ASSERT_FALSE(marked.isEmpty());
    // Carries no messageId, so the failure goes to a box and not to the overlay.
    ImportReport unread;
    unread.error = marked;
    struct Row
    {
        const char *name;
        std::optional<ImportReport> scan;
        std::function<void(ImportOutcome &)> shape;
        QString title;
        QString text;
    };
    const Row rows[] = {
        {"failed scan", unread, {}, "Import Failed", marked},
        {"failed apply", std::nullopt,
         [&](ImportOutcome &o) {
             // Turns an apply that went well into a failed one, so that the marked text takes the
             // path of an apply error.
             o.ok = false;
             o.error = marked;
         },
         "Import Failed", marked},
        {"notes and headline", std::nullopt,
         [&](ImportOutcome &o) {
             // The same text serves as headline and as note, so both places in the box are checked
             // at once; the expected text therefore holds it twice.
             o.notes = {marked};
             o.headline = marked;
         },
         "Import Notes", marked + QStringLiteral("\n\n\u2022 ") + marked},
    };
    // One window serves every row and the odd suffix after them: each reads
    // only the boxes of its own import.
    ShownWindow shown;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        StandInState state;
        state.guiScan = true;
        state.scanAnswer = row.scan;
        state.shapeOutcome = row.shape;
        ModalAnswer answers(acceptDialog);
        shown.window.runImportWithPath(std::make_unique<StandInImporter>(&state), dir.filePath("x.sti"));
        // Must hold before the lookup: indexOf gives -1 for a missing title, and reading the texts
        // at -1 would end the program.
        ASSERT_TRUE(answers.titles.contains(row.title)) << answers.titles.join('|').toStdString();
        const qsizetype at = answers.titles.indexOf(row.title);
        EXPECT_EQ(answers.texts.at(at), row.text);
        // Plain, the text wraps to a few lines; laid out, the breaks alone
        // take more than 200 px and the image 600.
        EXPECT_GT(answers.textHeights.at(at), 0);
        EXPECT_LT(answers.textHeights.at(at), 100);
    }

    // The suffix of a file nothing imports is named as it stands too.
    const QString odd = writeFile(dir, "plan." + QStringLiteral("<br>").repeated(16) + "x", "x");
    // The script answers the file dialog with this file and records the box that follows.
    DialogScript script({odd});
    shown.window.onImportFile();
    // Stops the test unless exactly one box came, because its height is read by index below.
    ASSERT_EQ(script.boxTextHeights.size(), 1) << script.titles.join('|').toStdString();
    EXPECT_EQ(script.boxTexts.value(0), QStringLiteral("There is no importer for \".%1\" files.")
                                            .arg(QFileInfo(odd).suffix()));
    EXPECT_LT(script.boxTextHeights.at(0), 100);
}

// A failure with a help id goes to the overlay and, clicked, to its details:
// both show the file's words as they stand too.
TEST(MainWindowImport, OverlayAndItsDetailsShowTheFilesWordsAsTheyStand)
{
    QTemporaryDir dir;
    const QString marked = test::tallMarkup(dir);
    ASSERT_FALSE(marked.isEmpty());
    ImportReport unread;
    unread.error = marked;
    // The id is what sends the failure to the overlay; without it the same text would open a modal
    // box.
    unread.messageId = QStringLiteral("pdf-import-failed");
    ShownWindow shown;
    StatusOverlay *overlay = shown.window.windowChrome().overlay();
    ASSERT_TRUE(overlay);
    StandInState state;
    state.guiScan = true;
    state.scanAnswer = unread;
    // No answerer is needed: the failed scan ends in the overlay, and no modal window waits for a
    // reply.
    shown.window.runImportWithPath(std::make_unique<StandInImporter>(&state), dir.filePath("x.sti"));
    ASSERT_EQ(overlay->shownTextValue(), marked);
    EXPECT_GT(overlay->textLabelWidget()->sizeHint().height(), 0);
    EXPECT_LT(overlay->textLabelWidget()->sizeHint().height(), 100);

    QTest::mouseClick(overlay, Qt::LeftButton);
    MessageDetailDialog *details = nullptr;
    // The dialog need not exist when the click returns, so it is looked for until it turns up or
    // five seconds have passed.
    ASSERT_TRUE(test::waitUntil([&] {
        details = shown.window.findChild<MessageDetailDialog *>();
        return details != nullptr;
    }, 5000));
    EXPECT_EQ(details->messageLabelWidget()->text(), marked);
    // Measured for a fixed width of 400, so the result does not depend on the size the dialog
    // happens to open with.
    EXPECT_LT(details->messageLabelWidget()->heightForWidth(400), 150);
    details->close();
}

// The busy dialog of a background scan names the file as it stands.
TEST(MainWindowImport, BusyDialogNamesTheFileAsItStands)
{
    ShownWindow shown;
    StandInState state;
    // Read as markup, the sixteen breaks would make the label more than sixteen lines tall. Read
    // as plain text, the name stays far below the limit of 100.
    const QString name = QStringLiteral("<br>").repeated(16) + QStringLiteral(".sti");
    ModalAnswer review;
    shown.window.runImportWithPath(std::make_unique<StandInImporter>(&state), QStringLiteral("/tmp/") + name);
    auto *busy = shown.window.findChild<QProgressDialog *>(QStringLiteral("importScanProgress"));
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->labelText(), QStringLiteral("Reading %1\u2026").arg(name));
    // The dialog may hold other labels, so the right one is recognised by its text.
    QLabel *label = nullptr;
    for (QLabel *candidate : busy->findChildren<QLabel *>())
        if (candidate->text() == busy->labelText())
            label = candidate;
    ASSERT_TRUE(label);
    EXPECT_GT(label->sizeHint().height(), 0);
    EXPECT_LT(label->sizeHint().height(), 100);
    // The scan works on state through a pointer, and its review still has to be answered. Waiting
    // for both keeps the locals alive until the import is done with them.
    ASSERT_TRUE(waitFor([&] { return state.scans.load() == 1 && review.seen; }));
}

TEST(MainWindowImport, ReviewOfADocumentClosedMeanwhileAppliesNothing)
{
    ShownWindow shown;
    MainWindow &window = shown.window;
    StandInState state;
    state.guiScan = true;
    // Runs while the review is open: it first closes the session that the import was started for
    // and then accepts, so the acceptance comes for a document that is gone.
    ModalAnswer review([&](QWidget *modal) {
        window.closeSession(window.sessions().activeIndex());
        acceptDialog(modal);
    });
    window.runImportWithPath(std::make_unique<StandInImporter>(&state), QStringLiteral("/tmp/x.sti"));
    EXPECT_TRUE(review.seen);
    // An accepted review is not enough; the apply must also notice that its document has been
    // closed.
    EXPECT_EQ(state.applies, 0);
}

// --- drops

TEST(MainWindowImport, DroppedDocumentOpensAndUnsupportedFilesAreNamed)
{
    QTemporaryDir dir;
    const QString project = dir.filePath("show.VRO");
    const QString notes = writeFile(dir, "notes.txt", "n");
    const QString other = writeFile(dir, "list.doc", "d");
    const QString scene = writeFile(dir, "scene.mvr", "PK");
    ShownWindow shown;
    MainWindow &window = shown.window;
    QString error;
    // Saved first so that there is a document file to drop. The new document that follows takes
    // its place as the active one.
    ASSERT_TRUE(window.saveDocumentAs(project, &error)) << error.toStdString();
    window.onNewDocument();
    // If the project were still active, finding it active after a drop would prove nothing.
    ASSERT_NE(window.sessions().all()[window.sessions().activeIndex()]->filePath, project);
    StatusOverlay *overlay = window.windowChrome().overlay();

    struct Row
    {
        const char *name;
        QList<QString> files;
        bool accepted;
        QString message;
    };
    // The message lists the unsupported files in the order of the drop and leaves out the document
    // between them. A drop without a document is refused as a whole and shows no message.
    const Row rows[] = {
        {"document and notes", {project, notes}, true,
         QString::fromUtf8("Can't open notes.txt \u2014 unsupported file type.")},
        {"two unsupported with a document", {notes, project, other}, true,
         QString::fromUtf8("Can't open notes.txt, list.doc \u2014 unsupported file type.")},
        {"scene archives are not dropped", {project, scene}, true,
         QString::fromUtf8("Can't open scene.mvr \u2014 unsupported file type.")},
        {"only unsupported", {notes, other}, false, QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Moves away from the project that the previous row opened, so each accepted drop has to
        // bring it to the front again.
        window.onNewDocument();
        // A known text in the overlay shows whether the drop wrote a message: a refused one has to
        // leave the marker standing.
        overlay->showInformation(QStringLiteral("marker"), 0);
        bool accepted = false;
        sendDrop(window, row.files, QPoint(20, 20), &accepted);
        EXPECT_EQ(accepted, row.accepted);
        // Lets work that the drop has queued finish before the active document and the message are
        // read.
        ASSERT_TRUE(VRO::test::waitPast(20));
        if (row.accepted) {
            EXPECT_EQ(window.sessions().all()[window.sessions().activeIndex()]->filePath, project);
            EXPECT_EQ(overlay->shownTextValue(), row.message);
        } else {
            EXPECT_EQ(overlay->shownTextValue(), QStringLiteral("marker"));
        }
    }
}

TEST(MainWindowImport, ACancelledMergeChangesNothingButKeepsTheOtherFilesAssets)
{
    QTemporaryDir dir;
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    const QString image = dir.filePath("gobo.png");
    ASSERT_TRUE(picture.save(image));
    ShownWindow shown;
    MainWindow &window = shown.window;
    Document *document = window.document();
    document->openTransaction(QStringLiteral("t"));
    Actor *spot = document->addObject<Actor>();
    spot->setLabel(QStringLiteral("Spot 1"));
    document->commitTransaction();
    QString error;
    const QString mine = dir.filePath("show.VRO");
    // The document is saved before it is copied, so both files hold the spot under the same id and
    // the merge can match the two.
    ASSERT_TRUE(window.saveDocumentAs(mine, &error)) << error.toStdString();

    // The other file: the same spot renamed, and an image of its own.
    const QString other = dir.filePath("other.VRO");
    ASSERT_TRUE(QFile::copy(mine, other));
    QString assetId;
    {
        // Store and document live in this block, so the other file is saved and closed again
        // before the merge opens it.
        DocumentStore store;
        Document copy;
        ASSERT_TRUE(store.open(other) && store.load(&copy, false, true)) << store.lastError().toStdString();
        auto *theirs = copy.objectById(spot->id());
        ASSERT_TRUE(theirs);
        copy.openTransaction(QStringLiteral("t"));
        theirs->setLabel(QStringLiteral("Spot 9"));
        copy.commitTransaction();
        // The image goes into the other file's store alone, which gives the merge an asset that
        // the open document lacks.
        assetId = store.assetStore().importImage(image);
        ASSERT_FALSE(assetId.isEmpty()) << store.assetStore().lastError().toStdString();
        ASSERT_TRUE(store.save(&copy)) << store.lastError().toStdString();
    }
    DocumentAssetStore &assets = window.sessions().activeStore()->assetStore();
    // Checked beforehand, so that finding the asset at the end can be put down to the merge.
    ASSERT_FALSE(assets.hasAsset(assetId));

    const QStringList undoBefore = document->undoStackNames();
    window.statusBar()->showMessage(QStringLiteral("marker"));
    {
        // The file dialog, then the review, which is cancelled; no box.
        DialogScript cancel({other});
        window.onMergeFromFile();
        // The file dialog and the review share their title, so it is expected twice.
        EXPECT_EQ(cancel.titles, QStringList({"Merge from File", "Merge from File"}));
        EXPECT_TRUE(cancel.boxTexts.isEmpty()) << cancel.boxTexts.join(QLatin1Char('|')).toStdString();
    }
    // The other file calls this spot "Spot 9". The old label shows that the cancelled review did
    // not take the change over.
    EXPECT_EQ(spot->label(), QStringLiteral("Spot 1"));
    EXPECT_EQ(document->undoStackNames(), undoBefore);
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("marker"));
    // The other file's assets came over before the review, cancelled or not.
    EXPECT_TRUE(assets.hasAsset(assetId));
}

// --- script imports

TEST(MainWindowImport, ScriptImportErrorsNameTheFileOnly)
{
    QTemporaryDir dir;
    const QString broken = writeFile(dir, "broken.svg", "<svg");
    ShownWindow shown;
    StatusOverlay *overlay = shown.window.windowChrome().overlay();
    struct Row
    {
        QString path;
        bool interactive;
        QString message;
    };
    // None of these files exists, so each error is decided by the suffix before the file is read.
    // The messages leave out the folders, and "GLB" in capitals still finds its importer, which
    // then asks for a saved document.
    const Row rows[] = {
        {dir.filePath("deep/folder/plan.abc"), false, QStringLiteral("import_file: no importer for plan.abc")},
        {dir.filePath("noext"), false, QStringLiteral("import_file: no importer for noext")},
        {dir.filePath("model.GLB"), false,
         QStringLiteral("import_file: this format needs a saved document; save first.")},
        // Also an import the user is to review names the kind nothing reads.
        {dir.filePath("other/sheet.xyz"), true, QStringLiteral("import_file: no importer for sheet.xyz")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        ModalAnswer anyDialog;
        shown.window.scriptImportFileConfigured(row.path, row.interactive, {});
        // Even the interactive row reports through the overlay, since without an importer there is
        // nothing to review.
        EXPECT_FALSE(anyDialog.seen);
        EXPECT_EQ(overlay->shownTextValue(), row.message);
        EXPECT_EQ(overlay->shownStateValue(), StatusOverlay::Error);
    }
    // Here the importer exists and fails on the cut-off content. The wording is left open; it just
    // must not claim that no importer was found.
    shown.window.scriptImportFileConfigured(broken, false, {});
    EXPECT_EQ(overlay->shownStateValue(), StatusOverlay::Error);
    EXPECT_FALSE(overlay->shownTextValue().isEmpty());
    EXPECT_FALSE(overlay->shownTextValue().startsWith(QStringLiteral("import_file: no importer")));
}

TEST(MainWindowImport, ScriptImportTagsItsObjectsWithoutAReview)
{
    QTemporaryDir dir;
    const QString svg = writeFile(
        dir, "mark.SVG",
        R"(<svg xmlns="http://www.w3.org/2000/svg"><rect x="0" y="0" width="4" height="4"/></svg>)");
    ShownWindow shown;
    Document *document = shown.window.document();
    const size_t undoBefore = document->undoStackNames().size();
    ModalAnswer anyDialog;
    // A parameter that the importer does not know must not stop the import.
    shown.window.scriptImportFileConfigured(svg, false, {{"unknownKey", 3}});
    // Gives a dialog that might have been queued the time to appear before its absence is checked.
    ASSERT_TRUE(VRO::test::waitPast(30));
    EXPECT_FALSE(anyDialog.seen);
    EXPECT_EQ(document->undoStackNames().size(), undoBefore + 1);
    int tagged = 0;
    for (const auto &object : document->objects()) {
        Attribute *attribute = object->attributeByName(QStringLiteral("SourceFile"));
        auto *text = dynamic_cast<AttributeString *>(attribute);
        // The tag holds the path as it was passed in, folder and capital suffix included.
        if (text && text->value() == svg) {
            ++tagged;
            EXPECT_TRUE(dynamic_cast<Actor *>(object.get()));
        }
    }
    // The drawing holds one rectangle, so exactly one object may carry the tag.
    EXPECT_EQ(tagged, 1);
}

// --- scripted tools

namespace {

// A minimal tool whose answer to inDevelopment is fixed when it is made, so both outcomes of
// registering can be tested without a real script.
class ScriptedTool : public Tool
{
public:
    explicit ScriptedTool(bool developing = false) : developing(developing) { setText(QStringLiteral("Scripted")); }
    bool inDevelopment() const override { return developing; }
    bool developing;
};

// Searches the design workbench for the set that holds the tool and gives null when none does. It
// reads designWorkbench without a check, so that pointer must be set.
ToolSet *setContaining(MainWindow &window, Tool *tool)
{
    for (ToolSet *set : window.designWorkbench->toolSets())
        if (set->tools().contains(tool))
            return set;
    return nullptr;
}

} // namespace

TEST(MainWindowImport, ScriptedToolsLandInTheirSetOrScripts)
{
    ShownWindow shown;
    MainWindow &window = shown.window;
    auto tool = std::make_unique<ScriptedTool>();
    // The unique_ptr is moved away below. The QPointer stays behind and turns null when the tool
    // is deleted, which shows who destroys it and when.
    QPointer<Tool> guard(tool.get());
    QAction *action = window.registerScriptedTool(std::move(tool), QStringLiteral("Lighting"));
    // The action handed back is the tool itself, not a wrapper around it.
    ASSERT_EQ(action, guard.data());
    ToolSet *set = setContaining(window, guard);
    ASSERT_TRUE(set);
    // The call asked for "Lighting", yet the tool ends up in "Scripts".
    EXPECT_EQ(set->name(), QStringLiteral("Scripts"));
    // Unregistering also deletes the tool, so pointers to it must not be used afterwards.
    window.unregisterScriptedTool(guard);
    EXPECT_TRUE(guard.isNull());

    // A tool still in development is refused and leaves nothing behind.
    auto developing = std::make_unique<ScriptedTool>(true);
    // Gives the refused tool a mark to look for: no action left on the window may carry this
    // shortcut.
    developing->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+D")));
    QPointer<Tool> developingGuard(developing.get());
    EXPECT_EQ(window.registerScriptedTool(std::move(developing), QString()), nullptr);
    EXPECT_TRUE(developingGuard.isNull());
    EXPECT_TRUE(window.scriptedToolActions().isEmpty());
    for (QAction *a : window.actions())
        EXPECT_NE(a->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+D")));

    // Without a design workbench nothing is registered and the tool goes.
    DesignWorkbench *design = window.designWorkbench;
    // Taken away for a moment to reach the case without a workbench. The pointer is put back at
    // the end, before the window is destroyed.
    window.designWorkbench = nullptr;
    auto orphan = std::make_unique<ScriptedTool>();
    QPointer<Tool> orphanGuard(orphan.get());
    EXPECT_EQ(window.registerScriptedTool(std::move(orphan), QStringLiteral("Scripts")), nullptr);
    // The call takes ownership even when it refuses, so the tool is deleted and the caller gets
    // nothing back to clean up.
    EXPECT_TRUE(orphanGuard.isNull());
    window.designWorkbench = design;
}

TEST(MainWindowImport, ScriptedToolShortcutWorksFromAnyPanelUntilUnregistered)
{
    ShownWindow shown;
    MainWindow &window = shown.window;
    // Qt delivers window shortcuts to the active window, so the key presses below would do nothing
    // without this.
    ASSERT_TRUE(test::activateWindow(window));
    auto tool = std::make_unique<ScriptedTool>();
    // Set before registering, so the shortcut is already there when the window takes the tool
    // over.
    tool->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+T")));
    QPointer<Tool> guard(tool.get());
    int triggered = 0;
    QObject::connect(guard.data(), &QAction::triggered, [&] { ++triggered; });
    ASSERT_TRUE(window.registerScriptedTool(std::move(tool), QStringLiteral("Scripts")));
    EXPECT_EQ(window.scriptedToolActions().size(), 1);

    // An ordinary input field takes the focus, so the shortcut has to work away from the canvas
    // and the tool panels. The field is a child of the window and goes with it.
    auto *field = new QLineEdit(&window);
    field->show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(triggered, 1);
    window.unregisterScriptedTool(guard);
    EXPECT_TRUE(window.scriptedToolActions().isEmpty());
    // The same keys once more: the count staying at 1 shows that the shortcut went with the tool.
    QTest::keyClick(field, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(triggered, 1);
}

// --- batch conversion

TEST(MainWindowImport, BatchConversionAsksTwoFoldersAndShowsWhatTheProgramPrinted)
{
    QTemporaryDir input;
    QTemporaryDir output;
    ShownWindow shown;
    LastDirectoryManager &dirs = LastDirectoryManager::instance();
    // The directory manager is shared by the whole program and may hold a folder from an earlier
    // test, so the value is compared with what it was, not with an empty one.
    const QString inputBefore = dirs.dir(LastDirKey::kBatchConvertInput);

    {
        ModalAnswer cancel;
        shown.window.onBatchConvertDwg();
        EXPECT_TRUE(cancel.seen);
        // Cancelling the first dialog ends the command: the second folder is not asked for,
        // nothing is remembered and no results window appears.
        EXPECT_EQ(cancel.title, QStringLiteral("Select DWG Input Folder"));
    }
    EXPECT_EQ(dirs.dir(LastDirKey::kBatchConvertInput), inputBefore);
    EXPECT_FALSE(shown.window.findChild<QDialog *>(QStringLiteral("batchConvertResults")));

    {
        // Answers the two folder dialogs in the order they open, input first.
        DialogScript script({input.path(), output.path()});
        shown.window.onBatchConvertDwg();
        EXPECT_EQ(script.titles, QStringList({"Select DWG Input Folder", "Select DXF Output Folder"}));
    }
    EXPECT_EQ(dirs.dir(LastDirKey::kBatchConvertInput), input.path());
    EXPECT_EQ(dirs.dir(LastDirKey::kBatchConvertOutput), output.path());
    // The results window is still there after the command has returned, so it is found by name and
    // not through the dialog script.
    auto *results = shown.window.findChild<QDialog *>(QStringLiteral("batchConvertResults"));
    ASSERT_TRUE(results);
    EXPECT_EQ(results->windowTitle(), QString::fromUtf8("Batch Convert — Results"));
    auto *text = results->findChild<QPlainTextEdit *>();
    ASSERT_TRUE(text);
    // The program is not beside the test program: nothing was printed, and
    // the status bar does not call that a completed conversion. The program
    // runs beside the event loop, so the answer comes a moment later.
    EXPECT_TRUE(test::waitUntil([&] {
        return shown.window.statusBar()->currentMessage()
               == QStringLiteral("Batch conversion failed: plotsweep could not be started.");
    })) << shown.window.statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("No output captured.")));
    results->close();
}

// --- library export and merge

TEST(MainWindowImport, OnlyAssetsAndLayoutsGoToTheLibrary)
{
    ShownWindow shown;
    Document *document = shown.window.document();
    document->openTransaction(QStringLiteral("t"));
    auto *actor = document->addObject<Actor>();
    document->commitTransaction();
    // An id of the wrong kind, a text that is no id and an empty string get the same answer, so
    // callers need not check the text first.
    for (const QString &id : {actor->id().toString(), QStringLiteral("not-an-id"), QString()})
        EXPECT_EQ(shown.window.exportToUserLibrary(id), QStringLiteral("Not an asset or title block layout."));
}

TEST(MainWindowImport, MergingACopyOfTheOpenFileFindsNoDifferences)
{
    QTemporaryDir dir;
    ShownWindow shown;
    MainWindow &window = shown.window;
    Document *document = window.document();
    document->openTransaction(QStringLiteral("t"));
    document->addObject<Actor>()->setLabel(QStringLiteral("Spot 1"));
    document->commitTransaction();
    QString error;
    const QString original = dir.filePath("show.VRO");
    ASSERT_TRUE(window.saveDocumentAs(original, &error)) << error.toStdString();
    const QString copy = dir.filePath("copy.VRO");
    // A plain file copy keeps the object ids, so the merge compares each object with its own twin.
    ASSERT_TRUE(QFile::copy(original, copy));

    DialogScript script({copy});
    const size_t objectsBefore = document->objects().size();
    window.onMergeFromFile();
    // The second title belongs to a message box this time, because without differences there is
    // nothing to review.
    EXPECT_EQ(script.titles, QStringList({"Merge from File", "Merge from File"}));
    EXPECT_EQ(script.boxTexts, QStringList({"The selected file has no differences to merge."}));
    EXPECT_EQ(window.document()->objects().size(), objectsBefore);
    // The folder of the chosen file is remembered even though the merge had nothing to do.
    EXPECT_EQ(LastDirectoryManager::instance().dir(LastDirKey::kOpenProject), dir.path());
}

// --- images, the generic command and the undo history of a fresh open

TEST(MainWindowImport, ImagesNeedAReadablePicture)
{
    QTemporaryDir dir;
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const QString good = dir.filePath("logo.png");
    ASSERT_TRUE(picture.save(good));
    // The eight bytes of a PNG signature and ten letters. The file looks right by suffix and by
    // its first bytes, so the failure has to come from decoding it.
    const QString garbage = writeFile(dir, "broken.png", QByteArray("\x89PNG\r\n\x1a\nnot really", 18));
    const QString empty = writeFile(dir, "empty.jpg", "");
    ShownWindow shown;
    StatusOverlay *overlay = shown.window.windowChrome().overlay();

    QString error;
    // Saving gives the window an open asset store, whose contents are counted below.
    ASSERT_TRUE(shown.window.saveDocumentAs(dir.filePath("pictures.VRO"), &error)) << error.toStdString();
    for (const QString &bad : {garbage, empty, dir.filePath("missing.png")}) {
        // Overwrites the previous failure, so each file has to produce its own message.
        overlay->showInformation(QStringLiteral("marker"), 0);
        EXPECT_FALSE(shown.window.importImageFile(bad)) << bad.toStdString();
        EXPECT_TRUE(overlay->shownTextValue().startsWith(QStringLiteral("Image import failed: ")));
        EXPECT_EQ(overlay->shownDetailKeyValue(), QStringLiteral("image-import-failed"));
    }
    // Counted after the failed attempts, so the one asset more comes from the readable picture.
    const int assetsBefore = int(shown.window.sessions().activeStore()->assetStore().allAssets().size());
    EXPECT_TRUE(shown.window.importImageFile(good));
    EXPECT_EQ(int(shown.window.sessions().activeStore()->assetStore().allAssets().size()), assetsBefore + 1);
}

TEST(MainWindowImport, ImportFileCommandNamesAnUnsupportedSuffix)
{
    QTemporaryDir dir;
    const QString odd = writeFile(dir, "plan.Abc", "x");
    ShownWindow shown;
    DialogScript script({odd});
    shown.window.onImportFile();
    EXPECT_EQ(script.titles, QStringList({"Import File", "Unsupported File"}));
    // The suffix is shown with the capitals it has in the file name.
    EXPECT_EQ(script.boxTexts, QStringList({"There is no importer for \".Abc\" files."}));
    // The folder is remembered although the file could not be imported.
    EXPECT_EQ(LastDirectoryManager::instance().dir(LastDirKey::kImportAny), dir.path());
}

TEST(MainWindowImport, ScriptImportRightAfterAnOpenLandsAboveTheStoredHistory)
{
    QTemporaryDir dir;
    const QString svg = writeFile(
        dir, "mark.svg", R"(<svg xmlns="http://www.w3.org/2000/svg"><rect x="0" y="0" width="4" height="4"/></svg>)");
    const QString path = dir.filePath("history.VRO");
    {
        // This window exists just to write a file with one step in its history; it is gone before
        // the file is opened again.
        MainWindow author;
        Document *document = author.document();
        document->openTransaction(QStringLiteral("Place one"));
        document->addObject<Actor>();
        document->commitTransaction();
        QString error;
        ASSERT_TRUE(author.saveDocumentAs(path, &error)) << error.toStdString();
    }
    ShownWindow shown;
    ASSERT_TRUE(shown.window.openFile(path, false));
    // No event loop turn between the open and the script's import.
    shown.window.scriptImportFileConfigured(svg, false, {});
    Document *document = shown.window.document();
    // The import's step has to be on top, with the stored one below it. An import that ran before
    // the history was in place would get this order wrong.
    EXPECT_EQ(document->undoText(), QStringLiteral("Import SVG"));
    EXPECT_TRUE(document->undoStackNames().contains(QStringLiteral("Place one")));
    // Lets anything the open has queued run. The check after it makes sure that this does not push
    // the import from the top of the history.
    ASSERT_TRUE(VRO::test::waitPast(20));
    EXPECT_EQ(document->undoText(), QStringLiteral("Import SVG"));
    // Undoing the import leads back to the step that was stored in the file.
    document->undo();
    EXPECT_EQ(document->undoText(), QStringLiteral("Place one"));
}

// --- double clicks on library assets

TEST(MainWindowImport, DoubleClickedSymbolArmsPlaceActorForTheNextClick)
{
    ShownWindow shown;
    MainWindow &window = shown.window;
    Document *document = window.document();
    document->openTransaction(QStringLiteral("Symbol"));
    auto *symbol = document->addObject<Asset>();
    document->commitTransaction();

    window.onActorDoubleClicked(symbol);
    PlaceActorTool *tool = window.windowParts().libraryActions->placeActorTool();
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->asset(), symbol);
    EXPECT_EQ(window.activeDesignTool(), tool);
    // The tool is active although it belongs to none of the workbench's sets, so code that
    // searches the sets will not find it.
    for (ToolSet *set : window.designWorkbench->toolSets())
        EXPECT_FALSE(set->tools().contains(tool));

    const QStringList undoBefore = document->undoStackNames();
    // Calls the tool as a click on the canvas would, with no need for a view or mouse events.
    tool->onPointPlaced(QPointF(5, 6), document);
    EXPECT_EQ(document->undoStackNames().size(), undoBefore.size() + 1);
    Actor *placed = nullptr;
    for (const auto &object : document->objects())
        if (auto *actor = dynamic_cast<Actor *>(object.get()))
            placed = actor;
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->assetDef().linkedId(), symbol->id());
    // The point has two coordinates; the placed actor gets zero as its height.
    EXPECT_EQ(placed->location(), glm::dvec3(5, 6, 0));

    // The same tool serves the next symbol.
    window.onActorDoubleClicked(nullptr);
    // A null symbol clears the asset but keeps the tool, so the pointer taken earlier is still the
    // same one.
    EXPECT_EQ(window.windowParts().libraryActions->placeActorTool(), tool);
    EXPECT_EQ(tool->asset(), nullptr);
}

TEST(MainWindowImport, DoubleClickedTagStyleIsTheDataTagsToolsStyle)
{
    ShownWindow shown;
    MainWindow &window = shown.window;
    Document *document = window.document();
    document->openTransaction(QStringLiteral("Style"));
    auto *style = document->addObject<Asset>();
    // The flag decides what the double click does: with it the asset becomes a style for tags,
    // without it a symbol to place.
    style->setDataTagStyle(true);
    // The message names the asset's "Name", not its label.
    style->setLabel(QStringLiteral("Label, not shown"));
    style->setName(QStringLiteral("Channel tag"));
    document->commitTransaction();
    const size_t objectsBefore = document->objects().size();

    window.onActorDoubleClicked(style);
    EXPECT_EQ(window.windowChrome().overlay()->shownTextValue(),
              QStringLiteral("Data tag style \"Channel tag\" is active for the Data Tags tool."));
    EXPECT_EQ(window.windowChrome().overlay()->shownStateValue(), StatusOverlay::Information);
    DataTagsTool *tags = nullptr;
    ToolSet *tagsSet = nullptr;
    // The first DataTagsTool found is kept. Its set is noted in the same step, because the
    // assignment inside the condition is true just when the cast succeeds.
    for (ToolSet *set : window.currentWorkbench()->toolSets())
        for (Tool *tool : set->tools())
            if (!tags && (tags = qobject_cast<DataTagsTool *>(tool)))
                tagsSet = set;
    ASSERT_TRUE(tags);
    // The style is read through the class and not through one tool, so it is not tied to the tool
    // found above.
    EXPECT_EQ(DataTagsTool::activeStyle(), style->id());
    EXPECT_EQ(tagsSet->activeTool(), tags);
    // No tool for placing actors was created along the way, and nothing was added to the document.
    EXPECT_EQ(window.windowParts().libraryActions->placeActorTool(), nullptr);
    EXPECT_EQ(document->objects().size(), objectsBefore);
}

TEST(MainWindowImport, FixtureWhoseArchiveIsMissingPlacesNothingAndLeavesNoStep)
{
    ShownWindow shown;
    MainWindow &window = shown.window;
    Document *document = window.document();
    document->openTransaction(QStringLiteral("Fixture"));
    auto *fixture = document->addObject<Asset>();
    // Names an archive that the store does not hold, so the asset looks like a fixture but cannot
    // be loaded.
    dynamic_cast<AttributeString *>(fixture->attributeByName(QStringLiteral("GdtfArchiveId")))
        ->setValue(QStringLiteral("no-such-archive"));
    document->commitTransaction();
    const size_t objectsBefore = document->objects().size();
    const QStringList undoBefore = document->undoStackNames();
    window.onActorDoubleClicked(fixture);
    EXPECT_EQ(document->objects().size(), objectsBefore);
    EXPECT_EQ(document->undoStackNames(), undoBefore);
    // A transaction left open would swallow the user's next changes, so the failed attempt must
    // end with none active.
    EXPECT_FALSE(document->hasActiveTransaction());
    EXPECT_EQ(window.windowParts().libraryActions->placeActorTool(), nullptr);
}
