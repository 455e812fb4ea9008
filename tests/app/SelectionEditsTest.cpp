// The selection edits on their own: bare canvases and a document behind a
// fake port, a bare main window as the dialogs' parent.
#include "app/SelectionEdits.h"

#include "app/StatusOverlay.h"
#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "tools/AlignDistributePanel.h"
#include "tools/DuplicateArrayDialog.h"
#include "tools/RescaleTool.h"

#include "RegisteredTypes.h"
#include "WindowTestSupport.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QMainWindow>

using namespace VRO;

namespace {

// Two canvases show the same document and container, and SelectionEdits reaches them only through
// the callbacks given to it. These read bound, active and paperwork at each call, so a test
// changes the situation by assigning those members after construction.
struct Fixture
{
    Fixture()
    {
        // Added before the signal is connected, so the container is already known when the handler
        // starts to run.
        space = static_cast<GeneralSceneDescription *>(document.addObject(std::make_unique<GeneralSceneDescription>()));
        // Puts each object added later into the container that the canvases show. The container
        // itself and objects that are already members are skipped, so nothing is added twice.
        QObject::connect(&document, &Document::objectAdded, &document, [this](DocumentObject *object) {
            if (object != space && !space->containsMember(object))
                space->addMember(object);
        });
        for (Canvas2DView *canvas : {&design, &other}) {
            canvas->setDocument(&document);
            canvas->setContentContainer(space);
        }
        first = addRect(&document, 0, 0);
        second = addRect(&document, 300, 0);
    }
    // Detaches both canvases while every member is still alive, before the members are destroyed
    // in reverse order.
    ~Fixture()
    {
        for (Canvas2DView *canvas : {&design, &other})
            canvas->setDocument(nullptr);
    }

    QMainWindow window;
    // Owned by the window as its Qt child, so it is not deleted here.
    StatusOverlay *overlay = new StatusOverlay(&window);
    Document document;
    GeneralSceneDescription *space = nullptr;
    Canvas2DView design;
    Canvas2DView other;
    DocumentObject *first = nullptr;
    DocumentObject *second = nullptr;
    Document *bound = &document;
    Canvas2DView *active = &design;
    bool paperwork = false;
    // Declared last because it takes the window's address and its callbacks read the members
    // above; it is therefore also destroyed first.
    SelectionEdits edits{&window,
                         {[this] { return bound; }, [this] { return &design; }, [this] { return active; },
                          [this] { return paperwork; }, [this] { return overlay; }}};
};

} // namespace

TEST(SelectionEdits, AlignNeedsTwoObjectsAndKeepsOnePanelForTheCanvasItWasOpenedOn)
{
    Fixture f;
    // With no document bound the call must do nothing, so no panel appears.
    f.bound = nullptr;
    f.edits.openAlignDistribute();
    EXPECT_EQ(f.edits.alignDistributePanel(), nullptr);
    f.bound = &f.document;

    // One selected object is too few to align, which gives a warning in the overlay and no
    // alignment.
    f.design.setSelectedObjects({f.first});
    f.edits.openAlignDistribute();
    EXPECT_EQ(f.overlay->shownStateValue(), StatusOverlay::Warning);
    EXPECT_EQ(f.overlay->shownDetailKeyValue(), QStringLiteral("align-needs-selection"));

    f.design.setSelectedObjects({f.first, f.second});
    f.edits.openAlignDistribute();
    // A QPointer becomes null when its panel is deleted, which is how the test later sees that the
    // first panel is gone.
    QPointer<AlignDistributePanel> panel = f.edits.alignDistributePanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->canvasView(), &f.design);
    f.edits.openAlignDistribute();
    EXPECT_EQ(f.edits.alignDistributePanel(), panel.data());

    // Another canvas gets a panel of its own; the first one goes.
    f.active = &f.other;
    f.other.setSelectedObjects({f.first, f.second});
    f.edits.openAlignDistribute();
    EXPECT_TRUE(panel.isNull());
    ASSERT_TRUE(f.edits.alignDistributePanel());
    EXPECT_EQ(f.edits.alignDistributePanel()->canvasView(), &f.other);
    f.edits.discardAlignPanel();
    EXPECT_EQ(f.edits.alignDistributePanel(), nullptr);
    // Called again with no panel left: discarding must be harmless then too.
    f.edits.discardAlignPanel();
}

TEST(SelectionEdits, AnOpenAlignPanelIsCancelledOnlyWhenAnotherDocumentIsBound)
{
    Fixture f;
    f.design.setSelectedObjects({f.first, f.second});
    f.edits.openAlignDistribute();
    AlignDistributePanel *panel = f.edits.alignDistributePanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->isVisible());
    f.edits.settle();
    // Neither settling nor binding the document that is already bound may close the panel; only
    // the different document below does.
    f.edits.beforeBinding(&f.document);
    EXPECT_TRUE(panel->isVisible());
    Document next;
    f.edits.beforeBinding(&next);
    EXPECT_FALSE(panel->isVisible());
}

TEST(SelectionEdits, OneDuplicateArrayDialogForTheDesignSelectionClosedWithItsDrawing)
{
    struct Row
    {
        const char *name;
        bool paperwork;
        bool selected;
        bool opens;
    };
    // The paperwork row has a selection too, so paperwork alone must be what keeps the dialog
    // shut. The second row has neither, and only the third opens one.
    for (const Row &row : {Row{"paperwork", true, true, false}, Row{"nothing selected", false, false, false},
                           Row{"design selection", false, true, true}}) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.paperwork = row.paperwork;
        if (row.selected)
            f.design.setSelectedObjects({f.first});
        f.edits.openDuplicateArrayDialog();
        QPointer<DuplicateArrayDialog> dialog = f.edits.duplicateArrayDialog();
        EXPECT_EQ(!dialog.isNull(), row.opens);
        if (!dialog)
            continue;
        EXPECT_EQ(dialog->parentWidget(), &f.window);
        f.edits.openDuplicateArrayDialog();
        // Asking again while the dialog is open must hand back the same one.
        EXPECT_EQ(f.edits.duplicateArrayDialog(), dialog.data());
        f.edits.beforeNewDocument();
        // The dialog may be deleted only on a later turn of the event loop, so the test waits for
        // the pointer to become null.
        EXPECT_TRUE(test::waitUntil([&] { return dialog.isNull(); }));
    }
}

TEST(SelectionEdits, TheRescaleToolIsMadeOnceForTheWindow)
{
    Fixture f;
    RescaleTool *tool = f.edits.rescaleTool();
    ASSERT_TRUE(tool);
    // Being the window's child, the tool lives as long as the window, and a second request returns
    // the same object.
    EXPECT_EQ(tool->parent(), &f.window);
    EXPECT_EQ(f.edits.rescaleTool(), tool);
}
