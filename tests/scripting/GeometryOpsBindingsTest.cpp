// vro.ops.group, transform, align, dimension, boolean, pushpull and staging
// through real script runs: the commits of the tools, the operand and word
// checks before any change, and hostile values.
#include "OperationScriptFixture.h"

#include "ops/AlignOps.h"
#include "ops/BooleanOps.h"
#include "ops/DimensionOps.h"
#include "ops/RiggingOps.h"
#include "ops/SolidOps.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/PaperViewportAttachment.h"

namespace {

using namespace opscript;

// Walks the document's object list and returns the rectangle that has skip other rectangles before
// it. skip-- sits behind the type test, so other objects don't use it up: with skip 1 the first
// rectangle lowers it to 0 and the second is returned. The result is null when there are too few
// rectangles, and the pointer still belongs to the document.
RectangleObject *firstRectangle(Document &doc, int skip = 0)
{
    // List order matters here: the combine and extrude cases pair these rectangles with
    // doc.objects(type='Rectangle') by index, so both sides have to see them in the same order.
    for (const auto &object : doc.objects())
        if (auto *rectangle = qobject_cast<RectangleObject *>(object.get()); rectangle && skip-- == 0)
            return rectangle;
    return nullptr;
}

// Each case runs a script line on one side and the direct Ops call on the other, after the same
// setup. The script speaks millimetres with Y pointing up, while Ops takes tenths of a millimetre
// with Y pointing down, so (1000, 1000) in the script becomes {10000, -10000} in the call.
TEST(GeometryOpsBindings, CommitsMatchTheTools)
{
    // For the cases that start from an untouched drawing and need no objects beforehand.
    const auto nothing = [](OpsDrawing &) {};
    // No angle is given in the script, so the binding has to choose it. The third point lies to
    // the right of both measured points, which makes the dimension vertical, hence a quarter turn
    // in radians in the direct call.
    expectSameCommit("linear", nothing,
                     QStringLiteral("vro.ops.dimension.linear((0, 0), (1000, 1000), (1500, 500))"),
                     [](OpsDrawing &d) {
                         Ops::placeLinearDimension(&d.doc, {0, 0}, {10000, -10000}, {15000, -5000},
                                                   3.141592653589793 / 2, {}, {});
                     });
    expectSameCommit("aligned", nothing,
                     QStringLiteral("vro.ops.dimension.aligned((0, 0), (1000, 500), (300, 600))"),
                     [](OpsDrawing &d) {
                         Ops::placeAlignedDimension(&d.doc, {0, 0}, {10000, -5000}, {3000, -6000}, {}, {});
                     });
    expectSameCommit("radius", nothing, QStringLiteral("vro.ops.dimension.radius((0, 0), (250, 0))"),
                     [](OpsDrawing &d) { Ops::placeRadiusDimension(&d.doc, {0, 0}, {2500, 0}, {}, {}); });
    // Only width and label are given on either side. Everything else stays at a default, so the
    // defaults of place_deck and those of StageDeckParams have to agree or the commits differ.
    expectSameCommit("deck", nothing, QStringLiteral("vro.ops.staging.place_deck((100, 0), width=4000, label='A')"),
                     [](OpsDrawing &d) {
                         Ops::StageDeckParams params;
                         // 4000 mm in tenths of a millimetre. The same factor turns the script's x
                         // of 100 into 1000 below.
                         params.width = 40000;
                         params.label = QStringLiteral("A");
                         Ops::placeStageDeck(&d.doc, params, {1000, 0});
                     });
    // Two squares that overlap over half their width: 0 to 100 mm and 50 to 150 mm in x. The
    // overlap gives the subtraction something to cut and still leaves a remainder.
    const auto twoRectangles = [](OpsDrawing &d) {
        Ops::drawRectangle(&d.doc, {0, 0}, {1000, -1000});
        Ops::drawRectangle(&d.doc, {500, 0}, {1500, -1000});
    };
    // The operands are passed in reverse creation order on purpose, because the order decides what
    // a difference keeps. The second square minus the first leaves x from 100 to 150 mm. The word
    // 'subtract' has to lead to the same operation as Ops::Difference.
    expectSameCommit("combine", twoRectangles,
                     QStringLiteral("r = doc.objects(type='Rectangle')\nvro.ops.boolean.combine([r[1], r[0]], "
                                    "op='subtract')"),
                     [](OpsDrawing &d) {
                         RectangleObject *a = firstRectangle(d.doc), *b = firstRectangle(d.doc, 1);
                         // b comes first and its id is passed as well, matching r[1] as the first
                         // operand in the script.
                         Ops::boolean2D(&d.doc, {b, a}, Ops::Difference, b->id());
                     });
    // A negative distance has to keep its sign through the unit conversion: -250 mm becomes -2500.
    expectSameCommit("extrude", twoRectangles,
                     QStringLiteral("vro.ops.pushpull.extrude(doc.objects(type='Rectangle')[0], -250)"),
                     [](OpsDrawing &d) { Ops::pushPull(&d.doc, firstRectangle(d.doc), -2500); });
}

// One long script over a single drawing, so later assertions build on where earlier ones left the
// objects. Inserting a move of m in the middle changes the numbers expected after it.
TEST(GeometryOpsBindings, GroupsAndTransforms)
{
    OpsDrawing d;
    // With the circles at x 100 and 300 the group lands on their mean, 200, and a gets the local x
    // -100 while its world x stays 100. Counting the repeated a twice would put the group near
    // 167. Angles are degrees counter-clockwise: turning (0, 0) by 90 about (1000, 0) gives (1000,
    // -1000). Scaling by 2 then doubles z as well, from 250 to 500. An array count of 3 means
    // three new copies at 500, 1000 and 1500, without the source.
    d.expectRuns("transforms", QStringLiteral(R"PY(
T = vro.ops.transform
a = vro.ops.draw.circle((100, 0), 10)
b = vro.ops.draw.circle((300, 0), 10)
ax, bx = a.location[0], b.location[0]
for bad in ([], [a], [a, a], [doc.add_layer('L'), a]):
    raises(ValueError, 'group() needs at least two objects', lambda: vro.ops.group(bad))
# A repeated object is one member: shifted once and linked once.
g = vro.ops.group([a, a, b], 'Pair')
assert type(g) is vro.Group and g.name == 'Pair'
assert near(g.location, ((ax + bx) / 2, 0, 0)) and near(a.location[0], (ax - bx) / 2), (g.location, a.location)
assert g['Children'].ids == [a.id, b.id] and a.parent == g and near(a.world_location[0], ax)
c = vro.ops.draw.circle((0, 500), 10)
raises(ValueError, 'group() members must share the same parent group', lambda: vro.ops.group([a, c]))
inner = vro.ops.group([a, b])
assert inner.parent == g and g['Children'].ids == [inner.id] and a.parent == inner
assert near(a.world_location[0], ax)
s = vro.ops.draw.circle((0, 0), 10, canvas=doc.sheet('Sheet 1'))
raises(ValueError, 'group() members must be on the same canvas', lambda: vro.ops.group([c, s]))
on_sheet = vro.ops.group([s, vro.ops.draw.circle((50, 0), 10, canvas='Sheet 1')])
assert on_sheet.id in doc.sheet('Sheet 1')['Objects'].ids and on_sheet.id not in doc.model_space['Objects'].ids

m = vro.ops.draw.circle((1000, 0), 10)
raises(ValueError, 'value must be finite', lambda: T.move(m, float('nan'), 0))
T.move(m, 1000, 0)
assert near(m.location, (2000, 0, 0))
T.move(m, (0, 500))
assert near(m.location, (2000, 500, 0))
T.move([m, m], (0, 0, 250))
assert near(m.location, (2000, 500, 250)), 'a repeated object moves once'
T.move_to(m, 0, 0)
assert near(m.location, (0, 0, 250))
T.move_to([], 5, 5)
T.rotate(m, 90, about=(1000, 0))
assert near(m.location, (1000, -1000, 250)), m.location
raises(ValueError, 'value must be finite', lambda: T.rotate(m, float('inf')))
for bad in (0, -2, float('nan'), float('inf')):
    raises(ValueError, 'scale: factor must be > 0', lambda: T.scale(m, bad))
T.scale(m, 2, about=(0, 0))
assert near(m.location, (2000, -2000, 500))
# Reflected in place once, not back again by its repeat.
flip = T.mirror([m, m], (0, 0), (0, 1000), copy=False)
assert flip == [m] and near(m.location[0], -2000), m.location
assert T.mirror(m, (0, 0), (0, 0)) == []
copies = T.mirror(m, (0, 0), (0, 1000))
assert len(copies) == 1 and copies[0] != m and near(copies[0].location[0], 2000)
dup = T.duplicate(m, 0, 100, canvas='Sheet 1')
assert len(dup) == 1 and dup[0].id in doc.sheet('Sheet 1')['Objects'].ids
arr = T.array([m], 3, dx=500)
assert len(arr) == 3 and [round(o.location[0] - m.location[0]) for o in arr] == [500, 1000, 1500]
assert T.array(m, 0) == []
raises(TypeError, None, lambda: T.array(m, 2.0))
raises(TypeError, None, lambda: T.duplicate(m, 0, 0, 0, 'Sheet 1'))
)PY"));
    // The active canvas is what it was before any call.
    EXPECT_EQ(d.doc.activeContainer(), d.model);
}

// A fixture hung on a truss is placed in the truss's frame: grouping it, its
// truss or both must leave every world placement and the hang as they were.
TEST(GeometryOpsBindings, GroupingKeepsHungFixturesOnTheirTruss)
{
    // Each case names which objects are grouped. All three objects are checked afterwards in every
    // case, so a fixture that is not a member must also stay put when only its truss is grouped.
    const struct
    {
        // Labels the case in failure traces and also names the script run.
        const char *what;
        // A Python list pasted into the script as it stands. Its letters are the variables bound
        // there: t for the truss, f for the fixture, r for the box.
        const char *members;
        // Puts the fixture and the box into a rotated group first, so that the new group has to be
        // made inside a parent whose frame is not aligned with the world.
        bool inTurnedGroup;
    } cases[] = {
        {"fixture and a box", "[f, r]", false},
        {"truss and a box", "[t, r]", false},
        {"truss and its fixture", "[t, f]", false},
        {"all three", "[r, f, t]", false},
        {"fixture and a box inside a turned group", "[f, r]", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh drawing per case keeps the groups and the undo history of one case out of the
        // next.
        OpsDrawing d;
        RigMemberObject *truss = nullptr;
        LightingDevice *fixture = nullptr;
        RectangleObject *box = nullptr;
        // Edits go through setUp, apart from the script run under test. The pointers are declared
        // outside because the lambdas and checks that follow use them.
        d.setUp([&] {
            truss = makeTruss(&d.doc, QStringLiteral("Square"), 20000, {20000, -5000, 4000}, 0.5);
            fixture = makeFixture(&d.doc, {1000, 2000, 0});
            box = Ops::drawRectangle(&d.doc, {-3000, 0}, {-2000, 1000});
        });
        // The hang replaces the start position given to the fixture above. From here on its
        // placement depends on the truss's frame as well as on its parent group.
        d.setUp([&] { ASSERT_TRUE(Ops::hangAt(&d.doc, fixture, snapOn(truss, 0.3))); });
        if (c.inTurnedGroup)
            d.setUp([&] {
                // The members' own locations are not adjusted when they enter this group, so they
                // may jump in the world. That does no harm, because the reference matrices are
                // only taken afterwards.
                auto *outer = d.doc.addObject<SceneGroup>();
                outer->setLocation({5000, 1000, 0});
                // An angle in radians that is no multiple of a quarter turn, so swapped or dropped
                // rotation terms can't cancel out.
                outer->setRotation({0, 0, 0.7});
                // The casts give both entries one type. A braced list of two different pointer
                // types could not be deduced by the range loop.
                for (SceneObject *member : {static_cast<SceneObject *>(fixture), static_cast<SceneObject *>(box)}) {
                    // Membership is stored on both ends, the parent link of the member and the
                    // children link of the group, so both are set.
                    member->parentGroupLink().setLink(outer);
                    outer->childrenLink().addLink(member);
                }
            });
        // A failing ASSERT inside the setup lambda returns from that lambda alone. This check in
        // the test body is what ends the test when the hang did not take, and it also confirms
        // that the turned group left the link in place.
        ASSERT_EQ(fixture->attachParentLink().linkedObject(), truss);
        // The order is fixed: it feeds the placeholders for t, f and r in the script and lines up
        // with the matrices stored in worlds.
        const UniqueId ids[] = {truss->id(), fixture->id(), box->id()};
        std::vector<glm::dmat4> worlds;
        for (const UniqueId &id : ids)
            worlds.push_back(qobject_cast<SceneObject *>(d.doc.objectById(id))->worldMatrix());
        // Taken after all setup and before the script, as the state that undo has to restore.
        const DocumentSnapshot before = snapshotOf(d.doc);

        // The script computes the expected group position itself, as the plain mean of its
        // members' world x and y before grouping. Height is left out of that check. The ids and
        // the member list are filled in by one arg call, so text already inserted is not searched
        // again for placeholders.
        d.expectRuns(c.what, QStringLiteral("t = doc.get('%1')\nf = doc.get('%2')\nr = doc.get('%3')\n"
                                            "M = %4\nws = [o.world_location for o in M]\ng = vro.ops.group(M)\n"
                                            "centre = [sum(w[i] for w in ws) / len(ws) for i in (0, 1)]\n"
                                            "assert near(g.world_location[:2], centre, 1e-6), (g.world_location, centre)\n")
                                 .arg(ids[0].toString(), ids[1].toString(), ids[2].toString(),
                                      QLatin1String(c.members)));
        for (size_t i = 0; i < std::size(ids); ++i) {
            // Looked up and computed again from the links after grouping, so an error in the new
            // parent frame or in the hang shows up here.
            const glm::dmat4 now = qobject_cast<SceneObject *>(d.doc.objectById(ids[i]))->worldMatrix();
            // All sixteen entries are compared, not just the position. glm indexes by column
            // first, so column 3 holds the translation and the others hold rotation and scale.
            for (int col = 0; col < 4; ++col)
                for (int row = 0; row < 4; ++row)
                    EXPECT_NEAR(now[col][row], worlds[i][col][row], 1e-6) << "object " << i << " moved";
        }
        EXPECT_EQ(fixture->attachParentLink().linkedObject(), truss);
        // The link alone is not enough: hangOf must still recognise the pair as a hang and report
        // the same truss.
        const std::optional<Ops::HangInfo> hang = Ops::hangOf(&d.doc, fixture);
        ASSERT_TRUE(hang.has_value());
        EXPECT_EQ(hang->member, truss);

        // A single undo has to take back the whole grouping, meaning the new group, the changed
        // parent links and the rewritten locations.
        d.doc.undo();
        const DocumentSnapshot undone = snapshotOf(d.doc);
        EXPECT_TRUE(undone == before) << firstDifference(before, undone);
    }
}

// The edge words are case-sensitive and belong to one axis, and both functions return how many
// objects moved rather than how many were passed.
TEST(GeometryOpsBindings, AlignAndDistribute)
{
    OpsDrawing d;
    // Left edges 0, 100 and 250 aligned left give 2, since the first object is already there; a
    // second call gives 0. Layers in the list are skipped. For distribute, three boxes 100 wide
    // span 0 to 1100, which leaves 800 free and so two gaps of 400: the middle box goes to 500 and
    // the result is 1. Two boxes have nothing between them to move.
    d.expectRuns("align", QStringLiteral(R"PY(
A = vro.ops.align
def box(x, w):
    return vro.ops.draw.rectangle((x, 0), (x + w, 100))
objs = [box(0, 100), box(100, 50), box(250, 100)]
lefts = lambda: [round(o.bounds[0]) for o in objs]
assert A.align(objs) == 0
for word in ('top', 'Left', 'LEFT', 'front', ''):
    raises(ValueError, 'align: bad edge for this axis (X: left/center/right, Y: top/center/bottom, Z: back/center/front)',
           lambda: A.align(objs, x=word))
raises(ValueError, 'align: bad edge for this axis (X: left/center/right, Y: top/center/bottom, Z: back/center/front)',
       lambda: A.align(objs, z='left'))
raises(RuntimeError, None, lambda: A.align(objs, x=5))
assert lefts() == [0, 100, 250]
assert A.align(objs + [doc.add_layer('Ignored')], x='left') == 2 and lefts() == [0, 0, 0]
assert A.align(objs, x='left') == 0
objs = [box(0, 100), box(100, 50), box(250, 100)]
results = []
for word in ('middle', 'centre', 'center'):
    A.align(objs, x=word)
    results.append([tuple(round(v) for v in o.bounds) for o in objs])
assert results[0] == results[1] == results[2]
top = [box(0, 10), vro.ops.draw.rectangle((0, 50), (10, 300))]
A.align(top, y='top')
assert round(top[0].bounds[3]) == round(top[1].bounds[3]) == 300
row = [box(0, 100), box(150, 100), box(1000, 100)]
raises(ValueError, "distribute: expected 'spacing' or 'centers'", lambda: A.distribute(row, x='Spacing'))
assert A.distribute(row[:2], x='spacing') == 0
assert A.distribute(row, x='gaps') == 1
assert [round(o.bounds[0]) for o in row] == [0, 500, 1000]
assert A.distribute([], x='centers') == 0
)PY"));
}

// Three scripts share one drawing, so later ones run among the objects of the earlier ones. Checks
// that count or search objects therefore compare with a count taken on the spot or look for a
// name.
TEST(GeometryOpsBindings, DimensionsSolidsAndDecks)
{
    OpsDrawing d;
    // Without an angle the side of the third point decides between 0 and 90 degrees, and a tie
    // gives 0. An explicit angle wins over that choice. ArcPoint is relative to the dimension:
    // centre 100 and arc point 350 are stored as 250. The object count is compared around the
    // refused canvas calls to show that nothing was added before the error.
    d.expectRuns("dimensions", QStringLiteral(R"PY(
D = vro.ops.dimension
def angle(dim):
    return round(dim['DimLineAngle'], 6)
assert abs(angle(D.linear((0, 0), (1000, 1000), (1500, 500)))) == 90.0
assert angle(D.linear((0, 0), (1000, 1000), (500, 1500))) == 0.0
assert angle(D.linear((0, 0), (1000, 1000), (1000, 1000))) == 0.0, 'an equal pull measures horizontally'
assert angle(D.linear((0, 0), (1000, 0), (0, 100), angle=90)) == 90.0
z = D.linear((0, 0), (0, 0), (0, 100))
assert z.exists and near(z.location, (0, 0, 0))
r = D.radius((100, 0), (350, 0))
assert near(r.location, (100, 0, 0)) and near(r['ArcPoint'], (250, 0, 0))
for bad in (float('nan'), float('inf')):
    raises(ValueError, 'value must be finite', lambda: D.linear((0, 0), (1, 0), (0, 1), angle=bad))
    raises(ValueError, 'value must be finite', lambda: D.linear((bad, 0), (1, 0), (0, 1)))
    raises(ValueError, 'value must be finite', lambda: D.aligned((0, 0), (1, bad), (0, 1)))
    raises(ValueError, 'value must be finite', lambda: D.radius((0, 0), (bad, 0)))
raises(RuntimeError, None, lambda: D.linear((0, 0), (1, 0), (0, 1), angle='up'))
count = len(doc.objects())
raises(ValueError, None, lambda: D.linear((0, 0), (1, 0), (0, 1), canvas='No such sheet'))
raises(TypeError, None, lambda: D.radius((0, 0), (1, 0), 'Sheet 1'))
assert len(doc.objects()) == count
on_sheet = D.aligned((0, 0), (1000, 500), (300, 600), canvas='Sheet 1')
assert on_sheet.id in doc.sheet('Sheet 1')['Objects'].ids
)PY"));
    // The dimension sent to 'Sheet 1' must not leave that sheet active, or later drawing calls
    // without a canvas would land there.
    EXPECT_EQ(d.doc.activeContainer(), d.model);

    // The word for op is checked before the operands, so 'Union' is reported although 'gone' is no
    // object either. A difference keeps the first shape minus the second, x 0 to 500, and consumes
    // both. Extruding a solid again sets its height, so 500 followed by 800 gives 800 and not
    // 1300. 1e308 is finite as passed, but ten times that, in document units, overflows a double,
    // which is why it counts as not finite.
    d.expectRuns("solids", QStringLiteral(R"PY(
B = vro.ops.boolean
P = vro.ops.pushpull
a = vro.ops.draw.rectangle((0, 0), (1000, 1000))
b = vro.ops.draw.rectangle((500, 0), (1500, 1000))
raises(ValueError, "op must be 'union', 'difference' or 'intersection' (got 'Union')", lambda: B.combine([a, 'gone'], op='Union'))
raises(RuntimeError, 'boolean.combine: need 2+ closed 2D shapes and a non-empty result', lambda: B.combine([a]))
raises(RuntimeError, 'boolean.combine: need 2+ closed 2D shapes and a non-empty result', lambda: B.combine([]))
raises(TypeError, None, lambda: B.combine(5))
solid = P.extrude(vro.ops.draw.rectangle((5000, 0), (6000, 1000)), 500)
raises(TypeError, 'boolean.combine: every operand must be a 2D shape', lambda: B.combine([a, solid]))
assert a.exists and b.exists
left = B.combine([a, b], op='difference')
assert round(left.bounds[2]) == 500 and not a.exists and not b.exists
assert P.extrude(solid, 800) == solid and near(solid.bounds3d['size'][2], 800)
raises(RuntimeError, 'pushpull.extrude: the shape has no closed area, or distance is zero',
       lambda: P.extrude(vro.ops.draw.rectangle((0, 0), (10, 10)), 0))
for bad in (float('nan'), float('inf'), 1e308):
    raises(ValueError, 'value must be finite', lambda: P.extrude(left, bad))
raises(TypeError, 'pushpull.extrude: expected a closed 2D shape or a push/pull solid',
       lambda: P.extrude(doc.add_layer('Solid layer'), 10) if False else P.extrude(vro.ops.staging.place_deck((0, 9000)), 10))
# A shape inside a plain group is refused before anything is written.
g1 = vro.ops.draw.rectangle((0, 3000), (100, 3100))
g2 = vro.ops.draw.rectangle((200, 3000), (300, 3100))
grp = vro.ops.group([g1, g2])
before = (g1.location, g1['ExtrudeHeight'])
raises(TypeError, 'pushpull.extrude: the shape is inside a group', lambda: P.extrude(g1, -300))
assert (g1.location, g1['ExtrudeHeight']) == before
down = P.extrude(vro.ops.draw.rectangle((0, 6000), (100, 6100)), -300)
assert near(down.bounds3d['max'][2], 0, 1e-6) and near(down.bounds3d['min'][2], -300, 1e-6)
x1 = P.extrude(vro.ops.draw.rectangle((0, 8000), (100, 8100)), 100)
x2 = P.extrude(vro.ops.draw.rectangle((1000, 8000), (1100, 8100)), 100)
both = B.combine_solids([x1, x2])
assert both.exists and not x1.exists and not x2.exists
raises(RuntimeError, 'boolean.combine_solids: need 2+ mesh solids and a non-empty result', lambda: B.combine_solids([both]))
)PY"));

    // The default deck is 2000 x 1000 x 600 mm and is centred on the given point in plan. The size
    // limit works on the magnitude, so -1e30 is refused just like 100001, while a width of 0 or a
    // depth of -10 is accepted and still yields a deck.
    d.expectRuns("decks", QStringLiteral(R"PY(
S = vro.ops.staging
deck = S.place_deck((0, 0))
box = deck.bounds3d
assert near(box['size'], (2000, 1000, 600), 1e-3) and near(box['center'][:2], (0, 0), 1e-3), box
plans = [o for o in doc.objects() if o.name == 'Stage Deck']
assert plans, 'the plan object is labelled Stage Deck'
named = S.place_deck((5000, 0), label='Thrust')
assert named.name == 'Thrust'
assert round(S.place_deck((0, 5000), shape='circular', width=1000, depth=1000).bounds3d['size'][0]) == 1000
assert S.place_deck((0, 9000), shape='Hexagon').exists
raises(TypeError, None, lambda: S.place_deck((0, 0), 1, 1, 1, 'R', 'L', None))
raises(ValueError, 'value must be finite', lambda: S.place_deck((0, 0), width=float('nan')))
for big in (100001, -1e30, 10**30):
    raises(ValueError, 'place_deck: width, depth and height must be at most 100000 mm', lambda: S.place_deck((0, 0), depth=big))
assert S.place_deck((0, 0), width=0, depth=-10).exists
)PY"));
}

// combine() reads its operands one by one: the first one that is no 2D shape
// is reported, whatever comes after it, and nothing is consumed.
TEST(GeometryOpsBindings, CombineReportsTheFirstOperandThatIsNoShape)
{
    OpsDrawing d;
    // Each list is tried twice, as a list and as a one-pass iterator, so the operands can't be
    // read twice to look for the better error. In [solid, gone] the solid is reported and the
    // deleted shape never reached; swapped, ObjectGone comes first. The closing count shows that
    // the valid shape in front of a bad operand survived.
    d.expectRuns("operand order", QStringLiteral(R"PY(
B = vro.ops.boolean
a = vro.ops.draw.rectangle((0, 0), (1000, 1000))
solid = vro.ops.pushpull.extrude(vro.ops.draw.rectangle((5000, 0), (6000, 1000)), 500)
gone = vro.ops.draw.rectangle((0, 3000), (100, 3100))
gone.delete()
NO_SHAPE = (TypeError, 'boolean.combine: every operand must be a 2D shape')
GONE = (vro.ObjectGone, None)
cases = [
    ([solid, gone], NO_SHAPE),
    ([a, solid, gone], NO_SHAPE),
    ([solid, 'no such id'], NO_SHAPE),
    ([gone, solid], GONE),
    ([a, gone, solid], GONE),
]
count = len(doc.objects())
for operands, (kind, text) in cases:
    raises(kind, text, lambda: B.combine(operands))
    raises(kind, text, lambda: B.combine(iter(operands), op='difference'))
assert a.exists and solid.exists and len(doc.objects()) == count
)PY"));
}

TEST(GeometryOpsBindings, HostileValuesRaise)
{
    OpsDrawing d;
    // Each entry pairs a call, with V standing for the hostile value, with a Python condition
    // telling for which values the call may succeed. "False" means every value must raise. Numeric
    // arguments also admit True, since Python treats it as the number 1. When a binding starts to
    // accept a new kind of value, its condition here has to follow.
    const std::vector<objectapi::HostileCall> calls = {
        {"vro.ops.group(V)", "False"},
        {"vro.ops.group([a, b], V)", "isinstance(V, (str, bytes))"},
        {"T.move(V, 1, 0)", "V is None or V == {} or V == (1, 2, 3, 4)"},
        {"T.move(a, V)", "False"},
        {"T.move(a, V, 0)", "num(V) or V is True"},
        {"T.move_to(a, V, 0)", "num(V) or V is True"},
        {"T.rotate(a, V)", "num(V) or V is True"},
        {"T.rotate(a, 1, about=V)", "V is None"},
        {"T.scale(a, V)", "(num(V) and V > 0) or V is True"},
        {"T.mirror(a, V, (0, 1))", "False"},
        {"T.mirror(a, (0, 0), (0, 1), copy=V)", "V is None or isinstance(V, (bool, int, float))"},
        {"T.duplicate(a, V)", "num(V) or V is True"},
        {"T.array(a, V)", "isinstance(V, int) and V < 10**6"},
        {"T.array(a, 2, canvas=V)", "V is None"},
        {"A.align([a, b], x=V)", "V is None"},
        {"A.distribute([a, b], y=V)", "V is None"},
        {"D.linear(V, (1, 0), (0, 1))", "False"},
        {"D.linear((0, 0), (1, 0), (0, 1), angle=V)", "V is None or num(V) or V is True"},
        {"D.aligned((0, 0), V, (0, 1))", "False"},
        {"D.radius((0, 0), V)", "False"},
        {"D.radius((0, 0), (1, 0), canvas=V)", "V is None"},
        {"B.combine(V)", "False"},
        {"B.combine([a, b], op=V)", "False"},
        {"B.combine_solids(V)", "False"},
        {"P.extrude(V, 10)", "False"},
        {"P.extrude(a, V)", "(num(V) and V != 0 and abs(V) < 1e300) or V is True"},
        {"S.place_deck(V)", "False"},
        {"S.place_deck((0, 0), V)", "(num(V) and abs(V) <= 100000) or V is True"},
        {"S.place_deck((0, 0), shape=V)", "isinstance(V, str)"},
    };
    // The setup text defines the short names and the two rectangles that the calls above refer to.
    const ScriptResult result = d.run(hostileScript(
        calls, QStringLiteral("T = vro.ops.transform\nA = vro.ops.align\nD = vro.ops.dimension\nB = vro.ops.boolean\n"
                              "P = vro.ops.pushpull\nS = vro.ops.staging\n"
                              "a = vro.ops.draw.rectangle((0, 0), (100, 100))\n"
                              "b = vro.ops.draw.rectangle((500, 0), (600, 100))\n")));
    // An error of the script itself would cut the list of calls short, so it is ruled out before
    // the output is judged.
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // The script prints the calls that succeeded against their condition, so an empty output is
    // the pass and the text names the culprits.
    EXPECT_EQ(result.output, QString()) << "accepted hostile values:\n" << result.output.toStdString();
}

} // namespace
