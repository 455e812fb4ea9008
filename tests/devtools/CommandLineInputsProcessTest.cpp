// The command-line jobs given a pipe or an endless device as their input, by
// its own name or by a link named like the file they expect: each refuses it
// at once with a line that says why, and never blocks or fills memory.
#include "support/BlockingPipe.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace {

const QString kNotPlain = QStringLiteral("it is not a plain file (a folder, pipe or device)");

struct Job
{
    const char *name;
    const char *suffix; // of the links to the pipe and the device
    int code;
    // The arguments for an input and an output path, and the line the
    // refusal must print.
    std::function<QStringList(const QString &in, const QString &out)> args;
    std::function<QString(const QString &in)> line;
};

std::ostream &operator<<(std::ostream &out, const Job &job)
{
    return out << job.name;
}

QString cannotRead(const QString &in)
{
    return "cannot read " + in + ": " + kNotPlain;
}

QString drawingRefused(const char *job)
{
    return QString::fromLatin1(job) + ": scan failed: Failed to read the drawing: " + kNotPlain;
}

const Job kJobs[] = {
    {"python_run", "py", 2, [](const QString &in, const QString &) { return QStringList{"--python-run", in}; },
     cannotRead},
    {"svg_build_vro", "svg", 1,
     [](const QString &in, const QString &out) { return QStringList{"--svg-build-vro", in, out + ".vro"}; },
     [](const QString &in) { return "FAIL: " + cannotRead(in); }},
    {"gdtf_build_vro", "gdtf", 1,
     [](const QString &in, const QString &out) { return QStringList{"--gdtf-build-vro", in, out + ".vro"}; },
     [](const QString &in) { return "FAIL: " + cannotRead(in); }},
    {"gdtf_live_2d_test", "gdtf", 1,
     [](const QString &in, const QString &out) { return QStringList{"--gdtf-live-2d-test", in, out + ".png"}; },
     [](const QString &in) { return "gdtf-live-2d-test: " + cannotRead(in); }},
    {"mesh_topo_diag", "gdtf", 1, [](const QString &in, const QString &) { return QStringList{"--mesh-topo-diag", in}; },
     [](const QString &in) { return "FAIL: " + cannotRead(in); }},
    {"mvr_import_test", "mvr", 1, [](const QString &in, const QString &) { return QStringList{"--mvr-import-test", in}; },
     [](const QString &in) {
         return "mvr-import-test: FAILED: " + QFileInfo(in).fileName() + " was not read: " + kNotPlain + ".";
     }},
    {"export_dxf", "dxf", 1,
     [](const QString &in, const QString &out) { return QStringList{"--export-dxf", in, out + ".dxf"}; },
     [](const QString &) { return drawingRefused("export-dxf"); }},
    {"export_dxf_of_a_dwg", "dwg", 1,
     [](const QString &in, const QString &out) { return QStringList{"--export-dxf", in, out + ".dxf"}; },
     [](const QString &) { return drawingRefused("export-dxf"); }},
    {"export_png", "dxf", 1,
     [](const QString &in, const QString &out) { return QStringList{"--export-png", in, out + ".png"}; },
     [](const QString &) { return drawingRefused("export-png"); }},
};

class CommandLineInputs : public testing::TestWithParam<Job>
{
};

TEST_P(CommandLineInputs, PipesAndDevicesAreRefusedWithAReason)
{
    const Job &job = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_TRUE(VRO::test::makePipe(pipe));
    const QString suffix = QString::fromLatin1(job.suffix);
    const QString pipeLink = dir.filePath(QStringLiteral("pipe.") + suffix);
    const QString zeroLink = dir.filePath(QStringLiteral("zero.") + suffix);
    ASSERT_TRUE(QFile::link(pipe, pipeLink));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeroLink));
    const QString out = dir.filePath(QStringLiteral("out"));
    for (const QString &in : {pipeLink, zeroLink, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(in.toStdString());
        // Should the job block on the pipe after all, the pipe is opened
        // for it past the bound and the check below fails.
        const ChildResult r = VRO::test::boundedBesidePipe(
            pipe, [&] { return runChild(QStringLiteral(VRO_TARNWICK), job.args(in, out), {}, 120000); }, 60);
        ASSERT_TRUE(r.finished) << "the job did not end";
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.exitCode, job.code) << r.out.toStdString() << r.err.toStdString();
        const QString line = job.line(in);
        EXPECT_TRUE(QString::fromUtf8(r.out + r.err).contains(line))
            << line.toStdString() << "\n--\n" << r.out.toStdString() << r.err.toStdString();
        for (const char *written : {".vro", ".png", ".dxf"})
            EXPECT_FALSE(QFile::exists(out + QLatin1String(written))) << written;
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, CommandLineInputs, testing::ValuesIn(kJobs),
                         [](const testing::TestParamInfo<Job> &info) { return std::string(info.param.name); });

} // namespace
