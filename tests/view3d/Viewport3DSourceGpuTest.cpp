// The source of "3d" sheet viewports: the pixels of its hidden view under the
// viewport's camera and visibility maps, and the scope snapshot the sheet
// tools pick through.
#include "tests/render2d/providers/ProviderTestSupport.h"

#include "render2d/Renderable2D.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/paperwork/ViewportTagBridge.h"
#include "scene/data/rig/SceneObject3D.h"
#include "view3d/TextQuads.h"
#include "view3d/Viewport3DSource.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

struct Source : QObject
{
    Source(Scene2DRenderer &r, GeneralSceneDescription *c)
        : renderer(r)
        , contentContainer(c)
    {
    }
    // Held by reference: the harness owns the renderer and has to outlive this source.
    Scene2DRenderer &renderer;
    // May be null, and then a snapshot has nothing to record.
    GeneralSceneDescription *contentContainer;
};

// Looking straight down, orthographically, with a camera that maps a
// hundred document units onto one paper unit: the fixture's helpers take
// paper coordinates, and the crop is x in [-100, 100], y in [-50, 50].
constexpr double kScale = 100.0;
// One 200 by 100 viewport over one container, with everything a test needs to capture it or take
// its snapshot. Objects made by the helpers below land in the container; those made straight
// through the harness do not.
struct Sheet
{
    Sheet()
    {
        space = h.add<GeneralSceneDescription>();
        // The container comes from the harness, so the source starts with null and receives it
        // here.
        source.contentContainer = space;
        viewport = h.add<Viewport>();
        viewport->setWidth(200);
        // The view is 2 × tan 22.5°, about 0.828, times the camera distance high. Dividing by
        // 0.828 therefore makes it about 100 × kScale = 10000 units, and these fill a height of
        // 100: the hundred to one that the helpers count on.
        viewport->setHeight(100);
        viewport->setSourceKind(QStringLiteral("3d"));
        set("CameraYaw", 0.0);
        set("CameraPitch", -90.0);
        set("CameraDistance", 100.0 * kScale / 0.828);
        set("Projection", QStringLiteral("orthographic"));
        src.setDocument(&h.doc);
        src.setSceneSource(&source);
    }

    // The attribute is used unchecked, so the name has to be one the viewport really has.
    void set(const char *name, const QVariant &value) { viewport->attributeByName(QLatin1String(name))->fromVariant(value); }

    // Creating an object in the document does not make it visible to the viewport; membership of
    // the container does. Tests call the harness directly when they want an object outside it or
    // inside a group.
    template<typename T>
    T *inSpace()
    {
        T *object = h.add<T>();
        space->addMember(object);
        return object;
    }

    // Corners are in paper units and scaled here, but the extrude height is passed on in document
    // units: 500 is 5 paper units high.
    RectangleObject *rect(const QRectF &r, double extrude = 0.0)
    {
        auto *o = inSpace<RectangleObject>();
        o->setCorner1({r.left() * kScale, r.top() * kScale, 0});
        o->setCorner2({r.right() * kScale, r.bottom() * kScale, 0});
        o->setExtrudeHeight(extrude);
        return o;
    }

    // Three corners of the rectangle make one triangle, enough to give the mesh the full w by h3
    // bounds. A width of 0 leaves it without any extent in x.
    SceneObject3D *box(double x, double y, double w, double h3)
    {
        auto *o = inSpace<SceneObject3D>();
        o->setMesh({{x * kScale, y * kScale, 0}, {(x + w) * kScale, y * kScale, 0}, {(x + w) * kScale, (y + h3) * kScale, 0}},
                   {});
        return o;
    }

    // Queued updates run first, so that the render records match the objects just made or changed.
    Viewport::ScopeSnapshot snapshot()
    {
        ProviderHarness::processEvents();
        return src.scopeSnapshot(viewport);
    }

    // Returns null when the object was not recorded. The result points into the snapshot, which
    // must stay alive while it is used.
    const Viewport::ScopeRecord *record(const Viewport::ScopeSnapshot &s, const DocumentObject *o) const
    {
        for (const Viewport::ScopeRecord &r : s.records)
            if (r.objectId == o->id())
                return &r;
        return nullptr;
    }

    // Every render record of the object drawn or not.
    void showRecords(const DocumentObject *o, bool shown)
    {
        // The records must exist before their flag can be set, so pending updates are run first.
        ProviderHarness::processEvents();
        for (Renderable2D *r : h.renderer.records)
            if (r->id == o->id() || r->hitOwnerId == o->id())
                r->visible = shown;
    }

    // Order matters: the source is built from this harness's renderer, and the capturing view,
    // declared last, is destroyed before the things it reads.
    ProviderHarness h;
    GeneralSceneDescription *space = nullptr;
    Viewport *viewport = nullptr;
    Source source{h.renderer, nullptr};
    Viewport3DSource src;
};

} // namespace

TEST(Viewport3DSource, VisibilityMapsHideTopLevelObjectsWhoseFactorIsZero)
{
    Sheet t;
    auto *layer = t.h.add<DesignLayer>();
    auto *type = t.h.add<ObjectType>();
    auto *department = t.h.add<Department>();
    auto *onLayer = t.rect({0, 0, 10, 10});
    onLayer->designLayerLink().setLink(layer);
    auto *typed = t.rect({20, 0, 10, 10});
    typed->objectTypeLink().setLink(type);
    typed->departmentLink().setLink(department);
    auto *group = t.inSpace<SceneGroup>();
    group->designLayerLink().setLink(layer);
    // The member is linked to its group in both directions and is not added to the container. It
    // has the hidden layer itself, yet the expected sets name the group in its place.
    auto *member = t.h.add<RectangleObject>();
    member->designLayerLink().setLink(layer);
    group->childrenLink().addLink(member);
    member->parentGroupLink().setLink(group);
    auto *free = t.rect({40, 0, 10, 10});

    const QString l = layer->id().toString(), ty = type->id().toString(), d = department->id().toString();
    // The value goes in as raw JSON, so a case can pass a number, a quoted string or a boolean and
    // test how each type is read.
    const auto obj = [](const QString &key, const QString &value) {
        return QStringLiteral("{\"%1\": %2}").arg(key, value);
    };
    struct Case
    {
        const char *name;
        QString layers, types, departments;
        QList<DocumentObject *> hidden;
    };
    // Only numbers of zero or less hide. An object's factor is the product over the maps, so the
    // typed rectangle at 0.5 × 0.5 = 0.25 stays. The last case keys the layer map with an object's
    // own id, which is no layer, so not even that object is hidden.
    const Case cases[] = {
        {"all empty", {}, {}, {}, {}},
        {"layer at 0: its top-level objects, the group for its members", obj(l, "0"), {}, {}, {onLayer, group}},
        {"layer at 0.5", obj(l, "0.5"), {}, {}, {}},
        {"a negative factor hides", obj(l, "-1"), {}, {}, {onLayer, group}},
        {"a string counts 1.0", obj(l, "\"0\""), {}, {}, {}},
        {"a boolean counts 1.0", obj(l, "false"), {}, {}, {}},
        {"an array is an empty map", QStringLiteral("[0]"), {}, {}, {}},
        {"malformed text is an empty map", QStringLiteral("{\"%1\": 0").arg(l), {}, {}, {}},
        {"type 0", {}, obj(ty, "0"), {}, {typed}},
        {"department 0", {}, {}, obj(d, "0"), {typed}},
        {"factors multiply", {}, obj(ty, "0.5"), obj(d, "0.5"), {}},
        {"an id no object uses", obj(free->id().toString(), "0"), {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Setting the three maps in each pass keeps one case from leaking into the next.
        t.viewport->setDesignLayerVisibility(c.layers);
        t.viewport->setObjectTypeVisibility(c.types);
        t.viewport->setDepartmentVisibility(c.departments);
        QSet<UniqueId> expected;
        for (DocumentObject *o : c.hidden)
            expected.insert(o->id());
        // Whole sets are compared, so an object hidden by mistake fails as surely as one that is
        // missing.
        EXPECT_EQ(Viewport3DSource::hiddenByVisibilityMaps(&t.h.doc, t.viewport), expected);
    }
}

TEST(Viewport3DSource, TheCaptureAndThePaperRaysReadTheProjectionAlike)
{
    Sheet t;
    struct Case
    {
        const char *text;
        bool perspective;
    };
    // Letter case is ignored but the word must match whole: a shortened word, a trailing space or
    // no text at all means orthographic. The camera of the capture and the rays of the paper each
    // read the text, and a difference would make picks miss what is drawn.
    for (const Case c : {Case{"perspective", true}, Case{"Perspective", true}, Case{"PERSPECTIVE", true},
                         Case{"orthographic", false}, Case{"", false}, Case{"persp", false},
                         Case{"perspective ", false}}) {
        SCOPED_TRACE(c.text);
        t.set("Projection", QString::fromLatin1(c.text));
        EXPECT_EQ(Viewport3DSource::storedCamera(t.viewport).orthographic, !c.perspective);
        // Perspective rays all leave the eye; orthographic ones run side by side.
        const Viewport::CameraRay a = t.viewport->paperToCameraRay(t.viewport->localToWorld({0, 0}));
        // Two separate paper points are needed, since the origins can differ only between
        // different rays. Points are taken from the viewport to the sheet first, which is what the
        // ray call expects.
        const Viewport::CameraRay b = t.viewport->paperToCameraRay(t.viewport->localToWorld({50, 20}));
        ASSERT_TRUE(a.valid && b.valid);
        const bool sameOrigin = std::abs(a.origin[0] - b.origin[0]) < 1e-6 && std::abs(a.origin[1] - b.origin[1]) < 1e-6
            && std::abs(a.origin[2] - b.origin[2]) < 1e-6;
        EXPECT_EQ(sameOrigin, c.perspective);
    }
}

TEST(Viewport3DSource, TheTagBridgeMapsPointsWhereTheCaptureRecordsThem)
{
    struct Case
    {
        const char *name;
        double yaw;
        double pitch;
    };
    for (const Case c : {Case{"tilted", 30.0, -40.0}, Case{"from the side, turned", -120.0, -15.0},
                         Case{"straight down", 0.0, -90.0}}) {
        SCOPED_TRACE(c.name);
        // Each case has a sheet of its own, so no camera value is carried over.
        Sheet t;
        t.set("Projection", QStringLiteral("perspective"));
        t.set("CameraYaw", c.yaw);
        t.set("CameraPitch", c.pitch);
        t.set("CameraDistance", 1000.0 * kScale);
        auto *r = t.rect({-5, -3, 12, 8});
        const Viewport::ScopeSnapshot s = t.snapshot();
        const Viewport::ScopeRecord *record = t.record(s, r);
        ASSERT_TRUE(record);
        // An empty footprint would let the first of the two loops below pass without comparing
        // anything.
        ASSERT_FALSE(record->footprint.isEmpty());
        QList<QPointF> corners;
        // The rectangle starts at (-5, -3) and is 12 by 8, so its corners lie at x -5 and 7 and y
        // -3 and 5.
        for (const double x : {-5.0, 7.0})
            for (const double y : {-3.0, 5.0}) {
                const std::optional<QPointF> sheet =
                    ViewportTagBridge::projectPoint(t.viewport, {x * kScale, y * kScale, 0.0});
                ASSERT_TRUE(sheet);
                // The bridge answers in sheet coordinates, while footprints are stored in the
                // viewport's own, so the point is brought back before comparing.
                corners.append(t.viewport->worldToLocal(*sheet));
            }
        const auto near = [](const QPointF &p, const QList<QPointF> &among) {
            return std::any_of(among.begin(), among.end(), [&](const QPointF &q) {
                return std::abs(p.x() - q.x()) < 1e-6 && std::abs(p.y() - q.y()) < 1e-6;
            });
        };
        // Neither the starting corner nor the direction of the outline is fixed. Matching each
        // list against the other compares the points without depending on their order.
        for (const QPointF &p : record->footprint)
            EXPECT_TRUE(near(p, corners)) << "recorded at " << p.x() << ", " << p.y();
        for (const QPointF &p : corners)
            EXPECT_TRUE(near(p, record->footprint)) << "tagged at " << p.x() << ", " << p.y();
    }
}

TEST(Viewport3DSource, CaptureDrawsTheCameraWithStraightAlphaAndHidesSwitchedOffLayers)
{
    Sheet t;
    auto *layer = t.h.add<DesignLayer>();
    auto *shown = t.rect({-80, -30, 40, 60});
    // The colour is opaque with blue 0xe0 well above red 0x20, which is what the pixel test
    // further down looks for.
    shown->appearance().fillColor.setValue(int(0xff2080e0u));
    auto *hidden = t.rect({40, -30, 40, 60});
    hidden->appearance().fillColor.setValue(int(0xffe08020u));
    hidden->designLayerLink().setLink(layer);
    t.viewport->setDesignLayerVisibility(QStringLiteral("{\"%1\": 0}").arg(layer->id().toString()));
    // The capture is called directly here, without the snapshot helper that would run the queued
    // updates.
    ProviderHarness::processEvents();

    // A size without area, or a missing viewport, gives a null image and leaves the view out of
    // capture mode.
    for (const QSize size : {QSize(0, 100), QSize(100, 0), QSize(-1, 10)})
        EXPECT_TRUE(t.src.capture(t.viewport, size).isNull()) << size.width() << "x" << size.height();
    EXPECT_TRUE(t.src.capture(nullptr, QSize(200, 100)).isNull());
    EXPECT_FALSE(t.src.view()->captureMode()) << "a refused capture touches nothing";

    const QImage image = t.src.capture(t.viewport, QSize(200, 100));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(200, 100));
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
    // Capture mode has to be off again after a successful capture too.
    EXPECT_FALSE(t.src.view()->captureMode());
    // Paper x is pixel x + 100; the rectangles span the height's middle.
    const QColor blue = image.pixelColor(40, 50);
    EXPECT_EQ(blue.alpha(), 255) << "the shown rectangle";
    EXPECT_GT(blue.blue(), blue.red());
    EXPECT_EQ(image.pixelColor(160, 50).alpha(), 0) << "its layer is switched off";
    EXPECT_EQ(image.pixelColor(100, 10).alpha(), 0) << "nothing drawn: transparent";

    // The hidden set lasts one capture.
    t.viewport->setDesignLayerVisibility(QString());
    // Without the map the same source must show the second rectangle again, so the hiding cannot
    // be a lasting change to the view.
    EXPECT_GT(t.src.capture(t.viewport, QSize(200, 100)).pixelColor(160, 50).alpha(), 200);
}

// A text's picture holds what the capture prints of it (twice over each way
// at most, as small text is painted), not the size the scene on screen
// shows, and the plan's own texture is left as it was.
TEST(Viewport3DSource, CapturedTextsHoldThePixelsTheCapturePrints)
{
    constexpr double kFont = 3048.0; // 12 pt
    Sheet t;
    auto *text = t.inSpace<TextObject>();
    text->setRichText(QStringLiteral("<p>Lighting Device</p>"));
    text->setTextColor(int(0xFF000000u));
    text->setFontSize(0);
    // The box is 10 font sizes wide and starts 5 to the left, which centres it on the camera in x.
    text->setTopLeft({-5.0 * kFont, 0, 0});
    text->setWidth(10 * kFont);
    text->setHeight(1.5 * kFont);
    ProviderHarness::processEvents();
    const Renderable2D *record = nullptr;
    for (const Renderable2D *r : t.h.renderer.records)
        if (r->id == text->id())
            record = r;
    ASSERT_NE(record, nullptr);
    // This is the starting state that the check after the first capture relies on: a texture found
    // there could only have come from the capture.
    ASSERT_TRUE(record->textureImage.isNull()) << "the plan has not drawn";

    // A capture `side` pixels high shows side / 100 device pixels of a paper
    // unit, a hundredth of that of a document unit.
    const auto heldFor = [&](int side) {
        // Twice as wide as high is the viewport's own shape, so the scale depends on the side
        // alone. The byte count covers the textures registered as a whole, which works because
        // this test has a single text.
        EXPECT_FALSE(t.src.capture(t.viewport, QSize(2 * side, side)).isNull());
        return TextQuadTexture::registryBytes();
    };
    // The bytes of the text's box at `over` texels to a printed pixel.
    const auto printedBytes = [&](int side, double over = 2.0) {
        // Texels to a document unit. For side 100 at 2 a pixel, k is 0.02: the box takes 611 by 93
        // texels of 4 bytes, 227292 bytes. At 1 a pixel it takes 306 by 47, 57528 bytes.
        const double k = over * side / (100.0 * kScale);
        return 4.0 * std::ceil(10 * kFont * k + 1) * std::ceil(1.5 * kFont * k + 1);
    };
    const qsizetype small = heldFor(100);
    EXPECT_LE(double(small), printedBytes(100));
    // The tenth of slack allows for differences in rounding at the box's borders.
    EXPECT_GE(double(small), 0.9 * printedBytes(100, 1.0)) << "a texel or more to a printed pixel";
    EXPECT_TRUE(record->textureImage.isNull()) << "the capture painted the plan's texture";
    const qsizetype large = heldFor(300);
    EXPECT_LE(double(large), printedBytes(300));
    // Three times the side means about nine times the texels, so a factor of 4 cannot be reached
    // by keeping the first picture.
    EXPECT_GT(large, 4 * small) << "a finer capture paints the text again";
    // Equal bytes show that the large picture was let go, not kept beside the new one.
    EXPECT_EQ(heldFor(100), small) << "and a coarser one again";
}

TEST(Viewport3DSource, SnapshotWithoutAContainerIsTheEmptyOne)
{
    Sheet t;
    // There is an object that could be recorded, so the empty result comes from the missing
    // container alone.
    t.rect({0, 0, 10, 10});
    t.source.contentContainer = nullptr;
    const Viewport::ScopeSnapshot s = t.snapshot();
    // Version 1 marks the snapshot that was never filled; a filled one carries version 3.
    EXPECT_EQ(s.version, 1);
    EXPECT_TRUE(s.sourceKind.isEmpty());
    EXPECT_TRUE(s.records.isEmpty());
    // The call goes straight to the source because the helper always passes the sheet's viewport.
    EXPECT_EQ(t.src.scopeSnapshot(nullptr).version, 1);
}

TEST(Viewport3DSource, SnapshotRecordsTopLevelObjectsOnTheCropSortedById)
{
    Sheet t;
    t.set("CameraRevision", 7);
    t.set("CropRevision", 3);
    auto *flat = t.rect({0, 0, 10, 10});
    auto *raised = t.rect({20, 0, 10, 10}, 500);
    // The crop ends at x 100 and y 50, and an object up to one unit outside still counts. This one
    // starts half a unit out; the next two start 1.5 units out, to the right and below.
    auto *nearEdge = t.rect({100.5, 0, 10, 10});
    auto *beyond = t.rect({101.5, 0, 10, 10});
    auto *below = t.rect({0, 51.5, 10, 10});
    auto *group = t.inSpace<SceneGroup>();
    auto *inGroup = t.h.add<SceneObject3D>();
    // Mesh corners are in document units: the member covers x -50 to -40 on the paper, well inside
    // the crop, so its absence from the list is due to its group.
    inGroup->setMesh({{-5000, -2000, 0}, {-4000, -2000, 0}, {-4000, -1000, 0}}, {});
    group->childrenLink().addLink(inGroup);
    inGroup->parentGroupLink().setLink(group);
    auto *meshOnly = t.box(-90, 20, 10, 10);
    auto *flatMesh = t.box(-90, -40, 0, 10);
    // It lies on the crop but not in the container, which is enough to leave it out.
    auto *elsewhere = t.h.add<RectangleObject>();
    elsewhere->setCorner1({0, 0, 0});
    elsewhere->setCorner2({5, 5, 0});
    // Twenty more records make it unlikely that an unsorted list passes the order check by chance.
    for (int i = 0; i < 20; ++i)
        t.rect({-60.0 + i, -45, 0.5, 0.5});
    ProviderHarness::processEvents();
    // With their drawn records hidden, these two objects have nothing but their meshes to give a
    // footprint.
    t.showRecords(meshOnly, false);
    t.showRecords(flatMesh, false);

    const Viewport::ScopeSnapshot s = t.snapshot();
    EXPECT_EQ(s.version, 3);
    EXPECT_EQ(s.sourceKind, QStringLiteral("3d"));
    EXPECT_EQ(s.projection, QStringLiteral("orthographic"));
    EXPECT_EQ(s.cameraRevision, 7);
    EXPECT_EQ(s.cropRevision, 3);
    EXPECT_TRUE(std::is_sorted(s.records.begin(), s.records.end(),
                               [](const auto &a, const auto &b) { return a.objectId < b.objectId; }));

    struct Case
    {
        const char *name;
        const DocumentObject *object;
        bool recorded;
    };
    for (const Case c : {Case{"flat", flat, true}, Case{"within a unit of the edge", nearEdge, true},
                         Case{"beyond a unit right", beyond, false}, Case{"beyond a unit below", below, false},
                         Case{"a group member", inGroup, false}, Case{"the group", group, true},
                         Case{"only a mesh", meshOnly, true}, Case{"a mesh without plan width", flatMesh, false},
                         Case{"outside the shown container", elsewhere, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.record(s, c.object) != nullptr, c.recorded);
    }
    // The five are the flat, the raised and the near-edge rectangle, the group and the mesh. The
    // total catches stray records that the table does not ask about.
    EXPECT_EQ(s.records.size(), 5 + 20);

    const Viewport::ScopeRecord *f = t.record(s, flat);
    const Viewport::ScopeRecord *r = t.record(s, raised);
    ASSERT_TRUE(f && r);
    // Under a straight-down orthographic camera height has no effect on the outline, so the top
    // must add no corners.
    EXPECT_EQ(r->footprint.size(), f->footprint.size()) << "straight down, a raised outline's top lies on its foot";
    EXPECT_EQ(f->footprint.size(), 4) << "the corners of its outline";
    EXPECT_EQ(f->featureId, flat->typeName());
    EXPECT_EQ(f->sourceContainerId, t.space->id());
    // For an object that stands directly in the container, owner and instance are the object
    // itself.
    EXPECT_EQ(f->ownerId, flat->id());
    EXPECT_EQ(f->instanceId, flat->id());
    // Footprints are in the viewport's coordinates with the centre at 0, so the rectangle's 0 to
    // 1000 document units come out as 0 to 10.
    for (const QPointF &p : f->footprint) {
        EXPECT_GE(p.x(), -1e-6);
        EXPECT_LE(p.x(), 10 + 1e-6);
        EXPECT_GE(p.y(), -1e-6);
        EXPECT_LE(p.y(), 10 + 1e-6);
    }
    // This is a test of the raw text, so it also fixes which key comes first and that no spaces
    // are written.
    EXPECT_TRUE(f->metadata.startsWith(QStringLiteral("{\"cameraMapping\":\"paperToCameraRay\"")));
    const QJsonObject contributors =
        QJsonDocument::fromJson(f->metadata.toUtf8()).object().value(QStringLiteral("contributors")).toObject();
    const QJsonArray geometry = contributors.value(QStringLiteral("geometry")).toArray();
    // The first entry is read below, so an empty list has to stop the test here.
    ASSERT_FALSE(geometry.isEmpty());
    // The two lists run side by side, one geometry entry to each renderable.
    EXPECT_EQ(contributors.value(QStringLiteral("renderables")).toArray().size(), geometry.size());
    EXPECT_EQ(geometry.first().toObject().value(QStringLiteral("pick")).toString(), QStringLiteral("camera-ray"));
    EXPECT_TRUE(geometry.first().toObject().contains(QStringLiteral("projectedFootprint")));

    const Viewport::ScopeRecord *m = t.record(s, meshOnly);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->featureId, QStringLiteral("SceneObject3D"));
    // From above, the eight corners fall onto each other in pairs and leave four.
    EXPECT_EQ(m->footprint.size(), 4) << "the outline of its box's eight corners, seen from above";
    const Viewport::ScopeRecord *g = t.record(s, group);
    ASSERT_TRUE(g);
    const QJsonObject groupContributors =
        QJsonDocument::fromJson(g->metadata.toUtf8()).object().value(QStringLiteral("contributors")).toObject();
    // The group has no drawing of its own in this test; its record must name the member whose mesh
    // made the footprint.
    EXPECT_TRUE(groupContributors.value(QStringLiteral("renderables")).toArray().contains(inGroup->id().toString()))
        << "the member contributes to its group";
}

// A drawn curve of many thousand vertices on a viewport of the sheet: what
// the viewport keeps of it is its outline at the sheet's print resolution,
// not every vertex twice over (a venue drawing's details made a 3D
// viewport's stored row megabytes long).
TEST(Viewport3DSource, StoredSnapshotHoldsOutlinesAtThePrintResolution)
{
    struct Case
    {
        const char *name;
        double dpi;
        int maxCorners;
    };
    // A circle of radius 20 paper units: 126 units round, a unit a pixel at 254 DPI.
    for (const Case c : {Case{"254 DPI", 254.0, 130}, Case{"127 DPI", 127.0, 66}}) {
        SCOPED_TRACE(c.name);
        Sheet t;
        t.set("DPI", c.dpi);
        auto *curve = t.rect({-20, -20, 40, 40});
        // The provider's own update must be done before the path is replaced below, or it could
        // put the plain rectangle back.
        ProviderHarness::processEvents();
        QPainterPath path;
        constexpr int kVertices = 20000;
        for (int i = 0; i < kVertices; ++i) {
            // The angle stops one step short of a full turn, so the last vertex does not repeat
            // the first; closing the path adds the final edge. Neighbouring vertices are 0.006
            // paper units apart, far below a pixel.
            const double a = 2.0 * M_PI * i / kVertices;
            const QPointF p(20.0 * kScale * std::cos(a), 20.0 * kScale * std::sin(a));
            i == 0 ? path.moveTo(p) : path.lineTo(p);
        }
        path.closeSubpath();
        for (Renderable2D *r : t.h.renderer.records)
            if (r->id == curve->id())
                r->setWorldPath(path);
        const Viewport::ScopeSnapshot s = t.snapshot();
        const Viewport::ScopeRecord *record = t.record(s, curve);
        ASSERT_TRUE(record);
        // Thinning must not go so far that the circle loses its shape.
        EXPECT_GE(record->footprint.size(), 8);
        EXPECT_LE(record->footprint.size(), c.maxCorners);
        const QRectF box = QPolygonF(QVector<QPointF>(record->footprint.cbegin(), record->footprint.cend())).boundingRect();
        // The tolerance is one printed pixel in paper units: 1 at 254 DPI and 2 at 127 DPI.
        EXPECT_NEAR(box.width(), 40.0, 254.0 / c.dpi) << "the outline still spans the curve";
        EXPECT_NEAR(box.height(), 40.0, 254.0 / c.dpi);
        // Setting the snapshot writes it to the viewport's attribute as text, and the length of
        // that text is what the document has to store.
        t.viewport->setScopeSnapshot(s);
        const qsizetype stored =
            t.viewport->attributeByName(QStringLiteral("CompletedScopeSnapshot"))->toVariant().toString().size();
        EXPECT_LT(stored, 40 * 1024) << "the stored snapshot text";
    }
}

TEST(Viewport3DSource, PerspectiveFootprintsFollowTheFieldOfView)
{
    Sheet t;
    t.set("Projection", QStringLiteral("perspective"));
    t.set("CameraDistance", 1000.0 * kScale);
    // At the target's depth the half height of the crop is distance × tan 22.5°.
    const double half = 1000.0 * 0.414213562373095;
    // The rectangle reaches 414.2 paper units from the target, exactly the half height seen at
    // that depth, so its far side must land on the crop's edge at 50.
    auto *atTarget = t.rect({0, 0, half, half});
    // Above the eye: behind it, dropped.
    auto *overhead = t.rect({0, 0, 10, 10});
    // The eye is 1000 × kScale above the target and this object twice as high. Projected without
    // regard to depth, points behind the eye would come out mirrored and could land inside the
    // crop.
    overhead->setLocation({0, 0, 2000 * kScale});
    const Viewport::ScopeSnapshot s = t.snapshot();
    const Viewport::ScopeRecord *r = t.record(s, atTarget);
    ASSERT_TRUE(r);
    double maxY = 0.0;
    for (const QPointF &p : r->footprint)
        maxY = std::max(maxY, p.y());
    EXPECT_NEAR(maxY, 50.0, 1e-6) << "the crop's edge";
    EXPECT_EQ(t.record(s, overhead), nullptr);
}
