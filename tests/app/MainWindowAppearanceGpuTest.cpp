// Appearance editing in the main window: the window feeds the Attributes
// dock the canvas's selection, the bar's fill popover recolours the drawing
// in one undo step, and the dock's defaults reach the next shape drawn.
#include "app/ContextBarFollower.h"
#include "app/MainWindow.h"
#include "app/WindowChrome.h"
#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "ui/ContextStrokeFillBar.h"
#include "ui/appearance/AppearanceEditors.h"
#include "ui/appearance/AppearanceSwatch.h"
#include "ui/attributes/AttributesPanel.h"
#include "ui/organisation/ModeSwitchWidget.h"
#include "widgets/editors/AppearancePopover.h"
#include "widgets/editors/ColorPicker.h"

#include "support/WaitUntil.h"
#include "tests/app/Window3DTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

using namespace VRO;

namespace {

QColor centrePixel(Canvas2DView *view)
{
    const QImage image = view->grabFramebuffer();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// An open window with a rectangle selected on the plan and the bar shown for it.
void selectRectangleOnPlan(MainWindow &window, Canvas2DView *&design, RectangleObject *&rect,
                           ContextStrokeFillBar *&bar)
{
    Document *doc = nullptr;
    ASSERT_NO_FATAL_FAILURE(test::openWindow(window, doc, design));
    rect = Ops::drawRectangle(doc, QPointF(-500, -500), QPointF(500, 500));
    ASSERT_NE(rect, nullptr);
    design->frameVisibleContent();
    design->setSelectedObjects({rect});
    bar = window.contextBar()->bar();
    ASSERT_TRUE(test::waitUntil([&] { return bar->isVisible(); }));
}

} // namespace

TEST(MainWindowAppearance, BarPopoverRecoloursTheCanvasInOneStepAndTheDockShowsIt)
{
    MainWindow window;
    window.resize(1600, 1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Document *doc = window.document();
    Canvas2DView *design = window.viewFrames().designCanvas();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(design, nullptr);
    RectangleObject *rect = Ops::drawRectangle(doc, QPointF(-500, -500), QPointF(500, 500));
    rect->appearance().fillColor.setValue(int(0xffffffffu));
    rect->appearance().isClosed.setValue(true);
    doc->clearUndos();
    design->frameVisibleContent();
    QColor before;
    ASSERT_TRUE(test::waitUntil([&] {
        before = centrePixel(design);
        return before.isValid();
    }));

    design->selection.clear();
    design->selection.insert(rect->id());
    emit design->selectionChanged({rect});
    AttributesPanel *dock = window.sidePanels().attributes();
    ASSERT_EQ(dock->objects(), QList<DocumentObject *>{rect});
    ContextStrokeFillBar *bar = window.contextBar()->bar();
    ASSERT_TRUE(test::waitUntil([&] { return bar->isVisible(); }));
    ASSERT_TRUE(bar->fillButton()->isVisible());
    QTest::mouseClick(bar->fillButton(), Qt::LeftButton);
    ASSERT_NE(bar->fillPopover(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return bar->fillPopover()->isVisible(); }));

    // A saturated red from the picker's square: top right, hue 0.
    ColorSquarePicker *picker = bar->fillEditor()->solidPicker();
    picker->setColor(QColor(Qt::red));
    const QRectF square = picker->squareRect();
    const QPoint at(int(square.right()) - 1, int(square.top()) + 1);
    QTest::mouseClick(picker, Qt::LeftButton, {}, at);
    ASSERT_EQ(doc->undoStackNames(), QStringList{QStringLiteral("Change Fill Colour")});
    const QColor picked = picker->color();
    EXPECT_GT(picked.red(), 200);
    EXPECT_LT(picked.green(), 40);

    QColor after;
    EXPECT_TRUE(test::waitUntil([&] {
        after = centrePixel(design);
        return after.red() > 180 && after.green() < 80 && after.blue() < 80;
    })) << before.name().toStdString() << " -> " << after.name().toStdString();
    // The dock shows the new colour after its refresh.
    EXPECT_TRUE(test::waitUntil([&] {
        dock->setObjects({rect});
        return dock->fillColorButton
               && dock->fillColorButton->styleSheet().contains(
                   QColor::fromRgba(QRgb(rect->appearance().fillColor.value())).name(QColor::HexRgb));
    }));

    // The bar's fill swatch follows after its own refresh.
    EXPECT_TRUE(test::waitUntil([&] { return bar->fillSwatch()->shownColor().rgb() == picked.rgb(); }))
        << bar->fillSwatch()->shownColor().name().toStdString();
    const QImage swatch = bar->fillSwatch()->grab().toImage();
    EXPECT_EQ(swatch.pixelColor(swatch.width() / 2, swatch.height() / 2).rgb(), picked.rgb())
        << swatch.width() << "x" << swatch.height();

    // One screenshot of the bar with its popover, to look at.
    const QRect area = bar->frameGeometry().united(bar->fillPopover()->frameGeometry());
    QImage shot(area.size(), QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    QPainter painter(&shot);
    painter.drawPixmap(bar->frameGeometry().topLeft() - area.topLeft(), bar->grab());
    painter.drawPixmap(bar->fillPopover()->frameGeometry().topLeft() - area.topLeft(), bar->fillPopover()->grab());
    painter.end();
    // VRO_SCREENSHOT_DIR keeps it past the run's private temporary folder.
    const QString folder = qEnvironmentVariable("VRO_SCREENSHOT_DIR", QDir::tempPath());
    EXPECT_TRUE(shot.save(QDir(folder).filePath(QStringLiteral("appearance-bar-popover.png"))));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(bar->fillPopover()->frameGeometry()));

    doc->undo();
    EXPECT_EQ(QRgb(rect->appearance().fillColor.value()), 0xffffffffu);
}

TEST(MainWindowAppearance, AWidthTypedWithNothingSelectedIsUsedByTheNextRectangle)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Document *doc = window.document();
    ASSERT_NE(doc, nullptr);
    Canvas2DView *design = window.viewFrames().designCanvas();
    emit design->selectionChanged({});
    AttributesPanel *dock = window.sidePanels().attributes();
    QDoubleSpinBox *weight = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        weight = dock->findChild<QDoubleSpinBox *>(QStringLiteral("default-weight"));
        return weight != nullptr;
    }));
    const int steps = int(doc->undoStackNames().size());
    weight->selectAll();
    QTest::keyClicks(weight, QStringLiteral("4.5"));
    EXPECT_EQ(int(doc->undoStackNames().size()), steps);
    RectangleObject *next = Ops::drawRectangle(doc, QPointF(0, 0), QPointF(100, 100));
    EXPECT_DOUBLE_EQ(next->appearance().strokeWidth.value(), 4.5);
}

// The bar belongs to its selection on the plan: when the view scrolls the
// selection out of sight the bar goes with it, and it comes back with it.
TEST(MainWindowAppearance, TheBarLeavesWithItsSelectionWhenTheViewScrollsAway)
{
    MainWindow window;
    Canvas2DView *design = nullptr;
    RectangleObject *rect = nullptr;
    ContextStrokeFillBar *bar = nullptr;
    ASSERT_NO_FATAL_FAILURE(selectRectangleOnPlan(window, design, rect, bar));
    const double zoom = design->camera.zoom;
    const QPointF home = design->camera.center;

    // Far to the side, a hundred widths of the rectangle away.
    design->applyViewState(home + QPointF(100000, 0), zoom, 0.0);
    EXPECT_TRUE(test::waitUntil([&] { return !bar->isVisible(); })) << "the bar stays behind on the screen";
    EXPECT_EQ(design->selectedObjects(), QList<DocumentObject *>{rect}) << "the selection itself stays";
    design->applyViewState(home, zoom, 0.0);
    EXPECT_TRUE(test::waitUntil([&] { return bar->isVisible(); })) << "the bar comes back with its selection";
}

// The bar stands over a selection of the canvas it is shown on: the design
// plan's selection does not follow the user onto the sheet, and it is back
// with that selection on the way home.
TEST(MainWindowAppearance, TheBarStaysOnThePlanWhenTheUserTurnsToTheSheet)
{
    MainWindow window;
    Canvas2DView *design = nullptr;
    RectangleObject *rect = nullptr;
    ContextStrokeFillBar *bar = nullptr;
    ASSERT_NO_FATAL_FAILURE(selectRectangleOnPlan(window, design, rect, bar));

    QToolButton *paperwork = window.windowChrome().modeSwitch()->paperworkButton();
    QTest::mouseClick(paperwork, Qt::LeftButton);
    Canvas2DView *paper = window.viewFrames().paperCanvas();
    ASSERT_NE(paper, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return window.isPaperworkMode() && paper->isVisible(); }));
    EXPECT_TRUE(paper->selectedObjects().isEmpty());
    EXPECT_FALSE(bar->isVisible()) << "the plan's bar stands on the empty sheet";
    // The design selection speaks again while the sheet is shown.
    emit design->selectionChanged({rect});
    EXPECT_FALSE(bar->isVisible()) << "a design selection shows its bar on the sheet";
    window.contextBar()->refresh();
    EXPECT_FALSE(bar->isVisible()) << "a tool change brings the plan's bar onto the sheet";

    QTest::mouseClick(window.windowChrome().modeSwitch()->designButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !window.isPaperworkMode() && design->isVisible(); }));
    design->setSelectedObjects({rect});
    EXPECT_TRUE(test::waitUntil([&] { return bar->isVisible(); })) << "the bar does not come back on the plan";
}
