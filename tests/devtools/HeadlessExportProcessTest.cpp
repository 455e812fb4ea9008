// The drawing exports as a batch job runs them: the built Tarnwick on a
// drawing made by ezdxf, its result line, its exit code and what it wrote.
#include "HeadlessRun.h"

#include "devtools/Headless3DExport.h"
#include "devtools/HeadlessExports.h"
#include "platform/files/OutputFile.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/ObjectType.h"
#include "support/Ezdxf.h"
#include "support/OddOutputs.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <optional>

using namespace headlesstest;

namespace {

// The drawing exports are checked at two levels: the fixture's tests start the built program and
// compare its exit code, result line and output, while the plain tests call library functions for
// framing, scale text, saving, manifest entries, view angles and the model space directly. SetUp
// gives each fixture test a new folder holding one drawing with content and one without, and the
// outputs go into the same folder. The exit codes recur throughout: 1 for input that cannot be
// read, 2 for nothing to draw, 3 for an output that cannot be written and 4 for a DXF export that
// fails after reading.
class HeadlessExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Many expectations rest on this drawing: three entities, the layers Walls, doors and
        // Annotation, an outline that reaches 1000 drawing units in y, and a scale of 10 when none
        // is given. Changing it means changing the numbers in the tests.
        tall = drawing(dir.filePath("tall.dxf"), kTallDrawing);
        empty = drawing(dir.filePath("empty.dxf"), "");
    }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    QString tall;
    QString empty;
};

} // namespace

TEST(FramedWorldRect, KeepsTheCentreAndTakesTheImageAspect)
{
    struct Case
    {
        const char *name;
        QRectF content;
        QSize size;
        double margin;
        QRectF expected;
    };
    // The margin is a share of each side's own length, added at both ends: 0.05 turns 100 x 1000
    // into 110 x 1100. Then only the side that is too short for the image grows, about the centre.
    // In the wide case the height goes from 10 to 1000 about y = 5, so the top lands at 5 - 500 =
    // -495.
    const std::vector<Case> cases = {
        // Padded 110 x 1100 into 16:9: widened to 1955.56 about x = 50.
        {"tall content padded sideways", {0, 0, 100, 1000}, {1920, 1080}, 0.05,
         {50 - 1100 * 16.0 / 9 / 2, -50, 1100 * 16.0 / 9, 1100}},
        {"wide content padded above and below", {0, 0, 1000, 10}, {100, 100}, 0.0, {0, -495, 1000, 1000}},
        {"equal aspect grows nothing", {10, 20, 160, 90}, {1600, 900}, 0.0, {10, 20, 160, 90}},
        {"no content", {0, 0, 0, 0}, {1920, 1080}, 0.05, {0, 0, 0, 0}},
        {"a line has no area", {0, 0, 100, 0}, {1920, 1080}, 0.05, {0, 0, 0, 0}},
        // Content is there: only the aspect is left out.
        {"an image without width", {0, 0, 100, 1000}, {0, 1080}, 0.05, {-5, -50, 110, 1100}},
        {"an image without any size", {0, 0, 100, 1000}, {0, 0}, 0.0, {0, 0, 100, 1000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF r = VRO::headless::framedWorldRect(c.content, c.size, c.margin);
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-6);
        EXPECT_NEAR(r.y(), c.expected.y(), 1e-6);
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-6);
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-6);
        // Empty content or an empty image has no aspect to compare, and the division by its height
        // could be by zero.
        if (!r.isEmpty() && !c.size.isEmpty()) {
            EXPECT_NEAR(r.width() / r.height(), double(c.size.width()) / c.size.height(), 1e-9);
            EXPECT_NEAR(r.center().x(), c.content.center().x(), 1e-6);
            EXPECT_NEAR(r.center().y(), c.content.center().y(), 1e-6);
        }
    }
}

TEST(HeadlessScaleText, SixSignificantDigitsInTheShorterForm)
{
    // Trailing zeros are dropped, and a value with more than six digits before the point takes the
    // exponent form: 16093440 becomes 1.60934e+07, while 3048.006096 is rounded to 3048.01.
    for (const auto &[scale, text] : std::vector<std::pair<double, const char *>>{
             {10, "10"}, {254, "254"}, {3048.006096, "3048.01"}, {16093440, "1.60934e+07"}, {2.5, "2.5"}})
        EXPECT_EQ(VRO::headless::scaleText(scale).toStdString(), text);
}

TEST(HeadlessSave, AFailedWriteLeavesTheEarlierFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("kept.json");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier");
    }
    // Half written, then failing: what a short write or a full disk does.
    EXPECT_FALSE(VRO::files::writeOutputFile(target, [](QIODevice &device) {
        // These five bytes are accepted by the device before the callback reports failure with its
        // return value. The target must still read "earlier" afterwards, so they must not end up
        // in it.
        device.write("trunc");
        return false;
    }));
    EXPECT_EQ(contents(target), QByteArray("earlier"));
    // A missing folder makes the save fail; it is not created on the way.
    EXPECT_FALSE(VRO::headless::saveJson(dir.filePath("missing/m.json"), QJsonObject{}));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
    // The same target can still be replaced after the failed write, so that failure must leave
    // nothing that blocks a later save.
    EXPECT_TRUE(VRO::headless::saveJson(target, QJsonObject{{"a", 1}}));
    EXPECT_EQ(QJsonDocument::fromJson(contents(target)).object().value("a").toInt(), 1);
    // Nothing but the target is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.json"});
}

TEST_F(HeadlessExport, PngResultLinesAndExitCodes)
{
    struct Case
    {
        const char *name;
        QStringList args;
        int code;
        // Compared as the beginning of the output. Rows ending in "\n" fix the whole line, because
        // the output may hold one line break only; rows ending in ": " leave the reason open.
        QString line;
        bool written;
    };
    const QString out = path("plan.png");
    const QString missingFolder = path("no/such/plan.png");
    const QString garbage = path("garbage.dxf");
    const QString truncated = path("truncated.dxf");
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG\r\n\x1a\n not a drawing \0\xff\xfe");
        QFile cut(truncated);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        const QByteArray whole = contents(tall);
        // Keeps the word ENTITIES, which is 8 bytes, and the 12 bytes after it, so the section has
        // begun but no entity in it is complete.
        cut.write(whole.left(whole.indexOf("ENTITIES") + 20));
    }
    const std::vector<Case> cases = {
        {"drawing in millimetres", {"--export-png", tall, out}, 0,
         "export-png: tall.dxf -> " + out + " (3 entities, scale=10)\n", true},
        {"scale given", {"--export-png", tall, out, "--scale", "2.5", "--size", "640x480"}, 0,
         "export-png: tall.dxf -> " + out + " (3 entities, scale=2.5)\n", true},
        {"empty drawing", {"--export-png", empty, path("empty.png")}, 2,
         "export-png: scene is empty (no renderable entities)\n", false},
        {"folder missing", {"--export-png", tall, missingFolder}, 3, "export-png: failed to save " + missingFolder + "\n",
         false},
        // The drawing has content; an image of no width cannot be saved.
        {"image without width", {"--export-png", tall, path("gone.png"), "--size", "0x1080"}, 3,
         "export-png: failed to save " + path("gone.png") + "\n", false},
        {"image without width, Qt Quick", {"--export-png", tall, path("gone.png"), "--size", "0x1080", "--quick"}, 3,
         "export-png: Quick framebuffer grab returned an empty image\n", false},
        {"input missing", {"--export-png", path("gone.dxf"), path("gone.png")}, 1, "export-png: scan failed: ", false},
        {"not a drawing", {"--export-png", garbage, path("gone.png")}, 1, "export-png: scan failed: ", false},
        // Cut inside its entities: the reader keeps what it read, none of them.
        {"drawing cut short", {"--export-png", truncated, path("gone.png")}, 2,
         "export-png: scene is empty (no renderable entities)\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Two rows write plan.png. Removing it first keeps the image of one from passing as the
        // result of the next.
        QFile::remove(out);
        const RunResult run = tarnwick(c.args);
        EXPECT_EQ(run.code, c.code) << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith(c.line)) << run.out.toStdString();
        EXPECT_EQ(run.out.count(QLatin1Char('\n')), 1) << run.out.toStdString();
        EXPECT_FALSE(run.out.contains(dir.path() + "/tall.dxf")) << "the input by its file name only";
        if (c.written) {
            // Each row's arguments begin with option, input and output, so index 2 is the output
            // path. A null image has size 0x0 and fails the comparison below.
            const QImage image(c.args.at(2));
            // 1920x1080 is the size when none is given. Among the rows that write an image only
            // one passes "--size", with 640x480.
            EXPECT_EQ(image.size(), c.args.contains("--size") ? QSize(640, 480) : QSize(1920, 1080));
        }
    }
    for (const char *name : {"empty.png", "gone.png"})
        EXPECT_FALSE(QFileInfo::exists(path(name))) << name;
    EXPECT_FALSE(QFileInfo::exists(path("no")));
}

TEST_F(HeadlessExport, OutputsThatAreNoPlainFileAreRefusedAndLeftAlone)
{
    const VRO::test::OddOutputs odd(path("odd"));
    // With fewer than five outputs the loop would prove little. Five also outnumber the four
    // exports, so the rotation comes round at least once.
    ASSERT_GE(odd.all().size(), 5u);
    // Each kind of output against one of the exports, in turn.
    const std::vector<QStringList> exports = {
        {"--export-png", tall}, {"--export-dxf", tall}, {"--scene-manifest", tall}, {"--export-png-2d", tall},
    };
    for (size_t i = 0; i < odd.all().size(); ++i) {
        const auto &output = odd.all()[i];
        // The remainder deals the exports out in turn: the output at index 4 gets exports[4 % 4],
        // which is "--export-png" again. Not every pair is tried, only each output once.
        const QStringList args = exports[i % exports.size()] + QStringList{output.path};
        SCOPED_TRACE(output.name + " as the output of " + args.first().toStdString());
        // Taken before the run, so that the comparison at the end of the loop shows whether the
        // refused export changed the entry.
        const std::string before = VRO::test::OddOutputs::entry(output.path);
        const RunResult run = tarnwick(args);
        EXPECT_EQ(run.code, 3) << run.out.toStdString();
        // A refusal is reported twice: on the error stream under the option with its dashes, and
        // on standard output as the usual result line without them.
        EXPECT_TRUE(run.err.contains(args.first() + ": cannot write the output: " + output.path))
            << run.err.toStdString();
        // The export's own failure line, the one its other failures to write give.
        const QString command = args.first().mid(2);
        const QString line = command == QLatin1String("export-dxf") ? command + ": export failed: " + output.path
                             : command == QLatin1String("scene-manifest") ? command + ": cannot write " + output.path
                                                                           : command + ": failed to save " + output.path;
        EXPECT_TRUE(run.out.startsWith(line)) << run.out.toStdString();
        EXPECT_EQ(run.out.count(QLatin1Char('\n')), 1) << run.out.toStdString();
        EXPECT_EQ(VRO::test::OddOutputs::entry(output.path), before);
    }
    // QDir::System is needed for the count: without it Qt leaves out pipes, sockets, devices and
    // broken links, and entries of such kinds would be missed.
    EXPECT_EQ(QDir(path("odd")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
              qsizetype(odd.all().size()) + 1)
        << "the entries made, the second end of the loop among them, and nothing else";
}

TEST_F(HeadlessExport, TallDrawingIsCentredWithItsPaddedHeightFillingTheImage)
{
    const QString out = path("tall.png");
    ASSERT_EQ(tarnwick({"--export-png", tall, out}).code, 0);
    const QImage image = QImage(out).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(1920, 1080));
    // The drawing is far narrower than the image, so the corner pixel lies outside it and has the
    // colour of the backdrop.
    const QRect ink = inkBounds(image, image.pixel(0, 0));
    // 5 % of the height above and below: 1080 / 1.1 * 0.05 = 49 pixels.
    EXPECT_NEAR(ink.top(), 49, 3);
    // Mirrors the top: 1080 rows less 49 of padding put the last inked row at index 1030.
    EXPECT_NEAR(ink.bottom(), 1030, 3);
    EXPECT_NEAR(ink.center().x(), 960, 3);
    // The outline is a tenth as wide as it is high. Its height takes 1080 / 1.1 = 982 pixels,
    // which leaves about 98 for the width.
    EXPECT_NEAR(ink.width(), 1080 / 1.1 * 0.1, 4);
}

TEST_F(HeadlessExport, ExportsLeaveTheStoredThemeAlone)
{
    // Both states must survive an export: a stored "Light" may not be overwritten, and an absent
    // key may not be created. A missing key reads back as an invalid QVariant, which equals the
    // second value of the list.
    for (const QVariant &stored : {QVariant(QStringLiteral("Light")), QVariant()}) {
        SCOPED_TRACE(stored.toString().toStdString());
        {
            // Limited to this block so that the destructor writes the change out before the
            // program starts.
            QSettings settings = storedSettings();
            if (stored.isValid())
                settings.setValue("theme/name", stored);
            else
                settings.remove("theme/name");
        }
        ASSERT_EQ(tarnwick({"--export-png", tall, path("theme.png")}).code, 0);
        QSettings settings = storedSettings();
        EXPECT_EQ(settings.value("theme/name"), stored);
    }
}

TEST_F(HeadlessExport, DxfExportPassesEzdxfsAudit)
{
    const QString out = path("again.dxf");
    {
        QFile earlier(out);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        // A long filler file stands at the target. An export written over it without cutting it to
        // length could leave x's behind the new content, and ezdxf would then read those too.
        earlier.write(QByteArray(200000, 'x'));
    }
    const RunResult run = tarnwick({"--export-dxf", tall, out});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    // The counts are left open and only the form of the line is fixed. The path is escaped because
    // a dot in it would otherwise match any character.
    EXPECT_TRUE(QRegularExpression("^export-dxf: tall\\.dxf -> " + QRegularExpression::escape(out)
                                   + " \\(\\d+ written, \\d+ skipped, scale=10\\)\n$")
                    .match(run.out)
                    .hasMatch())
        << run.out.toStdString();
    // ezdxf reads the result back independently of the program. The script sees the drawing as
    // `doc` and hands its findings back through `result`.
    const QJsonObject ezdxf = VRO::test::runEzdxf(
        "result['layers'] = sorted({e.dxf.layer for e in doc.modelspace()})\n"
        "result['kinds'] = sorted(e.dxftype() for e in doc.modelspace())",
        out);
    EXPECT_TRUE(VRO::test::auditClean(ezdxf));
    const QJsonArray layers = ezdxf.value("layers").toArray();
    // The names must come back in their own letter case, "doors" included. Further layers are
    // allowed.
    for (const char *name : {"Walls", "doors", "Annotation"})
        EXPECT_TRUE(layers.contains(QString::fromLatin1(name))) << name;

    const RunResult missing = tarnwick({"--export-dxf", path("gone.dxf"), path("gone_out.dxf")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.out.startsWith("export-dxf: scan failed: ")) << missing.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("gone_out.dxf")));
}

TEST_F(HeadlessExport, SceneManifestListsLayersAndObjects)
{
    const QString out = path("scene.json");
    {
        QFile earlier(out);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        // Blanks may stand before a JSON value, so this earlier file is valid by itself. If the
        // export were appended to it or overwrote only its beginning, the file would hold more
        // than one value, parsing would fail and `root` would be empty.
        earlier.write(QByteArray(100000, ' ') + "{\"stale\": true}");
    }
    const RunResult run = tarnwick({"--scene-manifest", tall, out});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(contents(out)).object();
    ASSERT_FALSE(root.isEmpty()) << "an earlier file is replaced, not appended to";
    EXPECT_FALSE(root.contains("stale"));
    const QJsonArray objects = root.value("objects").toArray();
    EXPECT_EQ(run.out, QStringLiteral("scene-manifest: tall.dxf -> %1 (%2 objects, scale=10)\n")
                           .arg(out)
                           .arg(objects.size()));
    EXPECT_EQ(root.value("source").toString(), "tall.dxf");
    // The number of entities is fixed by the drawing. The number of objects is held only against
    // the length of the array, so the two need not be equal.
    EXPECT_EQ(root.value("entityCount").toInt(), 3);
    EXPECT_EQ(root.value("objectCount").toInt(), objects.size());
    EXPECT_EQ(root.value("scale").toDouble(), 10.0);

    // Code unit order: upper case before lower case.
    QStringList ours;
    for (const QJsonValue &layer : root.value("layers").toArray()) {
        // Other layers may be listed too, so only the drawing's own three are collected, in the
        // order in which the manifest gives them.
        const QString name = layer.toObject().value("name").toString();
        if (name == "Walls" || name == "doors" || name == "Annotation")
            ours << name;
        EXPECT_TRUE(layer.toObject().contains("visibility"));
        EXPECT_TRUE(layer.toObject().contains("effectiveVisibility"));
    }
    // "W" is code unit 87 and "d" is 100, so Walls comes before doors. A sort that ignores case
    // would give Annotation, doors, Walls.
    EXPECT_EQ(ours, (QStringList{"Annotation", "Walls", "doors"}));

    bool sawPoint = false;
    double outlineTop = 0.0;
    for (const QJsonValue &value : objects) {
        const QJsonObject entry = value.toObject();
        EXPECT_TRUE(entry.contains("type"));
        EXPECT_TRUE(entry.value("verts").isArray());
        // An object has both keys or neither: "visible" is only written together with a layer.
        EXPECT_EQ(entry.contains("layer"), entry.contains("visible"));
        if (entry.value("layer") == "doors") {
            sawPoint = true;
            EXPECT_FALSE(entry.contains("bounds")) << "no width and no height, no bounds";
        }
        if (entry.value("layer") == "Walls") {
            const QJsonArray b = entry.value("bounds").toArray();
            ASSERT_EQ(b.size(), 4);
            // The larger absolute value of the two entries makes the check independent of the
            // direction of the y axis.
            outlineTop = std::max(std::abs(b[1].toDouble()), std::abs(b[3].toDouble()));
        }
    }
    // The checks inside the loop are skipped when no object is on the layer. This flag, and an
    // `outlineTop` that would still be 0, turn such a run into a failure.
    EXPECT_TRUE(sawPoint);
    // 1000 drawing units at scale 10 give 10000.
    EXPECT_NEAR(outlineTop, 10000.0, 1e-6);

    // Scale 1: a tenth of the coordinates.
    ASSERT_EQ(tarnwick({"--scene-manifest", tall, out, "--scale", "1"}).code, 0);
    const QJsonObject one = QJsonDocument::fromJson(contents(out)).object();
    EXPECT_EQ(one.value("scale").toDouble(), 1.0);
    for (const QJsonValue &value : one.value("objects").toArray())
        if (value.toObject().value("layer") == "Walls") {
            const QJsonArray b = value.toObject().value("bounds").toArray();
            EXPECT_NEAR(std::max(std::abs(b[1].toDouble()), std::abs(b[3].toDouble())), 1000.0, 1e-6);
        }

    const QString missingFolder = path("no/scene.json");
    const RunResult refused = tarnwick({"--scene-manifest", tall, missingFolder});
    EXPECT_EQ(refused.code, 3);
    EXPECT_EQ(refused.out, "scene-manifest: cannot write " + missingFolder + "\n");
}

TEST(ManifestObject, LayerAndBoundsOnlyWhereTheObjectHasThem)
{
    VRO::registerDocumentTypes();
    VRO::Document doc;
    auto *walls = qobject_cast<VRO::ObjectType *>(doc.addObjectType(QStringLiteral("Walls")));
    ASSERT_TRUE(walls);
    // A value between 0 and 1 shows that "visible" carries the layer's visibility as a number and
    // not just as on or off.
    walls->setVisibility(0.5);
    struct Case
    {
        const char *name;
        VRO::ObjectType *type;
        // Half the side of the square: 10 gives corners at -10 and 10, while 0 lets both corners
        // coincide and leaves a point without an area.
        double half;
        bool hasBounds;
    };
    const Case cases[] = {
        {"typed outline", walls, 10, true},
        {"outline without a type", nullptr, 10, true},
        {"point without a type", nullptr, 0, false},
        {"typed point", walls, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *r = doc.addObject<VRO::RectangleObject>();
        r->setLocation({100, 200, 0});
        r->setCorner1({-c.half, -c.half, 0});
        r->setCorner2({c.half, c.half, 0});
        // The link is cleared explicitly in the other case, so the test does not depend on the
        // type a new object may start with.
        if (c.type)
            r->objectTypeLink().setLink(c.type);
        else
            r->objectTypeLink().clearLink();
        const QJsonObject entry = VRO::headless::manifestObject(*r);
        EXPECT_EQ(entry.value("type").toString(), r->typeName());
        EXPECT_EQ(entry.contains("layer"), c.type != nullptr);
        EXPECT_EQ(entry.contains("visible"), c.type != nullptr);
        if (c.type) {
            EXPECT_EQ(entry.value("layer").toString(), "Walls");
            EXPECT_EQ(entry.value("visible").toDouble(), 0.5);
        }
        EXPECT_EQ(entry.contains("bounds"), c.hasBounds);
        EXPECT_TRUE(entry.value("verts").isArray());
        // Even the point has vertices; only its bounds are left out.
        EXPECT_FALSE(entry.value("verts").toArray().isEmpty());
    }
}

TEST(ResolveViewAngle, NamesAndDirections)
{
    struct Case
    {
        const char *text;
        // In degrees; the pitch is negative for a view from above. An empty optional means that
        // the text must be refused.
        std::optional<std::pair<double, double>> angle; // yaw, pitch
    };
    // The direction 1,1,1 rises 1 over a horizontal distance of sqrt(2), which is 35.264 degrees,
    // negative because the view is from above.
    const double iso = -std::atan2(1.0, std::sqrt(2.0)) * 180.0 / M_PI;
    // Only the direction counts and not its length, so "2,2,2" equals "iso". Straight down is
    // -89.99 and not -90. Names are matched by letter case, a direction needs exactly three
    // numbers that are not all zero, and the last row's first number is beyond a 32-bit integer.
    const std::vector<Case> cases = {
        {"top", {{0, -89.99}}},
        {"0,1,0", {{0, -89.99}}},
        {"bottom", {{0, 89.99}}},
        {"back", {{180, 0}}},
        {"left", {{-90, 0}}},
        {"iso", {{45, iso}}},
        {"2,2,2", {{45, iso}}},
        {"-1,1,1", {{-45, iso}}},
        {"top-front-left", {{-45, iso}}},
        {"bottom-back-right", {{135, -iso}}},
        {"All", std::nullopt},
        {"TOP", std::nullopt},
        {"0,0,0", std::nullopt},
        {"1,1", std::nullopt},
        {"1,,1", std::nullopt},
        {"1,1,1,1", std::nullopt},
        {"1,x,1", std::nullopt},
        {"9999999999,1,1", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto angle = VRO::resolveViewAngle(QString::fromLatin1(c.text));
        // Fatal, because the comparisons below read `c.angle` as soon as `angle` has a value.
        ASSERT_EQ(angle.has_value(), c.angle.has_value());
        if (angle) {
            EXPECT_NEAR(angle->yaw, c.angle->first, 1e-9);
            EXPECT_NEAR(angle->pitch, c.angle->second, 1e-9);
        }
    }
    const QStringList order = VRO::namedViewOrder();
    // The views are the 6 faces, 12 edges and 8 corners of a cube. The corners therefore start at
    // index 6 + 12 = 18, and the first of them goes by the name "iso".
    ASSERT_EQ(order.size(), 26);
    EXPECT_EQ(order.first(), "top");
    EXPECT_EQ(order.at(18), "iso");
    EXPECT_EQ(order.last(), "bottom-back-left");
    for (const QString &name : order)
        EXPECT_TRUE(VRO::resolveViewAngle(name).has_value()) << name.toStdString();
}

TEST(EnsureModelSpace, ASheetOnlyDocumentGainsAModelSpaceThatTakesItsObjects)
{
    VRO::Document document;
    auto *sheet = document.addObject<VRO::GeneralSceneDescription>();
    // The paper setup is what tells the sheet from a model space here: the space made below must
    // have none.
    sheet->paperSetupLink().setLink(document.addObject<VRO::PaperProperties>());
    auto *rectangle = document.addObject<VRO::RectangleObject>();
    // Counted after the sheet, its paper and the rectangle are in, so the checks below allow for
    // exactly one new object.
    const size_t before = document.objects().size();

    VRO::GeneralSceneDescription *space = VRO::headless::ensureModelSpace(document);
    ASSERT_NE(space, nullptr);
    EXPECT_NE(space, sheet);
    EXPECT_EQ(space->label(), "Model");
    EXPECT_FALSE(space->paperSetupLink().linkedObject());
    EXPECT_EQ(document.objects().size(), before + 1);
    // The rectangle was added before the space existed and must still become its member.
    EXPECT_TRUE(space->containsMember(rectangle));
    EXPECT_EQ(document.activeContainer(), space);

    // Once there, the space is found again rather than made twice.
    EXPECT_EQ(VRO::headless::ensureModelSpace(document), space);
    EXPECT_EQ(document.objects().size(), before + 1);
}

TEST(ResolveViewAngle, EveryNamedViewInTheOrderAllRendersThem)
{
    struct Row
    {
        const char *name;
        double yaw;
        double pitch;
    };
    // Rounded to three decimals. The exact angle is 35.26439, about 0.0004 more, which is why the
    // pitch is compared within 5e-4 while the yaw keeps 1e-9.
    const double i = 35.264;
    const std::vector<Row> table = {
        {"top", 0, -89.99},           {"bottom", 0, 89.99},          {"front", 0, 0},
        {"back", 180, 0},             {"right", 90, 0},              {"left", -90, 0},
        {"top-front", 0, -45},        {"top-back", 180, -45},        {"top-right", 90, -45},
        {"top-left", -90, -45},       {"bottom-front", 0, 45},       {"bottom-back", 180, 45},
        {"bottom-right", 90, 45},     {"bottom-left", -90, 45},      {"front-right", 45, 0},
        {"front-left", -45, 0},       {"back-right", 135, 0},        {"back-left", -135, 0},
        {"iso", 45, -i},              {"top-front-left", -45, -i},   {"top-back-right", 135, -i},
        {"top-back-left", -135, -i},  {"bottom-front-right", 45, i}, {"bottom-front-left", -45, i},
        {"bottom-back-right", 135, i}, {"bottom-back-left", -135, i},
    };
    const QStringList order = VRO::namedViewOrder();
    // Fatal, because the loop uses the table's index to read from `order`.
    ASSERT_EQ(order.size(), qsizetype(table.size()));
    for (size_t k = 0; k < table.size(); ++k) {
        SCOPED_TRACE(table[k].name);
        EXPECT_EQ(order.at(qsizetype(k)), QLatin1String(table[k].name));
        const auto angle = VRO::resolveViewAngle(QString::fromLatin1(table[k].name));
        ASSERT_TRUE(angle.has_value());
        EXPECT_NEAR(angle->yaw, table[k].yaw, 1e-9);
        EXPECT_NEAR(angle->pitch, table[k].pitch, 5e-4);
    }
}

TEST_F(HeadlessExport, EveryExportOptionRunsItsRoutine)
{
    const QString gone = path("gone.VRO");
    // The aim is that each option reaches its routine, not that it produces a file. Apart from the
    // round trip, which names no file, the runs are given a missing input or a missing output
    // folder and so end early.
    const std::vector<QStringList> runs = {
        {"--export-png", path("gone.dxf"), path("a.png")},
        {"--export-png-3d", gone, path("b.png")},
        {"--export-png-2d", gone, path("c.png")},
        {"--proj-depth-debug", path("no/d.png")},
        {"--export-dxf", path("gone.dxf"), path("e.dxf")},
        {"--scene-manifest", path("gone.dxf"), path("f.json")},
        {"--mvr-roundtrip-test"},
        {"--mvr-import-test", path("gone.mvr")},
        {"--export-mvr", gone, path("g.mvr")},
    };
    for (const QStringList &args : runs) {
        SCOPED_TRACE(args.first().toStdString());
        const RunResult run = tarnwick(args);
        EXPECT_FALSE(run.err.contains("not available in this build")) << run.err.toStdString();
        // A run that says nothing on either stream fails too, since its exit code alone would not
        // show that the routine ran.
        EXPECT_FALSE(run.out.isEmpty() && run.err.isEmpty());
        // A missing input is a failure of the input (1); the debug scene
        // cannot be saved into a missing folder, or not drawn here (3).
        const int expected = args.first() == "--mvr-roundtrip-test" ? 0 : args.first() == "--proj-depth-debug" ? 3 : 1;
        EXPECT_EQ(run.code, expected) << run.out.toStdString() << run.err.toStdString();
    }
}

// The workers are looked for beside the program only: a copy of Tarnwick in a
// folder without them fails to read (exit 1) or to write (exit 4) with the
// reason the worker's start gave.
TEST_F(HeadlessExport, WorkersMissingBesideTheProgramFailWithTheirReason)
{
    const QString programDir = path("alone");
    ASSERT_TRUE(QDir().mkpath(programDir));
    const QString built = QStringLiteral(VRO_TARNWICK);
    const QString alone = programDir + "/Tarnwick";
    ASSERT_TRUE(QFile::copy(built, alone));
    // The copy must be executable to be started as a child process.
    ASSERT_TRUE(QFile::setPermissions(alone, QFile::permissions(built)));
    const auto run = [&](const QStringList &args) {
        const ChildResult r = runChild(alone, args, {}, 180000);
        // Checked apart from the exit code, so a child that did not finish is recorded as such.
        EXPECT_TRUE(r.finished);
        return std::pair{r.exitCode, outputLines(r.out)};
    };

    struct Case
    {
        const char *command;
        QString output;
    };
    for (const Case &c : {Case{"--export-png", path("w.png")}, Case{"--export-dxf", path("w.dxf")},
                          Case{"--scene-manifest", path("w.json")}}) {
        SCOPED_TRACE(c.command);
        const auto [code, lines] = run({c.command, tall, c.output});
        // All three read the drawing first, so even the DXF export ends at the missing reader with
        // 1 and not at the missing writer.
        EXPECT_EQ(code, 1);
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.first().startsWith(QString::fromLatin1(c.command).mid(2)
                                             + ": scan failed: Worker process failed to start: "))
            << lines.first().toStdString();
        EXPECT_FALSE(QFileInfo::exists(c.output));
    }

    // With the reader beside it but not the writer, the DXF export fails in
    // its export step.
    ASSERT_TRUE(QFile::copy(QFileInfo(built).absolutePath() + "/plotsift", programDir + "/plotsift"));
    ASSERT_TRUE(QFile::setPermissions(programDir + "/plotsift", QFile::permissions(built)));
    const auto [code, lines] = run({"--export-dxf", tall, path("w.dxf")});
    // The scan now succeeds and the run gets as far as writing, so the code changes from 1 to 4
    // for the same command and drawing.
    EXPECT_EQ(code, 4);
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.first().startsWith("export-dxf: export failed: ")) << lines.first().toStdString();
    // Strictly longer than the fixed words, so some reason must follow the colon; the next check
    // rejects "unknown error" as that reason.
    EXPECT_GT(lines.first().size(), QStringLiteral("export-dxf: export failed: ").size());
    EXPECT_FALSE(lines.first().endsWith("unknown error"));
    EXPECT_FALSE(QFileInfo::exists(path("w.dxf")));
}
