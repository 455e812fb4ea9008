// The bar's buttons: which apply to the selection, the mixed marks, one
// refresh per turn of the event loop, and the popovers they open.
#include "ui/ContextStrokeFillBar.h"

#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/Viewport.h"
#include "support/WaitUntil.h"
#include "ui/appearance/AppearanceEditors.h"
#include "ui/appearance/AppearanceSwatch.h"
#include "widgets/editors/AppearancePopover.h"
#include "widgets/editors/ColorPicker.h"
#include "widgets/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <utility>

using namespace VRO;

namespace {

// The objects the tests pick from. Members initialise in declaration order, and each initialiser
// below `doc` draws into it, so `doc` must stay first. Tests declare their bar after this struct,
// so the bar is destroyed before the document it points at.
struct Selection
{
    Document doc;
    RectangleObject *rect = Ops::drawRectangle(&doc, QPointF(0, 0), QPointF(100, 50));
    RectangleObject *rect2 = Ops::drawRectangle(&doc, QPointF(0, 0), QPointF(10, 10));
    LineObject *line = Ops::drawLine(&doc, QPointF(0, 0), QPointF(100, 0));
    PolylineObject *open = Ops::drawPolyline(&doc, {QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)}, false);
    TextObject *text = Ops::drawText(&doc, QRectF(0, 0, 100, 20), QStringLiteral("A"));
    TextObject *text2 = Ops::drawText(&doc, QRectF(0, 30, 100, 20), QStringLiteral("B"));
    Viewport *viewport = doc.addObject<Viewport>();
    Selection()
    {
        // Gives the second text a colour unlike the first, which the mixed text case relies on.
        text2->setTextColor(int(0xff00ff00u));
        // Drops the undo steps left by the setup, so a test can compare the whole undo stack with
        // the one step it caused.
        doc.clearUndos();
    }
};

// The bar over `objects`, shown as its owner shows it.
void showOver(ContextStrokeFillBar &bar, Document &doc, const QList<DocumentObject *> &objects)
{
    bar.setDocument(&doc);
    bar.setObjects(objects);
    bar.show();
}

} // namespace

TEST(ContextStrokeFillBarButtons, ShowWhatAppliesAndMarkMixedValues)
{
    Selection s;
    auto *group = s.doc.addObject<SceneGroup>();
    // Membership is set from both ends by hand: the group lists the child, and the child names its
    // parent.
    group->childrenLink().addLink(s.rect2);
    s.rect2->parentGroupLink().setLink(group);
    ContextStrokeFillBar bar;
    bar.setDocument(&s.doc);
    // One row per selection. The edge button is expected in every row, even for a viewport, so it
    // has no column.
    const struct
    {
        const char *name;
        bool alwaysFill;
        QList<DocumentObject *> selection;
        bool text, fill, textMixed, edgeMixed;
    } cases[] = {
        {"two texts of different colours", false, {s.text, s.text2}, true, true, true, false},
        {"a line joins: no text button; texts have no stroke", false, {s.text, s.line}, false, true, false, true},
        {"an open polyline has no fill in 2D", false, {s.open}, false, false, false, false},
        {"but does in 3D", true, {s.open}, false, true, false, false},
        {"sheet viewports never", true, {s.viewport}, false, false, false, false},
        {"a group through its first member", false, {group}, false, true, false, false},
    };
    // The same bar runs through all rows, so a button or mixed mark left over from one selection
    // would show up as a failure in the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bar.setAlwaysShowFill(c.alwaysFill);
        bar.setObjects(c.selection);
        bar.show();
        EXPECT_EQ(bar.textButton()->isVisible(), c.text);
        EXPECT_TRUE(bar.edgeButton()->isVisible());
        EXPECT_EQ(bar.fillButton()->isVisible(), c.fill);
        // Where no text button is expected the swatch behind it is not examined, so `textMixed`
        // counts only in the first row.
        if (c.text) {
            EXPECT_EQ(bar.textSwatch()->isMixed(), c.textMixed);
        }
        EXPECT_EQ(bar.edgeSwatch()->isMixed(), c.edgeMixed);
    }
    // The group is resolved to its member: the bar's targets hold the rectangle, not the group
    // that was passed in.
    bar.setObjects({group});
    EXPECT_EQ(bar.targets(), QList<DocumentObject *>{s.rect2});

    // What the mixed tests compare, and what they leave alone.
    s.rect2->appearance().useClassFillColor.setValue(true);
    // The rectangles now differ in size, in the class fill flag and in texture fit, and none of
    // these may count as mixed.
    s.rect2->appearance().fillTextureFit.setValue(2);
    bar.setObjects({s.rect, s.rect2});
    EXPECT_FALSE(bar.isFillMixed());
    EXPECT_FALSE(bar.isStrokeMixed());
    s.rect2->appearance().fillOpacity.setValue(0.5);
    // NaN is unequal to every number, yet a tolerance test such as abs(a - b) > eps is false for
    // it. The width therefore has to be compared in a way that still notices NaN.
    s.rect2->appearance().strokeWidth.setValue(std::nan(""));
    EXPECT_TRUE(bar.isFillMixed());
    EXPECT_TRUE(bar.isStrokeMixed());
    // The swatches learn it from the coalesced refresh.
    EXPECT_TRUE(test::waitUntil([&] { return bar.fillSwatch()->isMixed() && bar.edgeSwatch()->isMixed(); }, 2000));
}

// The edge swatch's object-type link icon is tinted for the swatch
// background: black on the light theme, white on the dark one.
TEST(ContextStrokeFillBarButtons, AThemeChangeRetintsTheEdgeLinkIcon)
{
    // The theme belongs to a process-wide instance, so the test sets its starting theme itself and
    // puts Light back at the end for the tests that follow.
    ThemeManager::instance().setTheme("Light");
    Selection s;
    auto *type = s.doc.addObject<ObjectType>();
    // Mid grey has a lightness of 128, far from both limits used below (60 and 200), so the
    // swatch's own colour cannot satisfy either check.
    type->setStrokeColour(int(0xff808080u));
    s.rect->objectTypeLink().setLink(type);
    s.rect->appearance().useClassStrokeColor.setValue(true);
    ContextStrokeFillBar bar;
    showOver(bar, s.doc, {s.rect});
    ASSERT_TRUE(bar.edgeSwatch()->isClassLinked());
    // The extremes of lightness over the swatch: only the icon reaches them.
    const auto extremes = [&] {
        const QImage image = bar.edgeSwatch()->grab().toImage();
        // The start values are reversed so that the first opaque pixel replaces both. If no pixel
        // were opaque the result would stay {255, 0}, which fails both checks instead of passing
        // by accident.
        int darkest = 255, lightest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() < 255)
                    continue;
                darkest = std::min(darkest, c.lightness());
                lightest = std::max(lightest, c.lightness());
            }
        return std::pair{darkest, lightest};
    };
    EXPECT_LT(extremes().first, 60);
    ThemeManager::instance().setTheme("Dark");
    // The swatch is grabbed again right after the theme change, with no wait, so the new tint has
    // to be in place by the next paint.
    EXPECT_GT(extremes().second, 200);
    ThemeManager::instance().setTheme("Light");
}

TEST(ContextStrokeFillBarButtons, ManyChangesAndRemovalsInOneTurnGiveOneRefresh)
{
    Document doc;
    QList<DocumentObject *> lines;
    for (int i = 0; i < 30; ++i)
        lines << Ops::drawLine(&doc, QPointF(0, i), QPointF(10, i));
    ContextStrokeFillBar bar;
    bar.setDocument(&doc);
    bar.setObjects(lines);
    // Read after `setObjects`, so only refreshes that run from here on are counted.
    const int before = bar.refreshCount();
    doc.openTransaction(QStringLiteral("Recolour"));
    // The cast is unchecked and holds because the list contains nothing but the lines drawn above.
    for (DocumentObject *o : lines)
        static_cast<SceneObject2D *>(o)->appearance().strokeColor.setValue(int(0xffff0000u));
    doc.commitTransaction();
    // Removal works by id. Afterwards the first ten pointers in `lines` are no longer used; the
    // checks below start at index 10.
    QList<UniqueId> gone;
    for (int i = 0; i < 10; ++i)
        gone << lines[i]->id();
    doc.removeObjects(gone);
    // Thirty recolours and ten removals have happened, but the event loop has not run, so no
    // refresh may have happened yet.
    EXPECT_EQ(bar.refreshCount(), before);
    ASSERT_TRUE(test::waitUntil([&] { return bar.refreshCount() > before; }, 2000));
    // Waits on after the first refresh so that a late second one would be counted too; without
    // this the next check could pass too early.
    EXPECT_TRUE(test::waitPast(20));
    EXPECT_EQ(bar.refreshCount(), before + 1);
    // Of 30 lines the first 10 are gone, so the remaining 20 must be the targets, in their old
    // order.
    EXPECT_EQ(bar.targets(), lines.mid(10));
    EXPECT_EQ(bar.edgeSwatch()->source(), lines[10]);
}

TEST(ContextStrokeFillBarPopovers, ToggleReplaceEachOtherAndHideWithTheirObjects)
{
    Selection s;
    ContextStrokeFillBar bar;
    showOver(bar, s.doc, {s.text, s.text2});
    bar.fillButton()->click();
    ASSERT_NE(bar.fillPopover(), nullptr);
    EXPECT_TRUE(bar.fillPopover()->isVisible());
    EXPECT_EQ(bar.fillEditor()->targets(), (QList<DocumentObject *>{s.text, s.text2}));
    bar.fillButton()->click();
    EXPECT_FALSE(bar.fillPopover()->isVisible());
    bar.fillButton()->click();
    // The fill popover is still open here, so one click has to hide it and open the text one.
    bar.textButton()->click();
    EXPECT_FALSE(bar.fillPopover()->isVisible());
    ASSERT_NE(bar.textPopover(), nullptr);
    EXPECT_TRUE(bar.textPopover()->isVisible());
    EXPECT_EQ(bar.textEditor()->targets(), (QList<DocumentObject *>{s.text, s.text2}));

    // One of two deleted: the bar stays and the next opening sees one.
    bar.textButton()->click();
    s.doc.removeObject(s.text->id());
    // Checked without waiting: targets and visibility follow a removal at once, unlike the
    // swatches, which wait for the refresh.
    EXPECT_TRUE(bar.isVisible());
    bar.edgeButton()->click();
    EXPECT_EQ(bar.strokeEditor()->targets(), QList<DocumentObject *>{s.text2});
    // The last target goes while the edge popover is open, so both the popover and the bar must
    // hide.
    s.doc.removeObject(s.text2->id());
    EXPECT_FALSE(bar.isVisible());
    EXPECT_FALSE(bar.edgePopover()->isVisible());
}

TEST(ContextStrokeFillBarPopovers, CloseHidesWhicheverIsOpenAndKeepsTheBar)
{
    Selection s;
    ContextStrokeFillBar bar;
    showOver(bar, s.doc, {s.text, s.text2});
    // Before any popover exists there is nothing to hide.
    bar.closePopovers();
    EXPECT_TRUE(bar.isVisible());
    // Pairs each button with its popover through member pointers, so one loop covers all three.
    // The selection is texts because the text button does not show for other kinds.
    const struct
    {
        const char *label;
        QPushButton *(ContextStrokeFillBar::*button)() const;
        AppearancePopover *(ContextStrokeFillBar::*popover)() const;
    } cases[] = {
        {"text", &ContextStrokeFillBar::textButton, &ContextStrokeFillBar::textPopover},
        {"edge", &ContextStrokeFillBar::edgeButton, &ContextStrokeFillBar::edgePopover},
        {"fill", &ContextStrokeFillBar::fillButton, &ContextStrokeFillBar::fillPopover},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        (bar.*c.button)()->click();
        // Fetched after the click, since the popover does not exist until its button has first
        // been used.
        AppearancePopover *popover = (bar.*c.popover)();
        ASSERT_NE(popover, nullptr);
        ASSERT_TRUE(popover->isVisible());
        bar.closePopovers();
        EXPECT_FALSE(popover->isVisible());
        EXPECT_TRUE(bar.isVisible());
        EXPECT_TRUE(bar.hasTargets());
        // The button opens it again afterwards.
        (bar.*c.button)()->click();
        EXPECT_TRUE(popover->isVisible());
        // Leaves nothing open, so the next row starts from the same state.
        bar.closePopovers();
    }
}

TEST(ContextStrokeFillBarPopovers, PickingAColourChangesEveryTargetInOneStep)
{
    Selection s;
    ContextStrokeFillBar bar;
    bar.setDocument(&s.doc);
    bar.setObjects({s.rect, s.rect2});
    bar.show();
    bar.fillButton()->click();
    ColorSquarePicker *picker = bar.fillEditor()->solidPicker();
    const QRectF square = picker->squareRect();
    // A point 90% across and 10% down the square: in a 200 by 100 square at the origin that is
    // (180, 10).
    const QPoint at(int(square.x() + square.width() * 0.9), int(square.y() + square.height() * 0.1));
    QTest::mousePress(picker, Qt::LeftButton, {}, at);
    QTest::mouseRelease(picker, Qt::LeftButton, {}, at);
    // Compares the whole stack, so a separate step for each rectangle, or for press and release,
    // would fail.
    ASSERT_EQ(s.doc.undoStackNames(), QStringList{QStringLiteral("Change Fill Colour")});
    EXPECT_EQ(s.rect->appearance().fillColor.value(), s.rect2->appearance().fillColor.value());
    EXPECT_EQ(QColor::fromRgba(QRgb(s.rect->appearance().fillColor.value())).rgb(), picker->color().rgb());
    EXPECT_TRUE(test::waitUntil([&] { return bar.fillSwatch()->shownColor().rgb() == picker->color().rgb(); }, 2000));
}

TEST(ContextStrokeFillBarPopovers, OpenBelowTheBarKeptOnScreenAndReanchorAfterADrag)
{
    Selection s;
    ContextStrokeFillBar bar;
    showOver(bar, s.doc, {s.rect});
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct
    {
        const char *name;
        int selectionY;
    } cases[] = {{"centred high", area.top() + 200}, {"low on the screen", area.bottom() - 180},
                 {"at the bottom", area.bottom() - 20}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The rectangle is centred on `selectionY`: with 200 it covers rows 160 to 240, which is
        // 81 rows.
        bar.anchorToScreenRect(QRect(area.center().x() - 50, c.selectionY - 40, 101, 81));
        bar.fillButton()->click();
        AppearancePopover *popover = bar.fillPopover();
        ASSERT_TRUE(popover->isVisible());
        const QRect placed = popover->frameGeometry();
        EXPECT_TRUE(area.contains(placed)) << placed.top() << ".." << placed.bottom();
        // The row where the popover should start, leaving four free rows under the bar. A bar 40
        // high with its top at 100 ends at row 139, so the popover starts at 144.
        const int below = bar.mapToGlobal(QPoint(0, bar.height() - 1 + 5)).y();
        // The popover's last row is `below` + height - 1. With the area ending at row 1079, a
        // start of 700 and a height of 380 just fit. When it does not fit, only staying on screen
        // is required, not the exact top.
        if (below + placed.height() <= area.bottom() + 1) {
            EXPECT_EQ(placed.top(), below);
        }
        EXPECT_EQ(placed.left(), bar.mapToGlobal(QPoint(0, 0)).x());
        // Closes the popover, so the click in the next row opens it rather than toggling it shut.
        bar.fillButton()->click();
    }

    // A dragged popover stays put until the selection changes.
    bar.anchorToScreenRect(QRect(area.center().x() - 50, area.top() + 160, 101, 81));
    bar.fillButton()->click();
    AppearancePopover *popover = bar.fillPopover();
    const QPoint start = popover->pos();
    QTest::mousePress(popover, Qt::LeftButton, {}, QPoint(3, 3));
    // A move during a drag reports no button of its own but the left one as held. It ends 40 to
    // the right of and 30 below the press.
    QMouseEvent move(QEvent::MouseMove, QPointF(43, 33), popover->mapToGlobal(QPointF(43, 33)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(popover, &move);
    QTest::mouseRelease(popover, Qt::LeftButton, {}, QPoint(43, 33));
    ASSERT_TRUE(popover->isMovedByUser());
    const QPoint dragged = popover->pos();
    EXPECT_NE(dragged, start);
    // Closes and reopens over the same selection, which must keep the dragged position.
    bar.fillButton()->click();
    bar.fillButton()->click();
    EXPECT_EQ(popover->pos(), dragged);
    bar.setObjects({s.rect2});
    EXPECT_FALSE(popover->isVisible());
    EXPECT_FALSE(popover->isMovedByUser());
    bar.fillButton()->click();
    // The anchor rectangle has not changed, so with the drag forgotten the popover returns to its
    // first position.
    EXPECT_EQ(popover->pos(), start);
}
