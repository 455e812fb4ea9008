// The paper room on its own: a bare paper canvas, sheet controls and a
// document behind a fake port, no window.
#include "app/PaperRoom.h"

#include "canvas/Canvas2DView.h"
#include "ops/SheetOps.h"
#include "paperwork/ui/SheetControls.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/PaperProperties.h"

#include "RegisteredTypes.h"

#include <gtest/gtest.h>

#include <QMainWindow>

using namespace VRO;

namespace {

// What the window would give the room; records what the room asked of it.
struct Fixture
{
    Fixture()
    {
        design = static_cast<GeneralSceneDescription *>(document.addObject(std::make_unique<GeneralSceneDescription>()));
        first = document.addObject<PaperProperties>();
        second = document.addObject<PaperProperties>();
        // Clears the modified mark after the objects are added, so that a test can tell whether
        // the room itself sets it.
        document.setModified(false);
        paper.setPaperworkMode(true);
        paper.setDocument(&document);
        controls.setDocument(&document);
    }
    // Both views let go of the document while it and the room are still whole. The members then go
    // in reverse order: the room first, the document after the two views.
    ~Fixture()
    {
        paper.setDocument(nullptr);
        controls.setDocument(nullptr);
    }

    QMainWindow window;
    Document document;
    GeneralSceneDescription *design = nullptr;
    PaperProperties *first = nullptr;
    PaperProperties *second = nullptr;
    Canvas2DView paper;
    SheetControlsWidget controls;
    // The `with...` flags make the matching port answer null. The ports read them at every call,
    // so a test can take something away halfway through.
    bool withDocument = true;
    bool withPaper = true;
    bool withControls = true;
    bool withDesign = true;
    bool paperwork = false;
    int paperworkSwitches = 0;
    QStringList statuses;
    // Declared last because the ports reach into the members above. The ports are given by
    // position, so their order here has to match the room's own.
    PaperRoom room{&window,
                   {[this] { return withDocument ? &document : nullptr; }, [] { return nullptr; },
                    [this] { return withPaper ? &paper : nullptr; },
                    [this] { return withControls ? &controls : nullptr; },
                    [this] { return withDesign ? design : nullptr; }, [] { return nullptr; },
                    [this] { return paperwork; },
                    [this] {
                        // Besides counting, the switch sets `paperwork`, so a room that asks again
                        // afterwards finds itself in paperwork, as it would in a real window.
                        ++paperworkSwitches;
                        paperwork = true;
                    },
                    [this] { return &window; }, [] {},
                    [this](const QString &text, int) { statuses << text; }}};

    // Passing false only looks the space up. The result is null for a sheet that has none yet, so
    // asking does not create what a test is checking for.
    GeneralSceneDescription *spaceOf(PaperProperties *sheet)
    {
        return static_cast<GeneralSceneDescription *>(Ops::sheetContainer(&document, sheet, false));
    }
};

} // namespace

TEST(PaperRoom, ShowingASheetPutsItsSpaceOnThePaperCanvasAndTheControls)
{
    Fixture f;
    // Drawn without making a space: none is added.
    const size_t objects = f.document.objects().size();
    f.room.showSheet(f.first, false);
    EXPECT_EQ(f.document.objects().size(), objects);
    EXPECT_EQ(f.paper.contentContainer, nullptr);

    // Without the second argument the missing space is made, unlike in the call above.
    f.room.showSheet(f.first);
    GeneralSceneDescription *space = f.spaceOf(f.first);
    ASSERT_TRUE(space);
    EXPECT_EQ(f.paper.contentContainer, space);
    EXPECT_EQ(f.controls.activeSheet(), f.first);
    // Outside paperwork the document's active container stays the design's.
    EXPECT_NE(f.document.activeContainer(), space);

    // In paperwork the shown sheet's space also becomes the document's active container, which the
    // first half showed does not happen outside it.
    f.paperwork = true;
    f.room.showSheet(f.second);
    EXPECT_EQ(f.paper.contentContainer, f.spaceOf(f.second));
    EXPECT_EQ(f.document.activeContainer(), f.spaceOf(f.second));
    EXPECT_EQ(f.controls.activeSheet(), f.second);

    // Nothing to show it on, or nothing to show: nothing changes.
    f.withPaper = false;
    // Without a paper canvas the call must stop before it reaches the controls; otherwise they
    // would name a sheet that is not on the canvas.
    f.room.showSheet(f.first);
    EXPECT_EQ(f.controls.activeSheet(), f.second);
    f.withPaper = true;
    f.room.showSheet(nullptr);
    EXPECT_EQ(f.paper.contentContainer, f.spaceOf(f.second));
}

// Takes the sources away one by one: a sheet chosen in the controls wins, controls with no choice
// or no controls at all fall back on the document, and without a document the answer is null.
TEST(PaperRoom, TheActiveSheetIsTheControlsElseTheDocumentsFirst)
{
    Fixture f;
    f.controls.setActiveSheetExternally(f.second);
    EXPECT_EQ(f.room.activeSheet(), f.second);
    f.controls.setActiveSheetExternally(nullptr);
    EXPECT_EQ(f.room.activeSheet(), PaperProperties::find(&f.document));
    f.withControls = false;
    EXPECT_EQ(f.room.activeSheet(), PaperProperties::find(&f.document));
    f.withDocument = false;
    EXPECT_EQ(f.room.activeSheet(), nullptr);
}

TEST(PaperRoom, ARemovedSheetOrItsSpaceLeavesThePaperCanvasAndTheControls)
{
    struct Row
    {
        const char *name;
        int removed; // 0 the shown sheet, 1 its space, 2 the other sheet, 3 a rectangle, 4 null
        bool leaves;
    };
    const Row rows[] = {
        {"the shown sheet", 0, true}, {"its space", 1, true},   {"another sheet", 2, false},
        {"a rectangle", 3, false},    {"nothing", 4, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        // Has to come before the table below: showing the sheet makes its space, and `spaceOf`
        // would otherwise give null for row 1.
        f.room.showSheet(f.second);
        auto *rect = f.document.addObject<RectangleObject>();
        // Indexed by `row.removed`, in the order given at that field. The test itself takes
        // nothing out of the document; it only tells the room, so the pointers can still be
        // compared afterwards.
        DocumentObject *removed[] = {f.second, f.spaceOf(f.second), f.first, rect, nullptr};
        f.room.forgetRemovedSheet(removed[row.removed]);
        EXPECT_EQ(f.paper.contentContainer == nullptr, row.leaves);
        // The controls let go of a removed sheet only (and fall back on the first listed).
        EXPECT_EQ(f.controls.activeSheet() != f.second, row.removed == 0);
    }
}

// A space made merely because the user looks at a sheet is not an edit. The first checks make sure
// that the mark is clear and the space missing, so the later ones show what this call did.
TEST(PaperRoom, FollowingASheetMakesItsSpaceWithoutMarkingTheDrawingModified)
{
    Fixture f;
    ASSERT_FALSE(f.document.isModified());
    ASSERT_EQ(f.spaceOf(f.second), nullptr);
    f.room.followActiveSheet(f.second);
    ASSERT_TRUE(f.spaceOf(f.second));
    EXPECT_EQ(f.paper.contentContainer, f.spaceOf(f.second));
    EXPECT_FALSE(f.document.isModified());
    // Following null empties the canvas, whereas `showSheet(nullptr)` leaves it as it is.
    f.room.followActiveSheet(nullptr);
    EXPECT_EQ(f.paper.contentContainer, nullptr);
}

TEST(PaperRoom, AutoSheetsNeedADocumentADesignAndAPaperCanvasAndSayWhenThereIsNothingToLayOut)
{
    struct Row
    {
        const char *name;
        bool document, design, paper;
    };
    // Each row lacks exactly one of the three, so a check that was dropped from the room would
    // fail under its own name.
    const Row refused[] = {
        {"no document", false, true, true}, {"no design", true, false, true}, {"no paper canvas", true, true, false}};
    for (const Row &row : refused) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.withDocument = row.document;
        f.withDesign = row.design;
        f.withPaper = row.paper;
        f.room.startAutoSheets();
        // A refusal comes before the switch: paperwork is not entered and no status is given.
        EXPECT_EQ(f.paperworkSwitches, 0);
        EXPECT_TRUE(f.statuses.isEmpty());
        EXPECT_EQ(f.room.autoSheetsPreview(), nullptr);
    }
    // An empty design: paperwork is entered, the user is told, no preview stays.
    Fixture f;
    f.room.startAutoSheets();
    EXPECT_EQ(f.paperworkSwitches, 1);
    EXPECT_EQ(f.statuses, QStringList{QStringLiteral("Auto Sheets: the design has no 2D content to lay out.")});
    EXPECT_EQ(f.room.autoSheetsPreview(), nullptr);
    // No preview is running here, so this covers cancelling with nothing to cancel.
    f.room.cancelAutoSheets();
}
