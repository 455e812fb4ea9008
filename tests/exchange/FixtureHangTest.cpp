#include "ExchangeTestSupport.h"

#include "scene/data/RigTestFixtures.h"
#include "scene/data/SceneObjectFixtures.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentStore.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <limits>

using namespace VRO;
using VRO::testing::drawnTop;
using Fixture = GdtfImporter::GdtfFixture;

namespace {

double worldHeight(const SceneObject *object)
{
    return object->worldMatrix()[3].z;
}

GdtfImporter::GeoPart box(const char *name, int parent, double z, double height, bool axis = false)
{
    GdtfImporter::GeoPart p;
    p.name = QString::fromLatin1(name);
    p.parent = parent;
    p.isAxis = axis;
    p.primitiveType = QStringLiteral("Cube");
    p.length = 0.2;
    p.width = 0.3;
    p.height = height;
    p.local[11] = z;
    return p;
}

// A moving head of boxes hung by its yoke: its base's top is its origin.
Fixture headHungByItsTop()
{
    Fixture f;
    f.ok = true;
    f.manufacturer = QStringLiteral("Maker");
    f.name = f.longName = QStringLiteral("Box Head");
    f.parts = {box("Base", -1, -0.05, 0.1), box("Yoke", 0, -0.1, 0.1, true), box("Head", 1, -0.15, 0.2, true)};
    return f;
}

class FixtureHangTest : public VRO::testing::SceneFixture
{
protected:
    LightingDevice *build(const Fixture &f, const QPointF &at)
    {
        doc->openTransaction(QStringLiteral("Place Fixture"));
        const auto r =
            GdtfLibraryImporter::buildFixtureInDocument(doc.get(), f, at, &store, true, nullptr, nullptr, -1);
        doc->commitTransaction();
        return r.device;
    }

    Fixture parsed(const char *name)
    {
        Fixture f = GdtfImporter::parse(vro_test::gdtfFixture(name), nullptr, true);
        EXPECT_TRUE(f.ok) << name << f.error.toStdString();
        return f;
    }

    DocumentAssetStore store;
};

// Hangs the device on the snapped chord with the chord's height, as a
// placement over a truss does.
void hangWithHeight(Document *d, LightingDevice *device, const ChordSnap &snap)
{
    d->openTransaction(QStringLiteral("Place Fixture"));
    attachToChord(device, snap, d, true);
    d->commitTransaction();
}

RigDropTarget dropOn(const ChordSnap &snap)
{
    RigDropTarget target;
    target.targetId = snap.memberId;
    target.point = snap.point;
    target.localPoint = snap.localPoint;
    return target;
}

// The ways a fixture comes to hang on a chord: a placement over the truss
// (the tool's commit, the library's drop, the hanging operation with its
// height), its hanging point moved onto the chord (the operation that hangs
// it at a point), and a drag of an already hung fixture along the chord
// with the select tool, preview first.
using HangWay = std::function<void(Document *, LightingDevice *, const ChordSnap &)>;
struct Way
{
    const char *name;
    HangWay hang;
};

const Way kWays[] = {
    {"placed on the chord", hangWithHeight},
    {"hanging point moved onto the chord",
     [](Document *d, LightingDevice *device, const ChordSnap &snap) {
         d->openTransaction(QStringLiteral("Hang on Truss"));
         device->moveRigConnectionPoint(0, dropOn(snap), true);
         d->commitTransaction();
     }},
    {"dragged along the chord",
     [](Document *d, LightingDevice *device, const ChordSnap &snap) {
         const std::optional<ChordSnap> start = chordSnapAt(
             qobject_cast<RigMemberObject *>(d->objectById(snap.memberId)), 0.2, RigMemberObject::Bottom, -1);
         ASSERT_TRUE(start);
         d->openTransaction(QStringLiteral("Move"));
         device->setLocation({start->point.x, start->point.y, device->location().z});
         d->commitTransaction();
         hangWithHeight(d, device, *start);
         RigDropTarget target = dropOn(snap);
         target.chord = snap;
         d->openTransaction(QStringLiteral("Move"));
         device->moveRigConnectionPoint(0, target, false);
         device->moveRigConnectionPoint(0, target, true);
         d->commitTransaction();
     }},
};

struct Member
{
    const char *name;
    std::function<RigMemberObject *(Document *)> make;
};

const Member kMembers[] = {
    {"square truss", [](Document *d) { return VRO::testing::makeTruss(d, QStringLiteral("Square"), 40000,
                                                                       {0, 0, 60000}); }},
    {"pipe", [](Document *d) { return VRO::testing::makePipe(d, 40000, 483, {0, 5000, 50000}); }},
};

} // namespace

// A bar whose origin is its middle (the 16-cell pixel bar, 50 mm deep, like
// the tube) hangs under the chord, its top against the tube's underside,
// however it is hung; before, its origin went onto the chord's centre line
// and the whole bar lay inside the tube.
TEST_F(FixtureHangTest, ABarWhoseOriginIsItsMiddleHangsUnderTheTube)
{
    const Fixture bar = parsed("pixelbar.gdtf");
    for (const Member &m : kMembers) {
        for (const Way &way : kWays) {
            SCOPED_TRACE(std::string(m.name) + ", " + way.name);
            RigMemberObject *member = m.make(doc.get());
            const std::optional<ChordSnap> snap = chordSnapAt(member, 0.6, RigMemberObject::Bottom, -1);
            ASSERT_TRUE(snap);
            LightingDevice *device = build(bar, {snap->point.x, snap->point.y});
            ASSERT_NE(device, nullptr);
            const double reach = drawnTop(*device) - worldHeight(device);
            ASSERT_NEAR(reach, 250.0, 1e-6) << "the bar reaches 25 mm above its origin";

            way.hang(doc.get(), device, *snap);
            EXPECT_EQ(device->attachParentLink().linkedObject(), member);
            const double underside = snap->point.z - snap->radius;
            EXPECT_LE(drawnTop(*device), underside + 1e-6) << "the bar meets the tube";
            EXPECT_GE(drawnTop(*device), underside - 10.0) << "the bar hangs off the tube";
            const glm::dvec3 origin(device->worldMatrix()[3]);
            EXPECT_NEAR(origin.x, snap->point.x, 1e-6);
            EXPECT_NEAR(origin.y, snap->point.y, 1e-6);
            // The hanging connection still names the point on the chord.
            const std::vector<Connection *> hanging = hangingConnectionsOf(doc.get(), device);
            ASSERT_EQ(hanging.size(), 1u);
            EXPECT_NEAR(hanging.front()->toPoint().z, snap->localPoint.z, 1e-6);
        }
    }
}

// Fixtures whose hanging point is their top keep their origin on the
// chord's centre line exactly: a head of boxes hung by its yoke, and a
// moving head of stored models, whatever way it is hung.
TEST_F(FixtureHangTest, AFixtureHungByItsTopKeepsItsOriginOnTheChord)
{
    const struct
    {
        const char *name;
        Fixture fixture;
    } kinds[] = {{"head of boxes", headHungByItsTop()}, {"head of models", parsed("head.gdtf")}};
    for (const auto &kind : kinds) {
        for (const Member &m : kMembers) {
            for (const Way &way : kWays) {
                SCOPED_TRACE(std::string(kind.name) + ", " + m.name + ", " + way.name);
                RigMemberObject *member = m.make(doc.get());
                const std::optional<ChordSnap> snap = chordSnapAt(member, 0.6, RigMemberObject::Bottom, -1);
                ASSERT_TRUE(snap);
                LightingDevice *device = build(kind.fixture, {snap->point.x, snap->point.y});
                ASSERT_NE(device, nullptr);
                way.hang(doc.get(), device, *snap);
                EXPECT_EQ(device->attachParentLink().linkedObject(), member);
                EXPECT_NEAR(worldHeight(device), snap->point.z, 1e-9);
            }
        }
    }
    // The boxes really do meet at the head's origin.
    LightingDevice *alone = build(headHungByItsTop(), {0, -90000});
    ASSERT_NE(alone, nullptr);
    EXPECT_NEAR(drawnTop(*alone), worldHeight(alone), 1e-9);
}

// The library placement hangs a fixture dropped over a chord: the bar goes
// under the tube, the moving head keeps its origin on the centre line.
TEST_F(FixtureHangTest, APlacementOverAChordHangsTheBarUnderTheTube)
{
    RigMemberObject *truss = VRO::testing::makeTruss(doc.get(), QStringLiteral("Square"), 40000, {0, 0, 60000});
    const std::optional<ChordSnap> snap = chordSnapAt(truss, 0.3, RigMemberObject::Bottom, -1);
    ASSERT_TRUE(snap);
    const struct
    {
        const char *file;
        double top;
        double origin;
    } cases[] = {
        {"pixelbar.gdtf", snap->point.z - snap->radius, snap->point.z - snap->radius - 250.0},
        {"head.gdtf", std::numeric_limits<double>::quiet_NaN(), snap->point.z},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        Asset *resource = GdtfLibraryImporter::ensureDocumentResource(doc.get(), vro_test::gdtfFixture(c.file),
                                                                      QString::fromLatin1(c.file), &store, nullptr);
        ASSERT_NE(resource, nullptr);
        doc->openTransaction(QStringLiteral("Place Fixture"));
        LightingDevice *device = GdtfLibraryImporter::placeFixtureHanging(
            doc.get(), resource, {snap->point.x + 100, snap->point.y + 200, 0}, &store);
        doc->commitTransaction();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->attachParentLink().linkedObject(), truss);
        EXPECT_NEAR(worldHeight(device), c.origin, 1e-6);
        if (!std::isnan(c.top))
            EXPECT_NEAR(drawnTop(*device), c.top, 1e-6);
    }
}

// A drawing keeps its fixtures where it stored them: a bar hung under the
// tube and one an older drawing left on the chord's centre line both read
// back at their heights.
TEST_F(FixtureHangTest, HungBarsReadBackWhereTheyWereSaved)
{
    const Fixture bar = parsed("pixelbar.gdtf");
    RigMemberObject *truss = VRO::testing::makeTruss(doc.get(), QStringLiteral("Square"), 40000, {0, 0, 60000});
    const std::optional<ChordSnap> snap = chordSnapAt(truss, 0.5, RigMemberObject::Bottom, -1);
    ASSERT_TRUE(snap);
    LightingDevice *under = build(bar, {snap->point.x, snap->point.y});
    LightingDevice *inside = build(bar, {snap->point.x + 3000, snap->point.y});
    ASSERT_TRUE(under && inside);
    hangWithHeight(doc.get(), under, *snap);
    doc->openTransaction(QStringLiteral("Hang"));
    attachToChord(inside, *chordSnapAt(truss, 0.575, RigMemberObject::Bottom, -1), doc.get(), false);
    doc->commitTransaction();
    // Lifted onto the centre line, as hanging used to leave it.
    doc->openTransaction(QStringLiteral("Older drawing"));
    inside->setLocation(inside->location() + glm::dvec3(0.0, 0.0, snap->point.z - worldHeight(inside)));
    doc->commitTransaction();
    const double underHeight = worldHeight(under), insideHeight = worldHeight(inside);
    ASSERT_NEAR(insideHeight, snap->point.z, 1e-6);
    ASSERT_LT(underHeight, insideHeight - 400.0);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("rig.VRO"));
    {
        DocumentStore file;
        ASSERT_TRUE(file.create(path)) << file.lastError().toStdString();
        ASSERT_TRUE(file.save(doc.get())) << file.lastError().toStdString();
    }
    DocumentStore file;
    ASSERT_TRUE(file.open(path)) << file.lastError().toStdString();
    Document reread;
    ASSERT_TRUE(file.load(&reread, false, true)) << file.lastError().toStdString();
    const auto *underAgain = qobject_cast<LightingDevice *>(reread.objectById(under->id()));
    const auto *insideAgain = qobject_cast<LightingDevice *>(reread.objectById(inside->id()));
    ASSERT_TRUE(underAgain && insideAgain);
    EXPECT_NEAR(worldHeight(underAgain), underHeight, 1e-6);
    EXPECT_NEAR(worldHeight(insideAgain), insideHeight, 1e-6);
}
