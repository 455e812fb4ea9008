#pragma once

// Runs the built Tarnwick on one command-line option, and makes the small
// drawings the export suites read (ezdxf, under the interpreter the build
// pins). The suite defines VRO_TARNWICK and VRO_PYTHON.

#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace headlesstest {

struct RunResult
{
    int code = -1;
    QString out; // standard output, the lifecycle log's lines left out
    QString err;
};

// Standard output's lines without the lifecycle log's and without empty ones.
inline QStringList outputLines(const QByteArray &out)
{
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("[lifecycle]")); });
    return lines;
}

inline RunResult tarnwick(const QStringList &args, const QMap<QString, QString> &env = {})
{
    const ChildResult r = runChild(QStringLiteral(VRO_TARNWICK), args, env, 180000);
    EXPECT_TRUE(r.finished) << args.join(' ').toStdString();
    EXPECT_FALSE(r.crashed) << args.join(' ').toStdString() << "\n" << r.err.toStdString();
    RunResult run;
    run.code = r.exitCode;
    const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'));
    for (const QString &line : lines)
        if (!line.startsWith(QLatin1String("[lifecycle]")) && !line.isEmpty())
            run.out += line + QLatin1Char('\n');
    run.err = QString::fromUtf8(r.err);
    return run;
}

// Runs that share nothing, `atOnce` at a time: what each one waits on (its
// window's first frames, the queue it lets drain) overlaps. In the order given.
inline std::vector<RunResult> tarnwickEach(const std::vector<QStringList> &runs, const QMap<QString, QString> &env = {},
                                           size_t atOnce = 3)
{
    std::vector<RunResult> results(runs.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (size_t w = 0; w < std::min(atOnce, runs.size()); ++w)
        workers.emplace_back([&] {
            for (size_t i = next++; i < runs.size(); i = next++)
                results[i] = tarnwick(runs[i], env);
        });
    for (std::thread &worker : workers)
        worker.join();
    return results;
}

// Each case's `args` run as above; then `check(c, run)` for each in turn.
template <class Cases, class Check>
void checkEachRun(const Cases &cases, Check check)
{
    std::vector<QStringList> runs;
    for (const auto &c : cases)
        runs.push_back(c.args);
    const std::vector<RunResult> results = tarnwickEach(runs);
    size_t i = 0;
    for (const auto &c : cases)
        check(c, results[i++]);
}

// Model space content of the drawings, in ezdxf calls on `msp` (INSUNITS 4,
// millimetres).
inline QString drawing(const QString &path, const char *body)
{
    const QString script = QStringLiteral(R"(
import sys, ezdxf
doc = ezdxf.new("R2010")
doc.header["$INSUNITS"] = 4
for name in ("Walls", "doors", "Annotation"):
    doc.layers.add(name)
msp = doc.modelspace()
%1
doc.saveas(sys.argv[1])
)")
                               .arg(QString::fromUtf8(body));
    QProcess python;
    python.start(QStringLiteral(VRO_PYTHON), {QStringLiteral("-c"), script, path});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return path;
}

// A closed outline 100 wide and 1000 tall on "Walls", a line of no length
// on "doors" and a short line on "Annotation".
inline const char *kTallDrawing = R"(
msp.add_lwpolyline([(0, 0), (100, 0), (100, 1000), (0, 1000)], close=True, dxfattribs={"layer": "Walls", "color": 7})
msp.add_line((50, 500), (50, 500), dxfattribs={"layer": "doors"})
msp.add_line((10, 10), (90, 10), dxfattribs={"layer": "Annotation", "color": 7})
)";

inline QSettings storedSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tarnwick"),
                     QStringLiteral("Tarnwick"));
}

// The smallest rectangle holding every pixel that differs from `background`.
inline QRect inkBounds(const QImage &image, QRgb background)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF))
                box |= QRect(x, y, 1, 1);
    return box;
}

inline QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace headlesstest
