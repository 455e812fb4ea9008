/*
 * Checks the duplicate-array engine, then the dialog and live preview built on it. Shape settings
 * in a Params value become one matrix per copy, and apply turns those into new objects in a single
 * undo step, recreating rig connections as it goes. The dialog fills the same Params from its
 * widgets, in the unit shown to the user, and writes ghosts for the current selection to a preview
 * store shared by the process. Because that store and the length unit outlive a test, the fixture
 * resets both. Counts in the linear and circular shapes include the original, so a count of 3
 * makes two copies.
 */
#include "tools/DuplicateArrayDialog.h"

#include "ops/RiggingOps.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/rig/RiggedLoad.h"
#include "tools/DuplicateArrayPreview.h"
#include "widgets/editors/Vec3Editor.h"

#include "tests/ops/OpsTestSupport.h"

#include "support/WaitUntil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaMethod>
#include <QTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <numbers>

using namespace VRO;
using namespace VRO::testing;

namespace {

constexpr double kPi = std::numbers::pi;
using Params = DuplicateArrayDialog::Params;

// The document and its step helpers come from the base. The preview store is a singleton, so
// ghosts left by one test would show up in the next unless cleared.
class DuplicateArrayTest : public OpsTest
{
protected:
    void SetUp() override { SceneUnits::instance()->setUnit(SceneUnits::Millimetres); }
    void TearDown() override { DuplicateArrayPreview::instance().clear(); }

    PointObject *point(const glm::dvec3 &at)
    {
        PointObject *p = nullptr;
        setUpStep([&] {
            p = doc.addObject<PointObject>();
            p->setLocation(at);
        });
        return p;
    }

    // The fourth component of 1 makes the matrix's translation count; with 0 the point would only
    // be turned and scaled.
    static glm::dvec3 placed(const glm::dmat4 &m, const glm::dvec3 &p) { return glm::dvec3(m * glm::dvec4(p, 1.0)); }
};

// Leaves the mode at its default, the linear shape, and the steps for scale and rotation at values
// that change nothing.
Params linear(int count, glm::dvec3 offset)
{
    Params p;
    p.count = count;
    p.offset = offset;
    return p;
}

} // namespace

// Polar offsets replace X and Y but keep the Z of the Cartesian offset. Radius 1000 at 90 degrees
// is (0, 1000), so copy 2 lies at (0, 2000, 100). This angle runs from +X towards +Y.
TEST_F(DuplicateArrayTest, CopyMatricesPlaceEveryShape)
{
    PointObject *source = point({0, 0, 0});
    Params polar = linear(3, {0, 0, 50});
    polar.polar = true;
    polar.radius = 1000;
    polar.angleDeg = 90;
    Params rect;
    rect.mode = 1;
    // 3 x 2 x 1 is six cells, one of which is the original, leaving five copies. Columns run
    // fastest, then rows, then stacks, and the expected positions rely on that order.
    rect.columns = 3;
    rect.rows = 2;
    rect.stacks = 1;
    rect.spacing = {100, 200, 0};
    Params stacked = rect;
    stacked.columns = 1;
    stacked.rows = 1;
    stacked.stacks = 3;
    stacked.spacing = {0, 0, 300};
    struct Case
    {
        const char *name;
        Params params;
        std::vector<glm::dvec3> positions;
    };
    const Case cases[] = {
        {"linear 3 by (1000, 0, 0)", linear(3, {1000, 0, 0}), {{1000, 0, 0}, {2000, 0, 0}}},
        {"linear count below 2 still makes one", linear(1, {10, 0, 0}), {{10, 0, 0}}},
        {"polar r 1000 at 90 with a Z offset", polar, {{0, 1000, 50}, {0, 2000, 100}}},
        {"rectangular 3 x 2 x 1", rect, {{100, 0, 0}, {200, 0, 0}, {0, 200, 0}, {100, 200, 0}, {200, 200, 0}}},
        {"stacks only", stacked, {{0, 0, 300}, {0, 0, 600}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<glm::dmat4> matrices = DuplicateArrayDialog::copyMatrices({source}, c.params);
        ASSERT_EQ(size_t(matrices.size()), c.positions.size());
        // The count is worked out without building matrices, so it has to agree with the list for
        // every shape.
        EXPECT_EQ(DuplicateArrayDialog::copyCount(c.params), int(c.positions.size()));
        // The source sits at the origin, so mapping the origin gives each copy's position
        // directly.
        for (size_t i = 0; i < c.positions.size(); ++i)
            expectVec(placed(matrices[qsizetype(i)], {0, 0, 0}), c.positions[i], 1e-9);
    }
}

TEST_F(DuplicateArrayTest, CountsAndCaps)
{
    PointObject *source = point({0, 0, 0});
    Params single;
    single.mode = 1;
    // A grid of one cell holds just the original, so it makes no copies, whereas a linear count of
    // 1 is raised to make one.
    single.columns = single.rows = single.stacks = 1;
    EXPECT_EQ(DuplicateArrayDialog::copyCount(single), 0);
    EXPECT_TRUE(DuplicateArrayDialog::copyMatrices({source}, single).isEmpty());
    expectStep(nullptr, [&] { EXPECT_TRUE(DuplicateArrayDialog::apply({source}, single, &doc).isEmpty()); });

    Params huge;
    huge.mode = 1;
    // 100000 cubed is 1e15 cells, far beyond the 2147483647 an int can hold, so the count stops at
    // that limit instead of wrapping round.
    huge.columns = huge.rows = huge.stacks = 100000;
    EXPECT_EQ(DuplicateArrayDialog::copyCount(huge), std::numeric_limits<int>::max()) << "limited to int";
    // The limit has to act while the matrices are being made. Building the full list first and
    // cutting it afterwards would run out of memory.
    EXPECT_EQ(DuplicateArrayDialog::copyMatrices({source}, huge, 400).size(), 400) << "cut while generated";

    const Params thousand = linear(1001, {1, 0, 0});
    EXPECT_EQ(DuplicateArrayDialog::copyMatrices({source}, thousand, 400).size(), 400);
    // A limit of -1 means no limit: all 1000 copies of a count of 1001.
    EXPECT_EQ(DuplicateArrayDialog::copyMatrices({source}, thousand, -1).size(), 1000);
    const QList<glm::dmat4> first = DuplicateArrayDialog::copyMatrices({source}, thousand, 400);
    // The cut keeps the copies nearest the original in order, so the last of 400 is at x = 400.
    expectVec(placed(first.last(), {0, 0, 0}), {400, 0, 0});

    Params circle;
    circle.mode = 2;
    // Like the linear shape, a circular count below 2 still makes one copy.
    circle.circularCount = 1;
    EXPECT_EQ(DuplicateArrayDialog::copyCount(circle), 1);
    Params other;
    // A mode outside the three shapes gives no copies rather than falling back to one of them.
    other.mode = 7;
    EXPECT_TRUE(DuplicateArrayDialog::copyMatrices({source}, other).isEmpty());
    EXPECT_TRUE(DuplicateArrayDialog::copyMatrices({}, thousand).isEmpty());
    expectStep(nullptr, [&] { EXPECT_TRUE(DuplicateArrayDialog::apply({source}, thousand, nullptr).isEmpty()); });
}

// The centre is left at its default, the origin. Four places 90 degrees apart put the three copies
// of (1000, 0, 0) at 90, 180 and 270 degrees. Position follows the circle whether or not the
// copies themselves are turned.
TEST_F(DuplicateArrayTest, CircularArraysTurnAboutTheCentre)
{
    PointObject *source = point({1000, 0, 0});
    const UniqueId sourceId = source->id();
    for (const bool rotate : {true, false}) {
        SCOPED_TRACE(rotate);
        Params p;
        p.mode = 2;
        p.circularCount = 4;
        p.angleStepDeg = 90;
        p.rotateCopies = rotate;
        QList<SceneObject *> copies;
        // The source is looked up by its id for each round instead of through the pointer from the
        // setup step.
        expectStep("Duplicate Array", [&] { copies = DuplicateArrayDialog::apply({byId<SceneObject>(sourceId)}, p, &doc); });
        ASSERT_EQ(copies.size(), 3);
        const glm::dvec3 where[] = {{0, 1000, 0}, {-1000, 0, 0}, {0, -1000, 0}};
        for (int i = 0; i < 3; ++i) {
            // Undo and redo recreate objects; the last ones in the document are the copies.
            const auto &objects = doc.objects();
            auto *copy = qobject_cast<SceneObject *>(objects[objects.size() - 3 + size_t(i)].get());
            ASSERT_NE(copy, nullptr);
            expectVec(copy->location(), where[i], 1e-9);
            // Folds the angle into the range from -pi to pi: the third copy's 270 degrees become
            // -90.
            const double turn = rotate ? std::remainder((i + 1) * kPi / 2, 2 * kPi) : 0.0;
            // Compares modulo a full turn, because a half turn may be stored as +180 or -180
            // degrees and both are right.
            EXPECT_NEAR(std::remainder(copy->rotation().z - turn, 2 * kPi), 0.0, 1e-12);
        }
    }
}

// Steps build up from copy to copy: copy k is scaled by 2 to the power k and turned by 10k
// degrees, while its offset stays a plain 1000k. Copy 3 is therefore 8 times the size, turned 30
// degrees, at x = 3000.
TEST_F(DuplicateArrayTest, ApplyCompoundsStepsAsOneUndoStep)
{
    PointObject *source = point({0, 0, 0});
    Params p = linear(4, {1000, 0, 0});
    p.scaleStep = {2, 2, 2};
    p.rotateStepDeg = {0, 0, 10};
    QList<SceneObject *> copies;
    const size_t before = doc.objects().size();
    expectStep("Duplicate Array", [&] { copies = DuplicateArrayDialog::apply({source}, p, &doc); });
    ASSERT_EQ(copies.size(), 3);
    const auto &objects = doc.objects();
    ASSERT_EQ(objects.size(), before + 3);
    for (int k = 1; k <= 3; ++k) {
        // Copies are appended in order after the objects already there, so copy k is found at
        // before + k - 1. The document is read here instead of the returned pointers, which may be
        // stale after the step was undone and redone.
        auto *copy = qobject_cast<SceneObject *>(objects[before + size_t(k - 1)].get());
        expectVec(copy->location(), {1000.0 * k, 0, 0}, 1e-9);
        expectVec(copy->scale(), glm::dvec3(std::pow(2.0, k)), 1e-9);
        EXPECT_NEAR(copy->rotation().z, k * 10 * kPi / 180, 1e-12);
    }
    doc.undo();
    EXPECT_EQ(doc.objects().size(), before) << "one undo removes all copies";
}

// Four copies are asked for. The first has scale 1e200, but the second would need 1e400, above the
// double limit of about 1.8e308, so it and those after it are left out instead of being stored as
// infinity.
TEST_F(DuplicateArrayTest, ScaleStepsPastTheDoubleRangeMakeNoCopies)
{
    PointObject *source = point({5, 0, 0});
    Params p = linear(5, {1, 0, 0});
    p.scaleStep = {1e200, 1e200, 1e200};
    QList<SceneObject *> copies;
    expectStep("Duplicate Array", [&] { copies = DuplicateArrayDialog::apply({source}, p, &doc); });
    ASSERT_EQ(copies.size(), 1) << "only the first power stays finite";
    // Looks at every scene object in the document, not just the returned copies, so an object with
    // a broken transform can't slip in unreported.
    for (const auto &object : doc.objects())
        if (auto *scene = qobject_cast<SceneObject *>(object.get())) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_TRUE(std::isfinite(scene->location()[i]));
                EXPECT_TRUE(std::isfinite(scene->scale()[i]));
            }
        }
}

// Roots are the objects that get copied as units. A member whose group is also selected is left to
// the group, otherwise it would be duplicated twice. Null entries and objects on a locked layer
// are dropped, and the rest keep the selection order.
TEST_F(DuplicateArrayTest, RootsSkipLockedObjectsAndMembersOfSelectedGroups)
{
    SceneGroup *group = nullptr;
    PointObject *member = nullptr;
    PointObject *locked = nullptr;
    PointObject *loose = nullptr;
    setUpStep([&] {
        group = doc.addObject<SceneGroup>();
        member = doc.addObject<PointObject>();
        // Membership is held at both ends, so the group's child list and the member's parent link
        // are both set here.
        group->childrenLink().addLink(member);
        member->parentGroupLink().setLink(group);
        loose = doc.addObject<PointObject>();
        auto *layer = qobject_cast<DesignLayer *>(doc.addDesignLayer(QStringLiteral("Locked")));
        // The point itself isn't locked; it counts as locked through its layer.
        layer->setLocked(true);
        locked = doc.addObject<PointObject>();
        locked->designLayerLink().setLink(layer);
    });
    EXPECT_EQ(DuplicateArrayDialog::resolveRoots({member, group, nullptr, locked, loose}),
              (QList<SceneObject *>{group, loose}));
    EXPECT_EQ(DuplicateArrayDialog::resolveRoots({member}), QList<SceneObject *>{member})
        << "a member alone is its own root";

    const size_t before = doc.objects().size();
    QList<SceneObject *> copies;
    // Count 2 makes one copy, and a zero offset is accepted, so it lies right on top of the
    // original. Although the member was selected as well, the group and its member add two
    // objects, not three.
    expectStep("Duplicate Array", [&] { copies = DuplicateArrayDialog::apply({member, group}, linear(2, {0, 0, 0}), &doc); });
    EXPECT_EQ(doc.objects().size(), before + 2) << "the group is copied with its member";
}

// Connections inside the selection are repeated inside each copy. A copied fixture must hang on
// the truss copied along with it, not on the original or on a neighbouring copy.
TEST_F(DuplicateArrayTest, RigConnectionsAreRecreatedWithinEachCopyOnly)
{
    RigMemberObject *truss = nullptr;
    LightingDevice *fixture = nullptr;
    setUpStep([&] {
        truss = makeTruss(&doc, QStringLiteral("Square"), 4000, {0, 0, 5000});
        fixture = makeFixture(&doc, {0, 0, 0});
        ASSERT_TRUE(Ops::hangAt(&doc, fixture, snapOn(truss, 0.5)));
    });
    const QList<SceneObject *> copies =
        DuplicateArrayDialog::apply({truss, fixture}, linear(4, {0, 10000, 0}), &doc);
    // Three copies of two roots. The results are grouped copy by copy, so each pair of neighbours
    // in the list belongs together.
    ASSERT_EQ(copies.size(), 6);
    for (int copy = 0; copy < 3; ++copy) {
        SCOPED_TRACE(copy);
        SceneObject *a = copies[copy * 2];
        SceneObject *b = copies[copy * 2 + 1];
        auto *copiedTruss = qobject_cast<RigMemberObject *>(a);
        SceneObject *copiedFixture = b;
        // The test doesn't rely on the order within a pair, so the truss is recognised by its
        // type.
        if (!copiedTruss) {
            copiedTruss = qobject_cast<RigMemberObject *>(b);
            copiedFixture = a;
        }
        ASSERT_NE(copiedTruss, nullptr);
        // Ties the pair to its place in the array: copy 0 lies at y = 10000, copy 1 at 20000 and
        // copy 2 at 30000.
        EXPECT_NEAR(worldLocation(copiedTruss).y, 10000.0 * (copy + 1), 1e-6);
        const std::optional<Ops::HangInfo> hang = Ops::hangOf(&doc, copiedFixture);
        ASSERT_TRUE(hang.has_value());
        EXPECT_EQ(hang->member, copiedTruss) << "hangs on its own copy's truss";
    }
    // Making the copies must not move the original fixture onto one of the new trusses.
    const std::optional<Ops::HangInfo> original = Ops::hangOf(&doc, fixture);
    ASSERT_TRUE(original.has_value());
    EXPECT_EQ(original->member, truss);
}

// A row made from a fixture hung on a truss hangs on that truss where it
// lands on it: the truss carries it, and its "position" and rig parent name
// the truss. Copies that land off the truss stay unhung.
TEST_F(DuplicateArrayTest, CopiesOfAHungFixtureThatLandOnItsTrussHangOnIt)
{
    struct Case
    {
        const char *name;
        Params params;
        std::vector<bool> hung;
    };
    Params circle;
    circle.mode = 2;
    circle.circularCount = 3;
    circle.angleStepDeg = 90;
    circle.centreX = 0; // centreY: on the chord, below
    // The truss is centred on x = 0, from -4000 to 4000, and 0.1 along it is x = -3200. Steps of
    // 2000 reach -1200, 800 and 2800 on the truss, then 4800 past its end. Steps of -500 reach
    // -3700, then -4200, which is off. Turned about the middle, the quarter turn leaves the truss
    // and the half turn lands at +3200.
    const Case cases[] = {
        {"along the truss", linear(4, {2000, 0, 0}), {true, true, true}},
        {"the last copy past its end", linear(5, {2000, 0, 0}), {true, true, true, false}},
        {"backwards, the second past its start", linear(3, {-500, 0, 0}), {true, false}},
        {"beside it", linear(2, {0, 3000, 0}), {false}},
        {"below it", linear(2, {0, 0, -1000}), {false}},
        {"turned about the truss's middle", circle, {false, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RigMemberObject *truss = nullptr;
        LightingDevice *fixture = nullptr;
        // Each case builds its own truss and fixture, and the second undo at the end of the loop
        // takes them away again.
        setUpStep([&] {
            truss = makeTruss(&doc, QStringLiteral("Square"), 8000, {0, 0, 5000});
            fixture = makeFixture(&doc, {0, 0, 0});
            ASSERT_TRUE(Ops::hangAt(&doc, fixture, snapOn(truss, 0.1)));
        });
        const std::optional<Ops::HangInfo> source = Ops::hangOf(&doc, fixture);
        ASSERT_TRUE(source.has_value());
        Params params = c.params;
        // The centre has to lie on the line the fixture hangs from, and that is known once it has
        // been hung. With the centre there, the half turn brings the copy back onto the same line;
        // with any other Y it would land beside it.
        if (params.mode == 2)
            params.centreY = source->point.y;
        const QList<SceneObject *> copies = DuplicateArrayDialog::apply({fixture}, params, &doc);
        ASSERT_EQ(size_t(copies.size()), c.hung.size());
        // Starts at one for the source fixture, which hangs on the truss already.
        size_t hungCount = 1;
        for (qsizetype i = 0; i < copies.size(); ++i) {
            SCOPED_TRACE(i);
            SceneObject *copy = copies[i];
            const std::optional<Ops::HangInfo> hang = Ops::hangOf(&doc, copy);
            auto *position = dynamic_cast<AttributeLink *>(copy->attributeByName(QStringLiteral("position")));
            ASSERT_NE(position, nullptr);
            // A copy that lands off the truss must have lost both records of the original's
            // hanging, the connection and the rig parent, or it would still count as carried by a
            // truss it doesn't touch.
            if (!c.hung[i]) {
                EXPECT_FALSE(hang.has_value());
                EXPECT_EQ(copy->attachParentLink().linkedObject(), nullptr);
                continue;
            }
            ++hungCount;
            ASSERT_TRUE(hang.has_value());
            EXPECT_EQ(hang->member, truss);
            EXPECT_EQ(position->linkedObject(), truss);
            EXPECT_EQ(copy->attachParentLink().linkedObject(), truss);
            // It hangs where it is, from the point its source hangs from.
            const glm::dvec3 moved = worldLocation(copy) - worldLocation(fixture);
            expectVec(hang->point, source->point + moved, 1e-6);
            // The offset is measured along the truss, which runs along X here, so it changes by
            // exactly the X part of the copy's move.
            EXPECT_NEAR(hang->offset, source->offset + moved.x, 1e-6);
        }
        EXPECT_EQ(riggedLoadOf(truss).hung.size(), hungCount) << "the truss carries each hung copy";

        // One undo takes the copies and their hangings away.
        const UniqueId trussId = truss->id();
        // Takes back the apply step alone. The truss is then looked up by id, since undoing may
        // have replaced the object behind the old pointer.
        doc.undo();
        EXPECT_EQ(riggedLoadOf(byId<RigMemberObject>(trussId)).hung.size(), 1u);
        EXPECT_EQ(connectionsOfType(doc, QStringLiteral("hanging")).size(), 1u);
        // Undoes the setup step too, so the next case starts without a hanging left over from this
        // one.
        doc.undo();
        ASSERT_TRUE(connectionsOfType(doc, QStringLiteral("hanging")).empty());
    }
}

TEST_F(DuplicateArrayTest, JointsAndPositionLinksFollowEachCopyWithoutConnectionObjects)
{
    // Joined end to end by their own links, and a fixture placed on the
    // second piece by its "position" link alone: no connection object to
    // record, yet each copy must be rigged like the original.
    RigMemberObject *first = nullptr;
    RigMemberObject *second = nullptr;
    LightingDevice *fixture = nullptr;
    setUpStep([&] {
        first = makeTruss(&doc, QStringLiteral("Square"), 2000, {0, 0, 5000});
        second = makeTruss(&doc, QStringLiteral("Square"), 2000, {2000, 0, 5000});
        // Joins end 1 of the first piece to end 0 of the second. They lie 2000 apart and are 2000
        // long, so those ends meet at x = 1000.
        RigMemberObject::connect(first, 1, second, 0);
        fixture = makeFixture(&doc, {2000, 0, 0});
        auto *position = dynamic_cast<AttributeLink *>(fixture->attributeByName(QStringLiteral("position")));
        ASSERT_NE(position, nullptr);
        // Sets the attribute alone, without going through the hanging operation, so no connection
        // object comes into being.
        position->setLink(second);
    });
    // Guards the premise of the test: were a hanging present here, the copies could be rigged from
    // it and the links would go untested.
    ASSERT_TRUE(connectionsOfType(doc, QStringLiteral("hanging")).empty());
    const QList<SceneObject *> copies =
        DuplicateArrayDialog::apply({first, second, fixture}, linear(3, {0, 10000, 0}), &doc);
    ASSERT_EQ(copies.size(), 6);
    for (int copy = 0; copy < 2; ++copy) {
        SCOPED_TRACE(copy);
        RigMemberObject *a = nullptr;
        RigMemberObject *b = nullptr;
        SceneObject *f = nullptr;
        // Each set of three is contiguous in the result, but the order inside it isn't relied on.
        // The fixture is known by its type, and the trusses by X: the first piece is at 0 and the
        // second at 2000, so 1000 separates them.
        for (SceneObject *made : copies.mid(copy * 3, 3)) {
            EXPECT_NEAR(worldLocation(made).y, 10000.0 * (copy + 1), 1e-6);
            auto *member = qobject_cast<RigMemberObject *>(made);
            if (!member)
                f = made;
            else if (worldLocation(member).x < 1000)
                a = member;
            else
                b = member;
        }
        ASSERT_TRUE(a && b && f);
        EXPECT_EQ(a->connectedMember(1), b) << "the copies are joined at the same ends";
        EXPECT_EQ(b->connectedMember(0), a);
        // The outer ends must stay free. A link here would mean that a copy had been joined to the
        // originals or to the next copy.
        EXPECT_EQ(a->connectedMember(0), nullptr);
        EXPECT_EQ(b->connectedMember(1), nullptr);
        auto *position = dynamic_cast<AttributeLink *>(f->attributeByName(QStringLiteral("position")));
        ASSERT_NE(position, nullptr);
        EXPECT_EQ(position->linkedObject(), b) << "the copy names its own copy's truss";
    }
    // A joint links two pieces in both directions, so repeating it on copies could easily pull an
    // original's end away. Both directions are checked.
    EXPECT_EQ(first->connectedMember(1), second) << "the originals stay joined";
    EXPECT_EQ(second->connectedMember(0), first);
}

// --- the dialog

TEST_F(DuplicateArrayTest, DialogParamsFollowTheWidgetsAndRefuseNonFiniteValues)
{
    // Centimetres, so that a value shown in the dialog differs from the scene units in Params by a
    // factor of 100: 1.5 becomes 150 and -2 becomes -200.
    SceneUnits::instance()->setUnit(SceneUnits::Centimetres);
    PointObject *source = point({0, 0, 0});
    DuplicateArrayDialog dialog({source}, &doc);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Duplicate Array"));
    EXPECT_FALSE(dialog.isModal());
    EXPECT_EQ(dialog.createButton()->text(), QStringLiteral("Create"));

    dialog.offsetEditor()->setValue(1.5, 0, -2);
    Params p = dialog.params();
    expectVec(p.offset, {150, 0, -200});

    dialog.offsetModeBox()->setCurrentIndex(1);
    // A length field accepts a unit with the number; 2 cm is 200 scene units.
    dialog.radiusField()->setText(QStringLiteral("2 cm"));
    dialog.angleField()->setText(QStringLiteral("45.5"));
    // Text that can't be read as a length counts as zero instead of keeping an earlier value.
    dialog.polarZField()->setText(QStringLiteral("not a length"));
    p = dialog.params();
    EXPECT_TRUE(p.polar);
    EXPECT_DOUBLE_EQ(p.radius, 200);
    EXPECT_DOUBLE_EQ(p.angleDeg, 45.5);
    // In polar mode the Cartesian editor is ignored, so its 1.5 and -2 no longer appear, and the
    // unreadable Z offset gives 0.
    expectVec(p.offset, {0, 0, 0});

    struct Case
    {
        const char *text;
        double angle;
    };
    // Words for infinity and NaN, a number too large for a double and a decimal comma all read as
    // 0, while surrounding spaces are allowed. A non-finite angle let through would spoil every
    // matrix made from it.
    for (const Case &c : {Case{"inf", 0}, Case{"nan", 0}, Case{"-inf", 0}, Case{"1e999", 0}, Case{"45,5", 0},
                          Case{" 30 ", 30}}) {
        SCOPED_TRACE(c.text);
        dialog.angleStepField()->setText(QString::fromLatin1(c.text));
        dialog.angleField()->setText(QString::fromLatin1(c.text));
        dialog.radiusField()->setText(QString::fromLatin1(c.text));
        p = dialog.params();
        EXPECT_EQ(p.angleStepDeg, c.angle);
        EXPECT_EQ(p.angleDeg, c.angle);
        // The radius is a length and may be read by other rules than an angle, and 30 is a valid
        // radius as well, so finiteness is what all these texts have in common.
        EXPECT_TRUE(std::isfinite(p.radius));
    }
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
}

// Callers that know the engine by name reach it through Qt's meta-object system, so its methods
// must stay invokable. Types are matched as text, which is why they are written out with their
// namespace.
TEST_F(DuplicateArrayTest, TheEngineIsCallableByName)
{
    PointObject *source = point({0, 0, 0});
    DuplicateArrayDialog dialog({source}, &doc);
    Params p;
    p.mode = 1;
    p.columns = 4;
    p.rows = 2;
    int copies = 0;
    ASSERT_TRUE(QMetaObject::invokeMethod(&dialog, "copyCount", Q_RETURN_ARG(int, copies),
                                          Q_ARG(VRO::DuplicateArrayDialog::Params, p)));
    // 4 columns by 2 rows with the default single stack is 8 cells, less the original.
    EXPECT_EQ(copies, 7);
    QList<SceneObject *> made;
    ASSERT_TRUE(QMetaObject::invokeMethod(&dialog, "apply", Q_RETURN_ARG(QList<VRO::SceneObject *>, made),
                                          Q_ARG(QList<VRO::DocumentObject *>, {source}),
                                          Q_ARG(VRO::DuplicateArrayDialog::Params, p), Q_ARG(VRO::Document *, &doc)));
    EXPECT_EQ(made.size(), 7);
    const QMetaObject *meta = dialog.metaObject();
    const QMetaMethod apply = meta->method(meta->indexOfMethod(
        "apply(QList<VRO::DocumentObject*>,VRO::DuplicateArrayDialog::Params,VRO::Document*)"));
    // The names come from the declaration itself, so renaming a parameter there changes what
    // callers by name see and fails here.
    EXPECT_EQ(apply.parameterNames(), (QList<QByteArray>{"selection", "params", "doc"}));
}

// With Uniform on, the component that differs most from the last synced values stands for all
// three. Change counts in both directions: of (1, 1, 0.5) the 0.5 wins although it is the
// smallest. With Uniform off, a zero or negative component is read as 1, since a scale step has to
// be positive.
TEST_F(DuplicateArrayTest, UniformScaleTakesTheMostChangedComponent)
{
    PointObject *source = point({0, 0, 0});
    DuplicateArrayDialog dialog({source}, &doc);
    struct Case
    {
        glm::dvec3 typed;
        bool uniform;
        glm::dvec3 read;
    };
    const Case cases[] = {
        {{2, 1, 1}, true, {2, 2, 2}},
        {{1, 3, 1}, true, {3, 3, 3}},
        {{1, 1, 0.5}, true, {0.5, 0.5, 0.5}},
        {{2, 3, 1}, false, {2, 3, 1}},
        {{0, 1, 1}, false, {1, 1, 1}},
        {{-2, 2, 1}, false, {1, 2, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.typed.x << "," << c.typed.y << "," << c.typed.z);
        dialog.uniformBox()->setChecked(c.uniform);
        dialog.scaleStepEditor()->setValue(c.typed.x, c.typed.y, c.typed.z);
        expectVec(dialog.params().scaleStep, c.read);
    }
    // Finishing an edit writes the uniform value back.
    dialog.uniformBox()->setChecked(true);
    dialog.scaleStepEditor()->setValue(1, 1, 1);
    // The boxes show 1 in Y while the signal carries 4, so the handler has to work from the values
    // it is given.
    emit dialog.scaleStepEditor()->edited(1, 4, 1);
    double x = 0, y = 0, z = 0;
    dialog.scaleStepEditor()->value(x, y, z);
    expectVec({x, y, z}, {4, 4, 4});
}

TEST_F(DuplicateArrayTest, FinishedScaleEditsAndTheUniformSwitchSyncTheBoxes)
{
    PointObject *source = point({0, 0, 0});
    // Reads what the boxes show, which may differ from what params() makes of them while an edit
    // is unfinished.
    const auto boxes = [](DuplicateArrayDialog &dialog) {
        double x = 0, y = 0, z = 0;
        dialog.scaleStepEditor()->value(x, y, z);
        return glm::dvec3(x, y, z);
    };
    // Types into one box and leaves it, as the user does.
    const auto type = [](DuplicateArrayDialog &dialog, int axis, double value) {
        QDoubleSpinBox *box = dialog.scaleStepEditor()->field(axis);
        box->setValue(value);
        // Setting a value in code doesn't count as finishing an edit in Qt, so the signal a user
        // would cause by leaving the box is sent by hand.
        emit box->editingFinished();
    };
    {
        DuplicateArrayDialog dialog({source}, &doc);
        // A new dialog has Uniform on, so finishing an edit of Y alone copies the 3 to the other
        // two boxes.
        type(dialog, 1, 3);
        expectVec(boxes(dialog), {3, 3, 3});
        dialog.uniformBox()->setChecked(false);
        SCOPED_TRACE("turning Uniform off keeps the values, then lets the boxes differ");
        expectVec(boxes(dialog), {3, 3, 3});
        type(dialog, 0, 5);
        expectVec(boxes(dialog), {5, 3, 3});
        expectVec(dialog.params().scaleStep, {5, 3, 3});
    }
    {
        DuplicateArrayDialog dialog({source}, &doc);
        dialog.uniformBox()->setChecked(false);
        type(dialog, 0, 2);
        type(dialog, 1, 3);
        type(dialog, 2, 4);
        dialog.uniformBox()->setChecked(true);
        // No component moved since the last sync, so X wins.
        expectVec(boxes(dialog), {2, 2, 2});
        // While typing, before the box is left, the preview already reads it
        // for all three.
        dialog.scaleStepEditor()->field(2)->setValue(1.5);
        expectVec(dialog.params().scaleStep, {1.5, 1.5, 1.5});
        // The other two boxes keep their 2 until the edit is finished. Rewriting them at each
        // keystroke would mean syncing half-typed numbers.
        expectVec(boxes(dialog), {2, 2, 1.5});
    }
}

// In a QDialog, Enter in a field presses the default button, or one marked autoDefault. That would
// create the array or close the dialog when the user merely meant to finish typing a number, so no
// button may have either property.
TEST_F(DuplicateArrayTest, EnterInAFieldPressesNoButton)
{
    PointObject *source = point({0, 0, 0});
    DuplicateArrayDialog dialog({source}, &doc);
    dialog.show();
    QSignalSpy finished(&dialog, &QDialog::finished);
    for (QLineEdit *field : {dialog.angleStepField(), dialog.centreXField()}) {
        // Brings up the circular page, where both fields live; a field on a hidden page can't take
        // the focus.
        dialog.shapeBox()->setCurrentIndex(2);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Enter);
    }
    // This signal follows both accepting and rejecting, so it covers the Create and the closing
    // button together.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(dialog.isVisible());
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
        EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
    }
}

// Guards against a widget that was added but not connected to the preview. It also checks that the
// stacked pages follow their combo boxes after each change.
TEST_F(DuplicateArrayTest, EveryParameterWidgetRefreshesTheGhosts)
{
    PointObject *source = point({1000, 0, 0});
    DuplicateArrayDialog dialog({source}, &doc);
    const DuplicateArrayPreview &preview = DuplicateArrayPreview::instance();
    // A widget on a page has that page as its parent, and the page's parent is the stack. The
    // casts fail, and the assertion below stops the test, if the layout is nested differently.
    auto *shapePages = qobject_cast<QStackedWidget *>(dialog.countBox()->parentWidget()->parentWidget());
    auto *offsetPages = qobject_cast<QStackedWidget *>(dialog.radiusField()->parentWidget()->parentWidget());
    ASSERT_TRUE(shapePages && offsetPages);
    struct Case
    {
        const char *name;
        std::function<void()> change;
    };
    // Goes through the single boxes, as a user would. Other tests that set the whole editor at
    // once send its signal by hand.
    const auto editVector = [](Vec3Editor *editor, double x, double y, double z) {
        editor->field(0)->setValue(x);
        editor->field(1)->setValue(y);
        editor->field(2)->setValue(z);
    };
    // In order: each change alters what the ghosts show under the state the
    // earlier ones left.
    const Case cases[] = {
        {"offset editor", [&] { editVector(dialog.offsetEditor(), 10, 0, 0); }},
        {"count", [&] { dialog.countBox()->setValue(4); }},
        {"offset mode", [&] { dialog.offsetModeBox()->setCurrentIndex(1); }},
        {"radius", [&] { dialog.radiusField()->setText(QStringLiteral("20")); }},
        {"angle", [&] { dialog.angleField()->setText(QStringLiteral("90")); }},
        {"Z offset", [&] { dialog.polarZField()->setText(QStringLiteral("5")); }},
        {"rotate step", [&] { editVector(dialog.rotateStepEditor(), 0, 0, 15); }},
        {"scale step", [&] { dialog.scaleStepEditor()->field(0)->setValue(2); }},
        {"shape", [&] { dialog.shapeBox()->setCurrentIndex(1); }},
        {"columns", [&] { dialog.columnsBox()->setValue(4); }},
        {"spacing", [&] { editVector(dialog.spacingEditor(), 10, 10, 0); }},
        {"rows", [&] { dialog.rowsBox()->setValue(2); }},
        {"stacks", [&] { dialog.stacksBox()->setValue(2); }},
        {"shape again", [&] { dialog.shapeBox()->setCurrentIndex(2); }},
        {"circular count", [&] { dialog.circularCountBox()->setValue(5); }},
        {"angle step", [&] { dialog.angleStepField()->setText(QStringLiteral("30")); }},
        {"centre X", [&] { dialog.centreXField()->setText(QStringLiteral("50")); }},
        {"centre Y", [&] { dialog.centreYField()->setText(QStringLiteral("50")); }},
        {"rotate copies", [&] { dialog.rotateCopiesBox()->setChecked(false); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, not a reference: the store is rewritten by the change, and the old ghosts are
        // needed for comparison.
        const QList<DuplicateArrayPreview::Ghost> before = preview.ghosts;
        c.change();
        ASSERT_FALSE(preview.ghosts.isEmpty());
        bool changed = before.size() != preview.ghosts.size();
        // Plan transform and rise are both compared, because a change in Z alone, such as the
        // polar Z offset, leaves the plan as it was. A different number of ghosts is enough by
        // itself: raising the count from 3 to 4 adds one.
        for (qsizetype i = 0; !changed && i < before.size(); ++i)
            changed = before[i].transform != preview.ghosts[i].transform
                      || before[i].elevationDelta != preview.ghosts[i].elevationDelta;
        EXPECT_TRUE(changed);
        EXPECT_EQ(shapePages->currentIndex(), dialog.shapeBox()->currentIndex());
        EXPECT_EQ(offsetPages->currentIndex(), dialog.offsetModeBox()->currentIndex());
    }
}

// Two separate limits: ghosts are made for the first 400 copies, and the preview is switched off
// altogether when more than 10000 new objects would result. The first counts copies, the second
// copies times objects.
TEST_F(DuplicateArrayTest, PreviewShowsAtMost400GhostsAndNoneAbove10000Objects)
{
    PointObject *a = point({0, 0, 0});
    PointObject *b = point({100, 0, 0});
    DuplicateArrayDialog dialog({a, b}, &doc);
    DuplicateArrayPreview &preview = DuplicateArrayPreview::instance();
    // Millimetres: 1000 shown is 10000 su.
    dialog.offsetEditor()->setValue(1000, 0, 0);
    // Setting the editor in code is followed by the signal it sends during typing, which is what
    // brings the preview up to date.
    emit dialog.offsetEditor()->changing(1000, 0, 0);
    ASSERT_EQ(preview.ghosts.size(), 4) << "2 copies of 2 roots";
    EXPECT_EQ(preview.document.data(), &doc);
    EXPECT_EQ(preview.ghosts[0].sourceId, a->id());
    EXPECT_EQ(preview.ghosts[1].sourceId, b->id());
    // Ghosts are listed copy by copy, with the roots in order within each. Index 2 is therefore
    // the second copy of the first point, moved twice by 10000.
    EXPECT_EQ(preview.ghosts[2].transform, QTransform::fromTranslate(20000, 0));
    EXPECT_EQ(dialog.introLabel()->text(),
              QStringLiteral("Duplicate 2 selected objects into an array. The original is kept and the whole array is "
                             "selected."));
    EXPECT_EQ(dialog.summaryLabel()->text(), QStringLiteral("2 copies (plus the 2 originals)."));

    struct Case
    {
        int count;
        int ghosts;
        const char *tail;
    };
    // A count of 1000 is 999 copies, cut to 400, times 2 roots: 800 ghosts. A count of 5002 is
    // 5001 copies of 2 objects, or 10002 in all, which is over the limit, so there are none.
    const Case cases[] = {
        {2, 2, nullptr},
        {1000, 800, "  Preview shows the first 400."},
        {5002, 0, "\n\u26a0 This creates "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        dialog.countBox()->setValue(c.count);
        EXPECT_EQ(preview.ghosts.size(), c.ghosts);
        if (c.tail) {
            EXPECT_TRUE(dialog.summaryLabel()->text().contains(QString::fromUtf8(c.tail)))
                << dialog.summaryLabel()->text().toStdString();
        }
    }
    // 10 000 new objects exactly still preview; 10 002 do not.
    dialog.countBox()->setValue(5002);
    EXPECT_EQ(preview.ghosts.size(), 0);
    EXPECT_TRUE(preview.document.isNull()) << "nothing to preview clears the store";
    dialog.countBox()->setValue(5001);
    EXPECT_EQ(preview.ghosts.size(), 400 * 2);

    dialog.countBox()->setValue(2);
    EXPECT_EQ(dialog.summaryLabel()->text(), QStringLiteral("1 copy (plus the 2 originals)."));
    // Closing by rejecting must clear the shared store too, or the canvas would go on showing
    // ghosts of an array nobody can create any more.
    dialog.reject();
    EXPECT_TRUE(preview.ghosts.isEmpty()) << "closing clears the preview";
}

TEST_F(DuplicateArrayTest, TheDialogFollowsTheSelectionAndRemovals)
{
    PointObject *a = point({0, 0, 0});
    PointObject *b = point({100, 0, 0});
    DuplicateArrayDialog dialog({a}, &doc);
    DuplicateArrayPreview &preview = DuplicateArrayPreview::instance();
    EXPECT_EQ(dialog.objectTotal(), 1);
    // A new dialog starts with count 3, hence two ghosts, even though the offset is still zero.
    EXPECT_EQ(preview.ghosts.size(), 2);
    dialog.setSelection({a, b});
    EXPECT_EQ(dialog.objectTotal(), 2);
    EXPECT_EQ(preview.ghosts.size(), 4);

    const UniqueId bId = b->id();
    setUpStep([&] { doc.removeObjects({bId}); });
    // The removed object leaves the selection at once, so that nothing can reach it through the
    // dialog. The total and the ghosts follow later, from the event loop.
    EXPECT_EQ(dialog.selection(), QList<DocumentObject *>{a});
    EXPECT_EQ(dialog.objectTotal(), 2) << "recounted from the event loop";
    // Runs the event loop until the delayed recount has happened, with a time limit inside the
    // helper, instead of guessing how many rounds it takes.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return dialog.objectTotal() == 1; })) << dialog.objectTotal();
    EXPECT_EQ(preview.ghosts.size(), 2);

    dialog.setSelection({});
    EXPECT_FALSE(dialog.createButton()->isEnabled());
    EXPECT_TRUE(preview.ghosts.isEmpty());
    EXPECT_EQ(dialog.introLabel()->text(),
              QStringLiteral("Select objects on the canvas to array \u2014 the preview follows the selection."));
}

TEST_F(DuplicateArrayTest, ADestroyedDocumentEmptiesTheSelection)
{
    // A document of its own, since the fixture's document can't be destroyed while a test is
    // running.
    auto other = std::make_unique<Document>();
    PointObject *p = nullptr;
    // The setup helper works on the fixture's document, so this one needs its transaction opened
    // and committed by hand.
    other->openTransaction(QStringLiteral("Setup"));
    p = other->addObject<PointObject>();
    other->commitTransaction();
    DuplicateArrayDialog dialog({p}, other.get());
    EXPECT_EQ(DuplicateArrayPreview::instance().ghosts.size(), 2);
    // Destroys the document while the dialog is still open. The dialog has to forget its selection
    // here, because the objects those pointers name go with the document.
    other.reset();
    EXPECT_TRUE(dialog.selection().isEmpty());
    // Refreshing afterwards must cope with having neither document nor selection, and must also
    // remove the two ghosts from before.
    dialog.refreshPreview();
    EXPECT_TRUE(DuplicateArrayPreview::instance().ghosts.isEmpty());
    EXPECT_TRUE(DuplicateArrayDialog::apply(dialog.selection(), dialog.params(), nullptr).isEmpty());
}

// The question comes above 10000 new objects, not at it. With one source, a count of 10001 makes
// exactly 10000 copies and passes without asking, while 10002 makes one more and asks.
TEST_F(DuplicateArrayTest, CreatingMoreThan10000ObjectsAsksFirst)
{
    PointObject *source = point({0, 0, 0});
    struct Case
    {
        const char *name;
        int count;
        std::optional<QMessageBox::StandardButton> answer; // no question expected without one
        bool accepted;
    };
    const Case cases[] = {
        {"10 000 new objects: no question", 10001, std::nullopt, true},
        {"one more, cancelled", 10002, QMessageBox::Cancel, false},
        {"one more, confirmed", 10002, QMessageBox::Yes, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DuplicateArrayDialog dialog({source}, &doc);
        dialog.countBox()->setValue(c.count);
        QString asked;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        // Answers a question if one comes; an unexpected one is cancelled,
        // so a fault cannot hang the test.
        QObject iteration; // the answer belongs to this case alone
        // The message box runs its own event loop inside the click below and blocks until it is
        // answered. The timer is therefore set beforehand; it fires inside that loop and finds the
        // box as the active modal widget.
        QTimer::singleShot(0, &iteration, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked = box->text();
            defaultButton = box->standardButton(box->defaultButton());
            box->button(c.answer.value_or(QMessageBox::Cancel))->click();
        });
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.createButton()->click();
        // Where no question came, the timer may still be waiting. It is run now, while the
        // variables it refers to belong to this case.
        QCoreApplication::processEvents();
        // Cancelling the question must leave the dialog open rather than accept it, so the user
        // can lower the count and try again.
        EXPECT_EQ(accepted.count(), c.accepted ? 1 : 0);
        EXPECT_EQ(asked.isEmpty(), !c.answer.has_value());
        if (c.answer) {
            EXPECT_TRUE(asked.startsWith(QStringLiteral("This will create "))) << asked.toStdString();
            EXPECT_TRUE(asked.endsWith(QStringLiteral("\n\nCreate them anyway?")));
            // Enter pressed in haste must not confirm a long operation, so the default is the
            // button that stops it.
            EXPECT_EQ(defaultButton, QMessageBox::Cancel);
        }
        EXPECT_TRUE(DuplicateArrayPreview::instance().ghosts.isEmpty() || !c.accepted)
            << "finishing clears the preview";
    }
}

namespace {

// The row labels of a form, in order; a row without a label reads as "".
QStringList rowLabels(const QWidget *page)
{
    QStringList labels;
    auto *form = qobject_cast<QFormLayout *>(page->layout());
    // A page without a form layout gives an empty list, so the comparison in the test fails with a
    // clear message instead of crashing.
    if (!form)
        return labels;
    for (int row = 0; row < form->rowCount(); ++row) {
        // May be null: a row holding just a check box has no item in the label column. Such a row
        // still adds an empty text, which keeps the row positions right.
        QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole);
        auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
        if (label)
            EXPECT_EQ(label->objectName(), QStringLiteral("vro-form-label")) << label->text().toStdString();
        labels << (label ? label->text() : QString());
    }
    return labels;
}

} // namespace

// Pins down the dialog's whole layout: the order of its parts, the row labels, and each field's
// starting value, range, decimals and unit.
TEST_F(DuplicateArrayTest, TheFormShowsEveryRowWithItsTextRangeAndUnit)
{
    SceneUnits::instance()->setUnit(SceneUnits::Centimetres);
    PointObject *source = point({0, 0, 0});
    DuplicateArrayDialog dialog({source}, &doc);
    // Switched back as soon as the dialog exists, yet the labels below still say cm: the dialog
    // takes its unit when it is built.
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);

    auto *layout = qobject_cast<QVBoxLayout *>(dialog.layout());
    ASSERT_TRUE(layout);
    // Checked before the items are fetched by index, since the lines below use what they get
    // without testing each for null.
    ASSERT_EQ(layout->count(), 6);
    EXPECT_EQ(layout->itemAt(0)->widget(), dialog.introLabel());
    auto *shapeForm = qobject_cast<QFormLayout *>(layout->itemAt(1)->layout());
    ASSERT_TRUE(shapeForm);
    auto *shapeLabel = qobject_cast<QLabel *>(shapeForm->itemAt(0, QFormLayout::LabelRole)->widget());
    ASSERT_TRUE(shapeLabel);
    EXPECT_EQ(shapeLabel->text(), QStringLiteral("Shape"));
    EXPECT_EQ(shapeLabel->objectName(), QStringLiteral("vro-form-label"));
    EXPECT_EQ(shapeForm->itemAt(0, QFormLayout::FieldRole)->widget(), dialog.shapeBox());
    auto *pages = qobject_cast<QStackedWidget *>(layout->itemAt(2)->widget());
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->count(), 3);
    auto *compound = qobject_cast<QGroupBox *>(layout->itemAt(3)->widget());
    ASSERT_TRUE(compound);
    EXPECT_EQ(compound->title(), QStringLiteral("Compounding per copy"));
    EXPECT_EQ(layout->itemAt(4)->widget(), dialog.summaryLabel());
    EXPECT_TRUE(qobject_cast<QDialogButtonBox *>(layout->itemAt(5)->widget()));
    for (QLabel *label : {dialog.introLabel(), dialog.summaryLabel()}) {
        EXPECT_EQ(label->objectName(), QStringLiteral("vro-small-label"));
        EXPECT_TRUE(label->wordWrap());
    }

    const auto items = [](const QComboBox *box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    EXPECT_EQ(items(dialog.shapeBox()), QStringList({"Linear", "Rectangular", "Circular"}));
    EXPECT_EQ(items(dialog.offsetModeBox()),
              QStringList({QStringLiteral("Cartesian (X / Y)"), QStringLiteral("Polar (r / \u03b8)")}));

    EXPECT_EQ(rowLabels(pages->widget(0)),
              QStringList({"Count (incl. original)", "Offset mode", "Offset per copy"}));
    QWidget *polar = dialog.radiusField()->parentWidget();
    EXPECT_EQ(rowLabels(polar), QStringList({QStringLiteral("Radius r (cm)"), QStringLiteral("Angle \u03b8 (deg)"),
                                             QStringLiteral("Z offset (cm)")}));
    EXPECT_EQ(polar->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(rowLabels(pages->widget(1)), QStringList({"Columns (X)", "Rows (Y)", "Stacks (Z)", "Spacing"}));
    // The empty last label is the row of the check box, which carries its text itself.
    EXPECT_EQ(rowLabels(pages->widget(2)), QStringList({"Count (incl. original)", "Angle step (deg)",
                                                        "Centre X (cm)", "Centre Y (cm)", ""}));
    EXPECT_EQ(rowLabels(compound), QStringList({"Rotate step", "Scale step", ""}));

    struct SpinCase
    {
        QSpinBox *box;
        int minimum, value;
    };
    // The linear and circular counts include the original and so start at 2, while a grid side may
    // be 1. The default circular count of 6 goes with the default angle step of 60 degrees to make
    // one full turn.
    for (const SpinCase &c : {SpinCase{dialog.countBox(), 2, 3}, SpinCase{dialog.columnsBox(), 1, 3},
                              SpinCase{dialog.rowsBox(), 1, 3}, SpinCase{dialog.stacksBox(), 1, 1},
                              SpinCase{dialog.circularCountBox(), 2, 6}}) {
        EXPECT_EQ(c.box->minimum(), c.minimum);
        EXPECT_EQ(c.box->maximum(), 100000);
        EXPECT_EQ(c.box->value(), c.value);
    }
    struct FieldCase
    {
        QLineEdit *field;
        const char *text;
    };
    for (const FieldCase &c : {FieldCase{dialog.radiusField(), "0"}, FieldCase{dialog.angleField(), "0"},
                               FieldCase{dialog.polarZField(), "0"}, FieldCase{dialog.angleStepField(), "60"},
                               FieldCase{dialog.centreXField(), "0"}, FieldCase{dialog.centreYField(), "0"}}) {
        EXPECT_EQ(c.field->text(), QString::fromLatin1(c.text));
        EXPECT_TRUE(c.field->isClearButtonEnabled());
    }
    struct EditorCase
    {
        Vec3Editor *editor;
        int decimals;
        const char *suffix;
        double value;
    };
    // Offsets and rotations start at 0, but the scale step starts at 1: each starting value leaves
    // the copies unchanged. Scale has no unit, hence the empty suffix, and shows one decimal more.
    for (const EditorCase &c : {EditorCase{dialog.offsetEditor(), 2, " cm", 0}, EditorCase{dialog.spacingEditor(), 2, " cm", 0},
                                EditorCase{dialog.rotateStepEditor(), 2, " \u00b0", 0},
                                EditorCase{dialog.scaleStepEditor(), 3, "", 1}}) {
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(c.editor->field(axis)->decimals(), c.decimals);
            EXPECT_EQ(c.editor->field(axis)->suffix(), QString::fromUtf8(c.suffix));
            EXPECT_EQ(c.editor->field(axis)->value(), c.value);
        }
    }
    EXPECT_EQ(dialog.rotateCopiesBox()->text(), QStringLiteral("Rotate copies to face around the centre"));
    EXPECT_TRUE(dialog.rotateCopiesBox()->isChecked());
    EXPECT_EQ(dialog.uniformBox()->text(), QStringLiteral("Uniform (link X / Y / Z)"));
    EXPECT_TRUE(dialog.uniformBox()->isChecked());
    EXPECT_EQ(dialog.uniformBox()->toolTip(),
              QStringLiteral("Non-uniform scale steps shear a copy that is also rotated."));
    EXPECT_EQ(dialog.shapeBox()->currentIndex(), 0);
    EXPECT_EQ(dialog.offsetModeBox()->currentIndex(), 0);
}

// A ghost is drawn in plan, so a copy's full transform is split into a flat one for X and Y and a
// single number for the change in height. Several selected objects turn about one common pivot,
// midway between these two points.
TEST_F(DuplicateArrayTest, GhostsCarryEachCopysTurnInPlanAndItsRise)
{
    PointObject *a = point({1000, 0, 0});
    PointObject *b = point({1000, 200, 0});
    DuplicateArrayDialog dialog({a, b}, &doc);
    const DuplicateArrayPreview &preview = DuplicateArrayPreview::instance();
    dialog.countBox()->setValue(2);

    // About the pivot (1000, 100, 0): a quarter turn about Z moves b to the
    // pivot's left in plan; one about X lifts a by its distance from the pivot.
    dialog.rotateStepEditor()->setValue(0, 0, 90);
    emit dialog.rotateStepEditor()->changing(0, 0, 90);
    ASSERT_EQ(preview.ghosts.size(), 2);
    // Relative to the pivot, b is at (0, 100). A quarter turn takes it to (-100, 0), which is
    // (900, 100) in plan.
    const QPointF turned = preview.ghosts[1].transform.map(QPointF(1000, 200));
    EXPECT_NEAR(turned.x(), 900, 1e-9);
    EXPECT_NEAR(turned.y(), 100, 1e-9);
    EXPECT_NEAR(preview.ghosts[1].elevationDelta, 0, 1e-9);

    // Replaces the turn about Z rather than adding to it, so the results below come from the turn
    // about X alone.
    dialog.rotateStepEditor()->setValue(90, 0, 0);
    emit dialog.rotateStepEditor()->changing(90, 0, 0);
    ASSERT_EQ(preview.ghosts.size(), 2);
    EXPECT_EQ(preview.ghosts[0].sourceId, a->id());
    // A quarter turn about X takes Y into Z. Point a lies 100 below the pivot in Y and so sinks by
    // 100, while b lies 100 above it and rises by 100.
    EXPECT_NEAR(preview.ghosts[0].elevationDelta, -100, 1e-9);
    EXPECT_NEAR(preview.ghosts[1].elevationDelta, 100, 1e-9);
    // Seen from above, the turned pair collapses onto the pivot's line: a moves from y = 0 to y =
    // 100, and its X is untouched.
    const QPointF lifted = preview.ghosts[0].transform.map(QPointF(1000, 0));
    EXPECT_NEAR(lifted.x(), 1000, 1e-9);
    EXPECT_NEAR(lifted.y(), 100, 1e-9);
}

TEST_F(DuplicateArrayTest, TheWarningAndTheQuestionGroupDigitsInTheUsersLocale)
{
    // A default-constructed locale is the one in force now. It is kept because the default is set
    // for the whole process and other tests would inherit the change.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QList<DocumentObject *> selection;
    // 101 points times 101 copies makes 10201 new objects, just over the limit and with enough
    // digits to show the grouping.
    for (int i = 0; i < 101; ++i)
        selection << point({100.0 * i, 0, 0});
    DuplicateArrayDialog dialog(selection, &doc);
    dialog.countBox()->setValue(102);
    EXPECT_EQ(dialog.objectTotal(), 101);
    EXPECT_TRUE(DuplicateArrayPreview::instance().ghosts.isEmpty());
    EXPECT_EQ(dialog.summaryLabel()->text(),
              QString::fromUtf8("101 copies (plus the 101 originals).\n\u26a0 This creates 10,201 new objects (over "
                                "10,000), so the live preview is off. Creating it may take a long time and slow the "
                                "document down."));

    QString asked, title;
    QObject answering;
    // Answers from inside the box's own event loop, and cancels, so the 10201 objects are never
    // built.
    QTimer::singleShot(0, &answering, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked = box->text();
        title = box->windowTitle();
        box->button(QMessageBox::Cancel)->click();
    });
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.createButton()->click();
    // Put back before the checks, and with nothing above that could leave the test early, so a
    // failed check can't leave the US locale in place.
    QLocale::setDefault(previous);
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_EQ(title, QStringLiteral("Duplicate Array"));
    EXPECT_EQ(asked, QStringLiteral("This will create 10,201 new objects. Building that many may take a long time and "
                                    "slow the document down.\n\nCreate them anyway?"));
}
