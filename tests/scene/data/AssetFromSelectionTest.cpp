/*
 * Tests how selected scene objects become an asset with an actor standing for it, or a data tag
 * style, and how a legacy data tag becomes a graphic style. A test places boxes or a tag in the
 * fixture's document, calls a builder, then reads locations, links and object lists back. The
 * build functions and styleFor are called inside inTransaction, while the create functions are
 * called bare because they record their own named undo step. Table cases share one document, so
 * some loops undo at the end of a turn and others tell results apart by asset.
 */
#include "SceneObjectFixtures.h"
#include "support/DocumentState.h"

#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/AssetFromObjects.h"
#include "scene/data/paperwork/DataTag.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/paperwork/LegacyDataTag.h"
#include "scene/data/rig/Actor.h"


using namespace VRO;
using namespace VRO::testing;

namespace {

// Walks the objects in document order. qobject_cast also accepts subclasses of T, and a null entry
// casts to null and is skipped. The pointers are borrowed from the document, so a result must not
// be kept across an undo that removes the object.
template <typename T>
QList<T *> objectsOf(const Document &doc)
{
    QList<T *> found;
    for (const auto &object : doc.objects())
        if (auto *typed = qobject_cast<T *>(object.get()))
            found.append(typed);
    return found;
}

class AssetFromSelectionTest : public SceneFixture
{
protected:
    // The rectangle is relative to the location: QRectF(-1000, -500, 1000, 500) at (2000, 1000)
    // covers x 1000 to 2000 and y 500 to 1000.
    TestBox *box(const QRectF &size, const glm::dvec3 &location)
    {
        auto *b = add<TestBox>();
        b->size = size;
        b->setLocation(location);
        return b;
    }
};

// Runs `create` as a one-step operation and checks undo and redo restore
// the document exactly; returns what `create` returned.
template <typename F>
Asset *expectOneUndoStep(Document &doc, const QString &name, F &&create)
{
    // The state is held as a string, so it can still be compared after undo and redo have removed
    // and recreated objects.
    const std::string before = VRO::test::documentState(doc);
    const QStringList stackBefore = doc.undoStackNames();
    Asset *made = create();
    // EXPECT and not ASSERT, because gtest's fatal checks need a function that returns void. The
    // code below therefore has to cope with a null result.
    EXPECT_NE(made, nullptr);
    const UniqueId madeId = made ? made->id() : UniqueId::createNull(); // undo frees `made`
    // The whole creation must add exactly one name at the end of the stack; an inner operation
    // that pushed a step of its own would fail here.
    EXPECT_EQ(doc.undoStackNames(), QStringList(stackBefore) << name);
    const std::string after = VRO::test::documentState(doc);
    doc.undo();
    EXPECT_EQ(VRO::test::documentState(doc), before) << "undo restores every object and removes the new ones";
    doc.redo();
    EXPECT_EQ(VRO::test::documentState(doc), after) << "redo brings the same result back";
    // Redo may bring the asset back at another address, so it is looked up by id. The document is
    // left in the redone state, and a caller that wants the original objects back has to undo once
    // more.
    return qobject_cast<Asset *>(doc.objectById(madeId));
}

} // namespace

TEST_F(AssetFromSelectionTest, ObjectsMoveRelativeToTheCentreAndAnActorStandsThere)
{
    activeModelSpace();
    auto *first = box(QRectF(0, 0, 1000, 500), {0, 0, 7});
    auto *second = box(QRectF(-1000, -500, 1000, 500), {2000, 1000, -3});
    auto *solid = add<SceneGroup>(); // a 3D object with no extent
    solid->setLocation({5, 6, 2});

    Asset *asset = nullptr;
    inTransaction([&] { asset = buildAssetFromObjects(doc.get(), {first, second, solid}); });
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->name(), QStringLiteral("New Asset"));
    // The boxes together span x 0 to 2000 and y 0 to 1000, so the centre is (1000, 500). That is
    // subtracted in x and y while z stays. The group adds nothing to the bounds but is moved
    // along: 5 - 1000 = -995 and 6 - 500 = -494.
    expectVecNear(first->location(), {-1000, -500, 7});
    expectVecNear(second->location(), {1000, 500, -3});
    expectVecNear(solid->location(), {-995, -494, 2});
    // The children keep the order in which the objects were passed in.
    EXPECT_EQ(asset->childObjects().ids(), (std::vector<UniqueId>{first->id(), second->id(), solid->id()}));
    EXPECT_EQ(first->parentAssetLink().linkedObject(), asset);
    EXPECT_EQ(second->parentAssetLink().linkedObject(), asset);
    EXPECT_EQ(solid->parentAssetLink().linkedObject(), asset) << "groups link back too, or the canvas draws them";

    const QList<Actor *> actors = objectsOf<Actor>(*doc);
    ASSERT_EQ(actors.size(), 1);
    // The actor takes up the offset the content lost, so the drawing looks the same: -1000 + 1000
    // puts the first box back at x 0. Its z is 0 because the heights stayed in the content.
    expectVecNear(actors.first()->location(), {1000, 500, 0});
    EXPECT_EQ(actors.first()->assetDef().linkedObject(), asset);
}

// A box without width or height gives no area to centre on, so no offset is taken: the point keeps
// (30, 40, 5) and the actor stands at the origin instead of at the point.
TEST_F(AssetFromSelectionTest, PointLikeObjectsKeepTheWorldOrigin)
{
    activeModelSpace();
    auto *point = box(QRectF(0, 0, 0, 0), {30, 40, 5});
    Asset *asset = nullptr;
    inTransaction([&] { asset = buildAssetFromObjects(doc.get(), {point}); });
    ASSERT_TRUE(asset);
    expectVecNear(point->location(), {30, 40, 5});
    expectVecNear(objectsOf<Actor>(*doc).value(0)->location(), {0, 0, 0});
}

TEST_F(AssetFromSelectionTest, TheActorsLayerFollowsTheFirstObjectElseTheActiveLayer)
{
    activeModelSpace();
    auto *active = add<DesignLayer>();
    auto *own = add<DesignLayer>();
    doc->setActiveDesignLayer(active);
    struct Case
    {
        const char *name;
        DesignLayer *firstLayer;
        DesignLayer *expected;
    };
    const Case cases[] = {{"first object's layer wins", own, own}, {"no layer: the active one", nullptr, active}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *first = box(QRectF(0, 0, 10, 10), {0, 0, 0});
        auto *second = box(QRectF(0, 0, 10, 10), {50, 0, 0});
        first->designLayerLink().setLink(c.firstLayer);
        // The second object gets whichever layer is not expected, own when active is expected and
        // active otherwise, so taking the layer from the wrong object would show.
        second->designLayerLink().setLink(active == c.expected ? own : active);
        Asset *asset = createActorFromSelection(doc.get(), {first, second});
        ASSERT_TRUE(asset);
        Actor *actor = nullptr;
        // The actor of the first case is still in the document during the second, so the right one
        // is found through its asset.
        for (Actor *a : objectsOf<Actor>(*doc))
            if (a->assetDef().linkedObject() == asset)
                actor = a;
        ASSERT_TRUE(actor);
        EXPECT_EQ(actor->designLayerLink().linkedObject(), c.expected);
    }
}

// Both possible sources of a layer are filled, the document's active layer and the shape's own, so
// a null link shows that the sheet overrules both.
TEST_F(AssetFromSelectionTest, OnASheetTheActorTakesNoLayer)
{
    auto *layer = add<DesignLayer>();
    doc->setActiveDesignLayer(layer);
    activeSheet();
    auto *shape = box(QRectF(0, 0, 10, 10), {0, 0, 0});
    shape->designLayerLink().setLink(layer);
    ASSERT_TRUE(createActorFromSelection(doc.get(), {shape}));
    const QList<Actor *> actors = objectsOf<Actor>(*doc);
    ASSERT_EQ(actors.size(), 1);
    EXPECT_TRUE(actors.first()->designLayerLink().linkedId().isNull());
}

TEST_F(AssetFromSelectionTest, CreatingFromTheSelectionIsOneUndoStep)
{
    activeModelSpace();
    auto *layer = add<DesignLayer>();
    auto *first = box(QRectF(0, 0, 100, 50), {0, 0, 0});
    auto *second = box(QRectF(0, 0, 10, 10), {200, 100, 4});
    first->designLayerLink().setLink(layer);
    // One box sits in a group and the other stands free, so undo also has to restore a group
    // membership.
    auto *group = groupOf({second});
    group->designLayerLink().setLink(layer);

    struct Case
    {
        const char *name;
        QString step;
        std::function<Asset *()> create;
    };
    // The lambdas capture plain pointers to the boxes. These stay usable for the second case
    // because building changes the boxes in place and undo changes them back.
    const Case cases[] = {
        {"asset and actor", QStringLiteral("Create Actor from Selection"),
         [&] { return createActorFromSelection(doc.get(), {first, second}); }},
        {"data tag style", QStringLiteral("Create Data Tag Style"),
         [&] { return DataTagStyle::createFromSelection(doc.get(), {first, second}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectOneUndoStep(*doc, c.step, c.create);
        doc->undo(); // back to the untouched objects for the next case
    }
}

TEST_F(AssetFromSelectionTest, NothingToBuildChangesNothing)
{
    activeModelSpace();
    auto *shape = box(QRectF(0, 0, 10, 10), {0, 0, 0});
    // Taken once before the loop, so a change left behind by one case would also fail the cases
    // after it.
    const std::string before = VRO::test::documentState(*doc);
    struct Case
    {
        const char *name;
        std::function<Asset *()> create;
    };
    // A list holding one null is not an empty list: the null has to be dropped before it is clear
    // that nothing is left. The cases without a document pass a real shape, so the null document
    // alone must stop them.
    const Case cases[] = {
        {"empty selection", [&] { return createActorFromSelection(doc.get(), {}); }},
        {"no document", [&] { return createActorFromSelection(nullptr, {shape}); }},
        {"only null entries", [&] { return createActorFromSelection(doc.get(), {nullptr}); }},
        {"style from an empty selection", [&] { return DataTagStyle::createFromSelection(doc.get(), {}); }},
        {"style without a document", [&] { return DataTagStyle::createFromSelection(nullptr, {shape}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.create(), nullptr);
        // This also relies on the fixture's setup leaving no undo step of its own.
        EXPECT_FALSE(doc->canUndo()) << "no undo step";
        EXPECT_EQ(VRO::test::documentState(*doc), before);
    }
}

TEST_F(AssetFromSelectionTest, AStyleTakesTheObjectsOutOfTheirGroupsAndLayers)
{
    activeModelSpace();
    auto *layer = add<DesignLayer>();
    auto *frame = box(QRectF(0, 0, 100, 40), {0, 0, 3});
    auto *label = box(QRectF(0, 0, 20, 10), {40, 15, 0});
    auto *kept = box(QRectF(0, 0, 5, 5), {300, 0, 0});
    for (TestBox *b : {frame, label, kept})
        b->designLayerLink().setLink(layer);
    // Of the two children only the label goes into the style, which shows that the group loses
    // just the child that was taken.
    auto *group = groupOf({label, kept});

    struct Case
    {
        const char *name;
        std::optional<glm::dvec3> anchor;
        glm::dvec3 frameLocation;
    };
    // The label lies inside the frame, so the united bounds are the frame's 100 by 40 with centre
    // (50, 20), and the frame moves to (-50, -20) with its z of 3 kept. A given anchor is
    // subtracted on all three axes: (0 - 10, 0 - 10, 3 - 1) gives (-10, -10, 2).
    const Case cases[] = {{"centre of the united bounds", std::nullopt, {-50, -20, 3}},
                          {"given anchor", glm::dvec3(10, 10, 1), {-10, -10, 2}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Asset *style = nullptr;
        inTransaction([&] { style = DataTagStyle::buildFromObjects(doc.get(), {frame, label}, c.anchor); });
        ASSERT_TRUE(style);
        EXPECT_EQ(style->name(), QStringLiteral("Data Tag Style"));
        EXPECT_TRUE(DataTagStyle::isGraphic(style));
        expectVecNear(frame->location(), c.frameLocation);
        for (TestBox *b : {frame, label}) {
            EXPECT_TRUE(b->parentGroupLink().linkedId().isNull());
            EXPECT_TRUE(b->designLayerLink().linkedId().isNull());
            EXPECT_EQ(b->parentAssetLink().linkedObject(), style);
        }
        EXPECT_EQ(style->childObjects().ids(), (std::vector<UniqueId>{frame->id(), label->id()}));
        // The group no longer lists a child that left it; its other child stays.
        EXPECT_EQ(group->childrenLink().ids(), std::vector<UniqueId>{kept->id()});
        EXPECT_EQ(kept->parentGroupLink().linkedObject(), group);
        EXPECT_TRUE(objectsOf<Actor>(*doc).isEmpty()) << "a style leaves no instance behind";
        doc->undo();
        // The label has to return to its old place ahead of the kept box, not to the end of the
        // list. The undo also gives the next case its starting locations and links.
        EXPECT_EQ(group->childrenLink().ids(), (std::vector<UniqueId>{label->id(), kept->id()}));
    }
}

TEST_F(AssetFromSelectionTest, ALegacyTagBecomesAGraphicStyle)
{
    activeModelSpace();
    struct Case
    {
        const char *name;
        QString attribute;
        QString format;
        bool showLeader;
        int lineColor;
        QString expectedName;
        QString expectedText;
        int objectEnd;
    };
    // The value mark becomes an object field named after the attribute, wherever it occurs, and
    // the ampersand is escaped because the result is rich text. An empty attribute name falls back
    // to Label, and an empty format to the field alone.
    const Case cases[] = {
        {"named field with text around it", QStringLiteral("Channel"), QStringLiteral("Ch {value} & more"), true,
         0x00112233, QStringLiteral("Data Tag \u2014 Channel"),
         QStringLiteral("<p>Ch {object.Channel} &amp; more</p>"), 1},
        {"empty name and format", QString(), QString(), false, int(0xff445566),
         QStringLiteral("Data Tag \u2014 Label"), QStringLiteral("<p>{object.Label}</p>"), 0},
        {"two values", QStringLiteral("Unit"), QStringLiteral("{value}/{value}"), true, 0,
         QStringLiteral("Data Tag \u2014 Unit"), QStringLiteral("<p>{object.Unit}/{object.Unit}</p>"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *tag = add<DataTag>();
        tag->setAttributeName(c.attribute);
        tag->setFormatString(c.format);
        tag->setShowLeader(c.showLeader);
        tag->setLineColor(c.lineColor);
        tag->setFontSize(9.5);
        tag->setFontFamily(QStringLiteral("Serif"));
        tag->setFontBold(true);
        tag->setFontItalic(true);
        tag->setTextColor(0x7f010203);
        tag->setAlignment(2);
        const QVariantMap tagBefore = tag->attributesToVariantMap();

        Asset *style = nullptr;
        inTransaction([&] { style = LegacyDataTag::styleFor(doc.get(), *tag); });
        ASSERT_TRUE(style);
        EXPECT_EQ(style->name(), c.expectedName);
        EXPECT_TRUE(DataTagStyle::isGraphic(style));
        // Fatal, since front() on an empty list below would be undefined.
        ASSERT_EQ(style->childObjects().size(), 1);
        auto *text = qobject_cast<TextObject *>(style->childObjects().linkedObjects().front());
        ASSERT_TRUE(text);
        // qobject_cast would also accept a subclass, so the type name pins down the exact kind.
        EXPECT_EQ(text->typeName(), QStringLiteral("TextObject"));
        EXPECT_EQ(text->richText(), c.expectedText);
        EXPECT_EQ(text->parentAssetLink().linkedObject(), style);
        EXPECT_EQ(text->fontSize(), 9.5);
        EXPECT_EQ(text->fontFamily(), QStringLiteral("Serif"));
        EXPECT_TRUE(text->fontBold());
        EXPECT_TRUE(text->fontItalic());
        // The text colour is carried over bit for bit, top byte included, unlike the line colour
        // below.
        EXPECT_EQ(text->textColor(), 0x7f010203);
        EXPECT_EQ(text->alignment(), 2);
        const LeaderSpec leader = style->tagLeader().spec();
        EXPECT_EQ(leader.shape, 0);
        // The end on the object's side follows the tag's leader switch: 1 when the leader is
        // shown, 0 when it is not.
        EXPECT_EQ(leader.objectEnd, c.objectEnd);
        // The top byte is forced to 0xff: 0x00112233 becomes 0xff112233 and 0 becomes 0xff000000,
        // while 0xff445566 stays. The cast is needed because the case holds the colour as a signed
        // int.
        EXPECT_EQ(leader.strokeColor, quint32(c.lineColor) | 0xff000000u);
        EXPECT_EQ(tag->attributesToVariantMap(), tagBefore) << "the tag itself stays as it was";
    }
}

TEST_F(AssetFromSelectionTest, StylesForATagAreNewEachTimeAndNeedATransaction)
{
    activeModelSpace();
    auto *tag = add<DataTag>();
    tag->setAttributeName(QStringLiteral("Purpose"));
    const qsizetype objectsBefore = qsizetype(doc->objects().size());
    EXPECT_EQ(LegacyDataTag::styleFor(doc.get(), *tag), nullptr) << "no open transaction";
    EXPECT_EQ(qsizetype(doc->objects().size()), objectsBefore);
    // A transaction is open here, so the null result comes from the missing document alone.
    inTransaction([&] { EXPECT_EQ(LegacyDataTag::styleFor(nullptr, *tag), nullptr); });

    Asset *one = nullptr;
    Asset *two = nullptr;
    // Both styles are made in one transaction, so the single undo below has to remove both of them
    // together with their content.
    inTransaction([&] {
        one = LegacyDataTag::styleFor(doc.get(), *tag);
        two = LegacyDataTag::styleFor(doc.get(), *tag);
    });
    ASSERT_TRUE(one && two);
    // The same tag gives two separate assets with equal names; a caller that wants to share a
    // style has to keep the first result itself.
    EXPECT_NE(one, two);
    EXPECT_EQ(one->name(), two->name());
    doc->undo();
    EXPECT_EQ(qsizetype(doc->objects().size()), objectsBefore);
}
