// Where the transform gizmo stands over a selection, on its own: the
// selection's scene objects and the model boxes, no view.
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "view3d/GizmoPose.h"

#include <gtest/gtest.h>

#include <QMatrix3x3>

#include <cmath>
#include <numbers>

using namespace VRO;

namespace {

void expectNear(const glm::dvec3 &got, const glm::dvec3 &want, double tolerance = 1e-9)
{
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(got[a], want[a], tolerance) << "axis " << a;
}

QList<QPointer<DocumentObject>> held(std::initializer_list<DocumentObject *> objects)
{
    QList<QPointer<DocumentObject>> out;
    for (DocumentObject *o : objects)
        out.append(o);
    return out;
}

struct Plan
{
    RectangleObject *rect(const QRectF &r, double z, double height = 0.0)
    {
        auto *o = doc.addObject<RectangleObject>();
        o->setCorner1({r.left(), r.top(), 0});
        o->setCorner2({r.right(), r.bottom(), 0});
        o->setLocation(o->location() + glm::dvec3(0, 0, z));
        o->setExtrudeHeight(height);
        return o;
    }
    Document doc;
};

TEST(GizmoPose, StandsOverTheSelectionTurnedAsItsFirstObject)
{
    Plan p;
    RectangleObject *a = p.rect({0, 0, 1000, 1000}, 0, 400);
    RectangleObject *b = p.rect({3000, 0, 1000, 1000}, 600, 200);
    auto *point = p.doc.addObject<RectangleObject>();
    point->setLocation({7000, 8000, 90});
    const MeshPickBox box{point->id(), {6900, 7900, 0}, {7100, 8100, 300}, {7000, 8000, 150}};

    EXPECT_FALSE(placeGizmo({}, {}).visible) << "nothing selected";
    {
        QList<QPointer<DocumentObject>> gone = held({nullptr, p.rect({0, 0, 10, 10}, 0)});
        p.doc.removeObject(gone.last()->id());
        EXPECT_FALSE(placeGizmo(gone, {}).visible) << "what was selected is gone";
    }

    const GizmoPose one = placeGizmo(held({a}), {});
    ASSERT_TRUE(one.visible);
    expectNear(one.centerDoc, a->worldTransform().location);
    expectNear(one.axisU, {1, 0, 0});
    expectNear(one.axisN, {0, 0, 1});

    // Several: the middle of their plan bounds at the mean of their middles.
    const GizmoPose two = placeGizmo(held({a, b}), {});
    ASSERT_TRUE(two.visible);
    EXPECT_NEAR(two.centerDoc.x, 2000.0, 1e-9);
    EXPECT_NEAR(two.centerDoc.y, 500.0, 1e-9);
    EXPECT_NEAR(two.centerDoc.z, ((0 + 200) + (600 + 100)) / 2.0, 1e-9);

    // An object without an extent stands at its model's box, or its own place.
    EXPECT_TRUE(point->worldBounds().isEmpty());
    expectNear(placeGizmo(held({point}), {box}).centerDoc, {7000, 8000, 150});
    expectNear(placeGizmo(held({point}), {}).centerDoc, {7000, 8000, 90});

    // Turned a quarter about z: u is the document's y, and the scene's frame
    // turns the baked x onto u.
    a->setRotation({0, 0, std::numbers::pi / 2});
    const GizmoPose turned = placeGizmo(held({a, b}), {});
    expectNear(turned.axisU, {0, 1, 0}, 1e-12);
    expectNear(turned.axisV, {-1, 0, 0}, 1e-12);
    const QVector3D bakedU = turned.frame.rotatedVector(QVector3D(1, 0, 0));
    EXPECT_NEAR(bakedU.x(), 0.0, 1e-6);
    EXPECT_NEAR(bakedU.z(), 1.0, 1e-6) << "document y is baked z";
}

} // namespace
