// vro.ops.lighting through real script runs: fixtures placed through the
// host's library placement and hung on the rig, rows along a truss run, and
// the DMX Patch panel's patch, channel and unit numbering.
#include "OperationScriptFixture.h"

#include "scripting/RigArgs.h"

#include "ops/RiggingOps.h"

#include "scene/data/organisation/DmxPatch.h"

namespace {

using namespace opscript;

// ASSERT_NE leaves only this helper, so after a missing attribute the test is marked failed but
// its caller carries on.
void setInt(DocumentObject *object, const char *name, int value)
{
    auto *attribute = dynamic_cast<AttributeInt *>(object->attributeByName(QLatin1String(name)));
    ASSERT_NE(attribute, nullptr) << name;
    attribute->setValue(value);
}

// A missing attribute, or one that is not an int, reads as -999, so a comparison fails with a
// visible number where a null pointer would crash the test.
int intOf(const DocumentObject *object, const char *name)
{
    const auto *attribute = dynamic_cast<const AttributeInt *>(object->attributeByName(QLatin1String(name)));
    return attribute ? attribute->value() : -999;
}

// Builds one Python assignment per pair, so that a script can name objects made in C++; {"t",
// truss} becomes t = doc.get('...') with the truss's id. The objects must not be null, as id() is
// called on each.
QString idLines(const std::vector<std::pair<std::string, const DocumentObject *>> &objects)
{
    QString out;
    for (const auto &[name, object] : objects)
        out += QStringLiteral("%1 = doc.get('%2')\n").arg(QString::fromStdString(name), object->id().toString());
    return out;
}

TEST(LightingBindings, PlacingFixturesHangsThemLikeTheTools)
{
    // Drawing units here are tenths of a millimetre while the script arguments are millimetres:
    // the 20000 long truss is 2000 mm to the script.
    const auto truss = [](OpsDrawing &d) { makeTruss(&d.doc, QStringLiteral("Square"), 20000, {0, 0, 50000}); };
    expectSameCommit("place_fixture on a member", truss,
                     QStringLiteral("t = doc.objects(type='RigMember')[0]\n"
                                    "vro.ops.lighting.place_fixture('PAR 64', member=t, offset=500, chord=1)"),
                     [](OpsDrawing &d) {
                         // The C++ side of the comparison. offset=500 on a 2000 mm truss is the
                         // fraction 500 / 2000 = 0.25, and chord=1 is an index into the ordered
                         // bottom chords, hence order[1].
                         RigMemberObject *t = lastOf<RigMemberObject>(d.doc);
                         const auto order = chordOrder(t, RigMemberObject::Bottom, false);
                         const auto snap = chordSnapAt(t, 0.25, RigMemberObject::Bottom, order[1]);
                         // The item is first placed at the x and y of the snap point and then hung
                         // with that same snap, so placement and hanging agree on the spot.
                         const UniqueId id = host().placeLibraryItem(QStringLiteral("user"), QStringLiteral("par64"),
                                                                     {snap->point.x, snap->point.y});
                         Ops::hangAt(&d.doc, qobject_cast<SceneObject *>(d.doc.objectById(id)), *snap);
                     });

    OpsDrawing d;
    // Declared outside the setup lambda because the scripts below need the ids of both pieces.
    RigMemberObject *first = nullptr, *second = nullptr;
    d.setUp([&] {
        first = makeTruss(&d.doc, QStringLiteral("Square"), 20000, {0, 0, 50000});
        // Turned by half a turn, so the two pieces meet at their ends 1 and the second one's own
        // offsets count against the run. Run position 4000 mm is therefore offset 0 on u, which is
        // why the row of three below reads 0, 2000, 0 by member but 0, 2000, 4000 by run.
        second = makeTruss(&d.doc, QStringLiteral("Square"), 20000, {20000, 0, 50000}, 3.141592653589793);
        RigMemberObject::connect(first, 1, second, 1);
    });
    // The run is 4000 mm long, and a row fills what the margin leaves at both ends. Spacing 1000
    // with margin 500 gives 500, 1500, 2500 and 3500; a margin of 2000 leaves one point, so both
    // fixtures land on 2000, and 2001 is refused. A single fixture goes to the middle: 1000 on one
    // 2000 mm piece. Spacing 0.1 is refused because it would need about 40000 fixtures. The object
    // count is taken again just before the refused calls, so a row that failed halfway through
    // would show.
    d.expectRuns("placing", idLines({{"t", first}, {"u", second}}) + QStringLiteral(R"PY(
L = vro.ops.lighting
R = vro.ops.rigging
hit = vro.library.search('par')[0]
raises(ValueError, 'place_fixture: give at=(x, y) or member=', lambda: L.place_fixture(hit))
raises(TypeError, None, lambda: L.place_fixture(5, at=(0, 0)))
raises(RuntimeError, 'place_fixture: nothing placed (item not found, or its cloud download failed)',
       lambda: L.place_fixture(('user', 'missing'), at=(0, 0)))
far = L.place_fixture(hit, (0, 5000))
assert far.type == 'LightingDevice' and R.host_of(far) is None and near(far.location[:2], (0, 5000))
near_truss = L.place_fixture(hit, (200, 120))
assert R.host_of(near_truss)['member'] == t and near(R.host_of(near_truss)['point'][2], 4850)
kept = L.place_fixture(('user', 'par64'), (200, 120), attach=False)
assert R.host_of(kept) is None
on = L.place_fixture(hit, member=u, t=0.5, attach=False)
assert R.host_of(on)['member'] == u and near(R.host_of(on)['offset'], 1000, 1e-3)
raises(ValueError, 'offset 4001 mm is outside the run (0 to 4000 mm)',
       lambda: L.place_fixture(hit, member=t, offset=4001, span=True))

# A row along the run crosses the join; positions from the run's start.
count = len(doc.objects())
row = L.place_fixtures_along(hit, t, count=3)
assert [round(R.host_of(f)['offset']) for f in row] == [0, 2000, 0], [R.host_of(f) for f in row]
assert [R.host_of(f)['member'] for f in row] == [t, t, u], 'at the join the first piece holds it'
assert [round(h['offset']) for h in R.hung_objects(t, span=True) if h['object'] in row] == [0, 2000, 4000], R.hung_objects(t, span=True)
one = L.place_fixtures_along(hit, t, count=1, margin=250, span=False)
assert near(R.host_of(one[0])['offset'], 1000, 1e-3), R.host_of(one[0])
spaced = L.place_fixtures_along(hit, t, spacing=1000, margin=500)
assert [round(h['offset']) for h in R.hung_objects(t, span=True) if h['object'] in spaced] == [500, 1500, 2500, 3500], 'spaced'
assert len(L.place_fixtures_along(hit, t, spacing=5000)) == 1, 'one'
mid = L.place_fixtures_along(hit, t, count=2, margin=2000)
assert [round(h['offset']) for h in R.hung_objects(t, span=True) if h['object'] in mid] == [2000, 2000], 'mid'
assert L.place_fixtures_along(hit, t, offsets=[]) == []
count = len(doc.objects())
for kw, text in (
    (dict(), 'place_fixtures_along: give exactly one of count, spacing, offsets'),
    (dict(count=2, spacing=5), 'place_fixtures_along: give exactly one of count, spacing, offsets'),
    (dict(count=2, margin=-1), 'place_fixtures_along: margin must be 0 to half the length'),
    (dict(count=2, margin=2001), 'place_fixtures_along: margin must be 0 to half the length'),
    (dict(count=2, margin=float('nan')), 'place_fixtures_along: margin must be 0 to half the length'),
    (dict(offsets=[0, float('nan')]), 'value must be finite'),
    (dict(count=0), 'place_fixtures_along: count must be >= 1'),
    (dict(spacing=0), 'place_fixtures_along: spacing must be > 0'),
    (dict(spacing=float('nan')), 'place_fixtures_along: spacing must be > 0'),
    (dict(offsets=[10, 4500]), 'offset 4500 mm is outside the run (0 to 4000 mm)'),
    (dict(count=2, chord=2), 'chord 2 is out of range: the run has 2 bottom chord(s)'),
    (dict(count=10001), 'place_fixtures_along: at most 10000 fixtures in one row'),
    (dict(spacing=0.1), 'place_fixtures_along: at most 10000 fixtures in one row'),
    (dict(offsets=range(10001)), 'place_fixtures_along: at most 10000 fixtures in one row'),
):
    raises(ValueError, text, lambda: L.place_fixtures_along(hit, t, **kw))
raises(RuntimeError, None, lambda: L.place_fixtures_along(hit, t, count=2.5))
raises(TypeError, None, lambda: L.place_fixtures_along(hit, t, offsets=5))
raises(ValueError, 'expected a truss or pipe (a rig member), got a LightingDevice',
       lambda: L.place_fixtures_along(hit, far, count=2))
assert len(doc.objects()) == count, 'a refused row places nothing'
)PY"));
    // Placing items must leave the container that was active before, or later objects would be
    // added somewhere else.
    EXPECT_EQ(d.doc.activeContainer(), d.model);

    // With the placement hook gone, a valid call reports the missing library, but t=2 still raises
    // its own ValueError. The position on the member is thus checked before the library is needed.
    host().placeLibraryItem = nullptr;
    const ScriptResult result = d.run(QStringLiteral(
        "raises(RuntimeError, 'vro.ops.lighting.place_fixture: the library is not available in this host', "
        "lambda: vro.ops.lighting.place_fixture(('user', 'par64'), at=(0, 0)))\n"
        "t = doc.objects(type='RigMember')[0]\n"
        "raises(ValueError, 't must be in [0, 1]', lambda: vro.ops.lighting.place_fixture(('user', 'par64'), "
        "member=t, t=2))\n"));
    EXPECT_TRUE(result.ok) << result.error.toStdString();
}

TEST(LightingBindings, PatchAndNumberingMatchTheDmxOperations)
{
    OpsDrawing d;
    std::vector<LightingDevice *> fixtures;
    d.setUp([&] {
        // Chosen so that fixtures cross universe ends. Starting at 1/500, the first takes 500 to
        // 511; the second needs 8 slots with only 512 left, so it moves to 2/1; the third needs
        // 510 after slot 8, which would end at 518, so it moves to 3/1.
        const int footprints[] = {12, 8, 510};
        for (int i = 0; i < 3; ++i) {
            // x falls from 3000 to 1000 as the index rises, so sorting by x must give c, b, a, the
            // reverse of the document order.
            fixtures.push_back(makeFixture(&d.doc, {3000.0 - 1000.0 * i, 0, 0}));
            setInt(fixtures.back(), "footprint", footprints[i]);
        }
    });
    // Start values are clamped to the patch: 0/0 becomes 1/1, and address 600 becomes 512, where
    // the 8 slots of b do not fit, so b lands on 2/1. The x sort is read back through universe *
    // 1000 + address, which orders c, b, a as 1001, 2001 and 2009. In number_channels with [a, b,
    // a], a gets 1, b gets 2 and a is then overwritten with 3. Unit numbers come back as strings,
    // and a list without a fixture returns False.
    d.expectRuns("patch", idLines({{"a", fixtures[0]}, {"b", fixtures[1]}, {"c", fixtures[2]}})
                              + QStringLiteral(R"PY(
L = vro.ops.lighting
assert L.fixtures() == [a, b, c]
def slots(objs=None):
    return [(f['universe'], f['address']) for f in (objs or [a, b, c])]
assert L.patch(1, 500)
assert slots() == [(1, 500), (2, 1), (3, 1)], slots()
assert L.patch(0, 0) and slots()[0] == (1, 1)
assert L.patch(1, 1) and slots()[0] == (1, 1)
assert L.patch(1, 600, fixtures=[b]) and slots([b]) == [(2, 1)], 'address 600 is taken as 512'
assert L.patch(1, 1, sort='x')
assert [f for _, f in sorted((f['address'] + 1000 * f['universe'], f) for f in (a, b, c))] == [c, b, a]
assert L.patch(1, 1, sort='x', descending=True) and slots()[0] == (1, 1)
assert L.patch(1, 1, descending=True) and slots()[0] == (1, 1), 'descending without a key keeps the order'
for bad in ('X', 'Line', 'route', ' x'):
    raises(ValueError, "sort: unknown key '%s' (x/y/z/position/purpose/line/serpentine/loopback/circle/spiral)" % bad,
           lambda: L.patch(sort=bad))
raises(ValueError, "sort: unknown key 'X' (x/y/z/position/purpose/line/serpentine/loopback/circle/spiral)",
       lambda: L.number_channels(sort='X'))
assert L.number_channels(101) and [f['channel'] for f in (a, b, c)] == [101, 102, 103]
assert L.number_channels(1, fixtures=[a, b, a]) and a['channel'] == 3, 'a repeat numbers twice, the later stays'
assert L.renumber_units(-1) and [f['unitNumber'] for f in (a, b, c)] == ['-1', '0', '1']
line = vro.ops.draw.line((0, 0), (1, 1))
assert L.patch(1, 1, fixtures=[line]) is False and L.number_channels(fixtures=[]) is False
raises(TypeError, None, lambda: L.patch(1.5))
raises(TypeError, None, lambda: L.patch(fixtures=5))
)PY"));
    // The same list, key and start give the slots the patch operation writes.
    QList<DocumentObject *> list(fixtures.cbegin(), fixtures.cend());
    // Sorts the list in place, so from here on its order is the patch order and no longer that of
    // fixtures.
    dmxSortFixtures(list, DmxSortKey::Line, true, 0, false);
    // One slot per fixture, in the order of the sorted list; the loop below relies on the two
    // lists matching index by index.
    const QList<DmxSlot> expected = dmxComputePatchSlots(list, 4, 300);
    d.expectRuns("route", QStringLiteral("assert vro.ops.lighting.patch(4, 300, sort='line', descending=True)"));
    for (int i = 0; i < list.size(); ++i) {
        EXPECT_EQ(intOf(list[i], "universe"), expected[i].universe) << i;
        EXPECT_EQ(intOf(list[i], "address"), expected[i].address) << i;
    }
    // Nothing to write leaves no undo step.
    const QStringList undo = d.doc.undoStackNames();
    // The False result and the unchanged undo names belong together: a call that patches nothing
    // must not commit an empty step.
    d.expectRuns("nothing", QStringLiteral("assert vro.ops.lighting.patch(fixtures=[]) is False"));
    EXPECT_EQ(d.doc.undoStackNames(), undo);
}

TEST(LightingBindings, HostileValuesRaise)
{
    OpsDrawing d;
    RigMemberObject *truss = nullptr;
    // A single truss this time, so the limits in the table are those of 2000 mm: offsets up to
    // 2000 and margins up to 1000.
    d.setUp([&] { truss = makeTruss(&d.doc, QStringLiteral("Square"), 20000, {0, 0, 50000}); });
    // Each entry pairs a call with the values it may accept; "False" means that every value must
    // raise. True is listed apart from num(V) because Python's bool is an int, so True passes as 1
    // where 1 is in range. An empty dict is an iterable with nothing in it, and bytes iterate as
    // integers from 0 to 255, which are valid offsets on this truss. 'x' is a valid sort key as
    // well as a stray string.
    const std::vector<objectapi::HostileCall> calls = {
        {"L.place_fixture(V, at=(0, 0))", "False"},
        {"L.place_fixture(hit, at=V)", "False"},
        {"L.place_fixture(hit, member=V)", "False"},
        {"L.place_fixture(hit, member=t, offset=V)", "V is None or V is True or (num(V) and 0 <= V <= 2000)"},
        {"L.place_fixture(hit, member=t, t=V)", "V is None or V is True or (num(V) and 0 <= V <= 1)"},
        {"L.place_fixture(hit, member=t, chord=V)", "V is None or V is True"},
        {"L.place_fixture(hit, at=(0, 0), canvas=V)", "V is None"},
        {"L.place_fixtures_along(hit, V, count=1)", "False"},
        {"L.place_fixtures_along(hit, t, count=V)", "V is True or (isinstance(V, int) and 1 <= V <= 10000)"},
        {"L.place_fixtures_along(hit, t, spacing=V)", "V is True or (num(V) and V > 0)"},
        {"L.place_fixtures_along(hit, t, offsets=V)", "V == {} or V == (1, 2, 3, 4) or isinstance(V, bytes)"},
        {"L.place_fixtures_along(hit, t, count=2, margin=V)", "V is True or (num(V) and 0 <= V <= 1000)"},
        {"L.patch(V)", "isinstance(V, int)"},
        {"L.patch(1, V)", "isinstance(V, int)"},
        {"L.patch(fixtures=V)", "V is None or V == {}"},
        {"L.patch(sort=V)", "V == 'x'"},
        {"L.number_channels(V)", "isinstance(V, int)"},
        {"L.renumber_units(fixtures=V)", "V is None or V == {}"},
    };
    // The names t, L and hit have to be defined ahead of the calls. An undefined name would raise
    // inside each attempt and pass for a refusal.
    const ScriptResult result = d.run(hostileScript(
        calls, idLines({{"t", truss}}) + QStringLiteral("L = vro.ops.lighting\nhit = ('user', 'par64')\n")));
    // Asserted before the output is looked at, because a script that stopped early would also
    // print nothing.
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // Only wrongly accepted calls are printed, so empty output is the pass condition and the text
    // itself names the offenders.
    EXPECT_EQ(result.output, QString()) << "accepted hostile values:\n" << result.output.toStdString();
}

} // namespace
