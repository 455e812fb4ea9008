/*
 * Tests the path from a parsed GDTF file to objects in a drawing: geometry groups and meshes, the
 * lighting device with its symbol and type, the library resource kept in the document, and the
 * cache of parsed files. Input is either a stored fixture file or a part list made by hand, where
 * a part names its parent by index and a reference names its target by name. The builders write
 * into the test's document and put model files into its asset store, so many checks compare object
 * or asset counts before and after a build. The cache tests need no document; they work on one
 * cache shared by the whole process, and so on key prefixes of their own.
 */
#include "ExchangeTestSupport.h"

#include "scene/data/SceneObjectFixtures.h"

#include "exchange/gdtf/GdtfInternal.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "render2d/previews/AssetThumbnail.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/AssetInstance.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace vro_test;
using namespace VRO;
using Fixture = GdtfImporter::GdtfFixture;

namespace {

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function that
// returns a Fixture. A failed parse is therefore reported here, but the calling test goes on with
// whatever was parsed.
Fixture parsed(const char *name)
{
    Fixture f = GdtfImporter::parse(gdtfFixture(name), nullptr, true);
    EXPECT_TRUE(f.ok) << name << f.error.toStdString();
    return f;
}

// Reads with the importer's own helper, the counterpart of the setText calls further down, so the
// tests see attribute text as the importer does.
QString text(const DocumentObject *o, const char *name)
{
    return gdtf_detail::textOf(o, name);
}

// A missing attribute gives an invalid QVariant, which converts to 0 or an empty string. Checks
// against a non-zero number or real text therefore also prove that the attribute exists.
QVariant bag(const DocumentObject *o, const char *name)
{
    const Attribute *a = o->attributeByName(QLatin1String(name));
    return a ? a->toVariant() : QVariant();
}

// Keeps the order of the children link, which the tests rely on when they index into the list. A
// child that is no SceneObject stays in the list as a null pointer, so the size still counts it.
// The group itself must not be null.
QList<SceneObject *> childrenOf(const SceneGroup *g)
{
    QList<SceneObject *> list;
    for (DocumentObject *o : g->childrenLink().linkedObjects())
        list << qobject_cast<SceneObject *>(o);
    return list;
}

// Counts by exact MIME type over the whole store. The store lives as long as the test, so a test
// with several builds has to compare with an earlier count or allow for what those builds stored.
int rawAssets(const DocumentAssetStore &store, const QString &mime)
{
    int n = 0;
    for (const AssetMetadata &m : store.allAssets())
        if (m.mimeType == mime)
            ++n;
    return n;
}

// The parent is an index into the fixture's part list, with -1 for a top-level part, so the order
// in which parts are appended matters. Size, model and transform keep their defaults; a part left
// like this has nothing to draw.
GdtfImporter::GeoPart part(const QString &name, int parent, bool axis = false)
{
    GdtfImporter::GeoPart p;
    p.name = name;
    p.parent = parent;
    p.isAxis = axis;
    return p;
}

// The target is looked up by part name and not by index, so it may stand later in the list or not
// exist at all.
GdtfImporter::GeoPart ref(const QString &name, int parent, const QString &target)
{
    GdtfImporter::GeoPart p = part(name, parent);
    p.isReference = true;
    p.referencedGeometry = target;
    return p;
}

// Googletest makes a new fixture object for each test, so the store starts empty every time and
// absolute asset counts such as 1 can be expected.
class GdtfBuildTest : public VRO::testing::SceneFixture
{
protected:
    DocumentAssetStore store;
};

} // namespace

// A part without children becomes a single mesh object with no group around it. Its offset goes
// into the object's location, while the vertices stay centred on the origin.
TEST_F(GdtfBuildTest, PrimitiveLeafIsAPlacedBox)
{
    const Fixture f = parsed("prim.gdtf");
    const auto parts = GdtfImporter::buildGeometryParts(doc.get(), f, &store, nullptr, nullptr, -1);
    ASSERT_EQ(parts.roots.size(), 1);
    auto *mesh = qobject_cast<SceneObject3D *>(parts.roots[0]);
    ASSERT_NE(mesh, nullptr);
    // Six faces of two triangles with three vertices each: 6 x 2 x 3 = 36, so vertices are not
    // shared between triangles.
    ASSERT_EQ(mesh->meshVertices().size(), 36u);
    // The bounds start inside out, so the first vertex replaces both of them.
    glm::dvec3 lo(1e18), hi(-1e18);
    for (const glm::dvec3 &v : mesh->meshVertices()) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    // The box spans 2000 x 3000 x 1000 units. At 10000 units per metre that is 0.2 x 0.3 x 0.1 m,
    // half of it on either side of the origin.
    VRO::testing::expectVecNear(lo, {-1000, -1500, -500});
    VRO::testing::expectVecNear(hi, {1000, 1500, 500});
    // GDTF (0.5, 0.25, 1.0) m: Y mirrored, 10000 units per metre.
    VRO::testing::expectVecNear(mesh->location(), {5000, -2500, 10000});
    EXPECT_EQ(parts.panJoint, nullptr);
}

// Follows the tree from base to yoke to head. An axis part becomes two nested groups: the outer
// one carries the name and the placement, the inner one, marked with a dot, is the joint that
// holds what turns.
TEST_F(GdtfBuildTest, MovingHeadTreeJointsAndSharedMeshes)
{
    const Fixture f = parsed("head.gdtf");
    // The first build fills this map from model file name to asset id. Handing the same map to a
    // later build is what lets that build find the stored model again.
    QHash<QString, QString> meshMap;
    const auto parts = GdtfImporter::buildGeometryParts(doc.get(), f, &store, &meshMap, nullptr, -1);
    ASSERT_EQ(parts.roots.size(), 1);
    auto *base = qobject_cast<SceneGroup *>(parts.roots[0]);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->label(), "Base");
    const auto baseKids = childrenOf(base);
    // The part's own mesh comes first and its child geometry after it, so index 0 is the mesh and
    // index 1 the yoke.
    ASSERT_EQ(baseKids.size(), 2);
    auto *baseMesh = qobject_cast<SceneObject3D *>(baseKids[0]);
    ASSERT_NE(baseMesh, nullptr);
    // The box's own extents equal the declared ones: no scale.
    VRO::testing::expectVecNear(baseMesh->scale(), {1, 1, 1});
    auto *yoke = qobject_cast<SceneGroup *>(baseKids[1]);
    ASSERT_NE(yoke, nullptr);
    EXPECT_EQ(yoke->label(), "Yoke");
    VRO::testing::expectVecNear(yoke->location(), {0, 0, -2500});
    const auto yokeKids = childrenOf(yoke);
    ASSERT_EQ(yokeKids.size(), 1);
    auto *yokeJoint = qobject_cast<SceneGroup *>(yokeKids[0]);
    ASSERT_NE(yokeJoint, nullptr);
    EXPECT_EQ(yokeJoint->label(), QStringLiteral("Yoke \u25CF"));
    // The pan joint is the inner group and not the placed outer one. Turning the joint leaves the
    // offset of -2500 on the outer group untouched.
    EXPECT_EQ(parts.panJoint, yokeJoint);
    ASSERT_NE(parts.tiltJoint, nullptr);
    EXPECT_EQ(parts.tiltJoint->label(), QStringLiteral("Head \u25CF"));
    const auto headKids = childrenOf(parts.tiltJoint);
    // The head's cylinder hangs below the tilt joint, so it follows the tilt.
    ASSERT_EQ(headKids.size(), 1);
    auto *cylinder = qobject_cast<SceneObject3D *>(headKids[0]);
    ASSERT_NE(cylinder, nullptr);
    EXPECT_EQ(cylinder->meshVertices().size(), 384u);

    // One model asset for the file both parts use; a second build reuses it.
    EXPECT_EQ(meshMap.size(), 1);
    EXPECT_EQ(rawAssets(store, QStringLiteral("model/gltf-binary")), 1);
    EXPECT_EQ(baseMesh->meshAssetId(), meshMap.value(QStringLiteral("base")));
    GdtfImporter::buildGeometryParts(doc.get(), f, &store, &meshMap, nullptr, -1);
    EXPECT_EQ(rawAssets(store, QStringLiteral("model/gltf-binary")), 1);

    // A skipped model file gets no mesh part; its groups are still built.
    const QSet<QString> skip{QStringLiteral("base")};
    // No mesh map is passed here, so the missing mesh comes from the skip set alone. The base now
    // has one child instead of two, and the yoke moves up to index 0.
    const auto skipped = GdtfImporter::buildGeometryParts(doc.get(), f, &store, nullptr, &skip, -1);
    ASSERT_EQ(skipped.roots.size(), 1);
    const auto kids = childrenOf(qobject_cast<SceneGroup *>(skipped.roots[0]));
    ASSERT_EQ(kids.size(), 1);
    EXPECT_EQ(kids[0]->label(), "Yoke");

    // Without a store, model meshes are left out but primitives are made.
    const auto noStore = GdtfImporter::buildGeometryParts(doc.get(), f, nullptr, nullptr, nullptr, -1);
    EXPECT_EQ(qobject_cast<SceneObject3D *>(childrenOf(noStore.tiltJoint)[0])->meshVertices().size(), 384u);
}

// Covers how a model is scaled to its part, how offsets and rotations are carried over, and which
// labels unnamed parts receive.
TEST_F(GdtfBuildTest, ModelFitAndTransforms)
{
    // Zero for L, W and H means the part declares no size, and the importer then guesses the
    // file's unit from the model. With sizes given, the scale is declared size over model size on
    // each axis: 0.4 / 0.2 = 2, 0.6 / 0.3 = 2, 0.1 / 0.1 = 1. A length of 0.201 against 0.2 is
    // only 0.5 % off and leaves the scale at 1.
    struct Case
    {
        const char *what;
        const char *glb;
        double L, W, H;
        glm::dvec3 scale;
    };
    const Case cases[] = {
        {"millimetres guessed", "box_mm.glb", 0, 0, 0, {0.001, 0.001, 0.001}},
        {"centimetres guessed", "box_cm.glb", 0, 0, 0, {0.01, 0.01, 0.01}},
        {"metres kept", "box_m.glb", 0, 0, 0, {1, 1, 1}},
        {"declared within 2 %", "box.glb", 0.201, 0.3, 0.1, {1, 1, 1}},
        {"declared per axis", "box.glb", 0.4, 0.6, 0.1, {2, 2, 1}},
    };
    for (const Case &c : cases) {
        // The rounds give different files the same model name. No mesh map is passed to the build,
        // so a model from an earlier round cannot be taken up by its name.
        Fixture f;
        f.ok = true;
        GdtfImporter::GeoPart p = part(QStringLiteral("P"), -1);
        p.modelFile = QStringLiteral("m");
        p.meshBytes = gdtfFixture(c.glb);
        p.meshFormat = QStringLiteral("glb");
        p.length = c.L;
        p.width = c.W;
        p.height = c.H;
        f.parts << p;
        const auto parts = GdtfImporter::buildGeometryParts(doc.get(), f, &store, nullptr, nullptr, -1);
        ASSERT_EQ(parts.roots.size(), 1) << c.what;
        VRO::testing::expectVecNear(parts.roots[0]->scale(), c.scale, 1e-6);
    }

    // A derived mesh that already holds its part's offset is moved back so
    // the offset is not applied twice; a mesh from the archive is not.
    for (bool converted : {true, false}) {
        Fixture f;
        f.ok = true;
        GdtfImporter::GeoPart p = part(QStringLiteral("P"), -1);
        p.modelFile = QStringLiteral("off");
        p.meshBytes = gdtfFixture("box_offset.glb");
        p.meshFormat = QStringLiteral("glb");
        p.meshConverted = converted;
        p.length = 0.2;
        p.width = 0.3;
        p.height = 0.1;
        // The transform is three rows of four numbers, with the offset at the end of each row:
        // indices 3, 7 and 11. The values (0.5, 0.25, 0.05) m become (5000, -2500, 500) units when
        // they are applied.
        p.local[3] = 0.5;
        p.local[7] = 0.25;
        p.local[11] = 0.05;
        f.parts << p;
        const auto parts = GdtfImporter::buildGeometryParts(doc.get(), f, &store, nullptr, nullptr, -1);
        ASSERT_EQ(parts.roots.size(), 1);
        VRO::testing::expectVecNear(parts.roots[0]->location(),
                                    converted ? glm::dvec3(0, 0, 0) : glm::dvec3(5000, -2500, 500), 1e-3);
    }

    // Diagnostic switches, read at each use.
    {
        Fixture f;
        f.ok = true;
        GdtfImporter::GeoPart p = part(QStringLiteral("P"), -1);
        p.modelFile = QStringLiteral("mm");
        p.meshBytes = gdtfFixture("box_mm.glb");
        p.meshFormat = QStringLiteral("glb");
        // The rows give x' = -y and y' = x, a quarter turn about Z. Without the switch below it
        // would appear as a rotation of -90 degrees.
        p.local = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
        f.parts << p;
        // With both switches on, the millimetre box keeps scale 1 instead of 0.001 and the part's
        // quarter turn is dropped.
        qputenv("VRO_GDTF_RAW_GLB", "1");
        qputenv("VRO_DIAG_NOROT", "1");
        auto parts = GdtfImporter::buildGeometryParts(doc.get(), f, &store, nullptr, nullptr, -1);
        VRO::testing::expectVecNear(parts.roots[0]->scale(), {1, 1, 1});
        VRO::testing::expectVecNear(parts.roots[0]->rotation(), {0, 0, 0});
        // Environment variables belong to the whole process. Left set, they would change the next
        // build here, which expects the guessed scale of 0.001 again, and the builds of later
        // tests.
        qunsetenv("VRO_GDTF_RAW_GLB");
        qunsetenv("VRO_DIAG_NOROT");
        qputenv("VRO_GDTF_MESH_ROT", " Z180 ");
        parts = GdtfImporter::buildGeometryParts(doc.get(), f, &store, nullptr, nullptr, -1);
        qunsetenv("VRO_GDTF_MESH_ROT");
        VRO::testing::expectVecNear(parts.roots[0]->scale(), {0.001, 0.001, 0.001}, 1e-9);
        // The leaf's own rotation is written after the diagnostic one.
        VRO::testing::expectVecNear(parts.roots[0]->rotation(), {0, 0, -M_PI / 2});
    }

    // 90 degrees about GDTF Z becomes -90 degrees: Y is mirrored.
    Fixture f;
    f.ok = true;
    GdtfImporter::GeoPart rotated = part(QString(), -1, true);
    rotated.local = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    // By index: 0 is the turned axis, 1 a plain root, 2 its child, and 3 a reference to a name
    // that no part has. The child makes part 1 a group instead of an empty leaf. The dangling
    // reference makes no object, which leaves two roots.
    f.parts << rotated << part(QString(), -1) << part(QString(), 1) << ref(QString(), -1, QStringLiteral("nothing"));
    const auto parts = GdtfImporter::buildGeometryParts(doc.get(), f, &store, nullptr, nullptr, -1);
    ASSERT_EQ(parts.roots.size(), 2);
    // Parts without a name get a label by kind: Axis for an axis, Geometry for other parts. The
    // joint adds its dot to that fallback label as well.
    EXPECT_EQ(parts.roots[0]->label(), "Axis");
    EXPECT_EQ(childrenOf(qobject_cast<SceneGroup *>(parts.roots[0]))[0]->label(), QStringLiteral("Axis \u25CF"));
    // The rotation sits on the outer group, like the offset, so the joint inside can be turned
    // from its own rest position.
    VRO::testing::expectVecNear(parts.roots[0]->rotation(), {0, 0, -M_PI / 2});
    EXPECT_EQ(parts.roots[1]->label(), "Geometry");
    VRO::testing::expectVecNear(parts.roots[1]->rotation(), {0, 0, 0});
}

// Covers how references are expanded and what bounds the work: cycles must end, and a small file
// must not grow into an endless build. The blocks share one document and one store.
TEST_F(GdtfBuildTest, ReferencesCyclesModesAndFanOut)
{
    {   // Frame with two references to Cell; Loop refers to itself.
        const Fixture f = parsed("refs.gdtf");
        const auto parts = GdtfImporter::buildGeometryParts(doc.get(), f, &store, nullptr, nullptr, -1);
        ASSERT_EQ(parts.roots.size(), 1);
        EXPECT_EQ(parts.roots[0]->label(), "Frame");
        const auto kids = childrenOf(qobject_cast<SceneGroup *>(parts.roots[0]));
        ASSERT_EQ(kids.size(), 3);
        // An expanded reference carries its own name and offset, here -0.3 m, and not those of its
        // target. Two references to one cell can thus stand side by side.
        EXPECT_EQ(kids[1]->label(), "C1");
        VRO::testing::expectVecNear(kids[1]->location(), {-3000, 0, 0});
        const auto c1 = childrenOf(qobject_cast<SceneGroup *>(kids[1]));
        ASSERT_EQ(c1.size(), 2);
        EXPECT_EQ(qobject_cast<SceneObject3D *>(c1[0])->meshVertices().size(), 3072u);
        // Axes inside references are no pan or tilt joints.
        EXPECT_EQ(parts.panJoint, nullptr);
    }
    {   // A -> B -> A through references, reached from C: building ends.
        Fixture f;
        f.ok = true;
        // By index: A is 0 with toB at 1, B is 2 with toA at 3, C is 4 with toA at 5. All three
        // are top-level, but A and B are targets of references and so are not built as roots; C
        // alone remains.
        f.parts << part("A", -1) << ref("toB", 0, "B") << part("B", -1) << ref("toA", 2, "A") << part("C", -1)
                << ref("toA", 4, "A");
        const auto parts = GdtfImporter::buildGeometryParts(doc.get(), f, &store, nullptr, nullptr, -1);
        ASSERT_EQ(parts.roots.size(), 1);
        EXPECT_EQ(parts.roots[0]->label(), "C");
    }
    {   // Modes with their own roots: only the chosen one is built.
        const Fixture f = GdtfImporter::parseDescriptionXml(gdtfFixture("desc_modes.xml"));
        ASSERT_TRUE(f.ok);
        // Modes -1, 0 and 2 build RootA and mode 1 builds RootB. The second root is Shared in each
        // case, so a mode adds its own root without losing the common one.
        for (int mode : {-1, 0, 1, 2}) {
            const auto parts = GdtfImporter::buildGeometryParts(doc.get(), f, &store, nullptr, nullptr, mode);
            ASSERT_EQ(parts.roots.size(), 2) << mode;
            // Leaf parts are placed meshes: RootA at 1 m, RootB at 2 m, Shared at 3 m.
            EXPECT_DOUBLE_EQ(parts.roots[0]->location().x, mode == 1 ? 20000 : 10000) << mode;
            EXPECT_DOUBLE_EQ(parts.roots[1]->location().x, 30000) << mode;
        }
    }
    {   // Thirty levels of ten references each would make 10^30 objects.
        Fixture f;
        f.ok = true;
        for (int level = 0; level < 30; ++level) {
            // Taken before the level's own part is appended, so it is the index of that part and
            // serves as parent for the ten references. The last level points to L30, which does
            // not exist, so the chain ends there.
            const int top = int(f.parts.size());
            f.parts << part(QStringLiteral("L%1").arg(level), -1);
            for (int k = 0; k < 10; ++k)
                f.parts << ref(QStringLiteral("r"), top, QStringLiteral("L%1").arg(level + 1));
        }
        f.parts[0].length = f.parts[0].width = f.parts[0].height = 0.1;
        // The document still holds what the blocks above built, so the limit is checked against
        // the increase and not the total.
        const size_t before = doc->objects().size();
        const auto parts = GdtfImporter::buildGeometryParts(doc.get(), f, &store, nullptr, nullptr, -1);
        EXPECT_EQ(parts.roots.size(), 1);
        EXPECT_LE(doc->objects().size() - before, size_t(GdtfImporter::kMaxBuiltObjects) + 1);
        // Reaching a budget still returns a partial tree. The flag is how a caller learns that
        // geometry is missing from it.
        EXPECT_TRUE(parts.cutShort);
    }
    {   // References that repeat geometries which make nothing: 49 000 groups of
        // 19 000 empty leaves each, close to a billion visits, stop at the visit budget.
        Fixture f;
        f.ok = true;
        f.parts << part("T", -1);
        for (int k = 0; k < 19000; ++k)
            f.parts << part(QString(), 0);
        // The index of M, which follows T and its 19000 leaves. The whole list stays short at 1 +
        // 19000 + 1 + 500 + 1 + 98 = 19601 parts; only the nesting multiplies it, to 98 x 500 x
        // 19000 = 931 million leaf visits. The leaves make no objects, so a limit on objects alone
        // would not end this in time.
        const int middle = int(f.parts.size());
        f.parts << part("M", -1);
        for (int k = 0; k < 500; ++k)
            f.parts << ref(QStringLiteral("r"), middle, QStringLiteral("T"));
        const int root = int(f.parts.size());
        f.parts << part("R", -1);
        for (int k = 0; k < 98; ++k)
            f.parts << ref(QStringLiteral("r"), root, QStringLiteral("M"));
        const auto parts = GdtfImporter::buildGeometryParts(doc.get(), f, &store, nullptr, nullptr, -1);
        ASSERT_EQ(parts.roots.size(), 1);
        EXPECT_EQ(parts.roots[0]->label(), "R");
        EXPECT_TRUE(parts.cutShort);
    }
    {   // 19 999 parts of one group sharing one model: one model asset, every part placed.
        Fixture f;
        f.ok = true;
        f.parts << part("G", -1);
        // Each copy carries the same model name and bytes, with part 0, the group, as parent.
        GdtfImporter::GeoPart shared = part("p", 0);
        shared.modelFile = QStringLiteral("m");
        shared.meshBytes = gdtfFixture("box.glb");
        shared.meshFormat = QStringLiteral("glb");
        for (int k = 0; k < 19999; ++k)
            f.parts << shared;
        // Inside a transaction, as a placement builds it: each added part
        // must not record the whole list of the parts before it.
        doc->openTransaction("place");
        const auto parts = GdtfImporter::buildGeometryParts(doc.get(), f, &store, nullptr, nullptr, -1);
        doc->commitTransaction();
        ASSERT_EQ(parts.roots.size(), 1);
        EXPECT_EQ(childrenOf(qobject_cast<SceneGroup *>(parts.roots[0])).size(), 19999);
        // The store is shared with the blocks above, so a count of 1 also shows that none of them
        // stored a glb model.
        EXPECT_EQ(rawAssets(store, QStringLiteral("model/gltf-binary")), 1);
        // The group and its parts come to 20000 objects, so the budgets have to leave room for at
        // least that many.
        EXPECT_FALSE(parts.cutShort);
    }
    {   // A sound file well inside the budgets is built whole.
        const Fixture f = parsed("refs.gdtf");
        EXPECT_FALSE(GdtfImporter::buildGeometryParts(doc.get(), f, &store, nullptr, nullptr, -1).cutShort);
    }
}

// The type name is manufacturer and long name joined by a space, unless the long name already
// starts with the manufacturer. That comparison minds case, so "maker" is put in front of "Maker
// X". An empty manufacturer adds no leading space.
TEST_F(GdtfBuildTest, FixtureTypeNames)
{
    struct Case
    {
        const char *manufacturer;
        const char *longName;
        const char *type;
    };
    const Case cases[] = {{"M", "M Spot", "M Spot"},
                          {"M", "Spot", "M Spot"},
                          {"maker", "Maker X", "maker Maker X"},
                          {"", "Spot", "Spot"}};
    for (const Case &c : cases) {
        Fixture f;
        f.ok = true;
        f.manufacturer = QString::fromUtf8(c.manufacturer);
        f.name = f.longName = QString::fromUtf8(c.longName);
        const auto r = GdtfLibraryImporter::buildFixtureInDocument(doc.get(), f, QPointF(), &store, true, nullptr,
                                                                   nullptr, -1);
        ASSERT_NE(r.device, nullptr);
        auto *type = qobject_cast<ObjectType *>(r.device->objectTypeLink().linkedObject());
        ASSERT_NE(type, nullptr) << c.type;
        EXPECT_EQ(type->name(), QString::fromUtf8(c.type));
        // The device and the symbol placement, its last child, must point to the same type object.
        EXPECT_EQ(r.device->objectTypeLink().linkedObject(),
                  qobject_cast<AssetInstance *>(childrenOf(r.device).last())->objectTypeLink().linkedObject());
        // The fixture has no parts. The symbol placement is still a child of the device but does
        // not count as a part.
        EXPECT_FALSE(r.hasParts);
    }
}

TEST_F(GdtfBuildTest, DeviceInTheCallersTransactionAndUndo)
{
    const Fixture f = parsed("head.gdtf");
    // Taken before the first build, so the comparison after both undos also covers the symbol and
    // type objects that the first placement added.
    const size_t objectsBefore = doc->objects().size();
    // The builder records into the transaction that is open here, so the whole placement is one
    // undo step under the caller's name.
    doc->openTransaction(QStringLiteral("Place Fixture"));
    const auto r = GdtfLibraryImporter::buildFixtureInDocument(doc.get(), f, QPointF(1500, -200), &store, true,
                                                               nullptr, nullptr, -1);
    doc->commitTransaction();
    ASSERT_NE(r.device, nullptr);
    ASSERT_NE(r.symbolAsset, nullptr);
    EXPECT_TRUE(r.hasParts);
    EXPECT_EQ(doc->undoText(), "Place Fixture");
    LightingDevice *d = r.device;
    EXPECT_EQ(d->label(), "Spot Long");
    VRO::testing::expectVecNear(d->location(), {1500, -200, 0});
    const auto kids = childrenOf(d);
    ASSERT_EQ(kids.size(), 2);
    // The symbol placement is appended after the geometry. Other tests here rely on this order
    // too, with the geometry at index 0 and the placement last.
    auto *placement = qobject_cast<AssetInstance *>(kids.last());
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->symbolAsset().linkedObject(), r.symbolAsset);
    EXPECT_EQ(qobject_cast<SceneGroup *>(d->panJoint().linkedObject())->label(), QStringLiteral("Yoke \u25CF"));
    EXPECT_EQ(qobject_cast<SceneGroup *>(d->tiltJoint().linkedObject())->label(), QStringLiteral("Head \u25CF"));
    // Angles are kept in radians. The factor is pi / 180, so 270 degrees is 4.712 and the beam
    // angle of 0.5236 below is 30 degrees.
    EXPECT_DOUBLE_EQ(d->panMin(), -270 * 0.017453292519943295);
    EXPECT_DOUBLE_EQ(d->panMax(), 4.71238898038469);
    EXPECT_DOUBLE_EQ(d->tiltMin(), -135 * 0.017453292519943295);
    EXPECT_EQ(bag(d, "manufacturer").toString(), "Maker");
    EXPECT_EQ(bag(d, "mode").toString(), "Basic");
    EXPECT_EQ(bag(d, "footprint").toInt(), 3);
    EXPECT_EQ(bag(d, "dmxModes").toStringList(), QStringList({"Basic", "Extended"}));
    EXPECT_DOUBLE_EQ(bag(d, "beamAngle").toDouble(), 0.5235987755982988);
    EXPECT_DOUBLE_EQ(bag(d, "weight").toDouble(), 12.5);
    // The SVG symbol: stroke 5 SVG units became 50 scene units, then a tenth;
    // its rectangle stays a rectangle and its line a line.
    const auto members = r.symbolAsset->childObjects().linkedObjects();
    ASSERT_EQ(members.size(), 2u);
    ASSERT_NE(qobject_cast<RectangleObject *>(members[0]), nullptr);
    ASSERT_NE(qobject_cast<LineObject *>(members[1]), nullptr);
    EXPECT_DOUBLE_EQ(qobject_cast<SceneObject2D *>(members[0])->appearance().strokeWidth.value(), 5.0);
    EXPECT_DOUBLE_EQ(qobject_cast<SceneObject2D *>(members[1])->appearance().strokeWidth.value(), 0.0);
    EXPECT_EQ(text(r.symbolAsset, "EquipmentType"), "Lighting Device");
    // The map from model file to asset id is kept on the symbol asset as JSON text. The second
    // placement gets this symbol and finds the stored model through it.
    const QJsonObject meshMap = QJsonDocument::fromJson(text(r.symbolAsset, "GdtfMeshMap").toUtf8()).object();
    EXPECT_EQ(meshMap.keys(), QStringList({"base"}));

    // Placing the type again with its symbol stores nothing new.
    const int modelsBefore = rawAssets(store, QStringLiteral("model/gltf-binary"));
    doc->openTransaction(QStringLiteral("Place Fixture"));
    // Mode index 1 selects Extended with 5 channels, where -1 above gave the first mode, Basic,
    // with 3.
    const auto again = GdtfLibraryImporter::buildFixtureInDocument(doc.get(), f, QPointF(), &store, true,
                                                                   r.symbolAsset, nullptr, 1);
    doc->commitTransaction();
    ASSERT_NE(again.device, nullptr);
    EXPECT_EQ(rawAssets(store, QStringLiteral("model/gltf-binary")), modelsBefore);
    EXPECT_EQ(bag(again.device, "mode").toString(), "Extended");
    EXPECT_EQ(bag(again.device, "footprint").toInt(), 5);
    VRO::testing::expectVecNear(again.device->location(), {0, 0, 0});

    // Undo takes all of both builds away.
    doc->undo();
    doc->undo();
    EXPECT_EQ(doc->objects().size(), objectsBefore);
}

// The symbol asset can hold text the importer did not write. Unreadable text must count as empty
// and must not stop the placement.
TEST_F(GdtfBuildTest, StoredMapsOnTheSymbolAsset)
{
    const Fixture f = parsed("head.gdtf");
    // newModels is the rise in stored glb models during one placement; baseMesh says whether the
    // base still has its mesh.
    struct Case
    {
        const char *what;
        const char *meshMap;
        const char *deleted;
        int newModels;
        bool baseMesh;
    };
    const Case cases[] = {
        {"map not JSON: read as empty", "not json", "", 1, true},
        {"deleted names: strings only", "", "[\"base\", 3, \"other\"]", 0, false},
        {"deleted text not an array", "", "{\"base\":1}", 1, true},
    };
    for (const Case &c : cases) {
        auto *symbol = doc->addObject<Asset>();
        gdtf_detail::setText(symbol, "GdtfMeshMap", QString::fromUtf8(c.meshMap));
        gdtf_detail::setText(symbol, "GdtfDeletedMeshes", QString::fromUtf8(c.deleted));
        // Models of identical content are in the store by the last round, and still one more is
        // added. Reuse goes by the symbol's mesh map and not by content, and each round starts
        // with a new symbol.
        const int before = rawAssets(store, QStringLiteral("model/gltf-binary"));
        const auto r = GdtfLibraryImporter::buildFixtureInDocument(doc.get(), f, QPointF(), &store, true, symbol,
                                                                   nullptr, -1);
        ASSERT_NE(r.device, nullptr) << c.what;
        EXPECT_EQ(rawAssets(store, QStringLiteral("model/gltf-binary")) - before, c.newModels) << c.what;
        const auto baseKids = childrenOf(qobject_cast<SceneGroup *>(childrenOf(r.device)[0]));
        // With the mesh left out, the first child of the base is the yoke group, so the cast gives
        // null.
        EXPECT_EQ(qobject_cast<SceneObject3D *>(baseKids[0]) != nullptr, c.baseMesh) << c.what;
    }
    // Without a store no geometry is built and no map is written.
    auto *symbol = doc->addObject<Asset>();
    // buildGeometryParts on its own still makes primitives without a store. This path leaves
    // geometry out altogether, so the symbol placement is the device's only child.
    const auto r = GdtfLibraryImporter::buildFixtureInDocument(doc.get(), f, QPointF(), nullptr, true, symbol, nullptr, -1);
    EXPECT_FALSE(r.hasParts);
    EXPECT_EQ(childrenOf(r.device).size(), 1);
    EXPECT_TRUE(text(symbol, "GdtfMeshMap").isEmpty());

    // A chosen mode without footprint takes the largest; none at all writes none.
    Fixture modes;
    modes.ok = true;
    modes.name = modes.longName = QStringLiteral("X");
    // The number is the footprint. Mode 0 is chosen below but holds 0, so the 12 of the other mode
    // is written.
    modes.modes = {{QStringLiteral("a"), 0, {}}, {QStringLiteral("b"), 12, {}}};
    const auto m = GdtfLibraryImporter::buildFixtureInDocument(doc.get(), modes, QPointF(), nullptr, true, nullptr,
                                                               nullptr, 0);
    EXPECT_EQ(bag(m.device, "footprint").toInt(), 12);
}

// A resource is an asset that stands for a GDTF file in the document. It is found by the itemId in
// its OriginRef text, and only while it names an archive. The steps build on each other, so their
// order matters.
TEST_F(GdtfBuildTest, DocumentResources)
{
    const QByteArray head = gdtfFixture("head.gdtf");
    const QString mime = QStringLiteral("application/gdtf");
    Asset *a = GdtfLibraryImporter::ensureDocumentResource(doc.get(), head, QStringLiteral("item-1"), &store, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(doc->undoText(), "Add Fixture to Library");
    Asset *b = GdtfLibraryImporter::ensureDocumentResource(doc.get(), head, QStringLiteral("item-1"), &store, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(rawAssets(store, mime), 1);
    EXPECT_EQ(GdtfLibraryImporter::findDocumentResource(doc.get(), QStringLiteral("item-1")), a);
    EXPECT_EQ(QJsonDocument::fromJson(text(a, "OriginRef").toUtf8()).object().value("kind").toString(), "userlib");

    // Inside an open transaction no own step is recorded.
    doc->openTransaction(QStringLiteral("Outer"));
    // The bytes are the same as before, but without a key there is nothing to match. A new asset
    // and a second archive are the result, so resources are not merged by content.
    Asset *c = GdtfLibraryImporter::ensureDocumentResource(doc.get(), head, QString(), &store, nullptr);
    doc->commitTransaction();
    EXPECT_NE(c, a);
    EXPECT_EQ(doc->undoText(), "Outer");
    EXPECT_EQ(rawAssets(store, mime), 2);

    // Without a store: an asset, but no archive; not found, not placeable.
    Asset *d = GdtfLibraryImporter::ensureDocumentResource(doc.get(), head, QStringLiteral("item-2"), nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(text(d, "GdtfArchiveId").isEmpty());
    EXPECT_EQ(GdtfLibraryImporter::findDocumentResource(doc.get(), QStringLiteral("item-2")), nullptr);
    // A store is passed this time, but the resource names no archive in it, so there is nothing to
    // place.
    EXPECT_EQ(GdtfLibraryImporter::placeFixtureFromResource(doc.get(), d, {0, 0, 0}, &store, nullptr, nullptr, -1),
              nullptr);
    // Bytes that do not parse as a GDTF file give no asset at all.
    EXPECT_EQ(GdtfLibraryImporter::ensureDocumentResource(doc.get(), QByteArray("junk"), "k", &store, nullptr), nullptr);

    // Refiling on change of the key; clearing the archive unfiles.
    doc->openTransaction(QStringLiteral("Edit"));
    gdtf_detail::setText(a, "OriginRef", QStringLiteral("{\"itemId\":\"item-9\",\"kind\":\"userlib\"}"));
    doc->commitTransaction();
    // The lookup follows the edit of the attribute in both directions: the old key stops answering
    // at the same moment as the new one starts.
    EXPECT_EQ(GdtfLibraryImporter::findDocumentResource(doc.get(), QStringLiteral("item-1")), nullptr);
    EXPECT_EQ(GdtfLibraryImporter::findDocumentResource(doc.get(), QStringLiteral("item-9")), a);

    // The fixture comes from the parse cache once cached, and places.
    const auto first = GdtfLibraryImporter::resourceFixture(a, &store, true);
    ASSERT_NE(first, nullptr);
    // Compares the pointers, so the second call must hand out the same cached record and not an
    // equal new parse.
    EXPECT_EQ(GdtfLibraryImporter::resourceFixture(a, &store, true), first);
    doc->openTransaction(QStringLiteral("Place Fixture"));
    LightingDevice *placed = GdtfLibraryImporter::placeFixtureFromResource(doc.get(), a, {1000, 2000, 3500}, &store,
                                                                          nullptr, nullptr, -1);
    doc->commitTransaction();
    ASSERT_NE(placed, nullptr);
    VRO::testing::expectVecNear(placed->location(), {1000, 2000, 3500});

    // Two resources of one key: the one filed last answers; once it is
    // gone, nothing does until the other is refiled.
    Asset *twin = GdtfLibraryImporter::ensureDocumentResource(doc.get(), head, QStringLiteral("twin"), &store, nullptr);
    doc->openTransaction(QStringLiteral("Edit"));
    // From here two assets carry the key twin. A key has one entry, and the edit makes this asset
    // take it over.
    gdtf_detail::setText(a, "OriginRef", QStringLiteral("{\"itemId\":\"twin\"}"));
    doc->commitTransaction();
    EXPECT_EQ(GdtfLibraryImporter::findDocumentResource(doc.get(), QStringLiteral("twin")), a);
    doc->openTransaction(QStringLiteral("Remove"));
    doc->removeObject(a->id());
    doc->commitTransaction();
    // Removing the asset deletes the key's entry. The lookup does not search the document for
    // another asset with the same key.
    EXPECT_EQ(GdtfLibraryImporter::findDocumentResource(doc.get(), QStringLiteral("twin")), nullptr);
    doc->openTransaction(QStringLiteral("Edit"));
    // An edit of an unrelated attribute is enough to file the asset again, since its key and
    // archive are still there.
    gdtf_detail::setText(twin, "Label", QStringLiteral("touched"));
    doc->commitTransaction();
    EXPECT_EQ(GdtfLibraryImporter::findDocumentResource(doc.get(), QStringLiteral("twin")), twin);

    doc->openTransaction(QStringLiteral("Edit"));
    // The key is still in place, but a resource without an archive could not be placed, so it must
    // not be found.
    gdtf_detail::setText(twin, "GdtfArchiveId", QString());
    doc->commitTransaction();
    EXPECT_EQ(GdtfLibraryImporter::findDocumentResource(doc.get(), QStringLiteral("twin")), nullptr);
}

// Shows when a parse is cached. While the meshes are still 3ds, a request without conversion
// parses anew on each call, so the two pointers differ. The converted parse is kept.
TEST_F(GdtfBuildTest, ResourceWithOnly3dsMeshesCachesTheConvertedParse)
{
    Asset *a = GdtfLibraryImporter::ensureDocumentResource(doc.get(), gdtfFixture("head_3ds.gdtf"), QStringLiteral("k3"),
                                                           nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    // A resource built without store: give it an archive of its own.
    const QString id = store.importRawData(gdtfFixture("head_3ds.gdtf"), QStringLiteral("application/gdtf"), "x");
    gdtf_detail::setText(a, "GdtfArchiveId", id);
    const auto raw1 = GdtfLibraryImporter::resourceFixture(a, &store, false);
    const auto raw2 = GdtfLibraryImporter::resourceFixture(a, &store, false);
    ASSERT_NE(raw1, nullptr);
    EXPECT_NE(raw1, raw2);
    EXPECT_EQ(raw1->parts[0].meshFormat, "3ds");
    const auto converted = GdtfLibraryImporter::resourceFixture(a, &store, true);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->parts[0].meshFormat, "glb");
    // Once the converted parse is cached, a request without conversion gets it too. A caller that
    // passes false must therefore be ready for either mesh format.
    EXPECT_EQ(GdtfLibraryImporter::resourceFixture(a, &store, false), converted);
}

// A fixture's own thumbnail drawing, painted by its style sheet's classes as
// exporters write it, becomes a symbol whose tile shows a light body with a
// dark outline, not a black blob.
TEST_F(GdtfBuildTest, AThumbnailPaintedByClassesGivesASymbolTileThatReads)
{
    GdtfImporter::GdtfFixture fixture;
    fixture.longName = QStringLiteral("Class Painted");
    fixture.thumbnailSvg = R"(<?xml version="1.0" encoding="utf-8"?>
<svg version="1.1" xmlns="http://www.w3.org/2000/svg" x="0px" y="0px" viewBox="0 0 100 100">
<style type="text/css">
	.st0{fill-rule:evenodd;clip-rule:evenodd;fill:#CCCCCC;stroke:#1D1D1B;stroke-miterlimit:10;}
	.st1{fill:none;stroke:#1D1D1B;stroke-linecap:round;}
</style>
<path class="st0" d="M10,10 L90,10 L90,90 L10,90 Z"/>
<path class="st1" d="M30,50 L70,50"/>
</svg>)";
    // Only a name and the drawing are set. The symbol is made from the SVG alone and needs no
    // geometry.
    Asset *symbol = gdtf_detail::buildSymbolAsset(doc.get(), fixture);
    ASSERT_NE(symbol, nullptr);
    const QImage tile = renderAssetThumbnail(symbol, 128).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(tile.isNull());
    int black = 0, light = 0, dark = 0, covered = 0;
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x) {
            const QColor c = tile.pixelColor(x, y);
            // Leaves out the background and faint edge pixels, whose colour says little about body
            // or outline.
            if (c.alpha() < 128)
                continue;
            ++covered;
            const int v = qGray(c.rgb());
            // The comparisons add 0 or 1. The body colour #CCCCCC has grey value 204 and falls in
            // the light range. The outline #1D1D1B comes to 28: dark, but not black. Black thus
            // counts areas filled with the default colour because the classes were not applied.
            black += v < 24;
            light += v > 180 && v < 230;
            dark += v < 80;
        }
    ASSERT_GT(covered, 0);
    // For a tile of 128 by 128 this is 4096 pixels: fewer than 1024 may be black, more than 2048
    // must be light and more than 128 dark.
    const int body = tile.width() * tile.height() / 4;
    EXPECT_LT(black, body / 4) << "the tile is mostly black";
    EXPECT_GT(light, body / 2) << "the grey body is not drawn";
    EXPECT_GT(dark, tile.width()) << "the outline is not drawn";
}

// The cache is shared by the process and holds four parses. Each section uses its own key prefix
// and stores enough entries to push out those of the section before.
TEST(GdtfParseCacheTest, LeastRecentlyUsedOfFour)
{
    // The name marks the record, so a later lookup can tell which version of a key it got.
    auto store = [](const QString &key, const char *name) {
        Fixture f;
        f.name = QString::fromUtf8(name);
        return GdtfLibraryImporter::storeParse(key, std::move(f));
    };
    for (const char *k : {"a", "b", "c", "d", "e"})
        store(QStringLiteral("t1:") + k, k);
    EXPECT_EQ(GdtfLibraryImporter::cachedParse("t1:a"), nullptr);
    EXPECT_NE(GdtfLibraryImporter::cachedParse("t1:b"), nullptr);

    for (const char *k : {"a", "b", "c", "d"})
        store(QStringLiteral("t2:") + k, k);
    // This lookup is part of the test: it makes a the most recent entry, so b is the oldest when e
    // arrives and is the one to go.
    ASSERT_NE(GdtfLibraryImporter::cachedParse("t2:a"), nullptr);
    store("t2:e", "e");
    EXPECT_NE(GdtfLibraryImporter::cachedParse("t2:a"), nullptr);
    EXPECT_EQ(GdtfLibraryImporter::cachedParse("t2:b"), nullptr);

    // Replacing keeps the order; the old record lives on with its holder.
    for (const char *k : {"a", "b", "c", "d"})
        store(QStringLiteral("t3:") + k, k);
    const auto old = GdtfLibraryImporter::cachedParse("t3:a");
    // Reading a made it the most recent. Reading the other three puts it back to the oldest place:
    // b, c, d, a becomes a, b, c, d.
    GdtfLibraryImporter::cachedParse("t3:b");
    GdtfLibraryImporter::cachedParse("t3:c");
    GdtfLibraryImporter::cachedParse("t3:d");
    store("t3:a", "A2");
    // Storing under a used key puts a new record in place and does not write into the old one, so
    // a holder's fixture does not change under it.
    EXPECT_EQ(old->name, "a");
    EXPECT_EQ(GdtfLibraryImporter::cachedParse("t3:a")->name, "A2");
    // The lookup just above moved a to the front again, so the others are read once more before e
    // pushes out the oldest.
    GdtfLibraryImporter::cachedParse("t3:b");
    GdtfLibraryImporter::cachedParse("t3:c");
    GdtfLibraryImporter::cachedParse("t3:d");
    store("t3:e", "e");
    EXPECT_EQ(GdtfLibraryImporter::cachedParse("t3:a"), nullptr) << "a kept its old place";
    EXPECT_EQ(GdtfLibraryImporter::cachedParse("never"), nullptr);

    store("userlib:/db|1", "u");
    store("UserLib:/db|2", "U");
    store("doc:x", "d");
    // Drops by the key prefix, with case: UserLib stays. Three entries fit into the four places,
    // so the missing one was dropped and not pushed out.
    GdtfLibraryImporter::dropUserLibraryParses();
    EXPECT_EQ(GdtfLibraryImporter::cachedParse("userlib:/db|1"), nullptr);
    EXPECT_NE(GdtfLibraryImporter::cachedParse("UserLib:/db|2"), nullptr);
    EXPECT_NE(GdtfLibraryImporter::cachedParse("doc:x"), nullptr);
}

// Entries whose key starts with glbsrc: are moved out of the map, and the result is keyed by the
// rest of the key. An entry with no files is removed too but gives no source. The prefix in the
// middle of a key does not count.
TEST(GdtfParseCacheTest, TakeGlbSources)
{
    QHash<QString, QHash<QString, QByteArray>> outputs{
        {"glbsrc:Body", {{"Body", "B"}}},
        {"glbsrc:Head", {{"Head", "H"}}},
        {"glbsrc:Empty", {}},
        {"Body", {{"Body.qml", "q"}}},
        {"x glbsrc:mid", {{"f", "m"}}},
    };
    const auto sources = GdtfLibraryImporter::takeGlbSources(outputs);
    EXPECT_EQ(sources, (QHash<QString, QByteArray>{{"Body", "B"}, {"Head", "H"}}));
    EXPECT_EQ(outputs.keys().size(), 2);
    EXPECT_TRUE(outputs.contains("Body"));
    EXPECT_TRUE(outputs.contains("x glbsrc:mid"));
}

// The time goes in as nanoseconds and comes out as milliseconds with three decimals: 1250000 gives
// 1.250, and 5 rounds to 0.000. An empty item is written as document-resource, and an empty detail
// adds no trailing space.
TEST(GdtfPlacementDiagTest, StageLines)
{
    EXPECT_EQ(gdtf_detail::placementStageLine(QString(), "parse", 1250000, QString()),
              "[placement-diag] item=document-resource stage=parse ms=1.250");
    EXPECT_EQ(gdtf_detail::placementStageLine("k", "archive-read", 5, "bytes=10"),
              "[placement-diag] item=k stage=archive-read ms=0.000 bytes=10");
}

// A placed fixture's "GDTF Definition" names the file's FixtureTypeID; an id
// that is missing, nil or no id at all leaves the row empty, never zeros.
TEST_F(GdtfBuildTest, AFixtureNamesItsFilesFixtureTypeId)
{
    // shown is the expected link id as text, in lower case and without braces or padding; an empty
    // string stands for a null link.
    const struct
    {
        const char *label;
        const char *typeId;
        const char *shown;
    } cases[] = {
        {"as the file writes it", "7601A92D-CC08-47CF-AFD0-2FB55C3A30DA", "7601a92d-cc08-47cf-afd0-2fb55c3a30da"},
        {"in braces, padded", "  {ff00403f-eedc-4e89-8ff2-cd5976365896} ", "ff00403f-eedc-4e89-8ff2-cd5976365896"},
        {"none", "", ""},
        {"the nil id", "00000000-0000-0000-0000-000000000000", ""},
        {"no id at all", "card-1", ""},
        {"cut short", "7601A92D-CC08-47CF", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        Fixture f;
        f.ok = true;
        f.name = f.longName = QStringLiteral("Spot");
        f.fixtureTypeId = QString::fromLatin1(c.typeId);
        const auto r = GdtfLibraryImporter::buildFixtureInDocument(doc.get(), f, QPointF(), nullptr, true, nullptr,
                                                                   nullptr, -1);
        ASSERT_NE(r.device, nullptr);
        const auto *link = dynamic_cast<const AttributeLink *>(r.device->attributeByName(QStringLiteral("gdtfDefinition")));
        // The attribute must exist even when the file gives no usable id. Such a row is empty, not
        // absent.
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->linkedId().isNull() ? QString() : link->linkedId().toString(), QString::fromLatin1(c.shown));
    }
    // Placed from a stored file, as a designer places it.
    Asset *resource = GdtfLibraryImporter::ensureDocumentResource(doc.get(), gdtfFixture("head.gdtf"),
                                                                  QStringLiteral("head"), &store, nullptr);
    ASSERT_NE(resource, nullptr);
    doc->openTransaction(QStringLiteral("Place Fixture"));
    LightingDevice *placed =
        GdtfLibraryImporter::placeFixtureFromResource(doc.get(), resource, {0, 0, 0}, &store, nullptr, nullptr, -1);
    doc->commitTransaction();
    ASSERT_NE(placed, nullptr);
    // Here the id has travelled through the stored archive and its parse instead of being set by
    // hand. It ends in 1, so it is not the nil id and is kept.
    EXPECT_EQ(bag(placed, "gdtfDefinition").toString(), QStringLiteral("00000000-0000-0000-0000-000000000001"));
}
