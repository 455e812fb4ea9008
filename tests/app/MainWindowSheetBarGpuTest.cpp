// The sheet bar and the Sheets dock on the real window, with its paper canvas.
#include "app/MainWindow.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "tools/Workbench.h"

#include "RegisteredTypes.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>

using namespace VRO;
using VRO::test::waitUntil;

namespace {

// What the canvas shows is a sheet that exists, and the one the bar holds.
bool canvasFollowsTheBar(MainWindow &window)
{
    // Used as the predicate of waitUntil, so the bar, the canvas and the document are read afresh
    // on each poll.
    SheetControlsWidget *bar = window.sidePanels().documentControls()->sheetControls();
    Canvas2DView *paper = window.viewFrames().paperCanvas();
    // QList equality also compares order, so the bar has to list the sheets in document order. The
    // && chain matters too: findForSheet gets the active sheet only once contains() has found that
    // pointer among the document's sheets.
    const QList<PaperProperties *> sheets = PaperProperties::all(window.document());
    return bar->sheetList() == sheets && sheets.contains(bar->activeSheet())
           && paper->paperProperties == bar->activeSheet()
           && paper->contentContainer == GeneralSceneDescription::findForSheet(window.document(), bar->activeSheet());
}

} // namespace

TEST(WindowSheetBar, AddRemoveUndoAndRedoKeepBarCanvasAndDockOnExistingSheets)
{
    MainWindow window;
    window.resize(1400, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.setWorkbench(window.paperworkWorkbench);
    Document *doc = window.document();
    SheetControlsWidget *bar = window.sidePanels().documentControls()->sheetControls();
    SheetsPanel *dock = window.sidePanels().sheets();
    ASSERT_NE(dock, nullptr);
    // One sheet must exist besides the one added below, so that the canvas has a sheet to fall
    // back on when that one is removed.
    if (PaperProperties::all(doc).isEmpty())
        bar->addSheet();
    doc->clearUndos();

    bar->addSheet();
    PaperProperties *added = bar->activeSheet();
    ASSERT_TRUE(waitUntil([&] { return canvasFollowsTheBar(window); }, 3000));
    EXPECT_EQ(window.viewFrames().paperCanvas()->paperProperties, added);
    GeneralSceneDescription *space = GeneralSceneDescription::findForSheet(doc, added);
    ASSERT_NE(space, nullptr);
    // Making the rectangle and putting it into the sheet's container share one transaction, so the
    // sheet has content of its own when it is removed and brought back.
    doc->openTransaction(QStringLiteral("Draw"));
    space->addMember(Ops::drawRectangle(doc, {100, 100}, {900, 600}));
    doc->commitTransaction();

    // The dock takes the shown sheet's picture by itself while it is visible.
    ASSERT_TRUE(waitUntil([&] { return dock->isVisible(); }, 3000)) << "paperwork shows the Sheets dock";
    EXPECT_TRUE(waitUntil([&] { return !dock->cachedPicture(added).isNull(); }, 5000));

    // Taken while the sheet and its rectangle exist. The steps below use this count as the sign
    // that the sheet is back.
    const std::size_t objectsWith = doc->objects().size();
    bar->removeSheet();
    EXPECT_EQ(doc->undoStackNames().last(), QStringLiteral("Remove Sheet"));
    EXPECT_TRUE(waitUntil([&] { return canvasFollowsTheBar(window); }, 3000));
    EXPECT_NE(window.viewFrames().paperCanvas()->paperProperties, added);

    struct Step
    {
        const char *name;
        void (MainWindow::*run)();
        bool sheetBack;
    };
    // The steps run on the state the one before left: the sheet is gone at the start, back after
    // undo, gone after redo and back again.
    for (const Step &step : {Step{"undo", &MainWindow::onUndo, true}, Step{"redo", &MainWindow::onRedo, false},
                             Step{"undo again", &MainWindow::onUndo, true}}) {
        SCOPED_TRACE(step.name);
        (window.*step.run)();
        // Compares two truths: after redo sheetBack is false, so the count has to differ from
        // objectsWith.
        EXPECT_EQ(doc->objects().size() == objectsWith, step.sheetBack);
        EXPECT_TRUE(waitUntil([&] { return canvasFollowsTheBar(window); }, 3000));
        EXPECT_TRUE(waitUntil([&] { return dock->listWidget()->count() == PaperProperties::all(doc).size(); }, 3000));
    }
}
