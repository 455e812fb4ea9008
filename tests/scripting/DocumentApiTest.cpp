// vro.Document, its queries and ObjectSet driven through real script runs:
// lookups and creation of organisation objects and sheets, the object query,
// set members and bulk edits, and the application actions a run defers.
#include "ObjectApiFixture.h"

#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/Department.h"

namespace py = pybind11;
using namespace VRO;
using namespace VRO::Scripting;
using namespace objectapi;

namespace {

// Clears the host callbacks a test installed, also when it fails early.
struct HostActions
{
    // host() is shared by the tests and the installed lambdas capture a test's locals by
    // reference, so these callbacks are set back to null on the way out. Null is also what makes a
    // script report that an action is not available in this host.
    ~HostActions()
    {
        host().saveDocument = nullptr;
        host().saveDocumentAs = nullptr;
        host().importFileConfigured = nullptr;
        host().selection = nullptr;
        host().setSelection = nullptr;
        host().exportSheetsPdf = nullptr;
        host().waitIdle = nullptr;
    }
};

// Builds a Python list literal such as ['a','b'], or [] for no ids. Nothing is escaped, which is
// fine for ids but would not be for free text.
QString pyIdList(const std::vector<UniqueId> &ids)
{
    QStringList quoted;
    for (const UniqueId &id : ids)
        quoted << QLatin1Char('\'') + id.toString() + QLatin1Char('\'');
    return QLatin1Char('[') + quoted.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Names are trimmed and compared without case when something is added or looked up, so adding an
// existing one returns the same object. Layers and classes differ on one point: adding an existing
// layer leaves the active layer alone, while adding an existing class path makes that class
// active.
TEST(DocumentApi, OrganisationLookupsCreationAndActiveRules)
{
    Drawing d;
    // The steps build on each other: renaming TRUSS to BEAM changes the path to RIG-BEAM because a
    // path is put together from the parent's name and the class's own. Membership in doc.layers is
    // tested with objects, so an id is not found there, whereas doc.get takes an id in either
    // case.
    expectRuns(d, "organisation", QStringLiteral(R"PY(
lay = doc.add_layer('  T1 Layer ')
assert type(lay) is vro.Layer and lay.name == 'T1 Layer' and doc.active_layer == lay
assert doc.add_layer('t1 layer') == lay and doc.layer(' T1 LAYER ') == lay and doc.layer('nope') is None
assert doc.layer('   ') is None
raises(ValueError, "a layer named 'T1 LAYER' already exists (exist_ok=False)",
       lambda: doc.add_layer('T1 LAYER', exist_ok=False))
raises(ValueError, 'add_layer: name must not be empty', lambda: doc.add_layer('   '))
doc.active_layer = layer
assert doc.add_layer('T1 Layer') == lay and doc.active_layer == layer, 'an existing layer leaves the active one'
doc.active_layer = lay.id
assert doc.active_layer == lay
raises(TypeError, 'active_layer must be a vro.Layer', lambda: setattr(doc, 'active_layer', None))
raises(TypeError, 'active_layer must be a vro.Layer', lambda: setattr(doc, 'active_layer', type_))
assert layer in doc.layers and lay in doc.layers and layer.id not in doc.layers
assert all(type(l) is vro.Layer for l in doc.layers)

leaf = doc.add_class('RIG-TRUSS')
assert type(leaf) is vro.Class and leaf.path == 'RIG-TRUSS' and leaf.name == 'TRUSS'
assert doc.active_class == leaf and doc.cls('rig-truss') == leaf and doc.cls('TRUSS') == leaf
assert doc.cls('RIG').path == 'RIG' and doc.cls('nope') is None
doc.active_class = doc.cls('RIG')
assert doc.add_class('rig-truss') == leaf and doc.active_class == leaf, 'an existing path becomes active too'
raises(ValueError, "a class 'TRUSS' already exists (exist_ok=False)", lambda: doc.add_class('TRUSS', exist_ok=False))
raises(ValueError, 'add_class: path must not be empty', lambda: doc.add_class(' '))
raises(TypeError, 'active_class must be a vro.Class', lambda: setattr(doc, 'active_class', lay))
assert leaf in doc.classes and len(doc.classes) >= 3
leaf.name = 'BEAM'
assert leaf.path == 'RIG-BEAM' and doc.cls('rig-beam') == leaf
lay.name = ' spaced '
assert lay.name == ' spaced ', 'a layer name is stored as given'
lay.name = 'Spaced'
assert doc.layer(' SPACED ') == lay

dept = doc.add_department('Lighting')
assert type(dept) is vro.Object and dept.type == 'Department' and doc.department(' lighting') == dept
raises(ValueError, 'add_department: name must not be empty', lambda: doc.add_department('   '))
raises(ValueError, "a department named 'LIGHTING' already exists (exist_ok=False)",
       lambda: doc.add_department('LIGHTING', exist_ok=False))
assert doc.objects(type='Department').ids == [dept.id]
assert doc.objects(type='department').ids == [dept.id]

assert vro.doc() == vro.doc() and doc != 5 and doc != None
raises(TypeError, None, lambda: hash(doc))
assert repr(doc) == '<vro.Document>' and doc.get('not an id') is None and doc.get(lay.id.upper()) == lay
)PY"));
    // A run without a document has nothing to add a layer to, so it must end as a failed result
    // and not as a crash.
    const ScriptResult outside = runScript(nullptr, QStringLiteral("import vro\nvro.doc().add_layer('X')\n"),
                                           QString());
    EXPECT_FALSE(outside.ok);
}

// Each kind of name has its own matching rule. Layers and classes are trimmed and a class answers
// to its path or its own name; a sheet answers to its page setup's label or its own, but ' plan'
// with a leading blank finds nothing.
TEST(DocumentApi, NamesAreFoundAsTheirKindComparesThem)
{
    Drawing d;
    // The wrong answers are gathered first and reported together with their index, so one run
    // shows every lookup that fails.
    expectRuns(d, "lookups", QStringLiteral(R"PY(
stage = doc.add_layer('Stage')
truss = doc.add_class('RIG-TRUSS')
sheet.name = 'Plan'
sheet['Label'] = 'Canvas of the plan'
cases = [
    (doc.layer('  stage  '), stage),           # a name is trimmed, case ignored
    (doc.layer(''), None),
    (doc.cls('rig-truss'), truss),              # the dashed path
    (doc.cls(' TRUSS '), truss),                # or the class's own name
    (doc.sheet('plan'), sheet),                 # the page setup's label
    (doc.sheet('canvas of the plan'), sheet),   # or the sheet's own
    (doc.sheet(' plan'), None),                 # a sheet name is not trimmed
]
wrong = [(i, got, want) for i, (got, want) in enumerate(cases) if got != want]
assert not wrong, wrong
sheet.orientation = 'Landscape '
assert sheet.orientation == 'landscape'
sheet.unit = 'Inches'
raises(ValueError, "unit must be 'mm', 'cm' or 'in'", lambda: setattr(sheet, 'unit', 'ft'))
assert sheet.unit == 'in'
)PY"));
}

// Python values may outlive the document they came from. A set keeps its ids, so len, ids, slices
// and unions still work after closing; whatever has to reach a member or the document raises
// ObjectGone.
TEST(DocumentApi, ClosedDocumentKeepsItsTextsAndRaisesObjectGone)
{
    Drawing d;
    const QString key = QStringLiteral("closed");
    // Held by pointer so that it can be destroyed in the middle of the test.
    auto other = std::make_unique<Document>();
    {
        RunOptions options;
        // The named namespace is what carries `od` and `kept` over from this run to the later one
        // on another document.
        options.namespaceKey = key;
        const ScriptResult made = runScript(other.get(), QStringLiteral(R"PY(
import vro
od = vro.doc()
od2 = vro.doc()
line = vro.ops.draw.line((0, 0), (10, 0))
kept = od.objects()
assert len(kept) == 1
)PY"),
                                            options);
        ASSERT_TRUE(made.ok) << made.error.toStdString();
    }
    // Closes the document while the namespace still holds handles to it. This has to come after
    // the first run has ended and before the second starts.
    other.reset();
    expectRuns(d, "closed document", QStringLiteral(R"PY(
closed = 'the document is closed'
assert repr(od) == '<vro.Document (closed)>' and od == od2 and od != doc
assert type(od.transaction('x')) is vro.Transaction
for fn in (lambda: od.layers, lambda: od.objects(), lambda: od.sheet('x'), lambda: od.add_layer('x'),
           lambda: od.model_space, lambda: od.modified, lambda: od.get('x'), lambda: od.save_as('a.VRO')):
    raises(vro.ObjectGone, closed, fn)
assert len(kept) == 1 and repr(kept) == '<vro.ObjectSet of 1>' and len(kept.ids) == 1 and len(kept[:]) == 1
assert len(kept + kept) == 1 and bool(kept)
for fn in (lambda: list(kept), lambda: kept.first(), lambda: kept[0], lambda: kept.filter(bool),
           lambda: kept.of_type('Line')):
    raises(vro.ObjectGone, closed, fn)
)PY"),
               key);
}

// Compares doc.objects() with a list worked out here from the document itself. Without a type the
// query leaves out organisation objects and the content of symbols; with a type it returns both,
// which is why the circle inside the symbol shows up for 'circle'.
TEST(DocumentApi, QueriesReturnWhatTheDocumentShows)
{
    Drawing d;
    d.doc.openTransaction(QStringLiteral("fixture"));
    auto *symbol = d.doc.addObject<Asset>();
    auto *inSymbol = d.doc.addObject<CircleObject>();
    // Both directions are set: the circle names its symbol and the symbol lists the circle.
    inSymbol->parentAssetLink().setLink(symbol);
    symbol->childObjects().addLink(inSymbol);
    d.doc.addObject<Department>();
    d.doc.commitTransaction();
    std::vector<UniqueId> scene;
    // The expected list keeps document order, because the script compares ids as lists and not as
    // sets.
    for (const auto &object : d.doc.objects())
        if (auto *s = qobject_cast<SceneObject *>(object.get()); s && !s->parentAssetLink().linkedObject())
            scene.push_back(s->id());
    // Guards against a drawing with too few objects, where a wrong query could still match by
    // chance.
    ASSERT_GT(scene.size(), 5u);
    // Only the short prelude passes through arg(); the script body is appended afterwards
    // unchanged. Name patterns ignore case, '*' does not match the slash in 'A/B', and an unclosed
    // bracket finds nothing instead of raising. The deleted circle drops out of new queries and of
    // of_type on an older set.
    expectRuns(d, "query", QStringLiteral("expected = %1\nsymbol_circle = '%2'\n").arg(pyIdList(scene), inSymbol->id().toString())
                              + QStringLiteral(R"PY(
assert doc.objects().ids == expected, 'every scene object in document order and nothing else'
assert doc.objects(type='').ids == expected
assert all(o.type not in ('Layer', 'Class', 'Container', 'Department') for o in doc.objects())
assert symbol_circle not in doc.objects().ids
circles = doc.objects(type='circle')
assert circles.ids == doc.objects(type='CircleObject').ids == [symbol_circle], 'a type names symbol content too'
assert len(doc.objects(type='Lines')) == 0 and len(doc.objects(type='Layer')) == len(doc.layers)
assert doc.objects(type='DesignLayer').ids == doc.layers.ids

a = vro.ops.draw.circle((0, 0), 10); a.name = 'Box Corner A'
b = vro.ops.draw.rectangle((0, 0), (10, 10)); b.name = 'box corner b'
c = vro.ops.draw.circle((0, 0), 10); c.name = 'Spacer 1'
e = vro.ops.draw.circle((0, 0), 10); e.name = 'A/B'
assert doc.objects(name='Box Corner*').ids == [a.id, b.id]
assert doc.objects(name='box corner ?').ids == [a.id, b.id]
assert doc.objects(name='Box Corner*', type='Rectangle').ids == [b.id]
assert e.id not in doc.objects(name='*').ids and a.id in doc.objects(name='*').ids
assert len(doc.objects(name='[unclosed')) == 0

s2 = doc.add_sheet('T3 Sheet B')
with doc.on_canvas('Sheet 1'):
    on1 = vro.ops.draw.circle((5, -5), 3)
with doc.on_canvas(s2):
    on2 = vro.ops.draw.circle((5, -5), 3)
assert doc.objects(type='Circle', canvas='sheet 1').ids == [on1.id]
assert doc.objects(type='Circle', canvas=s2).ids == [on2.id]
assert on1.id in doc.objects(type='Circle').ids and on2.id in doc.objects(type='Circle').ids
assert on1.id not in doc.objects(canvas=doc.model_space).ids and a.id in doc.objects(canvas=doc.model_space).ids

a.layer = layer
a.cls = type_
assert doc.objects(layer=layer).ids == [a.id] and doc.objects(layer=layer.id, cls=type_).ids == [a.id]
assert doc.objects(cls=type_, type='Rectangle').ids == []
raises(TypeError, 'layer= must be a vro.Layer or its id', lambda: doc.objects(layer=type_))
raises(TypeError, 'layer= must be a vro.Layer or its id', lambda: doc.objects(layer=a))
raises(TypeError, 'expected a vro.Object or an object id string', lambda: doc.objects(layer=123))
raises(vro.ObjectGone, 'no object with id no-such-id', lambda: doc.objects(layer='no-such-id'))
raises(TypeError, 'cls= must be a vro.Class or its id', lambda: doc.objects(cls=layer))
raises(ValueError, "no sheet named 'nope'", lambda: doc.objects(canvas='nope'))
raises(RuntimeError, None, lambda: doc.objects(type=5))

mixed = doc.objects() + doc.layers
assert mixed.of_type('layer').ids == doc.layers.ids and len(mixed.of_type('')) == 0
assert mixed.of_type('CircleObject').ids == [x for x in doc.objects(type='Circle').ids if x != symbol_circle]
c.delete()
assert c.id not in doc.objects(name='Spacer*').ids and c.id not in mixed.of_type('Circle').ids
)PY"));
}

// A set is a fixed list of ids without duplicates, not a live query. A deleted member still counts
// in len and ids, is skipped by iteration and edits, gives None in get, and raises when indexed.
// Bulk edits return how many members they changed.
TEST(ObjectSetApi, MembersDeletedMembersAndBulkEdits)
{
    Drawing d;
    // move_to shifts the set as one body by the centre of its bounds. Circles at x = 0 and 1000
    // have their centre at 500, so moving to 0 puts them at -500 and 500. Their z of 5 and 9 is
    // kept with two coordinates; with three, the centre 7 goes to 0 and they end at -2 and 2.
    expectRuns(d, "sets", QStringLiteral(R"PY(
x = vro.ops.draw.circle((0, 0), 10)
y = vro.ops.draw.circle((1000, 0), 10)
z = vro.ops.draw.circle((500, 250), 10)
s = doc.objects(type='Circle')
assert s.ids == [x.id, y.id, z.id] and repr(s) == '<vro.ObjectSet of 3>'
assert s[-1] == z and s[0] == x and s[::-1].ids == [z.id, y.id, x.id] and s[1:99].ids == [y.id, z.id]
empty = s[5:]
assert len(empty) == 0 and not empty and empty.first() is None and list(empty) == []
raises(IndexError, 'ObjectSet index out of range', lambda: s[3])
raises(IndexError, 'ObjectSet index out of range', lambda: s[-4])
raises(TypeError, None, lambda: s[1.0])
assert x in s and x.id not in s and 5 not in s
a = s[:2]; b = s[1:]
assert (a + b).ids == [x.id, y.id, z.id] and (a + a).ids == a.ids and (s[:1] + s[:1] + s).ids == s.ids
raises(TypeError, None, lambda: a + [z])
assert (s + s[:1] + s[:1]).ids == s.ids
assert s.filter(lambda o: o['Radius'] > 5).ids == s.ids and len(s.filter(lambda o: None)) == 0
raises(RuntimeError, None, lambda: s.filter(lambda o: 'yes'))
raises(TypeError, None, lambda: s.filter(5))
raises(ZeroDivisionError, None, lambda: s.filter(lambda o: 1 / 0))
assert s.get('Radius') == [10.0, 10.0, 10.0]
raises(KeyError, "Circle has no attribute 'Nope'", lambda: s.get('Nope'))

x0 = x.location
assert s.move(10, 0) == 3 and x.location[0] == x0[0] + 10
assert s[:1].move((0, 100)) == 1 and x.location[1] == x0[1] + 100
assert s[:1].move((0, 0, 7)) == 1 and x.location[2] == x0[2] + 7
raises(ValueError, 'expected (x, y) or (x, y, z)', lambda: s.move((1, 2, 3, 4)))
raises(ValueError, 'expected x, y[, z] as numbers or one (x, y[, z]) tuple', lambda: s.move('a'))
assert s.set('Radius', 25) == 3 and s.get('Radius') == [25.0] * 3
assert s.set('Nope', 1) == 0
raises(ValueError, 'value must be finite', lambda: s.set('Radius', float('nan')))
x.move_to(0, 0, 5)
y.move_to(1000, 0, 9)
pair = s[:2]
assert pair.move_to(0, 0) == 2
assert x.location == (-500.0, 0.0, 5.0) and y.location == (500.0, 0.0, 9.0), (x.location, y.location)
assert pair.move_to((0, 0, 0)) == 2 and x.location[2] == -2 and y.location[2] == 2
assert doc.layers.move(1, 1) == 0 and empty.move_to(0, 0) == 0

assert s.set('Visible', True) == 3
whole = doc.objects()
n = whole.set('Visible', False)
assert n == len([o for o in whole if not o.read_only and 'Visible' in o]), n
assert part.visible, 'a generated part is skipped'
assert composite['Visible'] is False

z.delete()
assert len(s) == 3 and list(s) == [x, y] and s.ids[2] == z.id
raises(vro.ObjectGone, 'object ' + z.id + ' no longer exists (deleted or undone)', lambda: s[2])
assert s.get('Radius')[2] is None and (s[2:] + s[:1]).first() == x
assert s.move(1, 0) == 2 and s.set('Radius', 5) == 2
assert s.delete() == 2 and not x.exists and s.delete() == 0
g = doc.objects(type='Group')
assert g.delete() >= 2 and not child.exists, 'a group takes its members with it'
assert s[2:].of_type('Circle').ids == []
raises(RuntimeError, 'selection is not available in this host', lambda: s.select())
raises(RuntimeError, 'selection is not available in this host', lambda: doc.selection)
raises(RuntimeError, 'selection is not available in this host', lambda: doc.select(s))
)PY"));
}

// Objects of one kind may carry different definitions of the same field
// (each keeps the schema of the item it came from): a bulk write converts
// every member by its own definition, whichever member comes first.
TEST(ObjectSetApi, BulkSetConvertsEachMemberByItsOwnDefinition)
{
    Drawing d;
    // Makes a schema of one field named Trim. The members share the key and differ in type and
    // quantity, so the name alone does not tell how a value is converted.
    const auto field = [](AttributeType type, QuantityKind quantity) {
        AttributeDefinition definition;
        definition.key = QStringLiteral("Trim");
        definition.type = type;
        definition.quantity = quantity;
        return std::vector<AttributeDefinition>{definition};
    };
    struct Member
    {
        std::vector<AttributeDefinition> schema;
        // In stored units: a length is kept in tenths of a millimetre, so 30 becomes 300, and an
        // angle in radians, so 30 degrees become about 0.5236. A plain number stays 30.
        double stored; // after writing 30
    };
    const std::vector<Member> members = {
        {field(AttributeType::Float, QuantityKind::None), 30.0},
        {field(AttributeType::Float, QuantityKind::Length), 300.0},
        {field(AttributeType::Float, QuantityKind::Angle), 30.0 * 3.141592653589793 / 180.0},
        {field(AttributeType::Float, QuantityKind::None), 30.0},
    };
    d.doc.openTransaction(QStringLiteral("members"));
    std::vector<UniqueId> ids;
    // Runs parallel to `members`, so the same index gives a circle and its expected value in the
    // last loop.
    std::vector<CircleObject *> circles;
    for (const Member &member : members) {
        auto *circle = d.doc.addObject<CircleObject>();
        circle->applySchema(member.schema);
        circles.push_back(circle);
        ids.push_back(circle->id());
    }
    d.doc.commitTransaction();
    // Reversing the set changes which member precedes which: the length follows a plain number in
    // one order and the angle in the other. A conversion remembered from an earlier member would
    // then store a wrong value, for example 30 instead of 300.
    for (const char *order : {"", "[::-1]"}) {
        // Trim is set to 0 first, so the second pass cannot succeed on values left by the first.
        expectRuns(d, order, QStringLiteral("s = doc.objects(type='Circle').filter(lambda o: o.id in %1)%2\n"
                                            "for o in s:\n"
                                            "    o['Trim'] = 0\n"
                                            "assert s.set('Trim', 30) == 4\n")
                                 .arg(pyIdList(ids), QLatin1String(order)));
        // Reads the stored values directly; going through the script would convert them back and
        // hide a wrong conversion.
        for (size_t i = 0; i < members.size(); ++i) {
            const auto *trim = dynamic_cast<const AttributeFloat *>(circles[i]->attributeByName(QStringLiteral("Trim")));
            ASSERT_NE(trim, nullptr);
            EXPECT_NEAR(trim->value(), members[i].stored, 1e-9) << "member " << i;
        }
    }
}

// A bulk move that would push one member past the largest coordinate is
// refused before any member moves, so a script that catches it has no half
// moved set.
TEST(ObjectSetApi, AMoveOneMemberCannotTakeMovesNone)
{
    Drawing d;
    HostActions restore;
    // Lists the arc twice, which a set made with doc.objects() never does. The duplicate stays in
    // the selection.
    host().selection = [&d] { return QList<UniqueId>{d.arc->id(), d.mesh->id(), d.arc->id()}; };
    // A member listed twice moves twice: by (1, 2) the arc ends at (2, 4). The check has to add up
    // these moves as well. From 1.2e307 the first step of 0.3e307 gives 1.5e307 and fits, but the
    // second gives 1.8e307, stored as 1.8e308, and is too large.
    expectRuns(d, "bulk move overflow", QStringLiteral(R"PY(
a = vro.ops.draw.circle((0, 0), 10)
b = vro.ops.draw.circle((0, 0), 10)
s = doc.objects(type='Circle')
cases = [
    ((0, 0), (1.5e307, 0), lambda: s.move(0.5e307, 0)),
    ((0, 0), (0, 1.5e307), lambda: s.move((0, 0.5e307))),
    ((0, 0, 0), (0, 0, 1.5e307), lambda: s.move(0, 0, 0.5e307)),
    ((-1.5e307, 0), (1.5e307, 0), lambda: s.move_to(1e307, 0)),
    ((0, 0, -1.5e307), (0, 0, 1.5e307), lambda: s.move_to(0, 0, -1e307)),
]
for place_a, place_b, call in cases:
    a.location = place_a
    b.location = place_b
    before = (a.location, b.location)
    raises(ValueError, 'value must be finite', call)
    assert (a.location, b.location) == before, (place_a, place_b, a.location, b.location)
twice = doc.selection
assert len(twice) == 3
assert twice.move(1, 2) == 3 and arc.location == (2.0, 4.0, 0.0) and mesh.location == (1.0, 2.0, 0.0)
arc.location = (1.2e307, 0)
raises(ValueError, 'value must be finite', lambda: twice.move(0.3e307, 0))
assert arc.location == (1.2e307, 0.0, 0.0) and mesh.location == (1.0, 2.0, 0.0), 'the second listing overflows'
)PY"));
}

// Edits to the document need a running script, since that is what opens the undo step. Selecting
// and changing the active layer do not, so both still work on values kept from an earlier run.
TEST(ObjectSetApi, EditsNeedARunAndSelectionGoesThroughTheHost)
{
    Drawing d;
    HostActions restore;
    QList<UniqueId> selected;
    // Records what the script asked for. The getter below returns a fixed list, so the script's
    // check of doc.selection does not prove the setter; the C++ comparison does.
    host().setSelection = [&selected](const QList<UniqueId> &ids) { selected = ids; };
    host().selection = [&d] { return QList<UniqueId>{d.arc->id(), d.mesh->id()}; };
    const QString key = QStringLiteral("select");
    // select takes objects and ids mixed and leaves out None. The namespace key keeps `kept` for
    // the code executed outside a run.
    expectRuns(d, "select", QStringLiteral(R"PY(
kept = doc.objects(type='Arc')
doc.select([arc, None, mesh.id])
assert doc.selection.ids == [arc.id, mesh.id]
raises(TypeError, None, lambda: doc.select({'source': 'x'}))
)PY"),
               key);
    EXPECT_EQ(selected, (QList<UniqueId>{d.arc->id(), d.mesh->id()}));
    // Every edit must be refused before it touches anything. The two last statements are the ones
    // allowed here, and the checks below look for their effect.
    execOutsideRun(key, QStringLiteral(R"PY(
for fn in (lambda: kept.move(1, 0), lambda: kept.move_to(0, 0), lambda: kept.set('Visible', False),
           lambda: kept.delete(), lambda: doc.add_sheet(), lambda: doc.add_layer('x'), lambda: doc.add_class('y'),
           lambda: doc.add_department('z')):
    raises(RuntimeError, EDITS, fn)
kept.select()
doc.active_layer = layer
)PY"));
    EXPECT_EQ(selected, (QList<UniqueId>{d.arc->id()}));
    EXPECT_EQ(d.doc.activeDesignLayer(), d.layer) << "the active layer needs no run";
    // The refused move left the arc at the origin.
    EXPECT_EQ(d.arc->location(), glm::dvec3(0.0));
}

// Saving and importing are queued during a run and carried out after its undo step has closed, in
// the order they were called. A failed run drops the queue. Bad arguments raise at the call
// itself, so they never reach the queue.
TEST(DocumentApi, ApplicationActionsWaitForTheRunAndDropWhenItFails)
{
    Drawing d;
    HostActions restore;
    const QString headless = QStringLiteral(R"PY(
raises(RuntimeError, 'save(): only the active document can be saved, in the app', lambda: doc.save())
raises(RuntimeError, 'save_as(): only the active document can be saved, in the app', lambda: doc.save_as('x.VRO'))
raises(RuntimeError, 'import is not available in this host', lambda: doc.import_file('m.3ds'))
raises(RuntimeError, 'PDF export is not available in this host (needs the running app, not a headless run)',
       lambda: doc.export_sheets('/tmp'))
raises(RuntimeError, 'PDF export is not available in this host (needs the running app, not a headless run)',
       lambda: sheet.export_pdf('/tmp/a.pdf'))
raises(RuntimeError, 'render() needs the running app (not a headless run)', lambda: sheet.render())
raises(RuntimeError, 'render() needs the running app (not a headless run)', lambda: viewport.render())
)PY");
    // Runs before any callback is installed, so every action has to explain that it needs the app.
    expectRuns(d, "headless", headless);

    struct Call
    {
        QString what;
        bool transactionOpen;
        qsizetype undoEntries;
    };
    std::vector<Call> calls;
    QMap<QString, QVariant> importOptions;
    // Notes the state of the document at the moment of the call, which is how the test can tell a
    // deferred call from one made inside the run.
    const auto note = [&](const QString &what) {
        calls.push_back({what, d.doc.hasActiveTransaction(), d.doc.undoStackNames().size()});
    };
    host().saveDocument = [&] { note(QStringLiteral("save")); };
    host().saveDocumentAs = [&](const QString &path) {
        note(QStringLiteral("save as ") + path);
        return true;
    };
    host().importFileConfigured = [&](const QString &path, bool interactive, const QMap<QString, QVariant> &options) {
        note(QStringLiteral("import %1 %2").arg(path).arg(interactive));
        importOptions = options;
    };
    // Another document is the active one: this one cannot be saved.
    Document background;
    // save() is tied to the active document, so a callback alone is not enough: with `background`
    // active the script's document is refused.
    host().activeDocument = [&background] { return &background; };
    expectRuns(d, "background", QStringLiteral(R"PY(
raises(RuntimeError, 'save(): only the active document can be saved, in the app', lambda: doc.save())
)PY"));
    host().activeDocument = [&d] { return &d.doc; };

    // Taken just before the run, so the expected count below is this plus the one step that the
    // run adds.
    const qsizetype undoBefore = d.doc.undoStackNames().size();
    expectRuns(d, "deferred", QStringLiteral(R"PY(
vro.ops.draw.line((0, 0), (10, 0))
doc.save_as('/tmp/plot.vro')
doc.save()
doc.import_file('model.3ds', options={'unitScale': 0.001, 'flip': True, 'count': 3, 'name': vro,
                                    'sk\u00e5la'.encode(): 2.5}, interactive=True)
raises(ValueError, 'save_as(): the path must end in .VRO', lambda: doc.save_as('x.pdf'))
raises(TypeError, 'options must be a dict {name: value}', lambda: doc.import_file('m', options=[('a', 1)]))
raises(RuntimeError, None, lambda: doc.import_file('m', options={1: 2}))
)PY"));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].what, QStringLiteral("save as /tmp/plot.vro"));
    EXPECT_EQ(calls[1].what, QStringLiteral("save"));
    // The trailing 1 is interactive=True as arg() prints it.
    EXPECT_EQ(calls[2].what, QStringLiteral("import model.3ds 1"));
    for (const Call &call : calls) {
        EXPECT_FALSE(call.transactionOpen) << call.what.toStdString() << ": ran inside the run";
        EXPECT_EQ(call.undoEntries, undoBefore + 1) << call.what.toStdString() << ": the run's step had not closed";
    }
    EXPECT_EQ(importOptions.value(QStringLiteral("unitScale")).typeId(), QMetaType::Double);
    // Python's bool is a kind of int, so it has to be recognised before the integers; otherwise
    // this would arrive as a LongLong.
    EXPECT_EQ(importOptions.value(QStringLiteral("flip")).typeId(), QMetaType::Bool);
    EXPECT_EQ(importOptions.value(QStringLiteral("count")).typeId(), QMetaType::LongLong);
    // A value of no supported type is passed as its text. Only the start is compared, as the rest
    // of a module's text depends on how it was loaded.
    EXPECT_EQ(importOptions.value(QStringLiteral("name")).toString().left(8), QStringLiteral("<module "));
    EXPECT_EQ(importOptions.value(QStringLiteral("sk\u00e5la")), QVariant(2.5)) << "a bytes key is read as UTF-8";

    calls.clear();
    // All three actions are queued before the script raises, so an empty list shows that the whole
    // queue was dropped.
    const ScriptResult failed = d.run(QStringLiteral("doc.save_as('/tmp/x.VRO')\ndoc.save()\n"
                                                     "doc.import_file('m.3ds')\nraise KeyError('stop')\n"));
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(calls.empty()) << "a failed run drops what it queued";
}

// Messages to the user go out at once, while opening a file or starting a document could replace
// the one the script works on and so waits for the end of the run.
TEST(DocumentApi, AppCallsReachTheHostAndOpenAndNewWaitForTheRun)
{
    Drawing d;
    struct Restore
    {
        // Resets the four callbacks that HostActions does not cover.
        ~Restore()
        {
            host().showStatus = nullptr;
            host().showError = nullptr;
            host().openFile = nullptr;
            host().newDocument = nullptr;
        }
    } restore;
    // Without a window the messages go nowhere and the document actions say so.
    expectRuns(d, "headless", QStringLiteral(R"PY(
assert [n for n in ('active_document', 'status', 'error', 'open', 'new', 'wait_idle') if not hasattr(vro.app, n)] == []
assert vro.app.status('hello') is None and vro.app.error('bad') is None
raises(RuntimeError, 'open is not available in this host', lambda: vro.app.open('/tmp/a.VRO'))
raises(RuntimeError, 'new is not available in this host', lambda: vro.app.new())
)PY"));

    struct Call
    {
        QString what;
        bool transactionOpen;
    };
    std::vector<Call> calls;
    const auto note = [&](const QString &what) { calls.push_back({what, d.doc.hasActiveTransaction()}); };
    host().showStatus = [&](const QString &text) { note(QStringLiteral("status ") + text); };
    host().showError = [&](const QString &text) { note(QStringLiteral("error ") + text); };
    host().openFile = [&](const QString &path) {
        note(QStringLiteral("open ") + path);
        return true;
    };
    host().newDocument = [&] { note(QStringLiteral("new")); };

    // The deferred calls come first in the script on purpose: the recorded order then shows that
    // status and error overtook them.
    expectRuns(d, "with a host", QStringLiteral(R"PY(
vro.app.open('/tmp/plan.VRO')
vro.app.new()
vro.app.status('working')
vro.app.error('careful')
)PY"));
    // The flag says whether the run's transaction was still open: true for the immediate messages,
    // false for the two queued actions.
    const std::vector<std::pair<QString, bool>> wanted = {
        {QStringLiteral("status working"), true},
        {QStringLiteral("error careful"), true},
        {QStringLiteral("open /tmp/plan.VRO"), false},
        {QStringLiteral("new"), false},
    };
    ASSERT_EQ(calls.size(), wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
        EXPECT_EQ(calls[i].what, wanted[i].first);
        EXPECT_EQ(calls[i].transactionOpen, wanted[i].second)
            << calls[i].what.toStdString() << (wanted[i].second ? ": waited for the run" : ": ran inside the run");
    }

    calls.clear();
    // Nothing immediate is called here, so any entry in the list would be a queued action that
    // survived the failure.
    const ScriptResult failed =
        d.run(QStringLiteral("vro.app.open('/tmp/x.VRO')\nvro.app.new()\nraise KeyError('stop')\n"));
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(calls.empty()) << "a failed run never opens nor starts a document";

    // A queued call looks the host up when it runs: a window gone by then
    // is not called.
    calls.clear();
    // status runs at once, after open has been queued, so the callback is gone by the time the
    // queue is worked off. The run must still succeed, with the status as its only recorded call.
    host().showStatus = [&](const QString &text) {
        note(QStringLiteral("status ") + text);
        host().openFile = nullptr;
    };
    expectRuns(d, "host gone before the call runs", QStringLiteral("vro.app.open('/tmp/late.VRO')\nvro.app.status('x')\n"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].what, QStringLiteral("status x"));
}

// Covers the default names and sizes of new sheets, the file names of an export and how a host
// error comes back. Arguments are checked before anything is made, so a bad size or margin leaves
// neither a sheet nor a page setup behind.
TEST(DocumentApi, SheetsAddExportAndLookup)
{
    Drawing d;
    HostActions restore;
    std::vector<std::pair<UniqueId, QString>> exported;
    int exportedDpi = 0;
    QString hostError;
    // Overwrites the last jobs on each call, so the checks see the most recent export only. An
    // empty return value means success; other text is raised in the script as a RuntimeError, so
    // an export runs at once and is not queued.
    host().exportSheetsPdf = [&](const std::vector<std::pair<UniqueId, QString>> &jobs, int dpi) {
        exported = jobs;
        exportedDpi = dpi;
        return hostError;
    };
    // A blank name falls back to the next number, as 'Sheet 3' shows. File names join the folder
    // without doubled slashes, and a slash within a sheet name becomes an underscore, so 'A/B' is
    // written as A_B.pdf.
    expectRuns(d, "sheets", QStringLiteral(R"PY(
assert doc.sheets.ids == [sheet.id] and doc.sheet('SHEET 1') == sheet and doc.sheet(' Sheet 1') is None
n = len(doc.objects(type='PaperProperties'))
raises(ValueError, None, lambda: doc.add_sheet(size='B7'))
raises(ValueError, 'margins cannot be negative', lambda: doc.add_sheet('X', margins=-1))
raises(ValueError, 'value must be finite', lambda: doc.add_sheet('X', margins=float('nan')))
raises(TypeError, None, lambda: doc.add_sheet('X', 'A1'))
assert len(doc.objects(type='PaperProperties')) == n and len(doc.sheets) == 1, 'a bad value adds no sheet'
s2 = doc.add_sheet()
assert type(s2) is vro.Sheet and s2.name == 'Sheet 2' and s2.size == 'A3' and s2.orientation == 'landscape'
assert s2.margins == (10.0, 10.0, 10.0, 10.0)
s3 = doc.add_sheet('   ')
assert s3.name == 'Sheet 3'
plot = doc.add_sheet(' Plot ', size='A1', orientation='portrait', margins=15)
assert plot.name == 'Plot' and (plot.width, plot.height) == (594.0, 841.0) and plot.margins == (15.0,) * 4
assert doc.sheets.ids == [sheet.id, s2.id, s3.id, plot.id] and doc.sheet('plot') == plot
assert plot.type == 'Container' and plot.viewports.ids == []
plot.name = 'A/B'
paths = doc.export_sheets('/out//', dpi=150)
assert paths == ['/out/Sheet 1.pdf', '/out/Sheet 2.pdf', '/out/Sheet 3.pdf', '/out/A_B.pdf'], paths
s3.name = 'Sheet 2'
assert doc.export_sheets('')[1:3] == ['Sheet 2.pdf', 'Sheet 2.pdf']
raises(ValueError, "export_sheets: only format='pdf' is supported", lambda: doc.export_sheets('/out', 'png'))
)PY"));
    // One job for each of the four sheets, from the export with an empty folder. The png call
    // after it is refused before it reaches the host.
    ASSERT_EQ(exported.size(), 4u);
    EXPECT_EQ(exported[0].first, d.paper->id()) << "the job names the page setup";
    // The earlier export asked for 150, so 300 here is the default of the later call.
    EXPECT_EQ(exportedDpi, 300);
    // The callback holds this string by reference, so changing it is enough to make the next
    // export fail.
    hostError = QStringLiteral("disk full");
    expectRuns(d, "host error", QStringLiteral(R"PY(
raises(RuntimeError, 'disk full', lambda: doc.export_sheets('/out'))
raises(RuntimeError, 'disk full', lambda: sheet.export_pdf('/out/a.pdf', dpi=72))
)PY"));
    // From sheet.export_pdf, the last call, which passes its own dpi and a single job. The
    // callback records both before it returns the error.
    EXPECT_EQ(exportedDpi, 72);
    EXPECT_EQ(exported.size(), 1u);

    // A container without a page setup is not a sheet, so this document has a model to work in but
    // nothing to export.
    Document bare;
    // Needed before the first addObject, since this document does not go through the Drawing
    // fixture.
    registerDocumentTypes();
    bare.openTransaction(QStringLiteral("setup"));
    bare.addObject<GeneralSceneDescription>();
    bare.commitTransaction();
    const ScriptResult none = runScript(&bare, QStringLiteral(R"PY(
import vro
try:
    vro.doc().export_sheets('/out')
except ValueError as e:
    assert str(e) == 'export_sheets: the document has no paperwork sheets', str(e)
else:
    raise AssertionError('no error')
)PY"),
                                        QString());
    EXPECT_TRUE(none.ok) << none.error.toStdString();
}

} // namespace
