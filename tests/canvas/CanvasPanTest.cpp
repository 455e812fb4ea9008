/*
 * Drives a CanvasPan through its two kinds of pan: a view pan that reports pixel deltas, and a
 * source pan that works within a document transaction. Both take a start point, measure each move
 * from the last point, and refuse moves and ends while no pan is active. The source test runs once
 * alone and once inside a transaction that is already open, then reads the undo stack to see what
 * was committed.
 */
#include "canvas/CanvasPan.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/Transaction.h"
#include "scene/data/paperwork/Viewport.h"

#include <gtest/gtest.h>

using namespace VRO;

// A view pan hands out the whole pixels moved since the last point, and
// nothing before it begins or after it ends.
TEST(CanvasPan, AViewPanGivesThePixelsMovedSinceTheLastPoint)
{
    CanvasPan pan;
    // A value that none of the steps produces, so a refused move that still wrote to delta would
    // show.
    QPoint delta(99, 99);
    EXPECT_FALSE(pan.moveView(QPoint(5, 5), &delta));
    EXPECT_EQ(delta, QPoint(99, 99)) << "untouched without a pan";
    EXPECT_FALSE(pan.endView());

    pan.beginView(QPoint(100, 80));
    EXPECT_TRUE(pan.viewActive());
    EXPECT_FALSE(pan.sourceActive());
    // Each target is measured from the one before it, not from the start: going from (130, 70) to
    // (90, 75) gives 90 - 130 = -40 and 75 - 70 = 5. The repeated point gives a zero delta but
    // still returns true, so the result tells of an active pan, not of movement.
    const struct
    {
        QPoint to;
        QPoint delta;
    } steps[] = {{QPoint(130, 70), QPoint(30, -10)}, {QPoint(130, 70), QPoint(0, 0)}, {QPoint(90, 75), QPoint(-40, 5)}};
    for (const auto &s : steps) {
        ASSERT_TRUE(pan.moveView(s.to, &delta));
        EXPECT_EQ(delta, s.delta);
    }
    EXPECT_TRUE(pan.endView());
    EXPECT_FALSE(pan.viewActive());
    EXPECT_FALSE(pan.moveView(QPoint(0, 0), &delta));
}

// A source pan is one step of its own, named for it, committed at the end;
// inside an edit that holds a step open it joins that step and leaves it
// open for the edit to end.
TEST(CanvasPan, ASourcePanIsOneStepUnlessAnEditHoldsOneOpen)
{
    registerDocumentTypes();
    struct Case
    {
        const char *what;
        bool editOpen;
    };
    const Case cases[] = {{"a pan of its own", false}, {"a pan within an edit", true}};
    for (const Case &c : cases) {
        Document doc;
        auto *viewport = static_cast<Viewport *>(doc.addObject(std::make_unique<Viewport>()));
        viewport->setSourceScale(10.0);
        // Counted after the viewport is added and scaled, so any steps those calls leave are not
        // taken for the pan's.
        const int before = int(doc.undoStackNames().size());
        if (c.editOpen)
            doc.openTransaction(QStringLiteral("Edit Viewport Crop"));

        CanvasPan pan;
        QPointF from;
        EXPECT_FALSE(pan.moveSource(QPointF(1, 1), &from)) << c.what;
        EXPECT_FALSE(pan.endSource(&doc)) << c.what;

        pan.beginSource(&doc, viewport->id(), QPointF(10, 20));
        ASSERT_TRUE(pan.sourceActive()) << c.what;
        EXPECT_FALSE(pan.viewActive()) << c.what;
        EXPECT_EQ(pan.sourceViewport(), viewport->id()) << c.what;
        ASSERT_TRUE(doc.hasActiveTransaction()) << c.what;
        EXPECT_EQ(doc.activeTransaction()->name(), c.editOpen ? QStringLiteral("Edit Viewport Crop")
                                                               : QStringLiteral("Pan Viewport Source"))
            << c.what;

        ASSERT_TRUE(pan.moveSource(QPointF(15, 20), &from)) << c.what;
        EXPECT_EQ(from, QPointF(10, 20)) << c.what;
        ASSERT_TRUE(pan.moveSource(QPointF(15, 32), &from)) << c.what;
        EXPECT_EQ(from, QPointF(15, 20)) << c.what;
        // moveSource is given no document, so the viewport is changed here, while the transaction
        // is still open. The centre is the whole shift: 15 - 10 = 5 and 32 - 20 = 12.
        viewport->setSourceCenter({5.0, 12.0, 0.0});

        ASSERT_TRUE(pan.endSource(&doc)) << c.what;
        EXPECT_FALSE(pan.sourceActive()) << c.what;
        // endSource returns true in both cases but closes only a transaction that beginSource
        // opened; the edit's own is committed below, before the stack is read.
        EXPECT_EQ(doc.hasActiveTransaction(), c.editOpen) << c.what;
        if (c.editOpen)
            doc.commitTransaction();
        const QStringList steps = doc.undoStackNames();
        ASSERT_EQ(int(steps.size()), before + 1) << c.what;
        EXPECT_TRUE(steps.contains(c.editOpen ? QStringLiteral("Edit Viewport Crop")
                                              : QStringLiteral("Pan Viewport Source")))
            << c.what;
        EXPECT_FALSE(pan.endSource(&doc)) << c.what << ": a second release commits nothing";
    }
}
