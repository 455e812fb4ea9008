/*
 * Checks how FlowLayout breaks fixed-size widgets into rows, what sizes it reports and where its
 * spacings come from. The tests call the layout directly instead of waiting for an event loop: the
 * height is asked for a width first, then a geometry is set and the top left corners are compared
 * in the order the widgets were added.
 */
#include "ui/palette/FlowLayout.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QWidget>
#include <QWidgetItem>

#include <memory>
#include <vector>

using namespace VRO;

namespace {

// A layout of fixed-size widgets under a parent that is never shown.
struct Flow
{
    Flow(int margin, int hSpacing, int vSpacing, const std::vector<QSize> &sizes)
    {
        layout = new FlowLayout(&parent, margin, hSpacing, vSpacing);
        for (const QSize &size : sizes) {
            auto *w = new QWidget(&parent);
            w->setFixedSize(size);
            // Not hidden, so the layout places it, though never on screen.
            w->show();
            layout->addWidget(w);
            widgets.push_back(w);
        }
    }

    // Owns the widgets as its children, so the pointers below only borrow them.
    QWidget parent;
    FlowLayout *layout = nullptr;
    std::vector<QWidget *> widgets;
};

} // namespace

TEST(FlowLayout, WrapsItemsAtTheRightEdgeAndReportsTheHeightUsed)
{
    struct Case
    {
        const char *what;
        int width;
        std::vector<QSize> sizes;
        std::vector<QPoint> placed;
        int height;
    };
    // With margin 4 and gap 4, a width of 110 puts the right limit at 106. Three 30 px items end
    // at 34, 68 and 102; a fourth would start at 106, so it drops to y 4 + 30 + 4 = 38.
    const Case cases[] = {
        {"three of 30 fit a row of 110", 110, {{30, 30}, {30, 30}, {30, 30}, {30, 20}},
         {{4, 4}, {38, 4}, {72, 4}, {4, 38}}, 4 + 30 + 4 + 20 + 4},
        {"the tallest item sets the row's height", 110, {{30, 10}, {30, 40}, {60, 10}},
         {{4, 4}, {38, 4}, {4, 48}}, 4 + 40 + 4 + 10 + 4},
        {"an item wider than the row keeps a row of its own", 50, {{80, 10}, {20, 10}},
         {{4, 4}, {4, 18}}, 4 + 10 + 4 + 10 + 4},
        {"items without height still wrap", 100, {{60, 0}, {60, 0}, {60, 0}},
         {{4, 4}, {4, 8}, {4, 12}}, 4 + 0 + 4 + 0 + 4 + 0 + 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Flow flow(4, 4, 4, c.sizes);
        EXPECT_EQ(flow.layout->heightForWidth(c.width), c.height);
        flow.layout->setGeometry(QRect(0, 0, c.width, c.height));
        for (size_t i = 0; i < c.placed.size(); ++i)
            EXPECT_EQ(flow.widgets[i]->geometry().topLeft(), c.placed[i]) << "item " << i;
    }
}

TEST(FlowLayout, AnswersItsSizesAndItems)
{
    Flow flow(3, 2, 2, {{40, 10}, {20, 30}});
    FlowLayout &layout = *flow.layout;
    EXPECT_TRUE(layout.hasHeightForWidth());
    EXPECT_EQ(layout.expandingDirections(), Qt::Orientations());
    // Width and height may come from different items: 40 from the first, 30 from the second, plus
    // a margin of 3 on both sides.
    EXPECT_EQ(layout.minimumSize(), QSize(40 + 6, 30 + 6));
    EXPECT_EQ(layout.sizeHint(), layout.minimumSize());
    EXPECT_EQ(layout.count(), 2);
    EXPECT_EQ(layout.itemAt(-1), nullptr);
    EXPECT_EQ(layout.itemAt(2), nullptr);
    EXPECT_EQ(layout.takeAt(2), nullptr);
    // A taken item belongs to the caller, hence the unique_ptr; deleting it leaves the widget with
    // its parent.
    std::unique_ptr<QLayoutItem> taken(layout.takeAt(0));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->widget(), flow.widgets[0]);
    EXPECT_EQ(layout.count(), 1);
}

TEST(FlowLayout, NegativeSpacingsComeFromTheStyleOrTheParentLayout)
{
    Flow underWidget(0, -1, -1, {});
    const QStyle *style = underWidget.parent.style();
    // Asking the style again instead of naming a number keeps this true under whatever style the
    // tests run.
    EXPECT_EQ(underWidget.layout->horizontalSpacing(),
              style->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &underWidget.parent));
    EXPECT_EQ(underWidget.layout->verticalSpacing(),
              style->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, &underWidget.parent));

    QWidget host;
    auto *outer = new QHBoxLayout(&host);
    outer->setSpacing(7);
    auto *inner = new FlowLayout(0, -1, 5);
    outer->addLayout(inner);
    EXPECT_EQ(inner->horizontalSpacing(), 7);
    // The two directions resolve separately: the given 5 stays although the horizontal one is
    // inherited.
    EXPECT_EQ(inner->verticalSpacing(), 5);

    // With neither a widget nor a layout above it, the spacing stays at -1.
    FlowLayout orphan(0, -1, -1);
    EXPECT_EQ(orphan.horizontalSpacing(), -1);
    EXPECT_EQ(orphan.verticalSpacing(), -1);
}
