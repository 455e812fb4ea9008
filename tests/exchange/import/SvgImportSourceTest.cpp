// The SVG import source: what its scan reports and refuses, the notes and
// summary of its apply, and Debian's librsvg test files run through it.
#include "ImportTestSupport.h"
#include "../SvgHostileDocuments.h"
#include "../../support/OpenWatch.h"
#include "../../support/WaitUntil.h"

#include "exchange/import/ImportSources.h"
#include "exchange/svg/SvgImporter.h"
#include "exchange/svg/SvgParser.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VRO;
using VRO::test::writeFile;

namespace {

// Wraps a body in a root element of 100 by 100. The xlink prefix is declared here, so bodies can
// use `xlink:href` and remain well-formed XML. Some tests cut the result at a byte position, so
// changing the length of the root tag moves where those cuts fall.
QByteArray svg(const QByteArray &body)
{
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='100' "
           "height='100'>"
           + body + "</svg>";
}

// Holds one scanned file together with everything a later `apply` needs. `context` points at the
// `document` member, so the object has to stay where it was built. No asset store is set: these
// tests run the SVG import without one.
struct Scanned
{
    QTemporaryDir dir;
    Document document;
    ImportContext context;
    SvgImportSource importer;
    ImportReport report;

    // The scan already happens in the constructor, after the document types are registered.
    // Callers check `report.ok` before they go on to `apply`.
    Scanned(const char *file, const QByteArray &bytes)
    {
        registerDocumentTypes();
        context.document = &document;
        report = importer.scan(writeFile(dir, QString::fromLatin1(file), bytes), context);
    }
};

} // namespace

TEST(SvgImportSource, ScanReportsShapesAndDefinitions)
{
    struct Row
    {
        const char *what;
        QByteArray bytes;
        QList<QPair<QString, int>> categories;
    };
    // Holds two gradients, one filter and one clip path. The clip path contains a rectangle which
    // must not be counted as a shape: with one drawn rectangle the expected count stays 1.
    const QByteArray defs = "<defs><linearGradient id='g'/><radialGradient id='h'/><filter id='f'><feGaussianBlur "
                            "stdDeviation='1'/></filter><clipPath id='c'><rect width='1' height='1'/></clipPath></defs>";
    const Row rows[] = {
        {"three shapes", svg("<rect width='1' height='1'/><circle r='1'/><line x2='1'/>"), {{"Shapes", 3}}},
        {"with definitions", svg(defs + "<rect width='1' height='1'/>"),
         {{"Shapes", 1}, {"Gradients", 2}, {"Filters", 1}, {"Clip paths", 1}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Scanned s("logo.svg", row.bytes);
        ASSERT_TRUE(s.report.ok) << s.report.error.toStdString();
        QList<QPair<QString, int>> categories;
        for (const ImportCategory &c : s.report.categories) {
            EXPECT_EQ(c.skipped, 0);
            categories.append({c.label, c.count});
        }
        // Compares the order as well as the counts. A kind that does not occur has no category at
        // all, so the first row expects "Shapes" alone rather than zeros for the others.
        EXPECT_EQ(categories, row.categories);
        EXPECT_EQ(s.report.name, "logo");
        EXPECT_EQ(s.report.format, "SVG Image");
        EXPECT_EQ(s.report.folder, s.dir.path());
    }
}

TEST(SvgImportSource, ScanRefusesDamagedAndHostileFilesWithTheirMessage)
{
    struct Row
    {
        const char *what;
        QByteArray bytes;
        const char *error; // %1 is the file name
        bool nothingToImport;
    };
    // Two kinds of refusal are kept apart. A readable drawing without shapes sets
    // `nothingToImport`, while a file that is not valid SVG does not. The "cut off" row keeps 60
    // bytes, which ends inside the xlink address of the root tag, before any shape.
    const Row rows[] = {
        {"definitions only", svg("<linearGradient id='g'/><filter id='f'><feGaussianBlur/></filter>"),
         "%1 contained no supported geometry (gradients/filters/clip-paths/images are dropped).", true},
        {"images only", svg("<image width='1' height='1' xlink:href='data:,'/>"),
         "%1 contained no supported geometry (gradients/filters/clip-paths/images are dropped).", true},
        {"not svg to the renderer", "<html><rect width='1' height='1'/></html>", "%1 is not a valid SVG file.", false},
        {"cut off", svg("<rect width='1' height='1'/>").left(60), "%1 is not a valid SVG file.", false},
        {"empty", "", "%1 is not a valid SVG file.", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Scanned s("x.svg", row.bytes);
        EXPECT_FALSE(s.report.ok);
        EXPECT_EQ(s.report.error, QString::fromLatin1(row.error).arg("x.svg"));
        EXPECT_EQ(s.report.nothingToImport, row.nothingToImport);
        EXPECT_TRUE(s.report.categories.isEmpty());
    }
    // A drawing with images is not shown to the renderer, so a broken one
    // reports the parser's own message.
    Scanned broken("b.svg", svg("<image/><rect width='1' height='1'/>").chopped(3));
    // Chopping three bytes turns the closing tag into "</s", so the root element never ends. Only
    // the start of the message is compared, because the rest is the parser's own wording.
    EXPECT_TRUE(broken.report.error.startsWith("Could not parse b.svg: ")) << broken.report.error.toStdString();

    // The file is never written, and the context is empty. The message names the file without its
    // folder, as the other messages do.
    SvgImportSource importer;
    QTemporaryDir dir;
    EXPECT_EQ(importer.scan(dir.filePath("gone.svg"), {}).error, "Could not open gone.svg");
}

TEST(SvgImportSource, HostileFilesScanQuicklyAndLoadNothing)
{
    struct Row
    {
        const char *what;
        QByteArray bytes;
        bool ok;
    };
    const Row rows[] = {
        {"entity expansion bomb", test::entityExpansionBomb("<rect width='1' height='1'/>"), false},
        {"external entity", "<!DOCTYPE svg [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><svg "
                            "xmlns='http://www.w3.org/2000/svg'><text>&x;</text><rect width='1' height='1'/></svg>",
         true},
        // The platform's renderer refuses this depth (the parser alone reads it).
        {"100 000 nested groups", test::nestedGroups(100000), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        QElapsedTimer clock;
        // Started before `Scanned` is built, so the measured time covers writing the file as well
        // as scanning it. The limit is wide because it should catch runaway work, not small
        // differences in speed.
        clock.start();
        Scanned s("h.svg", row.bytes);
        EXPECT_LT(clock.elapsed(), 20000);
        EXPECT_EQ(s.report.ok, row.ok) << s.report.error.toStdString();
        if (!row.ok) {
            EXPECT_FALSE(s.report.error.isEmpty());
        } else {
            // The one shape is the rectangle: the external entity neither fails the scan nor adds
            // to this count. `value(0)` yields a default category when the list is empty, so a
            // missing category fails the comparison instead of reading out of range.
            EXPECT_EQ(s.report.categories.value(0).count, 1);
        }
    }
}

TEST(SvgImportSource, OnePathOfFiftyMegabytesImportsWithinItsBudget)
{
    // Two bytes a number, the densest curve data there is.
    QByteArray d = "M0 0c";
    // Space for all 52428800 bytes is taken at once, so the loop does not keep copying a growing
    // array.
    d.reserve(50 << 20);
    // Each piece of 12 bytes is six numbers, one relative cubic curve; the minus signs also
    // separate the numbers. The loop appends 4369067 curves after the five starting bytes and
    // stops at 52428809 bytes.
    while (d.size() < (50 << 20))
        d += "-0-0-1-0-1-1";
    Scanned s("one.svg", "<svg xmlns='http://www.w3.org/2000/svg'><path d='" + d + "'/></svg>");
    ASSERT_TRUE(s.report.ok) << s.report.error.toStdString();
    const ImportOutcome outcome = s.importer.apply(s.report, {}, s.context);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    // However many curves it has, a single path element has to become a single object.
    EXPECT_EQ(outcome.summary, "Imported one.svg (1 object)");
}

TEST(SvgImportSource, AnImageNamingAFifoNeverBlocksTheScan)
{
    // Qt's renderer opens the files an <image> names; a FIFO would block it
    // for good, so the scan must not hand such a drawing to it.
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    // Opening a FIFO for reading blocks until someone opens it for writing. Nobody does so here,
    // so a scan that opened it would not return by itself.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString path = writeFile(dir, "pipe.svg",
                                   svg("<image width='10' height='10' xlink:href='" + fifo.toUtf8()
                                       + "'/><image xlink:href='/etc/passwd' width='1' height='1'/><rect width='1' "
                                         "height='1'/>"));
    // The worker's lambda holds its own reference, so the importer stays alive for as long as the
    // scan runs, even if the test function is left earlier.
    auto importer = std::make_shared<SvgImportSource>();
    // The scan runs on another thread so that this one can notice that it hangs and release it.
    QFuture<ImportReport> scan = QtConcurrent::run([importer, path] { return importer->scan(path, {}); });
    const bool finished = test::waitUntil([&] { return scan.isFinished(); }, 10000);
    if (!finished) {
        // Unblock the reader so the suite can end and report the fault.
        const int fd = ::open(fifo.toLocal8Bit().constData(), O_WRONLY);
        ::close(fd);
        // Opening the write end lets a blocked reader go on, and closing it gives that reader the
        // end of the file. The worker must have finished before the assertion below can leave the
        // test, because the temporary folder is removed on the way out.
        scan.waitForFinished();
    }
    ASSERT_TRUE(finished) << "the scan blocked on the FIFO";
    const ImportReport report = scan.result();
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    // Neither image counts as a shape, so the rectangle is the only one reported.
    EXPECT_EQ(report.categories.value(0).count, 1);
}

TEST(SvgImportSource, NoReferenceToAFileIsOpenedWhereverItStands)
{
    QTemporaryDir dir;
    const QString marker = writeFile(dir, "marker.png", "not read");
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Made after marker.png has been written, so the opening done by `writeFile` is not taken for
    // one done by the scan.
    test::OpenWatch watch(marker);
    ASSERT_TRUE(watch.valid());
    struct Row
    {
        const char *where;
        QByteArray prolog;
        QByteArray body; // @ stands for the file named
    };
    const QByteArray image = "<image width='1' height='1' xlink:href='@'/>";
    const Row rows[] = {
        {"in a gradient", "", "<defs><linearGradient id='g'>" + image + "</linearGradient></defs>"},
        {"in a radial gradient, SVG 2 href", "",
         "<defs><radialGradient id='r'><image width='1' height='1' href='@'/></radialGradient></defs>"},
        {"in a filter", "", "<defs><filter id='f'>" + image + "<feImage xlink:href='@'/></filter></defs>"},
        {"in a clip path", "", "<defs><clipPath id='c'>" + image + "</clipPath></defs>"},
        {"in a pattern", "", "<defs><pattern id='p' width='1' height='1'>" + image + "</pattern></defs>"},
        {"in a mask", "", "<defs><mask id='m'>" + image + "</mask></defs>"},
        {"in a symbol in use", "", "<defs><symbol id='s'>" + image + "</symbol></defs><use xlink:href='#s'/>"},
        {"as a file URL in a gradient", "",
         "<defs><linearGradient id='g'><image width='1' height='1' xlink:href='file://@'/></linearGradient></defs>"},
        {"deep in groups", "", "<g><g><g><defs><linearGradient id='g'>" + image + "</linearGradient></defs></g></g></g>"},
        {"a use of another file", "", "<use xlink:href='@#shape'/>"},
        {"a style sheet link", "<?xml-stylesheet type='text/css' href='@'?>", ""},
        {"a style sheet", "", "<style>@import url(@); rect { fill: url(@#g) }</style>"},
        {"a style attribute and a paint", "", "<rect width='1' height='1' style='fill:url(@)' stroke='url(@#g)'/>"},
        {"an image of its own", "", image},
    };
    for (const Row &row : rows) {
        // The two targets catch different faults. A regular file can be read without any delay,
        // which only the watch notices, while opening the FIFO shows as a scan that does not
        // finish.
        for (const QString &target : {marker, fifo}) {
            SCOPED_TRACE(std::string(row.where) + (target == fifo ? " (FIFO)" : " (file)"));
            const QByteArray named = QFile::encodeName(target);
            // The added rectangle gives every drawing one supported shape. Without it, rows that
            // hold only definitions or an image would be refused as having nothing to import, and
            // the check of `report.ok` would fail.
            QByteArray bytes = row.prolog + svg(row.body + "<rect width='1' height='1'/>");
            bytes.replace('@', named);
            const QString path = writeFile(dir, "refs.svg", bytes);
            auto importer = std::make_shared<SvgImportSource>();
            QFuture<ImportReport> scan = QtConcurrent::run([importer, path] { return importer->scan(path, {}); });
            const bool finished = test::waitUntil([&] { return scan.isFinished(); }, 15000);
            if (!finished) {
                // Release a reader blocked on the FIFO (an open for writing
                // fails at once when there is none), so the fault is reported.
                const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                // With O_NONBLOCK the open returns -1 when nobody is reading the FIFO, so there
                // may be no descriptor to close.
                if (fd >= 0)
                    ::close(fd);
                // The next round overwrites refs.svg, so this scan must have ended before the loop
                // goes on.
                scan.waitForFinished();
            }
            // An expectation rather than an assertion, so that one failing place does not keep the
            // remaining rows from being tried.
            EXPECT_TRUE(finished) << "the scan blocked on the FIFO";
            EXPECT_FALSE(watch.opened()) << "the scan opened the file";
            const ImportReport report = scan.result();
            EXPECT_TRUE(report.ok) << report.error.toStdString();
        }
    }
}

TEST(SvgImportSource, ApplyBuildsOneUndoStepWithNotesInTheirOrder)
{
    struct Row
    {
        const char *what;
        QByteArray body;
        QStringList notes;
        const char *summary;
    };
    // Four paths and no text element are enough for the note about outlined text. The last row,
    // with three paths, shows that fewer do not raise it.
    const QByteArray outlined = "<path d='M0 0 L1 1'/><path d='M0 0 L1 1'/><path d='M0 0 L1 1'/><path d='M0 0 L1 1'/>";
    // In the "every note" row, `#none` gives the flattened fill, `#f` the filter, `#c` and `#d`
    // the two clip paths, and the two image elements the dropped images. Four paths and two
    // rectangles make the 6 objects of the summary; the images are not counted.
    const Row rows[] = {
        {"a shape and a text", "<rect width='1' height='1'/><text>label</text>", {}, "Imported logo.svg (2 objects)"},
        {"single", "<circle r='3'/>", {}, "Imported logo.svg (1 object)"},
        {"every note",
         "<image/><image/>" + outlined
             + "<rect width='1' height='1' fill='url(#none)' filter='url(#f)' clip-path='url(#c)'/>"
               "<rect width='1' height='1' clip-path='url(#d)'/>",
         {"1 fill(s) flattened to a solid colour (unsupported pattern/gradient)",
          "1 filter effect(s) could not be captured", "2 clip-path/mask(s) could not be captured",
          "2 embedded image(s) dropped",
          "text appears to be outlined as paths \u2014 it will not be editable/bindable"},
         "Imported logo.svg (6 objects)"},
        {"three paths are not outlined text", "<path d='M0 0 L1 1'/><path d='M0 0 L1 1'/><path d='M0 0 L1 1'/>", {},
         "Imported logo.svg (3 objects)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Scanned s("logo.svg", svg(row.body));
        ASSERT_TRUE(s.report.ok) << s.report.error.toStdString();
        const QStringList before = s.document.undoStackNames();
        const ImportOutcome outcome = s.importer.apply(s.report, {}, s.context);
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        EXPECT_EQ(outcome.notes, row.notes);
        EXPECT_EQ(outcome.summary, QString::fromUtf8(row.summary));
        EXPECT_TRUE(outcome.refreshLibrary);
        EXPECT_TRUE(outcome.frameResult);
        // The outcome lists the actor alone, even where the summary speaks of 6 objects: the
        // summary counts what was built from the drawing, not what was placed in the scene.
        ASSERT_EQ(outcome.createdObjects.size(), 1);
        auto *actor = dynamic_cast<Actor *>(outcome.createdObjects[0]);
        ASSERT_TRUE(actor);
        EXPECT_FALSE(outcome.frameRect.isNull());
        // The actor is located at the middle of the rectangle that the view is asked to frame, not
        // at one of its corners.
        EXPECT_EQ(QPointF(actor->location().x, actor->location().y), outcome.frameRect.center());
        EXPECT_EQ(s.document.undoStackNames(), before + QStringList{"Import SVG"});
        const size_t objects = s.document.objects().size();
        // Both ids are read before the undo, since `actor` must not be followed after it. The
        // single step has to remove the asset the actor links to as well as the actor.
        const UniqueId actorId = actor->id();
        const UniqueId assetId = actor->assetDef().linkedId();
        s.document.undo();
        EXPECT_LT(s.document.objects().size(), objects);
        EXPECT_EQ(s.document.objectById(actorId), nullptr);
        EXPECT_EQ(s.document.objectById(assetId), nullptr);
    }
}

TEST(SvgImportSource, ApplyWithNothingBuildableFails)
{
    // Every shape's geometry is lost to overflow: scanned, but nothing built.
    Scanned s("huge.svg", svg("<rect width='1e300' height='1e300' transform='scale(1e300)'/>"));
    // The scan counts the rectangle from its element and still succeeds. Its scaled width would be
    // 1e300 * 1e300 = 1e600, far beyond the largest double of about 1.8e308, so the loss shows
    // only when `apply` builds the geometry.
    ASSERT_TRUE(s.report.ok) << s.report.error.toStdString();
    const ImportOutcome outcome = s.importer.apply(s.report, {}, s.context);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "No native objects could be built from huge.svg.");
    // A failed import must not leave an empty step behind that the user would have to undo.
    EXPECT_TRUE(s.document.undoStackNames().isEmpty());
}

// Debian's librsvg2-tests: files that crashed or confused a renderer, its
// error cases and its reference drawings. None may crash, hang or take long.
TEST(SvgImportSource, LibrsvgTestFilesPassWithinATimeLimit)
{
    const QString root = QStringLiteral("/usr/libexec/installed-tests/RSVG/fixtures");
    // Missing test files fail the test instead of passing it with nothing tried.
    ASSERT_TRUE(QFileInfo::exists(root)) << "librsvg2-tests is not installed (scripts/deps.sh installs it)";
    registerDocumentTypes();
    int files = 0;
    qint64 slowest = 0;
    QString slowestName;
    for (const char *folder : {"crash", "render-crash", "errors", "reftests"}) {
        QDirIterator it(root + "/" + folder, {"*.svg"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            SCOPED_TRACE(path.toStdString());
            QElapsedTimer clock;
            clock.start();
            // A new importer for each file, and below a new document, so that a result depends on
            // that file alone and not on those read before it.
            SvgImportSource importer;
            const ImportReport report = importer.scan(path, {});
            // A file may be accepted or refused; the test does not say which. It asks that a
            // refusal always carries a message, and that `apply` gives an error exactly when it
            // fails.
            if (report.ok) {
                Document document;
                ImportContext context;
                context.document = &document;
                const ImportOutcome outcome = importer.apply(report, {}, context);
                EXPECT_EQ(outcome.ok, outcome.error.isEmpty());
            } else {
                EXPECT_FALSE(report.error.isEmpty());
            }
            // Taken after both scan and apply, so the limit of ten seconds applies to the two
            // together for each file.
            const qint64 took = clock.elapsed();
            EXPECT_LT(took, 10000);
            if (took > slowest) {
                slowest = took;
                slowestName = path;
            }
            ++files;
        }
    }
    // Guards against a loop that found nothing: a folder that was renamed or left empty would
    // yield no files, and every check inside the loop would then pass unrun.
    EXPECT_GT(files, 200);
    // Puts the slowest time into the test report, so that a file creeping towards the limit can be
    // seen before it fails.
    RecordProperty("slowest_ms", int(slowest));
    std::printf("%d files, slowest %lld ms: %s\n", files, qint64(slowest), qPrintable(slowestName));
}
