/*
 * Checks that the undo panel's list follows the document's undo and redo stacks, with redo steps
 * above a "current" marker and undo steps below it.
 */
#include "ui/organisation/UndoRedoPanel.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "widgets/theme/ThemeManager.h"

#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QListWidget>

using namespace VRO;

namespace {

// Adds an object so that the transaction has something to record and leaves one undo step with the
// given name.
void step(Document &doc, const QString &name)
{
    doc.openTransaction(name);
    doc.addObject<RectangleObject>();
    doc.commitTransaction();
}

} // namespace

TEST(UndoRedoPanel, ListsRedoAboveTheMarkerAndUndoBelowNewestNearest)
{
    registerDocumentTypes();
    // The row colours compared further down are those of this theme, so it is set before the panel
    // exists.
    ThemeManager::instance().setTheme("Dark");
    Document doc;
    UndoRedoPanel panel;
    EXPECT_EQ(panel.list()->count(), 0);
    panel.setDocument(&doc);
    // A document without steps still shows the marker, while no document leaves the list empty.
    EXPECT_EQ(listTexts(panel.list()), QStringList{QStringLiteral("\u2500\u2500 current \u2500\u2500")});
    for (const char *name : {"First", "Second", "Third"})
        step(doc, QString::fromLatin1(name));
    doc.undo();
    doc.undo();
    const QStringList expected{QStringLiteral("\u2191  Second"), QStringLiteral("\u2191  Third"),
                               QStringLiteral("\u2500\u2500 current \u2500\u2500"), QStringLiteral("   First")};
    // Two undos leave First to undo, and Second and Third to redo. Second, which redo takes next,
    // is at the top and Third is next to the marker.
    EXPECT_EQ(listTexts(panel.list()), expected);
    EXPECT_FALSE(panel.list()->item(2)->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(panel.list()->item(0)->foreground().color(), QColor(232, 234, 237));
    EXPECT_EQ(panel.list()->item(3)->foreground().color(), QColor(160, 164, 168));
    EXPECT_EQ(panel.list()->selectionMode(), QAbstractItemView::NoSelection);
    doc.redo();
    // Second has moved below, so one redo row is left and the marker goes from row 2 to row 1.
    EXPECT_EQ(listTexts(panel.list()).value(1), QStringLiteral("\u2500\u2500 current \u2500\u2500"));
    // A step that records nothing still clears the redo stack: the redo
    // rows must not outlive it.
    doc.openTransaction(QStringLiteral("Nothing"));
    doc.commitTransaction();
    ASSERT_TRUE(doc.redoStackNames().isEmpty());
    EXPECT_EQ(listTexts(panel.list()).value(0), QStringLiteral("\u2500\u2500 current \u2500\u2500"));
    panel.setDocument(nullptr);
    EXPECT_EQ(panel.list()->count(), 0);
}
