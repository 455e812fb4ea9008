// The interaction bench in the built Tarnwick: it prints one status line,
// sends the input the line describes to its own canvas, reports the times
// and what the input changed, and quits. Its report is checked against the
// test document it never saves. The bench moves this X server's pointer
// where it sends each event (as xdotool would), so the suite has a server of
// its own.
#include "HeadlessRun.h"

#include "exchange/ExchangeTestSupport.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "storage/DocumentStore.h"
#include "storage/UserLibraryStore.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <future>
#include <memory>
#include <vector>

using namespace headlesstest;
using namespace VRO;

namespace {

// The captures are read by number in parseReady: 1 is the scenario, 2 the kind, 3 the pixel ratio,
// 4 to 7 the canvas rectangle, 8 and 9 the grab point, 10 and 11 the drop point, 12 the steps, 13
// the selection count. A group added in the middle shifts all that follow. The back reference \1
// demands that the window title repeats the scenario, and the anchors leave no room for extra
// words.
const QString kReady = QStringLiteral(
    R"(^PERF_INTERACT_READY status=READY scenario=(\S+) kind=(click|drag) winTitle=VRO PERF-INTERACT \1 )"
    R"(dpr=([0-9.]+) canvasLogical=(-?\d+),(-?\d+),(\d+),(\d+) grabLogical=(-?\d+),(-?\d+) )"
    R"(dropLogical=(-?\d+),(-?\d+) steps=(\d+) selCount=(\d+)$)");

// The parts of a READY line that the tests compare. The scenario and the pixel ratio are matched
// but not kept.
struct Status
{
    QString kind;
    QRect canvas;
    QPoint grab, drop;
    // Both counts start at -1 because 0 is a real answer: the place scenario reports 0 steps and 0
    // selected.
    int steps = -1;
    int selCount = -1;
};

// Gives nullopt unless the whole line fits kReady. A NOTREADY line never fits, so tests of refused
// scenarios compare the raw text instead.
std::optional<Status> parseReady(const QString &line)
{
    const QRegularExpressionMatch m = QRegularExpression(kReady).match(line);
    if (!m.hasMatch())
        return std::nullopt;
    Status s;
    s.kind = m.captured(2);
    s.canvas = QRect(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt());
    s.grab = QPoint(m.captured(8).toInt(), m.captured(9).toInt());
    s.drop = QPoint(m.captured(10).toInt(), m.captured(11).toInt());
    s.steps = m.captured(12).toInt();
    s.selCount = m.captured(13).toInt();
    return s;
}

// Keeps READY and NOTREADY lines alike, since both begin with this word. Tests check the size of
// the list before indexing it, which also catches a line printed twice.
QStringList statusLines(const QString &out)
{
    QStringList lines;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("PERF_INTERACT_READY ")))
            lines << line;
    return lines;
}

// What a saved document holds: its 2D objects by id at the centre of their
// bounds, and the union of those bounds.
struct Saved
{
    // Keyed by id, so the size of the map is the number of distinct 2D objects.
    QMap<UniqueId, QPointF> centres;
    QRectF bounds;
};

// Reads the file in this process, independently of the bench's own report. A file that does not
// open or load gives an empty Saved, so callers first assert that there is something in it;
// otherwise a failed load would look like an empty document.
Saved saved(const QString &file)
{
    Document doc(nullptr);
    DocumentStore store;
    Saved out;
    if (!store.open(file) || !store.load(&doc, false, true))
        return out;
    for (const auto &object : doc.objects()) {
        // Objects that are not SceneObject2D have no plan bounds to take and are passed over.
        if (auto *plan = dynamic_cast<SceneObject2D *>(object.get())) {
            out.centres.insert(plan->id(), plan->worldBounds().center());
            // The union starts from a null rectangle, which QRectF ignores, so the origin is not
            // drawn into the bounds.
            out.bounds |= plan->worldBounds();
        }
    }
    return out;
}

// Group 2 is the number of events and group 3 everything after the frame times. The times only
// need the right form, three decimals, as their values depend on the machine.
const QString kResult = QStringLiteral(
    R"(^PERF_INTERACT_RESULT scenario=(\S+) events=(\d+) event_ms_p50=\d+\.\d{3} event_ms_max=\d+\.\d{3} )"
    R"(frame_ms_p50=\d+\.\d{3} frame_ms_max=\d+\.\d{3} (.*)$)");

// The bench's report: how many events it sent and the words on what they
// changed ("moved=N offset=X,Y" or "placed=N at=X,Y") split into values.
struct Result
{
    // Stays -1 only in a Result that parseResult did not fill.
    int events = -1;
    QMap<QString, QString> changed;
};

// Takes the first line that fits kResult and ignores the rest of the output; nullopt means that no
// input was reported.
std::optional<Result> parseResult(const QString &out)
{
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = QRegularExpression(kResult).match(line);
        if (!m.hasMatch())
            continue;
        Result r;
        r.events = m.captured(2).toInt();
        // Each word is cut at its first equals sign: "moved=40 offset=9.0,5.5" becomes moved ->
        // "40" and offset -> "9.0,5.5". The comma pair stays one string for pointOf to split.
        for (const QString &word : m.captured(3).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            r.changed.insert(word.section(QLatin1Char('='), 0, 0), word.section(QLatin1Char('='), 1));
        return r;
    }
    return std::nullopt;
}

// Turns "9.0,5.5" into the point (9.0, 5.5). Text that is missing or no number reads as 0, so a
// report without the key gives (0, 0) and not an error.
QPointF pointOf(const QString &pair)
{
    return QPointF(pair.section(QLatin1Char(','), 0, 0).toDouble(), pair.section(QLatin1Char(','), 1, 1).toDouble());
}

// Each test gets its own folder and its own generated document, so nothing one test does to the
// files can reach another.
class PerfInteract : public ::testing::Test
{
protected:
    // Done once for the suite, before a test loads or saves a Document in this process.
    static void SetUpTestSuite() { registerDocumentTypes(); }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        doc = dir.filePath(QStringLiteral("leaves.VRO"));
        // Generating needs no real window, so this run alone is put on the offscreen platform. The
        // bench runs in the tests are started without that setting.
        const RunResult made = tarnwick({QStringLiteral("--perf-gen"), doc, QStringLiteral("--count"),
                                         QStringLiteral("200")},
                                        {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
        ASSERT_EQ(made.code, 0) << made.err.toStdString();
    }
    // Names of the plain files directly in the folder, sorted, so two listings can be compared as
    // they are.
    QStringList filesInDir() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir;
    QString doc;
};

} // namespace

TEST_F(PerfInteract, UsageErrorsEndBeforeAnyWindow)
{
    // Three ways to be incomplete: the document does not exist, --doc is followed by another
    // option instead of a path, and the scenario is left out.
    const QStringList cases[] = {
        {QStringLiteral("--perf-interact"), QStringLiteral("--doc"), dir.filePath(QStringLiteral("none.VRO")),
         QStringLiteral("--scenario"), QStringLiteral("place")},
        {QStringLiteral("--perf-interact"), QStringLiteral("--doc"), QStringLiteral("--scenario"),
         QStringLiteral("place")},
        {QStringLiteral("--perf-interact"), QStringLiteral("--doc"), doc},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const RunResult run = tarnwick(args);
        // 64 is the conventional exit code for a usage error (EX_USAGE).
        EXPECT_EQ(run.code, 64);
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("Usage: Tarnwick --perf-interact --doc <test.VRO> --scenario "
                                                      "<place|move-leaf|move-composite|drag-leaves|drag-mixed|"
                                                      "truss-drag>")))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("(the test document must exist -- create one with --perf-gen* )")));
        EXPECT_TRUE(statusLines(run.out).isEmpty());
    }
}

TEST_F(PerfInteract, AScenarioThatCannotBePreparedSaysWhyAndStillEndsWithZero)
{
    const QString broken = dir.filePath(QStringLiteral("broken.VRO"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a document");
    }
    // Listed after broken.VRO is written, so that file belongs to both listings.
    const QStringList before = filesInDir();
    struct Case
    {
        QString docPath;
        const char *scenario;
        QStringList extra;
        const char *reason;
    };
    // The capital in "Place" shows that scenario names are matched by case. The generated document
    // has neither a truss nor a composite, which gives the next two reasons, and a global fixture
    // source without an item gives the fourth.
    const Case cases[] = {
        {doc, "Place", {}, "unknown-scenario"},
        {doc, "truss-drag", {}, "no-truss"},
        {doc, "move-composite", {}, "no-composite"},
        {doc, "place", {QStringLiteral("--fixture-source"), QStringLiteral("global")}, "no-fixture-id"},
        // The open failure holds 8 seconds, whatever the hold option says.
        {broken, "move-leaf", {QStringLiteral("--hold-seconds"), QStringLiteral("600")}, "open-failed"},
    };
    // Each run sits out its hold with no input to send: they all hold side by side.
    std::vector<QStringList> args;
    // The extra options come last, so the broken document's run carries --hold-seconds twice,
    // first 5 and then 600.
    for (const Case &c : cases)
        args.push_back(QStringList{QStringLiteral("--perf-interact"), QStringLiteral("--doc"), c.docPath,
                                   QStringLiteral("--scenario"), QString::fromLatin1(c.scenario),
                                   QStringLiteral("--hold-seconds"), QStringLiteral("5")}
                       + c.extra);
    const std::vector<RunResult> runs = tarnwickEach(args, {}, args.size());
    // Results are paired with their cases by index, so args must be filled in the order of cases.
    for (size_t i = 0; i < runs.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.reason);
        const RunResult &run = runs[i];
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        const QStringList lines = statusLines(run.out);
        // Must stop the test here, because the next check indexes the first line.
        ASSERT_EQ(lines.size(), 1) << run.out.toStdString();
        // Compared whole, so a refused scenario may add nothing after its reason.
        EXPECT_EQ(lines[0], QStringLiteral("PERF_INTERACT_READY status=NOTREADY scenario=%1 reason=%2")
                                .arg(QString::fromLatin1(c.scenario), QString::fromLatin1(c.reason)));
        EXPECT_TRUE(run.out.contains(QStringLiteral("\nperf-interact: hold expired, exiting\n"))) << run.out.toStdString();
        EXPECT_FALSE(parseResult(run.out)) << "no input without a scenario";
    }
    EXPECT_EQ(filesInDir(), before) << "the bench writes no file";
}

TEST_F(PerfInteract, EachScenarioSelectsItsKindOfObjectsAndSaysHowMany)
{
    // The rig holds the trusses, composites and leaves that the plain generated document of SetUp
    // lacks in part, so one file serves five scenarios.
    const QString rig = dir.filePath(QStringLiteral("rig.VRO"));
    const RunResult made = tarnwick({QStringLiteral("--perf-gen-rig"), rig, QStringLiteral("--count"),
                                     QStringLiteral("30"), QStringLiteral("--fixtures"), QStringLiteral("1"),
                                     QStringLiteral("--gdtf-dir"), vro_test::gdtfFixtures()},
                                    {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const QString empty = dir.filePath(QStringLiteral("empty.VRO"));
    {
        // The block closes the store before another process opens the file.
        Document document(nullptr);
        DocumentStore store;
        ASSERT_TRUE(store.create(empty) && store.save(&document));
    }
    // Starts a run on its own thread and returns at once with a future. The path is captured by
    // value, as the thread may outlive the call; the scenario pointer may be copied because the
    // callers pass literals.
    const auto run = [](const QString &docPath, const char *scenario) {
        return std::async(std::launch::async, [docPath, scenario] {
            return tarnwick({QStringLiteral("--perf-interact"), QStringLiteral("--doc"), docPath,
                             QStringLiteral("--scenario"), QString::fromLatin1(scenario),
                             QStringLiteral("--hold-seconds"), QStringLiteral("5")});
        });
    };
    // All six are started before the first get(), so they overlap instead of adding up their
    // times. If an assertion leaves the test early, the futures' destructors still wait for their
    // runs, and only then does the fixture remove the folder.
    auto truss = run(rig, "truss-drag");
    auto composite = run(rig, "move-composite");
    auto leaves = run(rig, "drag-leaves");
    auto mixed = run(rig, "drag-mixed");
    auto leaf = run(rig, "move-leaf");
    auto nothing = run(empty, "drag-mixed");
    // The status line, once the input it announces moved exactly the
    // objects it selected.
    const auto status = [](const RunResult &r) {
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        const QStringList lines = statusLines(r.out);
        EXPECT_EQ(lines.size(), 1) << r.out.toStdString();
        const std::optional<Status> s = lines.isEmpty() ? std::nullopt : parseReady(lines[0]);
        const std::optional<Result> result = parseResult(r.out);
        EXPECT_TRUE(s && result) << r.out.toStdString();
        if (s && result) {
            EXPECT_EQ(result->changed.value(QStringLiteral("moved")).toInt(), s->selCount) << r.out.toStdString();
        }
        return s;
    };
    // Goes through pointers because a future cannot be copied, and get() may be called only once
    // on each.
    for (auto *one : {&truss, &composite, &leaf}) {
        const std::optional<Status> s = status(one->get());
        ASSERT_TRUE(s);
        EXPECT_EQ(s->kind, QStringLiteral("drag"));
        EXPECT_EQ(s->selCount, 1);
        EXPECT_EQ(s->drop - s->grab, QPoint(180, 110));
    }
    // Both runs read the same rig, so their counts can be compared: if drag-leaves selects 12,
    // drag-mixed must select 13.
    const std::optional<Status> leafOnly = status(leaves.get());
    const std::optional<Status> withComposite = status(mixed.get());
    ASSERT_TRUE(leafOnly && withComposite);
    EXPECT_GT(leafOnly->selCount, 1);
    // 40 is the most leaves a drag selects here; the larger document in the next test reaches it
    // exactly.
    EXPECT_LE(leafOnly->selCount, 40);
    EXPECT_EQ(withComposite->selCount, leafOnly->selCount + 1) << "the first composite joins the leaves";
    const RunResult none = nothing.get();
    // Comparing with a list of one also proves that no second status line was printed.
    EXPECT_EQ(statusLines(none.out),
              QStringList{QStringLiteral("PERF_INTERACT_READY status=NOTREADY scenario=drag-mixed reason=no-leaf-objects")});
}

TEST_F(PerfInteract, TheDragMovesExactlyTheSelectionByTheLinesDistanceAndQuits)
{
    // Read before the run, for the byte comparison at the end.
    const QByteArray bytes = contents(doc);
    const QMap<UniqueId, QPointF> before = saved(doc).centres;
    // With more than 100 objects and 40 selected, a report of 40 moved cannot come from moving the
    // whole document.
    ASSERT_GT(before.size(), 100);
    // The hold is far longer than the drag takes, so a quick end without the expiry message shows
    // that the finished input ended the run.
    const RunResult run = tarnwick({QStringLiteral("--perf-interact"), QStringLiteral("--doc"), doc,
                                    QStringLiteral("--scenario"), QStringLiteral("drag-leaves"),
                                    QStringLiteral("--hold-seconds"), QStringLiteral("600")});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("hold expired"))) << "the bench quits once its input is done";
    const QStringList lines = statusLines(run.out);
    ASSERT_EQ(lines.size(), 1) << run.out.toStdString();
    const std::optional<Status> status = parseReady(lines[0]);
    ASSERT_TRUE(status) << lines[0].toStdString();
    EXPECT_EQ(status->steps, 24);
    EXPECT_EQ(status->selCount, 40);
    EXPECT_TRUE(status->canvas.contains(status->grab));
    EXPECT_EQ(status->drop - status->grab, QPoint(180, 110));

    const std::optional<Result> result = parseResult(run.out);
    ASSERT_TRUE(result) << run.out.toStdString();
    // With 24 steps this is 1 + 1 + 24 + 1 = 27 events.
    EXPECT_EQ(result->events, 1 + 1 + status->steps + 1) << "hover, press, the steps, release";
    EXPECT_EQ(result->changed.value(QStringLiteral("moved")).toInt(), status->selCount) << "exactly the selection moved";
    // 180 by 110 pixels at the bench's zoom, in the line's direction.
    const QPointF offset = pointOf(result->changed.value(QStringLiteral("offset")));
    EXPECT_GT(offset.x(), 0);
    EXPECT_GT(offset.y(), 0);
    // The zoom scales both axes alike and cancels in the quotient, so the test need not know it.
    // 180 / 110 is about 1.636, and anything from about 1.586 to 1.686 passes.
    EXPECT_NEAR(offset.x() / offset.y(), 180.0 / 110.0, 0.05);
    EXPECT_EQ(contents(doc), bytes) << "the test document is never saved";
}

TEST_F(PerfInteract, TheClickPlacesTheArmedFixtureAtTheCanvasCentreAndQuits)
{
    QTemporaryDir data;
    // Moves the user library into a temporary folder. Both runs need the same environment, or the
    // bench would look for the fixture in another library.
    const QMap<QString, QString> env{{QStringLiteral("XDG_DATA_HOME"), data.path()}};
    // A run that opens the user library makes it; the fixture goes in.
    tarnwick({QStringLiteral("--alt-dup-3d-perf"), QStringLiteral("no-such-item")}, env);
    // Searches all subfolders, so the test does not depend on where below the data folder the
    // library is put.
    QDirIterator it(data.path(), {QStringLiteral("*.db")}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(it.hasNext());
    QString fixture;
    {
        UserLibraryStore store;
        ASSERT_TRUE(store.open(it.next()));
        const GdtfLibraryImporter::Result imported =
            GdtfLibraryImporter::importToLibrary(vro_test::gdtfFixture("head.gdtf"), &store, nullptr);
        ASSERT_TRUE(imported.ok) << imported.error.toStdString();
        // The id given by the import is what --fixture-item later names.
        fixture = imported.assetId;
    }
    const QByteArray bytes = contents(doc);
    const Saved before = saved(doc);
    const QRectF content = before.bounds;
    // Width and height must both be positive, since the tolerances at the end are fractions of
    // them.
    ASSERT_FALSE(content.isEmpty());

    const RunResult run = tarnwick({QStringLiteral("--perf-interact"), QStringLiteral("--doc"), doc,
                                    QStringLiteral("--scenario"), QStringLiteral("place"),
                                    QStringLiteral("--fixture-source"), QStringLiteral("global"),
                                    QStringLiteral("--fixture-item"), fixture, QStringLiteral("--hold-seconds"),
                                    QStringLiteral("600")},
                                   env);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("hold expired")));
    const QStringList lines = statusLines(run.out);
    ASSERT_EQ(lines.size(), 1) << run.out.toStdString();
    const std::optional<Status> status = parseReady(lines[0]);
    ASSERT_TRUE(status) << lines[0].toStdString();
    EXPECT_EQ(status->kind, QStringLiteral("click"));
    // A click has no travel, so both points of the line are the same.
    EXPECT_EQ(status->grab, status->drop);
    EXPECT_EQ(std::vector<int>({status->steps, status->selCount}), std::vector<int>({0, 0}));
    // The canvas origin is added because the grab point is given in the same coordinates as the
    // canvas rectangle. A canvas at 100 and 800 wide has its centre at 500; two pixels of slack in
    // all cover rounding.
    const QPoint centre = status->canvas.topLeft() + QPoint(status->canvas.width() / 2, status->canvas.height() / 2);
    EXPECT_LE((status->grab - centre).manhattanLength(), 2);

    const std::optional<Result> result = parseResult(run.out);
    ASSERT_TRUE(result) << run.out.toStdString();
    EXPECT_EQ(result->events, 4) << "two hovers, press, release";
    EXPECT_EQ(result->changed.value(QStringLiteral("placed")), QStringLiteral("1"));
    // The framed content's centre lies under the canvas centre.
    const QPointF at = pointOf(result->changed.value(QStringLiteral("at")));
    // The slack is a twentieth of the content's size on each axis: content 1000 wide allows 50 to
    // either side.
    EXPECT_NEAR(at.x(), content.center().x(), 0.05 * content.width()) << at.x() << "," << at.y();
    EXPECT_NEAR(at.y(), content.center().y(), 0.05 * content.height()) << at.x() << "," << at.y();
    EXPECT_EQ(contents(doc), bytes) << "the test document is never saved";
}
