/*
 * Drives the replacement of field tokens in a text's HTML by the values of the object its tag
 * points at, and the reuse of answers already worked out. Text, tag and target are linked in one
 * document; the tests then edit that document and ask displayHtml again to see which changes reach
 * the text. Texts inside an asset take their object from the preview state instead, a process-wide
 * instance whose settings outlive a single test. Further tests look at the signals of that state
 * and at two documents that hold the same ids.
 */
#include "scene/data/paperwork/DataTagDisplay.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/DataTagPreviewState.h"
#include "scene/data/paperwork/ProjectInfo.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace VRO;

namespace {

class DataTagDisplayTest : public ::testing::Test
{
protected:
    // Builds the chain that a token follows: the text is a child of the tag, and the tag links to
    // the target. With the label "Spot 1" on the target, {object.@name} in the text gives "Spot
    // 1".
    void SetUp() override
    {
        registerDocumentTypes();
        doc.openTransaction("Setup");
        target = doc.addObject<TextObject>();
        target->setLabel("Spot 1");
        tag = doc.addObject<DataTagInstance>();
        tag->targetLink().setLink(target);
        text = doc.addObject<TextObject>();
        tag->addChild(text);
        doc.commitTransaction();
    }

    // Change stamps count milliseconds: let one pass first.
    void edit(const std::function<void()> &change)
    {
        // Without the pause an edit could get the same stamp as the state an answer was kept for,
        // and the old text would then pass as current.
        QThread::msleep(2);
        doc.openTransaction("Edit");
        change();
        doc.commitTransaction();
    }

    // Owns the objects; the pointers below merely refer to them and are good as long as it lives.
    // GoogleTest makes a new fixture for each test, so no object carries over.
    Document doc;
    TextObject *target = nullptr;
    DataTagInstance *tag = nullptr;
    TextObject *text = nullptr;
};

} // namespace

TEST_F(DataTagDisplayTest, TagTextsResolveAndFollowTheirTarget)
{
    const QString html = QStringLiteral("<p>{object.@name}</p>");
    // Starts as true so that the false expected below proves that the call wrote it.
    bool shape = true;
    EXPECT_EQ(DataTagDisplay::displayHtml(text, html, &shape), QStringLiteral("<p>Spot 1</p>"));
    EXPECT_FALSE(shape);
    // The third argument may be left out when the caller does not need the shape flag.
    EXPECT_EQ(DataTagDisplay::displayHtml(text, html), QStringLiteral("<p>Spot 1</p>")) << "served again";
    edit([&] { target->setLabel("Spot 2"); });
    EXPECT_EQ(DataTagDisplay::displayHtml(text, html), QStringLiteral("<p>Spot 2</p>")) << "the target changed";

    // A changed project field reaches the tag through the field epoch.
    edit([&] {
        auto *info = doc.addObject<ProjectInfo>();
        dynamic_cast<AttributeString *>(info->attributeByName("Venue"))->setValue("Hall");
    });
    // This HTML has not been asked for before, so there is no kept answer and the new value shows
    // at once. The empty rule stays unused because the field has a value.
    EXPECT_EQ(DataTagDisplay::displayHtml(text, "{project.venue|empty=dash}"), QStringLiteral("Hall"));
    edit([&] { dynamic_cast<AttributeString *>(ProjectInfo::find(&doc)->attributeByName("Venue"))->setValue("Arena"); });
    // Neither the tag nor its target changed, nor the epoch: the text is
    // served as it was resolved, not resolved again.
    EXPECT_EQ(DataTagDisplay::displayHtml(text, "{project.venue|empty=dash}"), QStringLiteral("Hall")) << "cached";
    // Stands for the notice that a project field changed. The HTML, tag and target are as before,
    // so the epoch alone turns "Hall" into "Arena".
    DataTagFields::bumpFieldEpoch(&doc);
    EXPECT_EQ(DataTagDisplay::displayHtml(text, "{project.venue|empty=dash}"), QStringLiteral("Arena"));

    // Another HTML for the same text never gets the earlier answer.
    EXPECT_EQ(DataTagDisplay::displayHtml(text, "<p>{object.@name}!</p>"), QStringLiteral("<p>Spot 2!</p>"));
    EXPECT_TRUE(DataTagDisplay::isFieldText(nullptr) == false);
}

// Walks through the owners a text can have: none, a tag too far up, a plain asset and a tag style.
// Where no owner gives it fields, the HTML must come back character for character.
TEST_F(DataTagDisplayTest, OnlyTagAndStyleTextsResolve)
{
    const QString html = QStringLiteral("<p>{object.@name}</p>");
    edit([&] {});
    // Plain text, braces included, comes back as it is.
    auto *plain = doc.addObject<TextObject>();
    // isFieldText is given no HTML, so the braces are put into the text itself. The false answer
    // then comes from the lack of a tag and not from a lack of tokens.
    plain->setRichText(html);
    EXPECT_EQ(DataTagDisplay::displayHtml(plain, html), html);
    EXPECT_FALSE(DataTagDisplay::isFieldText(plain));
    EXPECT_EQ(DataTagDisplay::displayHtml(nullptr, html), html);
    text->setRichText(html);
    EXPECT_TRUE(DataTagDisplay::isFieldText(text));

    // A tag more than 63 groups above its text is out of reach.
    SceneObject *inner = doc.addObject<TextObject>();
    auto *deep = static_cast<TextObject *>(inner);
    // Holds the upper end of the chain: each round links it to a new group and moves up to that
    // group. After the loop 64 groups lie between the text and the tag.
    SceneObject *top = inner;
    for (int i = 0; i < 64; ++i) {
        auto *group = doc.addObject<SceneGroup>();
        top->parentGroupLink().setLink(group);
        top = group;
    }
    top->parentGroupLink().setLink(tag);
    EXPECT_EQ(DataTagDisplay::displayHtml(deep, html), html);

    // Inside an asset: only a tag style's texts resolve, and the first
    // asset on the way up decides.
    auto *other = doc.addObject<Asset>();
    auto *style = doc.addObject<Asset>();
    style->setDataTagStyle(true);
    auto *inAsset = doc.addObject<TextObject>();
    inAsset->parentAssetLink().setLink(other);
    auto *outer = doc.addObject<SceneGroup>();
    // The text's own asset is a plain one and its group belongs to a tag style. The walk meets the
    // plain asset first and stops there, so the style further up does not make the tokens resolve.
    outer->parentAssetLink().setLink(style);
    inAsset->parentGroupLink().setLink(outer);
    EXPECT_EQ(DataTagDisplay::displayHtml(inAsset, html), html);

    auto *styleText = doc.addObject<TextObject>();
    styleText->parentAssetLink().setLink(style);
    EXPECT_EQ(DataTagDisplay::displayHtml(styleText, html), QStringLiteral("<p>@name</p>")) << "no preview object: the key's name";
    DataTagPreviewState *state = DataTagPreviewState::instance();
    // Preview settings lie outside the document and are kept by style id. No transaction runs
    // between these calls, so an answer kept on document changes alone would go stale here.
    state->setPreviewObject(style->id(), target->id());
    EXPECT_EQ(DataTagDisplay::displayHtml(styleText, html), QStringLiteral("<p>Spot 1</p>"));
    // Showing tokens wins over the preview object, which stays set: turning it off again brings
    // back "Spot 1" without setting the object anew.
    state->setShowTokens(style->id(), true);
    EXPECT_EQ(DataTagDisplay::displayHtml(styleText, html), html) << "raw tokens";
    state->setShowTokens(style->id(), false);
    EXPECT_EQ(DataTagDisplay::displayHtml(styleText, html), QStringLiteral("<p>Spot 1</p>"));
}

// Pins the exact edge of the search. With 62 groups between, the tag is the 63rd parent and is
// still found; with 63 groups it is the 64th and the HTML stays as it is.
TEST_F(DataTagDisplayTest, TheTagIsLookedForUpTo63GroupsAbove)
{
    const QString html = QStringLiteral("<p>{object.@name}</p>");
    const struct
    {
        int groups; // between the text and its tag
        bool reached;
    } cases[] = {{0, true}, {61, true}, {62, true}, {63, false}, {64, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.groups);
        doc.openTransaction("Chain");
        auto *deep = doc.addObject<TextObject>();
        deep->setRichText(html);
        // With 0 groups the loop does not run and this is still the text, which then links
        // straight to the tag.
        SceneObject *top = deep;
        for (int i = 0; i < c.groups; ++i) {
            auto *group = doc.addObject<SceneGroup>();
            top->parentGroupLink().setLink(group);
            top = group;
        }
        top->parentGroupLink().setLink(tag);
        doc.commitTransaction();
        EXPECT_EQ(DataTagDisplay::displayHtml(deep, html), c.reached ? QStringLiteral("<p>Spot 1</p>") : html);
        // Both methods must agree on the reach, or a text would count as a field text and yet show
        // its raw tokens.
        EXPECT_EQ(DataTagDisplay::isFieldText(deep), c.reached);
    }
}

TEST(DataTagPreviewStateTest, ChangesAreSignalledOnlyWhenRealOnes)
{
    DataTagPreviewState *state = DataTagPreviewState::instance();
    // A default-built id is a new one, not null. The shared instance therefore has no setting for
    // this style, whatever earlier tests have left in it.
    const UniqueId style;
    const UniqueId object;
    int emitted = 0;
    // Ties the connection to this scope. It is destroyed before the counter that the lambda refers
    // to, and Qt then disconnects it, so later changes to the shared instance cannot call into a
    // dead frame.
    QObject context;
    QObject::connect(state, &DataTagPreviewState::changed, &context, [&](const UniqueId &id) {
        EXPECT_EQ(id, style);
        ++emitted;
    });
    EXPECT_TRUE(state->previewObject(style).isNull());
    EXPECT_FALSE(state->showTokens(style));
    struct Step
    {
        std::function<void()> act;
        // A running total over the steps, which therefore have to run in this order.
        int emittedAfter;
    };
    // Setting tokens to false on an unknown style changes nothing, as false is what it reports
    // already. The first null preview object does signal, though an unknown style reports null
    // too; the second null is a repeat and stays silent. The last repeat of true is silent in the
    // same way, so six steps give three signals.
    const Step steps[] = {
        {[&] { state->setShowTokens(style, false); }, 0},
        {[&] { state->setPreviewObject(style, UniqueId::createNull()); }, 1},
        {[&] { state->setPreviewObject(style, UniqueId::createNull()); }, 1},
        {[&] { state->setPreviewObject(style, object); }, 2},
        {[&] { state->setShowTokens(style, true); }, 3},
        {[&] { state->setShowTokens(style, true); }, 3},
    };
    for (const Step &s : steps) {
        s.act();
        EXPECT_EQ(emitted, s.emittedAfter);
    }
    EXPECT_EQ(state->previewObject(style), object);
}

namespace {

// Fixed ids make the objects of two documents agree by id. An answer kept by text id alone would
// then be given to the wrong document.
const UniqueId kTargetId = UniqueId::fromString(QStringLiteral("{6f1d6a10-0000-4000-8000-000000000001}"));
const UniqueId kTagId = UniqueId::fromString(QStringLiteral("{6f1d6a10-0000-4000-8000-000000000002}"));
const UniqueId kTextId = UniqueId::fromString(QStringLiteral("{6f1d6a10-0000-4000-8000-000000000003}"));

// A tag text with the same ids in every document, as two copies of one file
// have; no step is committed, so change stamps agree as well.
TextObject *taggedCopy(Document &doc, const QString &label)
{
    auto target = std::make_unique<TextObject>();
    // The id is set while the object is still held here. The move hands it to the document and
    // leaves the unique_ptr empty, so the pointer that addObject returns is used from there on.
    target->setId(kTargetId);
    auto *targetObject = static_cast<TextObject *>(doc.addObject(std::move(target)));
    targetObject->setLabel(label);
    auto tag = std::make_unique<DataTagInstance>();
    tag->setId(kTagId);
    auto *tagObject = static_cast<DataTagInstance *>(doc.addObject(std::move(tag)));
    tagObject->targetLink().setLink(targetObject);
    auto text = std::make_unique<TextObject>();
    text->setId(kTextId);
    auto *textObject = static_cast<TextObject *>(doc.addObject(std::move(text)));
    tagObject->addChild(textObject);
    return textObject;
}

} // namespace

TEST(DataTagDisplayCache, AnswersOnlyForItsOwnDocument)
{
    registerDocumentTypes();
    const QString html = QStringLiteral("<p>{object.@name}</p>");

    // Two open copies of one file.
    Document first, second;
    TextObject *a = taggedCopy(first, QStringLiteral("Spot A"));
    TextObject *b = taggedCopy(second, QStringLiteral("Spot B"));
    // The rest proves nothing unless the ids really agree, so the test stops here if they differ.
    ASSERT_EQ(a->id(), b->id());
    EXPECT_EQ(DataTagDisplay::displayHtml(a, html), QStringLiteral("<p>Spot A</p>"));
    EXPECT_EQ(DataTagDisplay::displayHtml(b, html), QStringLiteral("<p>Spot B</p>"));
    // Asking for the first copy again shows that the answer for the second has not taken its
    // place.
    EXPECT_EQ(DataTagDisplay::displayHtml(a, html), QStringLiteral("<p>Spot A</p>"));

    // A document closed and another opened at the same address, with a
    // field epoch back at 0 that matches no earlier entry by chance.
    alignas(Document) unsigned char storage[sizeof(Document)];
    // Placement new fixes the address, which the heap would not promise. The buffer does not
    // destroy what is built in it, so each document needs its explicit destructor call.
    auto *closed = new (storage) Document;
    TextObject *old = taggedCopy(*closed, QStringLiteral("Old"));
    DataTagFields::bumpFieldEpoch(closed);
    EXPECT_EQ(DataTagDisplay::displayHtml(old, html), QStringLiteral("<p>Old</p>"));
    // Ends the objects the document owned along with it; the pointer to the old text must not be
    // used after this.
    closed->~Document();
    auto *opened = new (storage) Document;
    ASSERT_EQ(static_cast<void *>(opened), static_cast<void *>(closed));
    EXPECT_EQ(DataTagFields::fieldEpoch(opened), 0u) << "the epoch went with the closed document";
    // One bump, as the closed document had before its answer was kept. Address, ids and epoch now
    // give no hint that this is another document, yet the text must read "New".
    DataTagFields::bumpFieldEpoch(opened);
    EXPECT_EQ(DataTagFields::fieldEpoch(opened), 1u);
    TextObject *fresh = taggedCopy(*opened, QStringLiteral("New"));
    EXPECT_EQ(DataTagDisplay::displayHtml(fresh, html), QStringLiteral("<p>New</p>"));
    opened->~Document();
}
