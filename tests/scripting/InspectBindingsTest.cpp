// vro.inspect through real script runs: true extents through groups and
// blocks, the region reader, texts in reading order, clusters, the overview
// and the block listing, each call leaving the document untouched.
#include "InspectFixture.h"

#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/drawing/SplineObject.h"
#include "scene/data/drawing/HatchObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/Viewport.h"

#include <chrono>

using namespace inspecttest;

namespace {

// Rotations and arc angles are stored in radians; the scripts read them back in degrees.
constexpr double kPi = 3.141592653589793;




// Pins the public surface of the module: which functions exist, in what order, with which
// defaults, and how bad arguments are refused. Adding or renaming a function means updating the
// list in the script.
TEST(InspectBindings, ModuleFunctionsAndArgumentReaders)
{
    Plan p;
    p.begin();
    // The coordinates sit on rounding edges. 2.125 is exact in binary, so rounding half to even
    // would give 2.12 where 2.13 is expected, and -0.004 would come out as -0.0 without special
    // care.
    p.line(-0.004, 2.125, 10, -2.125);
    p.end();
    // A region may be given with its corners swapped. Sheet names ignore case, but 'Model' is no
    // sheet name and raises. An empty string still measures as one line, and a size of 0 gives the
    // same result as the default 12.
    p.runReading("module", QStringLiteral(R"PY(
import vro.inspect as ins
assert ins is vro.inspect and vro.inspect.__doc__.startswith('Read-only views of a drawing')
names = [n for n in vars(ins) if callable(getattr(ins, n)) and not n.startswith('_')]
assert names == ['overview', 'clusters', 'texts', 'geometry', 'extent', 'text_extents', 'find', 'blocks', 'block'], names
sig = ins.clusters.__doc__.splitlines()[0]
assert 'gap: object = None, canvas: object = None, of: object = None, frame_fraction: float = 0.6, limit: int = 60, sample_texts: int = 8' in sig, sig
# Rounding: halves away from zero, never -0.0.
b = ins.find((-100, -100, 100, 100))
e = ins.extent(list(b)[0])
assert e == (0.0, -2.13, 10.0, 2.13), e
assert str(e[0]) == '0.0'
# The region reader.
assert list(ins.find((100, 100, -100, -100))) == list(b)
raises(ValueError, 'region must be (xmin, ymin, xmax, ymax) in mm', lambda: ins.find((0, 0, 1)))
raises(RuntimeError, None, lambda: ins.find(('a', 'b', 'c', 'd')))
raises(TypeError, None, lambda: ins.find(5))
raises(TypeError, None, lambda: ins.find(None))
raises(TypeError, None, lambda: ins.texts(limit='many'))
raises(ValueError, "no sheet named 'Model'", lambda: ins.texts(canvas='Model'))
assert ins.texts(canvas='SHEET 1') == [] and ins.texts(canvas='*') == []
raises(TypeError, 'expected a scene object (layers and classes have no geometry)', lambda: ins.extent(None))
m = ins.text_extents('a\nb', size=0)
assert m['lines'] == 2 and ins.text_extents('')['lines'] == 1 and m == ins.text_extents('a\nb', size=12)
assert m['line_height'] > 0 and m['height'] >= m['line_height']
# Bytes are read as UTF-8 text.
assert ins.text_extents(b'a\nb', size=0) == m and ins.text_extents(bytearray('a\nb'.encode()), size=0) == m
assert ins.text_extents.__doc__.startswith('text_extents(text: str, font: object = None, size: float = 12.0')
)PY"));
}

// Extents come from the geometry as placed. What has no geometry to measure falls into two cases:
// a block instance collapses to its insertion point, and a line without length has no extent at
// all.
TEST(InspectBindings, TrueExtentsOfGroupsBlocksAndTexts)
{
    Plan p;
    p.begin();
    Asset *box = p.definition(QStringLiteral("BOX"));
    p.toDefinition(box, p.rect(0, 0, 20, 10));
    // Turned counter-clockwise, the 20 x 10 box covers x -10 to 0 and y 0 to 20 around its origin.
    // Placed at (100, 50) that gives (90, 50, 100, 70).
    Actor *placed = p.instance(box, 100, 50);
    placed->setRotation({0.0, 0.0, -kPi / 2}); // a quarter turn counter-clockwise
    // With nothing to measure inside, the instance reports the point (7, 8) as its lower and upper
    // corner, and the block listing leaves out its size keys.
    Asset *empty = p.definition(QStringLiteral("EMPTY"));
    Actor *emptyPlaced = p.instance(empty, 7, 8);
    Asset *selfish = p.definition(QStringLiteral("SELF"));
    // The definition holds an instance of itself and nothing else. Measuring has to stop at the
    // repeat and fall back to the insertion point (-3, 4). The inner instance counts, so the
    // listing shows two instances.
    p.toDefinition(selfish, p.instance(selfish, 0, 0));
    Actor *selfPlaced = p.instance(selfish, -3, 4);
    // Neither line alone spans the group: the first gives x from 0, the second x up to 10 and y
    // from -5 to 5.
    auto *group = p.doc.addObject<SceneGroup>();
    p.intoGroup(group, p.line(0, 0, 5, 0));
    p.intoGroup(group, p.line(10, -5, 10, 5));
    // A box of zero width is still a valid extent and must not be taken for an empty one.
    LineObject *vertical = p.line(30, 0, 30, 12);
    // Both ends coincide, so this line has no length and its extent is None.
    LineObject *dot = p.line(40, 40, 40, 40);
    p.end();
    // The placeholders are filled in the order of the arguments at the end, so a new object has to
    // be added in both places. The script also checks that an empty definition is listed by
    // blocks(), block() and overview() without made-up sizes.
    p.runReading("extents", QStringLiteral(R"PY(
ext = vro.inspect.extent
assert ext(%1) == (90.0, 50.0, 100.0, 70.0), ext(%1)
assert ext(%2) == (7.0, 8.0, 7.0, 8.0)
assert ext(%3) == (-3.0, 4.0, -3.0, 4.0)
assert ext(%4) == (0.0, -5.0, 10.0, 5.0), ext(%4)
assert ext(%5) == (30.0, 0.0, 30.0, 12.0)
assert ext(%6) is None
blocks = {b['name']: b for b in vro.inspect.blocks()}
assert blocks['BOX']['size'] == (20.0, 10.0) and blocks['BOX']['local_bounds'] == (0.0, 0.0, 20.0, 10.0), blocks['BOX']
assert 'size' not in blocks['EMPTY'] and 'local_bounds' not in blocks['EMPTY']
assert vro.inspect.block('EMPTY') == {'name': 'EMPTY', 'geometry': []}, vro.inspect.block('EMPTY')
listed = {b['name']: b for b in vro.inspect.overview()['blocks']}
assert listed['EMPTY'] == {'name': 'EMPTY', 'instances': 1, 'parts': 0}, listed['EMPTY']
assert listed['BOX']['size'] == (20.0, 10.0) and listed['SELF']['parts'] == 1, listed
assert blocks['SELF']['instances'] == 2 and blocks['SELF']['parts'] == {'Block': 1}
)PY")
                                 .arg(id(placed), id(emptyPlaced), id(selfPlaced), id(group), id(vertical), id(dot)));
}

TEST(InspectBindings, TextsInReadingOrderWithTheirBlocksAndTags)
{
    Plan p;
    p.begin();
    // Makes a text whose height reads back as exactly 2.0, which the script compares without
    // tolerance.
    auto height2 = [&p](const char *s, double x, double y) {
        TextObject *t = p.text(QString::fromLatin1(s), x, y);
        // A font size of 1 reads back as 25.4 mm, so 2 mm needs 2 / 25.4, about 0.079.
        t->setFontSize(2.0 * 10.0 / 254.0); // 2 mm high
        return t;
    };
    height2("row1 right", 50, 100);
    height2("row1 left", 0, 99.1); // 0.9 mm lower: the same row
    // It is only 0.2 mm below "row1 left". Rows are therefore measured from their first text and
    // not from the previous one, otherwise a slowly sinking line of texts would merge into one
    // row.
    height2("row2", 100, 98.9); // 1.1 mm lower than the first: the next row
    TextObject *turned = height2("turned", 0, 50);
    // Stored angles run the other way from reported ones, so minus a quarter turn is listed as
    // 90.0.
    turned->setRotation({0.0, 0.0, -kPi / 2});
    // A text of blanks only is left out of the list.
    height2("   ", 0, 40);
    TextObject *hidden = height2("hidden", 0, 30);
    // Hidden by its own flag, so it is missing from the expected names.
    hidden->setVisible(false);
    // The x of -0.004 has to be listed as 0.0, and the script checks its printed form because -0.0
    // == 0.0 in Python.
    TextObject *negative = height2("negative", -0.004, 20);
    Q_UNUSED(negative);

    Asset *title = p.definition(QStringLiteral("TITLE"));
    Asset *inner = p.definition(QStringLiteral("INNER"));
    // A dynamic text with a tag acts as a block attribute: texts() adds the tag to its entry, and
    // the block listing shows it as NAME=ABC.
    TextObject *attribute = height2("ABC", 1, 1);
    attribute->setDynamic(true);
    setStored<AttributeString>(attribute, "DynamicTag", QStringLiteral("NAME"));
    p.toDefinition(inner, attribute);
    TextObject *invisible = height2("secret", 2, 2);
    invisible->setDynamic(true);
    setStored<AttributeString>(invisible, "DynamicTag", QStringLiteral("HIDDEN"));
    // This value of the flags keeps the attribute out of both the texts and the block listing,
    // although the text object itself is not hidden.
    setStored<AttributeInt>(invisible, "DynamicFlags", 1);
    p.toDefinition(inner, invisible);
    // Two levels of nesting, to show which block a text is credited to: the outer TITLE, the one
    // placed in the drawing, and not INNER, which holds the text.
    p.toDefinition(title, p.instance(inner, 0, 0));
    auto *layoutGroup = p.doc.addObject<SceneGroup>();
    layoutGroup->setLabel(QStringLiteral("Layout A"));
    auto *hiddenGroup = p.doc.addObject<SceneGroup>();
    // This group has no label and is switched off. ABC is still expected in the list, and its
    // group is reported as 'Layout A', the labelled one further out.
    hiddenGroup->setVisible(false);
    p.intoGroup(hiddenGroup, p.instance(title, 1000, 0));
    p.intoGroup(layoutGroup, hiddenGroup);
    p.end();
    // Six texts qualify, so limit=2 returns two entries and a last one that says 4 were omitted. A
    // region of NaN values matches nothing and does not raise. ABC sits at x 1001, that is 1000
    // from the instance plus its own 1, so a region starting at 1002 misses it.
    p.runReading("texts", QStringLiteral(R"PY(
items = vro.inspect.texts()
names = [t['text'] for t in items]
assert names == ['row1 left', 'row1 right', 'row2', 'turned', 'negative', 'ABC'], names
first = items[0]
assert list(first) == ['text', 'at', 'height', 'id'] and first['at'] == (0.0, 99.1) and first['height'] == 2.0, first
assert items[3]['rotation'] == 90.0, items[3]
assert items[4]['at'] == (0.0, 20.0) and str(items[4]['at'][0]) == '0.0'
abc = items[5]
assert (abc['tag'], abc['block'], abc['group'], abc['at']) == ('NAME', 'TITLE', 'Layout A', (1001.0, 1.0)), abc
assert vro.inspect.texts(limit=2)[2] == {'omitted': 4}
assert vro.inspect.texts(limit=0) == [{'omitted': 6}] and vro.inspect.texts(limit=6) == items
assert [t['text'] for t in vro.inspect.texts(region=(-10, 90, 60, 110))] == ['row1 left', 'row1 right']
assert vro.inspect.texts(region=(float('nan'), float('nan'), float('inf'), float('nan'))) == []
assert [t['text'] for t in vro.inspect.texts(region=(990, -10, 1010, 10))] == ['ABC']
assert vro.inspect.texts(region=(1002, -10, 1010, 10)) == []
blocks = {b['name']: b for b in vro.inspect.blocks()}
assert blocks['INNER']['texts'] == ['NAME=ABC'] and blocks['TITLE']['texts'] == ['NAME=ABC'], blocks
assert vro.inspect.blocks(limit=1) == [vro.inspect.blocks()[0], {'omitted': 1}]
)PY"));
}

TEST(InspectBindings, ABlockHoldingItselfIsReadOncePerPath)
{
    // Four instances of a definition inside itself: without a guard on the
    // definitions being expanded the walk visits 4^16 paths.
    Plan p;
    p.begin();
    // The definition holds one text and four instances of itself. Read once per path, the text
    // turns up a single time.
    Asset *loop = p.definition(QStringLiteral("LOOP"));
    p.toDefinition(loop, p.text(QStringLiteral("once"), 0, 0));
    for (int i = 0; i < 4; ++i)
        p.toDefinition(loop, p.instance(loop, 10.0 * i, 0));
    // The one instance outside the definition. With the four inside, the overview counts five,
    // although the walk expands only this one.
    p.instance(loop, 100, 100);
    p.end();
    // A steady clock is not affected by changes of the system time during the run.
    const auto start = std::chrono::steady_clock::now();
    // Goes through texts, clusters, blocks, overview, geometry and block, since each of them has
    // to cope with the recursion.
    p.runReading("self", QStringLiteral(R"PY(
assert [t['text'] for t in vro.inspect.texts()] == ['once'], vro.inspect.texts()
(c,) = vro.inspect.clusters()
assert c['text_count'] == 1 and c['blocks'] == {'LOOP': 1}, c
assert [b['texts'] for b in vro.inspect.blocks()] == [['once']], vro.inspect.blocks()
assert vro.inspect.overview()['blocks'][0]['instances'] == 5, vro.inspect.overview()
assert [i['text'] for i in vro.inspect.geometry()] == ['once'], vro.inspect.geometry()
assert [i['text'] for i in vro.inspect.block('LOOP')['geometry']] == ['once']
)PY"));
    // The bound is far above the normal run time. It is there to catch exponential growth, not to
    // measure speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// Objects within the gap of one another form one cluster, also through a chain of neighbours. A
// large object around the others is set apart as a frame, because it would otherwise pull
// everything into one cluster.
TEST(InspectBindings, ClustersJoinWithinTheGapAndSetFramesApart)
{
    Plan p;
    p.begin();
    // Twenty sheets of 420 x 297 mm in a row, 10 mm apart.
    for (int i = 0; i < 20; ++i)
        p.rect(i * 430.0, 0, 420, 297);
    p.end();
    // The last sheet starts at 19 * 430 = 8170 and ends at 8590. A gap equal to the 10 mm distance
    // still joins, 9.99 does not. When the limit cuts the list, the extra entry counts what is
    // missing: 18 of 20 for limit=2, all 20 for limit=0.
    p.runReading("row", QStringLiteral(R"PY(
(one,) = vro.inspect.clusters()
assert one['bounds'] == (0.0, 0.0, 8590.0, 297.0) and one['count'] == 20 and one['types'] == {'Rectangle': 20}, one
apart = vro.inspect.clusters(gap=5)
assert [c['index'] for c in apart] == list(range(20))
assert [c['bounds'][0] for c in apart] == [i * 430.0 for i in range(20)]
assert vro.inspect.clusters(gap=10) == [one] or len(vro.inspect.clusters(gap=10)) == 1
assert len(vro.inspect.clusters(gap=9.99)) == 20
part = vro.inspect.clusters(gap=5, limit=2)
assert part[2] == {'omitted': 18, 'hint': 'Raise limit, or pass a larger gap to merge nearby clusters.'}
assert vro.inspect.clusters(gap=5, limit=0) == [part[2] | {'omitted': 20}]
assert len(list(apart[3]['objects'])) == 1
raises(RuntimeError, None, lambda: vro.inspect.clusters(gap='wide'))
)PY"));

    Plan q;
    q.begin();
    // Encloses everything drawn below, which makes it the frame. It is listed first and its id
    // goes into the script.
    RectangleObject *border = q.rect(0, 0, 1000, 700);
    q.rect(100, 500, 100, 100);
    // Lies within the rectangle drawn next, so it joins that cluster without widening its bounds:
    // two objects, one of them a text.
    q.text(QStringLiteral("upper right"), 710, 590, 80, 20);
    q.rect(700, 500, 100, 100);
    q.rect(100, 100, 100, 100);
    q.rect(210, 100, 10, 10); // within 10 mm of the one before
    // The first rectangle ends at x 200 and this one starts at 228, so only the small one between
    // them, 210 to 220, links the two. The joined bounds run from 100 to 238.
    q.rect(228, 100, 10, 10); // within 10 mm of that one, not of the first
    q.end();
    // The clusters after the frame are sorted by rows from the top and from left to right within a
    // row. With frame_fraction=0 no frame is split off and all seven objects form one cluster. The
    // border examined alone is not a frame either, as there is nothing for it to surround.
    q.runReading("frame", QStringLiteral(R"PY(
cs = vro.inspect.clusters(gap=10)
assert cs[0]['frame'] is True and list(cs[0]['objects']) == [doc.get(%1)], cs[0]
assert [c['bounds'] for c in cs[1:]] == [(100.0, 500.0, 200.0, 600.0), (700.0, 500.0, 800.0, 600.0),
                                         (100.0, 100.0, 238.0, 200.0)], cs
assert cs[2]['texts'] == ['upper right'] and cs[2]['text_count'] == 1 and cs[2]['count'] == 2
assert vro.inspect.clusters(gap=10, sample_texts=0)[2]['texts'] == []
(everything,) = vro.inspect.clusters(gap=10, frame_fraction=0)
assert 'frame' not in everything and everything['count'] == 7
(alone,) = vro.inspect.clusters(of=doc.get(%1))
assert 'frame' not in alone
)PY")
                                 .arg(id(border)));
}

// The counts work on different levels: objects and types cover what lies directly on a canvas,
// while texts_total also includes texts held by blocks.
TEST(InspectBindings, OverviewCountsCanvasesBlocksAndTags)
{
    Plan p;
    p.begin();
    // Kept in a variable because its class is assigned at the end of the setup.
    LineObject *wall = p.line(0, 0, 100, 0);
    p.text(QStringLiteral("note"), 0, 50);
    // Two definitions whose names differ only in case must stay separate entries in the listing
    // and in the instance counts.
    Asset *b = p.definition(QStringLiteral("b"));
    Asset *upper = p.definition(QStringLiteral("B"));
    // Never placed, but still listed, with 0 instances and 0 parts.
    p.definition(QStringLiteral("unused"));
    TextObject *tagged = p.text(QStringLiteral("v"), 0, 0);
    tagged->setDynamic(true);
    setStored<AttributeString>(tagged, "DynamicTag", QStringLiteral("NAME"));
    // Moved into the definition, so it no longer counts as an object of the model. It still adds
    // one to texts_total and one to the NAME tag.
    p.toDefinition(b, tagged);
    p.instance(b, 10, 10);
    p.instance(upper, 20, 10);
    // New objects go to the active container, so the rectangle lands on the sheet. Without
    // switching back, later objects would go there too.
    p.doc.setActiveContainer(p.sheet);
    p.rect(10, 10, 50, 50);
    p.doc.setActiveContainer(p.model);
    // Made last: a new class becomes the one new objects get.
    wall->objectTypeLink().setLink(p.doc.addObjectType(QStringLiteral("Walls")));
    p.end();
    // The model holds four objects: the line, the note and two instances. With max_items=0 all of
    // its three types fall into the remainder entry, whose value is the sum of objects, 2 + 1 + 1
    // = 4, while its label counts types.
    p.runReading("overview", QStringLiteral(R"PY(
o = vro.inspect.overview()
assert list(o) == ['units', 'canvases', 'blocks', 'texts_total', 'attribute_tags', 'next'], list(o)
model, sheet = o['canvases']
assert model['name'] == 'Model' and 'sheet' not in model and model['objects'] == 4, model
assert model['types'] == {'Block': 2, 'Line': 1, 'Text': 1}, model['types']
assert model['classes'] == {'(none)': 3, 'Walls': 1}, model['classes']
assert model['block_instances'] == {'B': 1, 'b': 1} and model['top_level_texts'] == 1
assert model['extents'] == (0.0, 0.0, 100.0, 50.0) or model['extents'][2] >= 100.0, model['extents']
assert sheet['name'] == 'Sheet 1' and sheet['sheet'] is True and sheet['size'] == (50.0, 50.0), sheet
assert [(e['name'], e['instances'], e['parts']) for e in o['blocks']] == [('B', 1, 0), ('b', 1, 1), ('unused', 0, 0)]
assert o['texts_total'] == 2 and o['attribute_tags'] == {'NAME': 1}
few = vro.inspect.overview(max_items=0)
assert few['blocks'] == [] and few['blocks_omitted'] == 3 and few['canvases'][0]['types'] == {'(3 more)': 4}
)PY"));
}

} // namespace

namespace {

// Colour can be inherited through several levels of nesting, and the placed position is the sum of
// all levels. The limit counts items and reports how many it left out.
TEST(InspectBindings, GeometryExpandsBlocksWithTheirColoursAndStopsAtTheLimit)
{
    Plan p;
    p.begin();
    Asset *inner = p.definition(QStringLiteral("INNER"));
    LineObject *leaf = p.line(0, 0, 10, 0);
    // The line has no colour of its own to show: it takes that of the block instance around it.
    setStored<AttributeBool>(leaf, "StrokeInherited", true);
    setStored<AttributeFloat>(leaf, "StrokeWidth", 0.25);
    p.toDefinition(inner, leaf);
    Asset *outer = p.definition(QStringLiteral("OUTER"));
    Actor *nested = p.instance(inner, 5, 0);
    // This instance passes the question on outward, so the line's colour comes from the instance
    // of OUTER.
    setStored<AttributeBool>(nested, "BlockColorInherited", true);
    p.toDefinition(outer, nested);
    // The line starts at 0, moves by 5 inside OUTER and by 100 here, which gives x 105 to 115 at y
    // 100.
    Actor *top = p.instance(outer, 100, 100);
    // The literal is unsigned and too large for an int, hence the cast; the bits are read as
    // alpha, red, green, blue. With full alpha the script gets the short form #FF0000.
    setStored<AttributeInt>(top, "BlockColor", int(0xFFFF0000));
    // Never placed in the drawing, so its lines don't show up in geometry(). They are read through
    // block(), where the name is matched without regard to case.
    Asset *five = p.definition(QStringLiteral("FIVE"));
    for (int i = 0; i < 5; ++i)
        p.toDefinition(five, p.line(0, i, 10, i));
    // Lines in a switched-off group must not appear among the items.
    auto *hidden = p.doc.addObject<SceneGroup>();
    hidden->setVisible(false);
    p.intoGroup(hidden, p.line(0, 0, 1, 1));
    p.end();
    // The item names the outer block and the instance placed in the drawing, not the nested one.
    // Items read through block() have no block key, as there is no instance around them. Of FIVE's
    // five lines limit=2 leaves out three, while its size still covers all of them: 10 wide and 4
    // high.
    p.runReading("geometry", QStringLiteral(R"PY(
g = vro.inspect.geometry()
assert len(g) == 1, g
line = g[0]
assert line['kind'] == 'line' and line['points'] == ((105.0, 100.0), (115.0, 100.0)), line
assert (line['block'], line['instance'], line['stroke'], line['weight']) == ('OUTER', %1, '#FF0000', 0.25), line
assert line['type'] == 'Line' and 'group' not in line
assert vro.inspect.geometry(limit=0) == [{'kind': 'truncated', 'omitted': 2,
    'hint': 'Narrow with region=(xmin, ymin, xmax, ymax) or pass fewer objects, or raise limit.'}]
b = vro.inspect.block('five', limit=2)
assert b['name'] == 'FIVE' and [i['kind'] for i in b['geometry']] == ['line', 'line', 'truncated'], b
assert b['geometry'][2]['omitted'] == 3 and b['size'] == (10.0, 4.0)
assert 'block' not in b['geometry'][0]
raises(KeyError, None, lambda: vro.inspect.block('nope'))
try:
    vro.inspect.block('nope')
except KeyError as e:
    assert e.args[0] == "no block named 'nope' (see vro.inspect.blocks())", e.args
assert vro.inspect.geometry(region=(200, 200, 300, 300)) == []
)PY")
                                 .arg(id(top)));
}

} // namespace

namespace {

// Every kind of geometry item with the keys that depend on stored values:
// the fill rules, the arc sweep and the bulges under a mirror, the hatch
// loops, the text keys, the viewport scale and the depth limit.
TEST(InspectBindings, GeometryItemsOfEveryKind)
{
    Plan p;
    p.begin();
    // Grows with each named object and becomes a dictionary in the script, so a case there finds
    // its object by label and not by position.
    QString ids; // label: id, as a Python dict's items
    // Records the object's id under its label. Labels have to be unique, as a repeated key would
    // replace the earlier entry in the Python dictionary.
    auto named = [&ids](SceneObject *object, const char *label) {
        ids += QStringLiteral("'%1': %2, ").arg(QLatin1String(label), id(object));
        return object;
    };
    // Three rectangles that differ in opacity alone. At 0.5 both fill and fill_opacity are
    // reported, at 1.0 the opacity key is dropped as the plain case, and at 0.0 there is no fill
    // at all.
    auto closedFill = [&p, &named](const char *label, double opacity) {
        RectangleObject *r = p.rect(0, 0, 10, 10);
        named(r, label);
        setStored<AttributeBool>(r, "IsClosed", true);
        setStored<AttributeFloat>(r, "FillOpacity", opacity);
        // The alpha byte is 0x80, so the colour keeps its eight-digit form #8000FF00. It is
        // independent of the opacity value above.
        setStored<AttributeInt>(r, "FillColor", int(0x8000FF00));
        return r;
    };
    closedFill("half", 0.5);
    closedFill("opaque", 1.0);
    closedFill("clear", 0.0);
    LineObject *closedLine = p.line(0, 0, 1, 1);
    named(closedLine, "closed line");
    // Closed and opaque like the second rectangle, yet no fill is expected, because a line
    // encloses no area.
    setStored<AttributeBool>(closedLine, "IsClosed", true);
    setStored<AttributeFloat>(closedLine, "FillOpacity", 1.0);

    // A quarter circle with a radius of 10 mm from 0 to 90 degrees. Its middle point is 10 * cos
    // 45 = 7.07 in both directions.
    auto arc = [&p, &named](const char *label, bool mirrored) {
        auto *a = p.doc.addObject<ArcObject>();
        named(a, label);
        setStored<AttributeFloat>(a, "Radius", 100.0);
        setStored<AttributeFloat>(a, "StartAngle", 0.0);
        setStored<AttributeFloat>(a, "EndAngle", kPi / 2);
        // Mirroring reverses the direction of travel, so the sweep is reported as -90 instead of
        // 90.
        if (mirrored)
            a->setScale({-1.0, 1.0, 1.0});
    };
    arc("arc", false);
    arc("mirrored arc", true);

    // The reported bulge has the opposite sign of the stored one, because Y is flipped between
    // document and script. A mirror flips it a second time, so the stored 1.0 comes back as 1.0.
    auto polyline = [&p, &named](const char *label, std::vector<double> bulges, bool mirrored) {
        auto *l = p.doc.addObject<PolylineObject>();
        named(l, label);
        setStored<AttributeVectorList>(l, "Points", std::vector<glm::dvec3>{{0, 0, 0}, {100, 0, 0}, {100, -100, 0}});
        setStored<AttributeFloatList>(l, "Bulges", bulges);
        if (mirrored)
            l->setScale({-1.0, 1.0, 1.0});
    };
    // With every bulge at zero the key is left out altogether.
    polyline("straight", {0.0, 0.0, 0.0}, false);
    // Reported as -1.0, -0.12346 and 0.0: rounded to five decimals, and the zero must not turn
    // into -0.0.
    polyline("bulged", {1.0, 0.123456, 0.0}, false);
    polyline("mirrored bulge", {1.0, 0.0, 0.0}, true);

    // Loop sizes say how many of the four points each loop takes in turn. They are stored as
    // floating-point numbers and need not match the number of points.
    auto hatch = [&p, &named](const char *label, std::vector<double> loops) {
        auto *h = p.doc.addObject<HatchObject>();
        named(h, label);
        setStored<AttributeVectorList>(h, "Points",
                                       std::vector<glm::dvec3>{{0, 0, 0}, {10, 0, 0}, {10, -10, 0}, {0, -10, 0}});
        setStored<AttributeFloatList>(h, "LoopSizes", loops);
        setStored<AttributeInt>(h, "FillColor", int(0xFF0000FF));
    };
    // The first loop takes three points. Zero and the negative size give empty loops and take
    // none. The last asks for five but gets the one point that is left.
    hatch("open hatch", {3.0, 0.0, -2.0, 5.0});
    // Far beyond the range of an integer. It has to be limited to the points available, so the
    // single loop gets all four.
    hatch("huge loop", {1e300});

    TextObject *plain = p.text(QStringLiteral("plain"), 0, 0);
    named(plain, "plain text");
    // Only a text with a box reports a box and an alignment; the plain one above has neither key.
    // Alignment 2 reads back as 'right'.
    TextObject *boxed = p.text(QStringLiteral("boxed"), 0, 0, 40, 10);
    named(boxed, "boxed text");
    setStored<AttributeInt>(boxed, "Alignment", 2);

    auto viewport = [&p, &named](const char *label, double scale) {
        auto *v = p.doc.addObject<Viewport>();
        named(v, label);
        setStored<AttributeFloat>(v, "SourceScale", scale);
    };
    viewport("fifty", 50.0);
    // The scale is shown as a whole ratio, so 49.6 also appears as 1:50.
    viewport("almost fifty", 49.6);

    // Seventeen groups deep: the line sits below the last level looked at.
    SceneObject *deepest = p.line(0, 0, 1, 0);
    named(deepest, "too deep");
    // Each pass wraps the result of the one before, so after the loop the variable points to the
    // outermost group, which is then looked up as 'deep nest'.
    for (int level = 0; level < 17; ++level) {
        auto *group = p.doc.addObject<SceneGroup>();
        p.intoGroup(group, deepest);
        deepest = group;
    }
    named(deepest, "deep nest");
    p.end();
    // A result with exactly one item is unwrapped, anything else stays a list. That is why the
    // nest compares with an empty list while the other cases read keys directly. A None in the
    // table means that the key must be absent.
    p.runReading("kinds", QStringLiteral("ids = {%1}\n").arg(ids) + QStringLiteral(R"PY(
items = {}
for label, oid in ids.items():
    got = vro.inspect.geometry(of=oid)
    items[label] = got[0] if len(got) == 1 else got
cases = [
    ('half', 'fill', '#8000FF00'), ('half', 'fill_opacity', 0.5),
    ('opaque', 'fill', '#8000FF00'), ('opaque', 'fill_opacity', None),
    ('clear', 'fill', None), ('closed line', 'fill', None),
    ('arc', 'sweep', 90.0), ('mirrored arc', 'sweep', -90.0),
    ('arc', 'start', (10.0, 0.0)), ('arc', 'end', (0.0, 10.0)), ('arc', 'mid', (7.07, 7.07)),
    ('straight', 'bulges', None), ('bulged', 'bulges', [-1.0, -0.12346, 0.0]),
    ('mirrored bulge', 'bulges', [1.0, 0.0, 0.0]),
    ('open hatch', 'fill', '#0000FF'),
    ('open hatch', 'loops', [[(0.0, 0.0), (1.0, 0.0), (1.0, 1.0)], [], [], [(0.0, 1.0)]]),
    ('huge loop', 'loops', [[(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]]),
    ('plain text', 'align', None), ('plain text', 'box', None),
    ('boxed text', 'align', 'right'), ('boxed text', 'box', (40.0, 10.0)),
    ('fifty', 'scale', '1:50'), ('almost fifty', 'scale', '1:50'),
]
for label, key, want in cases:
    item = items[label]
    assert item.get(key) == want, (label, key, item)
assert items['deep nest'] == [], items['deep nest']
)PY"));
}

} // namespace

namespace {

// Which sheets the overview lists and under what name, what an empty canvas
// reports, how count tables break ties and sum the rest, and colours with
// and without alpha.
TEST(InspectBindings, OverviewOfSheetsAndCountTables)
{
    // The model ends up with five lines, five texts and one arc, so Line and Text tie for the
    // first place.
    Plan p;
    p.begin();
    for (int i = 0; i < 5; ++i) {
        p.line(0, i, 10, i);
        p.text(QStringLiteral("t"), 0, 20 + i);
    }
    auto *a = p.doc.addObject<ArcObject>();
    setStored<AttributeFloat>(a, "Radius", 10.0);
    p.doc.setActiveContainer(p.sheet); // out of the model's counts
    // Drawn on the sheet after the switch, and read back at the end of the script by its id.
    LineObject *tinted = p.line(0, 50, 10, 50);
    setStored<AttributeFloat>(tinted, "StrokeWidth", 1.0);
    // Alpha 0x80 is not full, so it stays in the text: #80FF0000.
    setStored<AttributeInt>(tinted, "StrokeColor", int(0x80FF0000));
    // Has an empty label, so the name in the overview has to come from the canvas linked to it
    // below.
    auto *unnamed = p.doc.addObject<PaperProperties>();
    unnamed->setLabel(QString());
    auto *unnamedCanvas = p.doc.addObject<GeneralSceneDescription>();
    unnamedCanvas->setLabel(QStringLiteral("Canvas B"));
    // The link is what makes a canvas a sheet in the listing. This one stays empty, which yields
    // zero counts and None for both extents and size.
    unnamedCanvas->paperSetupLink().setLink(unnamed);
    // No canvas links to these properties, so the overview must not list them.
    auto *noCanvas = p.doc.addObject<PaperProperties>();
    noCanvas->setLabel(QStringLiteral("Never opened"));
    p.doc.setActiveContainer(p.model);
    // The listing keeps the order of creation, so limit=1 returns "first" and reports two omitted.
    for (const char *name : {"first", "second", "third"})
        p.definition(QString::fromLatin1(name));
    p.end();
    // With max_items=1 the tie goes to Line, and the rest is summed up as two more types with 5 +
    // 1 = 6 objects. Raising the limit to 3 shows Text with 5 and Arc with 1.
    p.runReading("overview", QStringLiteral("tinted = %1\n").arg(id(tinted)) + QStringLiteral(R"PY(
o = vro.inspect.overview(max_items=1)
names = [c['name'] for c in o['canvases']]
assert names == ['Model', 'Sheet 1', 'Canvas B'], names
model = o['canvases'][0]
assert list(model['types'].items()) == [('Line', 5), ('(2 more)', 6)], model['types']
assert list(vro.inspect.overview(max_items=3)['canvases'][0]['types'].items()) == [('Line', 5), ('Text', 5), ('Arc', 1)]
empty = o['canvases'][2]
assert empty == {'name': 'Canvas B', 'objects': 0, 'extents': None, 'size': None, 'types': {}, 'classes': {},
                 'top_level_texts': 0, 'sheet': True}, empty
assert [b.get('name') for b in vro.inspect.blocks(limit=1)] == ['first', None] and vro.inspect.blocks(limit=1)[1] == {'omitted': 2}
assert vro.inspect.blocks(limit=0) == [{'omitted': 3}]
(line,) = vro.inspect.geometry(of=tinted)
assert line['stroke'] == '#80FF0000', line
)PY"));
}

} // namespace

namespace {

// find's two tests at their edges, its arguments, and clusters that join
// corner to corner or through a chain and sort into rows by their top edges.
TEST(InspectBindings, FindAtTheRegionEdgesAndClusterRows)
{
    // Two rectangles that meet at x = 100, to separate the two tests of find: touching the region,
    // and lying wholly inside it.
    Plan p;
    p.begin();
    RectangleObject *box = p.rect(0, 0, 100, 50);
    RectangleObject *beside = p.rect(100, 0, 20, 20); // shares the box's right edge
    p.end();
    // Edges count as part of the region, so touching at x = 100 is enough to find the second
    // rectangle, and a shape that fills the region exactly is inside it. The second argument takes
    // None as false and 1 as true, but a string raises.
    p.runReading("find", QStringLiteral("box, beside = %1, %2\n").arg(id(box), id(beside)) + QStringLiteral(R"PY(
ids = lambda s: [o.id for o in s]
assert ids(vro.inspect.find((0, 0, 100, 50), inside=True)) == [box]
assert ids(vro.inspect.find((0, 0, 100, 50))) == [box, beside]
assert ids(vro.inspect.find((100, 0, 120, 20), inside=True)) == [beside]
assert ids(vro.inspect.find((0, 0, 100, 50), None)) == [box, beside]
assert ids(vro.inspect.find((0, 0, 100, 50), 1)) == [box]
raises(TypeError, None, lambda: vro.inspect.find((0, 0, 1, 1), 'yes'))
try:
    vro.inspect.text_extents('a', font=5)
    raise AssertionError('a font that is no string')
except RuntimeError as e:
    assert e.args[0].startswith('Unable to cast Python instance of type '), e.args
)PY"));

    Plan q;
    q.begin();
    // Corner to corner, 10 mm apart in both directions: one cluster.
    q.rect(0, 0, 10, 10);
    // The diagonal distance is about 14.1 mm, yet the two join at a gap of 10, because the
    // distance is judged for each axis separately.
    q.rect(20, 20, 10, 10);
    // A chain: each within 10 mm of the next, the ends far apart.
    q.rect(200, 0, 10, 10);
    q.rect(215, 0, 10, 10);
    // The neighbours are 5 mm apart, 210 to 215 and 225 to 230, so the chain runs from 200 to 240
    // as one cluster of three.
    q.rect(230, 0, 10, 10);
    // A lower top edge within the gap still sorts into the first row.
    q.rect(100, 0, 10, 25);
    q.end();
    // The top edges are 30, 25 and 10. 25 is within 10 mm of 30, so both share a row and are
    // ordered from left to right; 10 lies in the next row. A gap of 4.9 is below the smallest
    // distance, which leaves all six rectangles alone. An empty list for of selects nothing,
    // unlike leaving it out.
    q.runReading("rows", QStringLiteral(R"PY(
cs = vro.inspect.clusters(gap=10)
assert [(c['bounds'], c['count']) for c in cs] == [
    ((0.0, 0.0, 30.0, 30.0), 2), ((100.0, 0.0, 110.0, 25.0), 1), ((200.0, 0.0, 240.0, 10.0), 3)], cs
assert [c['index'] for c in cs] == [0, 1, 2]
assert len(vro.inspect.clusters(gap=4.9)) == 6
assert vro.inspect.geometry() != [] and vro.inspect.clusters(of=[]) == []
)PY"));
}

} // namespace

namespace {

// Every reading function needs a document; measuring a text does not.
TEST(InspectBindings, ReadingWithoutADocumentRaises)
{
    Plan p;
    // The key ties the two runs together: names defined by the first are available to the code
    // executed under the same key below.
    RunOptions options;
    options.namespaceKey = QStringLiteral("no document");
    // This run still has a document and loads the prelude, from which the later code takes its
    // raises helper. It has to come before the document is cleared.
    const ScriptResult primed = runScript(&p.doc, QString::fromLatin1(objectapi::kPrelude), options);
    ASSERT_TRUE(primed.ok) << primed.error.toStdString();
    // Shared host state, not a member of the plan. The document itself lives on in p; only the
    // bindings lose sight of it.
    host().activeDocument = nullptr;
    // Runs outside a script run, as a run would bring its own document. Each function has to raise
    // the same message before it looks at its arguments, which is why 'x' can stand for an object
    // here.
    objectapi::execOutsideRun(QStringLiteral("no document"), QStringLiteral(R"PY(
I = vro.inspect
calls = [
    I.overview, I.clusters, I.texts, I.geometry, lambda: I.extent('x'), lambda: I.find((0, 0, 1, 1)),
    I.blocks, lambda: I.block('x'), vro.check, lambda: vro.check(['dmx']),
]
for call in calls:
    raises(RuntimeError, 'no document is open', call)
assert I.text_extents('a')['lines'] == 1
)PY"));
}

} // namespace

namespace {

// The shapes of a block placed at (100, 50) mm and stretched 2 along x and
// 3 along y: points go through the whole placement, lengths along x scale by
// 2 and lengths along y by 3, and every leaf names its block, instance and
// the labelled group around the instance.
TEST(InspectBindings, GeometryOfAStretchedBlockInALabelledGroup)
{
    Plan p;
    p.begin();
    Asset *k = p.definition(QStringLiteral("K"));
    QString ids;
    // Moves an object into the definition and records its id under a label, so the script can find
    // the item that came from it whatever the order of the results.
    auto part = [&](SceneObject *object, const char *label) {
        p.toDefinition(k, object);
        ids += QStringLiteral("'%1': %2, ").arg(QLatin1String(label), id(object));
    };
    // The centre lies 10 mm from the block's origin, which becomes 20 under the x factor, so 120
    // in the drawing. The radius is 5 mm and follows the x factor as well, giving 10.
    auto *circle = p.doc.addObject<CircleObject>();
    setStored<AttributeVector>(circle, "Center", glm::dvec3(100, 0, 0));
    setStored<AttributeFloat>(circle, "Radius", 50.0);
    part(circle, "circle");
    // Unlike the circle it can show both factors: 10 * 2 = 20 for rx and 5 * 3 = 15 for ry.
    auto *ellipse = p.doc.addObject<EllipseObject>();
    setStored<AttributeFloat>(ellipse, "Semi-Major", 100.0);
    setStored<AttributeFloat>(ellipse, "Semi-Minor", 50.0);
    part(ellipse, "ellipse");
    // Spans 5 mm to each side of the origin, so it covers x 90 to 110 and y 35 to 65. The points
    // start at the upper left, as the first corner's negative y points up in the script.
    auto *box = p.doc.addObject<RectangleObject>();
    box->setCorner1({-50, -50, 0});
    box->setCorner2({50, 50, 0});
    part(box, "rectangle");
    auto *spline = p.doc.addObject<SplineObject>();
    // The second point is (10, 10) in script terms and lands at (100 + 20, 50 + 30).
    setStored<AttributeVectorList>(spline, "FitPts", std::vector<glm::dvec3>{{0, 0, 0}, {100, -100, 0}});
    part(spline, "spline");
    // Has a position only; no stroke key is expected for it.
    part(p.doc.addObject<PointObject>(), "point");
    auto *outline = p.doc.addObject<PolylineObject>();
    setStored<AttributeVectorList>(outline, "Points", std::vector<glm::dvec3>{{0, 0, 0}, {100, 0, 0}});
    // The flag shows up as closed for the polyline, while the spline above, without it, reports
    // False.
    setStored<AttributeBool>(outline, "IsClosed", true);
    part(outline, "polyline");
    LineObject *dashed = p.line(0, 0, 0, 10);
    // The line weight is not stretched with the block: 0.5 is expected unchanged, while the line's
    // 10 mm length becomes 30.
    setStored<AttributeFloat>(dashed, "StrokeWidth", 0.5);
    setStored<AttributeInt>(dashed, "StrokeStyle", 2);
    part(dashed, "line");
    TextObject *label = p.text(QStringLiteral("Label"), 0, 0);
    // Font size 10 is 254 mm, and the expected height of 508 is twice that, the factor along x.
    label->setFontSize(10.0);
    label->setFontFamily(QStringLiteral("Serif"));
    label->setFontBold(true);
    // A text reports this under colour and has no stroke key.
    label->setTextColor(int(0xFFFF0000));
    label->setDynamic(true); // an attribute without a tag still says so
    part(label, "text");
    // Only this placement is scaled; the parts keep their own sizes inside the definition.
    Actor *placed = p.instance(k, 100, 50);
    placed->setScale({2.0, 3.0, 1.0});
    auto *layout = p.doc.addObject<SceneGroup>();
    layout->setLabel(QStringLiteral("Layout A"));
    p.intoGroup(layout, placed);
    auto *viewport = p.doc.addObject<Viewport>();
    // Stored in document units with Y down, so it reads back as (100, 200). The viewport stands
    // outside the block and is read by its own id at the end.
    setStored<AttributeVector>(viewport, "SourceCenter", glm::dvec3(1000, -2000, 0));
    // Made last: a new class becomes the one new objects get.
    dashed->objectTypeLink().setLink(p.doc.addObjectType(QStringLiteral("Walls")));
    p.end();
    // The loop keeps only items whose id belongs to a part, which drops the viewport. The key
    // order of the line item is checked too, so a new key has to be added to that list at the
    // place where it is written.
    p.runReading("stretched", QStringLiteral("ids = {%1}\ninstance = %2\nviewport = %3\n").arg(ids, id(placed), id(viewport))
                                  + QStringLiteral(R"PY(
items = {}
for item in vro.inspect.geometry():
    label = [l for l, oid in ids.items() if oid == item['id']]
    if label:
        items[label[0]] = item
assert sorted(items) == sorted(ids), items
for item in items.values():
    assert (item['block'], item['instance'], item['group']) == ('K', instance, 'Layout A'), item
cases = [
    ('circle', 'center', (120.0, 50.0)), ('circle', 'radius', 10.0),
    ('ellipse', 'center', (100.0, 50.0)), ('ellipse', 'rx', 20.0), ('ellipse', 'ry', 15.0),
    ('ellipse', 'rotation', 0.0),
    ('rectangle', 'points', ((90.0, 65.0), (110.0, 65.0), (110.0, 35.0), (90.0, 35.0))),
    ('rectangle', 'size', (20.0, 30.0)),
    ('spline', 'points', [(100.0, 50.0), (120.0, 80.0)]), ('spline', 'closed', False),
    ('point', 'at', (100.0, 50.0)), ('point', 'stroke', None),
    ('polyline', 'points', [(100.0, 50.0), (120.0, 50.0)]), ('polyline', 'closed', True),
    ('line', 'points', ((100.0, 50.0), (100.0, 80.0))), ('line', 'style', 2), ('line', 'weight', 0.5),
    ('line', 'class', 'Walls'), ('line', 'type', 'Line'),
    ('text', 'at', (100.0, 50.0)), ('text', 'height', 508.0), ('text', 'tag', ''), ('text', 'font', 'Serif'),
    ('text', 'bold', True), ('text', 'colour', '#FF0000'), ('text', 'stroke', None), ('text', 'type', 'Text'),
]
for label, key, want in cases:
    assert items[label].get(key) == want, (label, key, items[label])
assert list(items['text'])[:2] == ['kind', 'text'] and items['text']['kind'] == 'text'
assert list(items['line']) == ['kind', 'points', 'stroke', 'weight', 'style', 'type', 'id', 'class', 'block',
                              'instance', 'group'], list(items['line'])
(v,) = vro.inspect.geometry(of=viewport)
assert v['kind'] == 'viewport' and v['shows_center'] == (100.0, 200.0), v
)PY"));
}

} // namespace
