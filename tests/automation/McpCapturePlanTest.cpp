/*
 * Feeds capture options to the planner and checks the picture size, frame and area it settles on,
 * or the message it refuses with; no picture is taken. The first two tests run tables of cases
 * through planCapture, first without a document and then with one whose objects are found by id. A
 * refused case is checked for its message alone, since its plan is not looked at. The last test
 * covers the camera helpers for 3D: the named view directions, and the target and distance that
 * bring a box into view.
 */
#include "automation/McpCapturePlan.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/SceneObject2D.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

using namespace VRO;
using mcp::CapturePlan;

namespace {

// An object whose bounds are whatever rect holds at the moment, so a test can set them after the
// document has taken the object over.
class Box : public SceneObject2D
{
public:
    QString typeName() const override { return QStringLiteral("PlanBox"); }
    QRectF worldBounds() const override { return rect; }
    QRectF rect;
};

// Text that does not parse gives an empty object, so a slip in a case's options would be planned
// as if no options were given.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

TEST(McpCapturePlan, SizesFramesAndRectangles)
{
    struct Case
    {
        const char *name;
        const char *view;
        const char *options;
        const char *error; // empty: planned
        QSize size;
        const char *frame;
        QRectF rect; // null: no explicit rectangle
    };
    // Whole sizes are clamped to 16 to 4096, while 100.5 or a string falls back to the default.
    // The expected rectangles have ten units to the millimetre, y turned over and a margin of 4%
    // of the longer side: [100,50,0,0] spans x 0 to 1000 and y -500 to 0, and 40 more on each side
    // gives (-40, -540, 1080, 580). A line is accepted because the margin gives it width, but a
    // point is refused. From -1e308 to 1e308 is wider than a double can hold, and is refused as
    // well.
    const Case cases[] = {
        {"defaults", "2d", "{}", "", {1280, 960}, "scene", {}},
        {"clamped", "2d", R"({"width":10,"height":9000})", "", {16, 4096}, "scene", {}},
        {"not whole", "2d", R"({"width":100.5,"height":"300"})", "", {1280, 960}, "scene", {}},
        {"huge", "2d", R"({"width":1e300,"height":-1e300})", "", {4096, 16}, "scene", {}},
        {"frame case", "2d", R"({"frame":"Selection"})", "", {1280, 960}, "scene", {}},
        {"frame view", "sheet", R"({"frame":"view"})", "", {1280, 960}, "view", {}},
        {"rect swapped", "2d", R"({"frame":"rect","rect":[100,50,0,0]})", "", {1280, 960}, "rect",
         QRectF(-40, -540, 1080, 580)},
        {"vertical line", "2d", R"({"frame":"rect","rect":[0,0,0,10]})", "", {1280, 960}, "rect",
         QRectF(-4, -104, 8, 108)},
        {"point", "2d", R"({"frame":"rect","rect":[5,5,5,5]})", "rect has no size.", {}, "", {}},
        {"three numbers", "2d", R"({"frame":"rect","rect":[1,2,3]})",
         "frame=rect needs rect=[xmin, ymin, xmax, ymax] in mm.", {}, "", {}},
        {"rect not array", "sheet", R"({"frame":"rect","rect":"0,0,1,1"})",
         "frame=rect needs rect=[xmin, ymin, xmax, ymax] in mm.", {}, "", {}},
        {"text elements count as 0", "2d", R"({"frame":"rect","rect":["a",0,10,10]})", "", {1280, 960}, "rect",
         QRectF(-4, -104, 108, 108)},
        {"beyond any scene", "2d", R"({"frame":"rect","rect":[-1e308,0,1e308,1]})", "rect has no size.", {}, "", {}},
        {"rect without frame", "2d", R"({"rect":[0,0,1,1]})", "", {1280, 960}, "scene", {}},
    };
    for (const Case &c : cases) {
        CapturePlan plan;
        QString error;
        const bool ok = mcp::planCapture(QString::fromLatin1(c.view), json(c.options), nullptr, &plan, &error);
        EXPECT_EQ(error.toStdString(), c.error) << c.name;
        // Success and an empty message must go together: a refusal always has to say why.
        EXPECT_EQ(ok, *c.error == '\0') << c.name;
        if (!ok)
            continue;
        EXPECT_EQ(plan.size, c.size) << c.name;
        EXPECT_EQ(plan.frame.toStdString(), c.frame) << c.name;
        EXPECT_EQ(plan.explicitRect.has_value(), !c.rect.isNull()) << c.name;
        // The expectation above does not end the test when it fails, so the optional is tested
        // again before it is read.
        if (plan.explicitRect && !c.rect.isNull()) {
            EXPECT_EQ(*plan.explicitRect, c.rect) << c.name;
        }
    }
}

TEST(McpCapturePlan, ObjectsFrameByIdInEveryView)
{
    registerDocumentTypes();
    Document document;
    // The document owns the box; the raw pointer serves only to fill it in, and the cast holds
    // because a Box was just passed. Height comes from the location's z, while the bounds come
    // from rect alone. The id is returned as text, the form the options carry.
    auto add = [&document](const QRectF &rect, double z) {
        auto *box = static_cast<Box *>(document.addObject(std::make_unique<Box>()));
        box->rect = rect;
        box->setLocation(glm::dvec3(0.0, 0.0, z));
        return box->id().toString();
    };
    // The first two boxes lie apart: together they cover x 0 to 2100 and y 0 to 500, with heights
    // from -10 to 30. The third has no width and so no area.
    const QString wide = add(QRectF(0, 0, 1000, 500), 30.0);
    const QString other = add(QRectF(2000, 0, 100, 100), -10.0);
    const QString flat = add(QRectF(0, 0, 0, 200), 5.0);
    const QString missing = UniqueId().toString(); // fresh, in no document
    struct Case
    {
        const char *name;
        const char *view;
        QJsonObject options;
        const char *error;
        QRectF rect;     // explicit rectangle expected (null: none)
        bool objectBox;
    };
    // An unknown id is skipped as long as another one is found. Entries that are no ids, an empty
    // list and a bare string in place of a list all end in the same message as ids that match
    // nothing. An explicit rect goes before the objects.
    const Case cases[] = {
        {"2d frames the padded union", "2d", {{"objects", QJsonArray{wide, other, missing}}}, "",
         mcp::paddedRect(QRectF(0, 0, 2100, 500)), false},
        {"3d keeps the box", "3d", {{"objects", QJsonArray{wide, other}}}, "", QRectF(), true},
        {"rect wins", "sheet", {{"frame", "rect"}, {"rect", QJsonArray{0, 0, 10, 10}}, {"objects", QJsonArray{wide}}},
         "", QRectF(-4, -104, 108, 108), false},
        {"none found", "2d", {{"objects", QJsonArray{missing, 5, "junk"}}}, "None of the given object ids were found.",
         QRectF(), false},
        {"empty list", "2d", {{"objects", QJsonArray()}}, "None of the given object ids were found.", QRectF(), false},
        {"not a list", "2d", {{"objects", wide}}, "None of the given object ids were found.", QRectF(), false},
        {"no area", "2d", {{"objects", QJsonArray{missing, flat}}}, "The given objects have no area to frame.", QRectF(),
         false},
    };
    for (const Case &c : cases) {
        CapturePlan plan;
        QString error;
        const bool ok = mcp::planCapture(QString::fromLatin1(c.view), c.options, &document, &plan, &error);
        EXPECT_EQ(error.toStdString(), c.error) << c.name;
        if (!ok)
            continue;
        EXPECT_EQ(plan.objectBox, c.objectBox) << c.name;
        EXPECT_EQ(plan.explicitRect.has_value(), !c.rect.isNull()) << c.name;
        if (plan.explicitRect && !c.rect.isNull()) {
            EXPECT_EQ(*plan.explicitRect, c.rect) << c.name;
        }
        // The 3D plan keeps the union without a margin, unlike the 2D case, and adds the height
        // range: -10 from the second box and 30 from the first.
        if (c.objectBox) {
            EXPECT_EQ(plan.objectsRect, QRectF(0, 0, 2100, 500));
            EXPECT_DOUBLE_EQ(plan.zmin, -10.0);
            EXPECT_DOUBLE_EQ(plan.zmax, 30.0);
        }
    }
    // Without a document the ids are not read.
    CapturePlan plan;
    // With a document, a list holding no known id is refused; here the plan succeeds. The message
    // pointer may be null in this call.
    EXPECT_TRUE(mcp::planCapture("2d", QJsonObject{{"objects", QJsonArray{missing}}}, nullptr, &plan, nullptr));
}

TEST(McpCapturePlan, StandardViewsAndBoxFraming)
{
    struct View
    {
        const char *name;
        bool known;
        double yaw;
        double pitch;
    };
    // Names match in any case but are not trimmed, so "top " is unknown. Top and bottom stop just
    // short of vertical, and the Iso pitch is the arctangent of 1 / sqrt(2), about 35.264 degrees.
    const View views[] = {
        {"top", true, 0, -89.99},     {"TOP", true, 0, -89.99},   {"bottom", true, 0, 89.99},
        {"front", true, 0, 0},        {"back", true, 180, 0},     {"right", true, 90, 0},
        {"left", true, -90, 0},       {"Iso", true, 45, -35.26439}, {"diagonal", false, 1, 2},
        {"", false, 1, 2},            {"top ", false, 1, 2},
    };
    for (const View &v : views) {
        // Unknown names must leave both outputs alone. They start at 1 and 2, the values the
        // unknown rows expect, so a stray write would show.
        double yaw = 1;
        double pitch = 2;
        EXPECT_EQ(mcp::standardView(QString::fromLatin1(v.name), &yaw, &pitch), v.known) << v.name;
        EXPECT_NEAR(yaw, v.yaw, 1e-5) << v.name;
        EXPECT_NEAR(pitch, v.pitch, 1e-5) << v.name;
    }
    // The midpoint, and 2.4 times half the diagonal, never closer than 2.4.
    mcp::Framing3D framing = mcp::framedBox(QVector3D(0, 0, 0), QVector3D(300, 0, 400));
    // The box measures 300 by 400, so its diagonal is 500 and half of that is 250, which puts the
    // camera 600 away.
    EXPECT_EQ(framing.target, QVector3D(150, 0, 200));
    EXPECT_DOUBLE_EQ(framing.distance, 2.4 * 250);
    // A box shrunk to a point has no diagonal, so only the lower limit keeps the camera off the
    // target.
    framing = mcp::framedBox(QVector3D(5, 5, 5), QVector3D(5, 5, 5));
    EXPECT_EQ(framing.target, QVector3D(5, 5, 5));
    EXPECT_DOUBLE_EQ(framing.distance, 2.4);
    // The factor alone would give 0.2 * 2.4 = 0.48, which is raised to the limit.
    EXPECT_DOUBLE_EQ(mcp::framingDistance(0.2), 2.4);
}
