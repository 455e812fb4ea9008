/*
 * Sends key presses to sheet and canvas widgets and checks their effect on the undo history, the
 * group edit stack, the selection and the emitted signals. The first three tests walk a table of
 * cases and build a fresh document for each one, so undo steps and edit levels cannot leak between
 * rows. Each test puts the selection, edit level or tool in place first, then sends the key, then
 * compares the state with the expected values.
 */
#include "CanvasTestSupport.h"

#include "tools/DrawingTool.h"
#include "tools/SelectTool.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::CanvasDoc;
using VRO::test::SheetCanvasDoc;

namespace {

// Three loose objects on the sheet, stacked by their sort keys.
struct Stack : SheetCanvasDoc
{
    Stack()
    {
        const char *keys[] = {"k1", "k2", "k3"};
        for (int i = 0; i < 3; ++i) {
            RectangleObject *r = rect(QRectF(i * 10, 0, 5, 5), sheetSpace);
            // The keys ascend with the index, so objects[1] sits in the middle of the stack with
            // one neighbour below and one above.
            r->setSortKey(QString::fromLatin1(keys[i]));
            objects << r;
        }
    }
    QList<DocumentObject *> objects;
};

} // namespace

TEST(CanvasKeys, BoundShortcutsRunTheSelectionCommands)
{
    struct Case
    {
        // Doubles as the expected undo text, so it has to match the name of the undo step exactly.
        const char *label;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // True where the command needs an existing group to act on, as Ungroup does.
        bool groupFirst;
    };
    // The default bindings.
    const Case cases[] = {
        {"Group", Qt::Key_G, Qt::ControlModifier, false},
        {"Ungroup", Qt::Key_G, Qt::ShiftModifier, true},
        {"Bring to Front", Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, false},
        {"Bring Forward", Qt::Key_F, Qt::ControlModifier, false},
        {"Send Backward", Qt::Key_B, Qt::ControlModifier, false},
        {"Send to Back", Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Stack t;
        if (c.groupFirst) {
            t.sheet->setSelectedObjects({t.objects[0], t.objects[1]});
            t.sheet->groupSelection();
            ASSERT_EQ(t.doc.undoText(), QStringLiteral("Group"));
            // The group is reached through its member's parent link. The assertion on that link
            // guards the dereference that follows it.
            auto *member = static_cast<SceneObject *>(t.objects[0]);
            ASSERT_TRUE(member->parentGroupLink().linkedObject());
            t.sheet->selection = {member->parentGroupLink().linkedObject()->id()};
        } else {
            // Group gets two objects to join. The four ordering commands get the middle object,
            // which can move either way, so each of them has a change to record.
            t.sheet->setSelectedObjects(c.key == Qt::Key_G ? QList<DocumentObject *>{t.objects[0], t.objects[1]}
                                                           : QList<DocumentObject *>{t.objects[1]});
        }
        // Read after the setup, because the Ungroup case already has its Group step on the stack
        // by now. Only what the key press adds is measured.
        const int steps = t.doc.undoStackNames().size();
        QTest::keyClick(t.sheet.get(), c.key, c.modifiers);
        EXPECT_EQ(t.doc.undoStackNames().size(), steps + 1);
        EXPECT_EQ(t.doc.undoText(), QString::fromLatin1(c.label));
    }
    // An unbound combination runs nothing.
    Stack t;
    t.sheet->setSelectedObjects({t.objects[1]});
    QTest::keyClick(t.sheet.get(), Qt::Key_G, Qt::AltModifier);
    EXPECT_TRUE(t.doc.undoStackNames().isEmpty());
}

TEST(CanvasKeys, ReturnEndsEveryGroupEditAndEscapeOneLevel)
{
    struct Case
    {
        const char *name;
        Qt::Key key;
        // Depth of the edit stack after the key, starting from 2: Return and Enter go from 2 to 0,
        // Escape from 2 to 1.
        int levelsLeft;
        // How often editDone fires. Closing both levels with Return emits it once, not once per
        // level, and stepping up one level does not emit it.
        int done;
    };
    const Case cases[] = {{"Return", Qt::Key_Return, 0, 1}, {"Enter", Qt::Key_Enter, 0, 1},
                          {"Escape", Qt::Key_Escape, 1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CanvasDoc t;
        RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
        auto *inner = static_cast<SceneGroup *>(t.add(std::make_unique<SceneGroup>()));
        auto *outer = static_cast<SceneGroup *>(t.add(std::make_unique<SceneGroup>()));
        // Membership is linked by hand in both directions, child list and parent link, giving a
        // inside inner inside outer.
        inner->childrenLink().addLink(a);
        a->parentGroupLink().setLink(inner);
        outer->childrenLink().addLink(inner);
        inner->parentGroupLink().setLink(outer);
        t.view->adoptGroupChildren({inner, outer});
        // The outer group is entered first and the inner one from there, which makes the stack two
        // levels deep.
        t.view->enterGroupEditMode(outer);
        t.view->descendIntoContainer(inner);
        ASSERT_EQ(t.view->editStack.size(), 2);
        QSignalSpy done(t.view.get(), &Canvas2DView::editDone);
        QTest::keyClick(t.view.get(), c.key);
        EXPECT_EQ(t.view->editStack.size(), c.levelsLeft);
        EXPECT_EQ(done.count(), c.done);
    }
}

// The outcome depends on the active tool first. With a drawing tool, Escape emits
// selectToolRequested and leaves an open edit and the selection alone. Without one it closes an
// edit level, and only when no edit is open does it clear the selection.
TEST(CanvasKeys, EscapeLeavesAnEditBeforeAskingForTheSelectTool)
{
    struct Case
    {
        const char *name;
        bool drawingTool;
        bool editOpen;
        int editLeft;
        int selectRequests;
        int selectionCleared; // -1: whatever leaving the edit selects
    };
    const Case cases[] = {
        {"select mode in an edit: one level up", false, true, 0, 0, -1},
        {"drawing tool in an edit: back to Select", true, true, 1, 1, 0},
        {"drawing tool: back to Select", true, false, 0, 1, 0},
        {"select mode: the selection goes", false, false, 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CanvasDoc t;
        RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
        RectangleObject *b = t.rect(QRectF(20, 0, 10, 10));
        auto *g = static_cast<SceneGroup *>(t.add(std::make_unique<SceneGroup>()));
        g->childrenLink().addLink(a);
        a->parentGroupLink().setLink(g);
        t.view->adoptGroupChildren({g});
        if (c.editOpen)
            t.view->enterGroupEditMode(g);
        // With the edit open the selected object is a, a member of the edited group; otherwise it
        // is b, which belongs to no group.
        t.view->setSelectedObjects({c.editOpen ? static_cast<DocumentObject *>(a) : b});
        DrawingTool drawing;
        if (c.drawingTool)
            t.view->setActiveTool(&drawing);
        QSignalSpy requests(t.view.get(), &Canvas2DView::selectToolRequested);
        QTest::keyClick(t.view.get(), Qt::Key_Escape);
        EXPECT_EQ(t.view->editStack.size(), c.editLeft);
        EXPECT_EQ(requests.count(), c.selectRequests);
        if (c.selectionCleared >= 0) {
            EXPECT_EQ(t.view->selection.isEmpty(), c.selectionCleared == 1);
        }
        // The tool is declared after t and so is destroyed before it. Detaching it here keeps the
        // view from holding a pointer to a dead tool.
        t.view->setActiveTool(nullptr);
    }
}

TEST(CanvasKeys, DeleteIsTakenOnlyWhenSomethingWasDeleted)
{
    CanvasDoc t;
    RectangleObject *a = t.rect(QRectF(0, 0, 10, 10));
    // Copied before the deletion, since a must not be read afterwards; the lookup by id shows
    // whether the object is gone.
    const UniqueId id = a->id();
    // With a drawing tool active the selection is still deleted.
    DrawingTool drawing;
    t.view->setActiveTool(&drawing);
    t.view->setSelectedObjects({a});
    // The event is built by hand because the test needs its accepted flag after delivery, which
    // QTest::keyClick does not hand back.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(t.view.get(), &press);
    EXPECT_TRUE(press.isAccepted());
    EXPECT_EQ(t.doc.objectById(id), nullptr);
    EXPECT_EQ(t.doc.undoText(), QStringLiteral("Delete Objects"));
    // Nothing selected: the key is left to the widget.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Relies on the first press having emptied the selection along with the object; nothing is
    // deselected explicitly in between.
    QCoreApplication::sendEvent(t.view.get(), &again);
    EXPECT_FALSE(again.isAccepted());
    t.view->setActiveTool(nullptr);
}
