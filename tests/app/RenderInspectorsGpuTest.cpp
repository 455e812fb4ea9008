// The renderer inspectors as the Debug menu of a shown window opens them:
// what they show of the bound canvas's frames, peak hold, live mode, the
// tile overlay switch and history, and that a canvas gone while bound is
// no canvas.
#include "app/CommandMenus.h"
#include "app/DebugMenu.h"
#include "app/MainWindow.h"
#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"
#include "canvas/TileFlashes.h"
#include "devtools/inspectors/GpuDrawCallPanel.h"
#include "devtools/inspectors/TileDebugPanel.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/FloatingDockContainer.h"
#include "render2d/Renderable2D.h"
#include "render2d/TileBatch.h"
#include "scene/data/document/Document.h"
#include "support/DocumentState.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace VRO;

namespace {

// A real MainWindow is shown for each test, and the panels under test are opened through its Debug
// menu. Tests with exact figures do not rely on what the window draws: paint() puts made-up
// statistics into the canvas's renderer and emits the canvas's own signal. The document's state
// and undo depth are recorded before the test body and compared after it, so opening, driving or
// closing an inspector must leave both as they were.
class Inspectors : public ::testing::Test
{
protected:
    // A fatal failure here makes googletest skip the test body, so the tests use view without a
    // null check. The snapshot comes last so that nothing showing the window does to the document
    // counts as an inspector's change.
    void SetUp() override
    {
        window.resize(1400, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        view = window.viewFrames().designCanvas();
        ASSERT_TRUE(view);
        before = test::documentState(*window.document());
        undoDepth = window.document()->undoStackNames().size();
    }
    void TearDown() override
    {
        // Neither inspector changes the document.
        EXPECT_EQ(test::documentState(*window.document()), before);
        // The depth is compared as well as the state, because a command that ends in an equal
        // state would still leave an undo step behind.
        EXPECT_EQ(window.document()->undoStackNames().size(), undoDepth);
    }

    // The entry is found by its exact menu text. A missing entry is a non-fatal failure, which is
    // why callers still assert that the panel exists before they use it.
    void choose(const QString &entry)
    {
        for (QAction *action : window.commandMenus()->debug()->menu()->actions())
            if (action->text() == entry) {
                action->trigger();
                return;
            }
        ADD_FAILURE() << "no Debug entry " << entry.toStdString();
    }

    // Feeds the panel one frame with these statistics, as the canvas does.
    void paint(const Scene2DRenderer::FrameStats &stats)
    {
        // The statistics must be in the renderer before the signal goes out, since the signal does
        // not carry them. Tests read the panel's widgets straight after paint() without turning
        // the event loop, so they depend on the panel updating within the emit.
        view->renderer.frameStats = stats;
        emit view->framePainted(1000);
    }

    // Milliseconds become nanoseconds here, so 4 gives a cpuTotalNs of 4000000. A gpuNs of -1
    // stands for no GPU time and reads as "GPU n/a" in the summary. The remaining fields keep
    // their defaults.
    static Scene2DRenderer::FrameStats cpuFrame(double ms, int drawCalls)
    {
        Scene2DRenderer::FrameStats s;
        s.cpuTotalNs = qint64(ms * 1e6);
        s.drawCalls = drawCalls;
        s.gpuNs = -1;
        return s;
    }

    MainWindow window;
    Canvas2DView *view = nullptr;
    std::string before;
    qsizetype undoDepth = 0;
};

// Each cell of the column must hold an item: QTableWidget::item() returns null for a cell that was
// never set, and the result is dereferenced unchecked.
QStringList column(const QTableWidget *table, int c)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << table->item(r, c)->text();
    return out;
}

} // namespace

TEST_F(Inspectors, DrawCallInspectorShowsTheBoundCanvasFrames)
{
    choose(QStringLiteral("GPU Draw Call Inspector"));
    GpuDrawCallPanel *panel = window.commandMenus()->debug()->gpuDrawCallPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("GPU Draw Call Inspector"));
    EXPECT_EQ(panel->canvas(), view);
    // There is a row for each of the ten categories whether or not it had calls, which lets the
    // later checks address rows by fixed numbers.
    EXPECT_EQ(panel->categoryTableWidget()->rowCount(), 10);
    EXPECT_EQ(column(panel->stageTableWidget(), 0),
              (QStringList{"Cull", "Tile rebuild", "Tessellate", "Upload (buf/tex)", "Sort", "Overlay", "Uniforms",
                           "Record"}));
    // The menu asked for a frame; the real one arrives.
    ASSERT_TRUE(test::waitUntil([&] { return panel->summary()->text().startsWith(QLatin1String("Total ")); }));

    // Ordering: record time, then calls, then category index; greyed and
    // dashed without calls; bold only for a first row with calls.
    Scene2DRenderer::FrameStats s = cpuFrame(4, 12);
    // Categories 3 and 6 tie at 1.5 ms, so the call count decides and 6 with its 5 calls goes
    // before 3 with its 2. Category 8 follows with 0.5 ms, then the categories without calls from
    // index 0.
    s.categories[3] = {2, 30, 1500000};
    s.categories[6] = {5, 10, 1500000};
    s.categories[1] = {0, 0, 0};
    s.categories[8] = {1, 2, 500000};
    s.gpuNs = 1234567;
    // Cull and record take 1.5 ms each of the frame's 4 ms, which gives both 37.5%. They are the
    // first and last stage rows, so the tie at the maximum is tested across the whole table.
    s.cullNs = 1500000;
    s.recordNs = 1500000;
    s.renderables = 20;
    s.drawnRecords = 9;       // the tiles' records and the textured ones
    s.visibleRecordCount = 2; // the textured ones alone
    paint(s);
    const QTableWidget *cats = panel->categoryTableWidget();
    EXPECT_EQ(column(cats, 0).mid(0, 4),
              (QStringList{"Overlay chrome", "Translucent tile fills", "Projection depth prepass",
                           "Grid / background"}));
    EXPECT_EQ(cats->item(0, 3)->text(), QStringLiteral("1.500"));
    // A category's share is taken of the categories' summed time, not of the frame's total: 1.5 of
    // 1.5 + 1.5 + 0.5 ms is 42.9%, while 1.5 of 4 ms would be 37.5%.
    EXPECT_EQ(cats->item(0, 4)->text(), QStringLiteral("42.9%"));
    EXPECT_EQ(cats->item(3, 3)->text(), QStringLiteral("\u2014"));
    EXPECT_TRUE(cats->item(0, 0)->font().bold());
    EXPECT_FALSE(cats->item(1, 0)->font().bold());
    const QPalette &palette = cats->palette();
    EXPECT_EQ(cats->item(3, 1)->foreground().color(), palette.color(QPalette::Disabled, QPalette::Text));
    const QTableWidget *stages = panel->stageTableWidget();
    EXPECT_EQ(stages->item(0, 1)->text(), QStringLiteral("1.50"));
    EXPECT_EQ(stages->item(0, 2)->text(), QStringLiteral("37.5%"));
    EXPECT_EQ(stages->item(1, 2)->text(), QStringLiteral("\u2014"));
    // Stages that tie at the maximum are all bold.
    EXPECT_TRUE(stages->item(0, 0)->font().bold());
    EXPECT_TRUE(stages->item(7, 0)->font().bold());
    EXPECT_FALSE(stages->item(1, 0)->font().bold());
    EXPECT_TRUE(panel->summary()->text().contains(QStringLiteral("GPU 1.23 ms")));
    // The first number is drawnRecords, 9, and not visibleRecordCount, 2; the two are set apart so
    // that a mix-up shows.
    EXPECT_TRUE(panel->summary()->text().contains(QStringLiteral("drawn 9/20")));
    s.gpuNs = -1;
    paint(s);
    EXPECT_TRUE(panel->summary()->text().contains(QStringLiteral("GPU n/a")));

    // A frame with no calls at all: index order, all greyed, none bold.
    paint(cpuFrame(0, 0));
    EXPECT_EQ(cats->item(0, 0)->text(), QStringLiteral("Grid / background"));
    EXPECT_EQ(cats->item(9, 0)->text(), QStringLiteral("Projection ink"));
    for (int r = 0; r < 10; ++r)
        EXPECT_FALSE(cats->item(r, 0)->font().bold()) << r;
}

// The draw call count serves as each frame's name in this test: the summary prints it, so it tells
// which frame is being held.
TEST_F(Inspectors, PeakHoldKeepsTheFirstWorstFrameUntilReset)
{
    choose(QStringLiteral("GPU Draw Call Inspector"));
    GpuDrawCallPanel *panel = window.commandMenus()->debug()->gpuDrawCallPanel();
    ASSERT_TRUE(panel);
    panel->holdPeakCheckBox()->setChecked(true);
    // Of 3, 5, 4 and 5 ms the second frame is held. The fourth is just as long, but only a longer
    // frame replaces the peak, so the summary stays at 2 calls and does not move on to 4.
    const QString peak = QStringLiteral("[PEAK] Total 2 calls");
    for (const auto &[ms, calls] : {std::pair{3.0, 1}, {5.0, 2}, {4.0, 3}, {5.0, 4}})
        paint(cpuFrame(ms, calls));
    EXPECT_TRUE(panel->summary()->text().startsWith(peak)) << panel->summary()->text().toStdString();
    panel->resetPeakPushButton()->click();
    // This 1 ms frame is shorter than the 5 ms peak before it, so it can become the peak only if
    // the reset really forgot the old one.
    paint(cpuFrame(1, 7));
    EXPECT_TRUE(panel->summary()->text().startsWith(QStringLiteral("[PEAK] Total 7 calls")));
    // Off and on again forgets the peak too.
    panel->holdPeakCheckBox()->setChecked(false);
    // Painted with the hold off, this 9 ms frame is shown without the prefix. It must not be
    // remembered either, or the 2 ms frame after switching on again could not become the peak.
    paint(cpuFrame(9, 8));
    EXPECT_TRUE(panel->summary()->text().startsWith(QStringLiteral("Total 8 calls")));
    panel->holdPeakCheckBox()->setChecked(true);
    paint(cpuFrame(2, 9));
    EXPECT_TRUE(panel->summary()->text().startsWith(QStringLiteral("[PEAK] Total 9 calls")));
    // Binding the same canvas again keeps the peak.
    choose(QStringLiteral("GPU Draw Call Inspector"));
    // At 1 ms this frame stays below the held 2 ms. Had the second binding dropped the peak, the
    // summary would name 10 calls.
    paint(cpuFrame(1, 10));
    EXPECT_TRUE(panel->summary()->text().startsWith(QStringLiteral("[PEAK] Total 9 calls")));
}

TEST_F(Inspectors, LiveModeRepaintsFrameAfterFrameUntilSwitchedOff)
{
    choose(QStringLiteral("GPU Draw Call Inspector"));
    GpuDrawCallPanel *panel = window.commandMenus()->debug()->gpuDrawCallPanel();
    ASSERT_TRUE(panel);
    int frames = 0;
    QObject::connect(view, &Canvas2DView::framePainted, panel, [&] { ++frames; });
    // Frames still due from opening the panel get time to arrive first, so that they are not
    // counted as live mode's work.
    ASSERT_TRUE(test::waitPast(300));
    const int idle = frames;
    panel->liveCheckBox()->setChecked(true);
    // One repaint request on switching on would not bring five more frames; that takes each frame
    // asking for the next.
    EXPECT_TRUE(test::waitUntil([&] { return frames >= idle + 5; }, 20000));
    panel->liveCheckBox()->setChecked(false);
    const int atOff = frames;
    ASSERT_TRUE(test::waitPast(500));
    // The chain ends after the frame in flight.
    EXPECT_LE(frames, atOff + 1);
}

TEST_F(Inspectors, TileInspectorSwitchesTheOverlayAndKeepsFortyRebuilds)
{
    choose(QStringLiteral("Tile Inspector"));
    TileDebugPanel *panel = window.commandMenus()->debug()->tileDebugPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Tile Inspector"));
    // Opening the inspector is enough to switch the renderer's tile tracking on; the overlay box
    // has not been touched yet.
    EXPECT_TRUE(view->renderer.tileDebugEnabled);
    EXPECT_EQ(panel->topTilesTableWidget()->rowCount(), 12);
    panel->overlayCheckBox()->setChecked(true);
    ASSERT_TRUE(test::waitUntil([&] { return panel->summary()->text().startsWith(QLatin1String("Tiles ")); }));

    // The window's real frames may already have added rows, so the history is emptied before rows
    // are counted. The frame counter is read afterwards, and the expected frame numbers are
    // relative to it.
    panel->clearHistoryPushButton()->click();
    Scene2DRenderer::FrameStats full;
    full.fullRebuild = 1;
    full.rebuiltObjects = 3;
    full.tileRebuildNs = 2500000;
    Scene2DRenderer::FrameStats nothing;
    Scene2DRenderer::FrameStats inPlace;
    inPlace.inPlacePatches = 4;
    const int start = panel->frameCount();
    paint(nothing); // counted, no row
    paint(inPlace);
    QTableWidget *history = panel->historyTableWidget();
    ASSERT_EQ(history->rowCount(), 1);
    EXPECT_EQ(history->item(0, 0)->text(), QLocale::system().toString(start + 2));
    EXPECT_EQ(history->item(0, 1)->text(), QStringLiteral("in-place"));
    EXPECT_EQ(history->item(0, 2)->text(), QStringLiteral("\u2014"));
    EXPECT_EQ(history->item(0, 3)->text(), QStringLiteral("4"));
    // The empty frame was start + 1 and the in-place one start + 2, so these 41 are start + 3 to
    // start + 43. With the newest on top and 40 rows kept, the in-place row and the first full one
    // drop out and start + 4 is the last row.
    for (int i = 0; i < 41; ++i)
        paint(full);
    ASSERT_EQ(history->rowCount(), 40);
    EXPECT_EQ(history->item(0, 1)->text(), QStringLiteral("FULL"));
    EXPECT_EQ(history->item(0, 0)->text(), QLocale::system().toString(start + 43));
    EXPECT_EQ(history->item(39, 0)->text(), QLocale::system().toString(start + 4));
    EXPECT_EQ(history->item(0, 4)->text(), QStringLiteral("2.50"));
    EXPECT_EQ(history->item(0, 1)->foreground().color(), QColor(220, 90, 90));
    panel->clearHistoryPushButton()->click();
    EXPECT_EQ(history->rowCount(), 0);

    // Closing the dock takes the overlay and tracking off the canvas.
    QPointer<TileDebugPanel> guard(panel);
    panel->closeDockWidget();
    // The closed panel is deleted through a deferred delete event. No event loop runs between here
    // and the next check, so the event has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(guard.isNull());
    EXPECT_FALSE(view->renderer.tileDebugEnabled);
}

TEST(InspectorBinding, ACanvasGoneWhileBoundIsNoCanvas)
{
    GpuDrawCallPanel gpu;
    auto tiles = std::make_unique<TileDebugPanel>();
    EXPECT_EQ(gpu.summary()->text(), QStringLiteral("No canvas bound."));
    EXPECT_EQ(tiles->summary()->text(), QStringLiteral("No canvas bound."));
    // Even with no canvas bound the twelve rows hold items with empty text, so a cell can be read
    // without a null check.
    for (int r = 0; r < 12; ++r)
        EXPECT_TRUE(tiles->topTilesTableWidget()->item(r, 0)->text().isEmpty());
    // The overlay switch without a canvas is applied at the next binding.
    tiles->overlayCheckBox()->setChecked(true);
    auto doomed = std::make_unique<Canvas2DView>(nullptr);
    gpu.setCanvas(doomed.get());
    tiles->setCanvas(doomed.get());
    EXPECT_TRUE(doomed->renderer.tileDebugEnabled);
    // The canvas goes while both panels are bound to it. From here on a panel that kept the
    // pointer would use a destroyed object, so each control is worked once to show that none
    // reaches for it.
    doomed.reset();
    EXPECT_EQ(gpu.canvas(), nullptr);
    gpu.liveCheckBox()->setChecked(true);
    gpu.holdPeakCheckBox()->setChecked(true);
    gpu.resetPeak();
    tiles->overlayCheckBox()->setChecked(false);
    tiles->liveCheckBox()->setChecked(true);
    tiles->clearHistory();
    EXPECT_EQ(gpu.summary()->text(), QStringLiteral("No canvas bound."));
    EXPECT_EQ(tiles->summary()->text(), QStringLiteral("No canvas bound."));
    Canvas2DView other(nullptr);
    gpu.setCanvas(&other);
    tiles->setCanvas(&other);
    EXPECT_EQ(gpu.canvas(), &other);
    EXPECT_TRUE(other.renderer.tileDebugEnabled);
    // Destroying the panel, and not just closing its dock, must also take tracking off a canvas
    // that lives on.
    tiles.reset();
    EXPECT_FALSE(other.renderer.tileDebugEnabled);
    // The canvas was declared after this panel and is therefore destroyed first, so the panel is
    // unbound explicitly, which also exercises binding to null.
    gpu.setCanvas(nullptr);
}

namespace {

// The column fills the upper 32 bits and the row the lower 32. Both pass through quint32 because a
// negative row widened directly would set the upper bits too and wipe out the column: row -13 must
// become FFFFFFF3 in hex and nothing more, leaving column 13 readable above it.
qint64 tileKey(qint32 column, qint32 row)
{
    return qint64(quint64(quint32(column)) << 32 | quint32(row));
}

// The renderer counts indices, three to a triangle, while the panel lists triangles: tileOf(60,
// 150) sets 180 and 450 indices and is listed as 210.
Tile tileOf(int fillTriangles, int strokeTriangles = 0)
{
    Tile t;
    t.fillIndexCount = 3 * fillTriangles;
    t.strokeIndexCount = 3 * strokeTriangles;
    return t;
}

QStringList rowTexts(const QTableWidget *table, int r)
{
    QStringList out;
    for (int c = 0; c < table->columnCount(); ++c)
        out << table->item(r, c)->text();
    return out;
}

} // namespace

// The panel reads only the renderer's tile grid, so a grid laid by hand on a
// canvas that never paints shows every rule of the table and the summary.
TEST(TileInspectorTables, TheBusiestTwelveTilesAreListedAndTheRestIsBlankAndGreyed)
{
    Canvas2DView view(nullptr);
    Scene2DRenderer &r = view.renderer;
    // The fraction shows how the size is printed: 2500.7 appears as 2500, cut off and not rounded
    // up. At zoom 0.01 it covers about 25 pixels.
    r.tileSize = 2500.7;
    view.camera.zoom = 0.01;
    // Tile i lies at column i, row -i and has 100 + i triangles, so each total identifies its tile
    // and negative rows are covered too.
    for (int i = 0; i < 14; ++i)
        r.tiles.insert(tileKey(i, -i), tileOf(100 + i));
    // All four counts make the total: 60 + 150 + 40 + 10.
    Tile busy = tileOf(60, 150);
    Renderable2D *translucent = r.renderable(UniqueId(), true);
    // Only the lengths of these lists matter to the table: 120 and 30 indices add 40 and 10
    // triangles to the 210 of the tile's own counts, which makes 260.
    translucent->transFillIndices = QList<quint32>(3 * 40, 0);
    translucent->transStrokeIndices = QList<quint32>(3 * 10, 0);
    busy.transRecords << translucent;
    r.tiles.insert(tileKey(20, 3), busy);
    // Textured records have a column of their own and add no triangles: the tile stays at 113. The
    // same renderable entered twice counts as 2.
    r.tiles[tileKey(13, -13)].texturedRecords << translucent << translucent;
    // The last column is built from these two sets, V for visible and R for rebuilt. Tile 20, 3 is
    // in both, 13, -13 only in the first and 12, -12 only in the second, so each mark is seen
    // alone and together.
    r.visibleTiles = {tileKey(20, 3), tileKey(13, -13)};
    r.rebuiltTiles = {tileKey(20, 3), tileKey(12, -12)};
    // The oversized bucket exists but ranks below the twelve.
    r.oversizedTile.fillIndexCount = 3;

    TileDebugPanel panel;
    // The overlay switch chosen before binding is applied to the canvas bound.
    panel.overlayCheckBox()->setChecked(true);
    panel.setCanvas(&view);
    EXPECT_TRUE(view.owners().tileFlashes.shown());
    const QLocale locale = QLocale::system();
    const QTableWidget *top = panel.topTilesTableWidget();
    EXPECT_EQ(rowTexts(top, 0), (QStringList{"20, 3", locale.toString(260), "", "VR"}));
    EXPECT_EQ(rowTexts(top, 1), (QStringList{"13, -13", locale.toString(113), locale.toString(2), "V"}));
    EXPECT_EQ(rowTexts(top, 2), (QStringList{"12, -12", locale.toString(112), "", "R"}));
    // Row 3 is tile 11, -11 with 111 triangles and row 11 is tile 3, -3 with 103. Tiles 0 to 2 and
    // the oversized bucket with its single triangle find no place.
    for (int row = 3; row < 12; ++row)
        EXPECT_EQ(rowTexts(top, row), (QStringList{QStringLiteral("%1, %2").arg(14 - row).arg(row - 14),
                                                   locale.toString(100 + 14 - row), "", ""}))
            << row;
    const QColor orange(230, 150, 70);
    const QColor text = top->palette().color(QPalette::Current, QPalette::Text);
    // A rebuilt tile turns its whole row orange; being visible does not change the colour, as the
    // second row shows.
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(top->item(0, c)->foreground().color(), orange) << c;
        EXPECT_EQ(top->item(1, c)->foreground().color(), text) << c;
        EXPECT_EQ(top->item(2, c)->foreground().color(), orange) << c;
    }
    // The 15 are the fourteen diagonal tiles and the busy one. The oversized bucket is reported
    // separately and not counted among them.
    EXPECT_EQ(panel.summary()->text(),
              QStringLiteral("Tiles %1   visible 2   oversized yes\nTile size %2 su  (25 px on screen)\n"
                             "Last frame rebuild: none (static)")
                  .arg(locale.toString(15), locale.toString(2500)));

    // Fewer tiles than rows, the bucket among them, and tiles under a pixel.
    r.tiles.clear();
    r.tiles.insert(tileKey(0, 0), tileOf(5));
    r.tiles.insert(tileKey(1, 0), tileOf(7));
    // With 9 triangles the bucket now ranks above the tiles with 7 and 5: it is sorted by its
    // total like any tile and has no fixed place.
    r.oversizedTile.fillIndexCount = 3 * 9;
    view.camera.zoom = 1e-5;
    // Changing the grid and the zoom does not touch the panel; the signal makes it read them
    // again. At this zoom a tile covers about 0.025 pixels, hence the "<1" text.
    emit view.framePainted(1);
    EXPECT_EQ(rowTexts(top, 0), (QStringList{"oversized", locale.toString(9), "", ""}));
    EXPECT_EQ(rowTexts(top, 1), (QStringList{"1, 0", locale.toString(7), "", ""}));
    EXPECT_EQ(rowTexts(top, 2), (QStringList{"0, 0", locale.toString(5), "", ""}));
    const QColor greyed = top->palette().color(QPalette::Disabled, QPalette::Text);
    // These rows held tiles at the previous frame, so the check also proves that old text is
    // cleared and old colours are replaced.
    for (int row = 3; row < 12; ++row)
        for (int c = 0; c < 4; ++c) {
            EXPECT_TRUE(top->item(row, c)->text().isEmpty()) << row;
            EXPECT_EQ(top->item(row, c)->foreground().color(), greyed) << row;
        }
    EXPECT_TRUE(panel.summary()->text().contains(QStringLiteral("(<1 px on screen)")))
        << panel.summary()->text().toStdString();
    panel.overlayCheckBox()->setChecked(false);
    EXPECT_FALSE(view.owners().tileFlashes.shown());
    r.tiles.clear();
    r.oversizedTile = Tile();
}

// Each case feeds one frame and checks two outputs that follow different rules: the history row
// and the summary's last line. The "rebuilt only" case sets them apart, as 6 rebuilt objects
// without a full, partial or in-place mark add an "in-place" row while the summary says "none
// (static)".
TEST(TileInspectorTables, EachKindOfRebuildNamesItsHistoryRowAndTheLastFrameLine)
{
    Canvas2DView view(nullptr);
    // A full rebuild lists the size of the grid as its tile count: the "full" case has no dirty
    // tiles, yet its row shows these 3. A partial one lists its dirty tiles.
    for (int i = 0; i < 3; ++i)
        view.renderer.tiles.insert(tileKey(i, 0), tileOf(1));
    TileDebugPanel panel;
    panel.setCanvas(&view);
    const QString dash = QStringLiteral("\u2014");
    struct Case
    {
        const char *kind;
        qint32 full, partial, dirtyTiles, rebuilt, inPlace;
        qint64 rebuildNs;
        QStringList row; // empty: the frame adds none
        QString last;
    };
    const Case cases[] = {
        {"full", 1, 0, 0, 3, 0, 2500000, {"FULL", "3", "3", "2.50"}, "FULL (3 objs, 2.50 ms)"},
        {"partial", 0, 1, 2, 5, 0, 1250000, {"partial", "2", "5", "1.25"}, "partial (2 tiles, 5 objs, 1.25 ms)"},
        {"patched", 0, 0, 0, 0, 4, 0, {"in-place", dash, "4", "0.00"}, "in-place (4 objs)"},
        {"rebuilt only", 0, 0, 0, 6, 0, 0, {"in-place", dash, "6", "0.00"}, "none (static)"},
        {"static", 0, 0, 0, 0, 0, 0, {}, "none (static)"},
    };
    QTableWidget *history = panel.historyTableWidget();
    for (const Case &c : cases) {
        Scene2DRenderer::FrameStats s;
        s.fullRebuild = c.full;
        s.partialRebuild = c.partial;
        s.partialDirtyTiles = c.dirtyTiles;
        s.rebuiltObjects = c.rebuilt;
        s.inPlacePatches = c.inPlace;
        s.tileRebuildNs = c.rebuildNs;
        view.renderer.frameStats = s;
        // Emptied before each frame, the history holds at most the row of the case at hand. The
        // frame counter is not assumed to restart, so the row's number is compared with the
        // panel's own count.
        panel.clearHistory();
        emit view.framePainted(1);
        EXPECT_TRUE(panel.summary()->text().endsWith(QStringLiteral("Last frame rebuild: ") + c.last))
            << c.kind << ": " << panel.summary()->text().toStdString();
        if (c.row.isEmpty()) {
            EXPECT_EQ(history->rowCount(), 0) << c.kind;
            continue;
        }
        ASSERT_EQ(history->rowCount(), 1) << c.kind;
        EXPECT_EQ(rowTexts(history, 0).mid(1), c.row) << c.kind;
        EXPECT_EQ(history->item(0, 0)->text(), QLocale::system().toString(panel.frameCount())) << c.kind;
        // The frame number is centred as well; the type keeps no alignment.
        EXPECT_EQ(history->item(0, 0)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter)) << c.kind;
        EXPECT_EQ(history->item(0, 1)->textAlignment(), 0) << c.kind;
        for (int col = 2; col < 5; ++col)
            EXPECT_EQ(history->item(0, col)->textAlignment(), int(Qt::AlignRight)) << c.kind << col;
        // Only a full rebuild sets a text colour, and it does so on all five cells. In other rows
        // the role stays unset, so the table's default colour applies.
        for (int col = 0; col < 5; ++col)
            EXPECT_EQ(history->item(0, col)->data(Qt::ForegroundRole).isValid(), c.full != 0) << c.kind << col;
    }
}

TEST_F(Inspectors, EachInspectorFloatsAtItsOwnSizeHint)
{
    for (const QString &entry : {QStringLiteral("GPU Draw Call Inspector"), QStringLiteral("Tile Inspector")}) {
        choose(entry);
        // The two panels have different types, so one branch is cast to their common base to let
        // the conditional expression convert the other.
        PanelBase *panel = entry.startsWith(QLatin1String("GPU")) ? static_cast<PanelBase *>(window.commandMenus()->debug()->gpuDrawCallPanel())
                                                                  : window.commandMenus()->debug()->tileDebugPanel();
        ASSERT_TRUE(panel);
        // The container is null for a panel that is docked, so this checks that the panel floats
        // before its size is compared.
        ads::CFloatingDockContainer *floating = panel->floatingDockContainer();
        ASSERT_TRUE(floating) << entry.toStdString();
        EXPECT_EQ(floating->size(), panel->sizeHint()) << entry.toStdString();
    }
}

// A peak belongs to the canvas it was measured on. The first canvas leaves a 5 ms peak, and the
// second's 1 ms frame can be shown as the peak only if binding dropped the old one.
TEST(InspectorBinding, BindingAnotherCanvasDropsTheHeldPeak)
{
    Canvas2DView first(nullptr);
    Canvas2DView second(nullptr);
    GpuDrawCallPanel panel;
    panel.holdPeakCheckBox()->setChecked(true);
    panel.setCanvas(&first);
    auto paint = [](Canvas2DView &view, double ms, int calls) {
        Scene2DRenderer::FrameStats s;
        s.cpuTotalNs = qint64(ms * 1e6);
        s.drawCalls = calls;
        s.gpuNs = -1;
        view.renderer.frameStats = s;
        emit view.framePainted(1);
    };
    paint(first, 5, 2);
    paint(first, 1, 3);
    EXPECT_TRUE(panel.summary()->text().startsWith(QStringLiteral("[PEAK] Total 2 calls")));
    panel.setCanvas(&second);
    // Unbound from the first canvas: its frames reach the panel no more.
    paint(first, 9, 4);
    paint(second, 1, 5);
    EXPECT_TRUE(panel.summary()->text().startsWith(QStringLiteral("[PEAK] Total 5 calls")))
        << panel.summary()->text().toStdString();
}
