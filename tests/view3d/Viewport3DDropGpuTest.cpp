// Library drags delivered to the hosted scene window, as Qt hands them to
// its drop area: which payloads it takes, the ghost it draws while the drag
// hovers, and what a drop calls.
#include "view3d/Viewport3DDragGhost.h"
#include "view3d/Viewport3D.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "storage/DocumentAssetStore.h"
#include "view3d/DropPlacement.h"
#include "view3d/SceneGeometry3D.h"

#include "tests/support/WaitUntil.h"
#include "tests/view3d/DragGhostFixtures.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

using namespace VRO;

namespace {

// The payload is the asset's id as UTF-8 text. Flat symbols and fixtures share this type; the
// asset behind the id decides which ghost is drawn.
const QString kSymbol = QStringLiteral("application/x-vro-symbol-id");
// The payload is two fields parted by a newline: the library's id, then the row's.
const QString kPlace = QStringLiteral("application/x-vro-library-place");

struct Source : QObject
{
    Scene2DRenderer renderer;
};

// The caller keeps the data alive: the drag events only point at it, so it has to outlast each
// event it is sent with.
std::unique_ptr<QMimeData> mime(const QString &type, const QByteArray &bytes)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(type, bytes);
    return data;
}

class Viewport3DDropGpuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.setDocument(&doc);
        view.setAssetStore(&store);
        view.setSceneSource(&source);
        view.resize(320, 240);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // The scene's root takes its size some time after the window is exposed. centre() reads
        // that size, so a test starting too early would aim at the wrong spot.
        ASSERT_TRUE(test::waitUntil([&] {
            return view.quickWindow() && view.quickWindow()->rootObject()
                   && view.quickWindow()->rootObject()->height() >= 200;
        }));
        // Looking down at 45 degrees, so that the ground lies under the view.
        view.setOrbitCamera(0, -45, 5000, QVector3D(0, 0, 0));
        // Both geometries belong to the scene and are found by object name, so renaming them in
        // the scene makes the check below fail. The pointers are good for as long as the view
        // lives.
        ghostFill = root()->findChild<SceneGeometry3D *>(QStringLiteral("geomDragGhostFill"));
        ghostLine = root()->findChild<SceneGeometry3D *>(QStringLiteral("geomDragGhost"));
        ASSERT_TRUE(ghostFill && ghostLine);
    }
    QQuickItem *root() { return view.quickWindow()->rootObject(); }
    // The camera orbits the origin, so a cursor here is over the ground near it.
    QPoint centre() { return QPoint(int(root()->width() / 2), int(root()->height() / 2)); }
    bool enter(const QMimeData &data)
    {
        QDragEnterEvent e(centre(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so that a true result can only come from the window taking the drag.
        // sendEvent delivers before it returns, so the answer is ready on the next line.
        e.setAccepted(false);
        QCoreApplication::sendEvent(view.quickWindow(), &e);
        return e.isAccepted();
    }
    void move(const QMimeData &data, QPoint at)
    {
        QDragMoveEvent e(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.quickWindow(), &e);
    }
    void leave()
    {
        QDragLeaveEvent e;
        QCoreApplication::sendEvent(view.quickWindow(), &e);
    }
    // Each drop in these tests follows an enter with the same data, the order in which Qt delivers
    // a real drag.
    bool drop(const QMimeData &data)
    {
        QDropEvent e(QPointF(centre()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        e.setAccepted(false);
        QCoreApplication::sendEvent(view.quickWindow(), &e);
        return e.isAccepted();
    }
    Asset *symbol() { return test::squareSymbol(doc); }

    Document doc;
    DocumentAssetStore store;
    Source source;
    // Declared after the document, store and source, so it is destroyed before them.
    Viewport3D view;
    SceneGeometry3D *ghostFill = nullptr;
    SceneGeometry3D *ghostLine = nullptr;
};

} // namespace

TEST_F(Viewport3DDropGpuTest, OnlyLibraryPayloadsAreTaken)
{
    const Asset *asset = symbol();
    // Every case carries this same valid id, so the type alone decides. The library place case has
    // no newline in it and is still taken, as the contents are not checked until the drop.
    const QByteArray id = asset->id().toString().toUtf8();
    const struct
    {
        const char *name;
        QString type;
        bool taken;
    } cases[] = {
        {"symbol", kSymbol, true},
        {"library place", kPlace, true},
        {"texture", QStringLiteral("application/x-vro-asset-id"), false},
        {"the panel's own rows", QStringLiteral("application/x-vro-library-item"), false},
        {"preview ghost alone", QStringLiteral("application/x-vro-library-preview"), false},
        {"text", QStringLiteral("text/plain"), false},
        {"files", QStringLiteral("text/uri-list"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = mime(c.type, id);
        EXPECT_EQ(enter(*data), c.taken);
        // Ends the drag so that the next case starts without one; this runs for refused payloads
        // too.
        leave();
        EXPECT_FALSE(view.gestures().drop->state().dragActive);
    }
}

TEST_F(Viewport3DDropGpuTest, TheGhostFollowsASymbolDragAndGoesWithIt)
{
    const Asset *asset = symbol();
    const auto data = mime(kSymbol, asset->id().toString().toUtf8());
    ASSERT_TRUE(enter(*data));
    // A reference, so later moves show through it. The first drop point has to be copied below to
    // have something to compare with.
    const DragPlaceState &state = view.gestures().drop->state();
    EXPECT_TRUE(state.dragActive);
    EXPECT_TRUE(ghostLine->hasData()) << "the flat ghost's outline";
    const glm::dvec3 first = state.dragDropPoint;
    EXPECT_NEAR(first.z, 0, 1e-3) << "nothing under the cursor: the ground";
    move(*data, centre() + QPoint(40, 0));
    // The ghost is built once on entering, and a move only shifts it. Building it again for each
    // mouse move would be wasted work.
    EXPECT_EQ(state.ghostBuilds, 1);
    EXPECT_GT(state.dragDropPoint.x, first.x + 1) << "the ghost moved right with the cursor";
    leave();
    EXPECT_FALSE(state.dragActive);
    EXPECT_FALSE(ghostLine->hasData());
    EXPECT_FALSE(ghostFill->hasData());

    // A fixture's ghost is its shaded model, with no outline.
    Asset *spot = GdtfLibraryImporter::ensureDocumentResource(
        &doc, test::oneBodyGdtf(test::glbBoxFrom(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f)), QStringLiteral("spot"),
        &store, nullptr);
    ASSERT_NE(spot, nullptr);
    const auto fixture = mime(kSymbol, spot->id().toString().toUtf8());
    ASSERT_TRUE(enter(*fixture));
    EXPECT_TRUE(ghostFill->hasData());
    EXPECT_FALSE(ghostLine->hasData());
    // The drop clears the ghost before anything is placed.
    EXPECT_TRUE(drop(*fixture));
    EXPECT_FALSE(ghostFill->hasData());
}

TEST_F(Viewport3DDropGpuTest, DropsPlaceOrHandTheRowOnButNotWhileTheCameraIsEdited)
{
    QSignalSpy requests(&view, &Viewport3D::libraryItemPlaceRequested);
    QSignalSpy failed(&view, &Viewport3D::dropFailed);
    // Split at the newline this gives "lib-1" and "row-7", the two arguments of the request.
    const auto place = mime(kPlace, "lib-1\nrow-7");
    ASSERT_TRUE(enter(*place));
    EXPECT_FALSE(view.gestures().drop->state().dragActive) << "a library row has no live ghost";
    ASSERT_TRUE(drop(*place));
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests[0][0].toString(), QStringLiteral("lib-1"));
    EXPECT_EQ(requests[0][1].toString(), QStringLiteral("row-7"));

    // Nothing stands before the newline, so the library id is empty. The drop is still accepted,
    // but no request goes out and the count stays at 1.
    const auto broken = mime(kPlace, "\nrow-7");
    ASSERT_TRUE(enter(*broken));
    ASSERT_TRUE(drop(*broken));
    EXPECT_EQ(requests.count(), 1);

    Asset *asset = symbol();
    // Making the symbol may have left undo steps. With the stack empty, the whole list can be
    // compared with the one step the drop adds.
    doc.clearUndos();
    const auto data = mime(kSymbol, asset->id().toString().toUtf8());
    ASSERT_TRUE(enter(*data));
    ASSERT_TRUE(drop(*data));
    ASSERT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Place Asset")});
    // The placed actor is the newest object, so it is last in the document's list.
    auto *actor = qobject_cast<Actor *>(doc.objects().back().get());
    ASSERT_NE(actor, nullptr);
    EXPECT_NEAR(actor->location().z, 0, 1e-3);
    EXPECT_EQ(failed.count(), 0);

    // While the camera is edited both payloads are still accepted but have no effect: the undo
    // stack keeps its one step and the request count stays at 1. Acceptance alone therefore does
    // not show that something was placed.
    view.setCameraEditMode(true);
    ASSERT_TRUE(enter(*data));
    EXPECT_TRUE(drop(*data));
    EXPECT_TRUE(enter(*place));
    EXPECT_TRUE(drop(*place));
    EXPECT_EQ(doc.undoStackNames().size(), 1);
    EXPECT_EQ(requests.count(), 1);
    view.setCameraEditMode(false);
}
