// The worker program itself: its exit codes and standard channels, and the
// file it writes as ezdxf reads and audits it.
#include "support/Ezdxf.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Both tests write a JSON file into a temporary folder of their own, start the built worker as a
// separate process through runProgram and judge it by what a caller would see: exit code, the text
// of both channels and the output file. The first test compares whole messages for good and bad
// command lines. The second hands the written drawing to ezdxf with a Python snippet, whose result
// comes back as one JSON object.
struct ProgramRun {
    int code = -1;
    QByteArray out, err;
};

ProgramRun runProgram(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(VRO_PLOTCAST_PATH), args);
    // A fatal ASSERT_TRUE cannot stand in a function that returns a value, so a run longer than 30
    // seconds is recorded as a failure and the caller goes on.
    EXPECT_TRUE(p.waitForFinished(30000));
    // A crash becomes -1, which no expected exit code equals.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

TEST(PlotcastProgram, ExitCodesAndChannels)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in.json"), out = dir.filePath("out.dxf");
    {
        // The inner block destroys the QFile, and so flushes and closes it, before the worker
        // opens the same path.
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The ARC has none of its keys, so the last case below counts one record exported and one
        // skipped and still exits with 0.
        f.write(R"({"entities":[{"type":"LINE","x1":0,"y1":0,"x2":1,"y2":1},{"type":"ARC"}]})");
    }
    struct Case {
        QStringList args;
        int code;
        QByteArray err;
    };
    const Case cases[] = {
        {{}, 1, "Usage: plotcast <input.json> <output.dxf>\n"},
        {{in, out, out}, 1, "Usage: plotcast <input.json> <output.dxf>\n"},
        {{dir.filePath("missing.json"), out}, 1, "plotcast: cannot open JSON file '" + dir.filePath("missing.json").toUtf8() + "'\n"},
        {{in, out}, 0,
         "plotcast: ARC missing cx/cy/r/start/end \xE2\x80\x94 skipping\nplotcast: 1 entities exported, 1 skipped\n"},
    };
    for (const Case &c : cases) {
        const ProgramRun r = runProgram(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.err, c.err) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << "nothing on standard output";
    }
    EXPECT_TRUE(QFile::exists(out));
}

TEST(PlotcastProgram, EzdxfReadsAndAuditsEveryRecordKind)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in.json"), out = dir.filePath("out.dxf");
    {
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // In a raw string the \n of the TEXT record stays two characters, so it reaches the worker
        // as a JSON escape and not as a line break.
        f.write(R"({"entities":[
          {"type":"LINE","layer":"A","x1":0,"y1":0,"x2":10,"y2":-5,"rgb":16711680,"lw":25},
          {"type":"CIRCLE","layer":"0","cx":5,"cy":5,"r":2,"a":128},
          {"type":"ARC","layer":"B","cx":1,"cy":1,"r":3,"start":0,"end":1.5707963267948966},
          {"type":"LWPOLYLINE","layer":"A","closed":true,"verts":[[0,0,0],[4,0,0.5],[4,4,0]]},
          {"type":"ELLIPSE","cx":0,"cy":0,"majorX":3,"majorY":0,"ratio":0.5,"start":0,"end":6.283185307179586},
          {"type":"POINT","x":7,"y":8},
          {"type":"TEXT","layer":"T","x":1,"y":2,"h":0.5,"rot":0.5,"text":"line one\nline two"},
          {"type":"SOLID","rgb":65280,"pts":[[0,0],[1,0],[1,1],[0,1]]},
          {"type":"HATCH","layer":"F","rgb":255,"loops":[[0,0,1,0,1,1],[2,2,3,2,3,3,2,3]]}],
          "layers":[{"name":"Off","visible":false}]})");
    }
    const ProgramRun r = runProgram({in, out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();

    const QJsonObject o = VRO::test::runEzdxf(R"(
kinds = [e.dxftype() for e in doc.modelspace()]
hatch = [e for e in doc.modelspace() if e.dxftype() == "HATCH"][0]
circle = [e for e in doc.modelspace() if e.dxftype() == "CIRCLE"][0]
ellipse = [e for e in doc.modelspace() if e.dxftype() == "ELLIPSE"][0]
result.update({"kinds": kinds, "version": doc.dxfversion, "paths": len(hatch.paths),
               "transparency": circle.transparency, "ratio": ellipse.dxf.ratio,
               "off": not doc.layers.get("Off").is_on()})
)", out);
    EXPECT_TRUE(VRO::test::auditClean(o));
    EXPECT_EQ(o.value("version").toString(), "AC1018");
    QStringList kinds;
    for (const QJsonValue &k : o.value("kinds").toArray())
        kinds << k.toString();
    // Nine records give eleven entities: each of the two hatch loops is also written as an
    // LWPOLYLINE, ahead of the HATCH itself.
    EXPECT_EQ(kinds, (QStringList{"LINE", "CIRCLE", "ARC", "LWPOLYLINE", "ELLIPSE", "POINT", "TEXT", "SOLID",
                                  "LWPOLYLINE", "LWPOLYLINE", "HATCH"}));
    EXPECT_EQ(o.value("paths").toInt(), 2);
    // Opacity 128 of 255 is a transparency of about one half.
    EXPECT_NEAR(o.value("transparency").toDouble(), 127.0 / 255.0, 0.01);
    EXPECT_DOUBLE_EQ(o.value("ratio").toDouble(), 0.5);
    EXPECT_TRUE(o.value("off").toBool());
}

} // namespace
