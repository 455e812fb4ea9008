// Script hooks of the window: sheet exports with their errors and
// resolution limits, library placement by id, text editing, captures and
// bringing objects into view in 2D and 3D.
#include "app/FramelessTitleBar.h"
#include "app/MainWindow.h"
#include "app/UnifiedViewport.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "library/CloudCatalogSource.h"
#include "library/GlobalLibrarySource.h"
#include "ops/DrawingOps.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "render2d/providers/TextViewProvider.h"
#include "scene/data/drawing/TextObject.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DSource.h"

#include "RegisteredTypes.h"
#include "ShownMainWindow.h"
#include "tests/ops/OpsTestSupport.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QEventLoop>
#include <QTimer>

using namespace VRO;
using namespace VRO::testing;

namespace {

// Adds paper sheets to a shown main window and tells which sheet its paper canvas is displaying,
// so tests can export sheets and then check what the user would see.
struct Window : ShownMainWindow
{
    PaperProperties *addSheet(const QString &name, double widthMm, double heightMm)
    {
        auto *sheet = doc->addObject<PaperProperties>();
        sheet->setLabel(name);
        // A custom size lets each test choose a page of a few centimetres, which keeps the
        // exported images small.
        sheet->setPaperSize(PaperProperties::Custom);
        sheet->setCustomSize(widthMm, heightMm);
        return sheet;
    }
    PaperProperties *shownSheet() const
    {
        // The canvas may hold no content, and its link may lead to nothing or to another type;
        // each of these gives null.
        GeneralSceneDescription *shown = window.viewFrames().paperCanvas()->contentContainer;
        return shown ? qobject_cast<PaperProperties *>(shown->paperSetupLink().linkedObject()) : nullptr;
    }
};

// Pixel widths of the images a PDF embeds.
QList<int> embeddedImageWidths(const QString &path)
{
    // A file that cannot be opened gives an empty list, which callers notice because they ask for
    // exactly one width.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Latin-1 turns each byte into one character, so binary data between the dictionaries cannot
    // upset the decoding.
    const QString text = QString::fromLatin1(file.readAll());
    QList<int> widths;
    // Stopping at the first > keeps the match inside one dictionary, and the width must follow the
    // subtype in it. For example, "/Subtype /Image /Width 236" gives 236.
    static const QRegularExpression image(QStringLiteral("/Subtype\\s*/Image[^>]*/Width\\s+(\\d+)"));
    for (auto it = image.globalMatch(text); it.hasNext();)
        widths << it.next().captured(1).toInt();
    return widths;
}

// The bad id stands between two good ones: the third file shows that the run went on after the
// failure, and the second that nothing was written for it.
TEST(ScriptHooks, AWrongSheetIdFailsItsJobOnlyAndTheShownSheetReturns)
{
    Window w;
    QTemporaryDir dir;
    PaperProperties *first = w.addSheet(QStringLiteral("One"), 40, 20);
    PaperProperties *third = w.addSheet(QStringLiteral("Three"), 40, 20);
    // This sheet is in none of the jobs, so seeing it again at the end means the export put the
    // earlier view back.
    PaperProperties *shown = w.addSheet(QStringLiteral("Shown"), 40, 20);
    w.window.showPaperSheet(shown);
    ASSERT_EQ(w.shownSheet(), shown);

    const UniqueId missing;  // a fresh id no object has
    const QList<QPair<UniqueId, QString>> jobs{{first->id(), dir.filePath(QStringLiteral("1.pdf"))},
                                               {missing, dir.filePath(QStringLiteral("2.pdf"))},
                                               {third->id(), dir.filePath(QStringLiteral("3.pdf"))}};
    // The call returns an error text for the whole run, even though two of its three jobs
    // succeeded.
    EXPECT_EQ(w.window.scriptExportSheetsPdf(jobs, 96), QStringLiteral("sheet not found: ") + missing.toString());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("1.pdf"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("2.pdf"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("3.pdf"))));
    EXPECT_EQ(w.shownSheet(), shown);
}

// Only the empty list has a fixed message here; for the path that cannot be written, any text that
// is not empty will do.
TEST(ScriptHooks, RefusalsNameTheirCause)
{
    Window w;
    EXPECT_EQ(w.window.scriptExportSheetsPdf({}, 150), QStringLiteral("no sheets to export"));
    QTemporaryDir dir;
    PaperProperties *sheet = w.addSheet(QStringLiteral("One"), 40, 20);
    // A folder that does not exist cannot take the file.
    const QString unwritable = dir.filePath(QStringLiteral("missing/out.pdf"));
    EXPECT_FALSE(w.window.scriptExportSheetsPdf({{sheet->id(), unwritable}}, 150).isEmpty());
    EXPECT_FALSE(QFile::exists(unwritable));
}

// Compares image widths instead of whole files. On the 20 mm page, 72 dots per inch come to about
// 57 pixels, 300 to about 236 and 2400 to about 1890, so the three are easy to tell apart.
TEST(ScriptHooks, ResolutionIsHeldBetween72And2400)
{
    // Each request writes the same page as the resolution it is held to.
    struct Case
    {
        int requested;
        int heldTo;
    };
    const Case cases[] = {{30, 72}, {5000, 2400}};
    Window w;
    QTemporaryDir dir;
    PaperProperties *sheet = w.addSheet(QStringLiteral("Small"), 20, 10);
    // The file is named after the resolution, so each request writes its own file; an export that
    // succeeds returns an empty text.
    auto widthAt = [&](int dpi) {
        const QString path = dir.filePath(QStringLiteral("%1.pdf").arg(dpi));
        EXPECT_EQ(w.window.scriptExportSheetsPdf({{sheet->id(), path}}, dpi), QString());
        return embeddedImageWidths(path);
    };
    // A width from well inside the limits. Without it, an export that ignored the resolution
    // altogether would pass the comparisons below.
    const QList<int> middle = widthAt(300);
    ASSERT_EQ(middle.size(), 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.requested);
        const QList<int> held = widthAt(c.heldTo);
        ASSERT_EQ(held.size(), 1);
        EXPECT_EQ(widthAt(c.requested), held);
        EXPECT_NE(held, middle);
    }
}

// Sizes are taken from the visible rectangle, so the test does not depend on how large the window
// happens to be.
TEST(ScriptHooks, RevealPansWhenThereIsRoomAndZoomsOutOtherwise)
{
    Window w;
    Canvas2DView *view = w.window.viewFrames().designCanvas();
    ASSERT_NE(view, nullptr);
    view->camera.center = QPointF(0, 0);
    view->camera.zoom = 0.1;
    const QRectF visible = view->camera.visibleWorldRect();
    // Starts 0.3 of the view's width right of the centre, where half a width is the edge; it is
    // small enough to fit at the present zoom, so moving the centre is enough.
    auto *small = Ops::drawLine(w.doc, visible.center() + QPointF(visible.width() * 0.3, 0),
                                visible.center() + QPointF(visible.width() * 0.3 + 100, 100));
    // Six view widths long, so no pan can show it and the zoom has to fall to about a sixth or
    // less.
    auto *large = Ops::drawLine(w.doc, QPointF(-visible.width() * 3, 0), QPointF(visible.width() * 3, 50));
    // Lets work queued by the drawing run first, so that the next turn shows the effect of the
    // reveal.
    QCoreApplication::processEvents();

    w.window.revealObjects({small->id()});
    EXPECT_DOUBLE_EQ(view->camera.zoom, 0.1) << "deferred to the next turn";
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(view->camera.zoom, 0.1) << "room to spare: pan only";
    EXPECT_NEAR(view->camera.center.x(), small->worldBounds().center().x(), 1e-6);
    EXPECT_NEAR(view->camera.center.y(), small->worldBounds().center().y(), 1e-6);

    // The second id belongs to no object and must not disturb the framing of the first.
    w.window.revealObjects({large->id(), UniqueId()});
    QCoreApplication::processEvents();
    EXPECT_LT(view->camera.zoom, 0.1);
    const QRectF shown = view->camera.visibleWorldRect();
    EXPECT_TRUE(shown.contains(large->worldBounds()));
    // Together with the check above, the shown width must lie between 1 and 1.5 times the width of
    // the line.
    EXPECT_LT(shown.width(), large->worldBounds().width() * 1.5) << "framed, not zoomed out without end";

    // Gone before the task runs: nothing moves.
    const QPointF centre = view->camera.center;
    const double zoom = view->camera.zoom;
    // The id is still good when the call is made and stale when the queued task looks for it, one
    // turn later.
    w.window.revealObjects({small->id()});
    w.doc->removeObjects({small->id()});
    QCoreApplication::processEvents();
    EXPECT_EQ(view->camera.center, centre);
    EXPECT_DOUBLE_EQ(view->camera.zoom, zoom);
}

// A source with two kinds of item: "symbol" draws a line, and other ids make a fixture. Both
// imports report success, so the window itself has to tell whether a fixture came of it.
class FixtureSource : public GlobalLibrarySource
{
public:
    QString sourceId() const override { return QStringLiteral("catalogue"); }
    bool importItem(const QString &itemId, Document *document) override
    {
        // The drop point is not an argument; it is read from the placeAt member when the import
        // runs.
        const QPointF at = placeAt;
        if (itemId == QLatin1String("symbol"))
            return Ops::drawLine(document, at, at + QPointF(10, 0)) != nullptr;
        return makeFixture(document, {at.x(), at.y(), 0}) != nullptr;
    }
};

// The "symbol" case is the telling one: its import succeeds and adds an object, yet the returned
// id must be null because that object is a line.
TEST(ScriptHooks, PlacingReturnsTheFixtureOnly)
{
    Window w;
    w.window.sidePanels().library()->addLibrarySource(std::make_shared<FixtureSource>());
    struct Case
    {
        const char *source;
        const char *item;
        bool fixture;
    };
    const Case cases[] = {
        {"catalogue", "spot", true},
        {"catalogue", "symbol", false},
        {"unknown", "spot", false},
        {"catalogue", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        const UniqueId id = w.window.scriptPlaceLibraryItem(QString::fromLatin1(c.source),
                                                            QString::fromLatin1(c.item), QPointF(100, 200));
        EXPECT_EQ(!id.isNull(), c.fixture);
        if (c.fixture) {
            // The id must lead to the fixture in the document, not just be some id that is not
            // null.
            EXPECT_NE(dynamic_cast<LightingDevice *>(w.doc->objectById(id)), nullptr);
        }
    }
}

// Each call is checked twice: straight after it, when nothing may have started, and again once the
// event loop has turned.
TEST(ScriptHooks, TextEditingStartsOnTheNextTurnAndOnlyOnText)
{
    Window w;
    Canvas2DView *view = w.window.activeCanvas();
    ASSERT_NE(view, nullptr);
    int started = 0;
    QObject::connect(view, &Canvas2DView::textEditingStarted, view, [&] { ++started; });
    TextObject *label = Ops::drawText(w.doc, QRectF(0, 0, 400, 100), QStringLiteral("Hello"));
    auto *line = Ops::drawLine(w.doc, QPointF(0, 0), QPointF(100, 0));
    QCoreApplication::processEvents();

    struct Case
    {
        const char *what;
        UniqueId id;
        // A running total, so the order of the cases matters: the text comes last and is the only
        // one to raise the count.
        int started; // total afterwards
    };
    const Case cases[] = {
        {"an id no object has", UniqueId(), 0},
        {"a line", line->id(), 0},
        {"a text", label->id(), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int before = started;
        w.window.scriptEditText(c.id);
        EXPECT_EQ(started, before) << "deferred to the next turn";
        QCoreApplication::processEvents();
        EXPECT_EQ(started, c.started);
    }
}

// Closes the window while two of its tasks are still queued. The event loop does not turn between
// the calls and the reset, so the tasks cannot have run earlier.
TEST(ScriptHooks, DeferredTasksOfAClosedWindowDoNothing)
{
    // Held by pointer instead of the usual fixture, because the window has to be destroyed in the
    // middle of the test.
    auto window = std::make_unique<MainWindow>();
    Document *doc = window->document();
    ASSERT_NE(doc, nullptr);
    auto *line = Ops::drawLine(doc, QPointF(0, 0), QPointF(100, 0));
    // Copied while the line still exists; the line and its document are not touched again after
    // the reset.
    const UniqueId id = line->id();
    window->scriptEditText(id);
    window->revealObjects({id});
    // Queued after the window's tasks: once it has run, so have they, on a
    // window that is gone (a use of it would stop the sanitised run here).
    bool drained = false;
    // The receiver is the application, which outlives the window, so this call is not dropped
    // along with it. Qt delivers events posted to one thread in order when their priority is
    // equal.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&drained] { drained = true; }, Qt::QueuedConnection);
    window.reset();
    EXPECT_TRUE(VRO::test::waitUntil([&] { return drained; }, 5000));
}

TEST(ScriptHooks, DesignImagesComeFromTheSourceCanvas)
{
    Window w;
    auto *line = Ops::drawLine(w.doc, QPointF(0, 500), QPointF(1000, 500));
    // A thick, opaque black line stands out clearly from the white background the captures ask
    // for.
    line->appearance().strokeWidth.setValue(20.0);
    line->appearance().strokeColor.setValue(int(0xff000000u));
    QCoreApplication::processEvents();
    auto darkPixels = [](const QImage &image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 200 ? 1 : 0;
        // The limit of 200 also counts softened edge pixels: white has grey value 255, black 0,
        // and an even mix of them about 128.
        return dark;
    };
    struct Case
    {
        const char *what;
        QRectF rect;
        QSize size;
        bool null;
        bool drawn;
    };
    // The first rectangle maps ten units to a pixel both ways, 1200 / 120 and 1000 / 100, so the
    // line should run along the middle row from about column 10 to column 110.
    const Case cases[] = {
        {"around the line", QRectF(-100, 0, 1200, 1000), QSize(120, 100), false, true},
        {"far from it", QRectF(50000, 50000, 1000, 1000), QSize(64, 64), false, false},
        {"an empty rectangle", QRectF(0, 0, 0, 100), QSize(64, 64), true, false},
        {"an empty size", QRectF(0, 0, 100, 100), QSize(0, 64), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = w.window.captureDesignImage(c.rect, c.size, Qt::white);
        EXPECT_EQ(image.isNull(), c.null);
        // A null image has neither a size nor pixels to compare.
        if (c.null)
            continue;
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(darkPixels(image) > 0, c.drawn);
    }
    // Without sheet viewports the source canvas goes back to following nothing.
    EXPECT_EQ(w.window.viewportSourceCanvas()->document, nullptr);
}

// The view used for captures has to be apart from the one the user works in, or a capture could
// disturb what is on screen.
TEST(ScriptHooks, TheCaptureViewIsTheHiddenViewOfTheCaptureSourceAndFakesNothing)
{
    Window w;
    // Asked for first and checked against its source afterwards, so the test holds even if the
    // source comes into being on demand.
    Viewport3D *view = w.window.captureViewport3D();
    ASSERT_NE(w.window.viewportSource3D(), nullptr);
    EXPECT_EQ(view, w.window.viewportSource3D()->view());
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view, w.window.viewFrames().primary3D());
    EXPECT_FALSE(view->isVisible());
    // Nothing is baked: no image rather than an invented one.
    Viewport3D::HeadlessPose pose;
    pose.dist = 1000.0;
    EXPECT_TRUE(view->grabHeadless(QSize(64, 64), &pose).isNull());
    // Without a pose the grab has to behave the same: a null image, no crash.
    EXPECT_TRUE(view->grabHeadless(QSize(64, 64), nullptr).isNull());
}

// Compares pointers, so a second menu bar or set of snap controls that merely looked alike would
// fail. The checks for null come first, since two null pointers would also be equal.
TEST(ScriptHooks, MenuBarAndSnapControlsAreTheWindowsOwn)
{
    Window w;
    ASSERT_NE(w.window.windowChrome().titleBar(), nullptr);
    EXPECT_NE(w.window.appMenuBar(), nullptr);
    EXPECT_EQ(w.window.appMenuBar(), w.window.windowChrome().titleBar()->windowMenuBar());
    ASSERT_NE(w.window.sidePanels().documentControls(), nullptr);
    EXPECT_NE(w.window.snapControls(), nullptr);
    EXPECT_EQ(w.window.snapControls(), w.window.sidePanels().documentControls()->snapControls());
}

// Each case sets the camera far from the object, reveals it and reads the camera back. The target
// must become the object's centre, and the distance may grow but not shrink, while both angles
// stay as they were.
TEST(ScriptHooks, RevealInA3DFrameCentresAndNeverMovesCloser)
{
    Window w;
    UnifiedViewport *frame = w.window.viewFrames().primaryFrame();
    ASSERT_NE(frame, nullptr);
    // The frame must be in 3D before the reveal, as the test expects the 3D camera to move and the
    // 2D canvas to stay.
    frame->showMode3D(false);
    ASSERT_EQ(frame->mode(), UnifiedViewport::View3D);
    Viewport3D *view3D = frame->viewport3D();
    ASSERT_NE(view3D, nullptr);
    Canvas2DView *canvas = w.window.viewFrames().designCanvas();
    auto *wide = Ops::drawLine(w.doc, QPointF(0, 0), QPointF(1000, 500));
    auto *tiny = Ops::drawLine(w.doc, QPointF(10, 10), QPointF(10.6, 10));
    QCoreApplication::processEvents();
    // 2.4 times the radius, which is half the diagonal: the diagonal is about 1118, the radius 559
    // and the distance about 1342.
    const double wideWanted = 2.4 * 0.5 * std::hypot(1000.0, 500.0);

    struct Case
    {
        const char *what;
        DocumentObject *object;
        double distanceBefore;
        double distanceAfter;
        glm::dvec3 target;
    };
    // A start at 100 has to back off to about 1342, while 1e6 is already farther and stays. The
    // tiny line has a radius of 0.3, which counts as 1, so it asks for 2.4 and ends at the least
    // distance.
    const Case cases[] = {
        {"too close: moves back to fit", wide, 100.0, wideWanted, {500, 250, 0}},
        {"far enough: stays where it is", wide, 1e6, 1e6, {500, 250, 0}},
        // 2.4 is nearer than the view lets a camera come.
        {"a radius below 1 wants 2.4, held at the least distance", tiny, 1.0, CameraRig::kMinDistance,
         {10.3, 10, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        view3D->applyDocCamera(30.0, -20.0, c.distanceBefore, {-5000, -5000, 0}, false);
        const QPointF centre2D = canvas->camera.center;
        const double zoom2D = canvas->camera.zoom;
        w.window.revealObjects({c.object->id()});
        QCoreApplication::processEvents();
        double yaw = 0, pitch = 0, distance = 0;
        glm::dvec3 target(0.0);
        // Starts as true, so the false expected below can only have been written by cameraState().
        bool orthographic = true;
        ASSERT_TRUE(view3D->cameraState(yaw, pitch, distance, target, orthographic));
        // The tolerance is a thousandth of the expected distance, because the cases range from the
        // least distance up to a million.
        EXPECT_NEAR(distance, c.distanceAfter, 1e-3 * c.distanceAfter);
        EXPECT_NEAR(target.x, c.target.x, 1e-3);
        EXPECT_NEAR(target.y, c.target.y, 1e-3);
        EXPECT_NEAR(target.z, c.target.z, 1e-3);
        EXPECT_DOUBLE_EQ(yaw, 30.0);
        EXPECT_DOUBLE_EQ(pitch, -20.0);
        EXPECT_FALSE(orthographic);
        EXPECT_EQ(canvas->camera.center, centre2D) << "the hidden 2D view stays put";
        EXPECT_DOUBLE_EQ(canvas->camera.zoom, zoom2D);
    }
}

// A catalogue whose items arrive only after a download that may fail.
class RemoteSource : public CloudCatalogSource
{
public:
    QString sourceId() const override { return QStringLiteral("remote"); }
    QStringList folders() const override { return {}; }
    QList<LibraryItem> items(const QString &) const override { return {}; }
    bool importItem(const QString &, Document *document) override
    {
        // Counts the attempts to place, which lets the test show that a failed download never gets
        // as far as an import.
        ++placements;
        return makeFixture(document, {placeAt.x(), placeAt.y(), 0}) != nullptr;
    }
    // Anything not on the remote list counts as local, so "near" needs no entry of its own.
    bool isItemLocal(const QString &itemId) const override { return !remote.contains(itemId); }
    // Answered on a later turn, as a network reply is; the caller waits.
    bool ensureLocalNow(const QString &itemId) override
    {
        ++fetches;
        // The nested loop keeps the caller waiting while other events go on being handled. The
        // lambda may use the locals by reference, because exec() returns only after quit().
        QEventLoop wait;
        bool ok = false;
        QTimer::singleShot(0, &wait, [&] {
            // A success takes the item off the remote list, so isItemLocal() is true from then on;
            // a failed item stays remote and would be fetched again.
            ok = !failing.contains(itemId);
            if (ok)
                remote.removeAll(itemId);
            wait.quit();
        });
        wait.exec();
        return ok;
    }
    QStringList remote{QStringLiteral("far"), QStringLiteral("broken")};
    QStringList failing{QStringLiteral("broken")};
    int placements = 0;
    int fetches = 0;
};

TEST(ScriptHooks, PlacingWaitsForADownloadAndPlacesNothingWhenItFails)
{
    Window w;
    // Shared with the library panel, so the test can read the counters after each call.
    auto source = std::make_shared<RemoteSource>();
    w.window.sidePanels().library()->addLibrarySource(source);
    struct Case
    {
        const char *item;
        bool placed;
        int fetches; // total afterwards
    };
    // The order matters, as the fetch counts are totals: "broken" makes the first, "far" the
    // second, and the repeat of "far" and the local "near" add none.
    const Case cases[] = {
        {"broken", false, 1},
        {"far", true, 2},
        {"far", true, 2}, // local now: no second download
        {"near", true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        const int placementsBefore = source->placements;
        const UniqueId id = w.window.scriptPlaceLibraryItem(QStringLiteral("remote"), QString::fromLatin1(c.item),
                                                            QPointF(0, 0));
        EXPECT_EQ(!id.isNull(), c.placed);
        EXPECT_EQ(source->placements - placementsBefore, c.placed ? 1 : 0);
        EXPECT_EQ(source->fetches, c.fetches);
    }
}

// Every case has to be refused without a trace: no object, no undo step, and no change to whether
// a transaction is open.
TEST(ScriptHooks, DocumentAssetsPlaceOnlyFromAFixtureArchive)
{
    Window w;
    w.doc->openTransaction(QStringLiteral("Setup"));
    auto *plain = w.doc->addObject<Asset>();
    auto *missing = w.doc->addObject<Asset>();
    // Gives the asset an archive id that nothing in the document answers to, while the plain asset
    // has none set.
    dynamic_cast<AttributeString *>(missing->attributeByName(QStringLiteral("GdtfArchiveId")))
        ->setValue(QStringLiteral("no-such-archive"));
    auto *line = Ops::drawLine(w.doc, QPointF(0, 0), QPointF(10, 0));
    w.doc->commitTransaction();
    struct Case
    {
        const char *what;
        QString item;
        bool scriptTransaction;
    };
    const Case cases[] = {
        {"an asset without an archive", plain->id().toString(), false},
        {"an archive the document lacks", missing->id().toString(), false},
        {"the same inside a script's transaction", missing->id().toString(), true},
        {"an object that is no asset", line->id().toString(), false},
        {"an id of nothing", UniqueId().toString(), false},
        {"not an id", QStringLiteral("nonsense"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Opened before the counts are taken, so the comparison covers only what the placing call
        // does.
        if (c.scriptTransaction)
            w.doc->openTransaction(QStringLiteral("Script"));
        const size_t objectsBefore = w.doc->objects().size();
        const QStringList stepsBefore = w.doc->undoStackNames();
        EXPECT_TRUE(w.window.scriptPlaceLibraryItem(QStringLiteral("document"), c.item, QPointF(5, 5)).isNull());
        EXPECT_EQ(w.doc->objects().size(), objectsBefore);
        EXPECT_EQ(w.doc->undoStackNames(), stepsBefore);
        // Checked both ways: a refusal must not close the script's transaction, nor leave one of
        // its own open when there was none.
        EXPECT_EQ(w.doc->hasActiveTransaction(), c.scriptTransaction) << "a script's transaction stays its own";
        // Closes what the case opened, so that the next case starts without a transaction.
        if (c.scriptTransaction)
            w.doc->commitTransaction();
    }
}

} // namespace

TEST(ScriptHooks, WaitingUntilIdleRunsWhatIsPending)
{
    Window w;
    bool ran = false;
    // A timer of zero fires only when the event loop turns, and nothing else here turns it, so the
    // flag shows that the wait itself handled the pending event.
    QTimer::singleShot(0, &w.window, [&ran] { ran = true; });
    w.window.scriptWaitIdle();
    EXPECT_TRUE(ran);
}
