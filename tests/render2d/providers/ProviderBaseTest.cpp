/*
 * Checks how document objects become 2D records: their stacking, stroke, fill and visibility,
 * which provider class serves which type, and when records come and go. ProviderHarness supplies a
 * document and a renderer; a test adds an object, changes its properties and reads the resulting
 * Renderable2D through record. Changes to an object or its layer reach the record without an
 * explicit refresh by the test. The route and the phase tracing are static switches, so tests that
 * change them set them again before they end.
 */
#include "ProviderTestSupport.h"

#include "render2d/providers/CategoryVisibility.h"
#include "render2d/providers/PlanOwnership.h"
#include "render2d/providers/SceneObject3DViewProvider.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/Scene.h"
#include "scene/data/document/Symdef.h"
#include "scene/data/document/SortKey.h"
#include "scene/data/drawing/GradientSpec.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "widgets/theme/ThemeManager.h"

#include <QBuffer>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// A rectangle that is ready to be filled. The colour is packed as ARGB, so 0xFF102030 is opaque
// with red 0x10, green 0x20 and blue 0x30, which the fill test looks for after a fallback.
RectangleObject *closedRectangle(ProviderHarness &h)
{
    auto *r = h.add<RectangleObject>();
    r->appearance().isClosed.setValue(true);
    r->appearance().fillColor.setValue(int(0xFF102030u));
    return r;
}

// Encodes a 2 by 2 image in memory, giving the asset store real PNG data without a file on disk.
QByteArray pngBytes(const QColor &colour)
{
    QImage image(2, 2, QImage::Format_RGBA8888);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(ProviderZOrder, ElevationLayerDepartmentAndSortKeyDecideInThatOrder)
{
    struct Case
    {
        double elevation;
        int layerOrder;
        int departmentOrder;
        QString sortKey;
        double expected;
    };
    // The layer order is limited to 0..255 and the department order to 0..127; layer * 128 +
    // department selects a band 2000000 wide. Inside the band, height adds 500000 + 5 * elevation,
    // limited to 0..1000000, and the sort key adds its own share. In the last case the band is 2 *
    // 128 + 3 = 259, so z is 518000000 + 750000 + 500000 = 519250000.
    const Case cases[] = {
        {150000.0, 0, 0, QString(), 1000000.0},
        {-150000.0, 0, 0, QString(), 0.0},
        {0.0, 0, 0, QString(), 500000.0},
        {0.0, 300, 0, QString(), 255 * 128 * 2000000.0 + 500000.0},
        {0.0, -5, 200, QString(), 127 * 2000000.0 + 500000.0},
        {50000.0, 2, 3, QStringLiteral("i"), (2 * 128 + 3) * 2000000.0 + 750000.0 + 1000000.0 / 2.0},
    };
    for (const Case &c : cases) {
        ProviderHarness h;
        auto *layer = static_cast<DesignLayer *>(h.doc.addDesignLayer(QStringLiteral("L")));
        auto *department = static_cast<Department *>(h.doc.addDepartment(QStringLiteral("D")));
        layer->setStackOrder(c.layerOrder);
        department->setStackOrder(c.departmentOrder);
        auto *line = h.add<LineObject>();
        line->designLayerLink().setLink(layer);
        line->departmentLink().setLink(department);
        line->setSortKey(c.sortKey);
        line->setLocation({0.0, 0.0, c.elevation});
        const Renderable2D *r = h.record(line);
        ASSERT_NE(r, nullptr);
        EXPECT_NEAR(r->z, c.expected, 1e-6) << c.elevation << " " << c.layerOrder << " " << c.departmentOrder;
        // The group is the band number alone. Height and sort key stay below the band width in
        // these cases, so 519250000 / 2000000 = 259.6 gives group 259.
        EXPECT_EQ(r->stackingGroup, qint64(std::floor(c.expected / 2000000.0)));
    }
}

// Heights come from files: an undefined or endless one still gives a finite
// z and a stacking group within the integers.
TEST(ProviderZOrder, UndefinedAndEndlessHeightsGiveAFiniteZAndABoundedGroup)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        // An undefined height is treated like height 0 and lands mid-band, while endless and huge
        // ones stop at the band's edges. The comparison is exact, because clamping leaves no
        // rounding error.
        double elevation;
        double expected;
    } heights[] = {{nan, 500000.0}, {inf, 1000000.0}, {-inf, 0.0}, {1e300, 1000000.0}, {-1e300, 0.0}};
    for (const auto &c : heights) {
        ProviderHarness h;
        auto *line = h.add<LineObject>();
        line->setLocation({0.0, 0.0, c.elevation});
        const Renderable2D *r = h.record(line);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->z, c.expected) << c.elevation;
        EXPECT_EQ(r->stackingGroup, 0) << c.elevation;
    }

    // Converting a double beyond the range of qint64 is undefined behaviour in C++, so huge z
    // values stop at 2^52 in either direction. Infinite and undefined ones give group 0 instead.
    // Groups round downwards: 4.5e6 gives 2, and -1.0 gives -1 where truncation would give 0.
    constexpr qint64 farthest = qint64(1) << 52;
    const struct
    {
        double z;
        qint64 group;
    } zs[] = {{nan, 0}, {inf, 0}, {-inf, 0}, {1e300, farthest}, {-1e300, -farthest}, {4.5e6, 2}, {-1.0, -1}};
    for (const auto &c : zs)
        EXPECT_EQ(SceneObject2DViewProvider::stackingGroupForZ(c.z), c.group) << c.z;
}

TEST(ProviderZOrder, HigherLayerWinsOverElevationAndCompositePartsShareTheirCompositesZ)
{
    ProviderHarness h;
    auto *low = static_cast<DesignLayer *>(h.doc.addDesignLayer(QStringLiteral("Low")));
    auto *high = static_cast<DesignLayer *>(h.doc.addDesignLayer(QStringLiteral("High")));
    high->setStackOrder(1);
    auto *a = h.add<LineObject>();
    a->designLayerLink().setLink(low);
    // Heights of 100000 and -100000 are the two ends of the elevation range, so height favours
    // this line as strongly as it can, and the layer still decides.
    a->setLocation({0, 0, 100000});
    auto *b = h.add<LineObject>();
    b->designLayerLink().setLink(high);
    b->setLocation({0, 0, -100000});
    EXPECT_LT(h.record(a)->z, h.record(b)->z);

    auto *device = h.add<LightingDevice>();
    device->designLayerLink().setLink(high);
    device->setLocation({0, 0, 2500});
    // The part gets a lower layer and a lower height than its device on purpose: neither may
    // influence its z.
    auto *inside = h.add<LineObject>();
    device->addChild(inside);
    inside->designLayerLink().setLink(low);
    inside->setLocation({0, 0, -90000});
    EXPECT_DOUBLE_EQ(h.record(inside)->z, SceneObject2DViewProvider::zForSceneObject(device));

    // A change of the layer re-applies z through the category connection.
    high->setStackOrder(7);
    // Without a department the lower part of the band number is 0, so layer order 7 gives 7 * 128
    // = 896.
    EXPECT_EQ(h.record(b)->stackingGroup, 7 * 128);
}

// A fixture hung on a truss shows on top of it whatever layer it is on; so
// does whatever hangs on what hangs, and a cycle from a bad file ends.
TEST(ProviderZOrder, WhatHangsDrawsAboveWhatCarriesItWhateverItsLayer)
{
    ProviderHarness h;
    auto *low = static_cast<DesignLayer *>(h.doc.addDesignLayer(QStringLiteral("Stage")));
    auto *high = static_cast<DesignLayer *>(h.doc.addDesignLayer(QStringLiteral("Rigging")));
    high->setStackOrder(1);
    auto *truss = h.add<LineObject>();
    truss->designLayerLink().setLink(high);
    truss->setLocation({0, 0, 60000});
    auto *clamp = h.add<LineObject>();
    clamp->designLayerLink().setLink(low);
    auto *loose = h.add<LineObject>();
    loose->designLayerLink().setLink(low);
    // Taken before anything is attached. It shows that the layers alone put the clamp below, so
    // the lift seen next comes from the attachment.
    EXPECT_LT(h.record(clamp)->z, h.record(truss)->z) << "a lower layer draws below";

    clamp->attachParentLink().setLink(truss);
    // Even a negative height must not pull the clamp back under its carrier.
    clamp->setLocation({0, 0, -1500});
    EXPECT_GT(h.record(clamp)->z, h.record(truss)->z);
    // A group of its own above the carrier's: inside one group projected
    // drawings are ordered by height, and a truss's top would cover it.
    EXPECT_GT(h.record(clamp)->stackingGroup, h.record(truss)->stackingGroup);
    EXPECT_LT(h.record(loose)->z, h.record(truss)->z) << "only what hangs is lifted";

    // The parts of a hung fixture take its lifted z.
    auto *fixture = h.add<LightingDevice>();
    fixture->designLayerLink().setLink(low);
    fixture->attachParentLink().setLink(truss);
    // The lens has no carrier link of its own. It is a child of the fixture, and the fixture is
    // what hangs on the truss.
    auto *lens = h.add<LineObject>();
    fixture->addChild(lens);
    EXPECT_GT(h.record(lens)->z, h.record(truss)->z);

    // This line has no layer and hangs on something that itself hangs, so its lift has to build on
    // the clamp's lifted z.
    auto *safety = h.add<LineObject>();
    safety->attachParentLink().setLink(clamp);
    EXPECT_GT(h.record(safety)->z, h.record(clamp)->z) << "what hangs on the clamp draws above it";

    // The carrier moved to a higher layer takes what hangs on it along.
    auto *top = static_cast<DesignLayer *>(h.doc.addDesignLayer(QStringLiteral("Top")));
    top->setStackOrder(9);
    truss->designLayerLink().setLink(top);
    // Nothing on the clamp was touched; it has to follow purely because its carrier changed
    // layers.
    EXPECT_GT(h.record(clamp)->z, h.record(truss)->z);

    // Closes a ring: truss hangs on safety, safety on clamp, clamp on truss. A walk up the
    // carriers without a limit would never return.
    truss->attachParentLink().setLink(safety);
    EXPECT_TRUE(std::isfinite(SceneObject2DViewProvider::baseZForSceneObject(truss))) << "a cycle of carriers";
    EXPECT_TRUE(std::isfinite(SceneObject2DViewProvider::baseZForSceneObject(clamp)));
}

TEST(ProviderStroke, WidthStyleAndHighlight)
{
    struct Case
    {
        double width;
        int style;
        bool stroked;
        double px;
        int dash;
    };
    // A width becomes pixels by the factor 96 / 254, so 10 gives 3.78. Thin lines are raised to 1
    // pixel: a width of 1 would be 0.378. Width 0 means no stroke, though the pixel width still
    // reads 1. Dash styles outside the known range, here 7 and -1, become 0.
    const Case cases[] = {
        {0.0, 0, false, 1.0, 0},
        {10.0, 1, true, 3.7795275590551186, 1},
        {1.0, 7, true, 1.0, 0},
        {100.0, 4, true, 37.795275590551186, 4},
        {5.0, -1, true, 1.8897637795275593, 0},
    };
    ProviderHarness h;
    auto *line = h.add<LineObject>();
    for (const Case &c : cases) {
        line->appearance().strokeWidth.setValue(c.width);
        line->appearance().strokeStyle.setValue(c.style);
        const Renderable2D *r = h.record(line);
        EXPECT_EQ(r->hasStroke, c.stroked) << c.width;
        EXPECT_NEAR(r->strokeWidthPx, c.px, 1e-12) << c.width;
        EXPECT_EQ(r->strokeDash, c.dash) << c.style;
    }
    line->appearance().strokeColor.setValue(int(0xFF00FF00u));
    SceneObject2DViewProvider *p = h.flat(line);
    // Highlighting replaces the recorded colour with the theme's text colour but leaves the
    // object's own stroke colour alone, which is why switching it off brings the green back.
    p->setHighlighted(true);
    EXPECT_EQ(h.record(line)->strokeColor, ThemeManager::instance().palette().text);
    EXPECT_NE(h.record(line)->strokeColor, QColor(0, 255, 0));
    p->setHighlighted(false);
    EXPECT_EQ(h.record(line)->strokeColor, QColor(0, 255, 0));
}

TEST(ProviderFill, OpenShapesNeverFillAndEveryFailedTextureOrGradientFallsBackToSolid)
{
    DocumentAssetStore store;
    const QString png = store.importImageData(pngBytes(QColor(200, 10, 10)));
    // The store accepts these bytes and returns an id, so the lookup succeeds and the fallback has
    // to come from the failed image decoding.
    const QString raw = store.importRawData(QByteArrayLiteral("not an image"), QStringLiteral("application/x-test"));
    ASSERT_FALSE(png.isEmpty());
    ASSERT_FALSE(raw.isEmpty());
    GradientSpec twoStops = GradientSpec::makeDefault(Qt::red, Qt::blue);
    // A copy without stops still turns into well-formed JSON, which separates this case from the
    // unparsable one.
    GradientSpec noStops = twoStops;
    noStops.stops.clear();

    struct Case
    {
        const char *name;
        bool closed;
        int fillType;
        QString texture;
        QString gradient;
        bool withStore;
        int expectedKind;
    };
    // Fill type 0 is solid, 1 a texture and 2 a gradient. A usable gradient is expected as
    // FillTexture because it is drawn from a baked image. The open shape carries a perfectly good
    // gradient, so only its openness can explain the missing fill.
    const Case cases[] = {
        {"open gradient", false, 2, QString(), twoStops.toJson(), true, Renderable2D::FillNone},
        {"solid", true, 0, QString(), QString(), true, Renderable2D::FillSolid},
        {"texture without store", true, 1, png, QString(), false, Renderable2D::FillSolid},
        {"texture not an image", true, 1, raw, QString(), true, Renderable2D::FillSolid},
        {"texture unknown id", true, 1, QStringLiteral("nope"), QString(), true, Renderable2D::FillSolid},
        {"texture", true, 1, png, QString(), true, Renderable2D::FillTexture},
        {"gradient without stops", true, 2, QString(), noStops.toJson(), true, Renderable2D::FillSolid},
        {"gradient unparsable", true, 2, QString(), QStringLiteral("{{{"), true, Renderable2D::FillSolid},
        {"gradient", true, 2, QString(), twoStops.toJson(), true, Renderable2D::FillTexture},
    };
    for (const Case &c : cases) {
        // Each case needs its own harness, since the asset store is handed over at construction.
        ProviderHarness h(c.withStore ? &store : nullptr);
        auto *rect = closedRectangle(h);
        rect->appearance().isClosed.setValue(c.closed);
        rect->appearance().fillTextureId.setValue(c.texture);
        rect->appearance().fillGradient.setValue(c.gradient);
        rect->appearance().fillOpacity.setValue(0.4);
        rect->appearance().fillType.setValue(c.fillType);
        const Renderable2D *r = h.record(rect);
        EXPECT_EQ(r->fillKind, c.expectedKind) << c.name;
        // Falling back must keep the object's own colour and opacity, not some default look.
        if (c.expectedKind == Renderable2D::FillSolid) {
            EXPECT_EQ(r->fillColor, QColor(0x10, 0x20, 0x30)) << c.name;
            EXPECT_DOUBLE_EQ(r->fillOpacity, 0.4) << c.name;
        }
        if (c.expectedKind == Renderable2D::FillTexture) {
            EXPECT_FALSE(r->textureImage.isNull()) << c.name;
        }
    }
}

TEST(ProviderFill, GradientStopsAreClampedIntoTheImage)
{
    GradientSpec spec;
    // Both positions lie outside 0..1, which QGradient does not accept. Moved to 0 and 1, they
    // make the image run from pure red to blue.
    spec.stops = {{-0.2, QColor(255, 0, 0)}, {1.5, QColor(0, 0, 255)}};
    const QImage image = SceneObject2DViewProvider::bakeGradientImage(spec);
    ASSERT_EQ(image.size(), QSize(256, 256));
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
    // Linear from the left edge to the right edge at mid height.
    EXPECT_EQ(image.pixelColor(0, 128), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(255, 128).blue(), 255);
    // The last column may keep a trace of red, because a pixel is sampled at its centre and not at
    // the outer edge.
    EXPECT_LT(image.pixelColor(255, 128).red(), 3);
}

TEST(ProviderVisibility, OverridesReplaceTheCategoryOpacity)
{
    ProviderHarness h;
    auto *layer = static_cast<DesignLayer *>(h.doc.addDesignLayer(QStringLiteral("Hidden")));
    layer->setVisibility(0.0);
    auto *line = h.add<LineObject>();
    SceneObject2DViewProvider *p = h.flat(line);
    p->setVisibilityOverride(0.0);
    EXPECT_FALSE(h.record(line)->visible);
    // A negative override means none. The opacity then comes from the category again, and is 1
    // while the line has no layer.
    p->setVisibilityOverride(-1.0);
    EXPECT_TRUE(h.record(line)->visible);
    EXPECT_DOUBLE_EQ(h.record(line)->opacity, 1.0);
    line->designLayerLink().setLink(layer);
    EXPECT_FALSE(h.record(line)->visible);
    // The layer's opacity is still 0 here. The override takes its place and is not multiplied with
    // it, or the line would stay hidden.
    p->setVisibilityOverride(0.5);
    EXPECT_TRUE(h.record(line)->visible);
    EXPECT_DOUBLE_EQ(h.record(line)->opacity, 0.5);
    // The object's own flag ranks above the override, which is still 0.5 at this point.
    line->setVisible(false);
    EXPECT_FALSE(h.record(line)->visible);
}

TEST(ProviderLifecycle, ChangesAreIgnoredWhileTheRendererSuppressesThem)
{
    ProviderHarness h;
    auto *line = h.add<LineObject>();
    line->setEndPoint({100, 0, 0});
    EXPECT_EQ(h.record(line)->worldBounds.width(), 100.0);
    // While this is set, a change alters the object but not its record: the end point moves to 300
    // and the recorded width stays 100. The first change after it is cleared brings the record up
    // to date.
    h.renderer.bulkRenderSuppressed = true;
    line->setEndPoint({300, 0, 0});
    EXPECT_EQ(h.record(line)->worldBounds.width(), 100.0);
    h.renderer.bulkRenderSuppressed = false;
    line->setEndPoint({200, 0, 0});
    EXPECT_EQ(h.record(line)->worldBounds.width(), 200.0);
}

TEST(ProviderLifecycle, NoRecordOutlivesItsObjectThroughDeleteUndoAndRedo)
{
    // The route is static and outlives this harness, so the test selects route 3 again at its end.
    SceneObject3DViewProvider::setRoute(1); // an extra edge record per mesh
    ProviderHarness h;
    // Collects the ids that the living providers account for, extra records included. Comparing
    // this set with the renderer's keys catches leftover records as well as missing ones.
    auto expectedIds = [&h]() {
        QSet<UniqueId> ids;
        for (ViewProvider *p : std::as_const(h.providers)) {
            if (auto *f = qobject_cast<SceneObject2DViewProvider *>(p)) {
                ids.insert(f->objectId());
                for (const UniqueId &extra : f->extraRecordIds())
                    ids.insert(extra);
            }
        }
        return ids;
    };
    auto recordIds = [&h]() {
        QSet<UniqueId> ids;
        for (auto it = h.renderer.records.cbegin(); it != h.renderer.records.cend(); ++it)
            ids.insert(it.key());
        return ids;
    };
    // Adding and deleting are separate transactions, so a single undo later takes back the
    // deletion and leaves the adding alone.
    h.doc.openTransaction(QStringLiteral("Add"));
    auto *line = h.add<LineObject>();
    auto *rect = closedRectangle(h);
    auto *mesh = h.add<SceneObject3D>();
    mesh->setMesh({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}, {});
    h.doc.commitTransaction();
    // Events are processed before records are counted here and after the undo. After the delete
    // and the redo they are not: there the records have to be gone at once.
    h.processEvents();
    const QList<UniqueId> ids = {line->id(), rect->id(), mesh->id()};
    // Four records for three objects: one each for line, rectangle and mesh, plus the mesh's edge
    // record.
    ASSERT_EQ(recordIds().size(), 4);
    EXPECT_EQ(recordIds(), expectedIds());

    h.doc.openTransaction(QStringLiteral("Delete"));
    h.doc.removeObjects(ids);
    h.doc.commitTransaction();
    EXPECT_TRUE(recordIds().isEmpty());
    h.doc.undo();
    h.processEvents();
    EXPECT_EQ(recordIds().size(), 4);
    EXPECT_EQ(recordIds(), expectedIds());
    h.doc.redo();
    EXPECT_TRUE(recordIds().isEmpty());
    SceneObject3DViewProvider::setRoute(3);
}

namespace {

// A line that reports its type name in other letter case.
class ShoutedLine : public LineObject
{
public:
    // Still a LineObject in C++ terms, so a lookup that went by class instead of by name would
    // find a provider for it.
    QString typeName() const override { return QStringLiteral("LINEOBJECT"); }
};

} // namespace

TEST(ProviderTable, TypeNamesChooseTheProviderClass)
{
    ProviderHarness h;
    struct Case
    {
        const char *typeName;
        const char *providerClass; // null: no provider
    };
    const Case cases[] = {
        {"Actor", "VRO::ActorViewProvider"},
        {"LineObject", "VRO::LineViewProvider"},
        {"PolylineObject", "VRO::PolylineViewProvider"},
        {"SplineObject", "VRO::SplineViewProvider"},
        {"ArcObject", "VRO::ArcViewProvider"},
        {"CircleObject", "VRO::CircleViewProvider"},
        {"SphereObject", "VRO::CircleViewProvider"},
        {"EllipseObject", "VRO::EllipseViewProvider"},
        {"RectangleObject", "VRO::RectangleViewProvider"},
        {"PdfObject", "VRO::PdfViewProvider"},
        {"PointObject", "VRO::PointViewProvider"},
        {"ConstructionLineObject", "VRO::ConstructionLineViewProvider"},
        {"HatchObject", "VRO::HatchViewProvider"},
        {"EquipmentObject", "VRO::EquipmentViewProvider"},
        {"AssetInstance", "VRO::AssetInstanceViewProvider"},
        {"SceneObject3D", "VRO::SceneObject3DViewProvider"},
        {"ScaleBar", "VRO::ScaleBarViewProvider"},
        {"SoftGoodsObject", "VRO::SoftGoodsViewProvider"},
        {"HoistObject", "VRO::HoistViewProvider"},
        {"LightingDevice", "VRO::LightingDeviceViewProvider"},
        {"SceneGroup", "VRO::GroupViewProvider"},
        {"ComputedGeometryObject", "VRO::GroupViewProvider"},
        {"RigMemberObject", "VRO::GroupViewProvider"},
        {"StageObject", "VRO::GroupViewProvider"},
        {"LeaderObject", "VRO::GroupViewProvider"},
        {"TextObject", "VRO::TextViewProvider"},
        {"Viewport", "VRO::ViewportViewProvider"},
        {"DimensionLinearObject", "VRO::DimensionViewProvider"},
        {"DimensionAlignedObject", "VRO::DimensionViewProvider"},
        {"DimensionRadiusObject", "VRO::DimensionViewProvider"},
        {"TitleBlock", "VRO::TitleBlockViewProvider"},
        {"TitleBlockInstance", "VRO::TitleBlockInstanceViewProvider"},
        {"ScheduleTable", "VRO::ScheduleTableViewProvider"},
        {"DataTag", "VRO::DataTagViewProvider"},
        {"DataTagInstance", "VRO::DataTagInstanceViewProvider"},
        {"Annotation", "VRO::AnnotationViewProvider"},
        {"DesignLayer", nullptr},
        {"ObjectType", nullptr},
        {"Department", nullptr},
        {"Asset", nullptr},
        {"ProceduralActor", nullptr},
        {"Connection", nullptr},
        {"PaperProperties", nullptr},
        {"ProjectInfo", nullptr},
        {"TitleBlockLayout", nullptr},
        {"Schedule", nullptr},
        {"GeneralSceneDescription", nullptr},
    };
    for (const Case &c : cases) {
        // The document takes ownership of the new object, and the returned pointer is used from
        // there on.
        DocumentObject *o = h.doc.addObject(std::unique_ptr<DocumentObject>(DocumentObjectFactory::create(QLatin1String(c.typeName))));
        ASSERT_NE(o, nullptr) << c.typeName;
        // Makes sure the factory produced the requested type; otherwise the provider check below
        // would be testing another one.
        ASSERT_EQ(o->typeName(), QLatin1String(c.typeName));
        ViewProvider *p = h.provider(o);
        if (!c.providerClass) {
            EXPECT_EQ(p, nullptr) << c.typeName;
            continue;
        }
        ASSERT_NE(p, nullptr) << c.typeName;
        // The name comes from Qt's meta object and includes the namespace. A provider class
        // without its own Q_OBJECT would report its base class here.
        EXPECT_STREQ(p->metaObject()->className(), c.providerClass);
        EXPECT_EQ(p->object(), o);
        // Without a QObject parent nothing deletes the provider automatically, so whoever holds it
        // has to.
        EXPECT_EQ(p->parent(), nullptr);
    }
    EXPECT_EQ(ViewProvider::s_constructionAssetStore, nullptr);
    // Outside any document: a symbol definition, a scene, and a name that
    // differs from a table key only in letter case.
    Symdef symdef;
    EXPECT_EQ(makeViewProvider(&symdef, &h.renderer, nullptr), nullptr);
    Scene scene;
    EXPECT_EQ(makeViewProvider(&scene, &h.renderer, nullptr), nullptr);
    ShoutedLine shouted;
    // The table is searched by typeName, and letter case counts: LINEOBJECT does not find the
    // LineObject entry.
    EXPECT_EQ(makeViewProvider(&shouted, &h.renderer, nullptr), nullptr);
}

TEST(ProviderLifecycle, ThreeDObjectsWhosePlanACompositeDrawsGetNoProvider)
{
    ProviderHarness h;
    auto *pair = h.add<ComputedGeometryObject>();
    auto *mesh = h.add<SceneObject3D>();
    // The composite holds a flat member next to the mesh. The mesh is the one that must get no
    // provider of its own.
    auto *flat = h.add<RectangleObject>();
    pair->addChild(flat);
    pair->addChild(mesh);
    EXPECT_TRUE(compositeOwns2DRep(mesh));
    EXPECT_EQ(makeViewProvider(mesh, &h.renderer, nullptr), nullptr);
    auto *free = h.add<SceneObject3D>();
    EXPECT_FALSE(compositeOwns2DRep(free));
    EXPECT_FALSE(compositeOwns2DRep(nullptr));
    EXPECT_NE(h.provider(free), nullptr);
}

TEST(ProviderLifecycle, PlanOwnershipLooksUpSixteenEnclosingGroups)
{
    // Links both directions, as membership needs the group's child list and the member's parent
    // link.
    const auto join = [](SceneGroup *group, SceneObject *member) {
        group->childrenLink().addLink(member);
        member->parentGroupLink().setLink(group);
    };
    struct Case
    {
        const char *name;
        int plainGroups;   // plain groups of 3D members between the object and the top
        const char *top;   // what encloses the outermost plain group; null: nothing
        bool owned;
    };
    // The search goes up at most sixteen parents. With 15 plain groups the composite is the
    // sixteenth and still counts; with 16 it is the seventeenth, so the mesh is treated as free
    // and gets its own provider. A plain group does not own its members' plan, but one with a 2D
    // member does.
    const Case cases[] = {
        {"loose", 0, nullptr, false},
        {"in a composite", 0, "composite", true},
        {"in a group with a 2D member", 0, "group with 2D", true},
        {"in a plain group only", 1, nullptr, false},
        {"composite as sixteenth ancestor", 15, "composite", true},
        {"composite beyond sixteen ancestors", 16, "composite", false},
        {"under a non-group", 0, "line", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProviderHarness h;
        auto *mesh = h.add<SceneObject3D>();
        // Moves outwards with each pass and ends as the outermost plain group, or stays the mesh
        // itself if there are none.
        SceneObject *inner = mesh;
        for (int i = 0; i < c.plainGroups; ++i) {
            auto *group = h.add<SceneGroup>();
            join(group, inner);
            inner = group;
        }
        const QString top = c.top ? QLatin1String(c.top) : QString();
        if (top == QLatin1String("composite")) {
            h.add<ComputedGeometryObject>()->addChild(inner);
        } else if (top == QLatin1String("group with 2D")) {
            auto *group = h.add<SceneGroup>();
            join(group, inner);
            join(group, h.add<LineObject>());
        } else if (top == QLatin1String("line")) {
            // Only the parent link is set, since a line has no child list to join. A parent that
            // is not a group counts as owning.
            inner->parentGroupLink().setLink(h.add<LineObject>());
        }
        EXPECT_EQ(compositeOwns2DRep(mesh), c.owned);
        // The function returns an unowned pointer, so the smart pointer deletes the provider in
        // the cases where one is made.
        std::unique_ptr<ViewProvider> made(makeViewProvider(mesh, &h.renderer, nullptr));
        EXPECT_EQ(made == nullptr, c.owned);
    }
}

TEST(ProviderLifecycle, TracedRebuildsSumTheirPhasesAndBuildTheSame)
{
    ProviderHarness h;
    auto *line = h.add<LineObject>();
    SceneObject2DViewProvider::s_phaseStats = {};
    // Switched on after the line was added, so its first build is not counted and the two moves
    // below give exactly two calls.
    SceneObject2DViewProvider::s_tracePhases = true;
    line->setEndPoint({10, 0, 0});
    line->setEndPoint({20, 5, 0});
    SceneObject2DViewProvider::s_tracePhases = false;
    const SceneObject2DViewProvider::PhaseStats stats = SceneObject2DViewProvider::s_phaseStats;
    EXPECT_EQ(stats.calls, 2);
    // Only the sum is checked, because a single phase may be too quick to measure above 0.
    EXPECT_GT(stats.doUpdate + stats.zOrder + stats.connections + stats.visibility + stats.indexTouch, 0);
    EXPECT_EQ(h.record(line)->worldBounds, QRectF(0, 0, 20, 5));
    line->setEndPoint({30, 0, 0});
    // With tracing off the third move still rebuilds the record but must leave the statistics as
    // they were.
    EXPECT_EQ(SceneObject2DViewProvider::s_phaseStats.calls, 2);
}
