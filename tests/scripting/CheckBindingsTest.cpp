// vro.check through real script runs: the frame (names, order, scope, cap,
// rounding), the text, organisation, DMX and fixture checks, and that it
// leaves the document as it found it.
#include "InspectFixture.h"

#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/EquipmentSchemaCatalog.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/LightingDevice.h"

#include <QTextDocument>

#include <cmath>

using namespace inspecttest;

namespace {



// Adds a lamp with the seed schema and writes the five fields the DMX and fixture checks look at.
// The defaults, one channel, 100 W and 10 kg, raise no missing-data finding, so a test sees just
// the findings it sets up. A universe or address of 0 leaves the lamp unpatched. Call it between
// begin() and end() of the Plan, because it changes the document.
LightingDevice *fixture(Plan &p, int universe, int address, int footprint = 1, double watts = 100, double kg = 10)
{
    auto *f = p.doc.addObject<LightingDevice>();
    // The schema comes first: it gives the lamp the universe, address, footprint, wattage and
    // weight attributes that the setStored calls then fill.
    f->applySchema(equipmentSeedCatalog().resolvedSchema(QStringLiteral("Lighting Device")));
    setStored<AttributeInt>(f, "universe", universe);
    setStored<AttributeInt>(f, "address", address);
    setStored<AttributeInt>(f, "footprint", footprint);
    setStored<AttributeFloat>(f, "wattage", watts);
    setStored<AttributeFloat>(f, "weight", kg);
    return f;
}


// One unpatched lamp on no layer plus one empty layer give exactly three findings, one from each
// of three rules, so the expected list fixes the order of the checks as well as their names. A
// plain string is iterated like any list, so 'dmx' asks for the checks 'd', 'm' and 'x'; the
// script accepts whichever of the three is named in the error.
TEST(CheckBindings, NamesOrderAndScopeOfTheFrame)
{
    Plan p;
    p.begin();
    fixture(p, 1, 0); // unpatched
    // Added after the lamp, which therefore stays on no layer and is also reported as orphaned.
    p.doc.addDesignLayer(QStringLiteral("Empty"));
    p.end();
    p.runReading("frame", QStringLiteral(R"PY(
assert vro.check.__doc__.splitlines()[-1].strip().startswith('Example: [f for f in vro.check()')
everything = vro.check()
assert [f['kind'] for f in everything] == ['unpatched_fixture', 'orphaned_object', 'empty_layer'], everything
assert everything[2]['message'] == "Layer 'Empty' contains no objects.", everything
assert vro.check([]) == everything and vro.check(None, '*') == everything
# Table order, not the order asked for; a name asked twice runs once.
assert [f['kind'] for f in vro.check(['empty_layers_classes', 'dmx', 'dmx'])] == [f['kind'] for f in everything]
try:
    vro.check('dmx')
    raise AssertionError('a plain string is a list of characters')
except ValueError as e:
    assert e.args[0] in ["unknown check '%s' (see vro.check.__doc__ for the list)" % c for c in 'dmx'], e.args
raises(ValueError, "unknown check 'DMX' (see vro.check.__doc__ for the list)", lambda: vro.check(['DMX']))
raises(TypeError, None, lambda: vro.check(5))
raises(RuntimeError, None, lambda: vro.check([5]))
assert vro.check([b'dmx']) == vro.check([bytearray(b'dmx')]) == vro.check(['dmx'])
# The scope is resolved only for the per-canvas checks.
assert vro.check(['dmx'], 'Nope') == vro.check(['dmx'])
raises(ValueError, "no sheet named 'Nope'", lambda: vro.check(['text_overflow'], 'Nope'))
raises(TypeError, None, lambda: vro.check(['overlapping_text'], 3.5))
f = everything[0]
assert list(f) == ['kind', 'severity', 'message', 'objects', 'location']
assert f['severity'] == 'info' and isinstance(f['objects'][0], str) and f['location'] == (0.0, 0.0)
import json
json.dumps(everything)
)PY"));
}

// The fixture's own model and sheet must not count as findings; the other tests rely on this zero
// when they compare whole result lists.
TEST(CheckBindings, EmptyDocumentHasNoFindings)
{
    Plan p;
    p.runReading("empty", QStringLiteral("assert vro.check() == [], vro.check()\n"));
}

// Two boxes overlap only if they share at least 0.5 mm in both directions. With 10 mm wide boxes a
// shift of 9.5 leaves 0.5 mm and is reported, while 9.6 leaves 0.4 mm and is not; in height 5 -
// 4.5 and 5 - 4.6 give the same two results.
TEST(CheckBindings, OverlapSweepReportsPairsByTheirBoxes)
{
    // Two 10 x 5 mm boxes side by side; the second starts `dx` mm right of
    // the first and `dy` mm lower.
    const struct
    {
        const char *what;
        double dx, dy;
        bool found;
    } cases[] = {
        {"overlap by 0.4 mm in x", 9.6, 0.0, false},
        {"overlap by 0.5 mm in x", 9.5, 0.0, true},
        {"touching edges", 10.0, 0.0, false},
        {"overlap by 0.5 mm in y", 0.0, 4.5, true},
        {"overlap by 0.4 mm in y", 0.0, 4.6, false},
        {"far apart", 100.0, 0.0, false},
    };
    for (const auto &c : cases) {
        Plan p;
        p.begin();
        TextObject *a = p.text(QStringLiteral("A"), 0, 0, 10, 5);
        // The helper takes script millimetres, whose y has the opposite sign to the document's
        // world y, hence the minus.
        TextObject *b = p.text(QStringLiteral("B"), c.dx, -c.dy, 10, 5);
        p.end();
        // The box that starts further right comes first in the finding's object list. With dx = 0
        // both left edges tie, so the script is told through its second argument to accept either
        // order.
        const QString expected = c.found ? QStringLiteral("[%1, %2]").arg(id(c.dx > 0 ? b : a), id(c.dx > 0 ? a : b))
                                         : QStringLiteral("None");
        // Both arguments go into one arg() call, which fills the two places in a single pass. id()
        // already yields a quoted Python string, so the list needs no quotes of its own.
        p.runReading(c.what, QStringLiteral(R"PY(
found = vro.check(['overlapping_text'])
expected = %1
if expected is None:
    assert found == [], found
else:
    assert len(found) == 1, found
    f = found[0]
    assert f['kind'] == 'overlapping_text' and f['severity'] == 'warning'
    assert f['message'] == 'Two tags/texts overlap on the drawing.'
    if expected[0] != expected[1]:
        assert f['objects'] == expected or %2, (f['objects'], expected)
)PY")
                                 .arg(expected, c.dx > 0 ? QStringLiteral("False") : QStringLiteral("True")));
    }
}

// The texts start at x = 0, 2 and 4 and are 10 mm wide, so they share 8, 8 and 6 mm: three pairs
// in the model. The grouped text at x = 1 would touch all three and raise the count to six if
// groups were searched. The two sheets add one more pair, for four in total.
TEST(CheckBindings, OverlapLooksOnlyAtTopLevelTextsOfTheScope)
{
    Plan p;
    p.begin();
    // Three mutually overlapping texts give three pairs.
    p.text(QStringLiteral("one"), 0, 0, 10, 5);
    p.text(QStringLiteral("two"), 2, 0, 10, 5);
    p.text(QStringLiteral("three"), 4, 0, 10, 5);
    // A line under a text is no text.
    p.line(0, -2, 20, -2);
    // A text in a group is not examined, nor is the group.
    auto *group = p.doc.addObject<SceneGroup>();
    // The text is made at the top level first and then moved into the group, so only its
    // membership keeps it out of the result.
    p.intoGroup(group, p.text(QStringLiteral("grouped"), 1, 0, 10, 5));
    // Two sheets' texts at the same place overlap only when every canvas is
    // looked at.
    p.doc.setActiveContainer(p.sheet);
    // New objects land in the active container, so switching it is what puts this text on the
    // sheet.
    TextObject *onSheet = p.text(QStringLiteral("sheet"), 500, 500, 10, 5);
    auto *paper2 = p.doc.addObject<PaperProperties>();
    paper2->setLabel(QStringLiteral("Sheet 2"));
    auto *sheet2 = p.doc.addObject<GeneralSceneDescription>();
    // The link to a page setup gives this container its sheet label.
    sheet2->paperSetupLink().setLink(paper2);
    p.doc.setActiveContainer(sheet2);
    TextObject *onSheet2 = p.text(QStringLiteral("sheet 2"), 500, 500, 10, 5);
    // Back to the model before the step closes, so that the script starts with the usual active
    // canvas.
    p.doc.setActiveContainer(p.model);
    p.end();
    // The pair found across the two sheets comes last. Asking for one sheet gives nothing, since
    // each holds a single text, and the sheet's name is matched without regard to case.
    p.runReading("scope", QStringLiteral(R"PY(
every = vro.check(['overlapping_text'])
assert len(every) == 4, every
assert sorted(every[3]['objects']) == sorted([%1, %2]), every[3]
assert len(vro.check(['overlapping_text'], doc.model_space)) == 3
assert vro.check(['overlapping_text'], 'sheet 1') == []
assert vro.check(['overlapping_text'], '*') == every
)PY")
                                 .arg(id(onSheet), id(onSheet2)));
}

// A data tag counts as a text for the overlap check although it is another type. The tag is made
// by a script run of its own, because the test needs its real bounds before it can lay a text over
// it.
TEST(CheckBindings, ATextOverAPlacedDataTagOverlapsIt)
{
    Plan p;
    p.begin();
    // Patched at 1/1 because the tag shows the lamp's Channel attribute and needs an object to
    // hang on.
    LightingDevice *lamp = fixture(p, 1, 1);
    p.end();
    const ScriptResult placed = p.run(
        QStringLiteral("s = vro.ops.paperwork.data_tag_style('Chan', attribute='Channel', box=(20, 8), leader=False)\n"
                       "vro.ops.paperwork.data_tag(doc.get(%1), (500, 0), style=s, leader=False)\n")
            .arg(id(lamp)));
    ASSERT_TRUE(placed.ok) << placed.error.toStdString();
    // The run returns no pointer, so the tag is looked up by its type name. Just one was made, so
    // the last match is the right one.
    SceneObject *tag = nullptr;
    for (const auto &object : p.doc.objects())
        if (object->typeName() == QLatin1String("DataTagInstance"))
            tag = static_cast<SceneObject *>(object.get());
    ASSERT_NE(tag, nullptr);
    // World units are tenths of a millimetre: a 20 x 8 mm box is about 200 x 80 here. The two
    // bounds below only rule out a collapsed tag, which could not overlap anything.
    const QRectF box = tag->worldBounds();
    ASSERT_GT(box.width(), 20.0) << "a tag of a 20 x 8 mm box";
    ASSERT_GT(box.height(), 20.0);
    // From the tag's centre to the right and down: later in left-edge order.
    p.begin();
    // Starting at the tag's centre puts this left edge to the right of the tag's, so the text is
    // the later of the two and is listed first.
    TextObject *over = p.text(QStringLiteral("over"), box.center().x() / 10.0, -box.center().y() / 10.0, 50, 50);
    // Covers the whole tag, so it would add a pair with the tag and one with the text if plain
    // shapes were examined.
    p.rect(box.x() / 10.0, -box.bottom() / 10.0, box.width() / 10.0, box.height() / 10.0); // no text
    p.end();
    p.runReading("tag", QStringLiteral(R"PY(
found = vro.check(['overlapping_text'])
assert [(f['kind'], f['objects']) for f in found] == [('overlapping_text', [%1, %2])], found
)PY")
                            .arg(id(over), id(tag)));
}

TEST(CheckBindings, OverflowComparesTheLaidOutHeightWithTheBox)
{
    for (const double over : {0.4, 0.6}) {
        Plan p;
        p.begin();
        // The width of 200 mm leaves room for each line, so the height comes from the explicit
        // line break and not from wrapping.
        TextObject *t = p.text(QStringLiteral("first line\nsecond line"), 3, 4, 200, 1);
        // Heights in mm: the box is set `over` short of the laid-out text.
        const double laidOut = bridge::textLaidOutSize(t).height() / 10.0;
        // Back from millimetres to world units. Only the height changes, so the measured layout
        // still holds.
        t->setHeight((laidOut - over) * 10.0);
        // A height of 0 means the box grows with its text, so this one can never overflow.
        p.text(QStringLiteral("no fixed height"), 300, 0, 0, 0);
        p.end();
        // Built with the same one-decimal rounding as the message. A laid-out height of 9.8 mm
        // with a shortfall of 0.6 would read "9.8 mm of 9.2 mm".
        const QString expected = over > 0.5 ? QStringLiteral("Text is taller than its box (%1 mm of %2 mm).")
                                                  .arg(QString::number(laidOut, 'f', 1),
                                                       QString::number(laidOut - over, 'f', 1))
                                            : QString();
        p.runReading("overflow", QStringLiteral(R"PY(
found = vro.check(['text_overflow'])
if %1:
    assert [(f['kind'], f['message'], f['location']) for f in found] == [('text_overflow', '%2', (3.0, 4.0))], found
else:
    assert found == [], found
)PY")
                                     .arg(expected.isEmpty() ? QStringLiteral("False") : QStringLiteral("True"),
                                          expected));
    }
}

// Covers four outcomes: no layer, a layer that cannot be resolved, an unused layer and an unused
// class. Members of groups count as users, so neither 'Grouped' nor 'Truss' is reported. A class
// does not count as used through its child, so 'Rig' is.
TEST(CheckBindings, LayersAndClassesInUse)
{
    Plan p;
    p.begin();
    auto *usedInGroup = static_cast<DesignLayer *>(p.doc.addDesignLayer(QStringLiteral("Grouped")));
    auto *empty = static_cast<DesignLayer *>(p.doc.addDesignLayer(QStringLiteral("Empty")));
    auto *parent = static_cast<ObjectType *>(p.doc.addObjectType(QStringLiteral("Rig")));
    auto *child = static_cast<ObjectType *>(p.doc.addObjectTypePath(QStringLiteral("Truss"), parent));
    auto *group = p.doc.addObject<SceneGroup>();
    group->designLayerLink().setLink(usedInGroup);
    LineObject *member = p.line(0, 0, 10, 0);
    member->designLayerLink().setLink(usedInGroup);
    // Assigned to the child class only; the parent stays without an object of its own.
    member->objectTypeLink().setLink(child);
    p.intoGroup(group, member);
    LineObject *none = p.line(-0.001, 5, 10, 5);
    // Cleared explicitly, because an object made while layers exist may already carry one.
    none->designLayerLink().clearLink();
    // -0.01 world units are -0.001 mm, which plain rounding would turn into -0.0. The script tests
    // the sign with copysign for this reason.
    none->setLocation({-0.01, 0.0, 0.0});
    LineObject *dangling = p.line(0, 9, 10, 9);
    // Linked to 'Empty' first and then overwritten, so the layer must be reported as empty even
    // though an object once pointed at it.
    dangling->designLayerLink().setLink(empty);
    // As a file read back names a layer that is no longer in it.
    dangling->designLayerLink().fromVariant(UniqueId().toString());
    p.end();
    // Confirms the state under test: the link still holds an id, yet nothing answers to it.
    // Without both checks the object could pass as one on no layer.
    ASSERT_FALSE(dangling->designLayerLink().linkedId().isNull());
    ASSERT_EQ(dangling->designLayerLink().linkedObject(), nullptr);
    p.runReading("layers", QStringLiteral(R"PY(
found = [(f['kind'], f['message'], f['objects'], f['location']) for f in vro.check(['empty_layers_classes'])]
orphans = [f for f in found if f[0] == 'orphaned_object']
assert orphans == [
    ('orphaned_object', 'Object is on no layer.', [%1], (0.0, 0.0)),
    ('orphaned_object', 'Object references a layer that no longer exists.', [%2], (0.0, 0.0)),
] , found
# A location rounded to zero is 0.0, never -0.0 (which == cannot tell apart).
import math
for f in orphans:
    assert all(math.copysign(1.0, v) == 1.0 for v in f[3]), f
assert found[:2] == orphans
rest = found[2:]
assert ('empty_layer', "Layer 'Empty' contains no objects.", [%3], None) in rest, rest
assert not [f for f in rest if f[0] == 'empty_layer' and f[2] == [%4]], rest
assert ('empty_class', "Class 'Rig' is assigned to no objects.", [%5], None) in rest, rest
assert not [f for f in rest if f[0] == 'empty_class' and f[2] == [%6]], rest
)PY")
                                 .arg(id(none), id(dangling), id(empty), id(usedInGroup), id(parent), id(child)));
}

// A file read back can name a group or a definition that is no longer in it:
// an object that names an owner is not a free-standing one, found or not.
TEST(CheckBindings, ObjectsNamingAVanishedOwnerAreNotTopLevel)
{
    const struct
    {
        const char *what;
        bool group; // else the definition link
    } cases[] = {{"group", true}, {"definition", false}};
    for (const auto &c : cases) {
        Plan p;
        p.begin();
        TextObject *free = p.text(QStringLiteral("free"), 0, 0, 10, 5);
        free->designLayerLink().clearLink();
        // Shares 8 mm with the free text, so a missing overlap finding can only mean that this
        // text was not treated as top level.
        TextObject *owned = p.text(QStringLiteral("owned"), 2, 0, 10, 5);
        owned->designLayerLink().clearLink();
        // Both owners are links of the same type, so one reference lets the rest of the loop serve
        // either case.
        AttributeLink &owner = c.group ? owned->parentGroupLink() : owned->parentAssetLink();
        // A fresh id matches no object in the document, which leaves the link set but unresolved.
        owner.fromVariant(UniqueId().toString());
        p.end();
        ASSERT_FALSE(owner.linkedId().isNull()) << c.what;
        ASSERT_EQ(owner.linkedObject(), nullptr) << c.what;
        // The id is prepended as a Python variable, so the script body itself needs no arg()
        // places.
        p.runReading(c.what, QStringLiteral(R"PY(
assert vro.check(['overlapping_text']) == [], vro.check(['overlapping_text'])
assert vro.check(['overlapping_text'], doc.model_space) == [], vro.check(['overlapping_text'], doc.model_space)
orphans = [f['objects'] for f in vro.check(['empty_layers_classes']) if f['kind'] == 'orphaned_object']
assert orphans == [[free]], orphans
)PY").prepend(QStringLiteral("free = %1\n").arg(id(free))));
    }
}

// Channels run from the address for the length of the footprint. The first lamp fills 1 to 10, so
// the one at 5 clashes, and 510 with four channels ends at 513, past the last channel 512. Both
// partners of a clash get a finding, which makes two unpatched, two overlaps and one overflow:
// five.
TEST(CheckBindings, DmxClashesAndUnpatchedFixtures)
{
    Plan p;
    p.begin();
    LightingDevice *noAddress = fixture(p, 1, 0);
    LightingDevice *noUniverse = fixture(p, 0, 1);
    LightingDevice *first = fixture(p, 1, 1, 10);
    LightingDevice *second = fixture(p, 1, 5);
    LightingDevice *pastEnd = fixture(p, 2, 510, 4);
    fixture(p, 3, 1, 4); // alone in its universe
    // Equal addresses clash only within a universe, so this lamp and the one in universe 3 stay
    // out of the result.
    fixture(p, 4, 1, 4); // same address, other universe
    // Checks the conversion in a finding: divided by ten and with y negated this reads (12.5,
    // 25.0).
    first->setLocation({125.0, -250.0, 0.0});
    p.end();
    // The clashes are compared by their first object and not by position, so their order among
    // themselves is left open.
    p.runReading("dmx", QStringLiteral(R"PY(
found = vro.check(['dmx'])
kinds = [(f['kind'], f['severity'], f['objects']) for f in found]
assert kinds[:2] == [('unpatched_fixture', 'info', [%1]), ('unpatched_fixture', 'info', [%2])], kinds
assert found[0]['message'] == 'Fixture has no DMX universe/address.'
clashes = {f['objects'][0]: f for f in found[2:]}
assert len(found) == 5 and set(clashes) == {%3, %4, %5}, kinds
assert clashes[%3]['kind'] == 'dmx_overlap' and clashes[%4]['kind'] == 'dmx_overlap'
assert clashes[%3]['location'] == (12.5, 25.0)
assert clashes[%5]['kind'] == 'dmx_overflow' and '512' in clashes[%5]['message'], clashes[%5]
assert clashes[%3]['message'] != clashes[%4]['message']
)PY")
                                 .arg(id(noAddress), id(noUniverse), id(first), id(second), id(pastEnd)));
}

// Power and weight share one finding whose wording depends on which of them is absent. Zero and
// negative values both count as absent, as -5 W shows; a lamp with both values gives no finding.
TEST(CheckBindings, FixturesWithoutPowerOrWeight)
{
    const struct
    {
        double watts, kg;
        const char *message;
    } cases[] = {
        {0, 12.5, "Fixture has no power data (GDTF)."},
        {-5, 0, "Fixture has no power or weight data (GDTF)."},
        {750, 0, "Fixture has no weight data (GDTF)."},
        {750, 12.5, nullptr},
    };
    for (const auto &c : cases) {
        Plan p;
        p.begin();
        fixture(p, 1, 1, 1, c.watts, c.kg);
        p.end();
        p.runReading(c.message ? c.message : "complete",
                     QStringLiteral("found = [f['message'] for f in vro.check(['fixtures_missing_data'])]\n"
                                    "assert found == %1, found\n")
                         .arg(c.message ? QStringLiteral("['%1']").arg(QLatin1String(c.message))
                                        : QStringLiteral("[]")));
    }
}

// Field texts as an importer or a user leaves them: only a whole decimal
// number counts, so units, a comma, words and the infinities read as missing.
TEST(CheckBindings, FixtureFieldsCountOnlyWhenTheyReadAsNumbers)
{
    const struct
    {
        const char *watts, *kg;
        const char *message;
    } cases[] = {
        {"1,5", "12 kg", "Fixture has no power or weight data (GDTF)."},
        {" 750 ", "12.5", nullptr},
        {"7.5e2", "+12.5", nullptr},
        {"inf", "12.5", "Fixture has no power data (GDTF)."},
        {"750", "-inf", "Fixture has no weight data (GDTF)."},
        {"nan", "", "Fixture has no power or weight data (GDTF)."},
        {"0x10", "twelve", "Fixture has no power or weight data (GDTF)."},
    };
    for (const auto &c : cases) {
        Plan p;
        p.begin();
        // No schema here: the seed schema's fields are numbers, while this case needs fields that
        // hold free text.
        auto *f = p.doc.addObject<LightingDevice>();
        for (const char *key : {"wattage", "weight"}) {
            AttributeDefinition text;
            // Only the key is set, so the field keeps the definition's default type, which the
            // AttributeString writes below depend on.
            text.key = QString::fromLatin1(key);
            f->addDynamicAttribute(text);
        }
        setStored<AttributeString>(f, "wattage", QString::fromLatin1(c.watts));
        setStored<AttributeString>(f, "weight", QString::fromLatin1(c.kg));
        p.end();
        p.runReading(c.watts, QStringLiteral("found = [f['message'] for f in vro.check(['fixtures_missing_data'])]\n"
                                             "assert found == %1, found\n")
                                  .arg(c.message ? QStringLiteral("['%1']").arg(QLatin1String(c.message))
                                                 : QStringLiteral("[]")));
    }
    // A stored infinity is no power either.
    Plan p;
    p.begin();
    // This lamp does have numeric fields, so the infinity reaches the check as a number and not as
    // a word to be parsed.
    fixture(p, 1, 1, 1, INFINITY, 12.5);
    p.end();
    p.runReading("infinite float", QStringLiteral("found = [f['message'] for f in vro.check(['fixtures_missing_data'])]\n"
                                                  "assert found == ['Fixture has no power data (GDTF).'], found\n"));
}

// The lamps give 400 unpatched and 400 orphaned findings and the layers 200 more, 1000 in all. The
// cap keeps the first 500: 400 from the DMX check, which precedes the layer check even though it
// was asked for second, then 100 orphans and no empty layer.
TEST(CheckBindings, FindingsStopAtFiveHundredEarlierChecksFirst)
{
    Plan p;
    p.begin();
    for (int i = 0; i < 400; ++i)
        fixture(p, 0, 0);
    // Added after the lamps, so that none of them is on a layer.
    for (int i = 0; i < 200; ++i)
        p.doc.addDesignLayer(QStringLiteral("L%1").arg(i));
    p.end();
    p.runReading("cap", QStringLiteral(R"PY(
found = vro.check(['empty_layers_classes', 'dmx'])
assert len(found) == 500, len(found)
assert [f['kind'] for f in found[:400]] == ['unpatched_fixture'] * 400
assert {f['kind'] for f in found[400:]} == {'orphaned_object'}
)PY"));
}

} // namespace
