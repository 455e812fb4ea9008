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
        std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
            out << QString(depth * 2, QLatin1Char(' ')) + item->text(0);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            walk(tree->topLevelItem(i), 0);
        return out;
    }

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
    if (auto *link = dynamic_cast<AttributeLink *>(assetContent->attributeByName(QStringLiteral("ParentAsset"))))
        link->setLink(asset);
    doc.commitTransaction();

    EXPECT_FALSE(panel.shouldList(asset));
    EXPECT_FALSE(panel.shouldList(assetContent));
    EXPECT_TRUE(panel.shouldList(inGroup));
    EXPECT_FALSE(panel.shouldList(nullptr));
    EXPECT_FALSE(ProjectObjectsPanel::isDocumentData(nullptr));

    panel.setDocument(&doc);
    const QStringList shown = rows(panel.tree());
    EXPECT_TRUE(shown.contains(QStringLiteral("SceneGroup")));
    EXPECT_TRUE(shown.contains(QStringLiteral("  RectangleObject"))) << shown.join('|').toStdString();
    EXPECT_EQ(shown.count(QStringLiteral("RectangleObject")) + shown.count(QStringLiteral("  RectangleObject")), 1);
    EXPECT_FALSE(shown.contains(QStringLiteral("Asset")));
    // The organisation records sit under one "Document Data" row.
    EXPECT_EQ(shown.count(QStringLiteral("Document Data")), 1);
    const int dataRow = shown.indexOf(QStringLiteral("Document Data"));
    EXPECT_TRUE(shown.value(dataRow + 1).startsWith(QStringLiteral("  "))) << shown.join('|').toStdString();

    // Changes of the document follow on the next turn of the event loop.
    doc.openTransaction(QStringLiteral("Add"));
    auto *added = doc.addObject<RectangleObject>();
    added->setLabel(QStringLiteral("New one"));
    doc.commitTransaction();
    QTest::qWait(20);
    bool found = false;
    for (QTreeWidgetItem *item : panel.tree()->findItems(QStringLiteral("New one"), Qt::MatchStartsWith | Qt::MatchRecursive, 1))
        found = found || item->text(1) == QStringLiteral("New one  [%1]").arg(added->id().toString());
    EXPECT_TRUE(found);
    panel.setDocument(nullptr);
    EXPECT_EQ(panel.tree()->topLevelItemCount(), 0);
}

TEST_F(ProjectObjectsPanelTest, DetailsSelectsTheRowsObjectOnTheCanvas)
{
    VRO::test::CanvasDoc t;
    RectangleObject *rect = t.rect(QRectF(0, 0, 10, 10));
    rect->setLabel(QStringLiteral("Pick me"));
    ProjectObjectsPanel panel(nullptr);
    panel.setCanvas(t.view.get());
    panel.setDocument(&t.doc);
    EXPECT_FALSE(panel.detailsButton()->isEnabled());
    const QList<QTreeWidgetItem *> hits =
        panel.tree()->findItems(QStringLiteral("Pick me"), Qt::MatchStartsWith | Qt::MatchRecursive, 1);
    ASSERT_EQ(hits.size(), 1);
    panel.tree()->setCurrentItem(hits.front());
    ASSERT_TRUE(panel.detailsButton()->isEnabled());
    panel.detailsButton()->click();
    EXPECT_EQ(t.view->selectedObjects(), QList<DocumentObject *>{rect});
}
