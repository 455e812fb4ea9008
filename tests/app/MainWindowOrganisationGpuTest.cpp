/*
 * Drives whole main windows and checks that the docks, the document and the canvases agree. A test
 * draws objects, acts through a dock or with mouse and key events on a canvas, then reads the
 * result from the document, the undo history and, where the look matters, grabbed canvas pictures.
 * Drawing and dock rebuilds may lag behind the change, so pictures and rows are polled with
 * waitUntil, while bare checks mark what must hold at once. Picture tests grab a baseline first
 * and leave the view alone afterwards, because an undo is checked by comparing with that baseline
 * pixel for pixel.
 */
#include "app/CommandMenus.h"
#include "PanelsMenuEntry.h"
#include "app/MainWindow.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "canvas/InlineTextEditing.h"
#include "ops/DrawingOps.h"
#include "tools/Workbench.h"
#include "paperwork/ui/SheetControls.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "tools/CanvasTextEditor.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/DesignLayer.h"
#include "tests/support/MouseEvents.h"
#include "tests/support/WaitUntil.h"
#include "ui/organisation/OrganisationDelegates.h"
#include "ui/attributes/ObjectAttributesPanel.h"
#include "ui/attributes/TransformSpinBox.h"
#include "ui/organisation/ObjectStackPanel.h"
#include "ui/organisation/OrganisationModels.h"
#include "ui/organisation/UndoRedoPanel.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace VRO;

namespace {

// Counts the positions whose colour differs at all, with no tolerance. Callers use it two ways: `>
// 200` means the drawing visibly changed, `== 0` means it is identical.
int differingPixels(const QImage &a, const QImage &b)
{
    // Pictures of unequal size give -1, which satisfies neither `> 200` nor `== 0`, so a canvas
    // resized between two grabs keeps a wait polling instead of passing it. It also keeps
    // b.pixel() below inside its picture.
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

// The undo dock's rows from top to bottom, as the user reads them. With nothing undone, row 0 is
// the "current" marker and row 1 the newest step; an undone step stands above the marker with an
// up arrow. Callers read rows with value(), which gives an empty string past the end, so a short
// list fails a comparison rather than crashing.
QStringList undoRows(MainWindow &window)
{
    QStringList out;
    QListWidget *list = window.sidePanels().undoRedo()->list();
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text().trimmed();
    return out;
}

// The window at the size the docks are laid out for, shown.
testing::AssertionResult showWindow(MainWindow &window)
{
    // The size is set before the window is shown, and the wait below makes sure it is on screen
    // before a caller grabs pictures or sends clicks. Returning an AssertionResult lets the caller
    // stop its own test with the message.
    window.resize(1600, 1000);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return testing::AssertionFailure() << "the window never showed";
    return testing::AssertionSuccess();
}

// Two overlapping squares in two colours, in one step: the one in front
// colours the overlap. Added to `space` when one is given.
std::array<RectangleObject *, 2> drawOverlappingSquares(Document *doc, double step,
                                                        GeneralSceneDescription *space = nullptr)
{
    // One transaction around both squares and their colours makes the drawing a single undo step.
    doc->openTransaction(QStringLiteral("Draw"));
    std::array<RectangleObject *, 2> squares = {};
    // Opaque ARGB values. The colours have to differ, or swapping the order of the squares would
    // leave the overlap, and so the picture, unchanged.
    const QRgb colours[2] = {0xffd03030, 0xff3030d0};
    for (int i = 0; i < 2; ++i) {
        // Each square is 2 * step wide and the second starts one step further along both axes, so
        // a quarter of each is shared. With step 60 the first spans 40 to 160, the second 100 to
        // 220, and they overlap from 100 to 160.
        const QPointF from(40 + i * step, 40 + i * step);
        squares[i] = Ops::drawRectangle(doc, from, from + QPointF(2 * step, 2 * step));
        squares[i]->appearance().useClassFillColor.setValue(false);
        // The colour is stored as a signed int with the same bits: 0xffd03030 becomes -3133392.
        squares[i]->appearance().fillColor.setValue(int(colours[i]));
        // Without a space the squares stay where drawRectangle put them, which the plan's test
        // relies on; the paperwork test passes the sheet's space.
        if (space)
            space->addMember(squares[i]);
    }
    doc->commitTransaction();
    return squares;
}

} // namespace

// Clicks the eye of the active design layer down to hidden, then walks the history back past the
// drawing of the rectangle. At each stop the layer's value, the undo dock's rows or the canvas
// picture is compared with what was recorded on the way in.
TEST(MainWindowOrganisation, TheLayerEyeHidesItsObjectsOnTheCanvasAndUndoBringsThemBack)
{
    MainWindow window;
    ASSERT_TRUE(showWindow(window));
    Document *doc = window.document();
    Canvas2DView *design = window.viewFrames().designCanvas();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(design, nullptr);
    // The cast gives null when the active layer is of another type, and the row search below needs
    // a real DesignLayer to compare with.
    auto *layer = dynamic_cast<DesignLayer *>(doc->activeDesignLayer());
    ASSERT_NE(layer, nullptr);

    design->frameVisibleContent();
    QApplication::processEvents();
    const QImage empty = design->grabFramebuffer();
    VRO::Ops::drawRectangle(doc, QPointF(0, 0), QPointF(2000, 1000));
    // View All frames the drawing: the rectangle shows.
    emit window.sidePanels().documentControls()->viewEverythingRequested();
    QImage drawn;
    // The lambda stores its latest grab in `drawn`, so when the wait succeeds that picture is the
    // one with the rectangle, and later steps compare against it.
    ASSERT_TRUE(test::waitUntil([&] {
        drawn = design->grabFramebuffer();
        return differingPixels(empty, drawn) > 200;
    })) << differingPixels(empty, drawn);

    ObjectOrganizationPanel *organisation = window.sidePanels().objectOrganization();
    organisation->toggleView(true);
    organisation->raise();
    QListView *layers = organisation->designLayerView();
    // The list must be visible and filled before the row is looked up, since the click position is
    // worked out from the row's place on screen.
    ASSERT_TRUE(test::waitUntil([&] { return layers->isVisible() && layers->model()->rowCount() > 0; }));
    // The row is found by the layer it stands for, not by a fixed index, so the test does not
    // depend on how many layers a new document has or on their order. No match leaves the index
    // invalid and stops the test.
    QModelIndex row;
    for (int i = 0; i < layers->model()->rowCount(); ++i)
        if (organisationObjectAt<DesignLayer>(layers->model()->index(i, 0)) == layer)
            row = layers->model()->index(i, 0);
    ASSERT_TRUE(row.isValid());
    // The delegate's own layout gives the eye's rectangle, so the click follows the eye if the
    // row's design changes. visualRect is in viewport coordinates, which is why the clicks go to
    // the viewport and not to the list itself.
    const QPoint eye = DesignLayerRowDelegate::layout(layers->visualRect(row), layers).visibility.center();
    // Visible, then half, then hidden: two clicks, two steps.
    QTest::mouseClick(layers->viewport(), Qt::LeftButton, Qt::NoModifier, eye);
    // The first click takes the visibility from 1.0 to 0.5, this one from 0.5 to 0.0.
    QTest::mouseClick(layers->viewport(), Qt::LeftButton, Qt::NoModifier, eye);
    EXPECT_DOUBLE_EQ(layer->visibility(), 0.0);
    EXPECT_EQ(undoRows(window).value(1), QStringLiteral("Set Design Layer Visibility"));
    EXPECT_EQ(undoRows(window).value(0), QStringLiteral("\u2500\u2500 current \u2500\u2500"));
    QImage hidden;
    EXPECT_TRUE(test::waitUntil([&] {
        hidden = design->grabFramebuffer();
        return differingPixels(drawn, hidden) > 200;
    })) << differingPixels(drawn, hidden);

    // One undo brings the layer back (greyed), a second fully.
    doc->undo();
    // Only the second click is undone, so the value returns to 0.5 and not to 1.0.
    EXPECT_DOUBLE_EQ(layer->visibility(), 0.5);
    EXPECT_EQ(undoRows(window).value(0), QStringLiteral("\u2191  Set Design Layer Visibility"));
    QImage greyed;
    EXPECT_TRUE(test::waitUntil([&] {
        greyed = design->grabFramebuffer();
        return differingPixels(hidden, greyed) > 200;
    })) << differingPixels(hidden, greyed);
    doc->undo();
    // Both clicks are undone now, and the picture must equal the first one exactly; this works
    // because nothing has moved the view since `drawn` was grabbed.
    EXPECT_TRUE(test::waitUntil([&] { return differingPixels(drawn, design->grabFramebuffer()) == 0; }));
    // Hidden looked exactly like the same view without the rectangle.
    doc->undo();
    EXPECT_TRUE(test::waitUntil([&] { return differingPixels(hidden, design->grabFramebuffer()) == 0; }))
        << differingPixels(hidden, design->grabFramebuffer());
    // Three redos match the three undos: the rectangle, the half step and the hidden step, so the
    // test ends with the layer hidden again.
    doc->redo();
    doc->redo();
    doc->redo();

    // The variable holds the path to save to; without it no picture is written.
    if (qEnvironmentVariableIsSet("VRO_DOCKS_SCREENSHOT"))
        window.grab().save(qEnvironmentVariable("VRO_DOCKS_SCREENSHOT"));
}

// Drags the rear square's row to the top of the stack dock and expects the change in three places:
// one new undo step, a different paper picture and a new row order. One undo must then restore the
// picture exactly.
TEST(MainWindowOrganisation, ARestackInTheStackDockChangesThePaperCanvasDrawingOrder)
{
    MainWindow window;
    ASSERT_TRUE(showWindow(window));
    window.setWorkbench(window.paperworkWorkbench);
    Document *doc = window.document();
    SheetControlsWidget *bar = window.sidePanels().documentControls()->sheetControls();
    // The space below is looked up from the active sheet, so a document without sheets gets one
    // first.
    if (PaperProperties::all(doc).isEmpty())
        bar->addSheet();
    GeneralSceneDescription *space = GeneralSceneDescription::findForSheet(doc, bar->activeSheet());
    ASSERT_NE(space, nullptr);
    Canvas2DView *paper = window.viewFrames().paperCanvas();
    QApplication::processEvents();
    const QImage blank = paper->grabFramebuffer();

    const std::array<RectangleObject *, 2> squares = drawOverlappingSquares(doc, 60, space);

    ObjectStackPanel *stack = window.sidePanels().objectStack();
    stack->toggleView(true);
    stack->raise();
    // The dock fills its rows some time after the drawing, and the calls below use both items, so
    // the test waits until both exist.
    ASSERT_TRUE(test::waitUntil([&] { return stack->itemFor(squares[0]) && stack->itemFor(squares[1]); }));
    paper->frameVisibleContent();
    QImage before;
    // Two conditions: the squares are on the canvas, and two grabs in a row are equal. The second
    // keeps a half-finished redraw from becoming the baseline, which the undo at the end could
    // then never match.
    ASSERT_TRUE(test::waitUntil([&] {
        before = paper->grabFramebuffer();
        return differingPixels(blank, before) > 200 && differingPixels(before, paper->grabFramebuffer()) == 0;
    })) << differingPixels(blank, before);

    // The square drawn first lies behind; dropping its row on top brings it to the front.
    EXPECT_GT(stack->tree()->indexOfTopLevelItem(stack->itemFor(squares[0])),
              stack->tree()->indexOfTopLevelItem(stack->itemFor(squares[1])));
    const int steps = doc->undoStackNames().size();
    // The null parent with index 0 is the first place at the top level, above the other square.
    stack->reorderRows({stack->itemFor(squares[0])}, nullptr, 0);
    ASSERT_EQ(doc->undoStackNames().size(), steps + 1);
    // Compares the dock with the document's own name for the step, so the wording is not fixed
    // here.
    EXPECT_EQ(undoRows(window).value(1), doc->undoStackNames().last());
    QImage after;
    EXPECT_TRUE(test::waitUntil([&] {
        after = paper->grabFramebuffer();
        return differingPixels(before, after) > 200;
    })) << differingPixels(before, after);
    // The dock lists it in front (above) of the other square now.
    auto rowOf = [&](RectangleObject *square) { return stack->tree()->indexOfTopLevelItem(stack->itemFor(square)); };
    // The pending rebuild is asked about first, so the order is not judged on rows that are about
    // to be replaced.
    EXPECT_TRUE(test::waitUntil([&] { return !stack->isRebuildPending() && rowOf(squares[0]) < rowOf(squares[1]); }))
        << rowOf(squares[0]) << " " << rowOf(squares[1]);

    doc->undo();
    EXPECT_TRUE(test::waitUntil([&] { return differingPixels(before, paper->grabFramebuffer()) == 0; }))
        << differingPixels(before, paper->grabFramebuffer());
}

// On the plan the Stack lists the plan's objects and restacks them there;
// after a trip to paperwork it follows the paper canvas, and back again.
TEST(MainWindowOrganisation, TheStackOpenedInDesignListsAndRestacksThePlan)
{
    MainWindow window;
    ASSERT_TRUE(showWindow(window));
    Document *doc = window.document();
    Canvas2DView *design = window.viewFrames().designCanvas();
    ASSERT_NE(design, nullptr);
    QApplication::processEvents();
    const QImage blank = design->grabFramebuffer();

    // Squares of a room's size: View All shows no less than a couple of metres.
    const std::array<RectangleObject *, 2> squares = drawOverlappingSquares(doc, 6000);
    // The squares reach from 40 to 18040, so the view has to be fitted to them before their pixels
    // can be compared.
    emit window.sidePanels().documentControls()->viewEverythingRequested();

    // Opened from the Panels menu, as a user does on the plan.
    QAction *open = panelsMenuEntry(window, QStringLiteral("Stack"));
    ASSERT_NE(open, nullptr);
    open->trigger();
    ObjectStackPanel *stack = window.sidePanels().objectStack();
    ASSERT_FALSE(stack->isClosed());
    ASSERT_TRUE(test::waitUntil([&] { return stack->itemFor(squares[0]) && stack->itemFor(squares[1]); }))
        << "the stack lists " << stack->tree()->topLevelItemCount() << " rows";
    EXPECT_EQ(stack->container(), window.documentBinder().designContainer());
    // Looks the item up anew on each call instead of keeping a pointer, as a restack rebuilds the
    // tree's rows.
    auto rowOf = [&](RectangleObject *square) { return stack->tree()->indexOfTopLevelItem(stack->itemFor(square)); };
    EXPECT_GT(rowOf(squares[0]), rowOf(squares[1])) << "the square drawn first lies behind";

    // A row picked in the stack is the plan's selection.
    stack->tree()->clearSelection();
    stack->itemFor(squares[0])->setSelected(true);
    // Picking the row has to reach the canvas at once, so there is no wait here. The selection is
    // then cleared, so the baseline picture below is taken with nothing selected.
    EXPECT_EQ(design->selectedObjects(), (QList<DocumentObject *>{squares[0]}));
    design->setSelectedObjects({});

    QImage before;
    ASSERT_TRUE(test::waitUntil([&] {
        before = design->grabFramebuffer();
        return differingPixels(blank, before) > 200 && differingPixels(before, design->grabFramebuffer()) == 0;
    })) << differingPixels(blank, before);
    const int steps = doc->undoStackNames().size();
    stack->reorderRows({stack->itemFor(squares[0])}, nullptr, 0);
    // The restack must add exactly one step, whatever the drawing put in the history before.
    ASSERT_EQ(doc->undoStackNames().size(), steps + 1);
    EXPECT_EQ(doc->undoStackNames().last(), QStringLiteral("Reorder Items"));
    QImage after;
    EXPECT_TRUE(test::waitUntil([&] {
        after = design->grabFramebuffer();
        return differingPixels(before, after) > 200;
    })) << "the plan draws the raised square in front: " << differingPixels(before, after);
    EXPECT_TRUE(test::waitUntil([&] { return !stack->isRebuildPending() && rowOf(squares[0]) < rowOf(squares[1]); }));
    if (qEnvironmentVariableIsSet("VRO_STACK_SCREENSHOT"))
        window.grab().save(qEnvironmentVariable("VRO_STACK_SCREENSHOT"));

    // Paperwork shows the sheet's space; the plan's squares are not on it.
    window.setWorkbench(window.paperworkWorkbench);
    ASSERT_FALSE(stack->isClosed());
    // Container and canvas are checked together: the dock has to list the sheet's contents and
    // also act on the paper canvas. The design square having no item shows that the old rows are
    // gone.
    EXPECT_EQ(stack->container(), window.viewFrames().paperCanvas()->contentContainer);
    EXPECT_EQ(stack->canvas(), window.viewFrames().paperCanvas());
    EXPECT_EQ(stack->itemFor(squares[0]), nullptr);
    window.setWorkbench(window.designWorkbench);
    // The same menu entry is triggered once more on the plan, and the checks follow without a
    // wait, so the dock must be back on the design canvas with its rows listed when trigger()
    // returns.
    open->trigger();
    EXPECT_EQ(stack->canvas(), design);
    EXPECT_EQ(stack->container(), window.documentBinder().designContainer());
    EXPECT_NE(stack->itemFor(squares[0]), nullptr);
}

// Selects two rectangles at different heights and sets one value in the shared Y box. Both must
// land on that same Y, in one undo step.
TEST(MainWindowOrganisation, TypingAYInTheAttributesDockMovesBothSelectedRectanglesInOneStep)
{
    // The unit is set before the window is built, so its boxes start out in millimetres.
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
    MainWindow window;
    ASSERT_TRUE(showWindow(window));
    Document *doc = window.document();
    Canvas2DView *design = window.viewFrames().designCanvas();
    ASSERT_NE(design, nullptr);
    doc->openTransaction(QStringLiteral("Draw"));
    RectangleObject *a = VRO::Ops::drawRectangle(doc, QPointF(0, 0), QPointF(800, 400));
    RectangleObject *b = VRO::Ops::drawRectangle(doc, QPointF(1200, 600), QPointF(2000, 1000));
    doc->commitTransaction();
    emit window.sidePanels().documentControls()->viewEverythingRequested();
    design->setSelectedObjects({a, b});

    ObjectAttributesPanel *attributes = window.sidePanels().objectAttributes();
    attributes->toggleView(true);
    attributes->raise();
    TransformSpinBox *y = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // A widget given to deleteLater() remains a child until its deletion event is delivered.
        // Delivering those events first keeps findChild from returning a box of rows already
        // discarded.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        y = attributes->findChild<TransformSpinBox *>(QStringLiteral("transform-0-1"));
        return y && attributes->objects().size() == 2;
    }));
    // The rectangles start at Y 0 and Y 600, so there is no single number to show.
    EXPECT_EQ(y->text(), QStringLiteral("Multiple values"));
    EXPECT_EQ(attributes->tabTitle(), QStringLiteral("Object Attributes - 2 \u00d7 Rectangle"));
    if (qEnvironmentVariableIsSet("VRO_ATTRIBUTES_SCREENSHOT")) {
        QApplication::processEvents();
        window.grab().save(qEnvironmentVariable("VRO_ATTRIBUTES_SCREENSHOT"));
    }

    QImage before;
    // Waits for two equal grabs in a row, so the picture is settled and includes the selection
    // before the edit is measured against it.
    ASSERT_TRUE(test::waitUntil([&] {
        before = design->grabFramebuffer();
        return differingPixels(before, design->grabFramebuffer()) == 0;
    }));
    const int steps = doc->undoStackNames().size();
    // Typed plan Y up: 3000 su up is the world's -3000.
    const double target = SceneUnits::instance()->suToDisplay(3000.0);
    y->setValue(target);
    ASSERT_EQ(doc->undoStackNames().size(), steps + 1);
    EXPECT_EQ(doc->undoStackNames().last(), QStringLiteral("Set Location"));
    // The typed value is a position, not an offset: both rectangles end at -3000 although they
    // began 600 apart.
    EXPECT_NEAR(a->worldTransform().location.y, -3000.0, 1e-6);
    EXPECT_NEAR(b->worldTransform().location.y, -3000.0, 1e-6);
    QImage after;
    EXPECT_TRUE(test::waitUntil([&] {
        after = design->grabFramebuffer();
        return differingPixels(before, after) > 200;
    })) << differingPixels(before, after);
    // A single undo has to bring both rectangles back, since the edit was one step.
    doc->undo();
    EXPECT_TRUE(test::waitUntil([&] { return differingPixels(before, design->grabFramebuffer()) == 0; }));
}

// Opens the label for editing on the canvas, selects its text and presses the dock's bold button.
// The bold must go into the edited text while the edit stays open, and be kept in the label when
// the edit ends.
TEST(MainWindowOrganisation, BoldInTheAttributesDockBoldsTheTextEditedOnTheCanvas)
{
    MainWindow window;
    ASSERT_TRUE(showWindow(window));
    Document *doc = window.document();
    Canvas2DView *design = window.viewFrames().designCanvas();
    ASSERT_NE(design, nullptr);
    TextObject *label = Ops::drawText(doc, QRectF(0, 0, 4000, 1000), QStringLiteral("Hello"));
    ASSERT_NE(label, nullptr);
    emit window.sidePanels().documentControls()->viewEverythingRequested();
    ObjectAttributesPanel *attributes = window.sidePanels().objectAttributes();
    attributes->toggleView(true);
    attributes->raise();

    const Renderable2D *drawn = nullptr;
    // The assignment inside the condition keeps the renderable found by the last poll. The canvas
    // must have built it first, because its bounds tell where to click.
    ASSERT_TRUE(test::waitUntil([&] { return (drawn = design->renderer.renderable(label->id(), false)) != nullptr; }));
    // A double click as the window system delivers it: press, release,
    // double click, release.
    const QPoint at = design->camera.worldToScreen(drawn->worldBounds.center()).toPoint();
    QTest::mouseClick(design, Qt::LeftButton, Qt::NoModifier, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), design->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(design, &twice);
    ASSERT_TRUE(test::waitUntil([&] { return design->textEditing().editing(); }));
    QPushButton *bold = nullptr;
    // The style button is looked for again on each poll until the dock has also taken up the
    // running edit; before that, a press would not be an edit of the selected text.
    ASSERT_TRUE(test::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bold = attributes->findChild<QPushButton *>(QStringLiteral("text-style-0"));
        return bold && attributes->textEditingProvider();
    }));
    // Shows that the weight is absent beforehand, so finding it at the end is the button's doing.
    EXPECT_FALSE(label->richText().contains(QLatin1String("font-weight:700")));

    // Selecting everything gives the button a range to act on, so the whole word "Hello" becomes
    // bold.
    QTest::keyClick(design->textEditor->widget(), Qt::Key_A, Qt::ControlModifier);
    bold->click();
    EXPECT_TRUE(design->textEditing().editing()) << "the dock's button leaves the edit open";
    // A click near the canvas corner ends the edit. The label's text is read after the wait, when
    // the edit has closed.
    QTest::mouseClick(design, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_TRUE(test::waitUntil([&] { return !design->textEditing().editing(); }));
    EXPECT_TRUE(label->richText().contains(QLatin1String("font-weight:700"))) << label->richText().toStdString();
    EXPECT_FALSE(label->fontBold()) << "the edited runs are bold, not the object's default";
    EXPECT_EQ(attributes->textEditingProvider(), nullptr);
}

namespace {

// Rectangles drawn in one step on the design canvas of the shown window,
// which shows `paper` about them, with the Object Attributes dock open;
// empty until the canvas draws them all.
QList<RectangleObject *> rectanglesBesideTheDock(MainWindow &window, const QList<QRectF> &rects, const QRectF &paper)
{
    // Gives back the rectangles in the order of `rects`. A missing canvas and a drawing that never
    // appears both give an empty list, so callers check the size before they use an element.
    Document *doc = window.document();
    Canvas2DView *design = window.viewFrames().designCanvas();
    if (!design)
        return {};
    doc->openTransaction(QStringLiteral("Draw"));
    QList<RectangleObject *> drawn;
    for (const QRectF &r : rects)
        drawn << Ops::drawRectangle(doc, r.topLeft(), r.bottomRight());
    doc->commitTransaction();
    // `paper` should be larger than the rectangles, so that blank space is left on screen where a
    // box selection can begin.
    design->frameWorldRect(paper, 0.0);
    ObjectAttributesPanel *attributes = window.sidePanels().objectAttributes();
    attributes->toggleView(true);
    attributes->raise();
    const bool shown = test::waitUntil([&] {
        return std::all_of(drawn.cbegin(), drawn.cend(),
                           [design](RectangleObject *r) { return design->renderer.renderable(r->id(), false); });
    });
    return shown ? drawn : QList<RectangleObject *>();
}

// A box dragged on the canvas over `world`, from its top left corner to
// its bottom right one on the screen.
void boxSelect(Canvas2DView *design, const QRectF &world)
{
    // toAlignedRect() rounds outwards to whole pixels, and normalized() puts the corners in order
    // first. QRect::bottomRight() lies one pixel inside the edge, so callers leave room: a box
    // from -1000 to 5000 goes round a rectangle from 0 to 4000.
    const QRect onScreen =
        QRectF(design->camera.worldToScreen(world.topLeft()), design->camera.worldToScreen(world.bottomRight()))
            .normalized()
            .toAlignedRect();
    test::drag(design, design->mapToGlobal(onScreen.topLeft()), design->mapToGlobal(onScreen.bottomRight()));
}

} // namespace

// The dock shows what is selected and nothing of what was: "No selection"
// is gone the moment a box selects a rectangle, and the rows are gone the
// moment Escape deselects it.
TEST(MainWindowOrganisation, TheAttributesDockNeverShowsNoSelectionBesideASelectedRectangle)
{
    MainWindow window;
    ASSERT_TRUE(showWindow(window));
    Canvas2DView *design = window.viewFrames().designCanvas();
    const QList<RectangleObject *> drawn =
        rectanglesBesideTheDock(window, {QRectF(0, 0, 4000, 2000)}, QRectF(-8000, -8000, 20000, 18000));
    ASSERT_EQ(drawn.size(), 1);
    ObjectAttributesPanel *attributes = window.sidePanels().objectAttributes();
    // Tests visibility as well as text, because a label may still exist in the dock while hidden.
    // rowsShown does the same for the transform boxes.
    const auto noneShown = [attributes] {
        for (const QLabel *label : attributes->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == QLatin1String("No selection"))
                return true;
        return false;
    };
    const auto rowsShown = [attributes] {
        for (const TransformSpinBox *box : attributes->findChildren<TransformSpinBox *>())
            if (box->isVisible())
                return true;
        return false;
    };
    // Starts from a dock that does show the label, so its absence after the box selection means
    // something.
    ASSERT_TRUE(test::waitUntil(noneShown));
    // What the dock holds as each event is handled, before any later turn
    // of the loop could tidy it up: what a paint in between would show. A
    // box from empty paper above and left of it to below and right.
    boxSelect(design, QRectF(-1000, -1000, 6000, 4000));
    // No waiting here or in the check below: the selection must have reached the dock, and the
    // label must be gone, when the drag returns.
    ASSERT_EQ(attributes->objects(), QList<DocumentObject *>{drawn[0]});
    EXPECT_FALSE(noneShown()) << "\"No selection\" beside the rectangle's rows";
    // Once the rows have appeared the label is checked again, in case a later rebuild brought it
    // back.
    ASSERT_TRUE(test::waitUntil(rowsShown));
    EXPECT_FALSE(noneShown());
    QTest::keyClick(design, Qt::Key_Escape);
    // The same pair of checks in the other direction: at once after Escape, then again when the
    // label has returned.
    ASSERT_TRUE(attributes->objects().isEmpty());
    EXPECT_FALSE(rowsShown()) << "the rectangle's rows beside \"No selection\"";
    ASSERT_TRUE(test::waitUntil(noneShown));
    EXPECT_FALSE(rowsShown());
}

// Two rectangles apart, boxed together as a user selects them: in the
// window filling a screen of 1920 by 1080, the dock as it is laid out reads
// "Multiple values" whole, not cut at its end.
TEST(MainWindowOrganisation, MixedTransformBoxesShowMultipleValuesWhole)
{
    MainWindow window;
    // Sized here and not through showWindow, which would make the window 1600 by 1000 and so give
    // the dock another layout.
    window.resize(1920, 1080);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(rectanglesBesideTheDock(window, {QRectF(0, 0, 2000, 1000), QRectF(4000, 3000, 2000, 1000)},
                                      QRectF(-8000, -8000, 22000, 20000))
                  .size(),
              2);
    boxSelect(window.viewFrames().designCanvas(), QRectF(-1000, -1000, 8000, 6000));
    ObjectAttributesPanel *attributes = window.sidePanels().objectAttributes();
    TransformSpinBox *x = nullptr;
    TransformSpinBox *y = nullptr;
    // Two selected objects and a visible box mean the dock has laid out the rows for the pair, so
    // the widths measured below are those the user sees.
    ASSERT_TRUE(test::waitUntil([&] {
        x = attributes->findChild<TransformSpinBox *>(QStringLiteral("transform-0-0"));
        y = attributes->findChild<TransformSpinBox *>(QStringLiteral("transform-0-1"));
        return x && y && x->isVisible() && attributes->objects().size() == 2;
    }));
    for (TransformSpinBox *box : {x, y}) {
        SCOPED_TRACE(box->objectName().toStdString());
        ASSERT_EQ(box->text(), QStringLiteral("Multiple values"));
        // The text is drawn by the line edit inside the spin box, so the room is measured there;
        // the box's own width also counts its buttons and frame.
        const auto *edit = box->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr);
        const QMargins margins = edit->textMargins();
        // A line edit keeps two pixels either side of its text.
        const int room = edit->contentsRect().width() - margins.left() - margins.right() - 4;
        // With a contents width of 120 pixels and no margins, the room is 116, and the text may be
        // no wider than that.
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(box->text()), room) << "box " << box->width() << " px wide";
        // The text may be made to fit by a smaller font, but not below three quarters of the box's
        // own: for a 12 point box, 9 points at least.
        EXPECT_GE(edit->font().pointSizeF(), 0.75 * box->font().pointSizeF()) << "still readable";
    }
}
