// The z-order regression test in the built Tarnwick: its images, CSV,
// self-check and baseline comparison.
#include "HeadlessRun.h"

#include "canvas/Canvas2DView.h"
#include "devtools/selftest/ZOrderTest.h"
#include "render2d/Renderable2D.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <future>

using namespace headlesstest;

namespace {

const QString kSize = QStringLiteral("400x250");

// Renders 50 frames and more under the sanitizers: several runs side by side
// on a loaded machine need far longer than the usual bound.
RunResult zorder(const QString &outDir, const QStringList &more = {}, const QMap<QString, QString> &env = {})
{
    const QStringList args = QStringList{QStringLiteral("--zorder-test"), outDir, QStringLiteral("--size"), kSize} + more;
    const ChildResult r = runChild(QStringLiteral(VRO_TARNWICK), args, env, 540000);
    EXPECT_TRUE(r.finished);
    EXPECT_FALSE(r.crashed) << r.err.toStdString();
    return RunResult{r.exitCode, outputLines(r.out).join(QLatin1Char('\n')) + QLatin1Char('\n'), QString::fromUtf8(r.err)};
}

QStringList stepLines(const RunResult &run, const QString &scene)
{
    return run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)
        .filter(QRegularExpression(QStringLiteral("^zorder %1 \\d\\d ").arg(scene)));
}

QString resultLine(const RunResult &run)
{
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QStringLiteral(" RESULT: "));
    return lines.isEmpty() ? QString() : lines.last();
}

// One pixel of a copied baseline image moved by `delta` in its red channel.
void nudgePixel(const QString &path, int delta)
{
    QImage image(path);
    ASSERT_FALSE(image.isNull()) << path.toStdString();
    image = image.convertToFormat(QImage::Format_ARGB32);
    QColor c = image.pixelColor(10, 10);
    c.setRed(c.red() + delta <= 255 ? c.red() + delta : c.red() - delta);
    image.setPixelColor(10, 10, c);
    ASSERT_TRUE(image.save(path));
}

QString copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files))
        EXPECT_TRUE(QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name)));
    return to;
}

} // namespace

TEST(ZOrderTestRun, RendersEveryStepPassesItsSelfCheckAndComparesWithABaseline)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString first = tmp.filePath(QStringLiteral("first/nested"));
    const RunResult run = zorder(first);
    ASSERT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();

    const QStringList images = QDir(first).entryList({QStringLiteral("*.png")}, QDir::Files);
    EXPECT_EQ(images.size(), 52);
    EXPECT_TRUE(images.contains(QStringLiteral("overlap_00_initial_fit.png")));
    EXPECT_TRUE(images.contains(QStringLiteral("overlap_24_redo-resize_zoom.png")));
    EXPECT_TRUE(images.contains(QStringLiteral("overlap_final_fullrebuild_zoom.png")));
    EXPECT_EQ(QImage(QDir(first).filePath(QStringLiteral("overlap_12_delete-5_fit.png"))).size(), QSize(400, 250));

    QFile csv(QDir(first).filePath(QStringLiteral("overlap_stats.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 51);
    EXPECT_EQ(rows.first(), QStringLiteral("step,name,view,full_rebuilds,partial_rebuilds,objects_rebaked,"
                                           "partial_scanned,tile_rebuild_ms,baseline_diff_px,baseline_max_ch"));
    const QRegularExpression row(QStringLiteral("^\\d+,[a-z0-9-]+,(fit|zoom),\\d+,\\d+,\\d+,\\d+,\\d+\\.\\d\\d,NA,NA$"));
    for (const QString &line : rows.mid(1))
        EXPECT_TRUE(row.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(rows.at(1).startsWith(QStringLiteral("0,initial,fit,")));

    const QStringList steps = stepLines(run, QStringLiteral("overlap"));
    EXPECT_EQ(steps.size(), 50);
    // Adding a shape on top rebuilds tiles: the counters report real work.
    EXPECT_TRUE(steps.at(2).contains(QRegularExpression(QStringLiteral("rebaked=[1-9]")))) << steps.at(2).toStdString();
    // Unforced, no step rebuilds all its tiles: only those it touched.
    EXPECT_TRUE(steps.filter(QRegularExpression(QStringLiteral(" full=[1-9]"))).isEmpty()) << steps.join('\n').toStdString();
    EXPECT_EQ(run.out.count(QRegularExpression(
                  QStringLiteral("SELFCHECK (fit|zoom) control \\d+ px \\(max \\d+\\); incremental vs full rebuild: \\d+ "
                                 "px, 0 significant"))),
              2)
        << run.out.toStdString();
    EXPECT_EQ(resultLine(run), QStringLiteral("zorder overlap RESULT: selfcheck 0 significant px"));

    // Against the first run: an identical baseline, and a copy with one
    // pixel moved by 32 (noise), one by 33 (a difference) and one image gone.
    const QString damaged = copyFolder(first, tmp.filePath(QStringLiteral("damaged")));
    nudgePixel(QDir(damaged).filePath(QStringLiteral("overlap_03_add-opaque-into-back_fit.png")), 32);
    nudgePixel(QDir(damaged).filePath(QStringLiteral("overlap_05_front-opaque_zoom.png")), 33);
    ASSERT_TRUE(QFile::remove(QDir(damaged).filePath(QStringLiteral("overlap_09_forward-3_fit.png"))));
    // Baseline files that are no image of the run's size count as missing.
    struct Damage
    {
        const char *file;
        QByteArray bytes; // empty: half of the file's own bytes
    };
    QByteArray otherSize;
    {
        QBuffer buffer(&otherSize);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        QImage small(400, 249, QImage::Format_ARGB32);
        small.fill(Qt::white);
        ASSERT_TRUE(small.save(&buffer, "PNG"));
    }
    const std::vector<Damage> damages = {
        {"overlap_10_backward-3_zoom.png", QByteArray()},
        {"overlap_14_undo-move-layer_fit.png", QByteArray("not an image at all\n")},
        {"overlap_16_bulk-add-60_zoom.png", otherSize},
        {"overlap_18_add-oversized-line_fit.png", QByteArray::fromHex("89504e470d0a1a0a0000000d494844527fffffff7fffffff0806000000")},
    };
    for (const Damage &d : damages) {
        QFile f(QDir(damaged).filePath(QString::fromLatin1(d.file)));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray bytes = d.bytes.isEmpty() ? f.readAll().left(f.size() / 2) : d.bytes;
        ASSERT_TRUE(f.resize(0));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    auto same = std::async(std::launch::async, [&] {
        return zorder(tmp.filePath(QStringLiteral("second")), {QStringLiteral("--baseline"), first});
    });
    const RunResult against = zorder(tmp.filePath(QStringLiteral("fourth")), {QStringLiteral("--baseline"), damaged});

    const RunResult second = same.get();
    EXPECT_EQ(second.code, 0) << second.out.toStdString() << second.err.toStdString();
    const QStringList ok = stepLines(second, QStringLiteral("overlap"));
    EXPECT_EQ(ok.size(), 50);
    for (const QString &line : ok)
        EXPECT_TRUE(line.endsWith(QStringLiteral("  baseline=OK (0px noise, max 0)"))) << line.toStdString();
    EXPECT_EQ(resultLine(second),
              QStringLiteral("zorder overlap RESULT: selfcheck 0 significant px, baseline 0 significant px, missing 0"));
    QFile secondCsv(tmp.filePath(QStringLiteral("second/overlap_stats.csv")));
    ASSERT_TRUE(secondCsv.open(QIODevice::ReadOnly));
    EXPECT_FALSE(secondCsv.readAll().contains("NA"));

    EXPECT_EQ(against.code, 1);
    const QStringList lines = stepLines(against, QStringLiteral("overlap"));
    EXPECT_EQ(lines.filter(QStringLiteral(" 03 add-opaque-into-back")).filter(QStringLiteral(" fit ")).value(0).section(
                  QStringLiteral("  baseline="), 1),
              QStringLiteral("OK (1px noise, max 32)"));
    EXPECT_TRUE(lines.filter(QStringLiteral(" 05 front-opaque")).value(1).endsWith(
        QStringLiteral("  baseline=DIFF 1 significant px (1 total, max 33)")))
        << lines.filter(QStringLiteral(" 05 front-opaque")).join('\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral(" 09 forward-3")).value(0).endsWith(QStringLiteral("  baseline=MISSING")));
    for (const Damage &d : damages) {
        const QString step = QString::fromLatin1(d.file).section(QLatin1Char('_'), 1, 2).replace(QLatin1Char('_'), QLatin1Char(' '));
        const QString view = QString::fromLatin1(d.file).section(QLatin1Char('_'), 3).section(QLatin1Char('.'), 0, 0);
        const QStringList line = lines.filter(QLatin1Char(' ') + step + QLatin1Char(' ')).filter(QLatin1Char(' ') + view + QLatin1Char(' '));
        ASSERT_EQ(line.size(), 1) << d.file;
        EXPECT_TRUE(line.first().endsWith(QStringLiteral("  baseline=MISSING"))) << line.first().toStdString();
    }
    EXPECT_EQ(lines.filter(QStringLiteral("baseline=MISSING")).size(), 5);
    EXPECT_EQ(resultLine(against),
              QStringLiteral("zorder overlap RESULT: selfcheck 0 significant px, baseline 1 significant px, missing 5"));
}

// Forced, every applied step rebuilds all its tiles, and what the canvas
// then shows is still what a full rebuild shows.
TEST(ZOrderTestRun, AForcedRunRebuildsEveryStepInFull)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const RunResult run = zorder(tmp.filePath(QStringLiteral("forced")), {}, {{QStringLiteral("VRO_ZORDER_FORCE_FULL"), QStringLiteral("1")}});
    ASSERT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    const QStringList steps = stepLines(run, QStringLiteral("overlap"));
    ASSERT_EQ(steps.size(), 50);
    // Step 0 is only captured; each later one is applied and forced, so the
    // first view captured after it rebuilds every tile.
    const QStringList firstViews = steps.mid(2).filter(QStringLiteral(" fit "));
    ASSERT_EQ(firstViews.size(), 24);
    for (const QString &line : firstViews)
        EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral(" full=[1-9]")))) << line.toStdString();
    EXPECT_EQ(resultLine(run), QStringLiteral("zorder overlap RESULT: selfcheck 0 significant px"));
}

// Records changed behind the tiles' back (their writer never told the
// renderer) still show as the tiles were baked until a full rebuild: the
// self-check's rebuild must show the change and fail the run. A full
// rebuild that did nothing would let this run pass.
TEST(ZOrderTestRun, RecordsChangedBehindTheTilesFailTheSelfCheck)
{
    VRO::registerDocumentTypes();
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString out = tmp.filePath(QStringLiteral("planted"));
    // Hidden before the first view's rebuild, shown again before the
    // second's: each rebuild has a change to show.
    const auto toggleUntold = [](VRO::Canvas2DView &canvas) {
        canvas.renderer.forEachRanked([](VRO::Renderable2D *r) { r->visible = !r->visible; });
    };
    StdStreamCapture capture(stdout);
    const int code = VRO::runZOrderTest(out, QStringLiteral("overlap"), {}, QSize(400, 250), toggleUntold);
    const QStringList lines = outputLines(capture.take());
    EXPECT_EQ(code, 1) << lines.join('\n').toStdString();
    const QRegularExpression selfCheck(QStringLiteral(
        "^zorder overlap SELFCHECK (fit|zoom) control (\\d+) px \\(max \\d+\\); incremental vs full rebuild: \\d+ px, "
        "(\\d+) significant \\(max \\d+\\)$"));
    qint64 significant = 0;
    int views = 0;
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = selfCheck.match(line);
        if (!m.hasMatch())
            continue;
        ++views;
        // Nothing changed between the incremental image and its control.
        EXPECT_EQ(m.captured(2), QStringLiteral("0")) << line.toStdString();
        EXPECT_GT(m.captured(3).toLongLong(), 0) << line.toStdString();
        significant += m.captured(3).toLongLong();
    }
    EXPECT_EQ(views, 2) << lines.join('\n').toStdString();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), QStringLiteral("zorder overlap RESULT: selfcheck %1 significant px").arg(significant));
}

// A run whose images cannot be written must not pass: its folder would be an
// empty baseline for every later run.
TEST(ZOrderTestRun, AnUnwritableOutputFolderFailsTheRun)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString blocker = tmp.filePath(QStringLiteral("a-file"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const RunResult run = zorder(blocker + QStringLiteral("/out"), {QStringLiteral("--scene"), QStringLiteral("foo")});
    EXPECT_EQ(run.code, 1) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("zorder: cannot write stats csv\n")));
    EXPECT_EQ(run.err.count(QRegularExpression(QStringLiteral("zorder: cannot write .*foo_\\d\\d_[a-z0-9-]+_(fit|zoom)\\.png"))),
              50)
        << run.err.toStdString();
    EXPECT_EQ(run.err.count(QStringLiteral("foo_final_fullrebuild_")), 2);
    // Any name but "dense" is the overlap scene, named as given.
    EXPECT_EQ(stepLines(run, QStringLiteral("foo")).size(), 50);
    EXPECT_EQ(resultLine(run), QStringLiteral("zorder foo RESULT: selfcheck 0 significant px"));
}

TEST(ZOrderTestRun, AMissingOutputFolderIsAUsageError)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    for (const QStringList &args : {QStringList{QStringLiteral("--zorder-test")},
                                    QStringList{QStringLiteral("--zorder-test"), QStringLiteral("--scene"), QStringLiteral("x")}}) {
        const RunResult run = tarnwick(args, {{QStringLiteral("TMPDIR"), tmp.path()}});
        EXPECT_EQ(run.code, 64);
        EXPECT_TRUE(run.err.contains(QStringLiteral("Usage: Tarnwick --zorder-test <outDir>")));
        EXPECT_FALSE(run.out.contains(QStringLiteral("zorder ")));
    }
}
