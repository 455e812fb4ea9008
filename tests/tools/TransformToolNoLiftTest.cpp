/*
 * Runs one left-button drag with VRO_NO_PREVIEW_LIFT set and checks that the rectangle's location
 * is written on each move instead of only at release. The drag must still end in a "Move" undo
 * step, while the four preview and bulk render signals stay silent.
 */
#include "tools/MoveNudgeTool.h"

#include "tests/tools/ToolTestSupport.h"

#include <QSignalSpy>

using namespace VRO;
using namespace VRO::testing;

namespace {

class TransformToolNoLiftTest : public ToolTestBase
{
};

} // namespace

// The switch is read once per process, at the first gesture: this suite
// runs alone in its own program.
TEST_F(TransformToolNoLiftTest, TheEnvironmentSwitchLiftsNothing)
{
    qputenv("VRO_NO_PREVIEW_LIFT", "1");
    RectangleObject *a = nullptr;
    setUpStep([&] { a = rect({0, 0, 0}); });
    MoveNudgeTool tool;
    QSignalSpy began(&tool, &TransformTool::previewLiftBegan);
    QSignalSpy ended(&tool, &TransformTool::previewLiftEnded);
    QSignalSpy suppress(&tool, &TransformTool::bulkRenderSuppress);
    QSignalSpy bulk(&tool, &TransformTool::bulkRenderTransform);
    tool.setSelection({a});
    mouse(tool, QEvent::MouseButtonPress, Qt::LeftButton, {0, 0}, {0, 0}, &doc);
    // The second point is the one the object follows: the location becomes 250 here and 300 at
    // release, while the first point reads 20 both times.
    mouse(tool, QEvent::MouseMove, Qt::LeftButton, {20, 0}, {250, 0}, &doc);
    EXPECT_FALSE(tool.liftActive);
    EXPECT_EQ(a->location(), glm::dvec3(250, 0, 0)) << "every move is written at once";
    mouse(tool, QEvent::MouseButtonRelease, Qt::LeftButton, {20, 0}, {300, 0}, &doc);
    EXPECT_EQ(a->location(), glm::dvec3(300, 0, 0));
    // Counts cannot be negative, so a sum of zero proves that none of the four signals was
    // emitted.
    EXPECT_EQ(began.count() + ended.count() + suppress.count() + bulk.count(), 0);
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Move"));
}
