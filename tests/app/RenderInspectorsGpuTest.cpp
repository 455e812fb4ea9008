// The renderer inspectors as the Debug menu of a shown window opens them:
// what they show of the bound canvas's frames, peak hold, live mode, the
// tile overlay switch and history, and that a canvas gone while bound is
// no canvas.
#include "app/MainWindow.h"
#include "canvas/Canvas2DView.h"
#include "devtools/inspectors/GpuDrawCallPanel.h"
#include "devtools/inspectors/TileDebugPanel.h"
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

class Inspectors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(1400, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        view = window.designCanvasView();
        ASSERT_TRUE(view);
        before = test::documentState(*window.document());
        undoDepth = window.document()->undoStackNames().size();
    }
    void TearDown() override
    {
        // Neither inspector changes the document.
        EXPECT_EQ(test::documentState(*window.document()), before);
        EXPECT_EQ(window.document()->undoStackNames().size(), undoDepth);
    }

    void choose(const QString &entry)
    {
        for (QAction *action : window.debugMenu()->actions())
            if (action->text() == entry) {
                action->trigger();
                return;
            }
        ADD_FAILURE() << "no Debug entry " << entry.toStdString();
    }

    // Feeds the panel one frame with these statistics, as the canvas does.
    void paint(const Scene2DRenderer::FrameStats &stats)
    {
        view->renderer.frameStats = stats;
        emit view->framePainted(1000);
    }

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
    GpuDrawCallPanel *panel = window.gpuDrawCallPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("GPU Draw Call Inspector"));
    EXPECT_EQ(panel->canvas(), view);
    EXPECT_EQ(panel->categoryTableWidget()->rowCount(), 10);
    EXPECT_EQ(column(panel->stageTableWidget(), 0),
              (QStringList{"Cull", "Tile rebuild", "Tessellate", "Upload (buf/tex)", "Sort", "Overlay", "Uniforms",
                           "Record"}));
    // The menu asked for a frame; the real one arrives.
    ASSERT_TRUE(test::waitUntil([&] { return panel->summary()->text().startsWith(QLatin1String("Total ")); }));

    // Ordering: record time, then calls, then category index; greyed and
    // dashed without calls; bold only for a first row with calls.
    Scene2DRenderer::FrameStats s = cpuFrame(4, 12);
    s.categories[3] = {2, 30, 1500000};
    s.categories[6] = {5, 10, 1500000};
    s.categories[1] = {0, 0, 0};
    s.categories[8] = {1, 2, 500000};
    s.gpuNs = 1234567;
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

TEST_F(Inspectors, PeakHoldKeepsTheFirstWorstFrameUntilReset)
{
    choose(QStringLiteral("GPU Draw Call Inspector"));
    GpuDrawCallPanel *panel = window.gpuDrawCallPanel();
    ASSERT_TRUE(panel);
    panel->holdPeakCheckBox()->setChecked(true);
    const QString peak = QStringLiteral("[PEAK] Total 2 calls");
    for (const auto &[ms, calls] : {std::pair{3.0, 1}, {5.0, 2}, {4.0, 3}, {5.0, 4}})
        paint(cpuFrame(ms, calls));
    EXPECT_TRUE(panel->summary()->text().startsWith(peak)) << panel->summary()->text().toStdString();
    panel->resetPeakPushButton()->click();
    paint(cpuFrame(1, 7));
    EXPECT_TRUE(panel->summary()->text().startsWith(QStringLiteral("[PEAK] Total 7 calls")));
    // Off and on again forgets the peak too.
    panel->holdPeakCheckBox()->setChecked(false);
    paint(cpuFrame(9, 8));
    EXPECT_TRUE(panel->summary()->text().startsWith(QStringLiteral("Total 8 calls")));
    panel->holdPeakCheckBox()->setChecked(true);
    paint(cpuFrame(2, 9));
    EXPECT_TRUE(panel->summary()->text().startsWith(QStringLiteral("[PEAK] Total 9 calls")));
    // Binding the same canvas again keeps the peak.
    choose(QStringLiteral("GPU Draw Call Inspector"));
    paint(cpuFrame(1, 10));
    EXPECT_TRUE(panel->summary()->text().startsWith(QStringLiteral("[PEAK] Total 9 calls")));
}

TEST_F(Inspectors, LiveModeRepaintsFrameAfterFrameUntilSwitchedOff)
{
    choose(QStringLiteral("GPU Draw Call Inspector"));
    GpuDrawCallPanel *panel = window.gpuDrawCallPanel();
    ASSERT_TRUE(panel);
    int frames = 0;
    QObject::connect(view, &Canvas2DView::framePainted, panel, [&] { ++frames; });
    ASSERT_TRUE(test::waitPast(300));
    const int idle = frames;
    panel->liveCheckBox()->setChecked(true);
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
    TileDebugPanel *panel = window.tileDebugPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Tile Inspector"));
    EXPECT_TRUE(view->renderer.tileDebugEnabled);
    EXPECT_EQ(panel->topTilesTableWidget()->rowCount(), 12);
    panel->overlayCheckBox()->setChecked(true);
    ASSERT_TRUE(test::waitUntil([&] { return panel->summary()->text().startsWith(QLatin1String("Tiles ")); }));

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
    for (int r = 0; r < 12; ++r)
        EXPECT_TRUE(tiles->topTilesTableWidget()->item(r, 0)->text().isEmpty());
    // The overlay switch without a canvas is applied at the next binding.
    tiles->overlayCheckBox()->setChecked(true);
    auto doomed = std::make_unique<Canvas2DView>(nullptr);
    gpu.setCanvas(doomed.get());
    tiles->setCanvas(doomed.get());
    EXPECT_TRUE(doomed->renderer.tileDebugEnabled);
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
    tiles.reset();
    EXPECT_FALSE(other.renderer.tileDebugEnabled);
    gpu.setCanvas(nullptr);
}
