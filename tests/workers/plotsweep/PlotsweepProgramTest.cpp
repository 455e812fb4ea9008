// The batch report tool as a program on the sample drawings: each release's
// version label, and counts equal to those of the same drawing saved as DXF
// and read by our DXF reader; without the DWG helper every drawing fails as
// a read that could not happen.
#include "platform/dwg/dwg.h"
#include "workers/plotsweep/SweepRun.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>

namespace {

const QString kData = QStringLiteral(VRO_TEST_DATA_DIR "/dwg");

// Every caller reads one of these rather than the QProcess, which ends with the helper below. A
// code of -1 stands for a process that did not exit normally, so a crash cannot pass for one of
// the tool's own exit codes.
struct ProgramRun {
    int code = -1;
    QString out, err;
};

// Blocks until the tool ends, for at most 240 seconds, then reads both streams whole. The wait is
// an EXPECT because gtest's ASSERT macros return nothing and cannot stand in a function that
// returns a value.
ProgramRun plotsweep(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VRO_PLOTSWEEP_PATH), args);
    EXPECT_TRUE(p.waitForFinished(240000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The report's rows by file name, as cells.
std::map<QString, QStringList> rows(const QString &report)
{
    std::map<QString, QStringList> byName;
    for (const QString &line : report.split('\n')) {
        if (!line.startsWith("| sample_"))
            continue;
        // Cuts the leading "| " and the closing " |" before splitting: "| a | b |" has 9
        // characters, so mid(2, 5) leaves "a | b" and the cells are "a" and "b".
        QStringList cells = line.mid(2, line.size() - 4).split(" | ");
        byName[cells.value(0)] = cells;
    }
    return byName;
}

// The counts of the same drawing saved as DXF: the row's cells from Layers on.
QStringList dxfCounts(const QString &release)
{
    // A release without a packed DXF gives an empty list, which the caller takes as nothing to
    // compare with and not as a failure.
    QFile packed(kData + QStringLiteral("/sample_%1_ascii.dxf.qz").arg(release));
    if (!packed.open(QIODevice::ReadOnly))
        return {};
    // qUncompress expects what qCompress writes: a four-byte length and then the zlib data.
    const QByteArray dxf = qUncompress(packed.readAll());
    Dwg_Data drawing;
    const int code = dxf_read_memory(dxf.constData(), size_t(dxf.size()), &drawing);
    // Only the critical bits count as a failed read; a drawing read with lesser warnings is still
    // compared.
    EXPECT_EQ(code & DWG_ERR_CRITICAL, 0) << release.toStdString();
    VRO::worker::DrawingSummary s;
    VRO::worker::countObjects(drawing, s);
    dwg_free(&drawing);
    // Layers land at index 0, block definitions at 1, the total at 2 and the nine kinds from 3 on,
    // an order the first test below relies on when it takes slices.
    QStringList cells{QString::number(s.layers), QString::number(s.blockDefs), QString::number(s.totalEntities())};
    for (int32_t n : s.entities)
        cells << QString::number(n);
    return cells;
}

::testing::AssertionResult helperInstalled()
{
    // Returned as an AssertionResult so that ASSERT_TRUE prints which of the two requirements is
    // missing.
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
        return ::testing::AssertionFailure() << "node is not on PATH: run scripts/deps.sh";
    if (!QFile::exists(QStringLiteral(VRO_DWG_HELPER_DIR "/node_modules/@mlightcad/libredwg-web/package.json")))
        return ::testing::AssertionFailure() << "the DWG helper is not installed: run scripts/deps.sh";
    return ::testing::AssertionSuccess();
}

TEST(PlotsweepProgram, SamplesGiveTheirReleasesAndTheCountsOfTheirDxf)
{
    ASSERT_TRUE(helperInstalled());
    QTemporaryDir out;
    const ProgramRun r = plotsweep({kData, out.path()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, "");
    QFile file(out.filePath("conversion_report.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(r.out.endsWith("\n\n" + report)) << "the printed report is the file's";
    EXPECT_TRUE(report.contains("**Converted:** 7  |  **Failed:** 0")) << report.toStdString();

    // Each pair is the tag in the sample's file name and the label its Version cell must show.
    const std::pair<const char *, const char *> releases[] = {
        {"AC1014", "R14"},  {"AC1015", "2000"}, {"AC1018", "2004"}, {"AC1021", "2007"},
        {"AC1024", "2010"}, {"AC1027", "2013"}, {"AC1032", "2018"},
    };
    const std::map<QString, QStringList> byName = rows(report);
    ASSERT_EQ(byName.size(), 7u) << report.toStdString();
    for (const auto &[release, label] : releases) {
        const QString name = QStringLiteral("sample_%1.dwg").arg(release);
        // A missing row becomes an empty list, so the size check below reports it instead of at()
        // throwing.
        const QStringList cells = byName.count(name) ? byName.at(name) : QStringList();
        // Must stay an ASSERT: the cells are indexed directly from here on.
        ASSERT_EQ(cells.size(), 16) << release;
        EXPECT_EQ(cells[1], label) << release;
        // Whole kilobytes, rounded down: a file of 2047 bytes shows 1.
        EXPECT_EQ(cells[2].toLongLong(), QFileInfo(kData + "/" + name).size() / 1024) << release;
        EXPECT_TRUE(cells[3] == "OK" || cells[3] == "OK*") << release;
        EXPECT_GT(cells[6].toInt(), 0) << release;
        // Its progress line counts what its row counts.
        EXPECT_TRUE(r.out.contains(QStringLiteral("Processing: %1 ... OK").arg(name)) && r.out.contains(cells[6] + " entities"))
            << release;
        const QStringList dxf = dxfCounts(QString::fromLatin1(release));
        if (dxf.isEmpty())
            continue;
        // Layers and the eight named kinds agree with the DXF of the same
        // release; the DWG reader drops some kinds counted under Other and
        // keeps a dynamic block by name that DXF holds only as anonymous copies.
        EXPECT_EQ(cells[4], dxf[0]) << release << ": layers";
        // The report has file, version, size, status, layers, definitions and total before Lines,
        // so its kinds start at cell 7; the DXF list starts them at 3. Eight from each stops at
        // Splines and leaves out Other.
        EXPECT_EQ(cells.mid(7, 8), dxf.mid(3, 8)) << release << ": lines to splines";
        // Together with the next check this allows the same number or one more: with 4 definitions
        // in the DXF, the row may say 4 or 5.
        EXPECT_GE(cells[5].toInt(), dxf[1].toInt()) << release << ": block definitions";
        EXPECT_LE(cells[5].toInt(), dxf[1].toInt() + 1) << release << ": block definitions";
    }
}

TEST(PlotsweepProgram, WithoutTheHelperEveryDrawingFailsWithIoerror)
{
    QTemporaryDir in, out;
    for (const char *name : {"sample_AC1015.dwg", "sample_AC1032.dwg"})
        ASSERT_TRUE(QFile::copy(kData + "/" + name, in.filePath(name)));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set only in the child's environment, so the other tests of this process still find the
    // helper.
    env.insert("VRO_DWG_NODE", "/nonexistent/node");
    const ProgramRun r = plotsweep({in.path(), out.path()}, env);
    // Drawings that cannot be read do not fail the run: the exit code stays 0 and the report
    // carries the failures.
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.startsWith("Processing: sample_AC1015.dwg ... FAILED (IOERROR)\n"
                                 "Processing: sample_AC1032.dwg ... FAILED (IOERROR)\n"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("| sample_AC1015.dwg | Unknown | "));
    EXPECT_TRUE(r.out.contains("**Converted:** 0  |  **Failed:** 2"));
    // The last drawing's note must close the output, which also shows that notes follow the
    // summary.
    EXPECT_TRUE(r.out.endsWith("\n> \\* sample_AC1032.dwg: IOERROR\n"));
}

TEST(PlotsweepProgram, DamagedDrawingsAreFailRowsAndTheRunGoesOn)
{
    ASSERT_TRUE(helperInstalled());
    QTemporaryDir in, out;
    QFile sample(kData + "/sample_AC1018.dwg");
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray good = sample.readAll();
    // Inverts one byte in every 97 from offset 0x80 on, leaving the first 128 bytes as they were,
    // so the file still begins like a drawing and the damage is met further in.
    QByteArray flipped = good;
    for (qsizetype i = 0x80; i < flipped.size(); i += 97)
        flipped[i] = char(~flipped[i]);
    // Junk from a formula, so each run gets the same bytes: at i = 8, 1048 ^ 1 is 1049, stored as
    // 25.
    QByteArray junk(5000, '\0');
    for (qsizetype i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 131) ^ (i >> 3));
    const std::pair<const char *, QByteArray> files[] = {
        {"a_empty.dwg", {}},
        {"b_junk.dwg", junk},
        {"c_cut.dwg", good.left(good.size() / 3)},
        {"d_header_only.dwg", good.left(6)},
        {"e_dxf_text.dwg", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n"},
        {"f_flipped.dwg", flipped},
        {"g_good.dwg", good},
    };
    for (const auto &[name, bytes] : files) {
        // The QFile closes at the end of each pass, so the bytes are on disk before the tool
        // starts.
        QFile f(in.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const ProgramRun r = plotsweep({in.path(), out.path()});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Reads the rows from the printed output, as rows() knows only sample_ names. The ".dwg |"
    // test leaves out the heading row, and note lines start with ">" instead of a bar.
    const std::map<QString, QStringList> byName = [&] {
        std::map<QString, QStringList> m;
        for (const QString &line : r.out.split('\n'))
            if (line.startsWith("| ") && line.contains(".dwg |"))
                m[line.section(" | ", 0, 0).mid(2)] = line.mid(2, line.size() - 4).split(" | ");
        return m;
    }();
    // Every input needs its own row, also a failed one; this also keeps the at() calls below from
    // throwing.
    ASSERT_EQ(byName.size(), std::size(files)) << r.out.toStdString();
    for (const char *name : {"a_empty.dwg", "b_junk.dwg", "d_header_only.dwg", "e_dxf_text.dwg"}) {
        const QStringList cells = byName.at(name);
        EXPECT_EQ(cells[3], "FAIL") << name;
        EXPECT_EQ(cells[6], "0") << name;
        EXPECT_TRUE(r.out.contains(QStringLiteral("\n> \\* %1: ").arg(name))) << name << ": its note line";
    }
    // A cut or damaged drawing fails or reads with warnings; either way the run goes on.
    for (const char *name : {"c_cut.dwg", "f_flipped.dwg"})
        EXPECT_TRUE(QStringList({"FAIL", "OK*", "OK"}).contains(byName.at(name)[3])) << name;
    // The prefix admits both OK and OK*, since the undamaged sample may still read with warnings.
    EXPECT_TRUE(byName.at("g_good.dwg")[3].startsWith("OK"));
    EXPECT_EQ(byName.at("g_good.dwg")[1], "2004");
    EXPECT_TRUE(QFile::exists(out.filePath("conversion_report.md")));
}

} // namespace
