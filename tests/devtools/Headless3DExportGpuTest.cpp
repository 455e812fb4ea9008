// "--export-png-3d" as a batch job runs it: the built Tarnwick on the
// example document under the test X server.
#include "HeadlessRun.h"

#include "devtools/Headless3DExport.h"
#include "scene/data/document/Document.h"
#include "storage/DocumentStore.h"
#include "widgets/theme/UiTheme.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

using namespace headlesstest;

namespace {

// Each test starts the built program with "--export-png-3d" and judges the run by its exit code,
// its output lines and the images it leaves. The fixture gives every test a temporary folder of
// its own for documents and pictures. Expected view names come from namedViewOrder() and the
// expected dark backdrop from UiTheme's table, so the program has to agree with both. The theme
// test also changes the stored settings before each run and reads them back afterwards.
const QString kExample = QStringLiteral(VRO_TEST_DATA_DIR "/../../resources/templates/Example.VRO");

class Headless3D : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test hands the program a path
    // in a folder that was never made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(Headless3D, AllViewsAreWrittenInTableOrder)
{
    // The folder has to stand before the run: a single image aimed at a missing folder is refused
    // with exit code 3, as RefusalsAndEmptyScenes checks.
    QDir().mkpath(path("shots"));
    const RunResult run = tarnwick({"--export-png-3d", kExample, path("shots/model"), "--view", "all", "--size",
                                    "160x120", "--white"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList lines = run.out.trimmed().split('\n');
    const QStringList order = VRO::namedViewOrder();
    ASSERT_EQ(lines.size(), order.size()) << run.out.toStdString();
    // Line i must belong to view i, so the right files in another order still fail. The view name
    // is appended to the given stem: shots/model becomes shots/model_top.png.
    for (qsizetype i = 0; i < order.size(); ++i) {
        const QString file = path("shots/model_" + order.at(i) + ".png");
        EXPECT_EQ(lines.at(i), "export-png-3d: Example.VRO -> " + file + " (view=" + order.at(i) + ")");
        const QImage image(file);
        // A missing or unreadable file loads as a null image of size 0x0, so this also proves that
        // the file was written.
        EXPECT_EQ(image.size(), QSize(160, 120)) << file.toStdString();
    }
    // White backdrop: the corners of the top view are white.
    const QImage top = QImage(path("shots/model_top.png")).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(top.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(Headless3D, OrbitFramesGoIntoAFolder)
{
    // Neither "orbit" nor "frames" exists yet; unlike the single image, an orbit has to make its
    // folder, both levels of it.
    const QString folder = path("orbit/frames");
    const RunResult run = tarnwick({"--export-png-3d", kExample, folder, "--orbit", "4", "--size", "160x120"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList lines = run.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 5) << run.out.toStdString();
    // The frame number is padded to four digits in the file name but not in the view name: i = 2
    // gives frame_0002.png and orbit_2.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lines.at(i), QStringLiteral("export-png-3d: Example.VRO -> %1/frame_%2.png (view=orbit_%3)")
                                   .arg(folder, QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')))
                                   .arg(i));
    EXPECT_EQ(lines.last(), "export-png-3d: orbit 4 frames -> " + folder);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              (QStringList{"frame_0000.png", "frame_0001.png", "frame_0002.png", "frame_0003.png"}));
    // Different yaws, different pictures.
    EXPECT_NE(QImage(folder + "/frame_0000.png"), QImage(folder + "/frame_0001.png"));
}

TEST_F(Headless3D, RefusalsAndEmptyScenes)
{
    const QString empty = path("empty.VRO");
    {
        // Saved through the store so that it loads: the run must get as far as finding nothing to
        // draw (2), not stop at a failed load (1).
        VRO::Document document;
        VRO::DocumentStore store;
        ASSERT_TRUE(store.create(empty) && store.save(&document));
        store.close();
    }
    // Damaged documents: random bytes, nothing at all, a folder.
    const QString junk = path("junk.VRO");
    const QString hollow = path("hollow.VRO");
    const QString folder = path("folder.VRO");
    {
        QFile file(junk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file opens like an SQLite database: 15 characters and the zero byte that the
        // constructor leaves off the literal. The bytes after it come from a formula and are the
        // same in each run, for instance 7919 & 0xFF = 239 for i = 1.
        QByteArray bytes("SQLite format 3");
        bytes.append('\0');
        for (int i = 0; i < 4096; ++i)
            bytes.append(char((i * 7919) & 0xFF));
        file.write(bytes);
        // Opening for writing is enough to create a file of no bytes. The name hides the outer
        // `empty` path until the block ends, where both files are flushed and closed before the
        // program reads them.
        QFile empty(hollow);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    struct Case
    {
        QStringList args;
        int code;
        // Compared as the beginning of the output, so a row may stop at ": " where a reason
        // follows that the test does not fix.
        QString line;
    };
    const QString out = path("one.png");
    const std::vector<Case> cases = {
        {{"--export-png-3d", kExample, out, "--view", "All"}, 3, "export-png-3d: unknown view 'All'\n"},
        {{"--export-png-3d", kExample, out, "--view", "TOP"}, 3, "export-png-3d: unknown view 'TOP'\n"},
        {{"--export-png-3d", kExample, out, "--view", "0,0,0"}, 3, "export-png-3d: unknown view '0,0,0'\n"},
        {{"--export-png-3d", empty, out}, 2, "export-png-3d: scene is empty (nothing bakes to 3D)\n"},
        {{"--export-png-3d", path("gone.VRO"), out}, 1, "export-png-3d: failed to load " + path("gone.VRO") + ": "},
        {{"--export-png-3d", junk, out}, 1, "export-png-3d: failed to load " + junk + ": "},
        {{"--export-png-3d", hollow, out}, 1, "export-png-3d: failed to load " + hollow + ": "},
        {{"--export-png-3d", folder, out}, 1, "export-png-3d: failed to load " + folder + ": "},
        {{"--export-png-3d", kExample, path("no/one.png")}, 3, "export-png-3d: failed to save " + path("no/one.png")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const RunResult run = tarnwick(c.args);
        EXPECT_EQ(run.code, c.code) << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith(c.line)) << run.out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out));
    }
    // The refused save must not have made the missing folder either.
    EXPECT_FALSE(QFileInfo::exists(path("no")));
}

TEST_F(Headless3D, AStrokeBiasMovesTheHiddenLineEdges)
{
    // ASSERT cannot be used in a lambda that returns a value, so a failed run is recorded here and
    // the image may come back null.
    auto shot = [&](const QString &name, const QStringList &extra) {
        const QString file = path(name);
        const RunResult run = tarnwick(QStringList{"--export-png-3d", kExample, file, "--size", "320x240",
                                                   "--render-mode", "hidden-line"}
                                       + extra);
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        return QImage(file);
    };
    const QImage plain = shot("plain.png", {});
    // Two null images compare equal, so without this the check of the default bias could pass with
    // nothing drawn.
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(shot("default.png", {"--stroke-bias", "0.5"}), plain) << "the default bias, given";
    EXPECT_NE(shot("deep.png", {"--stroke-bias", "5000"}), plain);
}

TEST_F(Headless3D, TheBackdropFollowsWhiteAndTheStoredThemeStays)
{
    // Without "--white" the backdrop is expected to be that of the first theme in the table, even
    // while "Light" is stored. The check of the name stops the test if the table's order changes.
    const QRgb dark = VRO::UiTheme::k_themes[0].background.rgb() & 0xFFFFFF;
    ASSERT_EQ(VRO::UiTheme::k_themes[0].name, "Dark");
    for (const bool white : {false, true}) {
        // An invalid QVariant stands for "no key": QSettings returns the same for a missing key,
        // so `stored` serves both as the setup and as the value expected after the run.
        for (const QVariant &stored : {QVariant(QStringLiteral("Light")), QVariant()}) {
            SCOPED_TRACE(std::string(white ? "white, " : "dark, ") + (stored.isValid() ? "stored" : "absent"));
            {
                // The block ends the life of this object before the program starts, and its
                // destructor writes the change out.
                QSettings settings = storedSettings();
                if (stored.isValid())
                    settings.setValue("theme/name", stored);
                else
                    settings.remove("theme/name");
            }
            const QString file = path("top.png");
            QStringList args{"--export-png-3d", kExample, file, "--view", "top", "--size", "96x72"};
            if (white)
                args << "--white";
            const RunResult run = tarnwick(args);
            ASSERT_EQ(run.code, 0) << run.err.toStdString();
            const QImage image = QImage(file).convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(image.size(), QSize(96, 72));
            EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, white ? 0xFFFFFFu : dark);
            EXPECT_EQ(storedSettings().value("theme/name"), stored);
        }
    }
}
