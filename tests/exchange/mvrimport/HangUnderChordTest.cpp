// A bar whose origin is its middle hangs with its top under the chord's tube,
// whichever way it comes to hang there; a bar already hanging keeps its
// height through every way that copies, reads or undoes it.

#include "tests/exchange/mvrimport/MvrImportTestSupport.h"
#include "tests/scene/data/RigTestFixtures.h"

#include "ops/RiggingOps.h"
#include "ops/TransformOps.h"
#include "scene/data/document/SceneClipboard.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "storage/DocumentStore.h"

#include <functional>

using namespace VRO;
using namespace vro_test;

namespace {

// A pixel bar (25 mm above and below its origin) read from a file, standing
// on the floor under the bottom chord of a square truss 6 m up.
struct BarUnderTruss
{
    MvrDrawing drawing;
    RigMemberObject *truss = nullptr;
    LightingDevice *bar = nullptr;
    ChordSnap snap;

    BarUnderTruss()
    {
        MvrScene scene;
        MvrLayer layer;
        layer.name = QStringLiteral("Rig");
        MvrObject o = mvrObject(MvrObject::Fixture, 1, QStringLiteral("Bar"));
        o.matrix = at(0, 0, 0);
        o.gdtfSpec = QStringLiteral("pixelbar.gdtf");
        o.gdtfMode = QStringLiteral("RGB");
        layer.objects.push_back(o);
        scene.layers.append(layer);
        const ImportOutcome outcome =
            drawing.build(ScannedMvr(scene, {{"pixelbar.gdtf", gdtfFixture("pixelbar.gdtf"), false}}).input());
        EXPECT_TRUE(outcome.ok) << outcome.error.toStdString();
        const std::vector<LightingDevice *> bars = drawing.all<LightingDevice>("LightingDevice");
        EXPECT_EQ(bars.size(), 1u);
        Ops::TrussProfile profile;
        profile.name = QStringLiteral("Square");
        profile.shape = RigMesh::Square;
        profile.width = profile.height = 3000;
        truss = Ops::placeTruss(&drawing.doc, profile, 40000, std::nullopt, QPointF(0, 0), 60000, false, 0);
        EXPECT_NE(truss, nullptr);
        if (bars.empty() || !truss)
            return;
        bar = bars.front();
        const std::optional<ChordSnap> found = chordSnapAt(truss, 0.3, RigMemberObject::Bottom, -1);
        EXPECT_TRUE(found);
        if (found)
            snap = *found;
        step(QStringLiteral("Move"), [&] { bar->setLocation({snap.point.x, snap.point.y, 0.0}); });
    }

    void step(const QString &name, const std::function<void()> &edit)
    {
        drawing.doc.openTransaction(name);
        edit();
        drawing.doc.commitTransaction();
    }

    // Where the bar's origin goes: its top against the tube's underside.
    double hungHeight() const { return snap.point.z - snap.radius - 250.0; }
};

double height(const SceneObject *object)
{
    return object->worldMatrix()[3].z;
}

RigDropTarget dropOn(const ChordSnap &snap)
{
    RigDropTarget target;
    target.targetId = snap.memberId;
    target.point = snap.point;
    target.localPoint = snap.localPoint;
    target.chord = snap;
    return target;
}

// The ways a free bar comes to hang on the chord, each as its caller does it.
using HangWay = std::function<void(BarUnderTruss &)>;

void placedOnTheChord(BarUnderTruss &r)
{
    // The Lighting Device tool's commit in plan and in 3D, and a library
    // item dropped over the chord in either view.
    r.step(QStringLiteral("Place Fixture"), [&] { attachToChord(r.bar, r.snap, &r.drawing.doc, true); });
}

const struct
{
    const char *name;
    HangWay hang;
} kHangWays[] = {
    {"placed on the chord", placedOnTheChord},
    {"hung with its height by a script", [](BarUnderTruss &r) { Ops::hang(&r.drawing.doc, r.bar, r.snap, true); }},
    {"hung at a point of the chord", [](BarUnderTruss &r) { Ops::hangAt(&r.drawing.doc, r.bar, r.snap); }},
    {"dragged onto the chord",
     [](BarUnderTruss &r) {
         r.step(QStringLiteral("Move"), [&] {
             r.bar->moveRigConnectionPoint(0, dropOn(r.snap), false);
             EXPECT_NEAR(height(r.bar), r.hungHeight(), 1e-6) << "the drag's preview";
             r.bar->moveRigConnectionPoint(0, dropOn(r.snap), true);
         });
     }},
};

// The ways a hung bar is copied or read back, each giving the bar that
// results; it stands where the hung bar stood.
using CarryWay = std::function<const SceneObject *(BarUnderTruss &, MvrDrawing &)>;

const struct
{
    const char *name;
    CarryWay carry;
} kCarryWays[] = {
    {"a copy of a Duplicate Array along the truss",
     [](BarUnderTruss &r, MvrDrawing &) -> const SceneObject * {
         const QList<SceneObject *> copies =
             Ops::arrayLinear(&r.drawing.doc, {r.bar}, {2000.0, 0.0, 0.0}, 2);
         EXPECT_EQ(copies.size(), 2);
         if (copies.size() != 2)
             return nullptr;
         EXPECT_EQ(copies.back()->attachParentLink().linkedObject(), r.truss) << "the copy hangs on the truss";
         return copies.back();
     }},
    {"pasted in place",
     [](BarUnderTruss &r, MvrDrawing &) -> const SceneObject * {
         SceneClipboard::copy({r.bar});
         const QList<DocumentObject *> pasted = SceneClipboard::paste(&r.drawing.doc, SceneClipboard::InPlace);
         EXPECT_EQ(pasted.size(), 1);
         return pasted.isEmpty() ? nullptr : qobject_cast<const SceneObject *>(pasted.front());
     }},
    {"read back from our own file",
     [](BarUnderTruss &r, MvrDrawing &back) -> const SceneObject * {
         QTemporaryDir dir;
         const QString path = dir.filePath(QStringLiteral("rig.VRO"));
         {
             DocumentStore file;
             EXPECT_TRUE(file.create(path) && file.save(&r.drawing.doc)) << file.lastError().toStdString();
         }
         DocumentStore file;
         EXPECT_TRUE(file.open(path) && file.load(&back.doc, false, true)) << file.lastError().toStdString();
         return qobject_cast<const SceneObject *>(back.doc.objectById(r.bar->id()));
     }},
    {"read back from MVR",
     [](BarUnderTruss &r, MvrDrawing &back) -> const SceneObject * {
         EXPECT_TRUE(roundTrip(r.drawing, back));
         const std::vector<LightingDevice *> bars = back.all<LightingDevice>("LightingDevice");
         EXPECT_EQ(bars.size(), 1u);
         return bars.empty() ? nullptr : bars.front();
     }},
};

} // namespace

// Each way hangs the bar under the tube once: undo gives back the exact
// place it stood, redo the same hung one, and hanging it again leaves it
// there. Hanging a bar that already hangs once lifted it by the truss's own
// height, its height taken as one in the truss's frame.
TEST(HangUnderChord, EveryWayHangsTheBarUnderTheTubeOnce)
{
    for (const auto &way : kHangWays) {
        SCOPED_TRACE(way.name);
        BarUnderTruss r;
        ASSERT_TRUE(r.bar && r.truss);
        ASSERT_NEAR(VRO::testing::drawnTop(*r.bar) - height(r.bar), 250.0, 1e-6);
        const glm::dmat4 free = r.bar->worldMatrix();

        way.hang(r);
        EXPECT_EQ(r.bar->attachParentLink().linkedObject(), r.truss);
        EXPECT_NEAR(height(r.bar), r.hungHeight(), 1e-6);
        EXPECT_NEAR(VRO::testing::drawnTop(*r.bar), r.snap.point.z - r.snap.radius, 1e-6);
        const glm::dmat4 hung = r.bar->worldMatrix();
        const std::vector<Connection *> hanging = hangingConnectionsOf(&r.drawing.doc, r.bar);
        ASSERT_EQ(hanging.size(), 1u);
        EXPECT_NEAR(hanging.front()->toPoint().z, r.snap.localPoint.z, 1e-9) << "names the point on the chord";

        r.drawing.doc.undo();
        EXPECT_EQ(r.bar->worldMatrix(), free) << "undone";
        EXPECT_TRUE(hangingConnectionsOf(&r.drawing.doc, r.bar).empty());
        r.drawing.doc.redo();
        EXPECT_EQ(r.bar->worldMatrix(), hung) << "redone";

        way.hang(r);
        EXPECT_NEAR(height(r.bar), r.hungHeight(), 1e-6) << "hung again";
        EXPECT_EQ(hangingConnectionsOf(&r.drawing.doc, r.bar).size(), 1u);
    }
}

// A bar that hangs is not lowered again by what copies or reads it.
TEST(HangUnderChord, CopiesAndReadsKeepTheHungHeight)
{
    for (const auto &way : kCarryWays) {
        SCOPED_TRACE(way.name);
        BarUnderTruss r;
        ASSERT_TRUE(r.bar && r.truss);
        placedOnTheChord(r);
        ASSERT_NEAR(height(r.bar), r.hungHeight(), 1e-6);
        MvrDrawing back;
        const SceneObject *result = way.carry(r, back);
        ASSERT_NE(result, nullptr);
        EXPECT_NEAR(height(result), r.hungHeight(), 1e-6);
        EXPECT_NEAR(height(r.bar), r.hungHeight(), 1e-6) << "the source stays";
    }
}
