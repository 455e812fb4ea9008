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

constexpr double kPi = 3.141592653589793;

TEST(ObjectApi, HandlesNeverDangle)
{
    Drawing d;
    const QString key = QStringLiteral("handles");
    expectRuns(d, "create", QStringLiteral("c = vro.ops.draw.circle((0, 0), 100)\ncid = c.id\n"), key);
    ASSERT_EQ(d.doc.undoStackNames().last(), QStringLiteral("Script"));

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
    d.doc.undo();
    d.doc.redo();
    expectRuns(d, "redo brings the same wrapper back",
               QStringLiteral("assert c.exists and c['Radius'] == 100.0, c['Radius']\n"), key);
    d.doc.undo();
    expectRuns(d, "after undo of the creation", gone, key);
    expectRuns(d, "create again", QStringLiteral("c = vro.ops.draw.circle((0, 0), 100)\ncid = c.id\n"), key);
    expectRuns(d, "delete in the same run", QStringLiteral("c.delete()\n") + gone, key);
    d.doc.undo();
    expectRuns(d, "undo of the delete brings it back", QStringLiteral("assert c.exists and c.type == 'Circle'\n"),
               key);

    // A wrapper and a Document kept in the namespace while their document
    // goes away; under the address sanitizer any touch of freed memory fails.
    auto other = std::make_unique<Document>();
    {
        RunOptions options;
        options.namespaceKey = key;
        const ScriptResult made = runScript(
            other.get(), QStringLiteral("o = vro.ops.draw.line((0, 0), (10, 0))\nod = vro.doc()\noid = o.id\n"), options);
        ASSERT_TRUE(made.ok) << made.error.toStdString();
    }
    other.reset();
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

TEST(ObjectApi, EditsNeedARun)
{
    Drawing d;
    const QString key = QStringLiteral("edits");
    auto other = std::make_unique<Document>();
    {
        RunOptions options;
        options.namespaceKey = key;
        ASSERT_TRUE(runScript(other.get(), QStringLiteral("o = vro.ops.draw.line((0, 0), (10, 0))\n"), options).ok);
    }
    expectRuns(d, "setup", QStringLiteral("c = vro.ops.draw.circle((0, 0), 100)\n"), key);
    const std::string before = test::documentState(d.doc);
    const QStringList edits = {
        "c.name = 'x'",      "c['Radius'] = 5",   "c.move(1, 0)",          "c.move_to(1, 0)",
        "c.location = (0, 0)", "c.rotation = 5",  "c.rotate(5)",           "c.rotate3d('x', 5)",
        "c.visible = False", "c.locked = True",   "c.layer = layer",       "c.set_class(type_)",
        "c.delete()",        "c.duplicate()",     "vro.ops.draw.line((0, 0), (1, 1))",
        "doc.on_canvas('Sheet 1').__enter__()",
    };
    QString outside = QString::fromLatin1(kPrelude);
    for (const QString &edit : edits)
        outside += QStringLiteral("raises(RuntimeError, EDITS, lambda: exec(%1))\n").arg(pyLiteral(edit));
    outside += QStringLiteral("assert c['Radius'] == 100.0 and c.location == (0.0, 0.0, 0.0)\n");
    execOutsideRun(key, outside);
    EXPECT_EQ(test::documentState(d.doc), before);

    // With no run and no document in the host, nothing is reachable.
    host().activeDocument = nullptr;
    execOutsideRun(key, QStringLiteral("raises(RuntimeError, 'vro.doc(): no document is open', vro.doc)\n"
                                       "assert vro.app.active_document() is None\n"
                                       "raises(RuntimeError, 'no document is open', "
                                       "lambda: vro.ops.draw.line((0, 0), (1, 1)))\n"));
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

TEST(ObjectApi, UnitsRoundTripAndStoreSceneUnits)
{
    Drawing d;
    struct Case
    {
        const char *object;
        const char *attribute;
        const char *value;
        const char *readBack;
        std::function<DocumentObject *(Drawing &)> target;
        const char *stored;
        std::function<bool(const Attribute *)> check;
    };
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
        const QString source = QStringLiteral("%1[%2] = %3\nassert %1[%2] == %4, %1[%2]\n")
                                   .arg(QLatin1String(c.object), QStringLiteral("'%1'").arg(QLatin1String(c.attribute)),
                                        QLatin1String(c.value), QLatin1String(c.readBack));
        expectRuns(d, c.attribute, source);
        const Attribute *stored = c.target(d)->attributeByName(QLatin1String(c.stored));
        ASSERT_NE(stored, nullptr) << c.stored;
        EXPECT_TRUE(c.check(stored)) << c.attribute << " stored " << stored->toVariant().toString().toStdString();
    }
}

TEST(ObjectApi, AttributeNamesAndBadValues)
{
    Drawing d;
    const std::string before = test::documentState(d.doc);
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

} // namespace
