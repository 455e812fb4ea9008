// The fixture and drawing build diagnostics and the mesh topology diagnosis
// on the built program: result lines, exit codes and what stays on disk.
#include "HeadlessRun.h"
#include "exchange/ExchangeTestSupport.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/rig/LightingDevice.h"
#include "storage/DocumentStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>

using namespace VRO;
using headlesstest::tarnwick;

namespace {

// One run of the program and what it has to show. The texts are matched as substrings, so a row
// can pin a whole line by including its line break, or just the start of a message whose rest may
// vary. The error texts default to none, so a row may leave them out.
struct Expect
{
    const char *name;
    QStringList args;
    int code;
    QStringList out;    // each must appear in standard output
    QStringList notOut; // none may appear
    QStringList err = {};
};

// Runs the rows in order, each as a separate run of the program. Failures are recorded without
// stopping, so later rows still run, and files written by one row remain on disk for the next and
// for the checks after the table.
void runCases(const std::vector<Expect> &cases)
{
    for (const Expect &c : cases) {
        SCOPED_TRACE(c.name);
        const headlesstest::RunResult r = tarnwick(c.args);
        EXPECT_EQ(r.code, c.code) << r.out.toStdString() << r.err.toStdString();
        for (const QString &text : c.out)
            EXPECT_TRUE(r.out.contains(text)) << text.toStdString() << "\n--\n" << r.out.toStdString();
        for (const QString &text : c.notOut)
            EXPECT_FALSE(r.out.contains(text)) << text.toStdString() << "\n--\n" << r.out.toStdString();
        for (const QString &text : c.err)
            EXPECT_TRUE(r.err.contains(text)) << text.toStdString() << "\n--\n" << r.err.toStdString();
    }
}

QString fixture(const char *name)
{
    return vro_test::gdtfFixtures() + QLatin1Char('/') + QLatin1String(name);
}

// The head fixture's description with other bytes for its mesh, or other
// geometry names.
QString headVariant(const QString &path, const QByteArray &glb, const QList<std::pair<QByteArray, QByteArray>> &renames)
{
    QByteArray description = vro_test::readFile(fixture("desc_head.xml"));
    // Replaces each occurrence, one pair after the other, so a later pair also sees the text an
    // earlier one put in. A pattern that does not occur changes nothing and reports nothing, so
    // the patterns have to match the description exactly.
    for (const auto &[from, to] : renames)
        description.replace(from, to);
    EXPECT_TRUE(vro_test::writeFile(
        path, vro_test::makeZip({{"description.xml", description}, {"models/gltf/base.glb", glb}})));
    return path;
}

// Reads a saved file back in the test's own process, which checks the content and not just what
// the program printed. The store ends with this function while the document goes to the caller. A
// failed load is recorded, and the document is returned even then, so callers may dereference it.
std::unique_ptr<Document> load(const QString &path)
{
    registerDocumentTypes();
    auto document = std::make_unique<Document>(nullptr);
    DocumentStore store;
    EXPECT_TRUE(store.open(path)) << store.lastError().toStdString();
    EXPECT_TRUE(store.load(document.get(), false, true)) << store.lastError().toStdString();
    return document;
}

// The pointer belongs to the document and is valid only as long as that lives. It is null when no
// object is a lighting device, so callers assert it first.
const LightingDevice *firstDevice(const Document &document)
{
    for (const auto &owned : document.objects())
        if (const auto *device = qobject_cast<const LightingDevice *>(owned.get()))
            return device;
    return nullptr;
}

} // namespace

TEST(BuildDiagnostics, GdtfBuildVro)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString head = fixture("head.gdtf");
    const QString garbage = work.filePath("garbage.gdtf");
    // This file can be read but not parsed, which separates the parse failure from the failure to
    // read in the table below.
    ASSERT_TRUE(vro_test::writeFile(garbage, "not an archive"));
    const QString blocked = head + QStringLiteral("/out.vro"); // below a file
    // Both new names begin with LED 1, so a plain prefix comparison would accept LED 10 as well.
    // The row that uses this file expects LED 1b to be taken and LED 10 not to be mentioned.
    const QString lensFixture = headVariant(work.filePath("lens.gdtf"), vro_test::readFile(fixture("box.glb")),
                                            {{"Name=\"Base\" Model", "Name=\"LED 10\" Model"},
                                             {"Axis Name=\"Yoke\"", "Axis Name=\"LED 1b\""}});
    const QString out = work.filePath("head.vro");
    // Exit code 64 stands for a wrong command line and 1 for a run that failed. The failing rows
    // also forbid OK, so a failure cannot be reported next to a success. In the reloaded line the
    // beam angle is in radians: 30 degrees are 0.523599.
    const std::vector<Expect> cases = {
        {"only the input", {"--gdtf-build-vro", head}, 64, {"Usage: Tarnwick --gdtf-build-vro <in.gdtf> <out.vro>\n"}, {}},
        {"unreadable input", {"--gdtf-build-vro", work.filePath("absent.gdtf"), out}, 1,
         {"FAIL: cannot read " + work.filePath("absent.gdtf") + "\n"}, {"OK"}},
        {"not a fixture", {"--gdtf-build-vro", garbage, out + "x"}, 1, {"FAIL: parse: "}, {"OK"}},
        {"output cannot be created", {"--gdtf-build-vro", head, blocked}, 1, {"FAIL: open " + blocked + ": "}, {"OK"}},
        {"built, saved and reloaded", {"--gdtf-build-vro", head, out, "--pan", "-45", "--tilt"}, 0,
         {"  SCALE fmt=glb mesh=yes scale=1\n", "  SCALE fmt=prim mesh=no scale=1\n", "DXF '",
          "RELOAD  mode='Basic'  footprint=3  dmxModes=[Basic|Extended]  modeFootprints=[3|5]  modeChoiceOptions=2"
          "  weight=12.5  beamAngleRad=0.523599  lumens=10000  colorTempK=6500\n",
          "OK build-vro: Spot Long -> " + out + "  (3D grouped=yes, panJoint=yes, tiltJoint=yes, "
          "panRange=[-270,270]deg, tiltRange=[-135,135]deg, storeAssets=1)\n"},
         {"DIAG", "FAIL"}},
        {"lens mesh of the first LED 1 part but never LED 10", {"--gdtf-build-vro", lensFixture, work.filePath("l.vro")},
         0, {"DIAG wrote lens glb for 'LED 1b' bytes="}, {"'LED 10'"}},
    };
    runCases(cases);

    // "--pan -45" is an angle, not an option; "--tilt" with nothing after it
    // sets nothing.
    const std::unique_ptr<Document> saved = load(out);
    const LightingDevice *device = firstDevice(*saved);
    ASSERT_NE(device, nullptr);
    // The option is given in degrees and the device holds radians, so -45 becomes about -0.785398.
    // The tolerance allows for the rounding of the conversion.
    EXPECT_NEAR(device->pan(), -45.0 * std::numbers::pi / 180.0, 1e-12);
    EXPECT_EQ(device->tilt(), 0.0);
    // The lens mesh lands beside the output under its full name plus .lens.glb, byte for byte as
    // it was in the archive. The plain head fixture has no matching part, so its output gets no
    // such file.
    EXPECT_EQ(vro_test::readFile(work.filePath("l.vro.lens.glb")), vro_test::readFile(fixture("box.glb")));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral(".lens.glb")));
}

TEST(BuildDiagnostics, GdtfMeshDeleteTestSavesNothing)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // This path is passed like a normal output, so the empty folder at the end shows that the
    // check really left it unused.
    const QString out = work.filePath("checked.vro");
    const headlesstest::RunResult r =
        tarnwick({"--gdtf-build-vro", fixture("head.gdtf"), out, "--gdtf-mesh-delete-test"});
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("MESH-DELETE (round 3)  blobs=1")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("OK build-vro")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("RELOAD")) << r.out.toStdString();
    // The document is written only when it is saved: nothing stands there.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST(BuildDiagnostics, SvgBuildVro)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // Two shapes, a rectangle and a circle, which the successful row expects back as 2 native
    // children.
    const QString shapes = work.filePath("shapes.svg");
    ASSERT_TRUE(vro_test::writeFile(shapes, R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50">
<rect x="0" y="0" width="40" height="20" fill="red"/><circle cx="70" cy="25" r="10" stroke="black"/></svg>)"));
    // A well-formed drawing without any shape: reading it succeeds, and the run fails only because
    // nothing was built from it.
    const QString empty = work.filePath("empty.svg");
    ASSERT_TRUE(vro_test::writeFile(empty, R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>)"));
    // Cut off in the middle of an element. The row for it matches the message only up to the
    // object count, so it does not depend on how much was read before the damage.
    const QString broken = work.filePath("broken.svg");
    ASSERT_TRUE(vro_test::writeFile(broken, "<svg><rect"));
    const QString out = work.filePath("shapes.vro");
    const std::vector<Expect> cases = {
        {"one value", {"--svg-build-vro", shapes}, 64, {"Usage: Tarnwick --svg-build-vro <in.svg> <out.vro>\n"}, {}},
        {"unreadable input", {"--svg-build-vro", work.filePath("absent.svg"), out}, 1,
         {"FAIL: cannot read " + work.filePath("absent.svg") + "\n"}, {}},
        {"nothing to draw", {"--svg-build-vro", empty, work.filePath("empty.vro")}, 1,
         {"FAIL: build produced no Actor (objectCount=0)\n"}, {"OK"}},
        {"damaged drawing", {"--svg-build-vro", broken, work.filePath("broken.vro")}, 1,
         {"FAIL: build produced no Actor (objectCount="}, {"OK"}},
        {"built and saved", {"--svg-build-vro", shapes, out}, 0,
         {"Built Actor with 2 native children.\n", "OK: saved " + out + "\n"}, {"FAIL"}},
    };
    runCases(cases);
    // A failed build leaves no file of its own.
    EXPECT_FALSE(QFileInfo::exists(work.filePath("empty.vro")));
    EXPECT_FALSE(QFileInfo::exists(work.filePath("broken.vro")));
    const std::unique_ptr<Document> saved = load(out);
    // Exactly one Actor is expected in the reloaded document: the two shapes are its children and
    // must not turn up as Actors themselves.
    int actors = 0;
    for (const auto &owned : saved->objects())
        actors += owned->typeName() == QLatin1String("Actor") ? 1 : 0;
    EXPECT_EQ(actors, 1);
}

TEST(BuildDiagnostics, GdtfPlaceTest)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // The lib folder does not exist yet, so the import has to create it along with the database.
    const QString library = work.filePath("lib/user_assets.db");
    const headlesstest::RunResult imported =
        tarnwick({"--gdtf-to-library", fixture("head.gdtf"), "--out-db", library, "--jobs", "1"});
    // The rows below that name this library depend on the import, so the test stops here if it
    // fails.
    ASSERT_EQ(imported.code, 0) << imported.out.toStdString() << imported.err.toStdString();
    // The id is written out instead of being read from the library, so the test also fixes the id
    // that importing this fixture produces.
    const QString row = QStringLiteral("gdtf-00000000-0000-0000-0000-000000000001");
    const QString blocked = fixture("head.gdtf") + QStringLiteral("/lib.db");
    // Switching from Basic to Extended has to raise the footprint from 3 to 5 channels, in line
    // with the modeFootprints list. The final OK is matched with a line break on both sides, so it
    // has to be a line of its own.
    const std::vector<Expect> cases = {
        {"no row id", {"--gdtf-place-test"}, 64,
         {"Usage: Tarnwick --gdtf-place-test <library-row-id> [--out-db <db>]\n"}, {}},
        {"library cannot be opened", {"--gdtf-place-test", row, "--out-db", blocked}, 1,
         {"FAIL: cannot open user library: "}, {"PLACED"}},
        {"no such row", {"--gdtf-place-test", "gdtf-absent", "--out-db", library}, 1,
         {"FAIL: importItem returned false for gdtf-absent\n"}, {"PLACED"}},
        {"placed with its data and both modes", {"--gdtf-place-test", row, "--out-db", library}, 0,
         {"PLACED  LightingDevice='", "  dataBag=yes", "  worldLoc=(12340,56780)\n",
          "BAG  mode='Basic'  footprint=3  dmxModes=[Basic|Extended]  modeFootprints=[3|5]  "
          "modeChoiceOptions=[Basic|Extended]\n",
          "BAG  wattage=500  weight=12.5  beamAngleDeg=30  lumens=10000  colorTempK=6500\n",
          "MODE-SWITCH  mode='Extended'  footprint=5\n", "\nOK\n"},
         {"FAIL"}},
    };
    runCases(cases);
}

TEST(BuildDiagnostics, MeshTopoDiag)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // The archive and its description are intact and only the mesh bytes are useless, so parsing
    // succeeds and the trouble appears when the mesh is decoded.
    const QString broken = headVariant(work.filePath("broken.gdtf"), "glTF but no model", {});
    const QString dump = work.filePath("dump");
    const QString garbage = work.filePath("garbage.gdtf");
    // Starts with the two letters that open a zip archive, so a look at the first bytes alone
    // would not turn it away.
    ASSERT_TRUE(vro_test::writeFile(garbage, "PK but not really"));
    // Usage goes to standard error here, while the build commands print it to standard output. A
    // mesh that cannot be decoded is a finding and leaves the exit code at 0, but a dump that
    // cannot be written sets it to 1, with the report still printed. Twelve triangles over 8
    // vertices form a closed box with 18 edges. Six are diagonals across flat faces, and the 12
    // drawn segments leave them out.
    const std::vector<Expect> cases = {
        {"no path", {"--mesh-topo-diag"}, 64, {}, {"Fixture"},
         {"Usage: Tarnwick --mesh-topo-diag <fixture.gdtf> [--dump-dir <dir>]\n"}},
        {"hyphen-led path", {"--mesh-topo-diag", "-head.gdtf"}, 64, {}, {"Fixture"},
         {"Usage: Tarnwick --mesh-topo-diag <fixture.gdtf> [--dump-dir <dir>]\n"}},
        {"unreadable", {"--mesh-topo-diag", work.filePath("absent.gdtf")}, 1,
         {"FAIL: cannot read " + work.filePath("absent.gdtf") + "\n"}, {}},
        {"not a fixture", {"--mesh-topo-diag", garbage}, 1, {"FAIL: parse: "}, {"Fixture"}},
        // Base and yoke name one model file: one block.
        {"one block per mesh file", {"--mesh-topo-diag", fixture("head.gdtf"), "--dump-dir", dump}, 0,
         {"Fixture: Maker Spot  (4 geometry parts)\n", "\n== base  [fmt glb]  (12 triangles) ==\n",
          "  AABB min(-0.1,-0.1,-0.2) max(0.1,0.1,0.2) diag 0.4 su   non-finite verts 0\n",
          "    eps 0.0001 (current): distinctVerts 8  validFaces 12  collapsed 0\n",
          "  drawn segments: silhouette 0  contour 12  crease 0  total 12  \n"},
         {"<<< NO LINE ART"}},
        {"undecodable mesh still reported", {"--mesh-topo-diag", broken, "--dump-dir", work.filePath("dump2")}, 0,
         {"\n== base ==\n  glb parse FAIL: "}, {"AABB"}},
        {"no mesh parts", {"--mesh-topo-diag", fixture("prim.gdtf")}, 0, {"Fixture: "}, {"=="}},
        // A dump that cannot be written (its name taken by a folder) fails the run.
        {"dump that cannot be written", {"--mesh-topo-diag", fixture("head.gdtf"), "--dump-dir", work.filePath("dump3")},
         1, {"FAIL: dump: " + work.filePath("dump3/base.glb") + " is a folder, not a plain file\n",
             "\n== base  [fmt glb]  (12 triangles) ==\n"},
         {}},
    };
    // Has to exist before the runs: a folder with the name of the dump file is what makes writing
    // that file fail.
    ASSERT_TRUE(QDir().mkpath(work.filePath("dump3/base.glb")));
    runCases(cases);
    // The fixture has 4 geometry parts, but the dump follows the mesh files, so a model used by
    // two parts is written once.
    EXPECT_EQ(QDir(dump).entryList(QDir::Files), QStringList{QStringLiteral("base.glb")});
    // The dump holds the bytes as they came from the archive, so it is there even for a mesh that
    // could not be decoded.
    EXPECT_EQ(vro_test::readFile(work.filePath("dump2/base.glb")), QByteArray("glTF but no model"));
}
