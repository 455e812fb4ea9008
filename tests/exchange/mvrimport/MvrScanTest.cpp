// The two scans of MVR import: fixture types and geometry, read from
// archives built in memory, with damaged and hostile contents.

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/mvr/MvrXmlReader.h"
#include "mesh/model/GltfCompliance.h"
#include "tests/exchange/mvrimport/MvrImportTestSupport.h"

#include <QCryptographicHash>

using namespace VRO;
using namespace vro_test;

namespace {

// The spec text is stored exactly as given, neither trimmed nor completed, so a test can hand the
// resolver blanks, padded names and names without ".gdtf". The object's own name follows from the
// id: id 4 gives "F4".
MvrObject fixtureNaming(int id, const QString &spec)
{
    MvrObject o = mvrObject(MvrObject::Fixture, id, QStringLiteral("F%1").arg(id));
    o.gdtfSpec = spec;
    return o;
}

// Puts the objects into a single layer with a fixed UUID and name. The vector is taken by value
// and moved on, so callers can pass a braced list or a vector they built. Nesting is left to the
// children of the objects handed in.
MvrScene sceneOf(std::vector<MvrObject> objects)
{
    MvrScene s;
    MvrLayer layer;
    layer.uuid = mvrId(9000);
    layer.name = QStringLiteral("Rig");
    layer.objects = std::move(objects);
    s.layers.append(layer);
    return s;
}

// A GLB whose first chunk is `type` holding `json`; `declared` overrides the
// chunk length when not negative.
MvrGeometry fileGeometry(const QString &name, const MvrMatrix &m = {})
{
    // Kind 0 marks a geometry that names a model file, kind 1 (see symbolOf) one that refers to a
    // symbol definition. The two kinds fill different fields, fileName here and symdef there, so
    // the kind and the field must be set together.
    MvrGeometry g;
    g.kind = 0;
    g.fileName = name;
    g.matrix = m;
    return g;
}

// References made here share one UUID, so tests that place many of them also show that a symbol is
// found through symdef and not through the reference's own UUID. The matrix is that of this
// placement and applies outside the matrices within the symbol.
MvrGeometry symbolOf(const QString &symdef, const MvrMatrix &m = {})
{
    MvrGeometry g;
    g.kind = 1;
    g.symdef = symdef;
    g.uuid = mvrId(7777);
    g.matrix = m;
    return g;
}

MvrObject trussWith(int id, QList<MvrGeometry> geometries)
{
    MvrObject o = mvrObject(MvrObject::Truss, id, QStringLiteral("T%1").arg(id));
    o.geometries = std::move(geometries);
    return o;
}

} // namespace

// Several spellings of one file must end in one entry. Fixtures 1 to 3 write "Head", "  Head  "
// and "Head.gdtf"; trimming and the optional extension lead them all to Head.gdtf, which then
// counts three fixtures but lists two distinct names. Fixtures 2 and 3 are children, so the
// gathering has to descend below the top level. Fixtures 5 and 6 have blank specs and fall
// together under the empty name.
TEST(MvrGdtfResolver, SpecTextsAreGatheredOnceAndFilesReadOnce)
{
    const QByteArray head = headGdtf();
    ASSERT_FALSE(head.isEmpty());
    MvrObject truss = mvrObject(MvrObject::Truss, 10, QStringLiteral("T"));
    truss.gdtfSpec = QStringLiteral("Other.gdtf");
    MvrObject parent = fixtureNaming(1, QStringLiteral("Head"));
    parent.children.push_back(fixtureNaming(2, QStringLiteral("  Head  ")));
    parent.children.push_back(fixtureNaming(3, QStringLiteral("Head.gdtf")));
    const MvrScene scene = sceneOf({parent, fixtureNaming(4, QStringLiteral("Gone.gdtf")), fixtureNaming(5, QString()),
                                    fixtureNaming(6, QStringLiteral(" ")), truss, fixtureNaming(7, QStringLiteral("Bad"))});
    const ScannedMvr scanned(scene, {{"Head.gdtf", head, false},
                                     {"Other.gdtf", QByteArray("other bytes"), true},
                                     {"Bad.gdtf", QByteArray("not a zip at all"), true}});
    const MvrGdtfResolver::ScanResult &r = scanned.gdtf;

    ASSERT_EQ(r.specs.size(), 3);
    // In Qt, value() returns a copy and gives a default-made one for an unknown key. The const
    // reference keeps that copy alive to the end of the test, and a key that was not found shows
    // up as failed checks, not as a crash.
    const MvrGdtfSpec &spec = r.specs.value(QStringLiteral("Head.gdtf"));
    EXPECT_EQ(spec.specNames, (QStringList{QStringLiteral("Head"), QStringLiteral("Head.gdtf")}));
    EXPECT_EQ(spec.fixtureCount, 3);
    EXPECT_TRUE(spec.usedByFixture);
    EXPECT_EQ(spec.sha1, QString::fromLatin1(QCryptographicHash::hash(head, QCryptographicHash::Sha1).toHex()));
    ASSERT_TRUE(spec.fixture);
    EXPECT_TRUE(spec.fixture->ok);
    EXPECT_EQ(spec.originId, QStringLiteral("gdtf-00000000-0000-0000-0000-000000000001"));
    EXPECT_TRUE(spec.problem.isEmpty());

    const MvrGdtfSpec &other = r.specs.value(QStringLiteral("Other.gdtf"));
    EXPECT_FALSE(other.usedByFixture);
    EXPECT_FALSE(other.fixture) << "a file only other objects name is not parsed";
    EXPECT_EQ(other.bytes, QByteArray("other bytes"));

    // A file that is in the archive but cannot be parsed stays in specs with its problem set; it
    // does not move to missing. It gets no origin id, since there is no parsed type to take one
    // from.
    const MvrGdtfSpec &bad = r.specs.value(QStringLiteral("Bad.gdtf"));
    ASSERT_TRUE(bad.fixture);
    EXPECT_FALSE(bad.fixture->ok);
    EXPECT_FALSE(bad.problem.isEmpty());
    EXPECT_TRUE(bad.originId.isEmpty());

    EXPECT_EQ(r.missing, QStringList{QStringLiteral("Gone.gdtf")});
    // The counts are per trimmed spec text: one fixture names Gone.gdtf, and the two blank specs
    // are counted under the empty string. The empty name is absent from the missing list above, so
    // code that wants to report fixtures without any type name must look here.
    EXPECT_EQ(r.missingFixtureCounts.value(QStringLiteral("Gone.gdtf")), 1);
    EXPECT_EQ(r.missingFixtureCounts.value(QString()), 2);
    // Head, Bad and the missing Gone.
    EXPECT_EQ(r.fixtureTypeCount, 3);
    // Lookup accepts the name with or without its extension but takes the text as it stands, so a
    // caller must trim first. A name whose file is not in the archive gives null, which makes a
    // null check necessary before the result is used.
    EXPECT_NE(r.specFor(QStringLiteral("Head")), nullptr);
    EXPECT_EQ(r.specFor(QStringLiteral("  Head  ")), nullptr) << "specFor does not trim";
    EXPECT_EQ(r.specFor(QStringLiteral("Gone.gdtf")), nullptr);
}

// An entry that yields no bytes is told apart from one that is absent: it keeps its place in specs
// with a problem text. The hash stays empty, as there is nothing to hash, yet a fixture is still
// set with ok false and the same text as its error, so both places tell the same story.
TEST(MvrGdtfResolver, UnextractableFilesKeepTheirProblem)
{
    const MvrScene scene = sceneOf({fixtureNaming(1, QStringLiteral("Empty.gdtf"))});
    const ScannedMvr scanned(scene, {{"Empty.gdtf", QByteArray(), false}});
    const MvrGdtfSpec &spec = scanned.gdtf.specs.value(QStringLiteral("Empty.gdtf"));
    EXPECT_EQ(spec.problem, QStringLiteral("could not be extracted from the MVR file"));
    EXPECT_TRUE(spec.sha1.isEmpty());
    ASSERT_TRUE(spec.fixture);
    EXPECT_FALSE(spec.fixture->ok);
    EXPECT_EQ(spec.fixture->error, spec.problem);
}

TEST(MvrGdtfResolver, ModeNamesResolveExactlyThenWithoutCase)
{
    GdtfImporter::GdtfFixture type;
    // Two modes differ just in case, so "basic" must give 1 and not 0. That holds only if the
    // exact comparison goes through all modes before the comparison without case begins.
    // "EXTENDED" has no exact match and finds index 2 on the second pass.
    type.modes = {{QStringLiteral("Basic"), 3, QStringLiteral("Base")},
                  {QStringLiteral("basic"), 4, QStringLiteral("Base")},
                  {QStringLiteral("Extended"), 5, QStringLiteral("Base")}};
    struct Row
    {
        const char *name;
        int index;
        bool matched;
    };
    const Row rows[] = {{"Basic", 0, true},  {"basic", 1, true},    {" Extended ", 2, true}, {"EXTENDED", 2, true},
                        {"Missing", 0, false}, {"", -1, true},      {"   ", -1, true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Seeded with the opposite of what is expected, so that a function which forgets to write
        // the flag fails the check below.
        bool matched = !row.matched;
        EXPECT_EQ(MvrGdtfResolver::resolveModeIndex(type, QString::fromLatin1(row.name), &matched), row.index);
        EXPECT_EQ(matched, row.matched);
    }
    // A type without modes has no first mode to fall back on, so the result is -1 even for a name
    // that was asked for. The flag pointer may be null.
    EXPECT_EQ(MvrGdtfResolver::resolveModeIndex(GdtfImporter::GdtfFixture{}, QStringLiteral("Basic"), nullptr), -1);

    // Mode names of a type as files hold them, with spaces at their ends.
    GdtfImporter::GdtfFixture spaced;
    // Spaces are ignored on both sides: the type holds "Full Access Extended Mode " with a
    // trailing space and the request may come with or without it. Part of a name is no match, so
    // "Full Access" falls back to index 0 with matched false although two modes begin with it.
    spaced.modes = {{QStringLiteral("Full Access Extended Mode "), 79, QStringLiteral("Base")},
                    {QStringLiteral("Full Access Mode"), 40, QStringLiteral("Base")},
                    {QStringLiteral(" Simple"), 8, QStringLiteral("Base")}};
    const Row spacedRows[] = {{"Full Access Extended Mode", 0, true}, {"Full Access Extended Mode ", 0, true},
                              {"full access extended mode", 0, true}, {"Full Access Mode", 1, true},
                              {"Simple", 2, true},                     {"Full Access", 0, false}};
    for (const Row &row : spacedRows) {
        SCOPED_TRACE(row.name);
        bool matched = !row.matched;
        EXPECT_EQ(MvrGdtfResolver::resolveModeIndex(spaced, QString::fromLatin1(row.name), &matched), row.index);
        EXPECT_EQ(matched, row.matched);
    }
}

// One fixture type is changed step by step, so each check differs from the last by one field. With
// a usable type id, trimmed, the names play no part; with a blank one the id comes from the MD5 of
// "Acme|Spot".
TEST(MvrGdtfResolver, OriginIdentifiersFollowTheTypeId)
{
    GdtfImporter::GdtfFixture type;
    type.fixtureTypeId = QStringLiteral("  ABC-1  ");
    EXPECT_EQ(GdtfLibraryImporter::libraryId(type), QStringLiteral("gdtf-ABC-1"));
    type.fixtureTypeId = QStringLiteral(" ");
    type.manufacturer = QStringLiteral("Acme");
    type.longName = QStringLiteral("Spot");
    const QString a = GdtfLibraryImporter::libraryId(type);
    EXPECT_EQ(a, QStringLiteral("gdtf-")
                     + QString::fromLatin1(QCryptographicHash::hash("Acme|Spot", QCryptographicHash::Md5).toHex()));
    // The revision stays out of the id, so two revisions of one type share it. Whoever needs to
    // keep revisions apart has to add something to this id.
    type.revision = QStringLiteral("2");
    EXPECT_EQ(GdtfLibraryImporter::libraryId(type), a);
    type.manufacturer = QStringLiteral("Other");
    EXPECT_NE(GdtfLibraryImporter::libraryId(type), a);
}

// The same rule as libraryId above, checked here on baseOriginId. The two must agree, or a type
// brought in through one route would not be recognised through the other.
TEST(MvrGdtfResolver, BaseOriginIdentifierIsTheTypeIdElseAHashOfMakerAndName)
{
    // Builds the expected id from the raw bytes of the joined text. For names outside Latin the
    // hash is therefore taken over UTF-8, and a conversion to another encoding would change the
    // id.
    const auto md5 = [](const char *text) {
        return QStringLiteral("gdtf-") + QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
    };
    struct Row
    {
        const char *name;
        const char *typeId;
        const char *manufacturer;
        const char *longName;
        const char *revision;
        QString expected;
    };
    const Row rows[] = {
        {"type id trimmed", "  ABC-1 ", "Acme", "Spot", "", QStringLiteral("gdtf-ABC-1")},
        {"type id wins over names", "X", "Other", "Wash", "", QStringLiteral("gdtf-X")},
        {"blank type id", " ", "Acme", "Spot", "", md5("Acme|Spot")},
        {"revision does not count", "", "Acme", "Spot", "7", md5("Acme|Spot")},
        {"maker counts", "", "Other", "Spot", "", md5("Other|Spot")},
        {"name counts", "", "Acme", "Wash", "", md5("Acme|Wash")},
        {"non-Latin name in UTF-8", "", "Acme", "Sp\xc3\xb6t", "", md5("Acme|Sp\xc3\xb6t")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        GdtfImporter::GdtfFixture type;
        // Decoded as UTF-8 because the last row spells one letter as the two bytes C3 B6. Read as
        // Latin-1 they would become two letters, and the hash over the re-encoded name would no
        // longer fit.
        type.fixtureTypeId = QString::fromUtf8(row.typeId);
        type.manufacturer = QString::fromUtf8(row.manufacturer);
        type.longName = QString::fromUtf8(row.longName);
        type.revision = QString::fromUtf8(row.revision);
        EXPECT_EQ(MvrGdtfResolver::baseOriginId(type), row.expected);
    }
}

TEST(MvrGeometryIngest, EmptySceneGivesEmptyResult)
{
    const ScannedMvr scanned(MvrScene{});
    EXPECT_TRUE(scanned.geometry.meshes.isEmpty());
    EXPECT_TRUE(scanned.geometry.resolvedNames.isEmpty());
    EXPECT_EQ(scanned.geometry.cutSymdefRefs, 0);
}

// Two ways in which references could recurse without end or too far: a chain of 34 definitions, D0
// to D33, where just the last holds a file, and definitions that refer back to each other. Both
// must be cut and counted while the rest of the scene is kept.
TEST(MvrGeometryIngest, SymbolCyclesAndDeepChainsAreCut)
{
    const QByteArray box = gdtfFixture("box.glb");
    ASSERT_FALSE(box.isEmpty());
    struct Row
    {
        const char *name;
        bool innermostFirst;
        int cut;
        bool outerHasFile;
    };
    // The same chain gives different results by list order. Outermost first, unfolding D0 has to
    // descend through the whole chain and meets the depth limit once, which leaves D0 empty.
    // Innermost first, each definition finds the one below it already unfolded, so nothing is cut
    // and the file reaches D0.
    const Row rows[] = {{"outermost first", false, 1, false}, {"innermost first", true, 0, true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MvrScene scene;
        QList<MvrSymdef> chain;
        for (int i = 0; i < 34; ++i) {
            MvrSymdef def{mvrId(100 + i), QStringLiteral("D%1").arg(i), {}};
            if (i < 33)
                def.geometries.append(symbolOf(mvrId(101 + i)));
            else
                def.geometries.append(fileGeometry(QStringLiteral("box.glb")));
            chain.append(def);
        }
        // References go by UUID, so turning the list round changes the order of the work and not
        // what the symbols mean.
        if (row.innermostFirst)
            std::reverse(chain.begin(), chain.end());
        scene.symdefs = chain;
        const ScannedMvr scanned(scene, {{"box.glb", box, false}});
        EXPECT_EQ(scanned.geometry.cutSymdefRefs, row.cut);
        EXPECT_EQ(!scanned.geometry.symdefGeometry.value(mvrId(100)).isEmpty(), row.outerHasFile);
        EXPECT_EQ(scanned.geometry.symdefGeometry.value(mvrId(133)).size(), 1);
        EXPECT_TRUE(scanned.geometry.meshes.contains(QStringLiteral("box.glb")));
    }

    MvrScene loop;
    // A refers to B, and B refers to A, to itself and to the unknown 404. Unfolding A cuts B's way
    // back to A and B's way to itself, two cuts in all; a total of 2 also means that B is not
    // unfolded afresh when its own turn comes. The file in A survives the cuts around it.
    loop.symdefs = {{mvrId(1), QStringLiteral("A"), {symbolOf(mvrId(2)), fileGeometry(QStringLiteral("box.glb"))}},
                    {mvrId(2), QStringLiteral("B"), {symbolOf(mvrId(1)), symbolOf(mvrId(2)), symbolOf(mvrId(404))}}};
    loop.layers.append(MvrLayer{});
    loop.layers[0].objects.push_back(trussWith(5, {symbolOf(mvrId(1)), symbolOf(mvrId(405))}));
    const ScannedMvr scanned(loop, {{"box.glb", box, false}});
    EXPECT_EQ(scanned.geometry.cutSymdefRefs, 2);
    EXPECT_EQ(scanned.geometry.missingSymdefs, (QSet<QString>{mvrId(404), mvrId(405)}));
    // The truss places A and the unknown 405. The unknown symbol adds no part and goes into
    // missingSymdefs together with 404, so a single part is left, the box from A.
    const QList<MvrFlatGeometry> flat = MvrGeometryIngest::flatten(loop.layers[0].objects[0].geometries,
                                                                   scanned.geometry);
    ASSERT_EQ(flat.size(), 1);
    EXPECT_EQ(flat[0].entryName, QStringLiteral("box.glb"));
}

TEST(MvrGeometryIngest, SymbolsThatDoubleAtEveryLevelAreCutAtTheBound)
{
    // Each definition places the next one twice: thirty levels would unfold
    // into 2^29 placements of one small file.
    const QByteArray box = gdtfFixture("box.glb");
    MvrScene scene;
    for (int i = 0; i < 30; ++i) {
        MvrSymdef def{mvrId(100 + i), QStringLiteral("D%1").arg(i), {}};
        if (i < 29)
            def.geometries = {symbolOf(mvrId(101 + i)), symbolOf(mvrId(101 + i), at(1, 0, 0))};
        else
            def.geometries = {fileGeometry(QStringLiteral("box.glb"))};
        scene.symdefs.append(def);
    }
    scene.layers.append(MvrLayer{});
    scene.layers[0].objects.push_back(trussWith(5, {symbolOf(mvrId(100))}));
    const ScannedMvr scanned(scene, {{"box.glb", box, false}});
    const MvrGeometryIngest::ScanResult &r = scanned.geometry;
    // Counting from the innermost definition the sizes double: 1, 2, 4 and so on. Definition 16
    // holds 8192 parts, and definition 15 would hold 16384, past the bound of 10000. The range
    // from half the bound up to the bound accepts a cut that fills to the limit as well as one
    // that stops at whole references, but not one that drops the symbol.
    const qsizetype outer = r.symdefGeometry.value(mvrId(100)).size();
    EXPECT_GT(outer, MvrGeometryIngest::kMaxSymbolParts / 2);
    EXPECT_LE(outer, MvrGeometryIngest::kMaxSymbolParts);
    for (int i = 0; i < 30; ++i)
        EXPECT_LE(r.symdefGeometry.value(mvrId(100 + i)).size(), MvrGeometryIngest::kMaxSymbolParts) << i;
    EXPECT_GT(r.cutSymdefRefs, 0);
    // Placing a symbol once unfolds to the parts the scan stored for it, so the bound on the
    // definition also bounds a single reference to it.
    EXPECT_EQ(MvrGeometryIngest::flatten(scene.layers[0].objects[0].geometries, r).size(), outer);
    EXPECT_TRUE(r.meshes.contains(QStringLiteral("box.glb")));
}

// The placement of the reference is applied outside the matrix of the file in the symbol: z 5
// within, moved by x 100, gives (100, 0, 5). Where two definitions share a UUID the later one
// replaces the earlier, and the file named just by the replaced one is not loaded, although the
// archive holds it.
TEST(MvrGeometryIngest, SymbolPlacementsComposeAndLaterDefinitionsWin)
{
    const QByteArray box = gdtfFixture("box.glb");
    MvrScene scene;
    scene.symdefs = {{mvrId(1), QStringLiteral("first"), {fileGeometry(QStringLiteral("never.glb"))}},
                     {mvrId(1), QStringLiteral("second"), {fileGeometry(QStringLiteral("box.glb"), at(0, 0, 5))}}};
    scene.layers.append(MvrLayer{});
    scene.layers[0].objects.push_back(trussWith(5, {symbolOf(mvrId(1), at(100, 0, 0))}));
    const ScannedMvr scanned(scene, {{"box.glb", box, false}, {"never.glb", box, false}});
    EXPECT_FALSE(scanned.geometry.meshes.contains(QStringLiteral("never.glb")));
    const QList<MvrFlatGeometry> flat =
        MvrGeometryIngest::flatten(scene.layers[0].objects[0].geometries, scanned.geometry);
    ASSERT_EQ(flat.size(), 1);
    EXPECT_EQ(flat[0].matrix, at(100, 0, 5));
}

// The scan goes by the bytes more than by the ending, and sorts each file that it refuses into one
// of three lists.
TEST(MvrGeometryIngest, FilesAreClassifiedByContent)
{
    const QByteArray box = gdtfFixture("box.glb");
    const QByteArray draco = glbOfJson(R"({"asset":{"version":"2.0"},"extensionsRequired":["KHR_draco_mesh_compression"]})");
    const QByteArray otherExt = glbOfJson(R"({"asset":{"version":"2.0"},"extensionsRequired":["KHR_texture_basisu"]})");
    const QByteArray textureBeside =
        R"({"asset":{"version":"2.0"},"buffers":[{"uri":"DATA:application/octet-stream;base64,AAAA","byteLength":3}],)"
        R"("images":[{"uri":"wood.png"}]})";
    struct Row
    {
        const char *entry;
        QByteArray bytes;
        const char *problem; // empty: accepted
        const char *list;
    };
    // The less obvious rows: ext.glb is accepted, since Draco is the one required extension here
    // that the scan refuses. The 19 byte glTF lacks one byte for the 12 byte header and the 8 byte
    // chunk header and passes unexamined. In separate.gltf the upper-case "DATA:" buffer counts as
    // embedded, so wood.png is what gets it refused. A .gltf that is not JSON lands in the same
    // list. The file magic.bin is taken as GLB by its content.
    const Row rows[] = {
        {"ok.glb", box, "", ""},
        {"draco.glb", draco, "Draco-compressed", "draco"},
        {"ext.glb", otherExt, "", ""},
        {"short.glb", QByteArray("glTF123456789012345", 19), "", ""},
        {"separate.gltf", textureBeside, "references separate files", "separate"},
        {"notjson.gltf", "{ this is not json", "references separate files", "separate"},
        {"magic.bin", box, "", ""},
        {"garbage.3ds", "not a 3ds file", "could not be converted", "unreadable"},
        {"garbage.xyz", "no magic here", "could not be converted", "unreadable"},
        {"empty.glb", QByteArray(), "could not be extracted from the MVR file", "unreadable"},
    };
    QList<MvrGeometry> geometries;
    std::vector<ZipItem> files;
    for (const Row &row : rows) {
        geometries.append(fileGeometry(QString::fromLatin1(row.entry)));
        files.push_back({row.entry, row.bytes, false});
    }
    // Another spelling of ok.glb must resolve to the same entry and add no second mesh, which the
    // final count of meshes checks. The absent gone.glb is named from two objects and listed once.
    geometries.append(fileGeometry(QStringLiteral("OK.GLB")));
    geometries.append(fileGeometry(QStringLiteral("gone.glb")));
    MvrScene scene = sceneOf({trussWith(1, geometries), trussWith(2, {fileGeometry(QStringLiteral("gone.glb"))})});
    const ScannedMvr scanned(scene, files);
    const MvrGeometryIngest::ScanResult &r = scanned.geometry;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.entry);
        const QString entry = QString::fromLatin1(row.entry);
        ASSERT_TRUE(r.meshes.contains(entry));
        const MvrMeshFile &file = r.meshes.value(entry);
        EXPECT_EQ(file.problem, QString::fromLatin1(row.problem));
        // Both sides are booleans, so being unequal means that one is true and the other false: a
        // file has data or a problem, not both and not neither.
        EXPECT_NE(file.glb.isEmpty(), file.problem.isEmpty()) << "exactly one of glb and problem";
        const QString list = QString::fromLatin1(row.list);
        EXPECT_EQ(r.dracoFiles.contains(entry), list == QLatin1String("draco"));
        EXPECT_EQ(r.separateFiles.contains(entry), list == QLatin1String("separate"));
        EXPECT_EQ(r.unreadableFiles.contains(entry), list == QLatin1String("unreadable"));
    }
    EXPECT_EQ(r.meshes.value(QStringLiteral("ok.glb")).glb, box);
    EXPECT_EQ(r.resolvedNames.value(QStringLiteral("OK.GLB")), QStringLiteral("ok.glb"));
    EXPECT_EQ(r.missingFiles, QStringList{QStringLiteral("gone.glb")});
    EXPECT_EQ(r.meshes.size(), qsizetype(std::size(rows)));
}

// The mirror turns y round, so its determinant is -1. The same matrix is put once on a geometry
// and once on an object; the list names a.glb alone, as mirroring that comes from the object does
// not count here.
TEST(MvrGeometryIngest, OnlyGeometryLevelMirroringIsListed)
{
    const QByteArray box = gdtfFixture("box.glb");
    const MvrMatrix mirror = mvrMat({1, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0});
    MvrObject mirroredObject = trussWith(2, {fileGeometry(QStringLiteral("b.glb"))});
    mirroredObject.matrix = mirror;
    const MvrScene scene = sceneOf({trussWith(1, {fileGeometry(QStringLiteral("a.glb"), mirror)}), mirroredObject});
    const ScannedMvr scanned(scene, {{"a.glb", box, false}, {"b.glb", box, false}});
    EXPECT_EQ(scanned.geometry.mirroredFiles, QStringList{QStringLiteral("a.glb")});
}

// A stricter question than the one the scan asks: a file may be accepted for import and still not
// be self-contained. A required extension is enough to fail here, while the scan above accepts one
// other than Draco.
TEST(MvrGeometryIngest, ComplianceNeedsReadableJsonNoExtensionsAndEmbeddedData)
{
    const QByteArray box = gdtfFixture("box.glb");
    const QByteArray json = R"({"asset":{"version":"2.0"}})";
    struct Row
    {
        const char *name;
        QByteArray bytes;
        bool compliant;
    };
    // An empty asset object satisfies the check, a document without one does not. The GLB rows
    // test the reading of the chunk header: a length of 0xFFFFFFF0 plus the 20 bytes in front of
    // it comes to 4 in 32 bit arithmetic and would seem to fit, so the sum has to be made in a
    // wider type. The row of 1 << 30 is simply longer than the data.
    const Row rows[] = {
        {"glb from the fixtures", box, true},
        {"plain gltf", json, true},
        {"embedded buffer", R"({"asset":{},"buffers":[{"uri":"data:application/octet-stream;base64,AA=="}]})", true},
        {"external buffer", R"({"asset":{},"buffers":[{"uri":"mesh.bin"}]})", false},
        {"external image", R"({"asset":{},"images":[{"uri":"../../etc/passwd"}]})", false},
        {"required extension", R"({"asset":{},"extensionsRequired":["KHR_materials_unlit"]})", false},
        {"empty object", "{}", false},
        {"not json", "glTF?", false},
        {"nineteen bytes", QByteArray("glTF123456789012345", 19), false},
        {"first chunk not json", glbOfJson(json, "BIN\0"), false},
        {"chunk length past the end", glbOfJson(json, "JSON", 1 << 30), false},
        {"chunk length wraps", glbOfJson(json, "JSON", 0xFFFFFFF0ll), false},
        {"empty", QByteArray(), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GltfCompliance::isSelfContained(row.bytes), row.compliant);
    }
}

TEST(MvrGeometryIngest, OneSymbolPlacedFromManyObjectsIsCutAtTheSceneBound)
{
    // A symbol of as many parts as one reference may unfold, placed from
    // objects in turn; a plain model counts as one part.
    const qsizetype big = MvrGeometryIngest::kMaxSymbolParts;
    // With 10000 parts for a symbol and 100000 for the scene, ten objects fill the scene exactly.
    // The rows step around that edge: ten objects lose nothing, the eleventh is cut, and so is a
    // plain model that follows the tenth.
    const qsizetype fill = MvrGeometryIngest::kMaxScenePlacements / big;
    struct Row
    {
        const char *name;
        int objects;
        bool trailingModel;
        qsizetype kept;
        int cutObjects;
    };
    const Row rows[] = {
        {"ten million asked", 1000, false, MvrGeometryIngest::kMaxScenePlacements, int(1000 - fill)},
        {"exactly the bound", int(fill), false, MvrGeometryIngest::kMaxScenePlacements, 0},
        {"one object past it", int(fill) + 1, false, MvrGeometryIngest::kMaxScenePlacements, 1},
        {"a plain model past it", int(fill), true, MvrGeometryIngest::kMaxScenePlacements, 1},
        {"small", 5, false, 5 * big, 0},
    };
    MvrSymdef symbol{mvrId(1), QStringLiteral("Grid"), {}};
    for (qsizetype i = 0; i < big; ++i)
        symbol.geometries.append(fileGeometry(QStringLiteral("part.glb"), at(double(i), 0, 0)));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MvrScene scene;
        scene.symdefs = {symbol};
        scene.layers.append(MvrLayer{});
        for (int i = 0; i < row.objects; ++i)
            scene.layers[0].objects.push_back(trussWith(10 + i, {symbolOf(mvrId(1), at(0, 1000.0 * i, 0))}));
        if (row.trailingModel)
            scene.layers[0].objects.push_back(trussWith(5, {fileGeometry(QStringLiteral("part.glb"))}));
        // The scene goes straight to the scan, and the archive, whose own description is empty,
        // just supplies the model. This keeps the XML reader out of the test and its many parts
        // out of the archive.
        MvrArchiveReader archive;
        QString error;
        bool unsupported = false;
        ASSERT_TRUE(archive.open(mvrArchive(MvrScene{}, {{"part.glb", gdtfFixture("box.glb"), false}}), &error,
                                 &unsupported));
        const MvrGeometryIngest::ScanResult r = MvrGeometryIngest::scan(scene, archive);
        EXPECT_EQ(r.objectParts.size(), row.kept);
        EXPECT_EQ(r.cutScenePlacementObjects, row.cutObjects);
        EXPECT_EQ(r.cutSymdefRefs, 0) << "the per-reference bound is not what cut";
        const qsizetype objects = qsizetype(scene.layers[0].objects.size());
        // One start for each object and one closing entry, so the parts of object i lie between
        // entries i and i + 1. A cut object still has its entry, with an empty range, and later
        // objects keep their index.
        ASSERT_EQ(r.objectPartStart.size(), objects + 1);
        qsizetype sum = 0;
        for (qsizetype i = 0; i < objects; ++i) {
            const auto parts = r.objectGeometry(i);
            EXPECT_TRUE(parts.empty() || qsizetype(parts.size()) == big || row.trailingModel) << i;
            sum += qsizetype(parts.size());
        }
        EXPECT_EQ(sum, row.kept);
        EXPECT_EQ(r.objectGeometry(0).size(), size_t(big));
        // The first object stands at the origin, so its part 3 shows the symbol's own offset of 3
        // along x. An index outside the scene gives an empty range, as the two checks below
        // expect.
        EXPECT_EQ(r.objectGeometry(0)[3].matrix, at(3, 0, 0));
        EXPECT_TRUE(r.objectGeometry(objects).empty()) << "past the last object";
        EXPECT_TRUE(r.objectGeometry(-1).empty());
    }
}

// The parts stored by the scan must equal what flatten gives for the object on its own. Code that
// walks the scene can then take them by index, as long as it counts the objects in the same order
// as the scan.
TEST(MvrGeometryIngest, EachObjectsGeometryAndModelHashesComeFromTheScan)
{
    const QByteArray box = gdtfFixture("box.glb");
    MvrScene scene;
    scene.symdefs = {{mvrId(1), QStringLiteral("S"), {fileGeometry(QStringLiteral("box.glb"), at(0, 0, 5)),
                                                      symbolOf(mvrId(404))}}};
    MvrObject outer = trussWith(5, {symbolOf(mvrId(1), at(100, 0, 0)), fileGeometry(QStringLiteral("gone.glb"))});
    outer.children.push_back(trussWith(6, {fileGeometry(QStringLiteral("box.glb"), at(0, 7, 0))}));
    scene.layers.append(MvrLayer{});
    scene.layers[0].objects.push_back(outer);
    scene.layers.append(MvrLayer{});
    scene.layers[1].objects.push_back(trussWith(7, {}));
    scene.layers[1].objects.push_back(trussWith(8, {symbolOf(mvrId(1))}));
    const ScannedMvr scanned(scene, {{"box.glb", box, false}});
    const MvrGeometryIngest::ScanResult &r = scanned.geometry;
    // Pre-order across the layers: outer, its child, then the second layer.
    const std::vector<const MvrObject *> order{&scene.layers[0].objects[0], &scene.layers[0].objects[0].children[0],
                                               &scene.layers[1].objects[0], &scene.layers[1].objects[1]};
    ASSERT_EQ(r.objectPartStart.size(), qsizetype(order.size()) + 1);
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        const QList<MvrFlatGeometry> expected = MvrGeometryIngest::flatten(order[i]->geometries, r);
        const auto got = r.objectGeometry(qsizetype(i));
        ASSERT_EQ(qsizetype(got.size()), expected.size());
        for (qsizetype k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(got[size_t(k)].entryName, expected[k].entryName);
            EXPECT_EQ(got[size_t(k)].fileName, expected[k].fileName);
            EXPECT_EQ(got[size_t(k)].matrix, expected[k].matrix);
        }
    }
    EXPECT_EQ(r.objectGeometry(0)[0].matrix, at(100, 0, 5));
    const MvrMeshFile file = r.meshes.value(QStringLiteral("box.glb"));
    ASSERT_FALSE(file.glb.isEmpty());
    // The hash is of the stored GLB, as 40 hex digits, and not of the entry name, so equal models
    // under different names can be recognised.
    EXPECT_EQ(file.sha1, QString::fromLatin1(QCryptographicHash::hash(file.glb, QCryptographicHash::Sha1).toHex()));
    EXPECT_EQ(file.sha1.size(), 40);
}

namespace {

// Hostile scene descriptions written as text, as a small archive carries
// them: thousands of equal elements deflate to a few kilobytes.
QByteArray repeated(const QByteArray &unit, int times)
{
    // Reserves the final size once, so that building long lists does not copy the growing text
    // again and again.
    QByteArray out;
    out.reserve(unit.size() * times);
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// The name and children go into the markup unescaped, so they must already be valid XML. That fits
// the fixed names used here.
QByteArray symdefXml(int id, const QByteArray &name, const QByteArray &children)
{
    return "<Symdef uuid=\"" + mvrId(id).toLatin1() + "\" name=\"" + name + "\"><ChildList>" + children
         + "</ChildList></Symdef>";
}

QByteArray symbolXml(int symdef)
{
    return "<Symbol uuid=\"" + mvrId(7777).toLatin1() + "\" symdef=\"" + mvrId(symdef).toLatin1() + "\"/>";
}

const QByteArray kPartXml = "<Geometry3D fileName=\"part.glb\"/>";

QByteArray objectXml(const QByteArray &geometries)
{
    return "<SceneObject name=\"S\"><Geometries>" + geometries + "</Geometries></SceneObject>";
}

// Both entries are deflated, as the true in the last field says. Repeated markup thereby shrinks
// to a few kilobytes, while the scan still meets each element after reading.
QByteArray hostileMvr(const QByteArray &symdefs, const QByteArray &objects)
{
    const QByteArray xml = "<?xml version=\"1.0\"?><GeneralSceneDescription verMajor=\"1\" verMinor=\"6\"><Scene>"
                           "<AUXData>"
                         + symdefs + "</AUXData><Layers><Layer name=\"Rig\" uuid=\"" + mvrId(9000).toLatin1()
                         + "\"><ChildList>" + objects + "</ChildList></Layer></Layers></Scene></GeneralSceneDescription>";
    return makeZip({{"GeneralSceneDescription.xml", xml, true}, {"part.glb", gdtfFixture("box.glb"), true}});
}

} // namespace

// Unlike the tests above, the description passes through the archive and the XML reader before the
// scan. The bounds are written as plain numbers, so raising a constant in the scan does not
// quietly raise what is accepted here.
TEST(MvrGeometryIngest, SmallArchivesThatAmplifyStayWithinTheSceneBudgets)
{
    // Each level places the one below ten times: from the fourth on, every
    // level unfolds to the per-reference bound.
    const auto laughs = [](int levels) {
        // The definitions run from the innermost outwards, so each finds the one below it unfolded
        // and the depth limit is not what cuts. The sizes are 10, 100, 1000 and 10000, and from
        // then on the bound holds them at 10000.
        QByteArray xml = symdefXml(200, "L0", repeated(kPartXml, 10));
        for (int level = 1; level < levels; ++level)
            xml += symdefXml(200 + level, "L" + QByteArray::number(level), repeated(symbolXml(200 + level - 1), 10));
        return xml;
    };
    struct Row
    {
        const char *name;
        QByteArray mvr;
        int cutObjects;
        QStringList cutSources;
        bool symbolsCut;
    };
    // Forty levels unfold to 1110 plus 37 times 10000, 371110 parts, below the 500000 for all
    // symbols; the hundred objects then ask for a million, and ten of them fill the scene. Sixty
    // levels would need 571110, so the outermost symbol comes out empty and the objects that place
    // it have nothing for the scene bound to cut. Of 150000 plain models, 100000 stay.
    const Row rows[] = {
        {"a million references to one symbol",
         hostileMvr(symdefXml(100, "Grid", repeated(kPartXml, 10000)), repeated(objectXml(symbolXml(100)), 100)), 90,
         {QStringLiteral("Grid")}, false},
        {"symbols nested forty deep, each placing the last ten times",
         hostileMvr(laughs(40), repeated(objectXml(symbolXml(239)), 100)), 90, {QStringLiteral("L39")}, true},
        {"sixty deep: the symbols together pass their bound",
         hostileMvr(laughs(60), repeated(objectXml(symbolXml(259)), 100)), 0, {}, true},
        {"a hundred and fifty thousand plain models", hostileMvr({}, repeated(objectXml(kPartXml), 150000)), 50000,
         {QStringLiteral("part.glb")}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_LT(row.mvr.size(), 64 * 1024) << "the file itself is small";
        MvrArchiveReader archive;
        QString error;
        bool unsupported = false;
        ASSERT_TRUE(archive.open(row.mvr, &error, &unsupported)) << error.toStdString();
        QByteArray xml;
        ASSERT_TRUE(archive.read(QStringLiteral("GeneralSceneDescription.xml"), xml));
        MvrScene scene;
        QList<QString> warnings;
        ASSERT_TRUE(MvrXmlReader::read(xml, scene, warnings, &error)) << error.toStdString();
        const MvrGeometryIngest::ScanResult r = MvrGeometryIngest::scan(scene, archive);

        EXPECT_LE(r.objectParts.size(), 100000);
        qsizetype unfolded = 0;
        for (const QList<MvrFlatGeometry> &parts : r.symdefGeometry)
            unfolded += parts.size();
        EXPECT_LE(unfolded, 500000) << "what the symbols unfold into is bounded as a whole";
        EXPECT_EQ(r.cutScenePlacementObjects, row.cutObjects);
        // The source is the name of the symbol the object places, or the file name of a plain
        // model, and it is listed once however many objects lost parts to it.
        EXPECT_EQ(r.cutScenePlacementSources, row.cutSources);
        EXPECT_EQ(r.cutScenePlacements > 0, row.cutObjects > 0) << r.cutScenePlacements;
        EXPECT_EQ(!r.cutSymbols.isEmpty(), row.symbolsCut) << r.cutSymbols.join(',').toStdString();
        EXPECT_TRUE(r.meshes.contains(QStringLiteral("part.glb")));
    }
}
