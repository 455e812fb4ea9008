/*
 * Drives the asset editor window through its public calls and checks what comes back: its tools,
 * docks, statistics card, framing, and the undo stack of the document it edits. A shared fixture
 * builds a document with one small asset and an unopened window; each test then opens the window
 * on an asset or a tag style, acts on the canvas, tools or dock controls, and reads the result.
 * Undo step names and counts are the main evidence that an action reached the document exactly
 * once, or left it alone. Tests that involve the surrounding panels replace the fixture's window
 * with one built from injected panel factories. Where the window may settle after the call
 * returns, the test polls for the state; elsewhere it expects the result at once.
 */
#include "library/AssetEditorWindow.h"

#include "canvas/Canvas2DView.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidget.h"
#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h"
#include "library/AssetStatsCard.h"
#include "library/OriginQuickSetWidget.h"
#include "scene/data/SceneObjectFixtures.h"
#include "scene/data/drawing/LineObject.h"
#include "ops/DataTagOps.h"
#include "ops/OperationTransaction.h"
#include "ops/RiggingOps.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/drawing/LeaderHost.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/EquipmentSchemaCatalog.h"
#include "scene/data/paperwork/DataTagDisplay.h"
#include "scene/data/paperwork/DataTagPreviewState.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/rig/Actor.h"
#include "tools/DraftingTools.h"
#include "tools/PaperworkTools.h"
#include "tools/PlaceholderTools.h"
#include "tools/SelectTool.h"
#include "tools/ToolSet.h"
#include "tools/SnapEngine.h"
#include "tools/snapping/SnapControls.h"

#include "tests/support/WaitUntil.h"
#include "tests/tools/DrawingCanvasSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

using namespace VRO;

namespace {

// Holds one asset, "Clamp", whose content is a single line, and a window that has not been opened.
// The counts in the tests build on that one line: drawing another gives two, and undoing it gives
// one again.
class AssetEditorWindowTest : public VRO::testing::SceneFixture
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because the document and the helpers used below come from the
        // base fixture.
        SceneFixture::SetUp();
        activeModelSpace();
        asset = add<Asset>();
        asset->setName(QStringLiteral("Clamp"));
        auto *line = add<LineObject>();
        line->setEndPoint({100, 50, 0});
        asset->childObjects().addLink(line);
        // Built without injected panels. Tests that need panels assign a new window over this one
        // before opening anything.
        window = std::make_unique<AssetEditorWindow>();
    }

    // Destroys the window while the fixture, and so the document it was opened on, still exists.
    void TearDown() override { window.reset(); }

    // Searches the window's tool sets by name, then returns the first tool in the set that casts
    // to T, which a subclass of T would also do. It returns null when no set has the name or no
    // tool has the type, so a misspelt set name looks the same as a missing tool; callers that use
    // the tool directly assert on it first.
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
    // Fatal on failure, since the fixed indexes below would otherwise read past the end of the
    // list.
    ASSERT_EQ(window->toolSets().size(), 3);
    EXPECT_EQ(window->toolSets()[0]->name(), QStringLiteral("General"));
    EXPECT_EQ(window->toolSets()[0]->tools().size(), 5);
    EXPECT_EQ(window->toolSets()[1]->tools().size(), 9);
    EXPECT_EQ(window->toolSets()[2]->name(), QStringLiteral("Designer Controls"));
    EXPECT_EQ(window->toolSets()[2]->tools().size(), 3);
    for (ToolSet *set : window->toolSets())
        for (Tool *tool : set->tools()) {
            // A null cast means the tool is not of this type. These three types are ruled out by
            // class as well as by the development flag, so clearing the flag on one of them would
            // still fail here.
            EXPECT_EQ(dynamic_cast<GroupTool *>(tool), nullptr);
            EXPECT_EQ(dynamic_cast<SmartGuidesTool *>(tool), nullptr);
            EXPECT_EQ(dynamic_cast<SnappingTool *>(tool), nullptr);
            EXPECT_FALSE(tool->inDevelopment()) << tool->text().toStdString();
        }
}

TEST_F(AssetEditorWindowTest, TheStatisticsCardCountsCopiesAndObjects)
{
    AssetStatsCard *card = window->statsCard();
    // Before any asset is opened the card must read zero rather than blank.
    for (QLabel *value : {card->copiesValue(), card->objectsValue(), card->drawCallsValue()})
        EXPECT_EQ(value->text(), QStringLiteral("0"));
    // Two actors link to the asset and a third links to nothing. The expected count of 2 therefore
    // shows that copies are found by their link, not by counting actors.
    for (int i = 0; i < 2; ++i)
        add<Actor>()->assetDef().setLink(asset);
    add<Actor>(); // places nothing
    window->openForAsset(asset, doc.get(), nullptr);
    // Polled because the figures need not be ready when opening returns.
    EXPECT_TRUE(test::waitUntil([&] { return card->copiesValue()->text() == QStringLiteral("2"); }, 2000));
    // The asset's one line. The two copies do not multiply it.
    EXPECT_EQ(card->objectsValue()->text(), QStringLiteral("1"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Asset Editor \u2014 Clamp"));
    EXPECT_TRUE(window->originWidget()->isEnabled());
    // A new copy is counted with the step that places it.
    inTransaction([&] { add<Actor>()->assetDef().setLink(asset); });
    // Read without waiting, unlike the first count: the card has to be up to date by the time the
    // transaction has ended.
    EXPECT_EQ(card->copiesValue()->text(), QStringLiteral("3"));
}

// The first frame waits for the canvas to have a size, then shows the
// asset's content with a small margin, or, when it has none, the 20 m square
// about its origin (a tag style: 50 mm).
TEST_F(AssetEditorWindowTest, OpeningFramesTheContentOrTheSquareAboutTheOrigin)
{
    // Three assets cover the three framing rules. The drawn one spans x from -500 to 1500 and y
    // from 200 to 1200, which gives the 2000 by 1000 rectangle in the table.
    auto *empty = add<Asset>();
    auto *drawn = add<Asset>();
    auto *line = add<LineObject>();
    line->setStartPoint({-500, 200, 0});
    line->setEndPoint({1500, 1200, 0});
    drawn->childObjects().addLink(line);
    auto *style = add<Asset>();
    style->setDataTagStyle(true);
    DataTagStyle::markGraphic(style);
    const struct
    {
        const char *what;
        Asset *asset;
        // World units are tenths of a millimetre: the 200000 wide square is 20 m, and the 500 wide
        // one is 50 mm.
        QRectF content; // world rectangle that must fill the view along one axis
        // A fraction of the content's size. The check below accepts a view up to 1 + 4 x margin
        // times the content, so 1.08 times for 0.02 and 1.2 times for 0.05.
        double margin;
    } cases[] = {
        {"content", drawn, QRectF(-500, 200, 2000, 1000), 0.02},
        {"no content", empty, QRectF(-100000, -100000, 200000, 200000), 0.05},
        // A new tag style at the size its tags print: fields of a few points
        // read and are dropped beside its origin.
        {"an empty tag style", style, QRectF(-250, -250, 500, 500), 0.05},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a closed window, so its framing comes from a fresh opening and not
        // from the previous case's view. On the first pass the window has not been opened yet.
        window->close();
        window->openForAsset(c.asset, doc.get(), nullptr);
        Canvas2DView *canvas = window->canvas();
        // Converts two opposite canvas corners to world coordinates. Normalising keeps width and
        // height positive even if screen and world y run in opposite directions; without it the
        // containment and ratio tests could not be relied on.
        const auto visible = [&] {
            return QRectF(canvas->camera.screenToWorld(QPointF(0, 0)),
                          canvas->camera.screenToWorld(QPointF(canvas->width(), canvas->height())))
                .normalized();
        };
        const auto framed = [&] {
            const QRectF v = visible();
            // The smaller ratio belongs to the axis the content fills. For 2000 by 1000 content in
            // a 2080 by 1500 view the ratios are 1.04 and 1.5, so 1.04 is compared with 1.08 and
            // passes. The looser axis depends on the window's shape and is not limited.
            const double along = std::min(v.width() / c.content.width(), v.height() / c.content.height());
            return v.contains(c.content) && along < 1.0 + 4.0 * c.margin;
        };
        // The camera is tested repeatedly because framing waits until the canvas has been laid
        // out.
        ASSERT_TRUE(test::waitUntil(framed, 3000))
            << visible().x() << ", " << visible().y() << " " << visible().width() << " x " << visible().height();
    }
}

// The card counts the draw calls of the asset's own content: grid, chrome,
// highlight and projection passes leave it alone.
TEST_F(AssetEditorWindowTest, TheDrawCallCountFollowsOnlyTheContentCategories)
{
    window->openForAsset(asset, doc.get(), nullptr);
    Canvas2DView *canvas = window->canvas();
    QLabel *shown = window->statsCard()->drawCallsValue();
    // A reference to the renderer's own counters, so the values written below are the ones the
    // window reads when a frame is reported.
    auto &stats = canvas->renderer.frameStats;
    // Fakes one painted frame: clears every category, sets the given ones, then emits the signal
    // by hand and returns the card's text. Clearing first keeps counts from an earlier call, or
    // from a real paint, out of the sum.
    const auto frame = [&](std::initializer_list<std::pair<Scene2DRenderer::DrawCategory, int>> calls) {
        for (int c = 0; c < Scene2DRenderer::DrawCategoryCount; ++c)
            stats.categories[c].drawCalls = 0;
        for (const auto &[category, count] : calls)
            stats.categories[category].drawCalls = count;
        emit canvas->framePainted(0);
        return shown->text();
    };
    // All five content categories take part: 2 + 3 + 4 + 5 + 6 = 20. The values differ, so leaving
    // any one out changes the total.
    EXPECT_EQ(frame({{Scene2DRenderer::OpaqueTileFills, 2}, {Scene2DRenderer::OpaqueTileStrokes, 3},
                     {Scene2DRenderer::TranslucentTileFills, 4}, {Scene2DRenderer::TranslucentTileStrokes, 5},
                     {Scene2DRenderer::TextureTextGradient, 6}}),
              QStringLiteral("20"));
    // The five other categories add 9 each, which would give 65 if they were counted.
    EXPECT_EQ(frame({{Scene2DRenderer::OpaqueTileFills, 20}, {Scene2DRenderer::GridBackground, 9},
                     {Scene2DRenderer::OverlayChrome, 9}, {Scene2DRenderer::SelectionHighlight, 9},
                     {Scene2DRenderer::ProjectionDepthPrepass, 9}, {Scene2DRenderer::ProjectionInk, 9}}),
              QStringLiteral("20"));
    // Falling from 20 to 1 shows that each frame replaces the figure instead of adding to it.
    EXPECT_EQ(frame({{Scene2DRenderer::TextureTextGradient, 1}}), QStringLiteral("1"));
}

// The snapping dock is the small Snapping panel over the asset canvas's own
// snap engine: its toggles write that engine.
TEST_F(AssetEditorWindowTest, TheSnappingDockSwitchesTheCanvasSnapKinds)
{
    // The dock is looked up by object name and must itself be the panel. The cast gives null both
    // for a missing dock and for one of another type, and the next line catches either.
    auto *panel =
        qobject_cast<SnappingPanel *>(window->dockManager()->findDockWidget(QStringLiteral("asset-editor-snapping")));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Snapping"));
    SnapEngine &engine = window->canvas()->snapEngine;
    // Compares addresses: equal settings in a separate engine would not do, as the toggles would
    // then leave this canvas unchanged.
    EXPECT_EQ(panel->controls()->snapEngine(), &engine);
    QToolButton *master = panel->controls()->toggle(SnapControlsWidget::Master);
    // Both values are worked out before the first click. If snapping starts on, the loop expects
    // off and then on, so the two clicks test both directions and restore the starting state.
    for (bool on : {!engine.enabled, engine.enabled}) {
        master->click();
        EXPECT_EQ(engine.enabled, on);
        EXPECT_EQ(master->isChecked(), on);
    }
    // Every change refreshes the canvas's snap preview.
    EXPECT_TRUE(QObject::disconnect(panel, &SnappingPanel::snapSettingsChanged, window->canvas(),
                                    &Canvas2DView::refreshSnapPreviewAfterSettingChange));
}

// The canvas edits the document itself: a drawn line is one undo step of
// the document, added to the asset, and closing holds nothing back.
TEST_F(AssetEditorWindowTest, AnEditIsOneUndoStepOfTheDocumentAndClosingKeepsIt)
{
    window->openForAsset(asset, doc.get(), nullptr);
    Canvas2DView *canvas = window->canvas();
    ASSERT_EQ(canvas->assetBeingEdited(), asset);
    // With snapping off, the clicks below are not pulled towards the line already in the asset.
    canvas->snapEngine.enabled = false;
    LineTool *line = toolOf<LineTool>(QStringLiteral("Drawing"));
    ASSERT_NE(line, nullptr);
    line->trigger();
    // Triggering the tool must also bring its set, the second one, forward in the toolbox.
    EXPECT_EQ(window->toolboxSet(), window->toolSets()[1]);
    EXPECT_EQ(window->toolSets()[0]->activeTool(), nullptr) << "one tool at a time";
    const QStringList before = doc->undoStackNames();
    drawtest::click(*canvas, {40, 40});
    drawtest::click(*canvas, {140, 90});
    // Two clicks, start and end, make one step. A step for each click would give two.
    ASSERT_EQ(doc->undoStackNames().size(), before.size() + 1) << doc->undoStackNames().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(doc->undoStackNames().last(), QStringLiteral("Draw Line"));
    // The line from the fixture and the one just drawn.
    ASSERT_EQ(asset->childObjects().linkedObjects().size(), 2u);

    // The close button does what Done does.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(canvas->assetBeingEdited(), nullptr);
    EXPECT_EQ(window->toolSets()[1]->activeTool(), nullptr);
    EXPECT_EQ(asset->childObjects().linkedObjects().size(), 2u);
    // The latest step must still be the drawn line. Had closing added a step of its own, this undo
    // would take that one back and the asset would keep two lines.
    doc->undo();
    EXPECT_EQ(asset->childObjects().linkedObjects().size(), 1u);
}

TEST_F(AssetEditorWindowTest, DoneAndDeletingTheAssetBothLeaveTheWindow)
{
    window->openForAsset(asset, doc.get(), nullptr);
    ASSERT_TRUE(window->isVisible());
    // Emits the canvas's signal directly, standing in for the user pressing Done.
    emit window->canvas()->editDone();
    EXPECT_FALSE(window->isVisible());

    window->openForAsset(asset, doc.get(), nullptr);
    ASSERT_TRUE(window->isVisible());
    // The window is still open on the asset when it is removed. It has to hide and drop its
    // pointer before the transaction helper returns, as nothing is waited for here.
    inTransaction([&] { doc->removeObject(asset->id()); });
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->currentAsset(), nullptr);

    // Null arguments open nothing.
    window->openForAsset(nullptr, doc.get(), nullptr);
    EXPECT_FALSE(window->isVisible());
}

namespace {

// Adds an empty tag style beside the ordinary asset, so a test can switch one window between style
// mode and symbol mode.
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

// The combo boxes are addressed by position: 0 is the object type, 1 the placement and 3 the
// leader's object end. Changing their order in the window changes what this test operates.
TEST_F(StyleModeTest, ControlsAreStepsAndShowTokensIsNot)
{
    window->openForAsset(asset, doc.get(), nullptr);
    EXPECT_FALSE(window->inStyleMode()) << "a symbol is no style";
    window->openForAsset(style, doc.get(), nullptr);
    ASSERT_TRUE(window->inStyleMode());
    ASSERT_NE(window->styleDock(), nullptr);
    EXPECT_EQ(window->styleDock()->objectName(), QStringLiteral("asset-editor-tag-style-dock"));
    // A dock of the window's docking, beside the others, open in style mode.
    ads::CDockWidget *dock = window->dockManager()->findDockWidget(QStringLiteral("asset-editor-tag-style-dock"));
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Tag Style"));
    EXPECT_TRUE(dock->isAncestorOf(window->styleCombo(0)));
    EXPECT_FALSE(dock->isClosed());
    const QStringList before = doc->undoStackNames();
    EXPECT_EQ(window->styleCombo(0)->currentData().toString(), QString());
    QStringList offered;
    // Starts at 1 to pass over the "Any object" row, leaving the type names to compare with the
    // catalogue.
    for (int i = 1; i < window->styleCombo(0)->count(); ++i)
        offered.append(window->styleCombo(0)->itemData(i).toString());
    EXPECT_EQ(offered, equipmentSeedTypeNames()) << "every equipment type, in catalogue order, after \"Any object\"";

    window->showTokensBox()->toggle();
    EXPECT_EQ(doc->undoStackNames(), before) << "a preview setting";
    // The setting is kept in the shared preview state under the style's id, outside the document,
    // which is why the undo stack does not move.
    EXPECT_TRUE(DataTagPreviewState::instance()->showTokens(style->id()));

    // A copy taken before the change, so the checks below can show that setting one end leaves the
    // shape and the other end as they were.
    LeaderSpec spec = style->tagLeader().spec();
    window->styleCombo(3)->setCurrentIndex(3);
    EXPECT_EQ(doc->undoStackNames().last(), QStringLiteral("Tag Style: Leader End"));
    EXPECT_EQ(style->tagLeader().spec().objectEnd, 3);
    EXPECT_EQ(style->tagLeader().spec().shape, spec.shape);
    EXPECT_EQ(style->tagLeader().spec().tagEnd, spec.tagEnd);
    // Flips between index 0 and 1. Choosing the index already shown would emit no change signal,
    // and so no step to check.
    const int placement = 1 - window->styleCombo(1)->currentIndex();
    window->styleCombo(1)->setCurrentIndex(placement);
    EXPECT_EQ(doc->undoStackNames().last(), QStringLiteral("Tag Style: Placement"));
    EXPECT_EQ(style->attributeByName(QStringLiteral("TagPlacement"))->toVariant().toInt(), placement);
    // One step for the leader end and one for the placement; the tokens box added none.
    EXPECT_EQ(doc->undoStackNames().size(), before.size() + 2);

    // Reopened, the controls show the stored values without a step.
    const QStringList now = doc->undoStackNames();
    window->openForAsset(style, doc.get(), nullptr);
    EXPECT_EQ(window->styleCombo(1)->currentIndex(), placement);
    EXPECT_EQ(window->styleCombo(3)->currentIndex(), 3);
    // Filling the combo boxes on opening changes their index from code. The unchanged stack shows
    // that this is not mistaken for a choice by the user and written back.
    EXPECT_EQ(doc->undoStackNames(), now);

    // A symbol again: the dock closes and is kept for the next style.
    window->openForAsset(asset, doc.get(), nullptr);
    EXPECT_FALSE(window->inStyleMode());
    EXPECT_TRUE(dock->isClosed());
    window->openForAsset(style, doc.get(), nullptr);
    // The same pointer as before: the dock was closed, not destroyed and rebuilt.
    EXPECT_EQ(window->dockManager()->findDockWidget(QStringLiteral("asset-editor-tag-style-dock")), dock);
    EXPECT_FALSE(dock->isClosed());
}

TEST_F(StyleModeTest, AFieldDropIsOneInsertFieldStep)
{
    window->openForAsset(style, doc.get(), nullptr);
    Canvas2DView *canvas = window->canvas();
    // The drop point at 50, 50 has to lie on a canvas that has been laid out.
    ASSERT_TRUE(test::waitUntil([&] { return canvas->width() > 100; }, 2000));
    const QStringList before = doc->undoStackNames();
    ASSERT_TRUE(window->dropField(QStringLiteral("object.Name"), QPointF(50, 50)));
    ASSERT_EQ(doc->undoStackNames().size(), before.size() + 1);
    EXPECT_EQ(doc->undoStackNames().last(), QStringLiteral("Insert Field"));
    ASSERT_EQ(style->childObjects().linkedObjects().size(), 1u);
    auto *text = qobject_cast<TextObject *>(style->childObjects().linkedObjects().front());
    ASSERT_NE(text, nullptr);
    // The payload is the bare field name; the drop adds the braces that make it a token.
    EXPECT_TRUE(text->richText().contains(QStringLiteral("{object.Name}")));
    // Payloads that name no field are refused.
    for (const char *bad : {"", "a}b", "{x"})
        EXPECT_FALSE(window->dropField(QString::fromLatin1(bad), QPointF(50, 50))) << bad;
    // Still the one step from the accepted drop, so a refused payload does not leave an empty step
    // behind.
    EXPECT_EQ(doc->undoStackNames().size(), before.size() + 1);
    window->openForAsset(asset, doc.get(), nullptr);
    EXPECT_FALSE(window->dropField(QStringLiteral("object.Name"), QPointF(50, 50))) << "outside style mode";
}

// The same opening and closing is done twice, first without and then with a placed tag, so the
// only difference is the tag.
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
    // Taken again because placing the tag changes the document too; the comparison must cover
    // closing alone.
    before = doc->undoStackNames();
    window->close();
    ASSERT_EQ(doc->undoStackNames().size(), before.size() + 1);
    EXPECT_EQ(doc->undoStackNames().last(), QStringLiteral("Update Data Tags"));
}

// Opened with nothing selected, as "New..." and "Edit Style..." open one, a
// style shows its tag as it will stand: its field reads a fixture's value,
// the fixture stands in back along the style's offset, and the leader runs
// to it once the user has the style place with one.
TEST_F(StyleModeTest, AStyleIsShownBesideAFixtureWhileItIsEdited)
{
    auto *fixture = add<LightingDevice>();
    fixture->setLabel(QStringLiteral("Spot 7"));
    // Hung on a truss, as in a rig: its place is kept relative to the truss.
    fixture->setLocation({22500.0, 30350.0, 0.0});
    RigMemberObject *truss = Ops::placeTruss(doc.get(), {}, 5000.0, std::nullopt, {22500.0, 30000.0}, 3000.0, false, 0.0);
    ASSERT_NE(truss, nullptr);
    const std::optional<ChordSnap> chord =
        chordSnapAt(truss, 0.5, RigMemberObject::Bottom, -1, QPointF(22500.0, 30350.0));
    ASSERT_TRUE(chord.has_value());
    ASSERT_TRUE(Ops::hang(doc.get(), fixture, *chord, false));
    ASSERT_NE(fixture->location(), glm::dvec3(fixture->worldTransform().location));
    // A 40 cm body about its origin, as a fixture's plan symbol.
    auto *body = add<RectangleObject>();
    body->setCorner1({-2000.0, -2000.0, 0.0});
    body->setCorner2({2000.0, 2000.0, 0.0});
    fixture->addChild(body);
    ASSERT_GT(fixture->worldBounds().width(), 0.0);
    auto *field = add<TextObject>();
    field->setRichText(QStringLiteral("<p>{object.Label}</p>"));
    // The field is tied to the style in both directions, by its parent link here and by the
    // style's child list on the next line.
    field->parentAssetLink().setLink(style);
    style->childObjects().addLink(field);
    style->setTagDefaultOffset({0.0, -60.0, 0.0});
    // Clears the preview object, so the fixture found after opening must have been picked by the
    // window itself.
    DataTagPreviewState::instance()->setPreviewObject(style->id(), UniqueId::createNull());

    window->openForAsset(style, doc.get(), nullptr);
    ASSERT_TRUE(window->inStyleMode());
    EXPECT_EQ(DataTagPreviewState::instance()->previewObject(style->id()), fixture->id());
    EXPECT_TRUE(DataTagDisplay::displayHtml(field, field->richText()).contains(QStringLiteral("Spot 7")));
    const QRectF standIn = window->previewFixtureRect();
    ASSERT_FALSE(standIn.isEmpty()) << "no fixture beside the tag";
    // At the tool's 1:50, back along the style's offset from the tag.
    EXPECT_NEAR(standIn.center().x(), 0.0, 1e-6);
    // The offset of 0, -60 runs from the fixture to the tag. Seen from the tag at the origin, the
    // fixture is therefore at 0, 60.
    EXPECT_NEAR(standIn.center().y(), 60.0, 1e-6);
    // The body is 4000 units wide, which at 1:50 comes to 80.
    EXPECT_NEAR(standIn.width(), 4000.0 / DataTagsTool::modelScale(), 1e-6);

    // The user picks "Offset", then "With leader", in the dock.
    QComboBox *placement = window->styleCombo(1);
    placement->setCurrentIndex(1);
    // Both states are checked, leader gone and then leader back, so the result cannot simply be
    // what the style opened with.
    EXPECT_TRUE(test::waitUntil([&] { return !window->previewLeaderShown(); }, 2000));
    placement->setCurrentIndex(0);
    EXPECT_TRUE(test::waitUntil([&] { return window->previewLeaderShown(); }, 2000)) << "no leader to the fixture";
    // A new offset moves the fixture with it, and closing takes it away.
    {
        // The transaction ends with this block, before the wait below looks for the moved fixture.
        Ops::OperationTransaction step(doc.get(), QStringLiteral("Offset"));
        style->setTagDefaultOffset({80.0, 0.0, 0.0});
    }
    // An offset of 80 to the right puts the fixture's centre at x = -80, so adding 80 gives zero.
    EXPECT_TRUE(test::waitUntil([&] { return std::abs(window->previewFixtureRect().center().x() + 80.0) < 1e-6; }, 2000));
    window->close();
    EXPECT_TRUE(window->previewFixtureRect().isEmpty());
}

namespace {

// Stand-ins for the main window's panels, recording what the editor asks.
struct PanelLog
{
    QList<Document *> documents;
    QList<QList<DocumentObject *>> shown; // attributes: setObject gives a list of one
    QList<ToolSet *> toolboxSelections;
    // An empty list is recorded as well; it is how the editor tells the bar to show nothing.
    QList<QList<DocumentObject *>> barObjects;
    QList<ToolSet *> basicSets;
    QList<ToolSet *> toolboxSets;
    int repositions = 0;
};

// Every callback that records writes to the caller's log by reference, so a test sees each request
// as soon as the editor makes it.
AssetEditorPanels recordingPanels(PanelLog &log)
{
    AssetEditorPanels panels;
    panels.basicTools = [&log](AssetEditorWindow &window, ToolSet *basic) {
        log.basicSets << basic;
        return AssetEditorToolPanel{new PanelBase(QStringLiteral("Basic Tools"), &window), {}};
    };
    // The second member is what the editor calls to bring a set forward. Like a working toolbox,
    // it answers through toolboxSetSelected, so the test covers the round trip and would show a
    // repeated request if that answer set off another one.
    panels.toolbox = [&log](AssetEditorWindow &window, const QList<ToolSet *> &sets) {
        log.toolboxSets = sets;
        return AssetEditorToolPanel{new PanelBase(QStringLiteral("Toolbox"), &window), [&log, &window](ToolSet *set) {
                                        log.toolboxSelections << set;
                                        window.toolboxSetSelected(set);
                                    }};
    };
    panels.documentControls = [](AssetEditorWindow &window) {
        return new PanelBase(QStringLiteral("Document"), &window);
    };
    // The callbacks take the document, a single object and a list of objects. The last two go to
    // the same log, the single object wrapped in a list, so a test need not care which one the
    // editor used.
    panels.attributes = [&log](AssetEditorWindow &window) {
        return AssetEditorAttributes{new PanelBase(QStringLiteral("Attributes"), &window),
                                     [&log](Document *document) { log.documents << document; },
                                     [&log](DocumentObject *object) { log.shown << QList<DocumentObject *>{object}; },
                                     [&log](const QList<DocumentObject *> &objects) { log.shown << objects; }};
    };
    panels.strokeFill = [&log](AssetEditorWindow &window) {
        return AssetEditorStrokeFill{new QWidget(&window), {},
                                     [&log](const QList<DocumentObject *> &objects) {
                                         // The returned value says whether the bar has anything to
                                         // show, and the tests expect the bar's visibility to
                                         // follow it.
                                         log.barObjects << objects;
                                         return !objects.isEmpty();
                                     },
                                     [&log](Canvas2DView *) { ++log.repositions; }};
    };
    return panels;
}

} // namespace

// The main window's panels dock where the stand-in tool bars stood and
// follow the edited asset, the selection and the active tool.
TEST_F(AssetEditorWindowTest, InjectedPanelsAreDockedAndFollowTheEdit)
{
    PanelLog log;
    // Replaces the fixture's window, which was built without panels.
    window = std::make_unique<AssetEditorWindow>(nullptr, recordingPanels(log));
    ASSERT_NE(window->dockManager(), nullptr);
    for (const char *name : {"asset-editor-canvas", "asset-editor-basic-tools", "asset-editor-toolbox",
                             "asset-editor-document-controls", "asset-editor-snapping", "asset-editor-attributes"})
        EXPECT_NE(window->dockManager()->findDockWidget(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_TRUE(window->findChildren<QToolBar *>().isEmpty()) << "no stand-ins beside the panels";
    EXPECT_EQ(log.basicSets, QList<ToolSet *>{window->toolSets()[0]});
    // Everything after the first set; General goes to the basic tools panel instead.
    EXPECT_EQ(log.toolboxSets, window->toolSets().mid(1)) << "Drawing, then Designer Controls";
    ASSERT_NE(window->strokeFillBar(), nullptr);
    EXPECT_FALSE(window->strokeFillBar()->isVisible());

    window->openForAsset(asset, doc.get(), nullptr);
    EXPECT_EQ(log.documents, QList<Document *>{doc.get()});
    ASSERT_FALSE(log.shown.isEmpty());
    EXPECT_EQ(log.shown.last(), QList<DocumentObject *>{asset}) << "the asset itself before any selection";

    Canvas2DView *canvas = window->canvas();
    // The panels take what they need and the asset's canvas the rest.
    EXPECT_TRUE(test::waitUntil(
        [&] { return canvas->width() > window->width() / 2 && canvas->height() > window->height() / 2; }, 3000))
        << canvas->width() << " x " << canvas->height() << " in " << window->width() << " x " << window->height();
    DocumentObject *line = asset->childObjects().linkedObjects().front();
    canvas->setSelectedObjects({line});
    EXPECT_EQ(log.shown.last(), QList<DocumentObject *>{line});
    EXPECT_EQ(log.barObjects.last(), QList<DocumentObject *>{line});
    EXPECT_TRUE(window->strokeFillBar()->isVisible());
    const int placed = log.repositions;
    EXPECT_GT(placed, 0) << "placed over the canvas";

    // A drawing tool asked for by its shortcut: the toolbox switches to its
    // set, and the bar steps aside while the tool draws.
    LineTool *lineTool = toolOf<LineTool>(QStringLiteral("Drawing"));
    ASSERT_NE(lineTool, nullptr);
    lineTool->trigger();
    // Exactly one entry: the toolbox was asked once, and its answer caused no second request.
    EXPECT_EQ(log.toolboxSelections, QList<ToolSet *>{window->toolSets()[1]});
    EXPECT_EQ(window->toolboxSet(), window->toolSets()[1]);
    EXPECT_EQ(window->activeNonSelectTool(), lineTool);
    // The line is still selected, yet the bar is sent an empty list, and that is what hides it
    // while the tool draws.
    EXPECT_TRUE(log.barObjects.last().isEmpty());
    EXPECT_FALSE(window->strokeFillBar()->isVisible());
    // Back to Select: the bar shows the selection again.
    window->toolSets()[0]->setActiveTool(toolOf<SelectTool>(QStringLiteral("General")), doc.get());
    EXPECT_EQ(window->activeNonSelectTool(), nullptr);
    EXPECT_EQ(window->toolSets()[1]->activeTool(), nullptr) << "one tool at a time, the other way round";
    EXPECT_EQ(canvas->activeTool, toolOf<SelectTool>(QStringLiteral("General")));
    // The selection was not set again, so the editor must have kept it while the drawing tool was
    // active.
    EXPECT_EQ(log.barObjects.last(), QList<DocumentObject *>{line});
    EXPECT_TRUE(window->strokeFillBar()->isVisible());

    // Nothing selected: the attributes show the asset, the bar hides, and
    // View Selection says there is nothing to frame.
    canvas->setSelectedObjects({});
    // With nothing selected the panel falls back to the asset, as it did on opening, instead of
    // going blank.
    EXPECT_EQ(log.shown.last(), QList<DocumentObject *>{asset});
    EXPECT_FALSE(window->strokeFillBar()->isVisible());
    window->viewSelection();
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("No objects are selected"));

    // Selects the line again so that closing has something to clear; otherwise the last list would
    // already be empty and the check would prove nothing.
    canvas->setSelectedObjects({line});
    window->close();
    EXPECT_TRUE(log.barObjects.last().isEmpty()) << "closing empties the bar";
    EXPECT_FALSE(window->strokeFillBar()->isVisible());
}

// The canvas's panel stands in the Asset dock and its canvas is the one the
// window drives; a panel that could not make a canvas is dropped for the
// bare canvas.
TEST_F(AssetEditorWindowTest, TheCanvasPanelHoldsTheEditedCanvas)
{
    for (bool withCanvas : {true, false}) {
        SCOPED_TRACE(withCanvas);
        // A QPointer turns null when its widget is deleted, which lets the test see whether the
        // window kept the panel. In the second pass the canvas pointer is never set, so the
        // factory returns a panel with a null canvas.
        QPointer<QWidget> given;
        QPointer<Canvas2DView> made;
        AssetEditorPanels panels;
        panels.canvasPanel = [&](AssetEditorWindow &owner) {
            given = new QWidget(&owner);
            if (withCanvas)
                made = new Canvas2DView(given);
            return AssetEditorCanvasPanel{given, made};
        };
        window = std::make_unique<AssetEditorWindow>(nullptr, std::move(panels));
        ads::CDockWidget *dock = window->dockManager()->findDockWidget(QStringLiteral("asset-editor-canvas"));
        ASSERT_NE(dock, nullptr);
        ASSERT_NE(window->canvas(), nullptr);
        if (withCanvas) {
            EXPECT_EQ(window->canvas(), made.data());
            EXPECT_EQ(dock->widget(), given.data());
        } else {
            // Checked straight after construction with no event loop in between, so the unused
            // panel must already be deleted, not merely hidden or waiting for deletion.
            EXPECT_TRUE(given.isNull()) << "the empty panel is not kept";
            EXPECT_EQ(dock->widget(), window->canvas());
        }
        // In both cases the dock's canvas must be the one that takes the edit.
        window->openForAsset(asset, doc.get(), nullptr);
        EXPECT_EQ(window->canvas()->assetBeingEdited(), asset);
    }
}

// The fields list sits in the tag style dock and follows the style's type
// and preview object.
TEST_F(StyleModeTest, TheFieldsPanelFollowsTheStyleAndItsPreviewObject)
{
    QList<QPair<Document *, Asset *>> contexts;
    QList<DocumentObject *> previews;
    AssetEditorPanels panels;
    // The first callback receives the document and style whose fields are to be listed, the second
    // the object whose values are previewed.
    panels.tagFields = [&](AssetEditorWindow &window) {
        return AssetEditorTagFields{new QWidget(&window),
                                    [&](Document *d, Asset *s) { contexts.append({d, s}); },
                                    [&](DocumentObject *object) { previews << object; }};
    };
    window = std::make_unique<AssetEditorWindow>(nullptr, std::move(panels));
    DocumentObject *previewed = asset->childObjects().linkedObjects().front();
    // Set before opening, so the panel must be given this line. An object already chosen is not
    // replaced by a fixture.
    DataTagPreviewState::instance()->setPreviewObject(style->id(), previewed->id());

    window->openForAsset(style, doc.get(), nullptr);
    ASSERT_NE(window->tagFieldsPanel(), nullptr);
    EXPECT_TRUE(window->styleDock()->isAncestorOf(window->tagFieldsPanel()));
    ASSERT_EQ(contexts.size(), 1);
    EXPECT_EQ(contexts.last(), qMakePair(doc.get(), style));
    EXPECT_EQ(previews, QList<DocumentObject *>{previewed});

    // Index 1 is the first real type after "Any object". The context is sent a second time because
    // the list depends on the type.
    window->styleCombo(0)->setCurrentIndex(1);
    EXPECT_EQ(contexts.size(), 2) << "the fields of the new type";
    DataTagPreviewState::instance()->setPreviewObject(style->id(), UniqueId());
    // Clearing the preview object is passed on as null, so the panel does not keep showing the old
    // object's values.
    EXPECT_EQ(previews.last(), nullptr);
    // Another style's preview is not this panel's business.
    const qsizetype seen = previews.size();
    // The preview state is shared and keyed by id. The ordinary asset's id stands for another
    // style here, and an unchanged count shows that the window ignores ids other than its own.
    DataTagPreviewState::instance()->setPreviewObject(asset->id(), previewed->id());
    EXPECT_EQ(previews.size(), seen);
}
