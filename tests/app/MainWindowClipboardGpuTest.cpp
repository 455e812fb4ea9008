// The Edit menu's clipboard commands on a real canvas.
#include "app/CommandMenus.h"
#include "app/MainWindow.h"
#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneClipboard.h"

#include "RegisteredTypes.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

using VRO::MainWindow;

// Walks the clipboard through foreign text, a copied object and foreign text again, with and
// without a selection, to show that Copy and Cut depend on the selection alone and Paste on the
// clipboard alone.
TEST(MainWindowClipboard, EnablingFollowsSelectionAndClipboard)
{
    MainWindow window;
    ASSERT_TRUE(window.viewFrames().designCanvas());
    VRO::DocumentObject *rect = addRect(window.document(), 0, 0);
    QApplication::clipboard()->setText(QStringLiteral("plain text from elsewhere"));
    struct State
    {
        bool copy;
        bool paste;
    };
    // Reads the actions afresh on each call. Each flag joins two actions with "and": true proves
    // that both are enabled, while false proves only that at least one of them is disabled.
    auto state = [&window] {
        return State{window.commandMenus()->clipboard()->copyAction()->isEnabled() && window.commandMenus()->clipboard()->cutAction()->isEnabled(),
                     window.commandMenus()->clipboard()->pasteAction()->isEnabled() && window.commandMenus()->clipboard()->pasteInPlaceAction()->isEnabled()};
    };
    EXPECT_FALSE(state().copy);
    EXPECT_FALSE(state().paste);
    // Selecting enables Copy and Cut without touching the clipboard.
    window.viewFrames().designCanvas()->setSelectedObjects({rect});
    EXPECT_TRUE(state().copy);
    EXPECT_FALSE(state().paste);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("plain text from elsewhere"));
    window.onCopy();
    EXPECT_TRUE(state().paste);
    // The copied object is still on the clipboard here, so only the lost selection can turn Copy
    // off.
    window.viewFrames().designCanvas()->setSelectedObjects({});
    EXPECT_FALSE(state().copy);
    // Text from another program is nothing to paste.
    QApplication::clipboard()->setText(QStringLiteral("again"));
    EXPECT_FALSE(state().paste);
}

TEST(MainWindowClipboard, CutIsOneUndoableDeletionAndPasteInPlaceAcrossDocuments)
{
    MainWindow window;
    VRO::Document *doc = window.document();
    VRO::DocumentObject *rect = addRect(doc, 40000, 40000);
    // The id is taken while the rectangle is still in the document, because the lookup after the
    // cut goes by id and not through the pointer.
    const VRO::UniqueId id = rect->id();
    window.viewFrames().designCanvas()->setSelectedObjects({rect});
    const qsizetype before = doc->undoStackNames().size();
    window.onCut();
    EXPECT_EQ(doc->objectById(id), nullptr);
    // Exactly one new entry means that a single undo takes back the whole cut.
    EXPECT_EQ(doc->undoStackNames().size(), before + 1);
    EXPECT_TRUE(window.commandMenus()->undoAction()->isEnabled());
    EXPECT_TRUE(window.commandMenus()->clipboard()->pasteAction()->isEnabled());

    // Another tab: pasted in place, selected and brought into view.
    window.onNewDocument();
    VRO::Document *other = window.document();
    ASSERT_NE(other, doc);
    // The rectangle was cut at 40000, 40000 and pasting in place keeps it there, so the new
    // document's camera has to move to show it.
    const QPointF centreBefore = window.viewFrames().designCanvas()->camera.center;
    window.onPasteInPlace();
    const QList<VRO::DocumentObject *> selected = window.viewFrames().designCanvas()->selectedObjects();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(other->undoStackNames().constLast(), QStringLiteral("Paste"));
    EXPECT_NE(window.viewFrames().designCanvas()->camera.center, centreBefore);
}
