// The tool follower on its own: a bare window and document behind a fake
// port that records what the follower tells it; no library panel, views
// or workbench.
#include "app/ToolFollower.h"

#include "scene/data/document/Document.h"
#include "tools/PlacementTools.h"
#include "tools/SelectTool.h"
#include "ui/pickers/FixturePickerPopup.h"
#include "ui/pickers/TrussPickerPopup.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

using namespace VRO;

namespace {

// A follower wired to a port that answers from this struct. Questions about the library, canvases
// or workbench get nullptr, while actions are written to log and statuses or added to counters for
// the tests to compare. The follower is built last from port(), and the tests drive it through
// follow(), its pickers and its ghost calls.
struct Fixture
{
    // The callbacks capture this, so a Fixture has to stay where it was built; a copied or moved
    // one would leave them pointing at the old object. They read the members when called, not when
    // the port is made.
    ToolFollower::Port port()
    {
        return {
            .document = [this] { return &document; },
            .library = [] { return nullptr; },
            .overlay = [] { return nullptr; },
            .activeCanvas = [] { return nullptr; },
            .duplicateCanvas = [] { return nullptr; },
            .paperworkMode = [] { return false; },
            .workbench = [] { return nullptr; },
            .panelSets = [] { return QList<ToolSet *>(); },
            .designTool = [] { return nullptr; },
            .chooseTool = [this](ToolSet *, Tool *) { log << QStringLiteral("choose"); },
            .selectTool = [this] { log << QStringLiteral("select"); },
            .toolChanging =
                [this](Tool *tool) {
                    // Logged before the comparison, so that the order of "changing" and "followed"
                    // shows in log. The comparison holds if followed() already answers with the
                    // new tool at this moment.
                    log << QStringLiteral("changing");
                    // The tool windows ask the follower which tool works as they follow it.
                    followedWhileChanging = follower->followed() == tool;
                },
            .toolFollowed = [this] { log << QStringLiteral("followed"); },
            .placeDocumentFixture = [this](const QString &, const QPointF &) { log << QStringLiteral("place"); },
            .placementFailure = [this](const QString &text) { log << QStringLiteral("failure ") + text; },
            .offerExampleFixtures = [this] { ++fixtureOffers; },
            .offerGenericTrusses = [this] { ++trussOffers; },
            .openLibraryBrowser = [this](const QString &, const QString &) { ++browses; },
            .showStatus = [this](const QString &text) { statuses << text; },
        };
    }

    QWidget window;
    Document document;
    QStringList log;
    QStringList statuses;
    // Holds the result of the latest toolChanging call, not a sum over all of them.
    bool followedWhileChanging = false;
    int fixtureOffers = 0;
    int trussOffers = 0;
    int browses = 0;
    // Declared last on purpose: members are destroyed in reverse order, so the follower goes
    // first, while the window, the document and the members its callbacks write to still exist.
    std::unique_ptr<ToolFollower> follower = std::make_unique<ToolFollower>(&window, port());
};

} // namespace

TEST(ToolFollower, TheWindowHearsOfANewToolBeforeTheFollowersWorkAndAfterIt)
{
    Fixture f;
    SelectTool select;
    f.follower->follow(&select);
    // The whole list is compared, so a repeated call or an extra port action during follow() would
    // fail as well as a wrong order.
    EXPECT_EQ(f.log, QStringList({QStringLiteral("changing"), QStringLiteral("followed")}));
    EXPECT_TRUE(f.followedWhileChanging);
    EXPECT_EQ(f.follower->followed(), &select);

    f.follower->follow(nullptr);
    EXPECT_EQ(f.follower->followed(), nullptr);
    // Following no tool is announced like any other change: two entries from the first call and
    // two more from this one make four.
    EXPECT_EQ(f.log.size(), 4);

    // A tool that goes is no longer followed.
    auto gone = std::make_unique<SelectTool>();
    f.follower->follow(gone.get());
    // Destroys the tool while it is followed. The follower has to notice this by itself, as nobody
    // calls follow() again before the next check.
    gone.reset();
    EXPECT_EQ(f.follower->followed(), nullptr);
}

TEST(ToolFollower, APlacementToolWithoutItsItemAsksForItsPickerOnceOnALaterTurn)
{
    // One way of picking tools, with the number of picker requests expected from each tool once
    // the event loop has turned.
    struct Row
    {
        const char *name;
        // Prepares the tools, then follows; true tools are followed in order.
        std::function<void(LightingDeviceTool &, TrussTool &, SelectTool &, ToolFollower &)> run;
        int fixtureRequests;
        int trussRequests;
    };
    const Row rows[] = {
        {"fixture tool without a fixture", [](auto &fixture, auto &, auto &, auto &f) { f.follow(&fixture); }, 1, 0},
        {"fixture tool with a fixture",
         [](auto &fixture, auto &, auto &, auto &f) {
             // With a fixture set, the tool has something to place, so no picker is needed.
             fixture.setFixture(QStringLiteral("src"), QStringLiteral("item"), QStringLiteral("Spot"));
             f.follow(&fixture);
         },
         0, 0},
        {"fixture tool carrying a copy",
         [](auto &fixture, auto &, auto &, auto &f) {
             // No fixture is set here; payloadMode alone has to hold the request back.
             fixture.payloadMode = true;
             f.follow(&fixture);
         },
         0, 0},
        {"another tool picked before the turn",
         [](auto &fixture, auto &, auto &select, auto &f) {
             // The request waits for a later turn, and by then the select tool is followed, so it
             // has to be dropped: 0 requests, although the fixture tool was picked first.
             f.follow(&fixture);
             f.follow(&select);
         },
         0, 0},
        {"the same tool picked twice before the turn",
         [](auto &fixture, auto &, auto &, auto &f) {
             // Two follow() calls in the same turn must come to one request, not two.
             f.follow(&fixture);
             f.follow(&fixture);
         },
         1, 0},
        {"truss tool without a profile", [](auto &, auto &truss, auto &, auto &f) { f.follow(&truss); }, 0, 1},
        {"truss tool with a profile",
         [](auto &, auto &truss, auto &, auto &f) {
             truss.hasProfile = true;
             f.follow(&truss);
         },
         0, 0},
        {"truss tool then the fixture tool",
         [](auto &fixture, auto &truss, auto &, auto &f) {
             // The truss request is dropped and the fixture request stands, giving 1 and 0: the
             // tool followed last decides.
             f.follow(&truss);
             f.follow(&fixture);
         },
         1, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Made anew for each row, so the offer counters start at zero and no pending request
        // carries over.
        Fixture f;
        LightingDeviceTool fixture;
        TrussTool truss;
        SelectTool select;
        int fixtureRequests = 0;
        int trussRequests = 0;
        // Counts what the tool itself emits. The port's offer counters are kept apart, so the
        // checks below can tell a request that was sent from a picker that really opened.
        QObject::connect(&fixture, &LightingDeviceTool::fixturePickerRequested, [&] { ++fixtureRequests; });
        QObject::connect(&truss, &TrussTool::trussPickerRequested, [&] { ++trussRequests; });
        row.run(fixture, truss, select, *f.follower);
        // Asked once the activation is handled, never inside it.
        EXPECT_EQ(fixtureRequests, 0);
        EXPECT_EQ(trussRequests, 0);
        // The deferred requests are expected to arrive during this wait; the same counters are
        // zero before it and hold the row's numbers after it.
        ASSERT_TRUE(test::waitPast(0));
        EXPECT_EQ(fixtureRequests, row.fixtureRequests);
        EXPECT_EQ(trussRequests, row.trussRequests);
        // Each request opened the follower's picker, which offered the
        // ready-made content first.
        EXPECT_EQ(f.fixtureOffers, row.fixtureRequests);
        EXPECT_EQ(f.trussOffers, row.trussRequests);
    }
}

TEST(ToolFollower, ThePickersAreMadeOnceOnTheWindowAndConfirmAChoiceInTheStatus)
{
    Fixture f;
    // The first call makes the picker. The repeated calls below must return the same pointer, or
    // connections and state of the first one would be lost.
    FixturePickerPopup *fixturePicker = f.follower->fixturePicker();
    TrussPickerPopup *trussPicker = f.follower->trussPicker();
    ASSERT_TRUE(fixturePicker);
    ASSERT_TRUE(trussPicker);
    EXPECT_EQ(f.follower->fixturePicker(), fixturePicker);
    EXPECT_EQ(f.follower->trussPicker(), trussPicker);
    // As a QObject parent the window owns the pickers, so they are deleted with it at the latest.
    EXPECT_EQ(fixturePicker->parent(), &f.window);
    EXPECT_EQ(trussPicker->parent(), &f.window);
    EXPECT_EQ(fixturePicker->objectName(), QStringLiteral("fixture-picker"));
    EXPECT_EQ(trussPicker->objectName(), QStringLiteral("truss-picker"));

    // Emitting the signals stands in for a user's choice. Within one thread the connected code
    // runs before emit returns, so the statuses can be read straight away.
    emit fixturePicker->fixtureChosen(QStringLiteral("src"), QStringLiteral("item"), QStringLiteral("Spot 1"));
    emit trussPicker->trussChosen(QStringLiteral("src"), QStringLiteral("box"), TrussTool::Profile(),
                                  QStringLiteral("Box 30"));
    // The name shown is the last signal argument, not the item id: "item" and "Spot 1" give
    // "Fixture: Spot 1". The message appears even though the port has no canvas to place on.
    EXPECT_EQ(f.statuses, QStringList({QStringLiteral("Fixture: Spot 1 \u2014 click to place"),
                                       QStringLiteral("Truss: Box 30 \u2014 click to place")}));
    emit fixturePicker->browseInLibraryRequested();
    emit trussPicker->browseInLibraryRequested();
    // Both pickers lead to the same port callback, so one request from each makes two.
    EXPECT_EQ(f.browses, 2);
}

TEST(ToolFollower, WithoutALibraryOrACanvasNoGhostIsMadeAndNothingIsPlaced)
{
    Fixture f;
    // Taken before any tool is followed, so the comparison at the end also catches objects added
    // while following or arming.
    const size_t objectsBefore = f.document.objects().size();
    LightingDeviceTool fixture;
    fixture.setFixture(QStringLiteral("src"), QStringLiteral("item"), QStringLiteral("Spot"));
    fixture.ghostCursor = QPointF(3, 4);
    f.follower->follow(&fixture);
    // Arms explicitly after follow(), so an empty ghost list shows that arming itself gives up
    // without a library and a canvas.
    f.follower->armGhost(&fixture);
    EXPECT_TRUE(f.follower->ghostObjects().isEmpty());
    EXPECT_FALSE(f.log.contains(QStringLiteral("place")));
    // The ghost stands at the tool's last cursor while no canvas has one.
    EXPECT_EQ(f.follower->ghostWorldPos(&fixture), QPointF(3, 4));
    EXPECT_EQ(f.follower->ghostWorldPos(nullptr), QPointF());
    // A commit without a ghost arms one first; none comes, nothing is placed.
    f.follower->commitGhost(&fixture, QPointF(1, 1));
    EXPECT_EQ(f.document.objects().size(), objectsBefore);
    // Giving up must not leave a transaction open, or later edits would end up inside it.
    EXPECT_FALSE(f.document.hasActiveTransaction());
}
