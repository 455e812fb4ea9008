#include "library/AssetEditorWindow.h"

#include "canvas/Canvas2DView.h"
#include "library/AssetStatsCard.h"
#include "library/OriginQuickSetWidget.h"
#include "scene/data/SceneObjectFixtures.h"
#include "scene/data/drawing/LineObject.h"
#include "ops/DataTagOps.h"
#include "scene/data/drawing/LeaderHost.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagPreviewState.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/rig/Actor.h"
#include "tools/DraftingTools.h"
#include "tools/PlaceholderTools.h"
#include "tools/SelectTool.h"
#include "tools/ToolSet.h"

#include "tests/support/WaitUntil.h"
#include "tests/tools/DrawingCanvasSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>

using namespace VRO;

namespace {

class AssetEditorWindowTest : public VRO::testing::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        activeModelSpace();
        asset = add<Asset>();
        asset->setName(QStringLiteral("Clamp"));
        auto *line = add<LineObject>();
        line->setEndPoint({100, 50, 0});
        asset->childObjects().addLink(line);
        window = std::make_unique<AssetEditorWindow>();
    }

    void TearDown() override { window.reset(); }

    template <typename T>
    T *toolOf(const QString &set)
    {
        for (ToolSet *s : window->toolSets())
            if (s->name() == set)
                for (Tool *tool : s->tools())
                    if (auto *found = dynamic_cast<T *>(tool))
                        return found;
        return nullptr;
    }

    Asset *asset = nullptr;
    std::unique_ptr<AssetEditorWindow> window;
};

} // namespace

TEST_F(AssetEditorWindowTest, ToolSetsOfferOnlyFinishedTools)
{
    ASSERT_EQ(window->toolSets().size(), 3);
    EXPECT_EQ(window->toolSets()[0]->name(), QStringLiteral("General"));
    EXPECT_EQ(window->toolSets()[0]->tools().size(), 5);
    EXPECT_EQ(window->toolSets()[1]->tools().size(), 9);
    EXPECT_EQ(window->toolSets()[2]->name(), QStringLiteral("Designer Controls"));
    EXPECT_EQ(window->toolSets()[2]->tools().size(), 3);
    for (ToolSet *set : window->toolSets())
        for (Tool *tool : set->tools()) {
            EXPECT_EQ(dynamic_cast<GroupTool *>(tool), nullptr);
            EXPECT_EQ(dynamic_cast<SmartGuidesTool *>(tool), nullptr);
            EXPECT_EQ(dynamic_cast<SnappingTool *>(tool), nullptr);
            EXPECT_FALSE(tool->inDevelopment()) << tool->text().toStdString();
        }
}

TEST_F(AssetEditorWindowTest, TheStatisticsCardCountsCopiesAndObjects)
{
    AssetStatsCard *card = window->statsCard();
    for (QLabel *value : {card->copiesValue(), card->objectsValue(), card->drawCallsValue()})
        EXPECT_EQ(value->text(), QStringLiteral("0"));
    for (int i = 0; i < 2; ++i)
        add<Actor>()->assetDef().setLink(asset);
    add<Actor>(); // places nothing
    window->openForAsset(asset, doc.get(), nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return card->copiesValue()->text() == QStringLiteral("2"); }, 2000));
    EXPECT_EQ(card->objectsValue()->text(), QStringLiteral("1"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Asset Editor \u2014 Clamp"));
    EXPECT_TRUE(window->originWidget()->isEnabled());
    // A new copy is counted with the step that places it.
    inTransaction([&] { add<Actor>()->assetDef().setLink(asset); });
    EXPECT_EQ(card->copiesValue()->text(), QStringLiteral("3"));
}

// The canvas edits the document itself: a drawn line is one undo step of
// the document, added to the asset, and closing holds nothing back.
TEST_F(AssetEditorWindowTest, AnEditIsOneUndoStepOfTheDocumentAndClosingKeepsIt)
{
    window->openForAsset(asset, doc.get(), nullptr);
    Canvas2DView *canvas = window->canvas();
    ASSERT_EQ(canvas->assetBeingEdited(), asset);
    canvas->snapEngine.enabled = false;
    LineTool *line = toolOf<LineTool>(QStringLiteral("Drawing"));
    ASSERT_NE(line, nullptr);
    line->trigger();
    EXPECT_EQ(window->toolboxSet(), window->toolSets()[1]);
    EXPECT_EQ(window->toolSets()[0]->activeTool(), nullptr) << "one tool at a time";
    const QStringList before = doc->undoStackNames();
    drawtest::click(*canvas, {40, 40});
    drawtest::click(*canvas, {140, 90});
    ASSERT_EQ(doc->undoStackNames().size(), before.size() + 1) << doc->undoStackNames().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(doc->undoStackNames().last(), QStringLiteral("Draw Line"));
    ASSERT_EQ(asset->childObjects().linkedObjects().size(), 2u);

    // The close button does what Done does.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(canvas->assetBeingEdited(), nullptr);
    EXPECT_EQ(window->toolSets()[1]->activeTool(), nullptr);
    EXPECT_EQ(asset->childObjects().linkedObjects().size(), 2u);
    doc->undo();
    EXPECT_EQ(asset->childObjects().linkedObjects().size(), 1u);
}

TEST_F(AssetEditorWindowTest, DoneAndDeletingTheAssetBothLeaveTheWindow)
{
    window->openForAsset(asset, doc.get(), nullptr);
    ASSERT_TRUE(window->isVisible());
    emit window->canvas()->editDone();
    EXPECT_FALSE(window->isVisible());

    window->openForAsset(asset, doc.get(), nullptr);
    ASSERT_TRUE(window->isVisible());
    inTransaction([&] { doc->removeObject(asset->id()); });
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->currentAsset(), nullptr);

    // Null arguments open nothing.
    window->openForAsset(nullptr, doc.get(), nullptr);
    EXPECT_FALSE(window->isVisible());
}

namespace {

class StyleModeTest : public AssetEditorWindowTest
{
protected:
    void SetUp() override
    {
        AssetEditorWindowTest::SetUp();
        style = DataTagStyle::createEmpty(doc.get(), QStringLiteral("Tag"));
        ASSERT_NE(style, nullptr);
    }

    Asset *style = nullptr;
};

} // namespace

TEST_F(StyleModeTest, ControlsAreStepsAndShowTokensIsNot)
{
    window->openForAsset(asset, doc.get(), nullptr);
    EXPECT_FALSE(window->inStyleMode()) << "a symbol is no style";
    window->openForAsset(style, doc.get(), nullptr);
    ASSERT_TRUE(window->inStyleMode());
    ASSERT_NE(window->styleDock(), nullptr);
    EXPECT_EQ(window->styleDock()->objectName(), QStringLiteral("asset-editor-tag-style-dock"));
    const QStringList before = doc->undoStackNames();
    EXPECT_EQ(window->styleCombo(0)->currentData().toString(), QString());

    window->showTokensBox()->toggle();
    EXPECT_EQ(doc->undoStackNames(), before) << "a preview setting";
    EXPECT_TRUE(DataTagPreviewState::instance()->showTokens(style->id()));

    LeaderSpec spec = style->tagLeader().spec();
    window->styleCombo(3)->setCurrentIndex(3);
    EXPECT_EQ(doc->undoStackNames().last(), QStringLiteral("Tag Style: Leader End"));
    EXPECT_EQ(style->tagLeader().spec().objectEnd, 3);
    EXPECT_EQ(style->tagLeader().spec().shape, spec.shape);
    EXPECT_EQ(style->tagLeader().spec().tagEnd, spec.tagEnd);
    const int placement = 1 - window->styleCombo(1)->currentIndex();
    window->styleCombo(1)->setCurrentIndex(placement);
    EXPECT_EQ(doc->undoStackNames().last(), QStringLiteral("Tag Style: Placement"));
    EXPECT_EQ(style->attributeByName(QStringLiteral("TagPlacement"))->toVariant().toInt(), placement);
    EXPECT_EQ(doc->undoStackNames().size(), before.size() + 2);

    // Reopened, the controls show the stored values without a step.
    const QStringList now = doc->undoStackNames();
    window->openForAsset(style, doc.get(), nullptr);
    EXPECT_EQ(window->styleCombo(1)->currentIndex(), placement);
    EXPECT_EQ(window->styleCombo(3)->currentIndex(), 3);
    EXPECT_EQ(doc->undoStackNames(), now);
}

TEST_F(StyleModeTest, AFieldDropIsOneInsertFieldStep)
{
    window->openForAsset(style, doc.get(), nullptr);
    Canvas2DView *canvas = window->canvas();
    ASSERT_TRUE(test::waitUntil([&] { return canvas->width() > 100; }, 2000));
    const QStringList before = doc->undoStackNames();
    ASSERT_TRUE(window->dropField(QStringLiteral("object.Name"), QPointF(50, 50)));
    ASSERT_EQ(doc->undoStackNames().size(), before.size() + 1);
    EXPECT_EQ(doc->undoStackNames().last(), QStringLiteral("Insert Field"));
    ASSERT_EQ(style->childObjects().linkedObjects().size(), 1u);
    auto *text = qobject_cast<TextObject *>(style->childObjects().linkedObjects().front());
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->richText().contains(QStringLiteral("{object.Name}")));
    // Payloads that name no field are refused.
    for (const char *bad : {"", "a}b", "{x"})
        EXPECT_FALSE(window->dropField(QString::fromLatin1(bad), QPointF(50, 50))) << bad;
    EXPECT_EQ(doc->undoStackNames().size(), before.size() + 1);
    window->openForAsset(asset, doc.get(), nullptr);
    EXPECT_FALSE(window->dropField(QStringLiteral("object.Name"), QPointF(50, 50))) << "outside style mode";
}

TEST_F(StyleModeTest, ClosingUpdatesPlacedTagsInOneStepOnlyWhenThereAreAny)
{
    window->openForAsset(style, doc.get(), nullptr);
    QStringList before = doc->undoStackNames();
    window->close();
    EXPECT_EQ(doc->undoStackNames(), before) << "no placed tag, no step";

    Ops::TagPlacementRequest request;
    request.style = style;
    ASSERT_NE(Ops::placeDataTag(doc.get(), request), nullptr);
    window->openForAsset(style, doc.get(), nullptr);
    before = doc->undoStackNames();
    window->close();
    ASSERT_EQ(doc->undoStackNames().size(), before.size() + 1);
    EXPECT_EQ(doc->undoStackNames().last(), QStringLiteral("Update Data Tags"));
}
