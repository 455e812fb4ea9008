// The grid and lighting rig of a 3D view, without a view or a scene: a bare
// geometry and a frame the test sets.
#include "view3d/ViewLook.h"

#include "settings/GridSettings.h"
#include "view3d/Environment3D.h"
#include "view3d/SceneGeometry3D.h"
#include "tests/support/WorkingPlaneGuard.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>
#include <vector>

using namespace VRO;

namespace {

// A ViewLook is joined to a bare geometry and a frame that the tests can alter, and the
// constructor shows it a first camera so that a grid stands before any check. The tests then
// change the camera, the frame or the shared Environment3D and watch the build count, the
// geometry's data and the signal. The look asks for its frame through a function that reads the
// member here, so a new value is seen at its next call. That function holds this object's address,
// so a Look must stay where it was made.
struct Look
{
    ViewLook::Frame frame{200000.0, QSize(400, 300), QPointF(0, 0), QColor(30, 30, 30)};
    SceneGeometry3D geometry;
    ViewLook look{[this] { return frame; }};
    // Scene units a pixel: the view is 0.828 times its distance high, so 82800 units over the
    // frame's 300 pixels give 276.
    double wpp = 0.828 * 100000 / 300;
    Look()
    {
        look.setGridGeometry(&geometry);
        look.updateForCamera(QVector3D(), 100000, wpp);
    }
};

TEST(ViewLook, TheGridIsBuiltAgainOnlyWhenTheCameraShowsAnotherOne)
{
    // The last step sets the height in the one shared Environment3D, which later tests would go on
    // seeing without this guard.
    test::WorkingPlaneGuard plane;
    ASSERT_TRUE(GridSettings::instance().isVisible());
    struct Step
    {
        const char *what;
        std::function<void(Look &, double step)> move;
        bool rebuilt;
    };
    const std::vector<Step> steps = {
        {"a pan within two cells", [](Look &l, double s) { l.look.updateForCamera({float(1.5 * s), 0, 0}, 100000, l.wpp); },
         false},
        {"a pan past two cells", [](Look &l, double s) { l.look.updateForCamera({float(2.5 * s), 0, 0}, 100000, l.wpp); },
         true},
        {"a dolly within three per cent",
         [](Look &l, double) { l.look.updateForCamera({}, 100000 * 1.02, l.wpp); }, false},
        {"a zoom past three per cent",
         [](Look &l, double) { l.look.updateForCamera({}, 100000 * 1.2, l.wpp * 1.2); }, true},
        {"a turn within a quarter degree", [](Look &l, double) { l.look.updatePlaneForCamera(0.1, 0.1); }, false},
        {"a turn past it", [](Look &l, double) { l.look.updatePlaneForCamera(-30, 20); }, true},
        {"a resized view",
         [](Look &l, double) {
             // Only the frame differs here: the camera passed next is the constructor's own, so
             // the rebuild can come from the view's size alone.
             l.frame.viewSize = QSize(800, 300);
             l.look.updateForCamera({}, 100000, l.wpp);
         },
         true},
        {"a changed rig", [](Look &, double) { Environment3D::instance()->setWorkingPlaneHeight(1234.0); }, true},
    };
    for (const Step &s : steps) {
        // Each step starts from a new Look, so its change is measured from the first camera and
        // small moves can't add up across the rows.
        Look l;
        ASSERT_TRUE(l.look.gridBuilt()) << s.what;
        ASSERT_TRUE(l.geometry.hasData()) << s.what;
        // Pans are given in cells of the grid actually built, so the rows hold whatever cell size
        // the look picks.
        const double step = l.look.gridStep();
        ASSERT_GT(step, 0) << s.what;
        const int builds = l.look.gridBuildCount();
        s.move(l, step);
        // The count must rise by exactly one, so a change that builds the grid twice fails as
        // well.
        EXPECT_EQ(l.look.gridBuildCount(), builds + (s.rebuilt ? 1 : 0)) << s.what;
    }
}

TEST(ViewLook, ASwitchedOffGridOrALostSceneLeavesNoGrid)
{
    Look l;
    ASSERT_TRUE(l.geometry.hasData());
    l.look.setGridEnabled(false);
    EXPECT_FALSE(l.look.gridBuilt());
    EXPECT_FALSE(l.geometry.hasData());
    l.look.setGridEnabled(true);
    EXPECT_TRUE(l.geometry.hasData());

    // Without its geometry the grid builds nothing, and a scene found again
    // gets one at the next build.
    l.look.setGridGeometry(nullptr);
    const int builds = l.look.gridBuildCount();
    l.look.rebuildGrid();
    EXPECT_EQ(l.look.gridBuildCount(), builds);
    SceneGeometry3D fresh;
    l.look.setGridGeometry(&fresh);
    l.look.rebuildGrid();
    EXPECT_TRUE(fresh.hasData());
}

TEST(ViewLook, TheWorkingPlaneTurnsToFaceTheViewAndTheSceneHearsOfTheRig)
{
    test::WorkingPlaneGuard plane;
    Environment3D::instance()->setWorkingPlaneAxis(Environment3D::XY);
    Environment3D::instance()->setWorkingPlaneHeight(0.0);
    Look l;
    // Made after the plane is reset and the Look is built, so it counts just the three changes
    // below: to XZ, back to XY, and the height to 777.
    QSignalSpy heard(&l.look, &ViewLook::environmentChanged);
    // Straight down the y axis the XZ plane faces the eye.
    l.look.setWorkPlaneForView(0.0, 0.0);
    EXPECT_EQ(l.look.workingPlaneAxis(), int(Environment3D::XZ));
    EXPECT_EQ(l.look.gridPlaneAxis(), int(Environment3D::XZ));
    l.look.setWorkPlaneForView(-90.0, 0.0);
    EXPECT_EQ(l.look.workingPlaneAxis(), int(Environment3D::XY));
    Environment3D::instance()->setWorkingPlaneHeight(777.0);
    EXPECT_DOUBLE_EQ(l.look.workingPlaneY(), 777.0);
    EXPECT_EQ(heard.count(), 3);
}

} // namespace
