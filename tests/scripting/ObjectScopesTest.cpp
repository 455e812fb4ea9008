// Object members, argument readers, the canvas and transaction scopes and
// vro.ops.draw, through real script runs; and every registered call fed
// hostile values from one table.
#include "ObjectApiFixture.h"

#include "mesh/model/BalsamCache.h"
#include "mesh/model/Model3DImporter.h"
#include "storage/DocumentAssetStore.h"

#include <QFile>

#include <QRegularExpression>

namespace {

using namespace objectapi;

// One run works through a single line object, so later asserts rest on what earlier statements
// set. For instance, the copy must be called 'Edge A' because the original was renamed before
// duplicate() was called.
TEST(ObjectMembers, IdentityOrganisationAndAppearance)
{
    Drawing d;
    // Looking up an id ignores case and accepts braces, and doc.get() answers None for text that
    // is no id, whereas the layer setter raises ObjectGone for the same 'abc'. Assigning a group's
    // layer leaves its children alone; set_layer() with children=True is needed to carry it down.
    // For visible, 0 and None both count as False, but a string is refused rather than read by its
    // truth value. The canvas of duplicate() has to be passed by name, and a copy made onto the
    // sheet must not appear in the model as well.
    expectRuns(d, "members", QStringLiteral(R"PY(
a = vro.ops.draw.line((0, 0), (1000, 0))
b = doc.get(a.id.upper())
assert vro.app.active_document() == doc
assert a == b and hash(a) == hash(b) and hash(a) >= 0 and a != a.id and a != None
assert doc.get('{' + a.id + '}') == a and doc.get('abc') is None
assert type(a) is vro.Line and isinstance(a, vro.Object)
a.name = ''
assert repr(a) == '<vro.Line ' + a.id + '>', repr(a)
a.name = 'Edge A'
assert repr(a) == "<vro.Line 'Edge A' " + a.id + ">" and a.name == 'Edge A'
assert type(layer) is vro.Layer and type(type_) is vro.Class and type(sheet) is vro.Sheet
assert model.type == 'Container' and type(group) is vro.Group and child.parent == group
a.layer = layer
assert a.layer == layer and type(a.layer) is vro.Layer
a.cls = type_.id
assert a.cls == type_
raises(TypeError, 'layer must be a vro.Layer', lambda: setattr(a, 'layer', None))
raises(TypeError, 'layer must be a vro.Layer', lambda: setattr(a, 'layer', type_))
raises(TypeError, 'cls must be a vro.Class', lambda: setattr(a, 'cls', layer))
raises(TypeError, 'not a scene object (layers, classes and containers have no geometry)', lambda: layer.layer)
raises(vro.ObjectGone, 'no object with id abc', lambda: setattr(a, 'layer', 'abc'))
group.layer = layer
assert group.layer == layer and child.layer != layer
group.set_layer(layer, children=True)
assert child.layer == layer
a.visible = 0
assert a.visible is False
a.visible = None
assert a.visible is False
raises(TypeError, None, lambda: setattr(a, 'visible', 'no'))
a.locked = True
assert a.locked
assert a.material_color is None and a.source_file is None and a.pivot is None and a.bounds3d is None
raises(ValueError, 'object has no 3D mesh to colour (material_color applies to a SceneObject3D, a push/pull solid, or an imported model)', lambda: setattr(a, 'material_color', '#FF0000'))
raises(ValueError, 'object has no emitted-colour slot (only MVR fixtures carry mvrColorXyY)', lambda: setattr(a, 'emitted_color', None))
c = a.duplicate()
assert type(c) is vro.Line and c != a and c.location == a.location and c.name == 'Edge A'
s = a.duplicate(canvas=sheet)
assert s.id in sheet['Objects'].ids and s.id not in model['Objects'].ids
raises(TypeError, None, lambda: a.duplicate(sheet))
)PY"));
}

// The box, the centre and the pivot are read from one mesh object, and the emitted colour from the
// fixture, because a plain line has no mesh and no such colour slot and answers None or raises
// instead.
TEST(ObjectMembers, MeshColoursAndBoxes)
{
    Drawing d;
    // The centre is the middle of min and max: z runs from 0 to 3, giving 1.5. A material colour
    // reads back in the short form when opaque and as '#80FF0000' when alpha is 128. The emitted
    // colour is stored as text of x, y and brightness, so red has brightness 0.2126. Black has no
    // chromaticity of its own, so a white point with brightness 0 is stored. Text that doesn't
    // parse as three numbers reads as None and does not raise, and assigning None empties the
    // field.
    expectRuns(d, "meshes", QStringLiteral(R"PY(
box = {'min': (-1.0, -2.0, 0.0), 'max': (1.0, 2.0, 3.0), 'size': (2.0, 4.0, 3.0), 'center': (0.0, 0.0, 1.5)}
assert mesh.bounds3d == box and list(mesh.bounds3d) == ['min', 'max', 'size', 'center'], mesh.bounds3d
assert mesh.mesh_bounds == box and mesh.mesh_center == (0.0, 0.0, 1.5) and mesh.pivot == (0.0, 0.0, 0.0)
assert mesh.material_color is None
for value, back in (('#FF0000', '#FF0000'), ((255, 0, 0, 128), '#80FF0000'), (0x00FF00, '#00FF00'), (None, None)):
    mesh.material_color = value
    assert mesh.material_color == back, (value, mesh.material_color)
for value, stored in (('#FFFFFF', '0.312716,0.329001,1'), ('#000000', '0.3127,0.329,0'),
                      ('#FF0000', '0.640074,0.329971,0.2126')):
    fixture.emitted_color = value
    assert fixture['mvrColorXyY'] == stored, fixture['mvrColorXyY']
fixture['mvrColorXyY'] = '0.312716,0.329001,1'
assert fixture.emitted_color == '#FFFFFF', fixture.emitted_color
for text in ('0.3,0.3', '0.3,x,1', ''):
    fixture['mvrColorXyY'] = text
    assert fixture.emitted_color is None
fixture.emitted_color = None
assert fixture['mvrColorXyY'] == ''
)PY"));
}

// Three 1 m cubes 1 m apart, in a model file in millimetres.
Model3DImporter::Result importThreeCubes(Drawing &d, DocumentAssetStore &store)
{
    // VRO_TEST_DATA_DIR has to be a string literal, since it is joined to the rest of the path at
    // compile time.
    QFile file(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/models/three.glb"));
    // An unreadable file gives a default result with no objects. Both callers assert on the result
    // before they use it.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The factor 0.001 turns the file's millimetres into metres. With another factor the boxes
    // checked below would not come out at 1000 mm a cube.
    return Model3DImporter::importModel(&d.doc, &store, file.readAll(), QStringLiteral("glb"), QPointF(0, 0),
                                        QStringLiteral("lamp"), 0.001);
}

// An imported model of three parts, and a model object that keeps no box of
// its own (as a scene's objects were stored): each reports the box of its
// mesh, three 1 m cubes 1 m apart, and the group the box of all of them.
TEST(ObjectMembers, ImportedModelsHaveTheBoxesOfTheirMeshes)
{
    // The cache is one shared instance, so a conversion left by an earlier test could otherwise
    // answer for this import.
    BalsamCache::instance().clear();
    Drawing d;
    DocumentAssetStore store;
    const Model3DImporter::Result imported = importThreeCubes(d, store);
    ASSERT_TRUE(imported.ok) << imported.error.toStdString();
    // The script below unpacks the first object as the group and the rest as parts, so the count
    // has to be right before it runs.
    ASSERT_EQ(imported.objects.size(), 4) << "a group of three parts";
    d.doc.openTransaction(QStringLiteral("Bare model"));
    // Unlike the imported parts, this object is given the mesh asset and nothing else, so its box
    // has to be worked out from the mesh.
    auto *bare = d.doc.addObject<SceneObject3D>();
    bare->setMeshAssetId(imported.assetId);
    d.doc.commitTransaction();
    // Builds Python source such as 'id1', 'id2', with a comma after each id. The trailing comma is
    // legal inside the parentheses of the script's tuple.
    QString ids;
    for (DocumentObject *object : imported.objects)
        ids += QStringLiteral("'%1', ").arg(object->id().toString());
    // The cubes span 0 to 1000, 2000 to 3000 and 4000 to 5000 mm along x, which gives the total
    // size of 5000 by 1000 by 1000 and the three minimum values. Sizes are rounded before they are
    // compared, since the mesh coordinates pass through unit conversion. The minimum values are
    // sorted because the order of the parts is not part of what is checked.
    expectRuns(d, "model boxes", QStringLiteral(R"PY(
group, *parts = [doc.get(i) for i in (%1)]
bare = doc.get('%2')
def size(box):
    return tuple(round(v, 3) for v in box['size'])
for part in parts:
    assert part.mesh_bounds is not None and part.bounds3d is not None, part.name
assert size(group.bounds3d) == (5000.0, 1000.0, 1000.0), group.bounds3d
assert sorted(round(p.mesh_bounds['min'][0]) for p in parts) == [0, 2000, 4000], [p.mesh_bounds for p in parts]
assert all(tuple(round(v) for v in size(p.mesh_bounds)) == (1000, 1000, 1000) for p in parts)
assert size(bare.mesh_bounds) == (5000.0, 1000.0, 1000.0), bare.mesh_bounds
assert size(bare.bounds3d) == (5000.0, 1000.0, 1000.0), bare.bounds3d
)PY")
                                           .arg(ids, bare->id().toString()));
    // Drops the conversion again so that tests run later start without it.
    BalsamCache::instance().clear();
}

// The parts of an imported model keep their boxes: once the conversion of
// the session is gone (as after reopening the file), each still reports
// the box of its mesh, the same as before.
TEST(ObjectMembers, ModelPartsKeepTheirBoxesWithoutTheirConversion)
{
    // Starting from an empty cache makes sure that the first round of checks sees a conversion
    // made by this import.
    BalsamCache::instance().clear();
    Drawing d;
    DocumentAssetStore store;
    const Model3DImporter::Result imported = importThreeCubes(d, store);
    ASSERT_TRUE(imported.ok) << imported.error.toStdString();
    ASSERT_EQ(imported.objects.size(), 4) << "a group of three parts";
    QString ids;
    // Skips the group, which comes first in the list, because the script checks the boxes of
    // single parts.
    for (DocumentObject *object : imported.objects.mid(1))
        ids += QStringLiteral("'%1', ").arg(object->id().toString());
    // Kept as one text so that exactly the same checks run before and after the cache is cleared.
    // In box(), adding the two tuples gives six numbers: 0 to 2 are the minimum and 3 to 5 the
    // maximum. So box(p)[3] - box(p)[0] is the size in x and box(p)[5] - box(p)[2] the size in z.
    const QString boxes = QStringLiteral(R"PY(
parts = [doc.get(i) for i in (%1)]
def box(p):
    b = p.mesh_bounds
    return None if b is None else tuple(round(v) for v in b['min'] + b['max'])
assert all(box(p) is not None for p in parts), [box(p) for p in parts]
assert sorted(box(p)[0] for p in parts) == [0, 2000, 4000], [box(p) for p in parts]
assert all(box(p)[3] - box(p)[0] == 1000 and box(p)[5] - box(p)[2] == 1000 for p in parts)
)PY")
                              .arg(ids);
    expectRuns(d, "converted", boxes);
    // From here the boxes can't be taken from the cached conversion. The parts must answer from
    // what they keep themselves, and a part that relied on the cache would give None in the next
    // run.
    BalsamCache::instance().clear();
    expectRuns(d, "conversion forgotten", boxes);
}

// The statements build on each other: the line is moved, set back to a known place and then
// turned, so changing one position shifts the expected numbers after it. Values that pass through
// a rotation are rounded to six places, since sines and cosines leave tiny remainders.
TEST(ObjectMembers, PlacementAndTheGroupPivot)
{
    Drawing d;
    // From (1000, 2000) the three moves add 100 in x, 100 in y and (1, 2), giving (1101, 2102); z
    // stays 50 because dz is not read beside a tuple. At (500, 0) the line spans 0 to 1000, so
    // turning it about its centre leaves x at 500 and y from -500 to 500. Turning (500, 0) by 90
    // degrees about the origin then gives (0, 500). An axis of length 7e-13 counts as zero and one
    // of 2e-12 does not, while 1e300 must not overflow when its length is taken.
    expectRuns(d, "placement", QStringLiteral(R"PY(
a = vro.ops.draw.line((0, 0), (1000, 0))
a['Location'] = (500, 0, 50)
a.location = (1000, 2000)
assert a.location == (1000.0, 2000.0, 50.0), a.location
a.move(100, 0)
a.move((0, 100))
a.move((1, 2), dz=5)
assert a.location == (1101.0, 2102.0, 50.0), a.location
a.move_to(10, 20)
assert a.location == (10.0, 20.0, 50.0)
a.move_to(10, 20, 0)
assert a.location == (10.0, 20.0, 0.0)
a.rotation = 90
assert a.rotation == 90.0
a.rotation = 0
a.move_to(500, 0, 0)
assert a.bounds == (0.0, 0.0, 1000.0, 0.0), a.bounds
a.rotate(90)
assert [round(v, 6) for v in a.bounds] == [500.0, -500.0, 500.0, 500.0], a.bounds
a.rotate(90, about=(0, 0))
assert [round(v, 6) for v in a.location] == [0.0, 500.0, 0.0], a.location
o = vro.ops.draw.circle((0, 0), 10)
o.rotate3d('x', 90, about=(0, 0, 1000))
assert [round(v, 6) for v in o.location] == [0.0, 1000.0, 1000.0], o.location
raises(ValueError, "axis must be 'x', 'y', 'z' or an (x, y, z) vector", lambda: o.rotate3d('xy', 10))
raises(ValueError, 'axis vector must be non-zero', lambda: o.rotate3d((0, 0, 0), 10))
for tiny in ((1e-13, 0, 0), (0, 5e-13, 5e-13), (1e-300, 0, 0)):
    raises(ValueError, 'axis vector must be non-zero', lambda: o.rotate3d(tiny, 10))
r0 = o.rotation
o.rotate3d((0, 0, 2e-12), 10)
assert abs(o.rotation - r0 - 10) < 1e-9, 'an axis just long enough turns'
o.rotate3d((0, 0, 1e300), -10)
assert abs(o.rotation - r0) < 1e-9, 'a huge axis is no overflow'
raises(ValueError, 'about must be an (x, y, z) point in mm', lambda: o.rotate3d('z', 10, about=(0, 0)))
for member, phrase in ((vro.Object.bounds, 'not just its insertion point'),
                       (vro.Object.bounds3d, 'recorded at import'), (vro.Object.mesh_bounds, 'shaped like bounds3d'),
                       (vro.Object.pivot, 'zero for a freshly imported model'),
                       (vro.Object.rotate3d, "rotate3d('z', d) is the plan rotation rotate(d) does")):
    assert phrase in member.__doc__, member.__doc__
t = vro.ops.draw.text((0, 0), 'PLAN', 500, 200)
assert [round(v, 6) for v in t.bounds] == [0.0, -200.0, 500.0, 0.0], t.bounds
u = vro.ops.draw.text((0, 0), 'PLAN')
top = u.bounds
assert top[2] > top[0] and top[3] > top[1] and abs(top[3]) < 1e-6, top
u['VerticalAnchor'] = 2
bottom = u.bounds
assert abs(bottom[1]) < 1e-6 and abs((bottom[3] - bottom[1]) - (top[3] - top[1])) < 1e-6, (top, bottom)
u['FontSize'] = 1e300
assert all(math.isfinite(v) for v in u.bounds), u.bounds
u['FontSize'] = 0
zero = u.bounds
u['FontSize'] = 12
assert [round(v, 6) for v in zero] == [round(v, 6) for v in u.bounds], 'size 0 lays out at 12 points'
# A child of a group moved 1000 mm east turns about its own centre, not
# about a world point read in the group's frame.
group.move_to(1000, 0)
before = child.bounds
child.rotate(90)
after = child.bounds
cx = lambda b: ((b[0] + b[2]) / 2, (b[1] + b[3]) / 2)
assert all(abs(p - q) < 1e-6 for p, q in zip(cx(before), cx(after))), (before, after)
)PY"));
}

// Reference lists may mix wrappers, id strings and None, and a write either goes through as a
// whole or leaves the old list in place.
TEST(ObjectArguments, IdsSetsAndAttributeKinds)
{
    Drawing d;
    // None is skipped, ids are normalised, and duplicates stay in order, so the first write gives
    // a, b, a. A generator works too, although it can be read just once. A dict is iterable in
    // Python but gets a message of its own, because its keys would otherwise be taken for ids. The
    // refused writes come after the list was set to b alone, so finding b there afterwards shows
    // that nothing was stored before the error. set() returns how many objects it changed.
    expectRuns(d, "arguments", QStringLiteral(R"PY(
a = vro.ops.draw.line((0, 0), (10, 0))
b = vro.ops.draw.line((0, 0), (0, 10))
sheet['Objects'] = [a, None, b.id.upper(), '{' + a.id + '}']
assert sheet['Objects'].ids == [a.id, b.id, a.id], sheet['Objects'].ids
sheet['Objects'] = (x for x in [b])
assert sheet['Objects'].ids == [b.id]
raises(TypeError, 'expected a list or other iterable', lambda: sheet.__setitem__('Objects', 5))
raises(TypeError, 'expected a vro.Object or an object id string', lambda: sheet.__setitem__('Objects', [5]))
raises(TypeError, 'expected an object, an id string or a set/list of them, not a dict (a library-search dict is not an object — resolve it first)', lambda: sheet.__setitem__('Objects', {}))
raises(vro.ObjectGone, 'no object with id abc', lambda: sheet.__setitem__('Objects', ['abc']))
assert sheet['Objects'].ids == [b.id], 'a refused write keeps the old list'
s = sheet['Objects']
assert len(s) == 1 and list(s) == [b] and s.get('Label') == ['Line']
assert s.set('Label', 'B') == 1 and b.name == 'B'
child['ParentGroup'] = None
assert child['ParentGroup'] is None
)PY"));
}

// Both kinds of block are left once normally and once through an exception. A canvas block must
// restore the previous canvas in either case, while a transaction block keeps its edits in the
// first case and takes them back in the second.
TEST(Scopes, CanvasBlocksRestoreAndTransactionsRollBackDeletions)
{
    Drawing d;
    // The drawing's setup may have left entries of its own, so just those added after this point
    // are compared.
    const int undoBefore = d.doc.undoStackNames().size();
    // Sheet names match without regard to case. An explicit canvas argument wins over the
    // surrounding block, which is why x lands on the sheet although the model is active, and y in
    // the model. An unknown canvas name is refused before the line is made, so the count n stays
    // the same. The block that raises has to undo a creation, a rename and a deletion together:
    // made is gone, keep has its old name 'Line' back, and child returns under its group.
    expectRuns(d, "scopes", QStringLiteral(R"PY(
raises(ValueError, "no sheet named 'nope'", lambda: doc.on_canvas('nope'))
raises(TypeError, 'expected a sheet, a sheet name or doc.model_space', lambda: doc.on_canvas(None))
raises(TypeError, 'expected a vro.Object or an object id string', lambda: doc.on_canvas(5))
raises(TypeError, 'expected a sheet, a sheet name or doc.model_space', lambda: doc.on_canvas(child))
with doc.on_canvas('sheet 1') as c:
    assert c == sheet and type(c) is vro.Sheet
    on_sheet = vro.ops.draw.line((0, 0), (10, 0))
assert on_sheet.id in sheet['Objects'].ids
try:
    with doc.on_canvas(sheet):
        raise KeyError('stop')
except KeyError:
    pass
with doc.on_canvas(doc.model_space) as m:
    assert m.type == 'Container'
    x = vro.ops.draw.line((0, 0), (1, 1), canvas='Sheet 1')
    assert x.id in sheet['Objects'].ids
    y = vro.ops.draw.line((0, 0), (1, 1))
    assert y.id in model['Objects'].ids
raises(TypeError, None, lambda: vro.ops.draw.line((0, 0), (1, 1), 'Sheet 1'))
n = len(model['Objects'])
raises(ValueError, "no sheet named 'nope'", lambda: vro.ops.draw.line((0, 0), (1, 1), canvas='nope'))
assert len(model['Objects']) == n
keep = vro.ops.draw.line((0, 0), (5, 0))
try:
    with doc.transaction('T'):
        made = vro.ops.draw.line((0, 0), (7, 0))
        keep.name = 'changed'
        child.delete()
        raise RuntimeError('stop')
except RuntimeError:
    pass
assert not made.exists and keep.exists and keep.name == 'Line' and child.exists and child.parent == group
with doc.transaction('Named'):
    vro.ops.draw.line((0, 0), (9, 0))
)PY"));
    // The block that raised left no entry; the run split into its steps.
    const QStringList names = d.doc.undoStackNames().mid(undoBefore);
    // Script holds the steps before the last block and Named holds that block. An entry called T
    // would mean that the rolled-back block was recorded.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Script"), QStringLiteral("Named")})) << names.join(',').toStdString();
    EXPECT_EQ(d.doc.activeContainer(), d.model) << "every canvas block put the design canvas back";
}

// Calls the rollback directly from C++, with a creation, a link to a created object and a deletion
// inside one open transaction. The link is the hard part: child comes back from its deletion, and
// at that moment it still pointed at a layer that the rollback removes.
TEST(Scopes, RollbackCreationsBringsBackDeletionsAndRepairsLinks)
{
    Drawing d;
    const int undoBefore = d.doc.undoStackNames().size();
    d.doc.openTransaction(QStringLiteral("run"));
    auto *newLayer = d.doc.addObject<DesignLayer>();
    auto *made = d.doc.addObject<LineObject>();
    // The id is copied now because the pointer may not be used once the rollback has removed the
    // object.
    const UniqueId madeId = made->id();
    d.child->designLayerLink().setLink(newLayer);
    // Taken before the removal for the same reason; afterwards the child is looked up by id and
    // d.child is left alone.
    const UniqueId childId = d.child->id();
    d.doc.removeObjects({childId});
    // The call gets just the ids that were created. The deletion of child is not named, so it has
    // to be found from the open transaction, which must also be closed on return.
    bridge::rollbackCreations(&d.doc, {newLayer->id(), madeId});
    EXPECT_FALSE(d.doc.hasActiveTransaction());
    EXPECT_EQ(d.doc.objectById(madeId), nullptr);
    // Looked up afresh, since this is the state that the rest of the program sees after a
    // rollback.
    DocumentObject *child = d.doc.objectById(childId);
    ASSERT_NE(child, nullptr) << "the deleted object is back";
    EXPECT_TRUE(static_cast<SceneObject *>(child)->designLayerLink().linkedId().isNull())
        << "its layer link was put back as it was before the step";
    // Comparing the size catches both directions: an entry added for the rolled-back step, or an
    // older one lost along with it.
    EXPECT_EQ(d.doc.undoStackNames().size(), undoBefore) << "no undo entry, none dropped";
}

// The count of objects is taken before the refused calls and compared after them, so a shape that
// is created first and rejected afterwards would be noticed.
TEST(Draw, InvalidGeometryCreatesNothing)
{
    Drawing d;
    // A polyline needs an extent: three equal points are refused, and so are two points when it is
    // closed, though two distinct points make a valid open one. Rectangles and ellipses come back
    // as plain vro.Object, while lines, circles and texts have their own class. In the text case
    // the ampersand is escaped, and the blank line becomes a paragraph marked as empty, so that
    // reading the text gives 'A&B\n\nC' again with the blank line kept.
    expectRuns(d, "draw", QStringLiteral(R"PY(
bad = 'invalid geometry (zero size or non-finite)'
draw = vro.ops.draw
n = len(model['Objects'])
for fn in (lambda: draw.line((5, 5), (5, 5)), lambda: draw.circle((0, 0), 0), lambda: draw.circle((0, 0), -5),
           lambda: draw.rectangle((0, 0), (1000, 0)), lambda: draw.polyline([(0, 0), (10, 0)], closed=True),
           lambda: draw.polyline([(0, 0), (0, 0), (0, 0)]), lambda: draw.ellipse((0, 0), 100, 0)):
    raises(ValueError, bad, fn)
raises(TypeError, 'expected a list or other iterable', lambda: draw.polyline(5))
raises(ValueError, 'expected (x, y) or (x, y, z)', lambda: draw.polyline([(0, 0), (1, 2, 3, 4)]))
assert len(model['Objects']) == n, 'nothing was created'
assert type(draw.line((0, 0), (1000, 0))) is vro.Line
c = draw.circle((0, 0), 250)
assert type(c) is vro.Circle and c['Radius'] == 250.0
assert type(draw.rectangle((0, 0), (12000, 8000))) is vro.Object
assert draw.polyline(p for p in [(0, 0), (0, 10)]).type == 'Polyline'
e = draw.ellipse((0, 0), 100, 50, 30)
assert e.type == 'Ellipse' and type(e) is vro.Object
t = draw.text((0, 0), 'A&B\n\nC')
EMPTY = '<p style="-qt-paragraph-type:empty;"></p>'
assert type(t) is vro.Text and t['RichText'] == '<p>A&amp;B</p>' + EMPTY + '<p>C</p>' and t['Width'] == 0.0
assert t.text == 'A&B\n\nC', 'the empty line reads back'
)PY"));
}

// Every registered function and property, called with hostile values, must
// raise a Python exception, never crash and never report success.
TEST(Hostile, EveryCallRaisesForHostileValues)
{
    // All calls run in one script on this one drawing, so an accepted value stays in effect for
    // the calls after it. The conditions beside the calls therefore speak of V alone and not of
    // the state of the drawing.
    Drawing d;
    // Python source, not values, so each entry is built inside the script. 1e308 is finite but
    // overflows once a length is scaled by ten, and 10**30 does not fit a C++ integer. (1, 2, 3,
    // 4) is a valid colour and a valid set of margins, which is why those rows allow it. A
    // condition gives leave to succeed and does not demand it: a.move(V, V) allows finite numbers,
    // yet 1e308 may still raise there.
    const QStringList values = {"None", "'x'", "float('nan')", "float('inf')", "1e308", "-1e308", "[0] * 100000",
                                "list(range(100000))", "{}", "object()", "(1, 2, 3, 4)", "b'\\xff'", "10**30"};
    // Each call takes one hostile value as V; it may succeed only where the
    // condition beside it holds (a finite number, any text for a label, ...).
    const std::vector<HostileCall> calls = {
        {"a['Radius'] = V", "False"}, // a line has no radius
        {"a['Location'] = V", "False"},
        {"a['StrokeColor'] = V", "isinstance(V, tuple) and len(V) == 4"},
        {"a['Label'] = V", "True"}, // str() of anything
        {"a.location = V", "False"},
        {"a.rotation = V", "num(V)"},
        {"a.move(V)", "False"},
        {"a.move(V, V)", "num(V)"},
        {"a.move_to(V)", "False"},
        {"a.move_to(V, 1, V)", "num(V)"},
        {"a.rotate(V)", "num(V)"},
        {"a.rotate(1, about=V)", "V is None"},
        {"a.rotate3d(V, 1)", "V == 'x'"},
        {"a.rotate3d('x', V)", "num(V)"},
        {"a.rotate3d('x', 1, about=V)", "V is None"},
        {"a.layer = V", "False"},
        {"a.cls = V", "False"},
        {"a.set_layer(V)", "False"},
        {"a.set_class(V, children=True)", "False"},
        {"a.visible = V", "V is None or isinstance(V, (int, float))"},
        {"a.name = V", "isinstance(V, str)"},
        {"a.duplicate(canvas=V)", "V is None"},
        {"a[V]", "False"},
        {"a.get(V)", "isinstance(V, str)"},
        {"a.material_color = V", "False"},
        {"a.emitted_color = V", "False"},
        {"V in a", "isinstance(V, str)"},
        {"doc.get(V)", "isinstance(V, str)"},
        {"doc.on_canvas(V)", "False"},
        {"doc.transaction(V)", "isinstance(V, str)"}, // checked on entering
        {"vro.ops.draw.line(V, (1, 1))", "False"},
        {"vro.ops.draw.line((0, 0), V)", "False"},
        {"vro.ops.draw.circle(V, 5)", "False"},
        {"vro.ops.draw.circle((0, 0), V)", "num(V) and V > 0"},
        {"vro.ops.draw.rectangle(V, (1, 1))", "False"},
        {"vro.ops.draw.polyline(V)", "False"},
        {"vro.ops.draw.polyline([(0, 0), V])", "False"},
        {"vro.ops.draw.ellipse((0, 0), V, 5)", "num(V) and V > 0"},
        {"vro.ops.draw.ellipse((0, 0), 5, 5, V)", "num(V)"},
        {"vro.ops.draw.text(V, 'a')", "False"},
        {"vro.ops.draw.text((0, 0), V)", "isinstance(V, str)"},
        {"vro.ops.draw.text((0, 0), 'a', V)", "num(V) and V > 0"},
        {"vro.ops.draw.text((0, 0), 'a', size_mm=V)", "num(V) and V <= 0"},
        {"vro.ops.draw.line((0, 0), (1, 1), canvas=V)", "V is None"},
        {"s.get(V)", "False"},
        {"s.set('Label', V)", "True"},
        {"s.set('Radius', V)", "num(V)"},
        {"s[V]", "False"},
        {"s + V", "False"},
        {"V in s", "True"},
        {"s.filter(V)", "False"},
        {"s.of_type(V)", "isinstance(V, str)"},
        {"s.move(V)", "False"},
        {"s.move(V, V)", "num(V)"},
        {"s.move_to(V)", "False"},
        {"s.move_to(V, 1, V)", "num(V)"},
        {"doc.objects(type=V)", "V is None or isinstance(V, str)"},
        {"doc.objects(layer=V)", "V is None"},
        {"doc.objects(cls=V)", "V is None"},
        {"doc.objects(canvas=V)", "V is None"},
        {"doc.objects(name=V)", "V is None or isinstance(V, str)"},
        {"doc.layer(V)", "isinstance(V, str)"},
        {"doc.cls(V)", "isinstance(V, str)"},
        {"doc.department(V)", "isinstance(V, str)"},
        {"doc.sheet(V)", "isinstance(V, str)"},
        {"doc.add_layer(V)", "isinstance(V, str)"},
        {"doc.add_class(V)", "isinstance(V, str)"},
        {"doc.add_department(V)", "isinstance(V, str)"},
        {"doc.add_sheet(V)", "V is None or isinstance(V, str)"},
        {"doc.add_sheet(size=V)", "V is None"},
        {"doc.add_sheet(orientation=V)", "V is None"},
        {"doc.add_sheet(margins=V)", "V is None or (num(V) and V >= 0) or V == (1, 2, 3, 4)"},
        {"doc.add_sheet(unit=V)", "V is None"},
        {"doc.active_layer = V", "False"},
        {"doc.active_class = V", "False"},
        {"doc.select(V)", "False"},
        {"doc.save_as(V)", "False"},
        {"doc.import_file(V)", "False"},
        {"doc.import_file('m', options=V)", "False"},
        {"doc.export_sheets(V)", "False"},
        {"a.start = V", "False"},
        {"a.end = V", "False"},
        {"c.center = V", "False"},
        {"c.radius = V", "num(V) and V > 0"},
        {"t.text = V", "isinstance(V, str)"},
        {"t.html = V", "isinstance(V, str)"},
        {"layer.name = V", "isinstance(V, str)"},
        {"type_.name = V", "isinstance(V, str)"},
        {"sh.name = V", "isinstance(V, str)"},
        {"sh.size = V", "False"},
        {"sh.orientation = V", "False"},
        {"sh.margins = V", "(num(V) and V >= 0) or V == (1, 2, 3, 4)"},
        {"sh.unit = V", "False"},
        {"sh.setup(size=V)", "V is None"},
        {"sh.setup(margins=V)", "V is None or (num(V) and V >= 0) or V == (1, 2, 3, 4)"},
        {"sh.duplicate(V)", "V is None or isinstance(V, str)"},
        {"sh.export_pdf(V)", "False"},
        {"sh.render(V)", "False"},
        {"vp.frame_size = V", "False"},
        {"vp.set_layer_visibility(V)", "V is None or V == {}"},
        {"vp.set_class_visibility(V)", "V is None or V == {}"},
        {"vp.set_department_visibility(V)", "V is None or V == {}"},
        {"vp.render()", "False"},
    };
    // Defines the short names that the table uses. The model's list must not be empty, because a
    // call on an empty set could finish without touching an object and would then say nothing
    // about V.
    QString source = QStringLiteral(
        "a = vro.ops.draw.line((0, 0), (1000, 0))\ns = model['Objects']\nassert len(s) > 0\n"
        "c = vro.ops.draw.circle((0, 0), 5)\nt = vro.ops.draw.text((0, 0), 'a')\nsh = doc.sheet('Sheet 1')\n"
        "vp = viewport\n");
    // Expands the table into script text that tries the calls with the hostile values; the names
    // defined above must come before it.
    source += hostileCalls(values, calls);
    // The wrappers made at the start must still stand for living objects, so a call that deleted
    // one of them along the way fails the run.
    source += QStringLiteral("assert a.exists and c.exists and t.exists and sh.exists\n");
    const ScriptResult result = d.run(source);
    // Checked before the output, because a run that broke off halfway would leave the list of
    // accepted values incomplete.
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // The script prints what was accepted against its condition, so empty output is the pass, and
    // otherwise the message shows the offending calls.
    EXPECT_EQ(result.output, QString()) << "accepted hostile values:\n" << result.output.toStdString();
}

} // namespace
