// vro.ops.paperwork.create_viewport through real script runs: the crop from a
// box, shapes or bounds, the frame it gives at a scale, the 3D camera, the
// visibility overrides, and every refusal before anything is made.
#include "InspectFixture.h"

#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/paperwork/Viewport.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace inspecttest;

namespace {

// Sets up a small drawing, lets a script call create_viewport on it, and reads frame, camera and
// visibility back from the stored attributes. onlyViewport finds the result in the document and
// floatOf reads its number attributes. Scripts give millimetres with Y up; stored lengths are ten
// units to the millimetre with Y down, so an expected frame size is the crop in millimetres, times
// ten, divided by the scale. Setup edits sit between begin() and end(), before the script runs.
double floatOf(DocumentObject *object, const char *name)
{
    auto *attribute = dynamic_cast<AttributeFloat *>(object->attributeByName(QLatin1String(name)));
    // -1.0 stands for an attribute that is missing or not a float. No check here expects that
    // value, so such a lookup shows up as a failed comparison.
    return attribute ? attribute->value() : -1.0;
}

// Returns null when the document holds no viewport. A second one fails the test but the search
// goes on, since gtest's ASSERT macros cannot be used in a function that returns a value.
Viewport *onlyViewport(Document &doc)
{
    Viewport *found = nullptr;
    for (const auto &object : doc.objects())
        if (auto *viewport = qobject_cast<Viewport *>(object.get())) {
            EXPECT_EQ(found, nullptr) << "more than one viewport";
            found = viewport;
        }
    return found;
}

TEST(ViewportBindings, RefusalsComeBeforeAnyChange)
{
    Plan p;
    p.begin();
    RectangleObject *shape = p.rect(0, 0, 100, 100);
    // The active container decides where a new shape goes, so this switch yields a shape on the
    // sheet, which is refused as a crop. The model is made active again before the scripts run.
    p.doc.setActiveContainer(p.sheet);
    RectangleObject *onPaper = p.rect(0, 0, 10, 10);
    p.doc.setActiveContainer(p.model);
    p.end();
    const QString names = QStringLiteral("shape = doc.get(%1)\npaper_shape = doc.get(%2)\nC = vro.ops.paperwork.create_viewport\n")
                              .arg(id(shape), id(onPaper));
    // margin=-60 takes 60 mm off both sides of a 100 mm box, which leaves -20 and so no area. '
    // Nope ' is reported without its spaces. 'plan' is accepted as a view that is not 3D, so it is
    // target= that gets refused there.
    const Plan::Refusal cases[] = {
        {"ValueError", "scale is the N in 1:N and must be positive", "C(shape, scale=0)"},
        {"TypeError", "expected a sheet, not the model space", "C(shape, doc.model_space)"},
        {"ValueError", "create_viewport needs crop= (shapes or a box) or bounds=", "C()"},
        {"ValueError", "the crop has no area to crop by", "C(((5, 0), (5, 100)))"},
        {"ValueError", "the crop has no area to crop by", "C(((0, 0), (100, 100)), margin=-60)"},
        {"ValueError", "bounds= objects have no area to crop by", "C(bounds=[])"},
        {"ValueError", "create_viewport needs at least one crop shape", "C([])"},
        {"ValueError", "crop shapes must be on the design canvas, not a sheet", "C(paper_shape)"},
        {"TypeError", "the crop must be drawing objects, a box ((x0, y0), (x1, y1)) mm, or a {min, max} dict",
         "C(doc.get(LAYER))"},
        {"TypeError", "view must be a preset string or a (yaw, pitch) pair", "C(shape, view=45)"},
        {"ValueError", "view (yaw, pitch) must be two numbers in degrees", "C(shape, view=(1, 2, 3))"},
        {"ValueError",
         "view must be 'iso', 'front', 'back', 'left', 'right', 'top', 'bottom', '2d', or a (yaw, pitch) pair in degrees",
         "C(shape, view='sideways')"},
        {"ValueError", "target= only applies to a 3D viewport (pass view=)", "C(shape, view='plan', target=(0, 0))"},
        {"ValueError", "visibility is 'visible', 'grey', 'hidden' or 0..1", "C(shape, layers={'Rigging': 1.5})"},
        {"TypeError", "the layer visibility is a dict {layer: 'visible' | 'grey' | 'hidden'}", "C(shape, layers=5)"},
        {"ValueError", "no sheet named 'Nope'", "C(shape, 'Nope')"},
        {"ValueError", "no layer named 'Nope'", "C(shape, layers={' Nope ': 'hidden'})"},
        {"TypeError", "expected a layer", "C(shape, layers={doc.get(TRUSS): 'hidden'})"},
        {"ValueError", "expected one layer", "C(shape, layers={None: 'hidden'})"},
        {"TypeError", nullptr, "C(shape, layers={42: 'hidden'})"},
        {"ValueError", "no class named 'Rigging'", "C(shape, classes={'Rigging': 'grey'})"},
        // What is not two point pairs is read as crop shapes.
        {"TypeError", nullptr, "C({'min': (0, 0)})"},
        {"TypeError", "expected a vro.Object or an object id string", "C(((0, 0), (50, 50), (100, 100)))"},
        {"TypeError", "expected a vro.Object or an object id string", "C(((0, 0, 1), (100, 100)))"},
        {"TypeError", "expected a vro.Object or an object id string", "C((('a', 1), (100, 100)))"},
        {"TypeError", "expected a vro.Object or an object id string", "C((((0, 0), (1, 1)), (100, 100)))"},
    };
    p.begin();
    // The layer has to exist for visibility 1.5 to be refused for its value. Its name is still
    // unknown under classes, since names are looked up per kind. TRUSS serves as an object of the
    // wrong kind for a layer key.
    const QString layer = QStringLiteral("LAYER = %1\nTRUSS = %2\n")
                              .arg(id(p.doc.addDesignLayer(QStringLiteral("Rigging"))),
                                   id(p.doc.addObjectTypePath(QStringLiteral("RIG-TRUSS"), nullptr)));
    p.end();
    p.expectRefused(names + layer, cases);
}

// The margin is added on both sides before the scale applies: margin=500 makes the 12000 x 8000 mm
// box 13000 x 9000, which at 1:100 is 130 x 90 mm, or 1300 x 900 units. A box of zero width is
// accepted once the margin widens it: 0 + 2 * 5 = 10 mm, at 1:10 one millimetre, or 10 units.
TEST(ViewportBindings, CropBoxScaleMarginAndPlacement)
{
    const struct
    {
        const char *call;
        double width, height; // frame on paper, scene units
    } cases[] = {
        {"((0, 0), (12000, 8000)), 'Sheet 1', scale=100", 1200, 800},
        {"((12000, 8000), (0, 0)), scale=100", 1200, 800},
        {"{'min': (0, 0), 'max': (12000, 8000)}, scale=100, margin=500", 1300, 900},
        {"((5, 0), (5, 100)), scale=10, margin=5", 10, 110},
        {"[[0.0, 0.0], [12000.0, 8000.0]], scale=100", 1200, 800},
        {"([0, 8000], (12000, 0)), scale=100", 1200, 800},
    };
    for (const auto &c : cases) {
        Plan p;
        // Counted before the run, to show that the whole call adds a single undo step.
        const int steps = p.doc.undoStackNames().size();
        const ScriptResult result = p.run(
            QStringLiteral("vp = vro.ops.paperwork.create_viewport(%1, at=(100, -50))\nassert type(vp) is vro.Viewport\n")
                .arg(QLatin1String(c.call)));
        ASSERT_TRUE(result.ok) << c.call << "\n" << result.error.toStdString();
        Viewport *viewport = onlyViewport(p.doc);
        ASSERT_TRUE(viewport) << c.call;
        EXPECT_NEAR(floatOf(viewport, "Width"), c.width, 1e-6) << c.call;
        EXPECT_NEAR(floatOf(viewport, "Height"), c.height, 1e-6) << c.call;
        EXPECT_EQ(viewport->location(), glm::dvec3(1000.0, 500.0, 0.0)) << c.call;
        // Only the first case names a sheet; the others must reach the same one by default.
        EXPECT_EQ(p.doc.containerOf(viewport), p.sheet) << c.call;
        EXPECT_EQ(p.doc.undoStackNames().size(), steps + 1) << c.call;
    }
}

TEST(ViewportBindings, CropShapesGoUnlessKeptAndBoundsDecide)
{
    for (const bool keep : {false, true}) {
        Plan p;
        p.begin();
        RectangleObject *shape = p.rect(0, 0, 400, 300);
        p.end();
        // Taken before the run: with delete_crop=True the shape leaves the document, and its
        // pointer must not be read afterwards.
        const UniqueId shapeId = shape->id();
        const ScriptResult result = p.run(QStringLiteral("vro.ops.paperwork.create_viewport(doc.get(%1), delete_crop=%2)\n")
                                              .arg(id(shape), keep ? QStringLiteral("False") : QStringLiteral("True")));
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(p.doc.objectById(shapeId) != nullptr, keep);
        ASSERT_TRUE(onlyViewport(p.doc));
        // No scale is passed and the result works out at 1:50: 400 mm is 4000 units, and 4000 / 50
        // = 80.
        EXPECT_NEAR(floatOf(onlyViewport(p.doc), "Width"), 4000.0 / 50.0, 1e-6);
    }
    Plan p;
    p.begin();
    RectangleObject *crop = p.rect(0, 0, 400, 300);
    RectangleObject *wide = p.rect(0, 0, 1000, 100);
    p.end();
    const ScriptResult result =
        p.run(QStringLiteral("vro.ops.paperwork.create_viewport(doc.get(%1), bounds=doc.get(%2), scale=10)\n")
                  .arg(id(crop), id(wide)));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(p.doc.objectById(crop->id())) << "bounds decide; the crop is left alone";
    // The bounds shape is 1000 mm wide, at 1:10 that is 100 mm or 1000 units; the crop would have
    // given 400.
    EXPECT_NEAR(floatOf(onlyViewport(p.doc), "Width"), 1000.0, 1e-6);
}

TEST(ViewportBindings, ThreeDimensionalViewAndVisibility)
{
    Plan p;
    p.begin();
    auto *rigging = static_cast<DesignLayer *>(p.doc.addDesignLayer(QStringLiteral("Rigging")));
    p.doc.addDesignLayer(QStringLiteral("Audio"));
    p.end();
    const ScriptResult result = p.run(QStringLiteral(
        "vro.ops.paperwork.create_viewport(((0, 0), (12000, 8000)), view=' ISO ', scale=100, "
        "layers={' rigging ': 'Grey', 'Audio': 'visible'})\n"));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    Viewport *viewport = onlyViewport(p.doc);
    ASSERT_TRUE(viewport);
    EXPECT_EQ(viewport->sourceKind(), QStringLiteral("3d"));
    EXPECT_DOUBLE_EQ(floatOf(viewport, "CameraYaw"), 315.0);
    EXPECT_DOUBLE_EQ(floatOf(viewport, "CameraPitch"), -35.264);
    // 120000 is the crop's width of 12000 mm in scene units.
    EXPECT_DOUBLE_EQ(floatOf(viewport, "CameraDistance"), 120000.0 / 0.828);
    auto *targetAttr = dynamic_cast<AttributeVector *>(viewport->attributeByName(QStringLiteral("CameraTarget")));
    ASSERT_TRUE(targetAttr);
    // Without target= the camera aims at the middle of the crop box, (6000, 4000) mm, at z 0.
    EXPECT_EQ(targetAttr->value(), glm::dvec3(60000.0, -40000.0, 0.0));
    auto *layers = dynamic_cast<AttributeString *>(viewport->attributeByName(QStringLiteral("DesignLayerVisibility")));
    ASSERT_TRUE(layers);
    const QJsonObject stored = QJsonDocument::fromJson(layers->value().toUtf8()).object();
    // 'visible' is not stored, so Audio has no entry. The key is the layer's id, not its name.
    EXPECT_EQ(stored, QJsonObject({{rigging->id().toString(), 0.5}})) << layers->value().toStdString();
}

// A key may be a name, a label, an id string or the object itself, and case and outer spaces do
// not matter in names. 1.0 and 'visible' store nothing, which the script reads as None. When two
// keys mean the same layer the later one wins: 'Rigging' hidden, then its object grey, ends as
// 0.5.
TEST(ViewportBindings, VisibilityKeysNameTheirOrganiser)
{
    Plan p;
    p.begin();
    DocumentObject *rigging = p.doc.addDesignLayer(QStringLiteral("Rigging"));
    DocumentObject *house = p.doc.addDesignLayer(QStringLiteral("FOH"));
    // The label differs from the name 'FOH', so finding 'front of house' shows that labels are
    // searched as well.
    house->attributeByName(QStringLiteral("Label"))->fromVariant(QStringLiteral("Front of House"));
    DocumentObject *moving = p.doc.addObjectTypePath(QStringLiteral("Lighting-Moving Light"), nullptr);
    DocumentObject *sound = p.doc.addDepartment(QStringLiteral("Sound"));
    p.end();
    // %5 is the bare id, since it goes inside a quoted message, while %1 to %4 are used as Python
    // expressions. The calls share one document and add a viewport each, so the script reads the
    // attribute from the returned object.
    const ScriptResult result = p.run(QStringLiteral(R"PY(
RIG, FOH, MOVING, SOUND = %1, %2, %3, %4
C = lambda **kw: vro.ops.paperwork.create_viewport(((0, 0), (100, 100)), **kw)
for kw, attribute, expected in (
        ({'layers': {' rigging ': 'Grey', 'FOH': 'visible'}}, 'DesignLayerVisibility', {RIG: 0.5}),
        ({'layers': {'front of house': 'hide'}}, 'DesignLayerVisibility', {FOH: 0}),
        ({'layers': {RIG: 0.25, doc.get(FOH): 'hidden'}}, 'DesignLayerVisibility', {RIG: 0.25, FOH: 0}),
        ({'layers': {'Rigging': 1.0}}, 'DesignLayerVisibility', None),
        ({'layers': {'Rigging': 'hidden', doc.get(RIG): 'grey'}}, 'DesignLayerVisibility', {RIG: 0.5}),
        ({'classes': {'lighting-moving light': 'gray'}}, 'ObjectTypeVisibility', {MOVING: 0.5}),
        ({'departments': {doc.get(SOUND): 0}}, 'DepartmentVisibility', {SOUND: 0})):
    stored = C(**kw)[attribute]
    assert (json.loads(stored) if stored else None) == expected, (kw, stored)
# An id names its organiser only among organisers of that kind.
raises(ValueError, "no layer named '%5'", lambda: C(layers={MOVING: 'hidden'}))
)PY").arg(id(rigging), id(house), id(moving), id(sound), moving->id().toString()).prepend(QStringLiteral("import json\n")));
    EXPECT_TRUE(result.ok) << result.error.toStdString();
}

} // namespace
