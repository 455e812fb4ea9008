// The program as the main program starts it: arguments, the two standard
// channels, the exit code and the environment.
#include "platform/dwg/DxfTestText.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace VRO::test;

namespace {

// The channels are kept as raw bytes, so line ends and UTF-8 sequences are compared exactly as the
// program wrote them.
struct ProgramRun {
    int exitCode = -1;
    QByteArray out, err;
};

// Runs the program to its end and returns what it left on both channels, kept apart because the
// tests check that document and progress lines do not mix. Without an explicit environment the
// child gets that of the test run.
ProgramRun plotsift(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VRO_PLOTSIFT_PATH), args);
    // There is no event loop here, so this call also moves the child's output into the QProcess
    // buffers; the exit code and both channels can be read only after it. A run of more than 30
    // seconds fails the test, but the helper still returns.
    EXPECT_TRUE(p.waitForFinished(30000));
    ProgramRun r;
    // The exit code has a meaning only after a normal exit. A crash becomes -1, which cannot be
    // mistaken for the 0 or 1 the tests expect.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

class PlotsiftProgram : public testing::Test {
protected:
    // googletest builds a new fixture for each test, so the folder starts empty and is removed
    // with its contents afterwards.
    QTemporaryDir dir;
    // Stores the bytes untranslated: the file is opened without the Text flag and the length comes
    // from the string, so "\r\n" and zero bytes survive. The QFile closes on return, which flushes
    // it before the program is started on the path.
    QString write(const QString &name, const std::string &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }
    // The mixed-case extension is deliberate input: the progress lines expected below say "Reading
    // DXF file", so the format is chosen without regard to case. The drawing holds two entities, a
    // line and a text without a string.
    QString sampleDrawing()
    {
        return write("plan.DxF", drawing(section("TABLES", {{0, "LAYER"}, {2, "Walls"}, {62, "1"}}) +
                                         section("ENTITIES", {{0, "LINE"}, {8, "Walls"}, {11, "5"}, {0, "TEXT"}})));
    }
};

// Cuts the document at the timings member, whose values differ from run to run. The rest, closing
// brace included, goes too, so the result serves byte comparison and is no longer valid JSON. A
// document without timings comes back whole.
QByteArray withoutTimings(QByteArray document)
{
    const qsizetype at = document.indexOf(",\"timings\":");
    return at < 0 ? document : document.left(at);
}

} // namespace

TEST_F(PlotsiftProgram, UsageWithoutArguments)
{
    const ProgramRun r = plotsift({});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "{\"error\":\"Usage: plotsift <file.dwg> [--verbose]\"}\n");
    EXPECT_EQ(r.err, "");
}

// The file begins with a version mark but has no drawing behind it. The reader's own reason is
// left open: only the start and the end of the error document are fixed.
TEST_F(PlotsiftProgram, DamagedDwgFilesGetAClearError)
{
    const QString path = write("plan.dwg", "AC1032 and more bytes");
    const ProgramRun r = plotsift({path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.startsWith("{\"error\":\"Failed to read DWG: ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("\"}\n")) << r.out.toStdString();
    const QList<QByteArray> lines = r.err.split('\n');
    // Three progress lines, each ended by a newline, split into four pieces with an empty last
    // one. ASSERT stops here on another count, before the indexing below.
    ASSERT_EQ(lines.size(), 4) << r.err.toStdString();
    EXPECT_EQ(lines[0], "[DWG worker] Starting import of: " + path.toUtf8());
    EXPECT_EQ(lines[1], "[DWG worker] Reading DWG file...");
    EXPECT_TRUE(lines[2].startsWith("[DWG worker] dwg_read_file done in "));
}

TEST_F(PlotsiftProgram, UnreadableDxfGivesAnErrorDocument)
{
    const struct {
        const char *name;
        // A std::string with an explicit length, because the binary mark ends in a zero byte: 18
        // characters of text, "\r\n", 0x1A and 0x00 make 22. A plain C string would lose the last
        // one.
        std::string bytes;
        const char *out;
    } cases[] = {
        {"empty.dxf", "", "{\"error\":\"Failed to read DXF: INVALIDDWG\"}\n"},
        {"binary.dxf", std::string("AutoCAD Binary DXF\r\n\x1a\x00", 22),
         "{\"error\":\"Binary DXF files are not supported. Save the drawing as ASCII DXF and import that.\"}\n"},
    };
    for (const auto &c : cases) {
        const ProgramRun r = plotsift({write(c.name, c.bytes)});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_EQ(r.out.toStdString(), c.out);
    }
    // filePath() only puts the name together; nothing is created, so the reader meets a file that
    // does not exist.
    const ProgramRun missing = plotsift({dir.filePath("missing.dxf")});
    EXPECT_EQ(missing.out, "{\"error\":\"Failed to read DXF: IOERROR\"}\n");
}

TEST_F(PlotsiftProgram, DocumentOnStandardOutputProgressOnStandardError)
{
    const QString path = sampleDrawing();
    const ProgramRun r = plotsift({path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_TRUE(r.out.endsWith('\n'));
    // One newline in the output, and that at its end, means the document itself contains no raw
    // line break and can be read as a single line.
    EXPECT_EQ(r.out.count('\n'), 1);
    // The newline is taken off before the size is used, since the byte count reported on standard
    // error leaves it out.
    const QByteArray document = r.out.chopped(1);
    QJsonParseError error;
    const QJsonObject doc = QJsonDocument::fromJson(document, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError);

    const QList<QByteArray> lines = r.err.split('\n');
    // Fourteen progress lines plus the empty piece after the last newline.
    ASSERT_EQ(lines.size(), 15) << r.err.toStdString();
    // The order of the patterns is the order of the program's steps, so a step that moves or gains
    // a line breaks the test. Times and object counts are matched as digits only; the last two
    // patterns capture their number for the checks in the loop.
    const char *patterns[] = {
        "^\\[DWG worker\\] Starting import of: .*plan\\.DxF$",
        "^\\[DWG worker\\] Reading DXF file\\.\\.\\.$",
        "^\\[DWG worker\\] dxf_read_file done in \\d+ ms$",
        "^\\[DWG worker\\] Pre-pass: building lookup tables \\(\\d+ objects\\)\\.\\.\\.$",
        "^\\[DWG worker\\] Pre-pass done in \\d+ ms$",
        "^\\[DWG worker\\] Converting layers\\.\\.\\.$",
        "^\\[DWG worker\\] Layers done in \\d+ ms$",
        "^\\[DWG worker\\] Converting assets \\(block definitions\\)\\.\\.\\.$",
        "^\\[DWG worker\\] Assets done in \\d+ ms$",
        "^\\[DWG worker\\] Converting model-space entities\\.\\.\\.$",
        "^\\[DWG worker\\] Converting layouts \\(paper space\\)\\.\\.\\.$",
        "^\\[DWG worker\\] Entities done in \\d+ ms$",
        "^\\[DWG worker\\] JSON output size: (\\d+) bytes$",
        "^\\[DWG worker\\] Total time: (\\d+) ms$",
    };
    for (int i = 0; i < 14; ++i) {
        const QRegularExpressionMatch m = QRegularExpression(patterns[i]).match(QString::fromUtf8(lines[i]));
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        if (i == 12) {
            EXPECT_EQ(m.captured(1).toLongLong(), document.size());
        }
        // The total on standard error and workerTotalMs in the document must be the same number,
        // so both have to come from one measurement.
        if (i == 13) {
            EXPECT_EQ(m.captured(1).toLongLong(), doc["timings"].toObject()["workerTotalMs"].toInteger());
        }
    }
    EXPECT_EQ(lines[14], "");
    EXPECT_EQ(doc["entities"].toArray().size(), 2);
}

// The first argument is taken as the path whatever it looks like. The switch is found at a later
// position too, an unknown argument before it is passed over, and its spelling is case-sensitive.
TEST_F(PlotsiftProgram, VerboseSwitch)
{
    const QString path = sampleDrawing();
    EXPECT_FALSE(plotsift({path}).out.contains("_dbg"));
    EXPECT_TRUE(plotsift({path, "--other", "--verbose"}).out.contains("\"_dbg\""));
    EXPECT_FALSE(plotsift({path, "--Verbose"}).out.contains("_dbg"));
    const ProgramRun asPath = plotsift({"--verbose"});
    EXPECT_EQ(asPath.exitCode, 1);
    EXPECT_EQ(asPath.out, "{\"error\":\"Failed to read DWG: IOERROR\"}\n")
        << "a file named --verbose has no extension and does not exist";
    EXPECT_TRUE(asPath.err.startsWith("[DWG worker] Starting import of: --verbose\n"));
}

// Crash-reporting settings in the environment change neither the output nor
// the exit code.
TEST_F(PlotsiftProgram, CrashReportingSettingsLeaveOutputAlone)
{
    const QString path = sampleDrawing();
    QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
    // The test machine may have this variable set; without the removal the baseline run could be a
    // configured one as well.
    plain.remove("VRO_SENTRY_DSN");
    QProcessEnvironment configured = plain;
    configured.insert("VRO_SENTRY_DSN", "http://key@127.0.0.1:9/1");
    // The database path lies in the fixture's folder, so whatever is written there disappears with
    // the test.
    configured.insert("VRO_SENTRY_DB", dir.filePath("crash-db"));
    configured.insert("VRO_SENTRY_RELEASE", "test");
    const ProgramRun a = plotsift({path}, plain);
    const ProgramRun b = plotsift({path}, configured);
    EXPECT_EQ(a.exitCode, 0);
    EXPECT_EQ(b.exitCode, 0);
    EXPECT_EQ(withoutTimings(a.out), withoutTimings(b.out));
    // The usage error is checked with the settings too, as this run ends without a drawing.
    const ProgramRun usage = plotsift({}, configured);
    EXPECT_EQ(usage.exitCode, 1);
    EXPECT_EQ(usage.out, "{\"error\":\"Usage: plotsift <file.dwg> [--verbose]\"}\n");
}

// The hatch trace goes to standard error only; the document stays one valid
// line, and "0" or an empty value keep the trace off.
TEST_F(PlotsiftProgram, HatchTraceOnStandardErrorOnly)
{
    // Two boundary paths. The first is a closed polyline of three vertices with a bulge of 0.5 on
    // the first one. The second has two edges, a line from (0,0) to (1,0) and an arc of radius 1
    // around the origin from 0 to 90 degrees. Group 72 differs between them: a bulge flag in the
    // polyline, the edge type in the edge path.
    const QString path =
        write("hatch.dxf", drawing(section("ENTITIES", {{0, "HATCH"}, {70, "1"}, {91, "2"},
                                                        {92, "2"}, {72, "1"}, {73, "1"}, {93, "3"}, {10, "0"},
                                                        {20, "0"}, {42, "0.5"}, {10, "4"}, {20, "0"}, {10, "4"}, {20, "3"},
                                                        {92, "1"}, {93, "2"}, {72, "1"}, {10, "0"}, {20, "0"}, {11, "1"},
                                                        {21, "0"}, {72, "2"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "0"},
                                                        {51, "90"}, {73, "1"}, {75, "1"}})));
    // "yes" shows that the trace does not depend on the value being "1".
    const std::pair<const char *, bool> settings[] = {{"1", true}, {"yes", true}, {"0", false}, {"", false}};
    for (const auto &[value, traced] : settings) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VRO_DWG_HATCH_DEBUG", value);
        const ProgramRun r = plotsift({path}, env);
        ASSERT_EQ(r.exitCode, 0) << value;
        EXPECT_EQ(r.out.count('\n'), 1) << value;
        EXPECT_FALSE(r.out.contains("hatch-debug")) << value;
        QJsonParseError error;
        const QJsonObject doc = QJsonDocument::fromJson(r.out.chopped(1), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << value;
        EXPECT_EQ(doc["entities"][0]["type"].toString(), "HATCH") << value;
        // Comparing with traced checks both directions: the header line must be there when the
        // trace is on and absent when it is off. The drawing gives no extrusion, so the default
        // (0,0,1) is printed.
        EXPECT_EQ(r.err.contains("[hatch-debug] HATCH num_paths=2 solid=1 extrusion=(0,0,1)\n"), traced) << value;
        if (traced) {
            EXPECT_TRUE(r.err.contains("  path 0: flag=0x2 n=3 closed=1 bulges=1\n"
                                       "    v00 (0.000000, 0.000000) bulge=0.5\n"));
            // The arc angles are traced in radians: the 90 degrees of group 51 appear as 1.570796.
            EXPECT_TRUE(r.err.contains("  path 1: flag=0x1 n=2 closed=0 bulges=0\n"
                                       "    seg00 LINE (0.000000,0.000000)->(1.000000,0.000000)\n"
                                       "    seg01 ARC c=(0.000000,0.000000) r=1.000000 a0=0.000000 a1=1.570796 ccw=1\n"));
        }
    }
}
