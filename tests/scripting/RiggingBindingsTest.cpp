// vro.ops.rigging, vro.snap and vro.library through real script runs: the
// same commits the Truss and Hoist tools make, chord addressing and its
// numbering, member geometry, run summaries and the snap queries.
#include "OperationScriptFixture.h"

#include "scripting/RigArgs.h"

#include "ops/RiggingOps.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/RigMemberCache.h"

namespace {

using namespace opscript;

// Builds the head of a script: one line for each pair, such as t = doc.get('...'), so that the
// Python after it can name objects the C++ side made. The id is read through the pointer while the
// text is built, so the call must come after the set-up that fills the pointers, and none of them
// may be null. The name goes in as a bare Python identifier, the id inside single quotes.
QString ids(std::initializer_list<std::pair<const char *, const DocumentObject *>> objects)
{
    QString out;
    for (const auto &[name, object] : objects)
        out += QStringLiteral("%1 = doc.get('%2')\n").arg(QLatin1String(name), object->id().toString());
    return out;
}

// Each case hands expectSameCommit a starting drawing, a script and the native calls that must
// give the same commit. Scripts speak millimetres, the native calls scene units, ten to a
// millimetre and with Y negated. The native side looks its objects up in the drawing it is handed,
// so no pointer is carried over from the set-up.
TEST(RiggingBindings, PlacementMakesTheToolsCommits)
{
    const auto nothing = [](OpsDrawing &) {};
    // The plan point (100, 200) becomes {1000, -2000} in scene units and the length 3000 becomes
    // 30000.
    expectSameCommit("place_truss", nothing, QStringLiteral("vro.ops.rigging.place_truss((100, 200), length=3000)"),
                     [](OpsDrawing &d) {
                         Ops::TrussProfile profile;
                         // The native call takes the length twice, in the profile and as an
                         // argument of its own, and both must say 30000. The snapped case below
                         // passes 0 and a default profile instead, since its script names no
                         // length.
                         profile.length = 30000;
                         Ops::placeTruss(&d.doc, profile, 30000, std::nullopt, {1000, -2000}, 0, false, 0);
                     });
    // Snapped onto the free face near the point: the tool's lookup and join.
    const auto oneTruss = [](OpsDrawing &d) { makeTruss(&d.doc, QStringLiteral("Square"), 20000); };
    // The truss in the drawing is 2000 mm long and centred on the origin, so its ends lie at -1000
    // and 1000. The point at 1100 is 100 mm past the second end, near enough for the lookup to
    // find that face.
    expectSameCommit("place_truss snapped", oneTruss, QStringLiteral("vro.ops.rigging.place_truss((1100, 0))"),
                     [](OpsDrawing &d) {
                         RigMemberCache cache;
                         const auto face = Ops::findTrussSnapFace(&d.doc, {11000, 0}, cache);
                         // The optional face is passed on to placeTruss, and an empty one is just
                         // what the unsnapped case above passes. Checking it first keeps a failed
                         // lookup from turning into a plain placement. The assertion leaves only
                         // this lambda, not the whole test.
                         ASSERT_TRUE(face.has_value());
                         Ops::placeTruss(&d.doc, Ops::TrussProfile{}, 0, face, {11000, 0}, 0, false, 0);
                     });
    // An offset of 500 mm on a 2000 mm truss is the fraction 0.25 that the native side uses, and
    // the insert height of 9000 mm is 90000 scene units.
    expectSameCommit("place_hoist on a member", oneTruss,
                     QStringLiteral("t = doc.objects(type='RigMember')[0]\n"
                                    "vro.ops.rigging.place_hoist(member=t, offset=500, insert_height=9000)"),
                     [](OpsDrawing &d) {
                         RigMemberObject *t = lastOf<RigMemberObject>(d.doc);
                         // chordOrder lists the native chord indexes in the order of the public
                         // numbering, so the entry at position n is the chord a script calls n.
                         // The script names no chord, which must come out as chord 0, the front of
                         // the list.
                         const auto order = VRO::Scripting::chordOrder(t, RigMemberObject::Top, false);
                         const auto snap = chordSnapAt(t, 0.25, RigMemberObject::Top, order.front());
                         // The hoist's plan position is read back from the snap, so the point and
                         // the chord it hangs on agree.
                         Ops::placeHoist(&d.doc, {snap->point.x, snap->point.y}, 90000, snap, 0);
                     });
    // Laid across a truss with insert_connections: clamped to it as the tool does.
    const auto across = [](OpsDrawing &d) {
        // A quarter turn lays this truss along plan Y, so the new one, placed along X at the same
        // centre, crosses it.
        makeTruss(&d.doc, QStringLiteral("Square"), 20000, {0, 0, 0}, 3.141592653589793 / 2);
    };
    // On the native side connect=False is the empty face and insert_connections=True is the true
    // before the last argument. With both given, the pieces may only be clamped where they cross,
    // never joined end to end.
    expectSameCommit("place_truss clamped across", across,
                     QStringLiteral("vro.ops.rigging.place_truss((0, 0), connect=False, insert_connections=True)"),
                     [](OpsDrawing &d) {
                         Ops::placeTruss(&d.doc, Ops::TrussProfile{}, 0, std::nullopt, {0, 0}, 0, true, 0);
                     });
    const auto trussAndFixture = [](OpsDrawing &d) {
        makeTruss(&d.doc, QStringLiteral("Square"), 20000);
        makeFixture(&d.doc, {0, 0, 0});
    };
    // The script passes no side and the native call names Bottom, so this case also pins the
    // default side. The assert in the script checks that hang reports success with a true value.
    expectSameCommit("hang by address", trussAndFixture,
                     QStringLiteral("t = doc.objects(type='RigMember')[0]\nf = doc.objects(type='LightingDevice')[0]\n"
                                    "assert vro.ops.rigging.hang(f, member=t, t=0.75, chord=1)"),
                     [](OpsDrawing &d) {
                         RigMemberObject *t = lastOf<RigMemberObject>(d.doc);
                         LightingDevice *f = lastOf<LightingDevice>(d.doc);
                         // Public chord 1 is the second entry of the order. A Square truss has two
                         // bottom chords, so that entry exists.
                         const auto order = VRO::Scripting::chordOrder(t, RigMemberObject::Bottom, false);
                         Ops::hangAt(&d.doc, f, *chordSnapAt(t, 0.75, RigMemberObject::Bottom, order[1]));
                     });
}

// place_run fills the distance with the longest pieces first and ends with what is left: 10500 mm
// gives 4000, 4000, 2000 and 500, and 1234 mm gives 1000 and 234. Half a millimetre gives no piece
// at all. Lengths given by the caller are not cut to fit: their sum must match the distance within
// a small tolerance, so 5000 against 5000.8 passes and 5000 against 5002 raises.
TEST(RiggingBindings, TrussesRunsAndHoists)
{
    // All the placements below go into this one drawing, so they are kept metres apart in plan. A
    // piece put near another's free end would be joined to it unless connect=False is given, and
    // the lengths and connections checked here would change.
    OpsDrawing d;
    // Without an offset a hoist goes to the middle: 1000 on the 2000 mm truss, and with span=True
    // 5250 along the 10500 mm run, which is 1250 into the second piece, as that one starts at
    // 4000. A run from -1e307 to 1e307 is refused as not finite although both ends are finite: in
    // scene units they are 1e308 apart from zero on either side, and the difference of 2e308 is
    // beyond what a double holds. The distance of 1e300 still fits a double and gets the message
    // about length instead.
    d.expectRuns("placement", QStringLiteral(R"PY(
R = vro.ops.rigging
t = R.place_truss((0, 0))
info = R.member_info(t)
assert near(info['length'], 2000) and near(info['width'], 300) and near(info['height'], 300)
assert near(info['chord_diameter'], 50) and info['shape'] == 'Square' and info['kind'] == 'truss'
assert near(info['start'], (-1000, 0, 0)) and near(info['end'], (1000, 0, 0)) and near(info['direction'], (1, 0, 0))
assert info['connected'] == [None, None] and near(info['run_length'], 2000)
# Turned to lower case and an unknown word: Square stays the fallback.
assert R.member_info(R.place_truss((0, 5000), shape='triangular', connect=False))['shape'] == 'Triangular'
assert R.member_info(R.place_truss((0, 9000), shape='Triangle', connect=False))['shape'] == 'Square'
# Near the free end face the new piece butts onto it, at its height.
high = R.place_truss((0, -8000), elevation=4000, connect=False)
assert near(R.member_info(high)['start'][2], 4000)
joined = R.place_truss((1050, -8000), elevation=0)
ji = R.member_info(joined)
assert near(ji['start'], (1000, -8000, 4000), 1e-3) and ji['connected'][0] == high, ji
lone = R.place_truss((1050, -8000), elevation=250, connect=False)
assert near(R.member_info(lone)['start'][2], 250)

for bad in (0, -1, float('nan'), float('inf'), -float('inf')):
    raises(ValueError, 'place_truss: length must be > 0', lambda: R.place_truss((0, 0), length=bad))
raises(RuntimeError, None, lambda: R.place_truss((0, 0), length='long'))
raises(TypeError, None, lambda: R.place_truss((0, 0), None, 0, True, 'Square', 300, 300, 50, '', False, None))

run = R.place_run((0, 20000), (10500, 20000), elevation=6000)
assert [round(R.member_info(p)['length']) for p in run] == [4000, 4000, 2000, 500]
for a, b in zip(run, run[1:]):
    assert R.member_info(a)['connected'][1] == b and R.member_info(b)['connected'][0] == a
assert near(R.member_info(run[-1])['end'], (10500, 20000, 6000), 1e-3)
assert [near(p['offset'], o, 1e-3) for p, o in zip(R.span(run[2]), (0, 4000, 8000, 10000))] == [True] * 4
assert [round(R.member_info(p)['length']) for p in R.place_run((0, 30000), (1234, 30000))] == [1000, 234]
assert [round(R.member_info(p)['length']) for p in R.place_run((0, 31000), (4999.5, 31000))] == [4000, 1000]
assert R.place_run((0, 32000), (0.5, 32000)) == []
assert len(R.place_run((0, 33000), (5000.8, 33000), lengths=[3000, 2000])) == 2
raises(ValueError, 'place_run: lengths sum to 5000 mm but start->end is 5002 mm',
       lambda: R.place_run((0, 0), (5002, 0), lengths=[3000, 2000]))
raises(ValueError, 'place_run: lengths is empty', lambda: R.place_run((0, 0), (5000, 0), lengths=[]))
raises(ValueError, 'place_run: every length must be > 0', lambda: R.place_run((0, 0), (1000, 0), lengths=[1000, 0]))
raises(ValueError, 'place_run: every length must be > 0',
       lambda: R.place_run((0, 0), (1000, 0), lengths=[float('nan')]))
raises(ValueError, 'place_run: start and end are the same point', lambda: R.place_run((5, 5), (5, 5)))
for far in ((float('inf'), 0), (0, -float('inf')), (float('nan'), 0)):
    raises(ValueError, 'place_run: start and end must be finite', lambda: R.place_run((0, 0), far))
raises(ValueError, 'place_run: start and end must be finite', lambda: R.place_run((-1e307, 0), (1e307, 0)))
raises(ValueError, 'place_run: the run is too long', lambda: R.place_run((0, 0), (1e300, 0)))
raises(TypeError, None, lambda: R.place_run((0, 0), (1000, 0), lengths=5))

raises(ValueError, 'place_hoist: give at=(x, y) or member=', lambda: R.place_hoist())
free = R.place_hoist((50000, 50000), insert_height=8000)
assert R.host_of(free) is None
h = R.place_hoist(member=t, insert_height=9000)
host = R.host_of(h)
assert host['member'] == t and near(host['offset'], 1000, 1e-3) and host['point'][1] > 0, host
hs = R.place_hoist(member=run[0], span=True, insert_height=9000)
assert R.host_of(hs)['member'] == run[1] and near(R.host_of(hs)['offset'], 1250, 1e-3)
raises(ValueError, 'give offset or t, not both', lambda: R.place_hoist(member=t, offset=1, t=0.5))
raises(ValueError, 'expected a truss or pipe (a rig member), got a HoistObject', lambda: R.place_hoist(member=h))
)PY"));
}

TEST(RiggingBindings, ChordAddressesAndNumbering)
{
    OpsDrawing d;
    RigMemberObject *along = nullptr, *turned = nullptr, *pipe = nullptr;
    LightingDevice *fixture = nullptr;
    // The pointers are filled inside the set-up and read after it, by ids. The members lie 10000
    // mm apart in plan, so a snap near one cannot catch another, and scene Y -100000 is the 10000
    // that the script compares the turned truss's chords with.
    d.setUp([&] {
        along = makeTruss(&d.doc, QStringLiteral("Square"), 20000, {0, 0, 50000});
        // Half a turn swaps the truss's ends, so its direction of travel is -X and its left side
        // is at the smaller plan Y. That is why chord 0 lies below 10000 here, while on the
        // unturned truss it lies above 0.
        turned = makeTruss(&d.doc, QStringLiteral("Square"), 20000, {0, -100000, 50000}, 3.141592653589793);
        pipe = makePipe(&d.doc, 20000, 500, {0, -200000, 50000});
        fixture = makeFixture(&d.doc, {4000, 0, 0});
    });
    // hang has two modes. With a member the place is an address, and a bad one raises; at=(500,
    // -100) is projected to offset 1500, since the truss starts at -1000, and the negative Y picks
    // chord 1. Without a member the point itself must be near a chord: (300, 140) catches the one
    // at Y 150, whose height is 5000 less half of the 300 mm truss, so 4850. The failing calls
    // start from an unhung fixture, and afterwards its location and host must be as before.
    d.expectRuns("chords", ids({{"t", along}, {"u", turned}, {"p", pipe}, {"f", fixture}}) + QStringLiteral(R"PY(
R = vro.ops.rigging
# Along +X the bottom chord left of travel (plan +Y) is 0; turned end for end
# the numbering swaps.
bt = R.member_info(t)['bottom_chords']
assert [c['chord'] for c in bt] == [0, 1] and bt[0]['a'][1] > 0 > bt[1]['a'][1], bt
bu = R.member_info(u)['bottom_chords']
assert bu[0]['a'][1] < 10000 < bu[1]['a'][1], bu
pi = R.member_info(p)
assert len(pi['bottom_chords']) == 1 and len(pi['top_chords']) == 1 and pi['kind'] == 'pipe'

assert R.hang(f, member=t, offset=0)
assert near(R.host_of(f)['offset'], 0, 1e-3) and R.host_of(f)['point'][1] > 0
assert R.hang(f, member=t, offset=2000, chord=1)
assert near(R.host_of(f)['offset'], 2000, 1e-3) and R.host_of(f)['point'][1] < 0
# Without offset or t the object's position is projected, on the chord nearest it.
assert R.hang(f, member=t, at=(500, -100))
hh = R.host_of(f)
assert near(hh['offset'], 1500, 1e-3) and hh['point'][1] < 0, hh
assert [x['object'] for x in R.hung_objects(t)] == [f]
assert R.unhang(f) and not R.unhang(f) and R.host_of(f) is None and R.hung_objects(t) == []

cases = [
    (dict(offset=-1), ValueError, 'offset -1 mm is outside the member (0 to 2000 mm)'),
    (dict(offset=2001), ValueError, 'offset 2001 mm is outside the member (0 to 2000 mm)'),
    (dict(offset=3000, span=True), ValueError, 'offset 3000 mm is outside the run (0 to 2000 mm)'),
    (dict(offset=float('nan')), ValueError, 'value must be finite'),
    (dict(offset=float('inf')), ValueError, 'value must be finite'),
    (dict(t=1.5), ValueError, 't must be in [0, 1]'),
    (dict(t=-0.01), ValueError, 't must be in [0, 1]'),
    (dict(t=float('nan')), ValueError, 'value must be finite'),
    (dict(offset=1, t=0.5), ValueError, 'give offset or t, not both'),
    (dict(chord=5), ValueError, 'chord 5 is out of range: the member has 2 bottom chord(s)'),
    (dict(chord=-1, span=True), ValueError, 'chord -1 is out of range: the run has 2 bottom chord(s)'),
    (dict(chord=1.0), RuntimeError, None),
    (dict(offset='x'), RuntimeError, None),
    (dict(side='Bottom'), ValueError, "side must be 'bottom' or 'top', got 'Bottom'"),
    (dict(side='TOP'), ValueError, "side must be 'bottom' or 'top', got 'TOP'"),
]
before = f.location
for kw, kind, text in cases:
    raises(kind, text, lambda: R.hang(f, member=t, **kw))
assert f.location == before and R.host_of(f) is None
raises(ValueError, 'expected a truss or pipe (a rig member), got a LightingDevice', lambda: R.hang(f, member=f))
raises(ValueError, 'expected a truss or pipe (a rig member), got a LightingDevice', lambda: R.member_info(f))
raises(ValueError, "side must be 'bottom' or 'top', got 'Bottom'", lambda: R.hang(f, side='Bottom'))
# Snap mode: nothing near is False, not an error; near a chord it hangs.
assert R.hang(f, at=(0, 3000)) is False and R.host_of(f) is None
assert R.hang(f, at=(300, 140))
hs = R.host_of(f)
assert hs['member'] == t and near(hs['point'][2], 4850, 1e-3) and near(hs['point'][1], 150, 1e-3), hs
# A part of the truss stands for the truss.
part = [o for o in doc.objects() if o.parent == t]
assert part and R.member_info(part[0])['member'] == t
)PY"));
}

TEST(RiggingBindings, MemberGeometryAndRunSummaries)
{
    OpsDrawing d;
    RigMemberObject *first = nullptr, *second = nullptr, *third = nullptr;
    LightingDevice *a = nullptr, *b = nullptr, *c = nullptr;
    HoistObject *h1 = nullptr, *h2 = nullptr;
    // The three pieces lie end to end along X, in millimetres: the first from -1000 to 1000, the
    // second from 1000 to 3000, the third from 3000 to 4000. The run is therefore 5000 mm long,
    // and its pieces start at offsets 0, 2000 and 4000.
    d.setUp([&] {
        first = makeTruss(&d.doc, QStringLiteral("Square"), 20000, {0, 0, 60000});
        second = makeTruss(&d.doc, QStringLiteral("Square"), 20000, {20000, 0, 60000}, 3.141592653589793);
        third = makeTruss(&d.doc, QStringLiteral("Square"), 10000, {35000, 0, 60000});
        // The second piece is turned by half a turn, so its end 1 is the one at x = 1000 that
        // meets the first piece, and its end 0 meets the third. These links are what makes the
        // three one run, and they give the second its reversed flag.
        RigMemberObject::connect(first, 1, second, 1);
        RigMemberObject::connect(second, 0, third, 0);
        setSchemaValue(first->equipment(), QStringLiteral("selfWeight"), 20);
        setSchemaValue(second->equipment(), QStringLiteral("selfWeight"), 20);
        // Only the middle piece carries a position name, with blanks around it. The run summary
        // must still find it and report 'FOH 1' without the blanks.
        setSchemaText(second->equipment(), QStringLiteral("positionName"), QStringLiteral(" FOH 1 "));
        a = makeFixture(&d.doc);
        b = makeFixture(&d.doc);
        c = makeFixture(&d.doc);
        setSchemaValue(a, QStringLiteral("weight"), 12.5);
        ASSERT_TRUE(Ops::hangAt(&d.doc, a, *chordSnapAt(first, 0.5, RigMemberObject::Bottom, -1)));
        // The fraction 0.25 counts from the second piece's own start, which is at x = 3000. On the
        // piece alone the offset is 500; along the run the fixture is 500 mm before 3000, at x =
        // 2500, and so 3500 from the run's first end. Its chord also reads 1 there, where those on
        // the two unturned pieces read 0.
        ASSERT_TRUE(Ops::hangAt(&d.doc, b, *chordSnapAt(second, 0.25, RigMemberObject::Bottom, -1)));
        ASSERT_TRUE(Ops::hangAt(&d.doc, c, *chordSnapAt(third, 0.5, RigMemberObject::Bottom, -1)));
        const auto top = [](RigMemberObject *m, double t) { return chordSnapAt(m, t, RigMemberObject::Top, -1); };
        const auto one = top(first, 0.1), two = top(third, 0.9);
        // The hoists sit at offsets 200 and 4900 of the run, one near each end. runs(t1) must list
        // them in that order and runs(t2) the other way round, because the direction of a run
        // follows the piece it is asked from.
        h1 = Ops::placeHoist(&d.doc, {one->point.x, one->point.y}, 90000, one, 0);
        h2 = Ops::placeHoist(&d.doc, {two->point.x, two->point.y}, 90000, two, 0);
        setSchemaValue(h1->equipment(), QStringLiteral("capacity"), 500);
        // A capacity of 0 counts as no rating, so the summary gives None for this hoist and 500
        // for the other.
        setSchemaValue(h2->equipment(), QStringLiteral("capacity"), 0);
    });
    // A weight with a unit text or a comma is no number.
    AttributeDefinition text;
    text.key = QStringLiteral("weight");
    // This part is done outside setUp, so it opens and commits a transaction of its own around the
    // new fixture, its attribute and the hanging.
    d.doc.openTransaction(QStringLiteral("texts"));
    auto *plain = d.doc.addObject<LightingDevice>();
    plain->addDynamicAttribute(text);
    // The definition sets nothing but the key, and the attribute made from it is a text attribute.
    // The static_cast relies on that and checks nothing, so a definition of another type would
    // need another cast here.
    static_cast<AttributeString *>(plain->attributeByName(QStringLiteral("weight")))->setValue(QStringLiteral("7 kg"));
    ASSERT_TRUE(Ops::hangAt(&d.doc, plain, *chordSnapAt(third, 0.9, RigMemberObject::Bottom, -1)));
    d.doc.commitTransaction();
    // The known load is 20 + 20 for the two pieces with a self weight plus 12.5 for the first
    // fixture, 52.5 in all; b and c add whatever weight they report. The last fixture's text
    // counts as nothing but clears weight_complete. The total is shared evenly by the two hoists.
    // hung_objects over the span gives six objects, four fixtures and two hoists, while the list
    // of the same name in the run summary leaves the hoists out.
    d.expectRuns("runs", ids({{"t1", first}, {"t2", second}, {"t3", third}, {"a", a}, {"b", b}, {"c", c}, {"h1", h1}, {"h2", h2}})
                             + QStringLiteral(R"PY(
R = vro.ops.rigging
span = R.span(t1)
assert [s['member'] for s in span] == [t1, t2, t3] and [s['reversed'] for s in span] == [False, True, False], span
assert [round(s['offset']) for s in span] == [0, 2000, 4000], span
# On the reversed piece the offset counts from the run's first end.
along = [h for h in R.hung_objects(t1, span=True) if h['object'].type == 'LightingDevice']
assert len(R.hung_objects(t1, span=True)) == 6
assert [h['object'] for h in along][:3] == [a, b, c] and [round(h['offset']) for h in along][:3] == [1000, 3500, 4500], along
assert round(R.hung_objects(t2)[0]['offset']) == 500
runs = R.runs()
assert len(runs) == 1 and [r['pieces'] for r in R.runs(t3)] == [[t1, t2, t3]]
r = runs[0]
assert list(r) == ['name', 'start', 'end', 'trim', 'length', 'profile', 'pieces', 'hoists', 'hung_objects',
                   'total_load', 'weight_complete']
assert r['name'] == 'FOH 1' and r['pieces'] == [t1, t2, t3] and near(r['length'], 5000, 1e-3)
assert near(r['start'], (-1000, 0, 6000), 1e-3) and near(r['end'], (4000, 0, 6000), 1e-3) and near(r['trim'], 6000)
assert r['profile'] == {'kind': 'truss', 'shape': 'Square', 'width': 300.0, 'height': 300.0, 'chord_diameter': 50.0}
names = [(h['object'], h['weight'], h['chord']) for h in r['hung_objects']]
assert names[0] == (a, 12.5, 0) and names[1][2] == 1 and names[2][2] == 0 and names[3][1] is None, names
assert near(r['total_load'], 52.5 + sum(h['weight'] or 0 for h in r['hung_objects'][1:3])) and not r['weight_complete']
assert [x['object'] for x in r['hoists']] == [h1, h2] and [x['id'] for x in r['hoists']] == [h1.id, h2.id]
assert all(near(x['load'], r['total_load'] / 2) for x in r['hoists'])
assert r['hoists'][0]['capacity'] == 500 and r['hoists'][1]['capacity'] is None
assert [x['object'] for x in R.runs(t2)[0]['hoists']] == [h2, h1], 'the run from the other end'
assert h1 not in [x['object'] for x in r['hung_objects']]
raises(ValueError, 'expected a truss or pipe (a rig member), got a LineObject', lambda: R.runs(vro.ops.draw.line((0, 0), (1, 1))))
)PY"));
}

// The dict's keys come in their order, and "up" is the member's world up in
// public axes: a truss rolled about its own axis shows it with Y negated.
TEST(RiggingBindings, MemberInfoKeysComeInOrderAndUpIsPublic)
{
    OpsDrawing d;
    RigMemberObject *rolled = nullptr;
    d.setUp([&] {
        rolled = makeTruss(&d.doc, QStringLiteral("Square"), 20000, {0, 0, 50000});
        // The truss lies along X, so turning it about X rolls it without moving its ends, and only
        // the up direction leans.
        rolled->setRotation({0.5, 0, 0});
    });
    const glm::dvec3 up = rolled->upNormalWorld();
    // With the up direction's Y at zero, the value and its negation would be equal and the
    // script's check could not tell them apart. The roll of 0.5 radians gives about 0.48 in size.
    ASSERT_GT(std::abs(up.y), 0.1) << "the roll must lean the up direction";
    // Seventeen significant digits carry a double through text unchanged, so the tolerance of 1e-9
    // is left for the binding alone. The arg calls belong to the literal and run before the ids
    // are put in front of it, so they never search the id lines for markers.
    d.expectRuns("keys and up", ids({{"t", rolled}}) + QStringLiteral(R"PY(
info = vro.ops.rigging.member_info(t)
assert list(info) == ['member', 'kind', 'start', 'end', 'direction', 'up', 'length', 'width', 'height',
                      'chord_diameter', 'shape', 'bottom_chords', 'top_chords', 'connected', 'run_length'], list(info)
assert near(info['up'], (%1, %2, %3), 1e-9), info['up']
assert list(info['bottom_chords'][0]) == ['chord', 'a', 'b'], info['bottom_chords'][0]
)PY").arg(up.x, 0, 'g', 17).arg(-up.y, 0, 'g', 17).arg(up.z, 0, 'g', 17));
}

// A part of a member names it from up to three owners away; a fourth is no
// part of it.
TEST(RiggingBindings, AMemberIsFoundUpToThreeOwnersUp)
{
    OpsDrawing d;
    RigMemberObject *truss = nullptr;
    QList<SceneGroup *> chain;
    d.setUp([&] {
        truss = makeTruss(&d.doc, QStringLiteral("Square"), 20000);
        SceneObject *owner = truss;
        // Each group is made the child of the one before it, and the first the child of the truss.
        // So g1 is one owner away, g3 three and g4 four, the first that must be refused.
        for (int level = 1; level <= 4; ++level) {
            auto *part = d.doc.addObject<SceneGroup>();
            part->parentGroupLink().setLink(owner);
            chain << part;
            owner = part;
        }
    });
    // The lookup is tried through two functions, member_info and span, as both must take a part in
    // place of its member. The refusal names the type of the object passed in, SceneGroup, and not
    // that of an owner above it.
    d.expectRuns("owners", ids({{"t", truss}, {"g1", chain[0]}, {"g2", chain[1]}, {"g3", chain[2]}, {"g4", chain[3]}})
                               + QStringLiteral(R"PY(
R = vro.ops.rigging
assert [R.member_info(p)['member'] for p in (t, g1, g2, g3)] == [t, t, t, t]
assert R.span(g3)[0]['member'] == t
raises(ValueError, 'expected a truss or pipe (a rig member), got a SceneGroup', lambda: R.member_info(g4))
)PY"));
}

TEST(RiggingBindings, SnapQueriesAndLibrarySearch)
{
    // Truss and pipe lie 10000 mm apart, each 5000 mm up. The truss's bottom chords are at 4850
    // and its top ones at 5150, half its height of 300 below and above. The pipe has a single
    // line, so bottom and top give the same point for it.
    OpsDrawing d;
    RigMemberObject *truss = nullptr, *pipe = nullptr;
    d.setUp([&] {
        truss = makeTruss(&d.doc, QStringLiteral("Square"), 20000, {0, 0, 50000});
        pipe = makePipe(&d.doc, 20000, 500, {0, -100000, 50000});
    });
    // Two members with two ends each give the four free faces. The loop at the end walks a list
    // made before its placements: the first piece takes one end of the truss and the second the
    // other, so neither face is used twice. In the library searches, blank text filters nothing,
    // the text is matched without regard to case, and tags count as well as names, which is how
    // 'WASH' finds the item named PAR 64.
    d.expectRuns("snap", ids({{"t", truss}, {"p", pipe}}) + QStringLiteral(R"PY(
S = vro.snap
R = vro.ops.rigging
# The bottom chord left of travel lies at plan y = 150 with a 25 mm radius:
# it snaps up to 125 mm beyond, inclusive, and not a hair further.
hit = S.chord((0, 150 + 125))
assert list(hit) == ['member', 'point', 'z'] and hit['member'] == t and near(hit['point'], (0, 150, 4850), 1e-6)
assert near(hit['z'], 4850)
assert S.chord((0, 150 + 125.01)) is None
assert near(S.chord((1050, 150))['point'], (1000, 150, 4850)), 'beyond the end it snaps to the chord end'
assert near(S.chord((0, 150), side='top')['z'], 5150)
assert S.chord((0, 10000), 'top') is not None and near(S.chord((0, 10000), 'top')['point'], S.chord((0, 10000))['point'])
for bad in ('Bottom', 'TOP', ''):
    raises(ValueError, "side must be 'bottom' or 'top', got '%s'" % bad, lambda: S.chord((0, 0), bad))
faces = S.connection_faces()
assert len(faces) == 4 and all(f['free'] for f in faces)
assert list(faces[0]) == ['member', 'index', 'point', 'direction', 'width', 'height', 'free']
assert faces[0]['member'] == t and faces[0]['index'] == 0 and near(faces[0]['direction'], (-1, 0, 0))
assert len(S.connection_faces(t)) == 2 and S.connection_faces(vro.ops.draw.line((0, 0), (1, 1))) == []
face = S.truss_face((1200, 0))
assert face['member'] == t and face['index'] == 1 and near(face['point'], (1000, 0, 5000), 1e-6)
assert S.truss_face((0, 10000)) is None, 'pipes are never butted onto'
assert S.truss_face((0, 3000)) is None
# Feeding a face's point to place_truss, as truss_face's help says, joins
# the new piece to that face, whichever end it is.
assert "place_truss(face['point'][:2])" in S.truss_face.__doc__
for face in S.connection_faces(t):
    piece = R.place_truss(face['point'][:2])
    assert R.member_info(piece)['connected'][0] == t, face
    assert R.member_info(t)['connected'][face['index']] == piece, face

L = vro.library
assert [h['id'] for h in L.search()] == ['par64', 'tb1'] and L.search('   ') == L.search()
assert L.search('PAR') == L.search('par') and [h['name'] for h in L.search('WASH')] == ['PAR 64']
assert [h['id'] for h in L.search('', type='title-block')] == ['tb1'] and L.search(type='nothing') == []
assert list(L.search()[0]) == ['id', 'source', 'name', 'type', 'folder', 'tags'] and L.search()[0]['tags'] == ['wash']
raises(TypeError, None, lambda: L.search(5))
raises(RuntimeError, None, lambda: L.search('', type=5))
assert L.get(t) == t and L.get(t.id) == t
gone = vro.ops.draw.line((0, 0), (1, 1))
gone.delete()
raises(vro.ObjectGone, None, lambda: L.get(gone))
)PY"));
    // This takes the search function away from the host and so has to come after every search
    // above. The binding must then raise its own message rather than call an empty function.
    host().searchLibrary = nullptr;
    const ScriptResult result = d.run(QStringLiteral(
        "raises(RuntimeError, 'vro.library: the library is not available in this host', lambda: vro.library.search())"));
    EXPECT_TRUE(result.ok) << result.error.toStdString();
}

// The small readers every rigging message and address goes through: whole
// millimetres, the two side words, and where a plan point falls along a
// member (the middle when the member stands upright in plan).
TEST(RiggingBindings, SideWordsMillimetreTextsAndProjection)
{
    const struct
    {
        // A length in scene units. The text is rounded to whole millimetres, so 12346, which is
        // 1234.6 mm, gives 1235. Large values must not fall into exponent form: 1e7 gives 1000000.
        double su;
        const char *text;
    } lengths[] = {{12346, "1235"}, {20000, "2000"}, {-10, "-1"}, {0, "0"}, {1e7, "1000000"}};
    for (const auto &c : lengths)
        EXPECT_EQ(VRO::Scripting::mmText(c.su), c.text) << c.su;

    const struct
    {
        const char *word;
        // Empty means that the word must be refused. The two words are matched exactly, so
        // capitals, a trailing blank and the empty word all fail.
        std::optional<RigMemberObject::ChordSide> side;
    } words[] = {{"bottom", RigMemberObject::Bottom}, {"top", RigMemberObject::Top}, {"Bottom", std::nullopt},
                 {"TOP", std::nullopt}, {"", std::nullopt}, {"bottom ", std::nullopt}, {"under", std::nullopt}};
    for (const auto &c : words) {
        SCOPED_TRACE(c.word);
        if (c.side) {
            EXPECT_EQ(VRO::Scripting::chordSide(c.word), *c.side);
            continue;
        }
        // chordSide is called straight from C++ here, so its refusal arrives as the pybind11
        // exception and not as a Python error. The failure line is reached only when the word was
        // taken without a throw.
        try {
            VRO::Scripting::chordSide(c.word);
            ADD_FAILURE() << "accepted";
        } catch (const pybind11::value_error &error) {
            EXPECT_EQ(std::string(error.what()), "side must be 'bottom' or 'top', got '" + std::string(c.word) + "'");
        }
    }

    OpsDrawing d;
    RigMemberObject *flat = nullptr, *upright = nullptr;
    d.setUp([&] {
        flat = makeTruss(&d.doc, QStringLiteral("Square"), 20000, {0, 0, 0});
        upright = makeTruss(&d.doc, QStringLiteral("Square"), 20000, {50000, 0, 0});
        // A quarter turn about Y stands the truss on end, so in plan its two ends fall on one
        // point and it has no direction to project along.
        upright->setRotation({0.0, 3.141592653589793 / 2, 0.0});
    });
    const struct
    {
        QPointF point;
        // The expected fraction along the flat truss, which runs from -10000 to 10000. The point
        // at x = 5000 gives 15000 of 20000, so 0.75, and its Y plays no part. Points past an end
        // are held to the range: -30000 gives 0, and 25000 gives 1 instead of 1.75.
        double flat;
    } points[] = {{{0, 0}, 0.5}, {{5000, 3000}, 0.75}, {{-10000, 0}, 0.0}, {{-30000, -500}, 0.0}, {{25000, 0}, 1.0}};
    for (const auto &c : points) {
        EXPECT_NEAR(VRO::Scripting::projectOnMember(flat, c.point), c.flat, 1e-12) << c.point.x();
        // A quarter turn in floating point may leave the upright truss a tiny length in plan. The
        // result must still be 0.5 for every point, so the projection may not divide by such a
        // remnant.
        EXPECT_DOUBLE_EQ(VRO::Scripting::projectOnMember(upright, c.point), 0.5) << c.point.x();
    }
}

// A library search, also the one that finds an item named by a script,
// keeps the interpreter; only a placement, which may wait for a download,
// lets the script's other threads run.
TEST(RiggingBindings, OnlyLibraryPlacementLetsOtherPythonThreadsRun)
{
    const struct
    {
        const char *script;
        // How often the script must reach the host's search, and below it how often the host's
        // placement. A fixture given by name is searched for and then placed; one given as a pair
        // of source and id goes straight to the placement.
        size_t searches;
        size_t placements;
    } cases[] = {
        {"assert vro.library.search('par')", 1, 0},
        {"vro.ops.lighting.place_fixture('PAR 64', at=(0, 0))", 1, 1},
        {"vro.ops.lighting.place_fixture(('user', 'par64'), at=(0, 0))", 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        OpsDrawing d;
        std::vector<bool> searchHeld, placeHeld;
        // The host's own function is kept before it is replaced, so the wrapper can record the
        // state and then pass the call on. The script still gets real results, and the same is
        // done for the placement below.
        const auto search = host().searchLibrary;
        host().searchLibrary = [&](const QString &text, const QString &type) {
            // PyGILState_Check gives 1 when the calling thread holds the interpreter lock. It is
            // read before the call is passed on, so it shows the state in which the binding
            // entered the host.
            searchHeld.push_back(PyGILState_Check() == 1);
            return search(text, type);
        };
        const auto place = host().placeLibraryItem;
        host().placeLibraryItem = [&](const QString &source, const QString &id, const QPointF &point) {
            placeHeld.push_back(PyGILState_Check() == 1);
            return place(source, id, point);
        };
        d.expectRuns("library", QString::fromUtf8(c.script));
        // One comparison checks both the number of calls and the state in each. For a case without
        // a search the expected vector is empty, so a stray search would fail it too.
        EXPECT_EQ(searchHeld, std::vector<bool>(c.searches, true)) << "a search let go of the interpreter";
        EXPECT_EQ(placeHeld, std::vector<bool>(c.placements, false)) << "a placement kept the interpreter";
    }
}

// A run that places and then raises leaves nothing behind; even solids that
// combine_solids consumed come back.
TEST(RiggingBindings, AFailedRunRemovesWhatItPlaced)
{
    OpsDrawing d;
    // Both the object count and the names on the undo stack are taken before the run. Equal counts
    // alone would not show an undo step left behind by a run that failed.
    const size_t before = d.doc.objects().size();
    const QStringList undo = d.doc.undoStackNames();
    // The script leaves several kinds of result before it raises: a run of two pieces, 4000 and
    // 2000, a hoist on the first, a deck, and two overlapping solids combined into one. All of it
    // must go again.
    const ScriptResult result = d.run(QStringLiteral(R"PY(
R = vro.ops.rigging
run = R.place_run((0, 0), (6000, 0), elevation=5000)
R.place_hoist(member=run[0], insert_height=8000)
vro.ops.staging.place_deck((0, 0))
a = vro.ops.pushpull.extrude(vro.ops.draw.rectangle((0, 0), (100, 100)), 100)
b = vro.ops.pushpull.extrude(vro.ops.draw.rectangle((50, 0), (150, 100)), 100)
vro.ops.boolean.combine_solids([a, b])
raise RuntimeError('stop')
)PY"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(d.doc.objects().size(), before);
    EXPECT_EQ(d.doc.undoStackNames(), undo);

    // Solids made earlier and combined by a failing run come back.
    d.expectRuns("solids", QStringLiteral(
        "a = vro.ops.pushpull.extrude(vro.ops.draw.rectangle((0, 0), (100, 100)), 100)\n"
        "b = vro.ops.pushpull.extrude(vro.ops.draw.rectangle((50, 0), (150, 100)), 100)\n"
        "a.name = 'A'\nb.name = 'B'\n"));
    // Counted after the run that made the two solids has succeeded, since that run's objects are
    // meant to stay. The next run has to fall back to this state and not to the empty drawing.
    const size_t made = d.doc.objects().size();
    // The script finds the solids by name and asserts that the first is gone after the combining,
    // before it raises. Without that step the test could pass although nothing had been consumed.
    const ScriptResult combined = d.run(QStringLiteral(
        "a = doc.objects(name='A')[0]\nb = doc.objects(name='B')[0]\n"
        "vro.ops.boolean.combine_solids([a, b])\nassert not a.exists\nraise RuntimeError('stop')\n"));
    EXPECT_FALSE(combined.ok);
    // The failed assert inside the script would also end the run with an error. Looking for the
    // word stop makes sure that it was the deliberate raise, after the combining, that ended it.
    EXPECT_TRUE(combined.error.contains(QLatin1String("stop"))) << combined.error.toStdString();
    EXPECT_EQ(d.doc.objects().size(), made);
    d.expectRuns("back", QStringLiteral("assert doc.objects(name='A')[0].exists and doc.objects(name='B')[0].exists"));
}

// Weights are texts of the drawing (typed in, imported): only a plain
// decimal number counts; anything else leaves the weight unknown.
TEST(RiggingBindings, RunWeightsReadOnlyPlainNumbers)
{
    const struct
    {
        const char *text;
        // The text goes into the script unquoted, so None becomes Python's None and 20.0 a float.
        // Blanks around a number are allowed, blanks or line breaks inside it are not. A sign, a
        // missing digit on one side of the point and an exponent are fine, but 1e999 is too large
        // for a double and counts as unknown.
        const char *weight; // Python literal: what the run reports
    } cases[] = {
        {"12.5", "12.5"},   {" 20 ", "20.0"},    {"+5", "5.0"},     {"-3", "-3.0"},   {".5", "0.5"},
        {"5.", "5.0"},      {"1e3", "1000.0"},   {"2E-1", "0.2"},   {"12,5", "None"}, {"7 kg", "None"},
        {"1 000", "None"},  {"1,000.0", "None"}, {"0x10", "None"},  {"nan", "None"},  {"inf", "None"},
        {"-inf", "None"},   {"1e999", "None"},   {"", "None"},      {"   ", "None"},  {"e5", "None"},
        {"1e", "None"},     {"--1", "None"},     {"\xd9\xa3", "None"}, {"5\n6", "None"},
    };
    OpsDrawing d;
    std::vector<RigMemberObject *> trusses;
    d.setUp([&] {
        double y = 0.0;
        for (const auto &c : cases) {
            RigMemberObject *truss = makeTruss(&d.doc, QStringLiteral("Square"), 20000, {0, y, 50000});
            // The trusses are set 10000 mm apart, so each stays a run of its own with just one
            // fixture on it.
            y += 100000.0;
            AttributeDefinition text;
            text.key = QStringLiteral("weight");
            auto *fixture = d.doc.addObject<LightingDevice>();
            fixture->addDynamicAttribute(text);
            static_cast<AttributeString *>(fixture->attributeByName(QStringLiteral("weight")))
                ->setValue(QString::fromUtf8(c.text));
            ASSERT_TRUE(Ops::hangAt(&d.doc, fixture, *chordSnapAt(truss, 0.5, RigMemberObject::Bottom, -1)));
            trusses.push_back(truss);
        }
    });
    QString script = QStringLiteral("R = vro.ops.rigging\ncases = [\n");
    // Each truss's id is paired with its expected weight, so trusses must hold one entry for each
    // case, in the order of the table.
    for (size_t i = 0; i < std::size(cases); ++i)
        script += QStringLiteral("    ('%1', %2),\n").arg(trusses[i]->id().toString(), QLatin1String(cases[i].weight));
    // The trusses are given no self weight, so the run's total is the fixture's weight alone, or
    // 0.0 when that is unknown. A negative number is still a number: -3 gives a total of -3 and a
    // complete weight.
    script += QStringLiteral(R"PY(]
for i, (member, weight) in enumerate(cases):
    run = R.runs(member)[0]
    got = run['hung_objects'][0]['weight']
    assert got == weight, (i, got, weight)
    assert run['total_load'] == (weight or 0.0), (i, run['total_load'])
    assert run['weight_complete'] == (weight is not None), (i, run['weight_complete'])
)PY");
    d.expectRuns("weights", script);
}

TEST(RiggingBindings, HostileValuesRaise)
{
    OpsDrawing d;
    RigMemberObject *truss = nullptr;
    LightingDevice *fixture = nullptr;
    d.setUp([&] {
        truss = makeTruss(&d.doc, QStringLiteral("Square"), 20000, {0, 0, 50000});
        fixture = makeFixture(&d.doc);
    });
    // Each entry is a call with V in the place of one argument, and a Python condition telling for
    // which V the call may succeed; False means for none. None is allowed where it stands for an
    // argument left out. True is allowed for many numbers because it passes as 1, which is a valid
    // length, offset, fraction and chord number here. The limit of 2000 is the truss's length in
    // millimetres.
    const std::vector<objectapi::HostileCall> calls = {
        {"R.place_truss(V)", "False"},
        {"R.place_truss((0, 0), length=V)", "V is None or V is True or (num(V) and V > 0)"},
        {"R.place_truss((0, 0), elevation=V)", "V is True or (num(V) and abs(V) < 1e300)"},
        {"R.place_truss((0, 0), shape=V)", "isinstance(V, (str, bytes))"},
        {"R.place_truss((0, 0), width=V)", "V is True or (num(V) and abs(V) < 1e300)"},
        {"R.place_truss((0, 0), canvas=V)", "V is None"},
        {"R.place_run(V, (1000, 0))", "False"},
        {"R.place_run((0, 0), (1000, 0), lengths=V)", "V is None"},
        {"R.place_run((0, 0), (1000, 0), elevation=V)", "V is True or (num(V) and abs(V) < 1e300)"},
        {"R.place_hoist(V)", "False"},
        {"R.place_hoist((0, 0), insert_height=V)", "V is True or (num(V) and abs(V) < 1e300)"},
        {"R.place_hoist(member=V)", "False"},
        {"R.place_hoist(member=t, offset=V)", "V is None or V is True or (num(V) and 0 <= V <= 2000)"},
        {"R.place_hoist(member=t, t=V)", "V is None or V is True or (num(V) and 0 <= V <= 1)"},
        {"R.hang(V)", "False"},
        {"R.hang(f, at=V)", "V is None"},
        {"R.hang(f, side=V)", "False"},
        {"R.hang(f, member=V)", "V is None"},
        {"R.hang(f, member=t, chord=V)", "V is None or V is True"},
        {"R.hang(f, member=t, offset=V)", "V is None or V is True or (num(V) and 0 <= V <= 2000)"},
        {"R.unhang(V)", "False"},
        {"R.member_info(V)", "False"},
        {"R.span(V)", "False"},
        {"R.host_of(V)", "False"},
        {"R.hung_objects(V)", "False"},
        {"R.runs(V)", "V is None"},
        {"S.chord(V)", "False"},
        {"S.chord((0, 0), V)", "False"},
        {"S.connection_faces(V)", "V is None"},
        {"S.truss_face(V)", "False"},
        {"vro.library.search(V)", "isinstance(V, str)"},
        {"vro.library.search('', V)", "V is None or isinstance(V, str)"},
        {"vro.library.get(V)", "False"},
    };
    const ScriptResult result = d.run(hostileScript(
        calls, ids({{"t", truss}, {"f", fixture}}) + QStringLiteral("R = vro.ops.rigging\nS = vro.snap\n")));
    // The run itself must succeed, as a refused value is the normal case and is handled inside the
    // script. What it prints are the calls that took a value outside their condition, so the
    // output has to be empty.
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.output, QString()) << "accepted hostile values:\n" << result.output.toStdString();
}

// Outside a run every edit refuses before touching anything; the queries
// still answer.
TEST(RiggingBindings, EditsNeedARunAndQueriesDoNot)
{
    OpsDrawing d;
    RigMemberObject *truss = nullptr;
    d.setUp([&] { truss = makeTruss(&d.doc, QStringLiteral("Square"), 20000, {0, 0, 50000}); });
    RunOptions options;
    // The key names the namespace in which this run leaves its variables. The code executed later
    // under the same key finds t, r and the helpers of the prelude there, although the run has
    // ended.
    options.namespaceKey = QStringLiteral("outside");
    const ScriptResult made = runScript(&d.doc,
                                        QString::fromLatin1(objectapi::kPrelude)
                                            + QStringLiteral("t = doc.get('%1')\nr = vro.ops.draw.rectangle((0, 0), (1, 1))\n")
                                                  .arg(truss->id().toString()),
                                        options);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    // Counted after the first run, so the rectangle it drew is included and any further object
    // would show.
    const size_t before = d.doc.objects().size();
    // Every edit is wrapped in a lambda, so building the list calls nothing and each one is tried
    // and refused on its own. vro.library.get stands among the edits, while vro.library.search is
    // one of the queries that must still answer. The edits are given ordinary arguments, yet all
    // must fail with the one message held in EDITS, so the check for a run has to come before any
    // complaint about the arguments.
    static const char *const kOutside = R"PY(
O = vro.ops
edits = [
    lambda: O.rigging.place_truss((0, 0)), lambda: O.rigging.place_run((0, 0), (1000, 0)),
    lambda: O.rigging.place_hoist((0, 0)), lambda: O.rigging.hang(r), lambda: O.rigging.unhang(r),
    lambda: vro.library.get(t), lambda: O.group([r, t]), lambda: O.transform.move(r, 1, 0),
    lambda: O.transform.move_to(r, 1, 0), lambda: O.transform.rotate(r, 1), lambda: O.transform.scale(r, 2),
    lambda: O.transform.mirror(r, (0, 0), (0, 1)), lambda: O.transform.duplicate(r),
    lambda: O.transform.array(r, 2), lambda: O.align.align([r, t], x='left'),
    lambda: O.align.distribute([r, t], x='gaps'), lambda: O.dimension.linear((0, 0), (1, 0), (0, 1)),
    lambda: O.dimension.aligned((0, 0), (1, 0), (0, 1)), lambda: O.dimension.radius((0, 0), (1, 0)),
    lambda: O.boolean.combine([r, r]), lambda: O.boolean.combine_solids([r, t]),
    lambda: O.pushpull.extrude(r, 10), lambda: O.lighting.place_fixture(('user', 'par64'), at=(0, 0)),
    lambda: O.lighting.place_fixtures_along(('user', 'par64'), t, count=2), lambda: O.lighting.patch(),
    lambda: O.lighting.number_channels(), lambda: O.lighting.renumber_units(),
    lambda: O.staging.place_deck((0, 0)),
]
for edit in edits:
    raises(RuntimeError, EDITS, edit)
assert O.rigging.member_info(t)['length'] == 2000 and len(O.rigging.runs()) == 1 and O.rigging.span(t)
assert O.rigging.host_of(r) is None and O.rigging.hung_objects(t) == [] and vro.snap.connection_faces(t)
assert vro.snap.chord((0, 150)) is not None and vro.snap.truss_face((1100, 0)) is not None
assert O.lighting.fixtures() == [] and vro.library.search('par')
)PY";
    objectapi::execOutsideRun(QStringLiteral("outside"), QString::fromUtf8(kOutside));
    EXPECT_EQ(d.doc.objects().size(), before);
}

} // namespace

// vro.check's hoist check reads the same run summaries as runs(): a rated
// hoist over its load warns, an unrated one is noted, and a run with hung
// objects of unknown weight says its loads are a floor.
TEST(RiggingBindings, TheHoistCheckComparesRunLoadsWithRatings)
{
    const struct
    {
        // The rating in kilograms. The load is the truss's 20 plus the fixture's 12.5, so 32.5,
        // and it all falls on the one hoist. A rating of 32.4999995 is exceeded by only 0.0000005
        // and gives no warning; 32.4999 is exceeded by 0.0001 and does, even though the message
        // then shows 32.5 for both numbers. Zero and negative ratings count as none.
        double capacity;
        // Adds a second fixture whose weight cannot be read. The load stays at 32.5, but the
        // overload message gets its addition and the run a notice of its own.
        bool unweighted;
        const char *expected;
        const char *name = "Mid";
        bool hoisted = true;
    } cases[] = {
        {1000, false, "[]"},
        {10, false, "[('hoist_overload', 'warning', 'Hoist load 32.5 kg exceeds its rated 10.0 kg.', [h.id])]"},
        {10, true,
         "[('hoist_overload', 'warning', 'Hoist load 32.5 kg exceeds its rated 10.0 kg (and some weights are "
         "unknown, so the real load is higher).', [h.id]), ('run_weight_incomplete', 'info', \"Run 'Mid' has hung "
         "objects with no weight, so its hoist loads are a floor.\", [t.id])]"},
        {0, false, "[('hoist_no_rating', 'info', 'Hoist has no rated limit (Capacity/WLL) set.', [h.id])]"},
        {-5, false, "[('hoist_no_rating', 'info', 'Hoist has no rated limit (Capacity/WLL) set.', [h.id])]"},
        // Within a millionth of a kilogram of the rating is not over it.
        {32.4999995, false, "[]"},
        {32.4999, false, "[('hoist_overload', 'warning', 'Hoist load 32.5 kg exceeds its rated 32.5 kg.', [h.id])]"},
        {1000, true,
         "[('run_weight_incomplete', 'info', \"Run '(unnamed)' has hung objects with no weight, so its hoist loads "
         "are a floor.\", [t.id])]",
         ""},
        // Without a hoist a run's loads are no hoist's: nothing to report.
        {1000, true, "[]", "Mid", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        // Each case gets a new drawing, because the check looks at the whole drawing and would
        // report the hoists of earlier cases as well.
        OpsDrawing d;
        RigMemberObject *truss = nullptr;
        HoistObject *hoist = nullptr;
        d.setUp([&] {
            truss = makeTruss(&d.doc, QStringLiteral("Square"), 20000, {0, 0, 60000});
            setSchemaValue(truss->equipment(), QStringLiteral("selfWeight"), 20);
            setSchemaText(truss->equipment(), QStringLiteral("positionName"), QString::fromLatin1(c.name));
            LightingDevice *fixture = makeFixture(&d.doc);
            setSchemaValue(fixture, QStringLiteral("weight"), 12.5);
            ASSERT_TRUE(Ops::hangAt(&d.doc, fixture, *chordSnapAt(truss, 0.5, RigMemberObject::Bottom, -1)));
            if (c.unweighted) {
                // A weight with a unit text is no number.
                AttributeDefinition text;
                text.key = QStringLiteral("weight");
                auto *plain = d.doc.addObject<LightingDevice>();
                plain->addDynamicAttribute(text);
                static_cast<AttributeString *>(plain->attributeByName(QStringLiteral("weight")))
                    ->setValue(QStringLiteral("7 kg"));
                ASSERT_TRUE(Ops::hangAt(&d.doc, plain, *chordSnapAt(truss, 0.25, RigMemberObject::Bottom, -1)));
            }
            // This leaves only the set-up lambda. The truss and its fixtures stay, and the hoist
            // pointer stays null.
            if (!c.hoisted)
                return;
            const auto top = chordSnapAt(truss, 0.1, RigMemberObject::Top, -1);
            hoist = Ops::placeHoist(&d.doc, {top->point.x, top->point.y}, 90000, top, 0);
            setSchemaValue(hoist->equipment(), QStringLiteral("capacity"), c.capacity);
        });
        // ids reads through every pointer, so without a hoist h is bound to the truss instead; the
        // expected list is empty in that case and never uses h. The findings about a hoist must
        // carry a location, the one about a run's missing weights must not.
        d.expectRuns("hoist check", ids({{"t", truss}, {"h", c.hoisted ? static_cast<const DocumentObject *>(hoist) : truss}}) + QStringLiteral(R"PY(
found = vro.check(['hoist_load'])
got = [(f['kind'], f['severity'], f['message'], f['objects']) for f in found]
assert got == %1, got
for f in found:
    if f['kind'] != 'run_weight_incomplete':
        assert f['location'] is not None, f
    else:
        assert f['location'] is None, f
)PY").arg(QLatin1String(c.expected)));
    }
}

// Shortened under its fixtures, a truss leaves those past its new ends
// hanging where they were; the check names each, the truss beside it.
TEST(RiggingBindings, TheCheckNamesWhatHangsPastTheEndsOfAShortenedTruss)
{
    OpsDrawing d;
    RigMemberObject *member = nullptr;
    LightingDevice *inside = nullptr, *far = nullptr, *before = nullptr;
    d.setUp([&] {
        member = makeTruss(&d.doc, QStringLiteral("Square"), 40000, {0, 0, 60000});
        member->setLabel(QStringLiteral("Front"));
        inside = makeFixture(&d.doc);
        far = makeFixture(&d.doc);
        before = makeFixture(&d.doc);
        // The fractions are of the full 4000 mm: 0.9 is 3600 from the start and so 1600 past the
        // middle, and 0.05 is 200 from the start, 1800 before the middle.
        const std::pair<LightingDevice *, double> hangs[] = {{inside, 0.5}, {far, 0.9}, {before, 0.05}};
        for (const auto &[fixture, along] : hangs)
            ASSERT_TRUE(Ops::hangAt(&d.doc, fixture, *chordSnapAt(member, along, RigMemberObject::Bottom, -1)));
    });
    // On the whole truss all three fixtures are within its ends, so the check must be silent
    // first. This shows that the later findings come from the shortening.
    d.expectRuns("whole truss", QStringLiteral(R"PY(
assert vro.check(['hung_past_ends']) == [], vro.check(['hung_past_ends'])
)PY"));
    // Cut to 40 cm about its middle: the fixtures 1.6 m and 1.8 m from the
    // middle hang 1.4 and 1.6 m past its ends, the one at the middle on it.
    d.setUp([&] { setSchemaValue(member->equipment(), QStringLiteral("length"), 4000); });
    // The length is changed through the schema value of the equipment, so this makes sure that the
    // member's own length has followed before the check is judged.
    ASSERT_NEAR(member->memberLength(), 4000, 1e-6);
    // Both lists are sorted, so the order in which the check reports is left open. In each finding
    // the fixture's id comes first and the truss's second.
    d.expectRuns("shortened", ids({{"t", member}, {"a", far}, {"b", before}}) + QStringLiteral(R"PY(
found = vro.check(['hung_past_ends'])
got = sorted((f['kind'], f['severity'], f['message'], f['objects']) for f in found)
want = sorted([('hung_past_end', 'warning', "Hangs 1400 mm past the end of 'Front'.", [a.id, t.id]),
               ('hung_past_end', 'warning', "Hangs 1600 mm past the end of 'Front'.", [b.id, t.id])])
assert got == want, got
assert all(f['location'] is not None for f in found), found
)PY"));
}

TEST(RiggingBindings, AMembersLoadFieldsReadAsWhatHangsOnIt)
{
    OpsDrawing d;
    RigMemberObject *member = nullptr;
    LightingDevice *a = nullptr, *b = nullptr;
    d.setUp([&] {
        member = makeTruss(&d.doc, QStringLiteral("Square"), 20000, {0, 0, 60000});
        setSchemaValue(member->equipment(), QStringLiteral("selfWeight"), 20);
        // A stored value from before: never what a script reads.
        setSchemaValue(member->equipment(), QStringLiteral("totalWeight"), 999);
        a = makeFixture(&d.doc);
        b = makeFixture(&d.doc);
        // Both fixtures hang at the same spot, which changes nothing here: the total is 20 for the
        // truss and 9 for each, so 38.
        for (LightingDevice *fixture : {a, b}) {
            setSchemaValue(fixture, QStringLiteral("weight"), 9);
            ASSERT_TRUE(Ops::hangAt(&d.doc, fixture, *chordSnapAt(member, 0.5, RigMemberObject::Bottom, -1)));
        }
    });
    // The script reads through the equipment object, not the truss, and each way in must give the
    // derived value: the key, its spelling with underscores, get and attributes. Changing one
    // weight from 9 to 12.5 must show at once within the same run, as 41.5, so the value is worked
    // out when it is read. Writing it raises ReadOnlyError and leaves it as it was.
    d.expectRuns("load fields", ids({{"e", member->equipment()}, {"a", a}, {"b", b}}) + QStringLiteral(R"PY(
assert e['totalWeight'] == 38 and e['total_weight'] == 38 and e.get('totalWeight') == 38, e['totalWeight']
assert sorted(o.id for o in e['hungObjects']) == sorted([a.id, b.id]), e['hungObjects']
assert e.attributes()['totalWeight'] == 38 and len(e.attributes()['hungObjects']) == 2
a['weight'] = 12.5
assert e['totalWeight'] == 41.5, e['totalWeight']
try:
    e['totalWeight'] = 5
    raise AssertionError('a derived load was written')
except vro.ReadOnlyError:
    pass
assert e['totalWeight'] == 41.5
)PY"));
}
