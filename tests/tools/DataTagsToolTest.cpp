// The data tags tool's model scale and Tag All: what it tags, and the
// message each refusal leaves.
#include "tools/PaperworkTools.h"

#include "ops/DrawingOps.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagInstance.h"

#include "tests/ops/OpsTestSupport.h"

#include <limits>

using namespace VRO;
using namespace VRO::testing;

namespace {

// Runs the tool without a canvas: the document is assigned directly and the tests call the tool's
// methods themselves. What it did is read from the messages and the number of tags.
class DataTagsToolTest : public OpsTest
{
protected:
    void SetUp() override
    {
        QObject::connect(&tool, &Tool::errorRaised, [this](const QString &text) { messages << text; });
        tool.document = &doc;
    }
    void TearDown() override { DataTagsTool::setActiveStyle(UniqueId::createNull()); }

    UniqueId makeStyle(const QString &appliesTo = QString())
    {
        UniqueId id;
        // Committed as a step of its own, so that it stays apart from the steps the tool makes.
        setUpStep([&] { id = addFramedTagStyle(&doc, {0, -60, 0}, appliesTo)->id(); });
        return id;
    }
    QList<DocumentObject *> makeTargets(int count)
    {
        QList<DocumentObject *> made;
        setUpStep([&] {
            // 20 × 20 squares 1000 apart: the second runs from (1000, 0) to (1020, 20). A second
            // call starts at the origin again.
            for (int i = 0; i < count; ++i)
                made << Ops::drawRectangle(&doc, QPointF(1000 * i, 0), QPointF(1000 * i + 20, 20));
        });
        return made;
    }
    int tagCount() const
    {
        int count = 0;
        // qobject_cast gives null for objects of other kinds, which then add 0.
        for (const auto &object : doc.objects())
            count += qobject_cast<DataTagInstance *>(object.get()) ? 1 : 0;
        return count;
    }

    DataTagsTool tool;
    QStringList messages;
};

TEST_F(DataTagsToolTest, TheModelScaleIgnoresNonPositiveAndUnchangedValues)
{
    // The refused values below are recognised by this 100 staying in place, hence the assertion on
    // it.
    DataTagsTool::setModelScale(100.0);
    ASSERT_EQ(DataTagsTool::modelScale(), 100.0);
    struct Case
    {
        double requested;
        double held;
    };
    // NaN compares false with everything and infinity is positive, so a check for "not above zero"
    // alone would let both through. 100 + 1e-11 differs by one part in 1e13 and counts as
    // unchanged. The accepted values come last because they replace the 100.
    const Case cases[] = {
        {0.0, 100.0},
        {-5.0, 100.0},
        {std::numeric_limits<double>::quiet_NaN(), 100.0},
        {std::numeric_limits<double>::infinity(), 100.0},
        {100.0 + 1e-11, 100.0},
        {1.5, 1.5},
        {50.0, 50.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.requested);
        DataTagsTool::setModelScale(c.requested);
        EXPECT_EQ(DataTagsTool::modelScale(), c.held);
    }
}

TEST_F(DataTagsToolTest, TagAllTagsTheSelectionOrSaysWhyNot)
{
    const UniqueId style = makeStyle();
    const UniqueId spotsOnly = makeStyle(QStringLiteral("Spot"));
    QList<DocumentObject *> targets = makeTargets(2);
    // The null entry must be skipped without stopping the run: both real targets still get a tag.
    tool.setSelection({targets[0], nullptr, targets[1]});

    struct Step
    {
        const char *what;
        UniqueId activeStyle;
        int tags;        // placed tags afterwards
        QString message; // empty: none
    };
    // The order matters: the third step makes the two tags that the fourth then finds in place.
    const Step steps[] = {
        {"no style", UniqueId::createNull(), 0, QStringLiteral("Choose a Data Tag Style first.")},
        {"a style the targets do not fit", spotsOnly, 0,
         QStringLiteral("This style does not apply to the selected objects.")},
        // The empty message takes back a request to click a viewport.
        {"the selection is tagged", style, 2, QString()},
        {"every target already has one", style, 2, QStringLiteral("Every matching object is already tagged.")},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        messages.clear();
        DataTagsTool::setActiveStyle(s.activeStyle);
        tool.requestTagAll();
        EXPECT_EQ(tagCount(), s.tags);
        // Each request raises exactly one message, even when it succeeds; the text is then empty,
        // which differs from no message.
        EXPECT_EQ(messages, QStringList{s.message});
        EXPECT_FALSE(tool.awaitingViewportClick);
    }
}

TEST_F(DataTagsToolTest, WithoutASelectionTheNextClickMustHitAViewport)
{
    DataTagsTool::setActiveStyle(makeStyle());
    QList<DocumentObject *> targets = makeTargets(1);
    tool.setSelection(targets);
    // A selected object that is gone leaves nothing selected.
    doc.removeObjects({targets[0]->id()});
    tool.requestTagAll();
    EXPECT_TRUE(tool.awaitingViewportClick);
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("Click inside a viewport to tag everything it shows, or select objects first.")});

    messages.clear();
    // Called directly in place of a mouse click. The miss uses up the request as well, so the tool
    // does not go on waiting for a viewport.
    tool.onPointPlaced(QPointF(5, 5), &doc);
    EXPECT_FALSE(tool.awaitingViewportClick);
    EXPECT_EQ(messages, QStringList{QStringLiteral(
                            "No viewport here \u2014 select objects, then Tag All, to tag in model space.")});
    EXPECT_EQ(tagCount(), 0);

    // Once answered, a click is an ordinary click again.
    messages.clear();
    tool.onPointPlaced(QPointF(5, 5), &doc);
    EXPECT_TRUE(messages.isEmpty());

    // Asked again, then given objects: the tags are made and the request
    // to click a viewport is taken back.
    tool.requestTagAll();
    ASSERT_TRUE(tool.awaitingViewportClick);
    messages.clear();
    // The earlier target was removed, so this new square is the only object to tag and one tag is
    // expected.
    tool.setSelection(makeTargets(1));
    tool.requestTagAll();
    EXPECT_EQ(tagCount(), 1);
    EXPECT_EQ(messages, QStringList{QString()});
    EXPECT_FALSE(tool.awaitingViewportClick) << "a later click tags nothing more";
}

} // namespace
