/*
 * Checks the panel that shows a document's objects as a tree, with group members under their group
 * and organisation records under a "Document Data" row. The full list is built once the panel is
 * visible, and not at the moment the document is set, so the tests wait until isStale() turns
 * false. After that, document changes update single rows, and rebuildCount() tells the two ways
 * apart. Further tests follow a row to the canvas selection and close a loop of group links.
 */
#include "ui/organisation/ProjectObjectsPanel.h"

#include "canvas/Canvas2DView.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "tests/canvas/CanvasTestSupport.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/document/SceneGroup.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "tests/support/WaitUntil.h"
#include <QTreeWidget>

using namespace VRO;

namespace {

class ProjectObjectsPanelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { registerDocumentTypes(); }

    // Rows by their "Type" text, depth first.
    static QStringList rows(QTreeWidget *tree)
    {
        QStringList out;
        // Held in a std::function because the lambda calls itself by name for the children, which
        // an auto variable would not allow.
        std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
            out << QString(depth * 2, QLatin1Char(' ')) + item->text(0);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            walk(tree->topLevelItem(i), 0);
        return out;
    }

    // A fixture member outlives the panels, which are locals of the tests, so a panel may still be
    // attached to it when it is destroyed.
    Document doc;
};

} // namespace

TEST_F(ProjectObjectsPanelTest, ListingRuleAndNesting)
{
    ProjectObjectsPanel panel(nullptr);
    doc.openTransaction(QStringLiteral("Setup"));
    doc.addObject(std::make_unique<GeneralSceneDescription>());
    auto *group = doc.addObject<SceneGroup>();
    auto *inGroup = doc.addObject<RectangleObject>();
    inGroup->parentGroupLink().setLink(group);
    auto *asset = doc.addObject<Asset>();
    auto *assetContent = doc.addObject<RectangleObject>();
    // The link is looked up by attribute name; the cast gives null if the attribute is not a link,
    // and then nothing is linked.
    if (auto *link = dynamic_cast<AttributeLink *>(assetContent->attributeByName(QStringLiteral("ParentAsset"))))
        link->setLink(asset);
    doc.commitTransaction();

    // Neither an asset nor an object linked to one is listed, while a member of a group is. Null
    // is answered with false.
    EXPECT_FALSE(panel.shouldList(asset));
    EXPECT_FALSE(panel.shouldList(assetContent));
    EXPECT_TRUE(panel.shouldList(inGroup));
    EXPECT_FALSE(panel.shouldList(nullptr));
    EXPECT_FALSE(ProjectObjectsPanel::isDocumentData(nullptr));

    panel.show();
    panel.setDocument(&doc);
    // Showing the panel and setting the document does not fill the tree at once, so the rows are
    // read after the wait.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return !panel.isStale(); }));
    const QStringList shown = rows(panel.tree());
    EXPECT_TRUE(shown.contains(QStringLiteral("SceneGroup")));
    EXPECT_TRUE(shown.contains(QStringLiteral("  RectangleObject"))) << shown.join('|').toStdString();
    // Counts the rectangle both at the top level and one level down. A total of 1 means that the
    // group's member is listed and the asset's content is not.
    EXPECT_EQ(shown.count(QStringLiteral("RectangleObject")) + shown.count(QStringLiteral("  RectangleObject")), 1);
    EXPECT_FALSE(shown.contains(QStringLiteral("Asset")));
    // The organisation records sit under one "Document Data" row.
    EXPECT_EQ(shown.count(QStringLiteral("Document Data")), 1);
    const int dataRow = shown.indexOf(QStringLiteral("Document Data"));
    // An indented next row shows that the section has a child. value() gives an empty string past
    // the end, so a section in last place fails the check without an out-of-range access.
    EXPECT_TRUE(shown.value(dataRow + 1).startsWith(QStringLiteral("  "))) << shown.join('|').toStdString();

    // Changes of the document reach their row at once, without a rebuild.
    doc.openTransaction(QStringLiteral("Add"));
    auto *added = doc.addObject<RectangleObject>();
    // The label is set after the object was added, so its row has to follow this later change too.
    added->setLabel(QStringLiteral("New one"));
    doc.commitTransaction();
    // Still 1, the build made after show(): the new row came from an update of the existing tree.
    EXPECT_EQ(panel.rebuildCount(), 1);
    bool found = false;
    // Column 1 holds the label followed by the id in brackets, so the search goes by the start of
    // the text and the full text is compared below. Without MatchRecursive nested rows would be
    // passed over.
    for (QTreeWidgetItem *item : panel.tree()->findItems(QStringLiteral("New one"), Qt::MatchStartsWith | Qt::MatchRecursive, 1))
        found = found || item->text(1) == QStringLiteral("New one  [%1]").arg(added->id().toString());
    EXPECT_TRUE(found);
    panel.setDocument(nullptr);
    EXPECT_EQ(panel.tree()->topLevelItemCount(), 0);
}

TEST_F(ProjectObjectsPanelTest, DetailsSelectsTheRowsObjectOnTheCanvas)
{
    // The document and the canvas view both come from t, so the panel's rows and the view's
    // selection refer to the same objects. The fixture's own doc is not used here.
    VRO::test::CanvasDoc t;
    RectangleObject *rect = t.rect(QRectF(0, 0, 10, 10));
    rect->setLabel(QStringLiteral("Pick me"));
    ProjectObjectsPanel panel(nullptr);
    panel.setCanvas(t.view.get());
    panel.show();
    panel.setDocument(&t.doc);
    ASSERT_TRUE(VRO::test::waitUntil([&] { return !panel.isStale(); }));
    // No row is current yet, so the button has nothing to act on; making the row current below
    // enables it.
    EXPECT_FALSE(panel.detailsButton()->isEnabled());
    const QList<QTreeWidgetItem *> hits =
        panel.tree()->findItems(QStringLiteral("Pick me"), Qt::MatchStartsWith | Qt::MatchRecursive, 1);
    ASSERT_EQ(hits.size(), 1);
    panel.tree()->setCurrentItem(hits.front());
    ASSERT_TRUE(panel.detailsButton()->isEnabled());
    panel.detailsButton()->click();
    EXPECT_EQ(t.view->selectedObjects(), QList<DocumentObject *>{rect});
    // A double click does the same; the Document Data row has no object.
    t.view->setSelectedObjects({});
    // The selection was cleared first, so this signal has to select the object by itself. It is
    // emitted directly, without a simulated mouse click.
    emit panel.tree()->itemDoubleClicked(hits.front(), 0);
    EXPECT_EQ(t.view->selectedObjects(), QList<DocumentObject *>{rect});
    t.view->setSelectedObjects({});
    panel.tree()->setCurrentItem(panel.dataSectionItem());
    // Called directly, so the handler itself has to cope with a current row that stands for no
    // object and leave the selection empty.
    panel.onShowDetails();
    EXPECT_TRUE(t.view->selectedObjects().isEmpty());
}

TEST_F(ProjectObjectsPanelTest, AHiddenPanelWaitsAndAShownOneRebuildsOncePerDocument)
{
    doc.openTransaction(QStringLiteral("Setup"));
    doc.addObject<RectangleObject>()->setLabel(QStringLiteral("before"));
    doc.commitTransaction();
    ProjectObjectsPanel panel(nullptr);
    panel.setDocument(&doc);
    doc.openTransaction(QStringLiteral("Add"));
    doc.addObject<RectangleObject>()->setLabel(QStringLiteral("after"));
    doc.commitTransaction();
    // Hidden: only what came after is listed.
    EXPECT_EQ(rows(panel.tree()), QStringList{"RectangleObject"});
    // The one row came from a single update while hidden. It does not count as the full list, so
    // the panel stays stale until it is shown.
    EXPECT_TRUE(panel.isStale());
    panel.show();
    ASSERT_TRUE(VRO::test::waitUntil([&] { return !panel.isStale(); }));
    EXPECT_EQ(panel.rebuildCount(), 1);
    // The rebuild adds "before" and replaces the row "after" already had: two rows, not three.
    EXPECT_EQ(rows(panel.tree()).count(QStringLiteral("RectangleObject")), 2);
    panel.hide();
    panel.show();
    // Gives a rebuild queued by the second show() the chance to run; otherwise the count would be
    // read too early to reveal it.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.rebuildCount(), 1);
    panel.setDocument(nullptr);
    EXPECT_EQ(panel.tree()->topLevelItemCount(), 0);
}

TEST_F(ProjectObjectsPanelTest, GroupsNestAndAGroupCycleEndsAtTheTopInsteadOfHanging)
{
    ProjectObjectsPanel panel(nullptr);
    panel.show();
    panel.setDocument(&doc);
    ASSERT_TRUE(VRO::test::waitUntil([&] { return !panel.isStale(); }));
    doc.openTransaction(QStringLiteral("Setup"));
    auto *a = doc.addObject<SceneGroup>();
    auto *b = doc.addObject<SceneGroup>();
    auto *member = doc.addObject<RectangleObject>();
    b->parentGroupLink().setLink(a);
    member->parentGroupLink().setLink(b);
    doc.commitTransaction();
    // All three objects were added before they were linked, so their rows have to move under the
    // right parent when the links change.
    EXPECT_EQ(panel.itemFor(b->id())->parent(), panel.itemFor(a->id()));
    EXPECT_EQ(panel.itemFor(member->id())->parent(), panel.itemFor(b->id()));

    // A damaged file closes the loop: A inside B inside A.
    a->parentGroupLink().setLink(b);
    QTreeWidgetItem *rowA = panel.itemFor(a->id());
    QTreeWidgetItem *rowB = panel.itemFor(b->id());
    ASSERT_NE(rowA, nullptr);
    ASSERT_NE(rowB, nullptr);
    // Walks up to the top level, which must be reached without meeting the starting row again.
    for (QTreeWidgetItem *up = rowA->parent(); up; up = up->parent())
        EXPECT_NE(up, rowA);
    for (QTreeWidgetItem *up = rowB->parent(); up; up = up->parent())
        EXPECT_NE(up, rowB);
    // Builds the rows anew with the loop already in the data. It has to finish, and the member
    // inside the looped groups must still get a row.
    panel.rebuild();
    EXPECT_NE(panel.itemFor(member->id()), nullptr);

    // Undo of the setup takes the rows away; redo brings them back.
    a->parentGroupLink().setLink(nullptr);
    // The id is copied so that the lookups after the undo do not go through the object pointer.
    const UniqueId memberId = member->id();
    doc.undo();
    EXPECT_EQ(panel.itemFor(memberId), nullptr);
    doc.redo();
    ASSERT_NE(panel.itemFor(memberId), nullptr);
    EXPECT_NE(panel.itemFor(memberId)->parent(), nullptr);
    // One build after show() plus the explicit rebuild() above. Undo and redo got by with row
    // updates.
    EXPECT_EQ(panel.rebuildCount(), 2);
}
