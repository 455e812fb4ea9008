// plotsift on real DWG files, read through the node helper: each release of
// the fixture drawing against the DXF of the same release, and the damaged
// files and missing pieces that must end in a clear error.
#include "support/DwgDroppedKinds.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <map>

namespace {

// The macro must be a string literal, as it is joined to the folder name at compile time. The
// slash at the end lets callers append a bare file name.
const QString kData = QStringLiteral(VRO_TEST_DATA_DIR "/dwg/");

// The result of one run: exitCode is -1 after a crash, document is empty when the output is not a
// JSON object, and out keeps the raw bytes for failure messages.
struct PlotsiftRun {
    int exitCode = -1;
    QJsonObject document;
    QByteArray out;
};

// Runs the built program on one file, as a user's import would, and collects its output. The
// environment is a parameter so that tests can hide node or the helper from the child without
// changing their own process.
PlotsiftRun plotsift(const QString &file, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VRO_PLOTSIFT_PATH), {file});
    // A timeout of two minutes is reported without ending the test, so the checks of the caller
    // still run on whatever was collected.
    EXPECT_TRUE(p.waitForFinished(120000)) << file.toStdString();
    PlotsiftRun r;
    // QProcess::exitCode() means something only after a normal exit. A crash becomes -1, so it
    // cannot pass for the 0 or 1 the tests expect.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.document = QJsonDocument::fromJson(r.out).object();
    return r;
}

// CI installs node and the helper (scripts/deps.sh): their absence is a
// failure with the reason, not a skip.
::testing::AssertionResult helperInstalled()
{
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        return ::testing::AssertionFailure() << "node is not on PATH: run scripts/deps.sh";
    // Looks only for the library's package file; whether the library loads is left to the tests
    // that read a drawing.
    if (!QFile::exists(QStringLiteral(VRO_DWG_HELPER_DIR "/node_modules/@mlightcad/libredwg-web/package.json")))
        return ::testing::AssertionFailure() << "the DWG helper's library is not installed in " VRO_DWG_HELPER_DIR
                                                ": run scripts/deps.sh";
    return ::testing::AssertionSuccess();
}

// Unpacks the DXF twin of a release into the temporary folder and returns its path, or an empty
// string on failure. The folder belongs to the caller and must live until plotsift has read the
// file.
QString unpackDxf(const QTemporaryDir &dir, const QString &release)
{
    QFile packed(kData + QStringLiteral("sample_%1_ascii.dxf.qz").arg(release));
    if (!packed.open(QIODevice::ReadOnly))
        return {};
    const QString path = dir.filePath(QStringLiteral("sample_%1.dxf").arg(release));
    QFile out(path);
    // qUncompress() returns an empty array for damaged data, so a write of 0 bytes counts as a
    // failure too. The file is closed, and so flushed, when the function returns, before plotsift
    // opens it.
    if (!out.open(QIODevice::WriteOnly) || out.write(qUncompress(packed.readAll())) <= 0)
        return {};
    return path;
}

// Differences the DXF form and LibreDWG's model cannot agree on, by release
// ("" for every release), path pattern and reason. Anything else fails.
struct KnownDifference {
    // Release codes joined by |, matched as a whole by known().
    const char *release;
    // A regular expression that is searched for, not matched in full, so it needs its own ^ and $
    // to keep from excusing more than intended.
    const char *path; // or the text, for warnings
    // For the reader of the table; known() does not use it.
    const char *reason;
};
// Matched against paths as Comparison writes them, such as /entities[12:CIRCLE]/color/r. When two
// arrays differ in length the path stops at the array, so an entry ending in /points excuses a
// missing vertex but not a wrong coordinate; the LEADER entry lists both forms.
const KnownDifference kKnownDifferences[] = {
    {"", R"(^/layouts/[^/]+/(paperW|paperH|marginL|marginB|marginR|marginT|rotation)$)",
     "a layout's page set-up is not in the model"},
    {"", R"(^/layers/Layer_transp_70/alpha$)", "layer transparency is extended data the model does not carry"},
    {"", R"(^/assets/my-dynamic-block$)",
     "a dynamic block's definition: DWG keeps it by name, DXF only as its anonymous copies"},
    {"AC1018|AC1021|AC1024|AC1027|AC1032", R"(^/entities\[\d+:CIRCLE\]/color/[rgb]$)",
     "a colour-book colour: the model gives its index colour, DXF the book's RGB"},
    {"AC1015", R"(^/entities\[\d+:POLYLINE_3D\]/points$)", "the model of a release 2000 file drops a 3D polyline's last vertex"},
    {"", R"(^/entities\[\d+:LEADER\]/(points|points\[\d+\]\[\d\]|arrowOn)$)",
     "a leader's hook line: DXF stores its end as one more vertex, the model does not"},
    {"", R"(^/entities\[\d+:SPLINE\]/(closed|fit_pts|fit_pts\[\d+\]\[\d\]|beg_tan|end_tan)$)",
     "a spline drawn through fit points: the model keeps only the fit points"},
    {"AC1032", R"(^/entities\[\d+:DYNTEXT\]/flags$)", "one text's flags as the 2018 model gives them (104, DXF 0)"},
    {"", R"(^/entities\[\d+:(TEXT|MTEXT|ATTRIB|DYNTEXT)\]/fontFamily$)", "a style's font: the model gives the family name, DXF the font file"},
    {"AC1018|AC1021|AC1024|AC1027|AC1032", R"(^/entities\[\d+:DIMENSION_(LINEAR|ALIGNED)\]/(lineColorRgb|textColorRgb)/[rgb]$)",
     "a dimension style's true colour: the DWG keeps it, DXF only its nearest index colour"},
};

// Warnings of one form only, by release and text pattern.
const KnownDifference kWarningDifferences[] = {
    {"", R"(^LibreDWG parse warnings: )", "the reading library's own warnings come with a DWG only"},
    {"", R"(^Skipped 1 PDFUNDERLAY: )", "the library's model has no underlays"},
    {"", R"(^Skipped \d+ (MESH|REGION|POLYLINE_PFACE) entit)", "the library's model has no meshes, regions or polyface meshes"},
    {"AC1018", R"(^Skipped \d+ ACAD_TABLE entit)", "the library reads no table from this 2004 file"},
};

// Tells whether a table excuses a path or warning for this release. Taking the array by reference
// with its size lets the same code serve both tables.
template <size_t N> bool known(const KnownDifference (&table)[N], const QString &release, const QString &what)
{
    // An empty release applies to every release. The brackets in ^(%1)$ keep the anchors around
    // the whole list; without them ^ would bind to the first code and $ to the last.
    for (const KnownDifference &k : table)
        if ((!*k.release || QRegularExpression(QStringLiteral("^(%1)$").arg(k.release)).match(release).hasMatch()) &&
            QRegularExpression(QString::fromLatin1(k.path)).match(what).hasMatch())
            return true;
    return false;
}

QStringList strings(const QJsonArray &array)
{
    QStringList out;
    for (const QJsonValue &v : array)
        out << v.toString();
    return out;
}

// Counts only the entities directly in the list given, not those inside blocks or layouts.
int countOfKind(const QJsonArray &entities, const QString &kind)
{
    int n = 0;
    for (const QJsonValue &e : entities)
        n += e["type"].toString() == kind;
    return n;
}

// Kinds read from the model by fields of their own: each must reach the
// comparison from both files, or the comparison would pass without them.
const char *const kKindsCompared[] = {"DIMENSION_LINEAR", "DIMENSION_ALIGNED", "DIMENSION_RADIUS", "HATCH",
                                      "IMAGE", "WIPEOUT", "MULTILEADER"};

// Walks two JSON trees side by side and collects every mismatch instead of stopping at the first,
// so that one run shows them all and the caller can sort out the known ones. The DWG side is the
// first argument throughout, as the messages rely on that order.
class Comparison {
public:
    explicit Comparison(double tolerance) : tolerance_(tolerance) {}
    // Each entry is a path, mostly followed by ": " and the detail. The caller cuts at the first
    // ": " to look the path up among the known differences.
    QStringList differences;

    // Compares two values of any JSON type and descends into objects and arrays, adding each step
    // to the path.
    void value(const QJsonValue &dwg, const QJsonValue &dxf, const QString &path)
    {
        if (dwg.isDouble() && dxf.isDouble()) {
            const double a = dwg.toDouble(), b = dxf.toDouble();
            // The tolerance is absolute for small numbers and relative above 1. With 1e-6, 0.5 and
            // 0.500002 differ, while 2000000 and 2000001 count as equal because up to about 2 is
            // allowed there.
            if (std::abs(a - b) > tolerance_ * std::max({1.0, std::abs(a), std::abs(b)}))
                differences << path + QStringLiteral(": %1 vs %2").arg(a, 0, 'g', 12).arg(b, 0, 'g', 12);
        } else if (dwg.isObject() && dxf.isObject()) {
            object(dwg.toObject(), dxf.toObject(), path);
        } else if (dwg.isArray() && dxf.isArray()) {
            const QJsonArray a = dwg.toArray(), b = dxf.toArray();
            // With different lengths the elements no longer line up, and one extra entity would
            // make all later ones look different. One entry for the array is recorded instead.
            if (a.size() != b.size()) {
                differences << path + QStringLiteral(": %1 vs %2 elements").arg(a.size()).arg(b.size());
                return;
            }
            for (qsizetype i = 0; i < a.size(); ++i) {
                // Entities carry their kind in the path, for the listed differences.
                const QString kind = a[i]["type"].toString();
                // The kind comes from the DWG side and gives paths like
                // /entities[3:LEADER]/points[0][1]. Elements without a type, such as numbers and
                // points, get the index alone.
                value(a[i], b[i], path + QStringLiteral("[%1%2]").arg(i).arg(kind.isEmpty() ? QString() : ":" + kind));
            }
        } else if (dwg != dxf) {
            // Reached by strings, booleans and nulls that differ, and by values of different
            // types. A JSON document cannot hold a bare value, so both are put in an array to be
            // printed.
            differences << path + QStringLiteral(": ") + QString::fromUtf8(QJsonDocument(QJsonArray{dwg, dxf}).toJson(QJsonDocument::Compact));
        }
    }

    // Compares over the keys of both objects, so a field that only one side has is reported and
    // not passed over.
    void object(const QJsonObject &a, const QJsonObject &b, const QString &path)
    {
        QStringList keys = a.keys();
        for (const QString &k : b.keys())
            if (!keys.contains(k))
                keys << k;
        for (const QString &k : keys) {
            // A key on one side only is recorded by its own path; nothing below it is visited.
            if (!a.contains(k) || !b.contains(k))
                differences << path + "/" + k + (a.contains(k) ? ": only from DWG" : ": only from DXF");
            else
                value(a[k], b[k], path + "/" + k);
        }
    }

    // Named lists (layers, blocks, layouts) by name: the two files keep them
    // in their own orders.
    void byName(const QJsonArray &a, const QJsonArray &b, const QString &path, bool skipAnonymous)
    {
        // Indexed by name, so the order in the files has no effect; if a name came twice, the
        // later object would stand for it.
        std::map<QString, QJsonObject> left, right;
        for (const QJsonValue &v : a)
            if (!skipAnonymous || !v["name"].toString().startsWith('*'))
                left[v["name"].toString()] = v.toObject();
        for (const QJsonValue &v : b)
            if (!skipAnonymous || !v["name"].toString().startsWith('*'))
                right[v["name"].toString()] = v.toObject();
        // Names on both sides are compared in full. A name missing on the other side is recorded
        // as a bare path without ": ", which is the form the entry for my-dynamic-block matches.
        for (const auto &[name, obj] : left) {
            const auto it = right.find(name);
            if (it == right.end())
                differences << path + "/" + name;
            else
                object(obj, it->second, path + "/" + name);
        }
        // Names on both sides were handled above, so this pass adds only those that the DXF alone
        // has.
        for (const auto &[name, obj] : right)
            if (!left.count(name))
                differences << path + "/" + name;
    }

private:
    double tolerance_;
};

// Counts blocks whose name starts with '*', the same test byName() uses to leave them out.
int anonymousCount(const QJsonArray &assets)
{
    int n = 0;
    for (const QJsonValue &v : assets)
        n += v["name"].toString().startsWith('*');
    return n;
}

// The parameter is the release code that begins a DWG file; it picks the fixture files, the known
// differences and the dropped kinds.
class DwgFixtures : public ::testing::TestWithParam<const char *> {};

// Runs plotsift on the DWG and on the DXF of the same release and compares the two documents part
// by part. Mismatches are gathered first and checked against the known differences at the end, so
// the order of the parts does not matter.
TEST_P(DwgFixtures, SameLayersBlocksEntitiesAndLayoutsAsTheDxfOfTheRelease)
{
    ASSERT_TRUE(helperInstalled());
    const QString release = QString::fromLatin1(GetParam());
    QTemporaryDir dir;
    const QString dxfPath = unpackDxf(dir, release);
    ASSERT_FALSE(dxfPath.isEmpty());
    const PlotsiftRun dwg = plotsift(kData + QStringLiteral("sample_%1.dwg").arg(release));
    const PlotsiftRun dxf = plotsift(dxfPath);
    // Stops here with the start of the output, which holds the error text, since comparing with a
    // failed run would only bury it.
    ASSERT_EQ(dwg.exitCode, 0) << dwg.out.left(400).toStdString();
    ASSERT_EQ(dxf.exitCode, 0);
    EXPECT_EQ(dwg.document["dwgVersion"], dxf.document["dwgVersion"]);
    EXPECT_EQ(dwg.document["insunits"], dxf.document["insunits"]);
    // Two empty lists would compare as equal, so the DWG must have entities before the comparison
    // means anything.
    ASSERT_FALSE(dwg.document["entities"].toArray().isEmpty());

    Comparison c(1e-6);
    c.byName(dwg.document["layers"].toArray(), dxf.document["layers"].toArray(), "/layers", false);
    // Anonymous blocks (dimension pictures, dynamic copies) are rebuilt by
    // every save, so the two files differ in their names and contents.
    c.byName(dwg.document["assets"].toArray(), dxf.document["assets"].toArray(), "/assets", true);
    // Entities are compared by position, so both lists go through the same filter first: a kind
    // present on one side only would change the length and end the comparison at the array.
    c.value(VRO::test::withoutDropped(dwg.document["entities"].toArray(), release),
            VRO::test::withoutDropped(dxf.document["entities"].toArray(), release), "/entities");
    // Entities inside a layout get paths such as /layouts/Sheet/entities[2:CIRCLE]/color/r. The
    // loop below cuts them to /entities[2:CIRCLE]/color/r, so one entry in the table covers both
    // places.
    c.byName(dwg.document["layouts"].toArray(), dxf.document["layouts"].toArray(), "/layouts", false);
    // Entities in layouts too.
    for (QString &d : c.differences)
        d.replace(QRegularExpression(QStringLiteral("^/layouts/[^/]+/entities")), QStringLiteral("/entities"));
    // The comparison above leaves anonymous blocks out, so this is the check that the DWG's own
    // ones were read at all.
    EXPECT_GT(anonymousCount(dwg.document["assets"].toArray()), 0);
    const QJsonArray dwgEntities = dwg.document["entities"].toArray(), dxfEntities = dxf.document["entities"].toArray();
    for (const char *kind : kKindsCompared) {
        const bool dropped = VRO::test::droppedKind(release, QString::fromLatin1(kind));
        const QString name = QString::fromLatin1(kind);
        // The DXF must contain the kind even when the DWG side drops it, or the fixture no longer
        // tests it.
        EXPECT_GT(countOfKind(dxfEntities, name), 0) << kind;
        // Checked in both directions: a kind on the dropped list must really be absent, so the
        // list cannot go on hiding a kind that the library has begun to read.
        if (dropped) {
            EXPECT_EQ(countOfKind(dwgEntities, name), 0) << kind << " is read now: take it off the dropped list";
        } else {
            EXPECT_GT(countOfKind(dwgEntities, name), 0) << kind;
        }
    }

    // The style "custom_dim_style" has true colours from release 2004 on; a
    // release 2000 file keeps index colours, as its DXF does.
    if (release != QLatin1String("AC1015")) {
        // Both colours must match on the same dimension. The objects are compared whole, with
        // exact r, g and b values and no tolerance.
        int trueColoured = 0;
        for (const QJsonValue &e : dwgEntities)
            if (e["lineColorRgb"].toObject() == QJsonObject{{"r", 44}, {"g", 136}, {"b", 27}}
                && e["textColorRgb"].toObject() == QJsonObject{{"r", 80}, {"g", 179}, {"b", 255}})
                ++trueColoured;
        EXPECT_EQ(trueColoured, 2) << "the two dimensions of the true-coloured style";
    }

    QStringList unexplained;
    // section() takes the text before the first ": ", so "/layers/A/alpha: only from DXF" is
    // looked up as /layers/A/alpha; a bare path is used as it is.
    for (const QString &d : c.differences)
        if (!known(kKnownDifferences, release, d.section(QStringLiteral(": "), 0, 0)))
            unexplained << d;
    EXPECT_TRUE(unexplained.isEmpty()) << unexplained.join('\n').toStdString();

    // The same kinds skipped, so the same warnings, but for what the library drops.
    const QStringList dwgWarnings = strings(dwg.document["warnings"].toArray());
    const QStringList dxfWarnings = strings(dxf.document["warnings"].toArray());
    // Warnings are compared by their full text in both directions. Order and repeats do not count,
    // only whether the other run gave the same text, so a different number inside a warning makes
    // it a different one.
    QStringList unexplainedWarnings;
    for (const QString &w : dwgWarnings)
        if (!dxfWarnings.contains(w) && !known(kWarningDifferences, release, w))
            unexplainedWarnings << "only from DWG: " + w;
    for (const QString &w : dxfWarnings)
        if (!dwgWarnings.contains(w) && !known(kWarningDifferences, release, w))
            unexplainedWarnings << "only from DXF: " + w;
    EXPECT_TRUE(unexplainedWarnings.isEmpty()) << unexplainedWarnings.join('\n').toStdString();
}

// Each code needs two fixture files, sample_<code>.dwg and sample_<code>_ascii.dxf.qz. Release 14
// is not in the list and has its own test below.
INSTANTIATE_TEST_SUITE_P(Releases, DwgFixtures,
                         ::testing::Values("AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"));

// Release 14 is not compared with a DXF, so this checks a few facts of the drawing itself: the
// release name, one known layer and that there are entities.
TEST(DwgRelease14, ReadsWithItsReleaseAndTheDrawingsLayers)
{
    ASSERT_TRUE(helperInstalled());
    const PlotsiftRun r = plotsift(kData + QStringLiteral("sample_AC1014.dwg"));
    ASSERT_EQ(r.exitCode, 0) << r.out.left(400).toStdString();
    EXPECT_EQ(r.document["dwgVersion"].toString(), QStringLiteral("R14"));
    QStringList layers;
    for (const QJsonValue &l : r.document["layers"].toArray())
        layers << l["name"].toString();
    // Release 14 keeps names in capitals; the layer that is off stays off.
    EXPECT_TRUE(layers.contains(QStringLiteral("LAYER1"))) << layers.join(',').toStdString();
    EXPECT_FALSE(r.document["entities"].toArray().isEmpty());
}

// The name selects the contents in writeHostile() and also names the file on disk.
struct HostileCase {
    const char *name;
    const char *expectedPrefix;
};

// Writes a damaged DWG into the folder and returns its path, or an empty string when it could not
// be written in full. The name must be one of those handled below.
QString writeHostile(const QTemporaryDir &dir, const QString &name)
{
    QByteArray bytes;
    if (name == "truncated") {
        QFile f(kData + "sample_AC1018.dwg");
        // Half of a real drawing: the start of the file is genuine and the rest is cut off.
        if (f.open(QIODevice::ReadOnly))
            bytes = f.read(f.size() / 2);
    } else if (name == "dxf-renamed") {
        // A valid DXF under a .dwg name, so the extension and the contents disagree.
        QFile f(kData + "sample_AC1018_ascii.dxf.qz");
        if (f.open(QIODevice::ReadOnly))
            bytes = qUncompress(f.readAll());
    } else if (name == "header-only") {
        // The release code followed by zeros, 6 + 44 = 50 bytes in all: enough to look like a 2004
        // drawing, with nothing behind it.
        bytes = QByteArray("AC1018") + QByteArray(44, '\0');
    }
    const QString path = dir.filePath(name + ".dwg");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return {};
    return path;
}

// Damaged input must end in exit code 1 with a JSON document that has an error field, not in a
// crash, which plotsift() would report as -1.
TEST(DwgHostileFiles, EndInTheErrorObjectWithTheReadingLibrarysErrorNames)
{
    ASSERT_TRUE(helperInstalled());
    const HostileCase cases[] = {
        {"truncated", "Failed to read DWG: "},
        {"dxf-renamed", "Failed to read DWG: "},
        {"header-only", "Failed to read DWG: "},
    };
    QTemporaryDir dir;
    for (const HostileCase &c : cases) {
        // Adds the case name to any failure inside the loop body, including those reported by the
        // functions it calls.
        SCOPED_TRACE(c.name);
        const QString path = writeHostile(dir, QString::fromLatin1(c.name));
        ASSERT_FALSE(path.isEmpty());
        const PlotsiftRun r = plotsift(path);
        EXPECT_EQ(r.exitCode, 1);
        const QString error = r.document["error"].toString();
        // The prefix is checked on its own as well, so a failure shows whether the message is
        // another one altogether or only its list of names is off. That list needs at least one
        // name.
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.expectedPrefix))) << error.toStdString();
        // The library's error names follow, in capitals.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Failed to read DWG: [A-Z]+(, [A-Z]+)*$")).match(error).hasMatch())
            << error.toStdString();
    }
}

// Hides node or the helper from the child process and checks the message word for word. The
// drawing is damaged on purpose: the expected texts are not the "Failed to read DWG" of the test
// above, so the missing piece has to be reported before the contents matter.
TEST(DwgMissingPieces, SayWhatIsMissingInTheUsersWords)
{
    QTemporaryDir dir;
    const QString path = writeHostile(dir, QStringLiteral("header-only"));
    // Compared in full with the program's message, so a change of wording there has to be made
    // here too.
    const QString noNode = QStringLiteral("DWG drawings are read with Node.js, which is not installed on this "
                                          "computer. Install Node.js, or save the drawing as DXF and import that.");
    const QString noHelper = QStringLiteral("The DWG reader that comes with Tarnwick is missing from its folder. "
                                            "Reinstall Tarnwick, or save the drawing as DXF and import that.");
    struct Case {
        const char *name, *variable;
        QString value;
        QString error;
    };
    // The values are paths in the temporary folder that are never created. The last case replaces
    // the whole PATH; plotsift itself still starts, as it is run by the path the build gives.
    const Case cases[] = {
        {"missing helper", "VRO_DWG_HELPER", dir.filePath("no-helper"), noHelper},
        {"missing node", "VRO_DWG_NODE", dir.filePath("no-node/node"), noNode},
        {"no node on PATH", "PATH", dir.filePath("empty-path"), noNode},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so a variable set for one does not carry over to the next.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(c.variable), c.value);
        const PlotsiftRun r = plotsift(path, env);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.document["error"].toString(), c.error);
    }
}

// The build puts the helper, with its library, in plotsift's own folder, so
// the program as built reads DWG with no variable naming the helper.
TEST(DwgHelperBesidePlotsift, IsBuiltWithItsLibraryAndReadsADrawing)
{
    ASSERT_TRUE(helperInstalled());
    // Worked out from the path of the program that was built, so the check follows the build
    // folder wherever it is.
    const QString beside = QFileInfo(QStringLiteral(VRO_PLOTSIFT_PATH)).absolutePath() + QStringLiteral("/dwg-helper");
    EXPECT_TRUE(QFile::exists(beside + QStringLiteral("/read-dwg.mjs"))) << beside.toStdString();
    ASSERT_TRUE(QFile::exists(beside + QStringLiteral("/node_modules/@mlightcad/libredwg-web/package.json")))
        << beside.toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A node named in the tester's own environment would otherwise decide which one is run.
    env.remove(QStringLiteral("VRO_DWG_NODE"));
    // Named only to rule out any other copy; the same folder is found unnamed.
    env.insert(QStringLiteral("VRO_DWG_HELPER"), beside);
    const PlotsiftRun r = plotsift(kData + QStringLiteral("sample_AC1018.dwg"), env);
    // On failure the error field of the document says what went wrong; an exit code alone would
    // not tell a missing helper from an unreadable file.
    EXPECT_EQ(r.exitCode, 0) << r.document["error"].toString().toStdString();
    EXPECT_GT(r.document["entities"].toArray().size(), 0);
}

} // namespace
