// View All as a user clicks it in the document controls: the design view
// shows the whole of what has an extent, with a margin, at a size where it
// can be seen.
#include "app/MainWindow.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/ConstructionLineObject.h"
#include "tests/support/WaitUntil.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include <algorithm>

using namespace VRO;

TEST(MainWindowViewAll, FramesWhatHasAnExtentAtASizeWhereItCanBeSeen)
{
    struct Case
    {
        const char *name;
        QRectF drawn;
        int pieces;             // rectangles, each within the one before
        bool constructionLines; // an XLINE and a RAY starting 3 km away
        double leastSide;       // of the view, scene units
        double mostWidth;
    };
    const Case cases[] = {
        {"a room with construction lines 3 km away", QRectF(0, 0, 100000, 60000), 1, true, 60000, 3 * 100000},
        // A lone fixture's footprint, 32 by 46 cm: seen among two metres of
        // the drawing, not filling the view.
        {"a lone fixture", QRectF(10000, 10000, 3200, 4600), 1, false, 20000, 3 * 20000},
        // A small drawing of its own (a bracket's detail, say) is framed at
        // its own size, not among metres of nothing.
        {"a 30 cm drawing of four pieces", QRectF(10000, 10000, 3000, 2000), 4, false, 2000, 2 * 3000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow window;
        window.resize(1600, 1000);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        Document *doc = window.document();
        Canvas2DView *design = window.viewFrames().designCanvas();
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(design, nullptr);
        for (int i = 0; i < c.pieces; ++i) {
            const QRectF piece = c.drawn.adjusted(i * 200, i * 200, -i * 200, -i * 200);
            ASSERT_NE(Ops::drawRectangle(doc, piece.topLeft(), piece.bottomRight()), nullptr);
        }
        if (c.constructionLines) {
            doc->openTransaction(QStringLiteral("Draw Construction Lines"));
            for (const bool infinite : {true, false}) {
                auto *line = doc->addObject<ConstructionLineObject>();
                line->setLocation({30000000.0, infinite ? -30000000.0 : 30000000.0, 0});
                line->setDirection({0.6, 0.8, 0});
                line->setInfinite(infinite);
            }
            doc->commitTransaction();
        }
        // Looking far away first, so that the click has to bring the drawing in.
        design->applyViewState(QPointF(-5000000, -5000000), 1e-4, 0.0);
        auto *viewAll = window.findChild<QToolButton *>(QStringLiteral("view-all"));
        ASSERT_NE(viewAll, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return viewAll->isVisible(); }, 5000));
        QTest::mouseClick(viewAll, Qt::LeftButton);
        QRectF visible;
        EXPECT_TRUE(test::waitUntil(
            [&] {
                visible = design->camera.visibleWorldRect();
                return visible.contains(c.drawn);
            },
            5000))
            << visible.x() << "," << visible.y() << " " << visible.width() << "x" << visible.height();
        EXPECT_GE(std::min(visible.width(), visible.height()), c.leastSide - 1e-6);
        EXPECT_LT(visible.width(), c.mostWidth) << visible.width() << "x" << visible.height();
    }
}
