// The PNG exports that draw on the GPU (Qt Quick canvas, the canvas view's
// own path, the projection debug scene), run as the built Tarnwick under the
// test X server.
#include "HeadlessRun.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/HatchObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/SplineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "settings/GridSettings.h"
#include "storage/DocumentStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <limits>

using namespace headlesstest;

namespace {

// Runs the built program as a separate process for each export and checks its exit code, its
// report line and the picture it wrote. Input files are made first, either as documents saved by
// this process or as small drawings, and land in a temporary folder that belongs to one test.
// Settings travel between the two processes through the stored configuration, so a test stores
// them before a run and reads them back after it. Pictures are compared pixel by pixel where the
// same renderer must have drawn both, and by the bounds of their ink where two renderers may
// differ slightly.
const QString kExample = QStringLiteral(VRO_TEST_DATA_DIR "/../../resources/templates/Example.VRO");

// Loads before saving, so that the other grid settings are written back as they were and just the
// visibility changes.
void storeGrid(bool visible)
{
    VRO::GridSettings grid;
    grid.load();
    grid.setVisible(visible);
    grid.save();
}

// Reads through a fresh object, so the answer is what is stored now, including anything a finished
// run of the program may have written.
bool storedGrid()
{
    VRO::GridSettings grid;
    grid.load();
    return grid.isVisible();
}

// A document whose model space holds one rectangle 400 wide and 3000 tall,
// far from the origin (whose axes the canvas draws).
// Without a space, the rectangle is a loose object of the document.
// Without the rectangle, the document has nothing to draw.
QString tallDocument(const QString &path, bool withSpace = true, bool withRectangle = true)
{
    VRO::Document document;
    // Objects are added and changed between opening and committing the transaction, and the
    // document is saved after the commit.
    document.openTransaction("setup");
    if (withSpace) {
        auto *space = document.addObject<VRO::GeneralSceneDescription>();
        space->setLabel(QStringLiteral("Model"));
        // This has to come before the rectangle is added, since the active container decides where
        // a new object goes.
        document.setActiveContainer(space);
    }
    if (withRectangle) {
        auto *rectangle = document.addObject<VRO::RectangleObject>();
        rectangle->setLocation({10000, 10000, 0});
        rectangle->setCorner1({0, 0, 0});
        // The corners count from the location, so the rectangle covers x 10000 to 10400 and y
        // 10000 to 13000. Tests below place lines by these numbers.
        rectangle->setCorner2({400, 3000, 0});
        // The literal is unsigned and too large for a signed int, hence the explicit cast. The
        // dark stroke is what the ink checks find on a white background.
        rectangle->appearance().strokeColor.setValue(int(0xFF000000u));
    }
    document.commitTransaction();
    VRO::DocumentStore store;
    // An expectation rather than an assertion, because a gtest assertion returns without a value
    // and this function returns a path. Saving is skipped when creating fails, and the message
    // then shows the store's own error.
    EXPECT_TRUE(store.create(path) && store.save(&document)) << store.lastError().toStdString();
    // The file is closed before its path is handed out, because the program opens it next from
    // another process.
    store.close();
    return path;
}

// The tall drawing away from the origin.
const char *kOffsetDrawing = R"(
msp.add_lwpolyline([(1000, 1000), (1100, 1000), (1100, 2000), (1000, 2000)], close=True, dxfattribs={"layer": "Walls", "color": 1})
)";

// Gives each test its own empty folder and a known start: grid off and no theme stored.
class HeadlessVariants : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test goes on without its
        // folder.
        ASSERT_TRUE(dir.isValid());
        // The grid setting lives in the program's own configuration folder.
        QCoreApplication::setOrganizationName(QStringLiteral("Tarnwick"));
        // Both names must be set before any setting is stored, as the next lines do, or the values
        // would go to a different place from the one the program reads.
        QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));
        // Stored settings outlive a test, so what an earlier one left behind is reset here.
        storeGrid(false);
        storedSettings().remove("theme/name");
    }
    // Gives the full path of a name in the test's folder. Nothing is created, which lets tests
    // also name files that must not exist.
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Removed with its contents when the fixture is destroyed, at the end of each test.
    QTemporaryDir dir;
};

} // namespace

// The two renderers smooth edges in their own way, so the test compares where the ink lies and not
// each pixel.
TEST_F(HeadlessVariants, CpuAndQuickPicturesOfADrawingAgree)
{
    const QString tall = drawing(path("tall.dxf"), kOffsetDrawing);
    const RunResult cpu = tarnwick({"--export-png", tall, path("cpu.png")});
    const RunResult quick = tarnwick({"--export-png", tall, path("quick.png"), "--quick"});
    ASSERT_EQ(cpu.code, 0) << cpu.err.toStdString();
    ASSERT_EQ(quick.code, 0) << quick.err.toStdString();
    // The report names the input by its bare file name but the output by its full path. The
    // patterns in later tests rely on the same form.
    EXPECT_EQ(quick.out, "export-png (quick): tall.dxf -> " + path("quick.png") + " (1 entities, scale=10)\n");
    // One common format without alpha makes pixel values from both files directly comparable.
    const QImage a = QImage(path("cpu.png")).convertToFormat(QImage::Format_RGB32);
    const QImage b = QImage(path("quick.png")).convertToFormat(QImage::Format_RGB32);
    // No size was passed, so this is also the default size of the export. A file that could not be
    // read gives a null image of size 0x0 and stops the test here, before any pixel is read.
    ASSERT_EQ(a.size(), QSize(1920, 1080));
    ASSERT_EQ(b.size(), a.size());
    EXPECT_EQ(a.pixel(0, 0), b.pixel(0, 0)) << "the same background";
    const QRect inkA = inkBounds(a, a.pixel(0, 0));
    const QRect inkB = inkBounds(b, b.pixel(0, 0));
    // Two blank pictures would agree on every edge, so there must be some ink before the edges are
    // compared.
    ASSERT_FALSE(inkB.isEmpty());
    // Naming the pair type in the first element lets the plain braces after it become pairs too.
    for (const auto &[x, y] : {std::pair{inkA.left(), inkB.left()}, {inkA.right(), inkB.right()},
                               {inkA.top(), inkB.top()}, {inkA.bottom(), inkB.bottom()}})
        EXPECT_NEAR(x, y, 3);
}

// Switches on the command line decide how one picture looks, while the stored theme and grid must
// come out of the run unchanged.
TEST_F(HeadlessVariants, DocumentExportOptionsAndStoredSettings)
{
    struct Case
    {
        const char *name;
        QString input;
        QStringList extra;
        // An invalid value means that no theme is stored for the case.
        QVariant storedTheme;
        bool storedGridOn;
        // Whether the report has the longer form with the projection counts. It follows the path
        // taken and not the switch: the last case expects it without passing --rhi.
        bool gpuLine;
    };
    const QString out = path("doc.png");
    // The example's rig (a truss and six fixtures) is drawn as plan
    // projections, which take the GPU path with or without its switch.
    const QString plain = tallDocument(path("Plain.VRO"));
    const std::vector<Case> cases = {
        {"white over a stored Dark", plain, {"--white"}, QStringLiteral("Dark"), false, false},
        {"white with nothing stored", plain, {"--white", "--with-grid"}, QVariant(), false, false},
        {"plain over a stored Light", plain, {"--with-grid"}, QStringLiteral("Light"), true, false},
        {"GPU path", kExample, {"--rhi", "--white"}, QStringLiteral("Light"), false, true},
        {"a rig without the GPU switch", kExample, {"--white"}, QStringLiteral("Dark"), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Stored before the run and compared after it, so a program that wrote its switches back
        // into the settings would be noticed.
        storeGrid(c.storedGridOn);
        {
            // The inner block matters: QSettings writes its pending changes when it is destroyed,
            // which has to happen before the program starts and reads them.
            QSettings settings = storedSettings();
            if (c.storedTheme.isValid())
                settings.setValue("theme/name", c.storedTheme);
            else
                settings.remove("theme/name");
        }
        const RunResult run = tarnwick(QStringList{"--export-png-2d", c.input, out, "--size", "800x600"} + c.extra);
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        // File names hold dots, which a pattern would read as any character, so both names are
        // escaped.
        const QString prefix = "^export-png-2d: " + QRegularExpression::escape(QFileInfo(c.input).fileName())
                               + " -> " + QRegularExpression::escape(out) + " \\(\\d+ objects, ";
        // The long form demands at least one projected object, but lets the triangle counts be
        // zero. The short form closes right after the scale, so a report from the GPU path cannot
        // match it.
        const QRegularExpression line(
            prefix + (c.gpuLine ? "scale=1, rhi, [1-9]\\d* projected objects, \\d+ depth tris, \\d+ ink tris\\)\n$"
                                : "scale=1\\)\n$"));
        EXPECT_TRUE(line.match(run.out).hasMatch()) << run.out.toStdString();
        // Reading a missing key gives an invalid QVariant, so the case with nothing stored also
        // checks that the run did not add a theme.
        EXPECT_EQ(storedSettings().value("theme/name"), c.storedTheme);
        EXPECT_EQ(storedGrid(), c.storedGridOn);
        const QImage image = QImage(out).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(800, 600));
        // With the grid on, a grid line may pass through the corner, so the corner is checked just
        // for cases without it. The mask drops the alpha byte, which is set in every pixel of this
        // format.
        if (c.extra.contains("--white") && !c.extra.contains("--with-grid")) {
            EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
        }
    }
}

// A plan whose only content is a rig is the picture the GPU switch gives,
// not a blank one.
TEST_F(HeadlessVariants, APlanWithARigDrawsItWithOrWithoutTheGpuSwitch)
{
    // Both runs share these options, so the GPU switch is the one difference between them.
    const QStringList size = {"--white", "--size", "800x600"};
    ASSERT_EQ(tarnwick(QStringList{"--export-png-2d", kExample, path("rig.png")} + size).code, 0);
    ASSERT_EQ(tarnwick(QStringList{"--export-png-2d", kExample, path("rig_rhi.png"), "--rhi"} + size).code, 0);
    const QImage image = QImage(path("rig.png")).convertToFormat(QImage::Format_RGB32);
    const QImage gpu = QImage(path("rig_rhi.png")).convertToFormat(QImage::Format_RGB32);
    // Two unreadable files would compare as equal null images. The size check rules that out
    // before the comparison.
    ASSERT_EQ(image.size(), QSize(800, 600));
    EXPECT_EQ(image, gpu);
    // The truss and its fixtures run along the bottom of the example, below
    // the stage, whose edge lies at about four fifths of the height.
    EXPECT_GT(inkBounds(image, qRgb(255, 255, 255)).bottom(), image.height() * 9 / 10);
}

// The height limits the fit: 600 pixels for 3000 units is 0.2 pixels per unit, whereas the width
// would allow 800 / 400 = 2. The rectangle should therefore fill the height and be 400 * 0.2 = 80
// pixels wide.
TEST_F(HeadlessVariants, NoPaddingMakesTheContentTouchTwoOppositeEdges)
{
    const QString out = path("tight.png");
    const QString document = tallDocument(path("tall.VRO"));
    ASSERT_EQ(tarnwick({"--export-png-2d", document, out, "--white", "--padding", "0", "--size", "800x600"}).code, 0);
    // A document without a model space gets one that takes its objects.
    const QString loose = path("loose.png");
    ASSERT_EQ(tarnwick({"--export-png-2d", tallDocument(path("loose.VRO"), false), loose, "--white", "--padding", "0",
                        "--size", "800x600"})
                  .code,
              0);
    // Exact equality is fair here, as both files go through the same renderer with the same
    // options.
    EXPECT_EQ(QImage(loose).convertToFormat(QImage::Format_RGB32), QImage(out).convertToFormat(QImage::Format_RGB32));
    const QImage image = QImage(out).convertToFormat(QImage::Format_RGB32);
    const QRect ink = inkBounds(image, qRgb(255, 255, 255));
    ASSERT_FALSE(ink.isEmpty());
    // Tall content: top and bottom are touched, and it is centred sideways.
    EXPECT_LE(ink.top(), 2);
    // The last row is 599, so this accepts 597 to 599, the same slack of two rows that the top
    // edge gets with 0 to 2.
    EXPECT_GE(ink.bottom(), image.height() - 3);
    EXPECT_NEAR(ink.center().x(), image.width() / 2, 3);
    // Works out to 80 pixels. The divisor is a floating-point number, so the ratio is not cut to a
    // whole number.
    EXPECT_NEAR(ink.width(), 600 * 400 / 3000.0, 4);

    // The grid switch draws the grid over the same framing (stored grid off).
    const QString gridded = path("tight_grid.png");
    ASSERT_EQ(tarnwick({"--export-png-2d", document, gridded, "--white", "--padding", "0", "--size", "800x600",
                        "--with-grid"})
                  .code,
              0);
    const QImage gridImage = QImage(gridded).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(gridImage.size(), image.size());
    // Size and content are the same as before, so a difference must come from the grid being
    // drawn.
    EXPECT_NE(gridImage, image);
    // The switch holds for one run and must not turn the stored grid on.
    EXPECT_FALSE(storedGrid());

    // The canvas view's own GPU path frames and draws it the same.
    const QString gpu = path("tight_rhi.png");
    ASSERT_EQ(tarnwick({"--export-png-2d", document, gpu, "--white", "--padding", "0", "--size", "800x600", "--rhi"})
                  .code,
              0);
    const QImage gpuImage = QImage(gpu).convertToFormat(QImage::Format_RGB32);
    const QRect gpuInk = inkBounds(gpuImage, qRgb(255, 255, 255));
    // Edges may differ by up to three pixels, since this document is drawn by two different
    // renderers, unlike the rig above.
    for (const auto &[quick, rhi] : {std::pair{ink.left(), gpuInk.left()}, {ink.right(), gpuInk.right()},
                                     {ink.top(), gpuInk.top()}, {ink.bottom(), gpuInk.bottom()}})
        EXPECT_NEAR(quick, rhi, 3);
}

// Coordinates a file left undefined or endless: an undefined or endless
// height draws the line at the floor, a line at no defined place is not
// drawn, and the rest of the drawing is as it is without them, on both
// renderers.
TEST_F(HeadlessVariants, UndefinedAndEndlessCoordinatesLeaveTheRestOfTheDrawing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The helper below loads documents in this process, so the types are registered before its
    // first call.
    VRO::registerDocumentTypes();
    // Reopens a saved document, adds one line for each given place to its model space, saves it
    // under the same path and returns that path.
    const auto withLines = [](const QString &path, const std::vector<glm::dvec3> &places) {
        VRO::DocumentStore store;
        VRO::Document document;
        EXPECT_TRUE(store.open(path) && store.load(&document, true, true)) << store.lastError().toStdString();
        // The container is chosen again after loading, so that the new lines join the rectangle in
        // the model space instead of becoming loose objects.
        for (const auto &owned : document.objects())
            if (auto *space = qobject_cast<VRO::GeneralSceneDescription *>(owned.get()))
                document.setActiveContainer(space);
        document.openTransaction("lines");
        for (const glm::dvec3 &at : places) {
            auto *line = document.addObject<VRO::LineObject>();
            line->setLocation(at);
            line->setStartPoint({0, 0, 0});
            // From (10400, 13000), the rectangle's far corner, the line runs to (8400, 10000).
            // That widens the drawing from 400 to 2000 units, so a drawn line changes the framing
            // and cannot go unnoticed.
            line->setEndPoint({-2000, -3000, 0});
            line->appearance().strokeColor.setValue(int(0xFF000000u));
        }
        document.commitTransaction();
        EXPECT_TRUE(store.save(&document)) << store.lastError().toStdString();
        return path;
    };
    // Two lines on the same spot are intended. Of the five odd lines below, the first and the last
    // have a defined x and y and fall to the floor, while the other three are dropped. Drawing a
    // smoothed line twice darkens its edges, so an exact comparison needs the same number of
    // lines.
    const QString clean = withLines(tallDocument(path("clean.VRO")), {{10400, 13000, 0}, {10400, 13000, 0}});
    const QString odd = withLines(tallDocument(path("odd.VRO")), {{10400, 13000, nan},
                                                                   {nan, 13000, 0},
                                                                   {10400, inf, 0},
                                                                   {-inf, 13000, 1e300},
                                                                   {10400, 13000, -inf}});
    // The first pass adds no switch, the second takes the GPU path. Each pass makes its own three
    // pictures, so renderers are not compared with each other.
    for (const QStringList &extra : {QStringList(), QStringList{"--rhi"}}) {
        SCOPED_TRACE(extra.join(' ').toStdString());
        const QStringList size = {"--white", "--padding", "0", "--size", "800x600"};
        const RunResult bare = tarnwick(QStringList{"--export-png-2d", tallDocument(path("tall.VRO")), path("tall.png")}
                                        + size + extra);
        ASSERT_EQ(bare.code, 0) << bare.err.toStdString();
        const RunResult expected = tarnwick(QStringList{"--export-png-2d", clean, path("clean.png")} + size + extra);
        ASSERT_EQ(expected.code, 0) << expected.err.toStdString();
        const RunResult run = tarnwick(QStringList{"--export-png-2d", odd, path("odd.png")} + size + extra);
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const QImage drawn = QImage(path("odd.png")).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(drawn, QImage(path("clean.png")).convertToFormat(QImage::Format_RGB32));
        // Without this check the test would also pass if the lines were missing from both
        // pictures. The picture of the bare rectangle shows that they were drawn.
        EXPECT_NE(drawn, QImage(path("tall.png")).convertToFormat(QImage::Format_RGB32));
    }
}

// Sizes, angles and strokes a file left undefined or endless: each shape
// that holds one is drawn as far as it can be or not at all, and the export
// ends as it does without them, on both renderers.
TEST_F(HeadlessVariants, UndefinedAndEndlessSizesOfShapesEndTheExportAsWithoutThem)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    VRO::registerDocumentTypes();
    const QString odd = tallDocument(path("sizes.VRO"));
    {
        // The block ends the life of the store and the document before the program opens the file.
        VRO::DocumentStore store;
        VRO::Document document;
        ASSERT_TRUE(store.open(odd) && store.load(&document, true, true)) << store.lastError().toStdString();
        for (const auto &owned : document.objects())
            if (auto *space = qobject_cast<VRO::GeneralSceneDescription *>(owned.get()))
                document.setActiveContainer(space);
        document.openTransaction("odd");
        // 1e300 is finite as a double but far beyond the largest float, about 3.4e38, and its
        // square overflows a double as well. It gets past a plain test for infinity and still
        // breaks later arithmetic.
        for (const double bad : {nan, inf, -inf, 1e300}) {
            const glm::dvec3 at(10400, 13000, 0);
            auto *circle = document.addObject<VRO::CircleObject>();
            circle->setLocation(at);
            circle->setRadius(bad);
            auto *arc = document.addObject<VRO::ArcObject>();
            arc->setLocation(at);
            arc->setRadius(500);
            // The radius is ordinary, so the angles alone are odd. Negating turns an infinity into
            // the opposite one, giving an arc from one end to the other, while an undefined value
            // stays undefined.
            arc->setStartAngle(bad);
            arc->setEndAngle(-bad);
            auto *ellipse = document.addObject<VRO::EllipseObject>();
            ellipse->setLocation(at);
            ellipse->setSemiMajor(bad);
            ellipse->setSemiMinor(300);
            auto *text = document.addObject<VRO::TextObject>();
            text->setLocation(at);
            text->setRichText(QStringLiteral("odd"));
            text->setFontSize(bad);
            text->setWidth(bad);
            text->setHeight(bad);
            auto *rectangle = document.addObject<VRO::RectangleObject>();
            rectangle->setLocation(at);
            rectangle->setCorner1({0, 0, 0});
            rectangle->setCorner2({bad, 300, 0});
            rectangle->appearance().strokeWidth.setValue(bad);
            auto *polyline = document.addObject<VRO::PolylineObject>();
            polyline->setLocation(at);
            // The odd vertex sits between two ordinary ones, so both segments touch it. The first
            // bulge is odd too, and the second is an ordinary 0.5.
            polyline->setPoints({{0, 0, 0}, {bad, 100, 0}, {200, 200, 0}});
            polyline->setBulges({bad, 0.5, 0});
            auto *spline = document.addObject<VRO::SplineObject>();
            spline->setLocation(at);
            spline->setFitPoints({{0, 0, 0}, {100, bad, 0}, {200, 0, 0}});
            auto *point = document.addObject<VRO::PointObject>();
            point->setLocation(at);
            point->setMarkerSize(bad);
            auto *hatch = document.addObject<VRO::HatchObject>();
            hatch->setLocation(at);
            hatch->setPoints({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}});
            // The four points form a plain square; just the size given for its loop is unusable.
            hatch->setLoopSizes({bad});
        }
        document.commitTransaction();
        ASSERT_TRUE(store.save(&document)) << store.lastError().toStdString();
    }
    for (const QStringList &extra : {QStringList(), QStringList{"--rhi"}}) {
        SCOPED_TRACE(extra.join(' ').toStdString());
        const RunResult run = tarnwick(QStringList{"--export-png-2d", odd, path("sizes.png"), "--size", "800x600"} + extra);
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        // This is the wording of the undefined behaviour sanitizer, which by default reports to
        // the error stream and lets the program go on. The exit code alone would not show such a
        // report.
        EXPECT_FALSE(run.err.contains("runtime error")) << run.err.toStdString();
        // How much of each shape gets drawn is left open, so the test asks for a readable picture
        // and not for a particular one.
        EXPECT_FALSE(QImage(path("sizes.png")).isNull());
    }
}

TEST_F(HeadlessVariants, ProjectionDebugKeepsMarkersInsideThePath)
{
    // The "%2" in the name looks like a place marker of QString::arg. If the report were built by
    // chained calls, a number that follows the path could end up inside the file name.
    const QString out = path("out%2Efile.png");
    // VRO_PROJ_DEPTH is passed as 0 and must show up as "depth=0" at the end of the report.
    const RunResult run = tarnwick({"--proj-depth-debug", out, "--crop", "0,0,500"}, {{"VRO_PROJ_DEPTH", "0"}});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(QRegularExpression("^proj-depth-debug: -> " + QRegularExpression::escape(out)
                                   + " \\(\\d+ projected objects, depth-prepass tris \\d+, ink tris \\d+, depth=0\\)\n$")
                    .match(run.out)
                    .hasMatch())
        << run.out.toStdString();
    // The size used when none is given, which differs from the default of the drawing export.
    EXPECT_EQ(QImage(out).size(), QSize(1280, 960));

    // A crop without a size frames the content, as no crop does; a square
    // crop frames something else.
    QMap<QString, QImage> images;
    // The empty string stands for a run without the crop switch and serves as its key in the map.
    for (const QString &crop : {QString(), QStringLiteral("0,0,0"), QStringLiteral("0,0,500")}) {
        const QString file = path("crop.png");
        QStringList args{"--proj-depth-debug", file, "--size", "640x480"};
        if (!crop.isEmpty())
            args << "--crop" << crop;
        ASSERT_EQ(tarnwick(args).code, 0) << crop.toStdString();
        // The picture is read into memory before the next pass writes over the same file.
        images[crop] = QImage(file).convertToFormat(QImage::Format_RGB32);
    }
    EXPECT_EQ(images.value(QStringLiteral("0,0,0")), images.value(QString()));
    // A missing key or an unreadable file gives a null image, and null images are equal. This
    // inequality shows that the match above was not between two of them.
    EXPECT_NE(images.value(QStringLiteral("0,0,500")), images.value(QString()));
}

TEST_F(HeadlessVariants, DocumentFailuresExitWithTheirCodes)
{
    // The folder "no" is not created, so saving there has to fail. The end of the test checks that
    // the program did not create it either.
    const QString missingFolder = path("no/doc.png");
    const QString nothing = tallDocument(path("nothing.VRO"), true, false);
    // Damaged documents: not a database, no bytes, cut short, a folder.
    const QString garbage = path("garbage.VRO");
    const QString emptyFile = path("empty.VRO");
    const QString cut = path("cut.VRO");
    {
        QFile example(kExample);
        ASSERT_TRUE(example.open(QIODevice::ReadOnly));
        const QByteArray whole = example.readAll();
        // Makes sure that keeping the first 5000 bytes really cuts the example short.
        ASSERT_GT(whole.size(), 8192);
        // A real SQLite file begins with "SQLite format 3" and a zero byte, so this header is
        // close but wrong.
        static const char junk[] = "SQLite format 2\0\xff\xfe junk";
        // The length is passed because the bytes contain a zero, where a plain C string would end.
        // Subtracting one leaves out the terminator added by the compiler.
        for (const auto &[file, bytes] : {std::pair{garbage, QByteArray(junk, sizeof junk - 1)},
                                          {emptyFile, QByteArray()}, {cut, whole.left(5000)}}) {
            // Opened anew in each pass and closed at its end, so the bytes are on disk before any
            // run.
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        ASSERT_TRUE(QDir(dir.path()).mkdir("folder.VRO"));
    }
    struct Case
    {
        QStringList args;
        int code;
        // The expected start of the output. For load failures it stops after the colon, so the
        // wording of the reason that follows is left free.
        QString line;
    };
    // The exit codes tell the stages apart: 1 when the document cannot be loaded, 2 when it has
    // nothing to draw, 3 when the picture cannot be grabbed or saved. Most document cases run on
    // both renderers' paths or share one code, and all unwritten pictures use the same name, so
    // one check at the end covers them.
    const std::vector<Case> cases = {
        {{"--export-png-2d", path("gone.VRO"), path("gone.png")}, 1,
         "export-png-2d: failed to load " + path("gone.VRO") + ": "},
        {{"--export-png-2d", garbage, path("gone.png")}, 1, "export-png-2d: failed to load " + garbage + ": "},
        {{"--export-png-2d", emptyFile, path("gone.png"), "--rhi"}, 1,
         "export-png-2d: failed to load " + emptyFile + ": "},
        {{"--export-png-2d", cut, path("gone.png")}, 1, "export-png-2d: failed to load " + cut + ": "},
        {{"--export-png-2d", path("folder.VRO"), path("gone.png")}, 1,
         "export-png-2d: failed to load " + path("folder.VRO") + ": "},
        {{"--export-png-2d", kExample, missingFolder}, 3, "export-png-2d: failed to save " + missingFolder + "\n"},
        {{"--export-png-2d", kExample, missingFolder, "--rhi"}, 3,
         "export-png-2d: failed to save " + missingFolder + "\n"},
        {{"--proj-depth-debug", missingFolder}, 3, "proj-depth-debug: failed to save " + missingFolder + "\n"},
        // A document with content and an image of no width: nothing to grab.
        {{"--export-png-2d", kExample, path("gone.png"), "--size", "0x600"}, 3,
         "export-png-2d: framebuffer grab returned an empty image\n"},
        {{"--export-png-2d", kExample, path("gone.png"), "--size", "0x600", "--rhi"}, 3,
         "export-png-2d: framebuffer grab returned an empty image\n"},
        {{"--export-png-2d", nothing, path("gone.png")}, 2, "export-png-2d: scene is empty (no renderable content)\n"},
        {{"--export-png-2d", nothing, path("gone.png"), "--rhi"}, 2,
         "export-png-2d: scene is empty (no renderable content)\n"},
    };
    checkEachRun(cases, [](const Case &c, const RunResult &run) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(run.code, c.code) << run.err.toStdString();
        // Failures are reported on standard output, like successes, so the error stream serves
        // just as a message when the code is wrong.
        EXPECT_TRUE(run.out.startsWith(c.line)) << run.out.toStdString();
        EXPECT_EQ(run.out.count(QLatin1Char('\n')), 1) << "one line per failure";
    });
    EXPECT_FALSE(QFileInfo::exists(path("no")));
    // No failed run may leave a picture behind, not even an empty file.
    EXPECT_FALSE(QFileInfo::exists(path("gone.png")));
}
