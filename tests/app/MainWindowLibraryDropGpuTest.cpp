// A user-library symbol dragged from the Library dock onto the running
// window's design canvas lands at the drop point as one undo step.
#include "app/MainWindow.h"
#include "app/panels/LibraryPanelWidgets.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "library/codec/LibraryAssetCodec.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "storage/UserLibraryStore.h"
#include "tests/support/WaitUntil.h"
#include "tests/app/UserLibraryRow.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using namespace VRO;

// Sends the canvas the enter, move and drop events that a real drag would cause. The test does not
// compute the expected position itself: it takes the point the canvas reports in its placement
// request and checks that the new actor sits exactly there.
TEST(MainWindowLibraryDrop, AUserLibrarySymbolLandsAtTheDropPointAsOneStep)
{
    MainWindow window;
    window.resize(1400, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Document *doc = window.document();
    ASSERT_TRUE(doc);

    // A symbol with one rectangle, kept in the user library.
    doc->openTransaction(QStringLiteral("Symbol"));
    auto *riser = doc->addObject<Asset>();
    riser->setName(QStringLiteral("Riser"));
    auto *shape = doc->addObject<RectangleObject>();
    shape->setCorner1(glm::dvec3(-5, -5, 0));
    shape->setCorner2(glm::dvec3(5, 5, 0));
    // Membership is recorded on both sides: the shape points to its asset and the asset lists the
    // shape as a child.
    shape->parentAssetLink().setLink(riser);
    riser->childObjects().addLink(shape);
    doc->commitTransaction();
    std::unique_ptr<QMimeData> mime =
        test::userLibraryRowDrag(window, riser, QStringLiteral("riser-row"), QStringLiteral("Riser Row"));
    ASSERT_TRUE(mime);
    // The payload is the source id, a line break, then the row id, so the drop refers to the
    // library row and not to the asset still in this document.
    ASSERT_EQ(mime->data(LibraryMime::Place), QByteArray("global\nriser-row"));

    Canvas2DView *canvas = window.viewFrames().designCanvas();
    ASSERT_TRUE(canvas);
    QSignalSpy requests(canvas, &Canvas2DView::libraryItemPlaceRequested);
    // Counted after the symbol's own transaction, so the baseline leaves out the setup and any
    // growth comes from the drop.
    const int steps = int(doc->undoStackNames().size());
    const QList<Actor *> before = test::actorsOf(*doc);
    const QPoint at(canvas->width() / 3, canvas->height() / 2);
    // The events only borrow the mime data; the unique_ptr keeps it alive until the test ends.
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &drop);
    // The actor may appear only after the event loop has run, so the test polls for up to ten
    // seconds instead of checking straight after sendEvent.
    ASSERT_TRUE(test::waitUntil([&] { return test::actorsOf(*doc).size() == before.size() + 1; }, 10000));

    ASSERT_EQ(requests.count(), 1);
    // The third argument of the request carries the drop point, in the same coordinates as the
    // actor's location.
    const QPointF point = requests[0][2].toPointF();
    Actor *placed = test::actorsOf(*doc).constLast();
    EXPECT_DOUBLE_EQ(placed->location().x, point.x());
    EXPECT_DOUBLE_EQ(placed->location().y, point.y());
    EXPECT_EQ(int(doc->undoStackNames().size()), steps + 1);
    EXPECT_EQ(doc->undoText(), QStringLiteral("Import Asset"));
    // One undo has to remove the actor again, which shows that the import and the placement share
    // a single step.
    doc->undo();
    EXPECT_EQ(test::actorsOf(*doc).size(), before.size());
}
