#include "tools/VertexEditTool.h"

#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/PolylineObject.h"

#include "tests/tools/ToolTestSupport.h"

#include <QMouseEvent>

#include <functional>

using namespace VRO;
using namespace VRO::testing;

namespace {

bool at(VertexEditTool &tool, QEvent::Type type, QPointF p, Document *doc, Qt::MouseButton b = Qt::LeftButton)
{
    if (type == QEvent::MouseButtonDblClick) {
        QMouseEvent e(type, p, p, b, b, {});
        return tool.mouseDoubleClickEvent(&e, p, doc);
    }
    return mouse(tool, type, b, p, p, doc);
}

class VertexEditToolTest : public ToolTestBase
{
protected:
    void SetUp() override
    {
        SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
        setUpStep([&] {
            a = doc.addObject<PolylineObject>();
            a->setPoints({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}});
            b = doc.addObject<PolylineObject>();
            b->setPoints({{0, 200, 0}, {100, 200, 0}, {200, 300, 0}});
        });
        aId = a->id();
        bId = b->id();
        tool.activate(&doc);
        tool.setSelection({a, b});
    }

    std::vector<glm::dvec3> pointsOf(const UniqueId &id) { return byId<PolylineObject>(id)->points(); }

    PolylineObject *a = nullptr;
    PolylineObject *b = nullptr;
    UniqueId aId, bId;
    VertexEditTool tool;
};

} // namespace

TEST_F(VertexEditToolTest, EveryGestureIsOneNamedStepOnAnySelectedShape)
{
    struct Case
    {
        const char *name;
        const char *step;
        std::function<void()> gesture;
        bool onB;
        std::vector<glm::dvec3> points;
    };
    const Case cases[] = {
        {"vertex of the second shape", "Edit Vertex",
         [&] {
             at(tool, QEvent::MouseButtonPress, {101, 199}, &doc);
             at(tool, QEvent::MouseMove, {131, 179}, &doc);
             at(tool, QEvent::MouseButtonRelease, {131, 179}, &doc);
         },
         true, {{0, 200, 0}, {130, 180, 0}, {200, 300, 0}}},
        {"edge 10 px along stays on its normal", "Offset Edge",
         [&] {
             at(tool, QEvent::MouseButtonPress, {50, 0}, &doc);
             at(tool, QEvent::MouseMove, {60, 40}, &doc);
             at(tool, QEvent::MouseButtonRelease, {60, 40}, &doc);
         },
         false, {{0, 40, 0}, {100, 40, 0}, {100, 100, 0}}},
        {"edge 10.5 px along follows the pointer", "Offset Edge",
         [&] {
             at(tool, QEvent::MouseButtonPress, {50, 0}, &doc);
             at(tool, QEvent::MouseMove, {60.5, 40}, &doc);
             at(tool, QEvent::MouseButtonRelease, {60.5, 40}, &doc);
         },
         false, {{10.5, 40, 0}, {110.5, 40, 0}, {100, 100, 0}}},
        {"typed displacement waits for Enter", "Edit Vertex",
         [&] {
             at(tool, QEvent::MouseButtonPress, {100, 100}, &doc);
             at(tool, QEvent::MouseMove, {150, 150}, &doc);
             typeText(tool, QStringLiteral("1,2"), &doc);
             at(tool, QEvent::MouseButtonRelease, {150, 150}, &doc);
             EXPECT_TRUE(tool.awaitingTypedConfirm);
             EXPECT_TRUE(key(tool, Qt::Key_Return, &doc));
         },
         false, {{0, 0, 0}, {100, 0, 0}, {110, 80, 0}}},
        {"double click on an edge inserts", "Insert Vertex",
         [&] { EXPECT_TRUE(at(tool, QEvent::MouseButtonDblClick, {30, 0}, &doc)); }, false,
         {{0, 0, 0}, {30, 0, 0}, {100, 0, 0}, {100, 100, 0}}},
        {"Delete removes the current vertex", "Remove Vertex",
         [&] {
             at(tool, QEvent::MouseButtonPress, {100, 0}, &doc);
             at(tool, QEvent::MouseButtonRelease, {100, 0}, &doc);
             EXPECT_TRUE(key(tool, Qt::Key_Delete, &doc));
         },
         false, {{0, 0, 0}, {100, 100, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tool.setSelection({byId<PolylineObject>(aId), byId<PolylineObject>(bId)});
        expectStep(c.step, c.gesture);
        EXPECT_EQ(tool.gesture, VertexEditTool::Idle) << "a new press is needed for the next edit";
        EXPECT_EQ(pointsOf(c.onB ? bId : aId), c.points);
        doc.undo();
    }
}

TEST_F(VertexEditToolTest, NothingChangesForCancelsAndVertexDoubleClicks)
{
    struct Case
    {
        const char *name;
        std::function<void()> gesture;
    };
    const Case cases[] = {
        {"Escape mid-drag",
         [&] {
             at(tool, QEvent::MouseButtonPress, {100, 0}, &doc);
             at(tool, QEvent::MouseMove, {170, 30}, &doc);
             EXPECT_TRUE(key(tool, Qt::Key_Escape, &doc));
         }},
        {"right click mid-drag",
         [&] {
             at(tool, QEvent::MouseButtonPress, {50, 0}, &doc);
             at(tool, QEvent::MouseMove, {80, 90}, &doc);
             EXPECT_TRUE(at(tool, QEvent::MouseButtonPress, {80, 90}, &doc, Qt::RightButton));
         }},
        {"double click on a vertex", [&] { EXPECT_TRUE(at(tool, QEvent::MouseButtonDblClick, {100, 0}, &doc)); }},
        {"press away from every handle",
         [&] { EXPECT_FALSE(at(tool, QEvent::MouseButtonPress, {500, 500}, &doc)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectStep(nullptr, c.gesture);
        EXPECT_EQ(tool.gesture, VertexEditTool::Idle);
    }
}

TEST_F(VertexEditToolTest, EqualDistancesGoToTheLaterShape)
{
    // b's first vertex coincides with a point of a made equal to it.
    setUpStep([&] { a->setPoints({{0, 0, 0}, {0, 200, 0}}); });
    tool.setSelection({a, b});
    SceneObject2D *object = nullptr;
    int handle = -1;
    ASSERT_TRUE(tool.hitTestVertex({0, 200}, &object, &handle));
    EXPECT_EQ(object, b);
    EXPECT_EQ(handle, 0);
}
