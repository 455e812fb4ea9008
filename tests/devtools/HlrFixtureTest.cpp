// The hidden-line fixture and its classification self-check: in the built
// Tarnwick on the real line-art kernel, and in this process with planted
// faults the check has to report.
#include "HeadlessRun.h"

#include "devtools/selftest/HlrFixture.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentStore.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

using namespace headlesstest;
using namespace VRO;

namespace {

// What one in-process fixture build left behind. The text keeps the printed output whole for
// failure messages, while the lines drop empty ones so that tests can match, count and index them.
// The code starts at -1, which differs from the 0, 1 and 64 the tests here expect.
struct Outcome
{
    int code = -1;
    QString text;
    QStringList lines;
};

// Calls the fixture builder directly, with no child process, so a test can hand in its own
// line-art function and environment. Output goes into a string through the stream. With the
// default argument the real MeshLineArt::build does the drawing, and a faulty run differs from a
// good one in that single argument.
Outcome build(const QString &output, const QString &meshes, const QString &scene,
              const hlr::LineArtBuild &art = MeshLineArt::build)
{
    registerDocumentTypes();
    QString text;
    QTextStream stream(&text);
    Outcome o;
    o.code = runHlrFixtureBuild(output, meshes, scene, stream, art);
    stream.flush();
    o.text = text;
    o.lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return o;
}

// Reads a written document back from disk and lists the labels of its mesh-bearing objects in
// document order, which the callers rely on when they skip the built-in subjects with mid(8).
// Objects of another type or without vertices are left out. The checks are EXPECT because gtest's
// ASSERT macros cannot be used in a function that returns a value; a failed open or load is
// recorded and the function goes on.
QStringList savedSubjects(const QString &path)
{
    registerDocumentTypes();
    Document document(nullptr);
    DocumentStore store;
    EXPECT_TRUE(store.open(path)) << store.lastError().toStdString();
    EXPECT_TRUE(store.load(&document, false, true)) << store.lastError().toStdString();
    QStringList labels;
    for (const auto &owned : document.objects())
        if (const auto *s = dynamic_cast<const SceneObject3D *>(owned.get()); s && !s->meshVertices().empty())
            labels << s->label();
    return labels;
}

// A folder of three readable converter meshes, one damaged and one empty.
QString meshFolder(const QTemporaryDir &tmp)
{
    // The caller owns the temporary folder, and the copies go when it does. QFile::copy refuses to
    // overwrite, so this helper can serve a given temporary folder only once.
    const QDir corpus(QStringLiteral(VRO_MESH_CORPUS));
    const QString folder = tmp.filePath(QStringLiteral("meshes"));
    QDir().mkpath(folder);
    for (const char *name : {"balsam_box.mesh", "indexed16.mesh", "plain.mesh"})
        EXPECT_TRUE(QFile::copy(corpus.filePath(QLatin1String(name)), QDir(folder).filePath(QLatin1String(name))));
    // 66 bytes of plain text under a .mesh name: the file is found by its ending and has content,
    // but none that reads as a mesh.
    QFile broken(QDir(folder).filePath(QStringLiteral("broken.mesh")));
    EXPECT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray("QSSG not a mesh at all").repeated(3));
    broken.close();
    // Opening for writing is enough to create the file, which stays at zero bytes. It covers a
    // different case from the damaged one, since there is nothing to read at all.
    QFile empty(QDir(folder).filePath(QStringLiteral("empty.mesh")));
    EXPECT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    return folder;
}

} // namespace

TEST(HlrFixtureRun, EveryBuiltInSceneIsWrittenAndPassesOnTheRealKernel)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    struct Case
    {
        const char *scene;
        int subjects;
    };
    // The assembly scene is absent because it takes its parts from a mesh folder; these two need
    // none. The numbers are the subjects each scene builds, and they are checked three ways below:
    // in the OK line, in the table rows and in the saved document.
    for (const Case &c : {Case{"grid", 8}, Case{"crossing", 3}}) {
        SCOPED_TRACE(c.scene);
        const QString out = tmp.filePath(QStringLiteral("%1.VRO").arg(QLatin1String(c.scene)));
        // The offscreen platform lets the program run without a display. This goes through the
        // real command line, so option parsing and the exit code are covered too, which the
        // in-process tests bypass.
        const RunResult run = tarnwick({QStringLiteral("--hlr-fixture"), out, QStringLiteral("--scene"),
                                        QString::fromLatin1(c.scene)},
                                       {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
        EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The count fills %1 first. Scene and path then go in through one two-argument call, which
        // replaces both places in a single pass, so a percent sign in the temporary path cannot be
        // taken for a place marker.
        EXPECT_TRUE(lines.contains(QStringLiteral("OK: wrote %1 subjects (scene '%2') to %3")
                                       .arg(c.subjects)
                                       .arg(QLatin1String(c.scene), out)));
        EXPECT_EQ(lines.filter(QStringLiteral("FAIL")), QStringList());
        EXPECT_TRUE(lines.contains(QStringLiteral("SELF-CHECK OK")));
        // Guards lines.last(), which must not be called on an empty list. The hint has to be the
        // very last line and name the file just written.
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.last(), QStringLiteral("Next: Tarnwick --export-png-2d %1 out.png --size 1280x960 --white").arg(out));
        // One row per subject and the merged one.
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^  .{26} tris +\\d+  sil "))).size(), c.subjects + 1);
        // Looks at the file itself: the printed count alone would not show that the subjects were
        // stored with their meshes. For the grid that means 9 table rows but 8 saved objects, as
        // the merged row is no object.
        EXPECT_EQ(savedSubjects(out).size(), c.subjects);
    }
}

// Two kinds of mistake share exit code 64. Missing or misplaced arguments are reported on standard
// error; a scene name that is present but unknown is reported on standard output as a FAIL line.
TEST(HlrFixtureRun, UsageErrorsExit64AndWriteNoFile)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString out = tmp.filePath(QStringLiteral("out.VRO"));
    const QString usage = QStringLiteral("Usage: Tarnwick --hlr-fixture <out.VRO> [meshesDir] [--scene grid|crossing|assembly]");
    struct Case
    {
        QStringList args;
        QString message;
        bool onStdErr;
    };
    const QString opt = QStringLiteral("--hlr-fixture");
    const QString scene = QStringLiteral("--scene");
    // An argument that begins with a dash is not accepted as a path or as a scene, so '--scene'
    // straight after the option counts as a missing output, and '-x' as a missing value. Scene
    // names are case-sensitive, which is why 'Grid' is refused.
    for (const Case &c : {Case{{opt}, usage, true}, Case{{opt, scene, QStringLiteral("grid")}, usage, true},
                          Case{{opt, QStringLiteral("-out.VRO")}, usage, true},
                          Case{{opt, out, scene}, QStringLiteral("--scene needs a value: grid | crossing | assembly"), true},
                          Case{{opt, out, scene, QStringLiteral("-x")},
                               QStringLiteral("--scene needs a value: grid | crossing | assembly"), true},
                          Case{{opt, out, scene, QStringLiteral("Grid")},
                               QStringLiteral("FAIL: unknown --scene 'Grid' (expected grid | crossing | assembly)"), false},
                          // An empty value is a value, and no scene's name.
                          Case{{opt, out, scene, QString()},
                               QStringLiteral("FAIL: unknown --scene '' (expected grid | crossing | assembly)"), false}}) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const RunResult run = tarnwick(c.args, {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
        EXPECT_EQ(run.code, 64);
        // Only the stream the case names is searched, so a message that moves to the other stream
        // fails here even if its words are unchanged.
        EXPECT_TRUE((c.onStdErr ? run.err : run.out).contains(c.message)) << run.out.toStdString() << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out));
        // The listing covers the whole folder, so a partial or temporary file under another name
        // would be noticed as well as the output itself.
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList());
    }
}

// Shows that the self-check can fail. Each case swaps in a line-art function with one defect and
// expects the message for that defect, since a check that passes whatever the kernel does would
// prove nothing.
TEST(HlrFixture, PlantedKernelFaultsFailTheSelfCheck)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // Hidden-line removal that hides nothing.
    const hlr::LineArtBuild hidesNothing = [](const std::vector<glm::dvec3> &soup, const glm::dvec3 &dir,
                                              MeshLineArt::Options o) {
        // The options arrive by value, so the change stays in this call, and the rest of the
        // request reaches the real kernel as the fixture set it.
        o.removeHidden = false;
        return MeshLineArt::build(soup, dir, o);
    };
    // Edge sensitivity that does not reach the kernel.
    const hlr::LineArtBuild fixedCrease = [](const std::vector<glm::dvec3> &soup, const glm::dvec3 &dir,
                                             MeshLineArt::Options o) {
        // Every subject gets the same 25 degrees, about 0.436 radians, whatever its own
        // sensitivity asks for. The tube with sensitivity 5 then draws no differently for it, and
        // that is what the check must notice.
        o.smoothAngleRad = 25.0 * 3.14159265358979 / 180.0;
        return MeshLineArt::build(soup, dir, o);
    };
    // Never calls the kernel and returns an empty list, so every length and footprint measured
    // from the result is zero.
    const hlr::LineArtBuild nothing = [](const std::vector<glm::dvec3> &, const glm::dvec3 &,
                                         const MeshLineArt::Options &) { return QList<MeshLineArt::Segment>(); };
    struct Case
    {
        const char *name;
        const char *scene;
        hlr::LineArtBuild art;
        QStringList fails;
    };
    // The expected texts are matched as parts of a line, so they may stop before measured values.
    // Without any lines the flat and the tilted box both measure 0 su, and their footprints
    // therefore count as within 2% of each other.
    const QList<Case> cases = {
        {"hides nothing", "crossing", hidesNothing,
         {QStringLiteral("FAIL: crossing scene — cross-object occlusion removed only 0 su"),
          QStringLiteral("FAIL: crossing scene — per-subject self-occlusion removed nothing")}},
        {"inert sensitivity", "grid", fixedCrease, {QStringLiteral("FAIL: edge sensitivity is inert — 'Tube (sens 5)'")}},
        {"no lines", "grid", nothing,
         {QStringLiteral("FAIL: subject 'Box (flat)' emitted no visible segments"),
          QStringLiteral("FAIL: 'Box (tilt 35)' footprint 0 su is within 2% of 'Box (flat)' (0 su)")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = tmp.filePath(QString::fromLatin1(c.name) + QStringLiteral(".VRO"));
        const Outcome o = build(out, {}, QString::fromLatin1(c.scene), c.art);
        // A failed self-check gives 1, which keeps it apart from the 64 of a usage error.
        EXPECT_EQ(o.code, 1);
        // Exactly one match is wanted: none means the fault went unseen, and more than one means
        // it was reported repeatedly.
        for (const QString &fail : c.fails)
            EXPECT_EQ(o.lines.filter(fail).size(), 1) << fail.toStdString() << "\n" << o.text.toStdString();
        EXPECT_TRUE(o.lines.contains(QStringLiteral("SELF-CHECK FAILED")));
        EXPECT_FALSE(o.lines.contains(QStringLiteral("SELF-CHECK OK")));
        // The document was still written, and the run says so.
        EXPECT_EQ(o.lines.filter(QStringLiteral("OK: wrote ")).size(), 1);
        EXPECT_TRUE(o.lines.last().startsWith(QStringLiteral("Next: ")));
    }
}

TEST(HlrFixture, MeshFoldersAddPartsAndSkipDamagedFiles)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString meshes = meshFolder(tmp);

    // The damaged and the empty file cost one warning each and leave the exit code at 0. The three
    // good meshes are still placed, and the triangle total is left open in the pattern because it
    // depends on the corpus.
    const Outcome grid = build(tmp.filePath(QStringLiteral("grid.VRO")), meshes, QStringLiteral("grid"));
    EXPECT_EQ(grid.code, 0) << grid.text.toStdString();
    EXPECT_EQ(grid.lines.filter(QRegularExpression(QStringLiteral("^WARN: (broken|empty)\\.mesh: "))).size(), 2)
        << grid.text.toStdString();
    EXPECT_EQ(grid.lines.filter(QRegularExpression(QStringLiteral("^  part (balsam_box|indexed16|plain) centre "))).size(), 3);
    EXPECT_EQ(grid.lines.filter(QRegularExpression(QStringLiteral("^Imported 3 mesh parts, \\d+ triangles"))).size(), 1);
    const QStringList subjects = savedSubjects(tmp.filePath(QStringLiteral("grid.VRO")));
    // The grid's 8 built-in subjects come first and the 3 imported parts after them, 11 in all.
    // From index 8 on, the labels are the file names without their ending, in alphabetical order.
    EXPECT_EQ(subjects.size(), 11);
    EXPECT_EQ(subjects.mid(8), (QStringList{QStringLiteral("balsam_box"), QStringLiteral("indexed16"), QStringLiteral("plain")}));

    // Here the same three parts become a single subject, so the saved document holds one label and
    // the table has no separate merged row.
    const Outcome assembly = build(tmp.filePath(QStringLiteral("assembly.VRO")), meshes, QStringLiteral("assembly"));
    EXPECT_EQ(assembly.code, 0) << assembly.text.toStdString();
    EXPECT_EQ(assembly.lines.filter(QRegularExpression(QStringLiteral("^Merged 3 parts into one soup of \\d+ triangles$"))).size(), 1);
    EXPECT_EQ(savedSubjects(tmp.filePath(QStringLiteral("assembly.VRO"))), QStringList{QStringLiteral("Assembly (merged)")});
    EXPECT_TRUE(assembly.lines.filter(QStringLiteral("[merged scene]")).isEmpty());

    // A folder without meshes leaves the grid as it is; the assembly fails.
    const QString bare = tmp.filePath(QStringLiteral("bare"));
    QDir().mkpath(bare);
    const Outcome bareGrid = build(tmp.filePath(QStringLiteral("bare.VRO")), bare, QStringLiteral("grid"));
    EXPECT_EQ(bareGrid.code, 0);
    EXPECT_TRUE(bareGrid.lines.contains(QStringLiteral("WARN: no *.mesh files in ") + bare));
    struct Fail
    {
        QString meshes;
        QStringList lines;
    };
    // The first case passes no folder and the second an existing folder without meshes. They
    // differ in the first line but end in the same failure. The whole output is compared, so a
    // self-check header or an OK line after the failure would be caught.
    for (const Fail &f : {Fail{{}, {QStringLiteral("FAIL: --scene assembly needs a meshesDir (a balsam meshes/ folder)"),
                                    QStringLiteral("FAIL: scene 'assembly' produced no subjects")}},
                          Fail{bare, {QStringLiteral("WARN: no *.mesh files in ") + bare,
                                      QStringLiteral("FAIL: scene 'assembly' produced no subjects")}}}) {
        const Outcome o = build(tmp.filePath(QStringLiteral("none.VRO")), f.meshes, QStringLiteral("assembly"));
        EXPECT_EQ(o.code, 1);
        EXPECT_EQ(o.lines, f.lines);
    }
}

TEST(HlrFixture, TheSamplePitchOverrideIsNamedInTheHeader)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    struct Case
    {
        const char *value; // null: unset
        const char *shown;
    };
    // An empty value counts as no override. Text that is no number does count as one and shows as
    // 0.0, so the header reveals the mistyped value instead of claiming the default.
    for (const Case &c : {Case{nullptr, "default"}, Case{"", "default"}, Case{"50", "50.0 su (override)"},
                          Case{"abc", "0.0 su (override)"}}) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        // The null case clears the variable, so a value inherited from the environment the tests
        // were started in cannot turn 'default' into an override.
        if (c.value)
            qputenv("VRO_HLR_SAMPLE_PITCH", c.value);
        else
            qunsetenv("VRO_HLR_SAMPLE_PITCH");
        const Outcome o = build(tmp.filePath(QStringLiteral("pitch.VRO")), {}, QStringLiteral("crossing"));
        EXPECT_TRUE(o.lines.contains(QStringLiteral("MeshLineArt classification self-check (scene 'crossing', 3 subjects, "
                                                    "plan view along -Z, sample pitch %1)")
                                         .arg(QLatin1String(c.shown))))
            << o.text.toStdString();
    }
    // The variable belongs to the whole test process. Left at the last case's 'abc', it would
    // reach every later build in this process.
    qunsetenv("VRO_HLR_SAMPLE_PITCH");
}

TEST(HlrFixture, ADocumentWithoutMeshesEndsAtTheHeader)
{
    registerDocumentTypes();
    Document document(nullptr);
    // The object is in the document but carries no vertices, so the header must count 0 subjects:
    // it counts meshes, not objects. The assertion after it confirms that a new object starts out
    // without any.
    auto *empty = document.addObject<SceneObject3D>();
    ASSERT_TRUE(empty->meshVertices().empty());
    QString text;
    QTextStream out(&text);
    // Calls the check on a document held in memory, without the builder, because the built-in
    // scenes always bring meshes and would not reach this branch.
    EXPECT_FALSE(hlr::runSelfCheck(document, QStringLiteral("grid"), out));
    out.flush();
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("MeshLineArt classification self-check (scene 'grid', 0 subjects, plan "
                                                 "view along -Z, sample pitch default)"),
                                  QStringLiteral("FAIL: no mesh-bearing subjects to classify")}));
}

TEST(HlrFixture, AnOutputThatCannotBeOpenedIsReportedAndLeftAlone)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString text = tmp.filePath(QStringLiteral("notes.VRO"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a designer's notes, not a document\n");
    file.close();
    // Three ways for the open to fail: a file that exists but is no document, a path whose parent
    // folder is missing, and a folder in place of a file. Each must end the run with a single
    // line, before any table or hint is printed.
    for (const QString &path : {text, tmp.filePath(QStringLiteral("missing/folder/out.VRO")), tmp.path()}) {
        SCOPED_TRACE(path.toStdString());
        const Outcome o = build(path, {}, QStringLiteral("grid"));
        EXPECT_EQ(o.code, 1);
        ASSERT_EQ(o.lines.size(), 1) << o.text.toStdString();
        EXPECT_TRUE(o.lines.first().startsWith(QStringLiteral("FAIL: open %1: ").arg(path)));
    }
    // The notes must be byte for byte what was written, and the missing parent folder must not
    // have been created on the way to the failure.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("a designer's notes, not a document\n"));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("missing"))));
}

TEST(HlrFixture, MeshFileNamesAreReportedAsTheyStand)
{
    // File names are outside text: a place marker in one must not take
    // another field's value.
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString meshes = tmp.filePath(QStringLiteral("meshes"));
    QDir().mkpath(meshes);
    const QDir corpus(QStringLiteral(VRO_MESH_CORPUS));
    // Each name holds markers that QString::arg would fill if the name were inserted before other
    // values. '%10' adds a two-digit one, which arg reads as place ten and not as place one
    // followed by a zero.
    for (const char *name : {"a%1.mesh", "b%2 %5.mesh", "c%10%3.mesh"})
        ASSERT_TRUE(QFile::copy(corpus.filePath(QStringLiteral("balsam_box.mesh")), QDir(meshes).filePath(QLatin1String(name))));

    const Outcome o = build(tmp.filePath(QStringLiteral("marks.VRO")), meshes, QStringLiteral("grid"));
    EXPECT_EQ(o.code, 0) << o.text.toStdString();
    for (const char *base : {"a%1", "b%2 %5", "c%10%3"}) {
        SCOPED_TRACE(base);
        const QString name = QLatin1String(base);
        // The name is escaped so that it matches literally. It goes in through a single arg call,
        // which does not look again at the text it inserts, so the test's own pattern is not upset
        // by the markers.
        const QRegularExpression partLine(QStringLiteral("^  part %1 centre \\(-?\\d+\\.\\d, -?\\d+\\.\\d, -?\\d+\\.\\d\\)  tris \\d+$")
                                              .arg(QRegularExpression::escape(name)));
        EXPECT_EQ(o.lines.filter(partLine).size(), 1) << o.text.toStdString();
        // The name is padded to the table's 26 columns before it is escaped: 'a%1' becomes 3
        // characters and 23 spaces. A marker replaced by a value would change the name, and a
        // wrong padding would shift the columns.
        const QRegularExpression row(QStringLiteral("^  %1 tris +\\d+  sil +\\d+  crease +\\d+  hidden +\\d+  ink +\\d+ su  "
                                                    "occl-drop +-?\\d+ su \\( *-?\\d+\\.\\d%\\)  footprint +\\d+ x +\\d+ su$")
                                         .arg(QRegularExpression::escape(name.leftJustified(26))));
        EXPECT_EQ(o.lines.filter(row).size(), 1) << o.text.toStdString();
    }
    EXPECT_EQ(savedSubjects(tmp.filePath(QStringLiteral("marks.VRO"))).mid(8),
              (QStringList{QStringLiteral("a%1"), QStringLiteral("b%2 %5"), QStringLiteral("c%10%3")}));
}
