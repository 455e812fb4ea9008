// Library items dragged onto the running window's 3D view as a user drags
// them: a user-library row from the Library dock and a symbol of the
// document land where the cursor meets the deck under it, the ghost shows
// while the drag hovers, and beside the deck they land on the ground.
#include "app/MainWindow.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3D.h"

#include "support/WaitUntil.h"
#include "tests/app/UserLibraryRow.h"
#include "tests/app/Window3DTestSupport.h"
#include "tests/view3d/DragGhostFixtures.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

using namespace VRO;

namespace {

constexpr double kDeckTop = 300;

struct DropScene
{
    MainWindow window;
    Document *doc = nullptr;
    Viewport3D *view = nullptr;

    void open()
    {
        window.resize(1400, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        doc = window.document();
        ASSERT_TRUE(doc);
    }
    // Looking down at 45 degrees at the deck's middle.
    void show3D() { ASSERT_NO_FATAL_FAILURE(test::showPrimary3D(window, view, 0, -45, 8000, {1000, 0, 0}, false)); }
    QQuickItem *root() const { return view->quickWindow()->rootObject(); }
    QPoint centre() const { return QPoint(int(root()->width() / 2), int(root()->height() / 2)); }
    // Where the cursor's ray, as the scene makes it, meets the height z.
    glm::dvec3 rayAtHeight(QPoint at, double z) const
    {
        QVariant ray;
        EXPECT_TRUE(QMetaObject::invokeMethod(root(), "rayAt", Q_RETURN_ARG(QVariant, ray), Q_ARG(QVariant, at.x()),
                                              Q_ARG(QVariant, at.y())));
        const QVariantList r = ray.toList();
        const glm::dvec3 o = view->docFromBakedPoint(r[0].toDouble(), r[1].toDouble(), r[2].toDouble());
        const glm::dvec3 d(r[3].toDouble(), r[5].toDouble(), r[4].toDouble());
        return o + (z - o.z) / d.z * d;
    }
    // Enter, hover and drop at one point of the scene window, as Qt hands
    // a drag from the Library dock to it.
    void dragOnto(QMimeData *data, QPoint at, const std::function<void()> &whileHovering = {})
    {
        QQuickView *quick = view->quickWindow();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(quick, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(quick, &move);
        if (whileHovering)
            whileHovering();
        QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(quick, &drop);
        ASSERT_TRUE(drop.isAccepted());
    }
};

} // namespace

TEST(MainWindowDrop3D, LibraryItemsLandWhereTheCursorMeetsTheDeck)
{
    DropScene s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    Document &doc = *s.doc;
    RectangleObject *deck = Ops::drawRectangle(&doc, QPointF(0, -1500), QPointF(2000, 1500));
    ASSERT_NE(deck, nullptr);
    deck->setExtrudeHeight(kDeckTop);

    // A symbol of one square, kept in the user library and in the document.
    doc.openTransaction(QStringLiteral("Symbol"));
    Asset *riser = test::squareSymbol(doc);
    doc.commitTransaction();
    std::unique_ptr<QMimeData> row =
        test::userLibraryRowDrag(s.window, riser, QStringLiteral("riser-row"), QStringLiteral("Riser Row"));
    ASSERT_TRUE(row);
    ASSERT_NO_FATAL_FAILURE(s.show3D());

    // The row from the dock: imported and placed on the deck, one step.
    const QPoint at = s.centre();
    const glm::dvec3 onDeck = s.rayAtHeight(at, kDeckTop);
    const glm::dvec3 onGround = s.rayAtHeight(at, 0);
    ASSERT_GT(std::abs(onDeck.y - onGround.y), 200) << "the deck and the ground lie apart under the cursor";
    const QList<Actor *> before = test::actorsOf(doc);
    const int steps = int(doc.undoStackNames().size());
    ASSERT_NO_FATAL_FAILURE(s.dragOnto(row.get(), at));
    ASSERT_TRUE(test::waitUntil([&] { return test::actorsOf(doc).size() == before.size() + 1; }, 10000));
    Actor *placed = test::actorsOf(doc).constLast();
    EXPECT_NEAR(placed->location().x, onDeck.x, 2.0);
    EXPECT_NEAR(placed->location().y, onDeck.y, 2.0);
    EXPECT_EQ(int(doc.undoStackNames().size()), steps + 1);
    EXPECT_EQ(doc.undoText(), QStringLiteral("Import Asset"));

    // The document's symbol: its ghost while hovering, then an actor on the
    // deck's top.
    SceneGeometry3D *ghost = s.root()->findChild<SceneGeometry3D *>(QStringLiteral("geomDragGhost"));
    ASSERT_NE(ghost, nullptr);
    QMimeData symbol;
    symbol.setData(QStringLiteral("application/x-vro-symbol-id"), riser->id().toString().toUtf8());
    bool ghostShown = false;
    ASSERT_NO_FATAL_FAILURE(s.dragOnto(&symbol, at, [&] { ghostShown = ghost->hasData(); }));
    EXPECT_TRUE(ghostShown);
    EXPECT_FALSE(ghost->hasData()) << "the drop clears the ghost";
    ASSERT_EQ(test::actorsOf(doc).size(), before.size() + 2);
    placed = test::actorsOf(doc).constLast();
    EXPECT_EQ(doc.undoText(), QStringLiteral("Place Asset"));
    EXPECT_NEAR(placed->location().x, onDeck.x, 2.0);
    EXPECT_NEAR(placed->location().y, onDeck.y, 2.0);
    EXPECT_NEAR(placed->location().z, kDeckTop, 1.0);

    // Beside the deck: on the ground along the ray.
    const QPoint beside(at.x() + int(s.root()->width() / 2) - 20, at.y());
    const glm::dvec3 ground = s.rayAtHeight(beside, 0);
    ASSERT_GT(ground.x, 2100) << "the point lies beside the deck";
    ASSERT_NO_FATAL_FAILURE(s.dragOnto(&symbol, beside));
    placed = test::actorsOf(doc).constLast();
    EXPECT_NEAR(placed->location().x, ground.x, 2.0);
    EXPECT_NEAR(placed->location().y, ground.y, 2.0);
    EXPECT_NEAR(placed->location().z, 0, 1.0);
}
