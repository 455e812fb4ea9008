// Auto Sheets and the title block layout editor as the window runs them.
#include "app/DocumentFlow.h"
#include "app/MainWindow.h"
#include "app/ToolWindows.h"
#include "app/PaperRoom.h"
#include "app/panels/WindowPanels.h"
#include "ops/SheetOps.h"
#include "canvas/Canvas2DView.h"
#include "paperwork/autosheets/AutoSheetsSession.h"
#include "paperwork/editor/LayoutEditorDialog.h"
#include "paperwork/ui/TitleBlockWindow.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "tools/PaperworkTools.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"

#include "RegisteredTypes.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <set>

using namespace VRO;
using VRO::test::waitUntil;

namespace {

// Ids go into a std::set, so two snapshots compare equal whatever order the document holds its
// objects in. Equality shows that the same objects are present; it says nothing about their
// properties.
std::set<UniqueId> idsOf(const Document *doc)
{
    std::set<UniqueId> ids;
    for (const auto &object : doc->objects())
        ids.insert(object->id());
    return ids;
}

// ASSERT_NE returns from this helper alone, so after a failure here the calling test still runs
// on.
void addDesign(MainWindow &window)
{
    Document *doc = window.document();
    GeneralSceneDescription *design = window.documentBinder().designContainer();
    ASSERT_NE(design, nullptr);
    auto owned = std::make_unique<RectangleObject>();
    owned->setCorner2({2000, 1000, 0});
    // addMember takes the raw pointer while the unique_ptr still holds the object. It has to come
    // before the move into the document, which leaves owned null.
    design->addMember(owned.get());
    doc->addObject(std::move(owned));
    // The undo stack starts empty after the setup, so tests can compare it with exact lists of
    // step names.
    doc->clearUndos();
}

// Cancels the next file dialog as soon as it shows.
void cancelNextFileDialog()
{
    // Parented to the application, the timer outlives this function and fires inside the dialog's
    // own event loop. It keeps polling until a file dialog shows, so arm it only just before an
    // action that opens one.
    auto *poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            dialog->reject();
            poll->stop();
            // The timer is still emitting timeout here, so it is deleted later from the event loop
            // instead of in its own handler.
            poll->deleteLater();
        }
    });
    poll->start();
}

// Polls because the preview may be dropped only after the settling call has returned. Gives false
// if it is still there when the 2000 limit runs out.
bool sessionGone(MainWindow &window)
{
    return waitUntil([&window] { return window.windowParts().paperRoom->autoSheetsPreview() == nullptr; }, 2000);
}

} // namespace

// No design is added, so the request finds nothing to lay out. It still switches the window to
// paperwork, but starts no session and adds no object.
TEST(WindowAutoSheets, NothingToLayOutIsReported)
{
    MainWindow window;
    ASSERT_NE(window.document(), nullptr);
    const std::set<UniqueId> before = idsOf(window.document());
    window.onAutoSheetsRequested();
    EXPECT_EQ(window.windowParts().paperRoom->autoSheetsPreview(), nullptr);
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Auto Sheets: the design has no 2D content to lay out."));
    EXPECT_TRUE(window.isPaperworkMode());
    EXPECT_EQ(idsOf(window.document()), before);
}

// Each case starts a preview, runs one step that must settle it, and then checks that the document
// is back to the ids it had, with no undo step left behind.
TEST(WindowAutoSheets, TheSettleStepsCancelThePreview)
{
    struct Case
    {
        const char *name;
        std::function<void(MainWindow &)> settle;
    };
    const QList<Case> cases = {
        {"back to design", [](MainWindow &w) { w.setWorkbench(w.designWorkbench); }},
        {"save", [](MainWindow &w) { QString error; w.documentFlow()->save(&error); }},
        {"save of an untitled drawing, its dialog cancelled",
         [](MainWindow &w) {
             // The save dialog blocks inside onSaveDocument, so the canceller has to be armed
             // first or the test would wait there for a user.
             cancelNextFileDialog();
             w.onSaveDocument();
         }},
        {"undo", [](MainWindow &w) { w.onUndo(); }},
        {"another tab", [](MainWindow &w) { w.onNewDocument(); }},
        {"asked directly", [](MainWindow &w) { w.cancelAutoSheets(); }},
    };
    // Every case gets a window of its own, so sheets, tabs and undo steps from one cannot reach
    // the next.
    for (const Case &c : cases) {
        MainWindow window;
        addDesign(window);
        // Held from before the step, so the later checks stay on the previewed drawing even when
        // the step makes another document current.
        Document *doc = window.document();
        const std::set<UniqueId> before = idsOf(doc);
        SheetControlsWidget *controls = window.sidePanels().documentControls()->sheetControls();
        emit controls->autoSheetsRequested();
        // A QPointer turns null when the session is destroyed, which the last check of the loop
        // relies on.
        QPointer<AutoSheetsSession> session = window.windowParts().paperRoom->autoSheetsPreview();
        ASSERT_NE(session, nullptr) << c.name;
        EXPECT_TRUE(window.isPaperworkMode()) << c.name;
        // The preview's sheets are real objects in the document while it runs, so the count must
        // rise. Cancelling has to take them out again.
        EXPECT_GT(doc->objects().size(), before.size()) << c.name;
        // A second request while one runs is ignored.
        emit controls->autoSheetsRequested();
        EXPECT_EQ(window.windowParts().paperRoom->autoSheetsPreview(), session.data()) << c.name;
        // The spy must exist before the step runs. The count is read straight afterwards without
        // waiting, so finished has to be emitted before the settling call returns.
        QSignalSpy finished(session.data(), &AutoSheetsSession::finished);
        c.settle(window);
        ASSERT_EQ(finished.size(), 1) << c.name;
        // The signal's first argument is false when the preview was cancelled.
        EXPECT_FALSE(finished.first().first().toBool()) << c.name;
        EXPECT_EQ(idsOf(doc), before) << c.name;
        EXPECT_TRUE(doc->undoStackNames().isEmpty()) << c.name;
        EXPECT_TRUE(sessionGone(window)) << c.name;
        EXPECT_TRUE(session.isNull()) << c.name;
    }
}

// Accepting turns the whole preview into one undo step. Undo must remove all its sheets together
// and redo must bring back objects with the same ids.
TEST(WindowAutoSheets, KeptSheetsUndoWithoutLeavingThePaperOnThem)
{
    MainWindow window;
    addDesign(window);
    Document *doc = window.document();
    const std::set<UniqueId> before = idsOf(doc);
    window.onAutoSheetsRequested();
    AutoSheetsSession *session = window.windowParts().paperRoom->autoSheetsPreview();
    ASSERT_NE(session, nullptr);
    // The first previewed sheet is the one expected on both the paper canvas and the sheet bar.
    PaperProperties *shown = session->previewSheets().first();
    ASSERT_NE(window.viewFrames().paperCanvas(), nullptr);
    EXPECT_EQ(window.viewFrames().paperCanvas()->contentContainer, window.sheetContainerFor(shown));
    EXPECT_EQ(window.sidePanels().documentControls()->sheetControls()->activeSheet(), shown);
    session->accept();
    EXPECT_TRUE(sessionGone(window));
    EXPECT_EQ(doc->undoStackNames(), QStringList{QStringLiteral("Auto Sheets")});
    // Taken after accept, so the redo at the end is compared by id and not merely by the number of
    // objects.
    const std::set<UniqueId> kept = idsOf(doc);

    window.onUndo();
    EXPECT_EQ(idsOf(doc), before);
    EXPECT_EQ(window.viewFrames().paperCanvas()->contentContainer, nullptr);
    // The bar falls back to the first sheet left, none of the removed ones.
    SheetControlsWidget *bar = window.sidePanels().documentControls()->sheetControls();
    // The bar may catch up after onUndo has returned, so its state is polled. The list of sheets
    // is read afresh on each try.
    EXPECT_TRUE(waitUntil(
        [&] {
            const QList<PaperProperties *> left = PaperProperties::all(doc);
            // first() must not be called on an empty list, so a document with no sheet left
            // expects a null active sheet.
            return bar->activeSheet() == (left.isEmpty() ? nullptr : left.first()) && bar->sheetList() == left;
        },
        2000));
    window.onRedo();
    EXPECT_EQ(idsOf(doc), kept);
}

// With no active sheet at the start there is none to go back to after the cancel. The canvas may
// then show nothing, but not a container that has left the document.
TEST(WindowAutoSheets, WithoutAnActiveSheetCancelLeavesNoRemovedSheetOnShow)
{
    MainWindow window;
    addDesign(window);
    window.sidePanels().documentControls()->sheetControls()->setActiveSheetExternally(nullptr);
    window.onAutoSheetsRequested();
    ASSERT_NE(window.windowParts().paperRoom->autoSheetsPreview(), nullptr);
    window.cancelAutoSheets();
    for (GeneralSceneDescription *shown : {window.viewFrames().paperCanvas()->contentContainer})
        if (shown) {
            // A container removed with the preview would no longer be found by its id.
            EXPECT_NE(window.document()->objectById(shown->id()), nullptr);
        }
}

TEST(WindowLayoutEditor, TitleBlockWindowOpensOneEditorAtATime)
{
    MainWindow window;
    Document *doc = window.document();
    // This layout exists before the window opens, so there is a second one to edit later. Clearing
    // the undos leaves the new layout's step alone on the stack.
    auto *layout = doc->addObject<TitleBlockLayout>();
    layout->setName(QStringLiteral("Frame"));
    doc->clearUndos();
    // The search below walks the current workbench's tool sets, so the switch has to come first.
    window.setWorkbench(window.paperworkWorkbench);
    TitleBlockTool *tool = nullptr;
    for (ToolSet *set : window.currentWorkbench()->toolSets())
        for (Tool *candidate : set->tools())
            if (auto *typed = qobject_cast<TitleBlockTool *>(candidate))
                tool = typed;
    ASSERT_NE(tool, nullptr);
    window.updateTitleBlockWindow(tool);
    TitleBlockWindow *titleWindow = window.windowParts().toolWindows->titleBlockWindow();
    ASSERT_NE(titleWindow, nullptr);

    // "New Layout…" makes a layout as its own step and opens the editor.
    QPushButton *create = nullptr;
    // The button is found by its visible text, which ends in the single ellipsis character and not
    // in three dots.
    for (QPushButton *button : titleWindow->findChildren<QPushButton *>())
        if (button->text() == QString::fromUtf8("New Layout\u2026"))
            create = button;
    ASSERT_NE(create, nullptr);
    create->click();
    QPointer<LayoutEditorDialog> first = window.windowParts().toolWindows->layoutEditor();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(doc->undoStackNames(), QStringList{QStringLiteral("New Title Block Layout")});
    EXPECT_TRUE(first->isVisible());
    // A modeless editor lets click() return while it is open, so the test can go on to ask for
    // another one.
    EXPECT_FALSE(first->isModal());

    // Editing another layout closes the first editor.
    emit titleWindow->editLayoutRequested(layout);
    QPointer<LayoutEditorDialog> second = window.windowParts().toolWindows->layoutEditor();
    ASSERT_NE(second, nullptr);
    // Holds whether the first editor is still waiting for its deletion or its QPointer is already
    // null.
    EXPECT_NE(second.data(), first.data());
    EXPECT_EQ(second->layout(), layout);
    EXPECT_TRUE(waitUntil([&first] { return first.isNull(); }, 2000)) << "a closed editor is deleted";

    // Saving puts the saved layout's new name in the window's list.
    titleWindow->show();
    // findChild returns the first line edit it meets, so this relies on that being the layout's
    // name field.
    second->findChild<QLineEdit *>()->setText(QStringLiteral("Renamed Frame"));
    second->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(layout->name(), QStringLiteral("Renamed Frame"));
    EXPECT_EQ(titleWindow->layoutForApply(), layout);
    // The stack already holds the step that made the new layout, so only the last entry is
    // compared.
    EXPECT_EQ(doc->undoStackNames().last(), QStringLiteral("Edit Title Block Layout"));
    EXPECT_TRUE(waitUntil([&second] { return second.isNull(); }, 2000));
}

TEST(WindowPaperRoom, UndoingTheShownSheetTakesThePaperOffIt)
{
    MainWindow window;
    Document *doc = window.document();
    ASSERT_NE(window.viewFrames().paperCanvas(), nullptr);
    PaperProperties *added = Ops::addSheet(doc, QString());
    ASSERT_NE(added, nullptr);
    // The id is copied while the sheet exists; after the undo only this copy and the bare pointer
    // value are used, never the sheet itself.
    const UniqueId addedId = added->id();
    window.showPaperSheet(added);
    ASSERT_EQ(window.viewFrames().paperCanvas()->contentContainer, window.sheetContainerFor(added));
    window.onUndo();
    ASSERT_EQ(doc->objectById(addedId), nullptr);
    GeneralSceneDescription *shown = window.viewFrames().paperCanvas()->contentContainer;
    // Either nothing is shown, or the shown container is still part of the document.
    EXPECT_TRUE(shown == nullptr || doc->objectById(shown->id()) != nullptr);
    EXPECT_NE(window.sidePanels().documentControls()->sheetControls()->activeSheet(), added);
    // The canvas walks its container on the next add: it must not be freed.
    addDesign(window);
}

// A step that brought the shown sheet (an import's layout, Auto Sheets) is
// undone: the paper shows the sheet the bar falls back to, not a blank view
// until another sheet is clicked.
TEST(WindowPaperRoom, UndoingTheShownSheetShowsTheSheetLeft)
{
    MainWindow window;
    Document *doc = window.document();
    Canvas2DView *paper = window.viewFrames().paperCanvas();
    ASSERT_NE(paper, nullptr);
    SheetControlsWidget *bar = window.sidePanels().documentControls()->sheetControls();
    // Waits for the bar to list the sheet before selecting it. The lambda returns a value, so it
    // uses EXPECT: the ASSERT macros need a void function.
    const auto addAndChoose = [&](const QString &name) {
        PaperProperties *sheet = Ops::addSheet(doc, name);
        EXPECT_TRUE(waitUntil([&] { return bar->sheetList().contains(sheet); }, 2000));
        bar->selectSheet(sheet);
        EXPECT_EQ(paper->contentContainer, window.sheetContainerFor(sheet));
        return sheet;
    };
    addAndChoose(QStringLiteral("First"));
    addAndChoose(QStringLiteral("Layout 1"));
    window.onUndo();
    // The bar falls back to the document's first sheet; the paper shows it.
    EXPECT_TRUE(waitUntil(
        [&] {
            PaperProperties *left = bar->activeSheet();
            // Compared with the document's own first sheet and not with the one named "First", so
            // the check also holds if the document had a sheet before. Container and properties
            // must both follow the bar.
            return left && left == PaperProperties::all(doc).first()
                && paper->contentContainer == window.sheetContainerFor(left) && paper->paperProperties == left;
        },
        2000));
}

TEST(WindowAutoSheets, TheSheetBarButtonStartsASession)
{
    MainWindow window;
    addDesign(window);
    auto *button = window.sidePanels().documentControls()->sheetControls()->findChild<QToolButton *>(QStringLiteral("auto-sheets"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Auto Sheets\u2026"));
    // click() does nothing on a disabled button, so this is checked first to make a failure point
    // at the real cause.
    ASSERT_TRUE(button->isEnabled());
    button->click();
    ASSERT_NE(window.windowParts().paperRoom->autoSheetsPreview(), nullptr);
    window.cancelAutoSheets();
    EXPECT_TRUE(sessionGone(window));
}
