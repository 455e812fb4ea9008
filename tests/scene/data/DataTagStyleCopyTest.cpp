// New empty tag styles and copies of a style: names, settings, graphic and
// one undo step each.
#include "SceneObjectFixtures.h"
#include "support/DocumentState.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/paperwork/DataTagStyle.h"

using namespace VRO;
using namespace VRO::testing;

namespace {

class DataTagStyleCopyTest : public SceneFixture
{
protected:
    // Gives null if the asset has no attribute of that name or if it is not an integer one.
    AttributeInt *intAttribute(Asset *asset, const char *name)
    {
        return dynamic_cast<AttributeInt *>(asset->attributeByName(QString::fromLatin1(name)));
    }
};

// Each case compares the state of the whole document before the call and after one undo. A style
// that took two steps, or left something behind, would fail one of the two checks.
TEST_F(DataTagStyleCopyTest, AnEmptyStyleIsGraphicNamedAndOneStep)
{
    // Called before the state is recorded, so whatever it sets up is not counted as part of the
    // new style.
    activeModelSpace();
    struct Case
    {
        QString given;
        QString expected;
    };
    // An empty name gets the default one. Spaces around a given name are kept, so names are not
    // trimmed.
    const Case cases[] = {
        {QString(), QStringLiteral("Data Tag Style")},
        {QStringLiteral("Channel"), QStringLiteral("Channel")},
        {QStringLiteral("  spaced  "), QStringLiteral("  spaced  ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        const std::string before = VRO::test::documentState(*doc);
        const QStringList steps = doc->undoStackNames();
        Asset *style = DataTagStyle::createEmpty(doc.get(), c.given);
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->name(), c.expected);
        EXPECT_TRUE(DataTagStyle::isGraphic(style));
        EXPECT_EQ(style->childObjects().linkedObjects().size(), 0);
        // Appends to a copy, as the recorded list is const and the operator changes the list it is
        // used on.
        EXPECT_EQ(doc->undoStackNames(), QStringList(steps) << QStringLiteral("New Data Tag Style"));
        // Taken before the undo, because the style pointer should not be followed once the object
        // has left the document.
        const UniqueId id = style->id();
        doc->undo();
        EXPECT_EQ(doc->objectById(id), nullptr);
        EXPECT_EQ(VRO::test::documentState(*doc), before);
    }
    EXPECT_EQ(DataTagStyle::createEmpty(nullptr, QStringLiteral("x")), nullptr);
}

// Gives the source a value for each setting and a graphic of two parts, then checks that the copy
// has the same settings on parts of its own. Three things differ on purpose: the name, the
// revision and the layer of the parts.
TEST_F(DataTagStyleCopyTest, ACopyTakesTheSettingsAndCopiesTheGraphic)
{
    activeModelSpace();
    auto *layer = add<DesignLayer>();
    Asset *source = nullptr;
    TestBox *frame = nullptr;
    TestBox *mark = nullptr;
    inTransaction([&] {
        source = add<Asset>();
        source->setName(QStringLiteral("Channel"));
        source->setDataTagStyle(true);
        source->setDataTagStyleFormat(1);
        source->setTagAppliesTo(QStringLiteral("Spot"));
        intAttribute(source, "TagPlacement")->setValue(1);
        // A revision other than 0 is needed to tell a restart from a copy: the duplicate has to
        // begin at 0 while the source stays at 7.
        intAttribute(source, "TagStyleRevision")->setValue(7);
        source->setTagDefaultOffset({5, -20, 0});
        source->setTagTextUpright(false);
        LeaderSpec leader;
        leader.shape = 2;
        leader.tagEnd = 1;
        leader.bend = QPointF(3, 4);
        leader.strokeColor = 0xff336699u;
        leader.strokeWidth = 2.5;
        source->tagLeader().setSpec(leader);
        frame = add<TestBox>();
        mark = add<TestBox>();
        for (TestBox *part : {frame, mark}) {
            // Membership is held on both sides, as the part's parent and as the style's child, and
            // the copy is checked for both.
            part->parentAssetLink().setLink(source);
            source->childObjects().addLink(part);
        }
        // Different places for the two parts let the loop below see that the copy keeps them in
        // order.
        frame->setLocation({-10, 4, 0});
        mark->setLocation({12, -3, 0});
        // One part lies on a layer, the other on none. In the copy neither may, so the link must
        // not be taken over.
        mark->designLayerLink().setLink(layer);
    });

    // Recorded once the source is complete, so the undo at the end has to lead back to here and
    // not further.
    const std::string before = VRO::test::documentState(*doc);
    const QStringList steps = doc->undoStackNames();
    Asset *copy = DataTagStyle::duplicate(doc.get(), source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(doc->undoStackNames(), QStringList(steps) << QStringLiteral("Duplicate Data Tag Style"));
    EXPECT_EQ(copy->name(), QStringLiteral("Channel copy"));
    EXPECT_TRUE(DataTagStyle::isGraphic(copy));
    EXPECT_EQ(copy->tagAppliesTo(), QStringLiteral("Spot"));
    EXPECT_EQ(intAttribute(copy, "TagPlacement")->value(), 1);
    EXPECT_EQ(DataTagStyle::revision(copy), 0);
    EXPECT_EQ(copy->tagDefaultOffset(), glm::dvec3(5, -20, 0));
    EXPECT_FALSE(copy->tagTextUpright());
    const LeaderSpec leader = copy->tagLeader().spec();
    EXPECT_EQ(leader.shape, 2);
    EXPECT_EQ(leader.tagEnd, 1);
    EXPECT_EQ(leader.bend, QPointF(3, 4));
    EXPECT_EQ(leader.strokeColor, 0xff336699u);
    EXPECT_DOUBLE_EQ(leader.strokeWidth, 2.5);

    const std::vector<DocumentObject *> parts = copy->childObjects().linkedObjects();
    // Stops the test on a wrong count, since the loop indexes two parts.
    ASSERT_EQ(parts.size(), 2);
    const glm::dvec3 locations[] = {{-10, 4, 0}, {12, -3, 0}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto *part = qobject_cast<SceneObject *>(parts[std::size_t(i)]);
        ASSERT_NE(part, nullptr);
        // The parts must be new objects. Sharing them would let an edit of the copy change the
        // source.
        EXPECT_NE(part, frame);
        EXPECT_NE(part, mark);
        EXPECT_EQ(part->location(), locations[i]);
        EXPECT_EQ(part->parentAssetLink().linkedObject(), copy);
        EXPECT_EQ(part->designLayerLink().linkedObject(), nullptr);
    }
    // Same pointers in the same order: duplicating has neither moved a part to the copy nor added
    // one to the source.
    EXPECT_EQ(source->childObjects().linkedObjects(), (std::vector<DocumentObject *>{frame, mark}));
    EXPECT_EQ(DataTagStyle::revision(source), 7);

    doc->undo();
    EXPECT_EQ(VRO::test::documentState(*doc), before) << "one step takes the copy and its graphic away";
}

// With either argument missing the call returns null and records no undo step, so the user never
// meets a step that does nothing.
TEST_F(DataTagStyleCopyTest, NothingToCopyGivesNull)
{
    auto *source = add<Asset>();
    source->setDataTagStyle(true);
    const QStringList steps = doc->undoStackNames();
    EXPECT_EQ(DataTagStyle::duplicate(nullptr, source), nullptr);
    EXPECT_EQ(DataTagStyle::duplicate(doc.get(), nullptr), nullptr);
    EXPECT_EQ(doc->undoStackNames(), steps);
}

} // namespace
