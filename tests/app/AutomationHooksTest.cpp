// The script and automation hooks on their own: a bare canvas and document
// behind a fake port, no window (the window's suite frames in a panel).
#include "app/AutomationHooks.h"

#include "canvas/Canvas2DView.h"
#include "paperwork/export/ExportDialog.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "storage/DocumentStore.h"

#include "RegisteredTypes.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <climits>

using namespace VRO;

namespace {

// What the window would give the hooks; records the sheets it was asked to show.
struct Fixture
{
    // The body runs after the members below are built, so document, canvas and hooks all exist
    // here. The canvas is bound to the document and to one space in it, and what a test adds to
    // that space is what the canvas shows.
    Fixture()
    {
        space = static_cast<GeneralSceneDescription *>(document.addObject(std::make_unique<GeneralSceneDescription>()));
        canvas.resize(800, 600);
        view()->setDocument(&document);
        view()->setContentContainer(space);
    }
    // Runs while the members are still alive, so the canvas lets go of the document before either
    // is destroyed.
    ~Fixture() { view()->setDocument(nullptr); }

    Canvas2DView *view() { return &canvas; }
    // Joins the space first, as objects made by tools do.
    RectangleObject *addRect(double x)
    {
        // A 100 by 100 square around its location: addRect(0) spans -50 to 50 in x and
        // addRect(300) spans 250 to 350, so the two never overlap.
        auto rect = std::make_unique<RectangleObject>();
        rect->setCorner1(glm::dvec3(-50, -50, 0));
        rect->setCorner2(glm::dvec3(50, 50, 0));
        rect->setLocation(glm::dvec3(x, 0, 0));
        // The space gets the raw pointer while the unique_ptr still owns the rectangle; the next
        // line hands ownership to the document, and the address stays the same.
        space->addMember(rect.get());
        return static_cast<RectangleObject *>(document.addObject(std::move(rect)));
    }

    // Declared first and so destroyed last: the canvas and the hooks, which both reach into it, go
    // before it.
    Document document;
    GeneralSceneDescription *space = nullptr;
    Canvas2DView canvas;
    DocumentStore store; // never opened
    // The callbacks read these flags at each call, so a test can take a part away and give it back
    // without building new hooks.
    bool withDocument = true;
    bool withPaper = true;
    bool withStore = true;
    int frame3DAsks = 0;
    QList<PaperProperties *> shownSheets;
    // The fourth and fifth callbacks hand out the same canvas, but only the fourth obeys
    // withPaper. The lambdas capture this, so the members they read are declared above.
    AutomationHooks hooks{nullptr,
                          {[this] { return withDocument ? &document : nullptr; },
                           [this] { return withStore ? &store : nullptr; }, [] { return nullptr; },
                           [this] { return withPaper ? view() : nullptr; }, [this] { return view(); },
                           [] { return nullptr; },
                           [this] {
                               // Counts the request and then answers null, so a reveal finds no 3D
                               // frame to use and goes on to the canvas.
                               ++frame3DAsks;
                               return nullptr;
                           },
                           [this](PaperProperties *sheet) { shownSheets << sheet; }}};
};

} // namespace

TEST(AutomationHooks, ResolutionIsHeldInTheExportRange)
{
    // Each bound is tried at the value and one step outside it, and the int extremes show that
    // nothing overflows on the way to the bound.
    const std::pair<int, int> rows[] = {
        {INT_MIN, ExportDialog::kMinDpi}, {0, ExportDialog::kMinDpi},       {ExportDialog::kMinDpi - 1, ExportDialog::kMinDpi},
        {300, 300},                       {ExportDialog::kMaxDpi, ExportDialog::kMaxDpi},
        {ExportDialog::kMaxDpi + 1, ExportDialog::kMaxDpi},                 {INT_MAX, ExportDialog::kMaxDpi},
    };
    for (const auto &[given, held] : rows)
        EXPECT_EQ(AutomationHooks::clampExportDpi(given), held) << given;
}

TEST(AutomationHooks, SheetExportsNameTheirCauseAndShowTheSheetShownBeforeAgain)
{
    Fixture f;
    // Neither id is ever given to the document, so each lookup of a sheet by them fails.
    const UniqueId missing = UniqueId();
    const UniqueId alsoMissing = UniqueId();
    struct Row
    {
        const char *name;
        bool document;
        bool paper;
        QList<QPair<UniqueId, QString>> jobs;
        QString error;
    };
    // The first two rows also carry an unknown sheet, yet expect the canvas error: the canvas is
    // checked before any sheet is looked up. A missing document is reported with the same text.
    const Row rows[] = {
        {"no document", false, true, {{missing, QStringLiteral("/nowhere/a.pdf")}},
         QStringLiteral("no paper canvas available")},
        {"no paper canvas", true, false, {{missing, QStringLiteral("/nowhere/a.pdf")}},
         QStringLiteral("no paper canvas available")},
        {"no jobs", true, true, {}, QStringLiteral("no sheets to export")},
        {"two unknown sheets: the first is named", true, true,
         {{missing, QStringLiteral("/nowhere/a.pdf")}, {alsoMissing, QStringLiteral("/nowhere/b.pdf")}},
         QStringLiteral("sheet not found: ") + missing.toString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        f.withDocument = row.document;
        f.withPaper = row.paper;
        EXPECT_EQ(f.hooks.exportSheetsPdf(row.jobs, 300), row.error);
    }
    EXPECT_TRUE(f.shownSheets.isEmpty()) << "no sheet was shown before";

    // A sheet the paper canvas shows comes back after the jobs.
    f.withDocument = f.withPaper = true;
    // Linking the sheet to the space the canvas is bound to is what makes it the sheet shown
    // before the export.
    auto *sheet = f.document.addObject<PaperProperties>();
    f.space->paperSetupLink().setLink(sheet);
    // The job still fails on its unknown id, which shows that the earlier sheet comes back on the
    // error path too.
    EXPECT_FALSE(f.hooks.exportSheetsPdf({{missing, QStringLiteral("/nowhere/a.pdf")}}, 300).isEmpty());
    EXPECT_EQ(f.shownSheets, QList<PaperProperties *>{sheet});
}

TEST(AutomationHooks, ADocumentFixtureNeedsItsArchiveAndAnOpenStore)
{
    Fixture f;
    f.document.openTransaction(QStringLiteral("Setup"));
    auto *plain = f.document.addObject<Asset>();
    auto *archived = f.document.addObject<Asset>();
    // Only the attribute is filled in; the store is never opened, so no archive can be read for
    // "a1".
    dynamic_cast<AttributeString *>(archived->attributeByName(QStringLiteral("GdtfArchiveId")))
        ->setValue(QStringLiteral("a1"));
    f.document.commitTransaction();
    struct Row
    {
        const char *name;
        QString item;
        bool store;
        bool document;
    };
    const Row rows[] = {
        {"an asset without an archive", plain->id().toString(), true, true},
        {"an archive but a store never opened", archived->id().toString(), true, true},
        {"an archive but no store", archived->id().toString(), false, true},
        {"no document", archived->id().toString(), true, false},
        {"an id of nothing", UniqueId().toString(), true, true},
        {"not an id", QStringLiteral("{nonsense"), true, true},
        {"empty", QString(), true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        f.withStore = row.store;
        f.withDocument = row.document;
        // Taken afresh for each row, so an object left behind or an extra undo step is blamed on
        // the row that made it, even where the call returned null.
        const size_t objectsBefore = f.document.objects().size();
        const QStringList stepsBefore = f.document.undoStackNames();
        EXPECT_EQ(f.hooks.placeDocumentFixture(row.item, QPointF(5, 5)), nullptr);
        EXPECT_EQ(f.document.objects().size(), objectsBefore);
        EXPECT_EQ(f.document.undoStackNames(), stepsBefore);
        // A transaction left open would take in whatever edits came next.
        EXPECT_FALSE(f.document.hasActiveTransaction());
    }
    // Without a library nothing is placed from one either.
    f.withDocument = true;
    EXPECT_TRUE(f.hooks.placeLibraryItem(QStringLiteral("catalogue"), QStringLiteral("spot"), QPointF()).isNull());
}

TEST(AutomationHooks, RevealAsksTheFramesOnTheNextTurnOnlyForWhatTheActiveCanvasShows)
{
    Fixture f;
    Canvas2DView *view = f.view();
    auto *shown = f.addRect(0);
    auto *gone = f.addRect(300);
    // The canvas makes its view providers on a later turn, and a reveal counts only what it shows,
    // so the test waits for this one before asking.
    ASSERT_TRUE(test::waitUntil([&] { return view->viewProviders.contains(shown->id()); }));
    const QPointF centre = view->camera.center;
    const double zoom = view->camera.zoom;

    f.hooks.revealObjects({shown->id()});
    EXPECT_EQ(f.frame3DAsks, 0) << "deferred to the next turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(f.frame3DAsks, 1) << "the 3D frame is asked first";
    // The paper canvas has no panel of its own: nothing else moves.
    EXPECT_EQ(view->camera.center, centre);
    EXPECT_DOUBLE_EQ(view->camera.zoom, zoom);

    // Nothing to frame (none, gone before the turn, an id of nothing, no
    // document) asks no frame.
    f.hooks.revealObjects({});
    // The object still exists at the call and is removed before the turn runs, so this passes only
    // if the ids are checked again on that turn.
    f.hooks.revealObjects({gone->id()});
    f.document.removeObjects({gone->id()});
    f.hooks.revealObjects({UniqueId()});
    QCoreApplication::processEvents();
    // Stays off until the events are processed, so the document is absent both at the call and on
    // the deferred turn.
    f.withDocument = false;
    f.hooks.revealObjects({shown->id()});
    QCoreApplication::processEvents();
    EXPECT_EQ(f.frame3DAsks, 1);
    f.withDocument = true;
    // One shown object among the ids is enough: the unknown id is passed over and the count goes
    // from 1 to 2.
    f.hooks.revealObjects({shown->id(), UniqueId()});
    QCoreApplication::processEvents();
    EXPECT_EQ(f.frame3DAsks, 2);
}
