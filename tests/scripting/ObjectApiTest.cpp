// The object layer of "vro" driven through real script runs: handles that
// outlive their objects and documents, edit checks, the unit table, argument
// readers, Object members, the canvas and transaction scopes and ops.draw.
#include "ObjectApiFixture.h"

#include <glm/glm.hpp>

namespace py = pybind11;
using namespace VRO;
using namespace VRO::Scripting;
using namespace objectapi;

namespace {

// Script angles given in degrees are stored in radians, so the cases below write 90 degrees as kPi
// / 2, or as -kPi / 2 where the stored sense of turning is reversed.
constexpr double kPi = 3.141592653589793;

// The runs share one namespace key, so c and cid set by the first run are still there for the
// later ones. Between runs the document is changed from C++ by undo and redo, and the same Python
// wrapper must answer by the object's current state: live after a redo, gone after an undo, live
// again once a deletion is undone. The order of the undo calls matters, since each one reverts the
// last run that changed the drawing.
TEST(ObjectApi, HandlesNeverDangle)
{
    Drawing d;
    const QString key = QStringLiteral("handles");
    expectRuns(d, "create", QStringLiteral("c = vro.ops.draw.circle((0, 0), 100)\ncid = c.id\n"), key);
    // The undo calls below must hit the creation and not a step of the drawing's own setup, so the
    // newest entry has to be the run's.
    ASSERT_EQ(d.doc.undoStackNames().last(), QStringLiteral("Script"));

    // Kept as text because it runs twice: after an undo, and right behind a delete in one run. It
    // builds the expected message from cid, so it fits whichever circle was made last. For a gone
    // object exists, id and repr still answer, while the listed reads and edits raise.
    const QString gone = QStringLiteral(R"PY(
msg = 'object ' + cid + ' no longer exists (deleted or undone)'
assert not c.exists and c.id == cid
assert repr(c) == '<vro.Object (gone) ' + cid + '>', repr(c)
for fn in (lambda: c.name, lambda: c['Radius'], lambda: c.move(1, 0), lambda: c.location,
           lambda: c.attributes(), lambda: c.type, lambda: c.duplicate(), lambda: c.delete(),
           lambda: c.bounds, lambda: c.layer, lambda: c.rotate(5)):
    raises(vro.ObjectGone, msg, fn)
assert issubclass(vro.ObjectGone, LookupError) and issubclass(vro.ReadOnlyError, AttributeError)
)PY");
    // Undo followed by redo leaves the circle present under its old id. Nothing rebinds c in
    // between, so the next run shows that a wrapper finds its object anew.
    d.doc.undo();
    d.doc.redo();
    expectRuns(d, "redo brings the same wrapper back",
               QStringLiteral("assert c.exists and c['Radius'] == 100.0, c['Radius']\n"), key);
    d.doc.undo();
    expectRuns(d, "after undo of the creation", gone, key);
    // Rebinds both names, so the text in gone now speaks of the new circle.
    expectRuns(d, "create again", QStringLiteral("c = vro.ops.draw.circle((0, 0), 100)\ncid = c.id\n"), key);
    // The delete and the checks sit in one run, so the wrapper must report the loss at once and
    // not just after the run has ended.
    expectRuns(d, "delete in the same run", QStringLiteral("c.delete()\n") + gone, key);
    // The refused calls in that run changed nothing, so one undo reverts just the delete.
    d.doc.undo();
    expectRuns(d, "undo of the delete brings it back", QStringLiteral("assert c.exists and c.type == 'Circle'\n"),
               key);

    // A wrapper and a Document kept in the namespace while their document
    // goes away; under the address sanitizer any touch of freed memory fails.
    auto other = std::make_unique<Document>();
    {
        // The second document's run uses the same key, which places o, od and oid beside c in the
        // namespace that the runs on d read.
        RunOptions options;
        options.namespaceKey = key;
        const ScriptResult made = runScript(
            other.get(), QStringLiteral("o = vro.ops.draw.line((0, 0), (10, 0))\nod = vro.doc()\noid = o.id\n"), options);
        ASSERT_TRUE(made.ok) << made.error.toStdString();
    }
    // Destroys the document while o and od still stand for it, so from here their answers can no
    // longer come from the document itself.
    other.reset();
    // A closed document has its own message, distinct from the one for a deleted object. The id
    // and both reprs still answer. The closed handle od equals itself and differs from doc, but
    // hashing it raises TypeError.
    expectRuns(d, "closed document", QStringLiteral(R"PY(
closed = 'the document is closed'
assert not o.exists and o.id == oid and repr(o) == '<vro.Object (gone) ' + oid + '>'
assert repr(od) == '<vro.Document (closed)>' and od != doc and od == od
for fn in (lambda: o.name, lambda: o['Radius'], lambda: o.move(1, 0), lambda: o.delete(),
           lambda: od.model_space, lambda: od.get(oid), lambda: od.on_canvas('Sheet 1'),
           lambda: od.transaction('T').__enter__()):
    raises(vro.ObjectGone, closed, fn)
raises(TypeError, None, lambda: hash(od))
)PY"),
               key);
}

// Edits are tried with no run active, then with no document at all, and then during a run on
// objects that this run may not change. Comparing the document state as well as the exceptions
// catches an edit that raises but still leaves a trace.
TEST(ObjectApi, EditsNeedARun)
{
    Drawing d;
    const QString key = QStringLiteral("edits");
    // This document has to live until the end of the test. The last run edits o while d is the
    // document being run and expects the refusal for edits; if the document were closed, the calls
    // would raise ObjectGone instead.
    auto other = std::make_unique<Document>();
    {
        RunOptions options;
        options.namespaceKey = key;
        ASSERT_TRUE(runScript(other.get(), QStringLiteral("o = vro.ops.draw.line((0, 0), (10, 0))\n"), options).ok);
    }
    expectRuns(d, "setup", QStringLiteral("c = vro.ops.draw.circle((0, 0), 100)\n"), key);
    // Taken after the setup runs, so it already holds the circle, and a later difference can come
    // from the refused edits alone.
    const std::string before = test::documentState(d.doc);
    // Statements held as text, since a Python lambda can't contain an assignment. Each one goes
    // through exec inside the lambda that is given to raises.
    const QStringList edits = {
        "c.name = 'x'",      "c['Radius'] = 5",   "c.move(1, 0)",          "c.move_to(1, 0)",
        "c.location = (0, 0)", "c.rotation = 5",  "c.rotate(5)",           "c.rotate3d('x', 5)",
        "c.visible = False", "c.locked = True",   "c.layer = layer",       "c.set_class(type_)",
        "c.delete()",        "c.duplicate()",     "vro.ops.draw.line((0, 0), (1, 1))",
        "doc.on_canvas('Sheet 1').__enter__()",
    };
    QString outside = QString::fromLatin1(kPrelude);
    // pyLiteral turns the edit into a Python string literal. The edits hold quotes of their own,
    // so c.name = 'x' could not simply be pasted between single quotes.
    for (const QString &edit : edits)
        outside += QStringLiteral("raises(RuntimeError, EDITS, lambda: exec(%1))\n").arg(pyLiteral(edit));
    // Reading needs no run, so the values must still come back here, and unchanged: radius 100 at
    // the origin.
    outside += QStringLiteral("assert c['Radius'] == 100.0 and c.location == (0.0, 0.0, 0.0)\n");
    execOutsideRun(key, outside);
    EXPECT_EQ(test::documentState(d.doc), before);

    // With no run and no document in the host, nothing is reachable.
    host().activeDocument = nullptr;
    // With no document the drawing call reports that, not the missing run, while active_document()
    // returns None rather than raising.
    execOutsideRun(key, QStringLiteral("raises(RuntimeError, 'vro.doc(): no document is open', vro.doc)\n"
                                       "assert vro.app.active_document() is None\n"
                                       "raises(RuntimeError, 'no document is open', "
                                       "lambda: vro.ops.draw.line((0, 0), (1, 1)))\n"));
    // host() keeps what was set on it, so the callback cleared above is put back before d is used
    // for a further run.
    host().activeDocument = [&d] { return &d.doc; };

    // During a run, a generated part and another document's object refuse.
    expectRuns(d, "read-only parts and other documents", QStringLiteral(R"PY(
ro = 'this object is generated by its composite; edit the composite instead'
assert part.read_only and not composite.read_only
for fn in (lambda: setattr(part, 'name', 'x'), lambda: part.__setitem__('Label', 'x'),
           lambda: part.move(1, 0), lambda: setattr(part, 'visible', False), lambda: part.delete(),
           lambda: setattr(part, 'layer', layer)):
    raises(vro.ReadOnlyError, ro, fn)
for fn in (lambda: setattr(o, 'name', 'x'), lambda: o.move(1, 0), lambda: o.delete()):
    raises(RuntimeError, EDITS, fn)
)PY"),
               key);
}

// The fixed names decide before any schema does; a name is a key only as
// written, and every other name is left to the definitions.
TEST(ObjectApi, TheNameTableGivesEachFixedNameItsKind)
{
    // The kinds differ in how a script value is stored, as the round-trip test shows: 90 becomes
    // -pi/2 for a PlanAngle such as StartAngle but +pi/2 for an Angle such as Pan, while Degrees
    // keeps 30 as 30. A name listed under the wrong kind would store a wrong number without
    // raising an error.
    const std::vector<std::pair<Unit, std::vector<const char *>>> table = {
        {Unit::Point, {"Location", "StartPoint", "EndPoint", "Center", "ArcPoint", "LinePoint", "FromPoint",
                       "ToPoint", "TopLeft", "LeaderTarget", "TextOffset", "PivotOffset", "ChainEnd", "CameraTarget",
                       "SourceCenter", "SourceCoordinate", "Points", "FitPts", "MeshVertices"}},
        {Unit::Rotation, {"Rotation"}},
        {Unit::Direction, {"Direction", "BegTanVec", "EndTanVec"}},
        {Unit::Length, {"Radius", "Width", "Height", "ExtrudeHeight", "BoxWidth", "BoxHeight", "TextHeight", "Drop",
                        "GoodsWidth", "TotalLength", "LeaderLength", "MinimumWidth", "MinimumHeight", "BarHeight",
                        "MajorInterval", "MinorInterval", "ArrowSize", "MarkerSize", "CameraDistance"}},
        {Unit::PlanAngle, {"StartAngle", "EndAngle", "DimLineAngle"}},
        {Unit::Angle, {"Pan", "Tilt"}},
        {Unit::Degrees, {"CameraYaw", "CameraPitch"}},
        {Unit::Colour, {"StrokeColor", "FillColor", "TextColor", "StrokeColour", "FillColour", "LineColor"}},
        {Unit::Bulge, {"Bulges"}},
    };
    size_t names = 0;
    for (const auto &[unit, keys] : table)
        for (const char *key : keys) {
            ++names;
            EXPECT_EQ(unitFromTable(QString::fromLatin1(key)), unit) << key;
        }
    // The rows hold 19 + 1 + 3 + 19 + 3 + 2 + 2 + 6 + 1 names. A name dropped from this list by
    // mistake fails here instead of going unchecked.
    EXPECT_EQ(names, 56u);
    // The match is exact in case, underscores and plural. Spellings such as start_angle do work in
    // scripts, so they have to be turned into the stored name before the table is asked.
    for (const char *other : {"location", "start_point", "RADIUS", "Weight", "FontSize", "Scale", "", "Bulge"})
        EXPECT_EQ(unitFromTable(QString::fromLatin1(other)), Unit::None) << other;
}

// Each case writes a value in a script, reads it back there, then looks at the stored attribute
// from C++. The last step proves the conversion, because a write and a read that both left out the
// factor would still agree. Radius 250 must be stored as 2500, ten scene units to the millimetre,
// and Location (100, 200) as (1000, -2000, 0), with y mirrored.
TEST(ObjectApi, UnitsRoundTripAndStoreSceneUnits)
{
    Drawing d;
    struct Case
    {
        const char *object;
        // The spelling the script uses, which may differ in case or underscores from the name in
        // stored: CAMERAYAW has to reach CameraYaw.
        const char *attribute;
        const char *value;
        // Python source for the expected value. It can differ in form from what was written:
        // '#ff0000' reads back as '#FF0000', and a two-value Location gains a z of 0.0.
        const char *readBack;
        std::function<DocumentObject *(Drawing &)> target;
        const char *stored;
        std::function<bool(const Attribute *)> check;
    };
    // The returned check captures want by value because it outlives this call. If the attribute
    // has another storage type, the cast gives null and the case fails rather than crashes.
    const auto floatIs = [](double want) {
        return [want](const Attribute *a) {
            const auto *f = dynamic_cast<const AttributeFloat *>(a);
            return f && std::fabs(f->value() - want) < 1e-12;
        };
    };
    const auto vecIs = [](glm::dvec3 want) {
        return [want](const Attribute *a) {
            const auto *v = dynamic_cast<const AttributeVector *>(a);
            return v && glm::all(glm::lessThan(glm::abs(v->value() - want), glm::dvec3(1e-9)));
        };
    };
    // The attribute holds a signed int, and an opaque colour such as 0xFFFF0000 is negative there,
    // so both sides are compared as unsigned.
    const auto intIs = [](quint32 want) {
        return [want](const Attribute *a) {
            const auto *i = dynamic_cast<const AttributeInt *>(a);
            return i && quint32(i->value()) == want;
        };
    };
    const std::vector<Case> cases = {
        {"arc", "Radius", "250", "250.0", [](Drawing &x) { return x.arc; }, "Radius", floatIs(2500.0)},
        {"arc", "start_angle", "90", "90.0", [](Drawing &x) { return x.arc; }, "StartAngle", floatIs(-kPi / 2)},
        {"fixture", "Pan", "90", "90.0", [](Drawing &x) { return x.fixture; }, "Pan", floatIs(kPi / 2)},
        {"viewport", "CAMERAYAW", "30", "30.0", [](Drawing &x) { return x.viewport; }, "CameraYaw", floatIs(30.0)},
        {"arc", "Location", "(100, 200)", "(100.0, 200.0, 0.0)", [](Drawing &x) { return x.arc; }, "Location",
         vecIs({1000.0, -2000.0, 0.0})},
        {"arc", "Rotation", "(0, 0, 90)", "(0.0, 0.0, 90.0)", [](Drawing &x) { return x.arc; }, "Rotation",
         vecIs({0.0, 0.0, -kPi / 2})},
        {"polyline", "Bulges", "[0.5, -1]", "[0.5, -1.0]", [](Drawing &x) { return x.polyline; }, "Bulges",
         [](const Attribute *a) {
             // Bulges change sign, [0.5, -1] to {-0.5, 1.0}, because mirroring y reverses the side
             // to which an arc bends. Negation is exact in floating point, so plain equality will
             // do.
             const auto *l = dynamic_cast<const AttributeFloatList *>(a);
             return l && l->value() == std::vector<double>{-0.5, 1.0};
         }},
        {"arc", "StrokeColor", "'#ff0000'", "'#FF0000'", [](Drawing &x) { return x.arc; }, "StrokeColor",
         intIs(0xFFFF0000u)},
        {"arc", "stroke_color", "(255, 0, 0, 128)", "'#80FF0000'", [](Drawing &x) { return x.arc; }, "StrokeColor",
         intIs(0x80FF0000u)},
        {"arc", "Label", "5", "'5'", [](Drawing &x) { return x.arc; }, "Label",
         [](const Attribute *a) { return a->toVariant().toString() == QLatin1String("5"); }},
    };
    for (const Case &c : cases) {
        // For the first case this yields arc['Radius'] = 250 and then an assert that arc['Radius']
        // == 250.0, with the value read as the failure message. The four texts go in through one
        // arg() call, so text inserted for one marker is not searched for the next.
        const QString source = QStringLiteral("%1[%2] = %3\nassert %1[%2] == %4, %1[%2]\n")
                                   .arg(QLatin1String(c.object), QStringLiteral("'%1'").arg(QLatin1String(c.attribute)),
                                        QLatin1String(c.value), QLatin1String(c.readBack));
        expectRuns(d, c.attribute, source);
        const Attribute *stored = c.target(d)->attributeByName(QLatin1String(c.stored));
        // Stops the test here, since the lines below use the pointer.
        ASSERT_NE(stored, nullptr) << c.stored;
        EXPECT_TRUE(c.check(stored)) << c.attribute << " stored " << stored->toVariant().toString().toStdString();
    }
}

TEST(ObjectApi, AttributeNamesAndBadValues)
{
    Drawing d;
    // Compared after the run, so a call that had already moved or created something before it
    // raised would show up.
    const std::string before = test::documentState(d.doc);
    // 1e308 is finite in Python but overflows to infinity when a length is multiplied by ten, so
    // it belongs in the first loop. The second loop leaves it out, as angles and bulges are not
    // scaled up that way. Hidden names such as SortKey raise the same KeyError as the unknown Foo,
    // while get() gives None for both.
    const ScriptResult result = d.run(QStringLiteral(R"PY(
finite = 'value must be finite'
for name in ('SortKey', 'SourceFile', 'sort_key', 'Foo'):
    raises(KeyError, "Arc has no attribute '%s'" % name, lambda: arc[name])
    assert name not in arc and name not in arc.attribute_names() and arc.get(name) is None
assert 'SortKey' not in arc.attributes() and all(e['name'] != 'SourceFile' for e in arc.describe())
assert 'start_point' in child and child['start_point'] == child['STARTPOINT'] == child['Start_Point']
for bad in (float('nan'), float('inf'), -float('inf'), 1e308):
    raises(ValueError, finite, lambda: arc.__setitem__('Radius', bad))
    raises(ValueError, finite, lambda: arc.__setitem__('Location', (bad, 0)))
    raises(ValueError, finite, lambda: arc.move(bad, 0))
    raises(ValueError, finite, lambda: arc.move_to((0, bad)))
    raises(ValueError, finite, lambda: setattr(arc, 'location', (0, 0, bad)))
    raises(ValueError, finite, lambda: arc.rotate(5, about=(bad, 0)))
    raises(ValueError, finite, lambda: arc.rotate3d('z', 5, about=(0, 0, bad)))
    raises(ValueError, finite, lambda: vro.ops.draw.circle((0, bad), 5))
    raises(ValueError, finite, lambda: vro.ops.draw.text((0, 0), 'A', size_mm=bad))
for bad in (float('nan'), float('inf')):
    raises(ValueError, finite, lambda: setattr(arc, 'rotation', bad))
    raises(ValueError, finite, lambda: polyline.__setitem__('Bulges', [0.5, bad]))
    raises(ValueError, finite, lambda: arc.rotate(bad))
    raises(ValueError, finite, lambda: arc.rotate3d('z', bad))
    raises(ValueError, finite, lambda: arc.rotate3d((1, bad, 0), 5))
raises(ValueError, 'expected (x, y) or (x, y, z)', lambda: arc.move((1, 2, 3, 4)))
raises(ValueError, 'expected x, y[, z] as numbers or one (x, y[, z]) tuple', lambda: arc.move('a'))
raises(TypeError, 'expected a colour, not a bool', lambda: arc.__setitem__('StrokeColor', True))
raises(ValueError, 'colour int is out of range (0 .. 0xFFFFFFFF)', lambda: arc.__setitem__('StrokeColor', -1))
raises(ValueError, None, lambda: arc.__setitem__('StrokeColor', 'transparent'))
raises(ValueError, None, lambda: arc.__setitem__('StrokeColor', (256, 0, 0)))
)PY"));
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(test::documentState(d.doc), before) << "every refused call changed nothing";
}

// describe() reports the unit by kind and adds what a definition knows;
// object_types() lists the scene kinds only, by script name.
TEST(ObjectApi, DescriptionsFollowDefinitionsAndListEverySceneKind)
{
    Drawing d;
    // Makes a leaf definition whose label and description come from its key, so the script can
    // expect 'Trim label' and 'about Trim' without a second table.
    const auto definition = [](const char *key, AttributeType type, QuantityKind quantity, QList<QVariant> options) {
        AttributeDefinition made;
        made.key = QLatin1String(key);
        made.label = QStringLiteral("%1 label").arg(QLatin1String(key));
        made.desc = QStringLiteral("about %1").arg(QLatin1String(key));
        made.type = type;
        made.quantity = quantity;
        made.options = options;
        return made;
    };
    // The group holds no value itself. Applying the schema must place its three children directly
    // on the object, and describe() must not list Rigging.
    AttributeDefinition group;
    group.key = QStringLiteral("Rigging");
    // Trim and Count share a length quantity but differ in storage: 25 written to the float Trim
    // is stored as 250, while the int Count keeps 5 although it reports mm too. Mode mixes a
    // string and an int option, which describe() must list as 'A' and '2'.
    group.children = {definition("Trim", AttributeType::Float, QuantityKind::Length, {}),
                      definition("Count", AttributeType::Int, QuantityKind::Length, {}),
                      definition("Mode", AttributeType::Text, QuantityKind::None, {QStringLiteral("A"), 2})};
    d.doc.openTransaction(QStringLiteral("schema"));
    auto *circle = d.doc.addObject<CircleObject>();
    circle->applySchema({group, definition("Tilt", AttributeType::Float, QuantityKind::None, {})});
    d.doc.commitTransaction();
    // The id is filled into a short string of its own, and the long script is appended afterwards,
    // so arg() does not scan it. The last part holds object_types() against a live object: the
    // names listed for Circle must equal those that a drawn circle describes, in the same order.
    expectRuns(d, "describe", QStringLiteral("o = doc.get('%1')\n").arg(circle->id().toString()) + QStringLiteral(R"PY(
rows = {e['name']: e for e in o.describe()}
assert [e['name'] for e in o.describe()] == [n for n in o.attribute_names()], 'declaration order, hidden left out'
assert 'InstanceSchema' not in rows and 'Rigging' not in rows, 'a group is no attribute'
assert rows['Trim'] == {'name': 'Trim', 'unit': 'mm', 'storage': 'AttributeFloat', 'label': 'Trim label',
                        'description': 'about Trim'}, rows['Trim']
assert list(rows['Mode']) == ['name', 'unit', 'storage', 'label', 'description', 'options']
assert rows['Mode']['options'] == ['A', '2'] and rows['Mode']['unit'] == '' and rows['Count']['unit'] == 'mm'
assert rows['Tilt']['unit'] == 'deg', 'the name table wins over the definition'
bare = [e for e in o.describe() if 'label' not in e]
assert bare and all(list(e) == ['name', 'unit', 'storage'] for e in bare)
assert rows['Radius']['unit'] == 'mm' and rows['StrokeColor']['unit'] == 'colour'
assert rows['Location']['unit'] == 'mm' and rows['Rotation']['unit'] == 'deg'
o['Trim'] = 25
o['Count'] = 5
o['Mode'] = 'anything'
assert o['Trim'] == 25.0 and o['Count'] == 5 and o['Mode'] == 'anything', 'options are not enforced'

kinds = vro.object_types()
for name in ('Line', 'Group', 'RigMember', 'SceneObject2D3D', 'Circle', 'LightingDevice', 'Text'):
    assert name in kinds, name
for name in ('Layer', 'Class', 'Container', 'Department', 'PaperProperties', 'Asset', 'ObjectType', 'LineObject'):
    assert name not in kinds, name
assert [e['name'] for e in kinds['Circle']] == [e['name'] for e in vro.ops.draw.circle((0, 0), 5).describe()]
assert all(set(e) >= {'name', 'unit', 'storage'} for rows in kinds.values() for e in rows)
)PY"));
    const auto *trim = dynamic_cast<const AttributeFloat *>(circle->attributeByName(QStringLiteral("Trim")));
    const auto *count = dynamic_cast<const AttributeInt *>(circle->attributeByName(QStringLiteral("Count")));
    ASSERT_TRUE(trim && count);
    EXPECT_DOUBLE_EQ(trim->value(), 250.0);
    EXPECT_EQ(count->value(), 5) << "an int of a length kind passes unchanged";
}

// Every colour form a script may write, and every point form, against what
// the document stores or the exception the script gets.
// A whole-number list field takes a sequence of ints; text is no such sequence
// and fails the list conversion itself.
TEST(ObjectApi, IntegerListFieldsTakeSequencesOfInts)
{
    Drawing d;
    AttributeDefinition channels;
    channels.key = QStringLiteral("Channels");
    channels.type = AttributeType::Int;
    // The list shape makes an Int definition store as an AttributeIntList, the type that the cast
    // at the end expects.
    channels.shape = AttributeShape::List;
    d.doc.openTransaction(QStringLiteral("schema"));
    d.arc->applySchema({channels});
    d.doc.commitTransaction();
    // Bytes are the tricky case: Python iterates b'12' as the ints 49 and 50, yet it must be
    // refused like text. The refused writes follow (4,), so finding [4] at the end shows that none
    // of them stored part of its value.
    expectRuns(d, "int list", QStringLiteral(R"PY(
arc['Channels'] = [1, 2, 3]
assert arc['Channels'] == [1, 2, 3], arc['Channels']
arc['Channels'] = (4,)
for bad in ('123', b'12', [1.5], 7):
    raises(RuntimeError, None, lambda: arc.__setitem__('Channels', bad))
assert arc['Channels'] == [4], arc['Channels']
)PY"));
    const auto *list = dynamic_cast<const AttributeIntList *>(d.arc->attributeByName(QStringLiteral("Channels")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->value(), std::vector<int>{4});
}

TEST(ObjectApi, ColourAndPointFormsStoreOrRaiseAsWritten)
{
    Drawing d;
    struct Colour
    {
        const char *value;
        quint32 stored; // when `raises` is empty
        // Name of the expected Python exception; an empty string marks a value that is accepted.
        const char *raises;
        // Expected message of a refusal, or null where just the exception type is checked.
        const char *text;
    };
    const char *const general = "expected a colour: '#RRGGBB', '#AARRGGBB', (r, g, b[, a]) or an RGB / 0xAARRGGBB int";
    const char *const byAccident = "colour has alpha 0 (fully transparent) by accident; pass alpha explicitly via "
                                   "(r, g, b, a) or '#AARRGGBB' if that is intended";
    // Ints up to 0xFFFFFF are RGB and get full alpha, so 0 is opaque black, 0xFF000000. From
    // 0x1000000 the top byte is the alpha, so that value is stored with alpha 1. Bytes act as a
    // sequence of numbers: three make a colour, the seven of b'#FF0000' do not. Alpha 0 is
    // accepted where it is spelled out, as in '#00FF0000', and refused for 'transparent'.
    const std::vector<Colour> colours = {
        {"'#FF0000'", 0xFFFF0000u, "", ""},
        {"'#00FF0000'", 0x00FF0000u, "", ""},
        {"'#f00'", 0xFFFF0000u, "", ""},
        {"'red'", 0xFFFF0000u, "", ""},
        {"0xFF0000", 0xFFFF0000u, "", ""},
        {"0", 0xFF000000u, "", ""},
        {"0x80FF0000", 0x80FF0000u, "", ""},
        {"0x1000000", 0x01000000u, "", ""},
        {"(255, 0, 0)", 0xFFFF0000u, "", ""},
        {"[0, 255, 0]", 0xFF00FF00u, "", ""},
        {"(255, 0, 0, 0)", 0x00FF0000u, "", ""},
        {"b'\\xff\\x00\\x00'", 0xFFFF0000u, "", ""},
        {"b'#FF0000'", 0, "ValueError", general},
        {"'transparent'", 0, "ValueError", byAccident},
        {"'#0000'", 0, "ValueError", general},
        {"'#FFFF00000000'", 0xFFFF0000u, "", ""},
        {"'nocolour'", 0, "ValueError", general},
        {"-1", 0, "ValueError", "colour int is out of range (0 .. 0xFFFFFFFF)"},
        {"0x100000000", 0, "ValueError", "colour int is out of range (0 .. 0xFFFFFFFF)"},
        {"True", 0, "TypeError", "expected a colour, not a bool"},
        {"1.0", 0, "ValueError", general},
        {"None", 0, "ValueError", general},
        {"{}", 0, "ValueError", general},
        {"(256, 0, 0)", 0, "ValueError", general},
        {"(-1, 0, 0)", 0, "ValueError", general},
        {"(1, 2)", 0, "ValueError", general},
        {"(1, 2, 3, 4, 5)", 0, "ValueError", general},
        {"(255.0, 0, 0)", 0, "RuntimeError", nullptr},
        {"10**30", 0, "RuntimeError", nullptr},
    };
    auto *stroke = dynamic_cast<AttributeInt *>(d.arc->attributeByName(QStringLiteral("StrokeColor")));
    ASSERT_NE(stroke, nullptr);
    for (const Colour &c : colours) {
        // A marker that no row stores, set again before each row. A refused write must leave it
        // and an accepted one must replace it, so a row can't pass on the colour left by the row
        // before.
        stroke->setValue(0x12345678);
        const bool ok = !*c.raises;
        // The messages contain single quotes, as in '#RRGGBB', so the Python literal is built with
        // double quotes.
        const QString expected = c.text ? QStringLiteral("\"%1\"").arg(QLatin1String(c.text)) : QStringLiteral("None");
        const QString line = ok ? QStringLiteral("arc['StrokeColor'] = %1\n").arg(QLatin1String(c.value))
                                : QStringLiteral("raises(%1, %2, lambda: arc.__setitem__('StrokeColor', %3))\n")
                                      .arg(QLatin1String(c.raises), expected, QLatin1String(c.value));
        expectRuns(d, c.value, line);
        EXPECT_EQ(quint32(stroke->value()), ok ? c.stored : 0x12345678u) << c.value;
    }
    // A two-value Location keeps z, so 55 survives [100, 200]. Moving by (5, 7) then gives (105,
    // 207, 55), and move(1, 1, 1) gives (106, 208, 56). The exception tells the failures apart: a
    // tuple of the wrong length is a ValueError, a lone number as Location a TypeError, and an
    // item that does not convert to a number a RuntimeError. The position is checked again at the
    // end, after the refusals.
    expectRuns(d, "points", QStringLiteral(R"PY(
c = vro.ops.draw.circle((0, 0), 10)
c['Location'] = (0, 0, 55)
c['Location'] = [100, 200]
assert c.location == (100.0, 200.0, 55.0), 'a list reads as a tuple does and keeps z'
c.move((5, 7), None, 3)
assert c.location == (105.0, 207.0, 55.0), 'the separate z is not read in the one-sequence form'
c.move(1, 1, 1)
assert c.location == (106.0, 208.0, 56.0)
for call, kind, text in (
        (lambda: c.move(5), ValueError, 'expected x, y[, z] as numbers or one (x, y[, z]) tuple'),
        (lambda: c.move((1, 2, 3, 4)), ValueError, 'expected (x, y) or (x, y, z)'),
        (lambda: c.move([1, 2], 3), RuntimeError, None),
        (lambda: c.__setitem__('Location', 5), TypeError, None),
        (lambda: c.__setitem__('Location', (1,)), ValueError, 'expected (x, y) or (x, y, z)'),
        (lambda: c.__setitem__('Location', ('a', 1)), RuntimeError, None),
        (lambda: vro.ops.draw.line((0, 1000, 'a'), (1, 1)), RuntimeError, None)):
    raises(kind, text, call)
assert c.location == (106.0, 208.0, 56.0), 'a refused point moves nothing'
line = vro.ops.draw.line((0, 1000, 500), (10, 0))
assert line.start[:2] == (0.0, 1000.0), line.start
)PY"));
}

} // namespace
