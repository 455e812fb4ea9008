// Model import end to end: real conversions checked against the model
// library's own command-line tool, the in-process mesh converter, and stored
// models placed as one object or a group of parts in one undo step.
#include "ExchangeTestSupport.h"

#include "mesh/model/AssimpConverter.h"
#include "mesh/model/BalsamCache.h"
#include "mesh/model/GlbMesh.h"
#include "mesh/model/InProcessConverter.h"
#include "mesh/model/Model3DImporter.h"
#include "mesh/model/ModelBounds.h"
#include "mesh/model/MeshAssetTriangles.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <thread>

using namespace VRO;
using namespace vro_test;

namespace {

// Takes model files through conversion, storage and placement, and checks triangles, boxes,
// written files and the resulting document. Source formats become GLB through AssimpConverter,
// InProcessConverter turns GLB into a component with one mesh file per part, and Model3DImporter
// stores the bytes and places one object or a group. The expected face counts and boxes come from
// the assimp command-line tool, which has to be installed. The placement tests each get a fresh
// document and store but share the process-wide BalsamCache, which is cleared around each of them.
QByteArray model(const char *name)
{
    return readFile(QStringLiteral(VRO_TEST_DATA_DIR "/exchange/models/") + QLatin1String(name));
}

// What `assimp info` says of a file: its face count and box.
struct Oracle
{
    // Stays -1 when the tool is missing, fails or prints no face count, so a caller can tell "no
    // answer" from a file with no faces.
    int faces = -1;
    float min[3]{}, max[3]{};
};

Oracle assimpInfo(const char *name)
{
    Oracle o;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("assimp"));
    if (tool.isEmpty())
        return o;
    QProcess p;
    p.start(tool, {QStringLiteral("info"), QStringLiteral(VRO_TEST_DATA_DIR "/exchange/models/") + QLatin1String(name)});
    // Also false when the process could not be started, so both a failed start and a run of more
    // than a minute end in the empty answer.
    if (!p.waitForFinished(60000))
        return o;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpression faces(QStringLiteral("Faces:\\s+(\\d+)"));
    // One pattern serves both lines: group 1 tells which corner it is and groups 2 to 4 hold x, y
    // and z, with signs and exponents allowed.
    const QRegularExpression point(QStringLiteral("(Minimum|Maximum) point\\s+\\(([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+)\\)"));
    if (const auto m = faces.match(out); m.hasMatch())
        o.faces = m.captured(1).toInt();
    for (auto it = point.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        float *into = m.captured(1) == QLatin1String("Minimum") ? o.min : o.max;
        for (int k = 0; k < 3; ++k)
            into[k] = m.captured(2 + k).toFloat();
    }
    return o;
}

TEST(ModelImport, ConversionsToGlbKeepTrianglesAndBoxOfTheSource)
{
    for (const char *name : {"cube.obj", "cube.stl", "cube.ply", "cube.dae", "cube.gltf", "three.glb"}) {
        SCOPED_TRACE(name);
        const Oracle oracle = assimpInfo(name);
        // Must come before the count is used: cast to size_t, the -1 of a missing tool would turn
        // into a huge expected number.
        ASSERT_GT(oracle.faces, 0) << "assimp-utils is installed by scripts/deps.sh";
        const QString format = QString::fromLatin1(name).section(QLatin1Char('.'), -1);
        // 1.0 keeps the source's size; 0.001 is the factor from millimetres to metres, and the
        // triangle count must be the same under both.
        for (const double scale : {1.0, 0.001}) {
            const QByteArray glb = AssimpConverter::toGlb(model(name), format, scale);
            const GlbMeshData mesh = GlbMesh::parse(glb);
            ASSERT_TRUE(mesh.ok) << mesh.error.toStdString();
            EXPECT_EQ(mesh.indices.size() / 3, size_t(oracle.faces));
            for (int k = 0; k < 3; ++k) {
                // The tolerance shrinks with the scale, to 1e-6 at 0.001, so a scaled model is
                // judged as strictly as an unscaled one. A fixed 1e-3 would hide errors as large
                // as a whole source unit.
                EXPECT_NEAR(mesh.boundsMin[k], oracle.min[k] * scale, 1e-3 * scale);
                EXPECT_NEAR(mesh.boundsMax[k], oracle.max[k] * scale, 1e-3 * scale);
            }
            // The accessor limits we measure by agree with the triangles.
            const ModelAabb box = ModelBounds::compute(glb, QStringLiteral("glb"));
            ASSERT_TRUE(box.valid);
            // Compares the width in x, which ties the accessor limits to the tool's box through a
            // second reader of the same GLB.
            EXPECT_NEAR(box.max[0] - box.min[0], (oracle.max[0] - oracle.min[0]) * scale, 1e-3 * scale);
        }
    }
}

// An empty result is how toGlb reports a refusal. The rows run from a well-formed scene with
// nothing to draw, through vertices that form no face, to bytes that can't be read as a model.
TEST(ModelImport, ScenesWithoutMeshesAreRefused)
{
    // A Collada scene of one camera and nothing to draw.
    const QByteArray dae = R"(<?xml version="1.0"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<library_cameras><camera id="c"><optics><technique_common><perspective><yfov>45</yfov><znear>1</znear><zfar>100</zfar></perspective></technique_common></optics></camera></library_cameras>
<library_visual_scenes><visual_scene id="s"><node id="n"><instance_camera url="#c"/></node></visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#s"/></scene></COLLADA>)";
    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *format;
    };
    const Case cases[] = {
        {"camera only", dae, "dae"},
        {"empty", QByteArray(), "obj"},
        {"OBJ without faces", "v 0 0 0\n", "obj"},
        {"not a model", QByteArray(3000, 'j'), "fbx"},
        {"cut Collada", model("cube.dae").left(900), "dae"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(AssimpConverter::toGlb(c.bytes, QString::fromLatin1(c.format), 1.0).isEmpty());
    }
}

TEST(ModelImport, TheInProcessConverterWritesAComponentAndItsPartMeshes)
{
    QTemporaryDir dir;
    // None of these folders exists yet, so the converter has to create the whole path.
    const QString out = dir.path() + QStringLiteral("/deep/er/out");
    // The format comes with a dot and in capitals on purpose; the copy of the source must still be
    // named source.glb.
    const InProcessConverter::Result r = InProcessConverter::convert(model("three.glb"), QStringLiteral(".GLB"), out);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/source.glb")));
    EXPECT_TRUE(r.qmlPath.endsWith(QLatin1String(".qml")));
    EXPECT_TRUE(QFileInfo(r.qmlPath).isAbsolute());
    // Paths are relative to the output folder, and the comparison fixes their order too, which the
    // placement tests rely on when they match parts to labels.
    ASSERT_EQ(r.meshFiles, QStringList({"meshes/base.mesh", "meshes/lamp.mesh", "meshes/post.mesh"}));
    for (const QString &part : r.meshFiles) {
        QString error;
        // The loader returns triangle corners, three per triangle, so 36 corners are the 12
        // triangles of a box.
        EXPECT_EQ(MeshAssetTriangles::loadMeshFile(out + QLatin1Char('/') + part, &error).size(), 36u)
            << error.toStdString();
    }
    // The cube as OBJ, converted to GLB first as import does.
    const InProcessConverter::Result cube = InProcessConverter::convert(
        AssimpConverter::toGlb(model("cube.obj"), QStringLiteral("obj"), 1.0), QString(), dir.path() + "/cube");
    ASSERT_TRUE(cube.ok) << cube.error.toStdString();
    ASSERT_EQ(cube.meshFiles.size(), 1);
    EXPECT_EQ(MeshAssetTriangles::loadMeshFile(dir.path() + "/cube/" + cube.meshFiles[0]).size(),
              size_t(assimpInfo("cube.obj").faces) * 3);

    // A plain file now stands where the "folder below a file" row needs a directory, so creating
    // file/sub must fail whatever the user's rights are.
    QFile blocker(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString folder;
        QString error; // its start
    };
    // Errors are compared by their beginning, because some go on with details that differ from
    // case to case. The glTF row is refused for the file it names, although its bytes are handed
    // over as "glb".
    const Case cases[] = {
        {"no bytes", QByteArray(), dir.path() + "/e", QStringLiteral("empty model bytes")},
        {"folder below a file", model("three.glb"), dir.path() + "/file/sub",
         QStringLiteral("could not create output dir %1/file/sub").arg(dir.path())},
        {"not a model", QByteArray(3000, 'j'), dir.path() + "/j", QStringLiteral("in-process convert failed: ")},
        {"damaged GLB", model("three.glb").left(200), dir.path() + "/d", QStringLiteral("model refused")},
        {"glTF naming a file outside", R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":4,"uri":"/etc/passwd"}]})",
         dir.path() + "/u", QStringLiteral("model refused: it names files outside the model")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const InProcessConverter::Result bad = InProcessConverter::convert(c.bytes, QStringLiteral("glb"), c.folder);
        EXPECT_FALSE(bad.ok);
        EXPECT_TRUE(bad.error.startsWith(c.error)) << bad.error.toStdString();
        // A failed conversion must not offer mesh files, or a caller could go on to load parts
        // that were not written.
        EXPECT_TRUE(bad.meshFiles.isEmpty());
    }
}

TEST(ModelImport, ConvertersRunFromSeveralThreadsAtOnce)
{
    QTemporaryDir dir;
    const QByteArray three = model("three.glb"), cube = model("cube.obj");
    std::vector<std::thread> threads;
    // Threads add to these counters at the same time, so they are atomic; the expectations wait
    // until all threads have ended.
    std::atomic<int> converted{0}, glbs{0};
    // Each of the six threads runs both converters once, which makes six successes on either
    // counter. The input bytes are shared and only read, while every thread writes to a folder of
    // its own, t0 to t5.
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            if (!AssimpConverter::toGlb(cube, QStringLiteral("obj"), 0.001).isEmpty())
                ++glbs;
            if (InProcessConverter::convert(three, QStringLiteral("glb"), dir.path() + "/t" + QString::number(t)).ok)
                ++converted;
        });
    // Joining has to come before the counters are read and before the vector goes away, as
    // destroying a thread that is still joinable ends the program.
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(glbs.load(), 6);
    EXPECT_EQ(converted.load(), 6);
}

// --- placement ---------------------------------------------------------------

class ModelPlacement : public ::testing::Test
{
protected:
    // The cache is a single instance for the whole process, so a conversion left by one test could
    // otherwise answer the request of the next and change whether parts are found.
    void SetUp() override { BalsamCache::instance().clear(); }
    void TearDown() override { BalsamCache::instance().clear(); }

    // Picks out the placed objects and groups, so whatever else the document holds does not
    // disturb the counts. The pointers are borrowed from the document and must not be kept across
    // an undo.
    std::vector<DocumentObject *> objects() const
    {
        std::vector<DocumentObject *> out;
        for (const auto &o : document.objects())
            if (dynamic_cast<SceneObject3D *>(o.get()) || dynamic_cast<SceneGroup *>(o.get()))
                out.push_back(o.get());
        return out;
    }

    // A missing attribute and one of another type both read as an empty string, so an empty result
    // doesn't tell whether the attribute exists.
    static QString text(DocumentObject *o, const char *name)
    {
        auto *a = dynamic_cast<AttributeString *>(o->attributeByName(QLatin1String(name)));
        return a ? a->value() : QString();
    }
    // A missing attribute reads as (-1, -1, -1), which keeps it apart from a stored zero.
    static glm::dvec3 vec(DocumentObject *o, const char *name)
    {
        auto *a = dynamic_cast<AttributeVector *>(o->attributeByName(QLatin1String(name)));
        return a ? a->value() : glm::dvec3(-1);
    }

    Document document;
    DocumentAssetStore store;
};

TEST_F(ModelPlacement, AModelOfThreePartsBecomesAGroupInOneUndoStep)
{
    // At unit scale 1 the GLB is stored as it came; at 0.01 it is converted
    // to metres first, its three materials keeping three parts.
    for (const double scale : {1.0, 0.01}) {
        SCOPED_TRACE(scale);
        const Model3DImporter::Result r = Model3DImporter::importModel(&document, &store, model("three.glb"), "GLB",
                                                                       QPointF(100, 200), QString(), scale);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // The group itself and its three parts.
        ASSERT_EQ(r.objects.size(), 4);
        auto *group = dynamic_cast<SceneGroup *>(r.root);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(r.objects[0], r.root);
        EXPECT_EQ(group->label(), QStringLiteral("3D Model"));
        // The unit scale must not turn up as the group's own scale; it is already contained in the
        // stored metres or, at 1, has nothing to change.
        EXPECT_EQ(group->scale(), glm::dvec3(1, 1, 1));
        // Both sides are truth values: the stored bytes must equal the source at scale 1 and must
        // differ from it at 0.01.
        EXPECT_EQ(store.asset<ImageAsset>(r.assetId)->data == model("three.glb"), scale == 1.0);
        EXPECT_EQ(Model3DImporter::storedModelFormat(&store, r.assetId), QStringLiteral("glb"));
        const QStringList labels = {"base", "lamp", "post"};
        // The root takes index 0 of the result, so part i is found at i + 1, while among the
        // group's children it is found at i.
        for (int i = 0; i < 3; ++i) {
            auto *part = dynamic_cast<SceneObject3D *>(r.objects[i + 1]);
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(part->label(), labels[i]);
            EXPECT_EQ(text(part, "MeshPartKey"), QStringLiteral("meshes/%1.mesh").arg(labels[i]));
            EXPECT_EQ(text(part, "MeshFormat"), QStringLiteral("glb"));
            EXPECT_EQ(part->meshAssetId(), r.assetId);
            // Membership is recorded on both sides, in the part's parent link and in the group's
            // child list, and the two have to agree.
            EXPECT_EQ(part->parentGroupLink().linkedObject(), group);
            EXPECT_EQ(group->childrenLink().linkedObjects().at(size_t(i)), part);
        }
        // Centre (2500, 500, 500) model units: plan x and y from model x
        // and z; its base, model y 0, stands on the floor.
        const double w = scale * 10000.0;
        const glm::dvec3 at = group->location();
        EXPECT_NEAR(at.x, 100 - 2500 * w, 1e-6 * w);
        EXPECT_NEAR(at.y, 200 - 500 * w, 1e-6 * w);
        EXPECT_NEAR(at.z, 0.0, 1e-6 * w);
        EXPECT_EQ(objects().size(), 4u);
        // One undo must take back the group and all its parts. It also leaves the document empty
        // for the second scale, which counts four objects again.
        document.undo();
        EXPECT_TRUE(objects().empty());
    }
}

TEST_F(ModelPlacement, AnObjCubeInMillimetresIsStoredInMetresAndPlacedAtItsSize)
{
    const Model3DImporter::UnitGuess guess = Model3DImporter::detectUnits(model("cube.obj"), "obj");
    // OBJ has no unit of its own, so the guess has to say that it is an assumption.
    EXPECT_EQ(guess.source, QStringLiteral("assumed for OBJ"));
    // The scale is passed explicitly here and does not depend on the guess above.
    const Model3DImporter::Result r = Model3DImporter::importModel(&document, &store, model("cube.obj"), "OBJ",
                                                                   QPointF(5000, 7000), QStringLiteral("Cube"), 0.001);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.objects.size(), 1);
    auto *cube = dynamic_cast<SceneObject3D *>(r.root);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->label(), QStringLiteral("Cube"));
    EXPECT_EQ(text(cube, "MeshFormat"), QStringLiteral("glb"));
    // A model of a single mesh is placed as one object with no part key, since there is no part to
    // pick out.
    EXPECT_TRUE(text(cube, "MeshPartKey").isEmpty());
    EXPECT_EQ(cube->scale(), glm::dvec3(1, 1, 1));
    // Although OBJ came in, the store must hold the converted GLB, and its type must say so.
    EXPECT_EQ(store.metadata(r.assetId).mimeType, QStringLiteral("model/gltf-binary"));
    const GlbMeshData stored = GlbMesh::parse(store.asset<ImageAsset>(r.assetId)->data);
    ASSERT_TRUE(stored.ok);
    // The stored cube is 1 metre wide, so with the factor 0.001 the source measures 1000 units.
    EXPECT_NEAR(stored.boundsMax.x() - stored.boundsMin.x(), 1.0, 1e-6);
    const glm::dvec3 lo = vec(cube, "MeshLocalMin"), hi = vec(cube, "MeshLocalMax");
    // 1 metre is 10000 document units; the local box is kept in those units, not in metres.
    EXPECT_NEAR(hi.x - lo.x, 10000, 1e-2);
    EXPECT_NEAR(hi.y - lo.y, 10000, 1e-2);
    EXPECT_NEAR(cube->location().x, 5000, 1e-6);
    EXPECT_NEAR(cube->location().y, 7000, 1e-6);
    // The cube is centred on its own origin; placed, it stands on the floor.
    EXPECT_NEAR(cube->location().z + lo.z, 0.0, 1e-2);
    EXPECT_NEAR(cube->location().z + hi.z, 10000, 1e-2);
}

TEST_F(ModelPlacement, TheBoxCentresTheModelOnThePointAndStandsItOnTheFloor)
{
    // A box from (-1, 0, -2) to (1, 2, 2) metres in accessor limits.
    QByteArray bin;
    // Nine floats make 36 bytes, the length written in the JSON and already a multiple of four, so
    // this chunk needs no padding.
    for (const float f : {-1.f, 0.f, -2.f, 1.f, 2.f, 2.f, 1.f, 0.f, -2.f})
        bin.append(reinterpret_cast<const char *>(&f), 4);
    // Only the limits differ between the rows; the vertices stay the same. In the "one point" row
    // the two disagree, and the expected place follows the limits.
    auto glbOf = [&bin](const char *limits) {
        QByteArray json = QByteArray(R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)")
                          + R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"accessors":[{"bufferView":0,)"
                          + R"("componentType":5126,"count":3,"type":"VEC3",)" + limits
                          + R"(}],"bufferViews":[{"buffer":0,"byteLength":36}],"buffers":[{"byteLength":36}]})";
        while (json.size() % 4)
            json.append(' ');
        QByteArray out("glTF");
        auto le = [&out](quint32 v) { out.append(reinterpret_cast<const char *>(&v), 4); };
        le(2);
        // 28 is the 12-byte file header plus two chunk headers of 8 bytes; json.size() has to be
        // taken after the padding above.
        le(quint32(28 + json.size() + bin.size()));
        le(quint32(json.size()));
        le(0x4E4F534A);
        out += json;
        le(quint32(bin.size()));
        le(0x004E4942);
        return out + bin;
    };
    struct Case
    {
        const char *what;
        QByteArray bytes;
        glm::dvec3 location;
        bool localBox;
    };
    // The box is centred on 0 in model x and z with its base at 0, so it lands on the point
    // itself. The single point (1, 1, 1) is 10000 units off on each axis: 5000 - 10000 = -5000,
    // 7000 - 10000 = -3000 and 0 - 10000 = -10000.
    const Case cases[] = {
        {"box", glbOf(R"("min":[-1,0,-2],"max":[1,2,2])"), {5000, 7000, 0}, true},
        {"one point", glbOf(R"("min":[1,1,1],"max":[1,1,1])"), {-5000, -3000, -10000}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = Model3DImporter::ingestModel(&store, c.bytes, "glb", QString());
        // The format is left empty, so placement has to manage without being told what the stored
        // bytes are.
        const Model3DImporter::Result r =
            Model3DImporter::placeStoredModel(&document, &store, id, QString(), QPointF(5000, 7000), QString(), 1.0);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.objects.size(), 1);
        EXPECT_EQ(dynamic_cast<SceneObject *>(r.root)->location(), c.location);
        if (c.localBox) {
            // Model y becomes the height and model z the plan's y: (-1, 0, -2) turns into (-10000,
            // -20000, 0), and (1, 2, 2) into (10000, 20000, 20000).
            EXPECT_EQ(vec(r.root, "MeshLocalMin"), glm::dvec3(-10000, -20000, 0));
            EXPECT_EQ(vec(r.root, "MeshLocalMax"), glm::dvec3(10000, 20000, 20000));
        } else {
            // A box without extent shows as two equal corners, or as two missing attributes, which
            // vec reads alike.
            EXPECT_EQ(vec(r.root, "MeshLocalMin"), vec(r.root, "MeshLocalMax"));
        }
    }
}

TEST_F(ModelPlacement, APlacementDuringABackgroundConversionMakesOneObject)
{
    const QByteArray bytes = model("three.glb");
    const QString id = Model3DImporter::ingestModel(&store, bytes, "glb", QString());
    BalsamCache &cache = BalsamCache::instance();
    // The request must still be pending, or the placement below would not overlap a conversion.
    // The lambda holds its own copy of the bytes, so it can be called at any later time.
    ASSERT_EQ(cache.request(id, QStringLiteral("glb"), [bytes] { return bytes; }), BalsamCache::Pending);
    const Model3DImporter::Result r =
        Model3DImporter::placeStoredModel(&document, &store, id, "glb", QPointF(), QStringLiteral("Rig"), 1.0);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.objects.size(), 1);
    // With no parts known yet, the one object stands for the whole model, which the empty part key
    // shows.
    EXPECT_TRUE(text(r.root, "MeshPartKey").isEmpty());
    EXPECT_EQ(r.root->label(), QStringLiteral("Rig"));
    // Once converted, the next placement has the parts.
    ASSERT_TRUE(test::waitUntil([&cache] { return !cache.hasPending(); }, 60000));
    // The new placement gives a group and three parts; the count is of this result, not of the
    // document, which still holds the first object.
    EXPECT_EQ(Model3DImporter::placeStoredModel(&document, &store, id, "glb", QPointF(), QString(), 1.0).objects.size(),
              4);
}

TEST_F(ModelPlacement, FailuresLeaveTheDocumentUnchanged)
{
    const QString id = Model3DImporter::ingestModel(&store, model("three.glb"), "glb", QString());
    struct Case
    {
        const char *what;
        Document *document;
        DocumentAssetStore *store;
        QString assetId;
        const char *error;
    };
    // Each row takes away one thing and keeps the others usable, so the expected message belongs
    // to that one check.
    const Case cases[] = {
        {"no document", nullptr, &store, id, "No document"},
        {"no store", &document, nullptr, id, "No asset store"},
        {"no asset", &document, &store, QString(), "No model asset"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = Model3DImporter::placeStoredModel(c.document, c.store, c.assetId, "glb", {}, {}, 1.0);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, QLatin1String(c.error));
        EXPECT_EQ(r.root, nullptr);
    }
    EXPECT_EQ(Model3DImporter::importModel(&document, &store, QByteArray(), "obj", {}, {}, 1.0).error,
              QStringLiteral("Empty model data"));
    // The bytes are no valid OBJ either, so this message shows that the missing document is
    // noticed before the model is read.
    EXPECT_EQ(Model3DImporter::importModel(nullptr, &store, "x", "obj", {}, {}, 1.0).error,
              QStringLiteral("No document"));
    EXPECT_TRUE(objects().empty());
    // Not even an empty undo step may be left behind, or the user would have an undo that changes
    // nothing.
    EXPECT_FALSE(document.canUndo());

    // A stored model that is no glTF has no stored model format, and a model
    // that converts neither on import nor for the view is no import at all.
    const QString fbx = Model3DImporter::ingestModel(&store, "not an fbx", "fbx", QString());
    const QString gltf = Model3DImporter::ingestModel(&store, "{}", "gltf", QString());
    EXPECT_EQ(Model3DImporter::storedModelFormat(&store, fbx), QString());
    // "{}" holds no model, yet its format is reported: the answer tells the kind of the stored
    // asset, not whether it can be drawn.
    EXPECT_EQ(Model3DImporter::storedModelFormat(&store, gltf), QStringLiteral("gltf"));
    EXPECT_EQ(Model3DImporter::storedModelFormat(&store, QStringLiteral("unknown")), QString());
    EXPECT_EQ(Model3DImporter::storedModelFormat(nullptr, id), QString());
    // Counted after the assets stored above, so the comparison below covers the failed import
    // alone and shows that its bytes are not left in the store.
    const qsizetype stored = store.allAssets().size();
    const auto unread = Model3DImporter::importModel(&document, &store, QByteArray(3000, 'j'), "FBX", {},
                                                     QStringLiteral("junk"), 0.01);
    EXPECT_FALSE(unread.ok);
    // The message repeats the label and the format as the caller wrote them, capitals included.
    EXPECT_EQ(unread.error, QStringLiteral("Could not import junk (FBX): it could not be read; it may be damaged, cut "
                                           "short or not a model of its kind."));
    EXPECT_EQ(unread.root, nullptr);
    EXPECT_EQ(store.allAssets().size(), stored);
    EXPECT_TRUE(objects().empty());
}

} // namespace
