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
        QThread::msleep(2);
        doc.openTransaction("Edit");
        change();
        doc.commitTransaction();
    }

    Document doc;
    TextObject *target = nullptr;
    DataTagInstance *tag = nullptr;
    TextObject *text = nullptr;
};

} // namespace

TEST_F(DataTagDisplayTest, TagTextsResolveAndFollowTheirTarget)
{
    const QString html = QStringLiteral("<p>{object.@name}</p>");
    bool shape = true;
    EXPECT_EQ(DataTagDisplay::displayHtml(text, html, &shape), QStringLiteral("<p>Spot 1</p>"));
    EXPECT_FALSE(shape);
    EXPECT_EQ(DataTagDisplay::displayHtml(text, html), QStringLiteral("<p>Spot 1</p>")) << "served again";
    edit([&] { target->setLabel("Spot 2"); });
    EXPECT_EQ(DataTagDisplay::displayHtml(text, html), QStringLiteral("<p>Spot 2</p>")) << "the target changed";

    // A changed project field reaches the tag through the field epoch.
    edit([&] {
        auto *info = doc.addObject<ProjectInfo>();
        dynamic_cast<AttributeString *>(info->attributeByName("Venue"))->setValue("Hall");
    });
    EXPECT_EQ(DataTagDisplay::displayHtml(text, "{project.venue|empty=dash}"), QStringLiteral("Hall"));
    edit([&] { dynamic_cast<AttributeString *>(ProjectInfo::find(&doc)->attributeByName("Venue"))->setValue("Arena"); });
    DataTagFields::bumpFieldEpoch(&doc);
    EXPECT_EQ(DataTagDisplay::displayHtml(text, "{project.venue|empty=dash}"), QStringLiteral("Arena"));

    // Another HTML for the same text never gets the earlier answer.
    EXPECT_EQ(DataTagDisplay::displayHtml(text, "<p>{object.@name}!</p>"), QStringLiteral("<p>Spot 2!</p>"));
    EXPECT_TRUE(DataTagDisplay::isFieldText(nullptr) == false);
}

TEST_F(DataTagDisplayTest, OnlyTagAndStyleTextsResolve)
{
    const QString html = QStringLiteral("<p>{object.@name}</p>");
    edit([&] {});
    // Plain text, braces included, comes back as it is.
    auto *plain = doc.addObject<TextObject>();
    plain->setRichText(html);
    EXPECT_EQ(DataTagDisplay::displayHtml(plain, html), html);
    EXPECT_FALSE(DataTagDisplay::isFieldText(plain));
    EXPECT_EQ(DataTagDisplay::displayHtml(nullptr, html), html);
    text->setRichText(html);
    EXPECT_TRUE(DataTagDisplay::isFieldText(text));

    // A tag more than 63 groups above its text is out of reach.
    SceneObject *inner = doc.addObject<TextObject>();
    auto *deep = static_cast<TextObject *>(inner);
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
    outer->parentAssetLink().setLink(style);
    inAsset->parentGroupLink().setLink(outer);
    EXPECT_EQ(DataTagDisplay::displayHtml(inAsset, html), html);

    auto *styleText = doc.addObject<TextObject>();
    styleText->parentAssetLink().setLink(style);
    EXPECT_EQ(DataTagDisplay::displayHtml(styleText, html), QStringLiteral("<p>@name</p>")) << "no preview object: the key's name";
    DataTagPreviewState *state = DataTagPreviewState::instance();
    state->setPreviewObject(style->id(), target->id());
    EXPECT_EQ(DataTagDisplay::displayHtml(styleText, html), QStringLiteral("<p>Spot 1</p>"));
    state->setShowTokens(style->id(), true);
    EXPECT_EQ(DataTagDisplay::displayHtml(styleText, html), html) << "raw tokens";
    state->setShowTokens(style->id(), false);
    EXPECT_EQ(DataTagDisplay::displayHtml(styleText, html), QStringLiteral("<p>Spot 1</p>"));
}

TEST(DataTagPreviewStateTest, ChangesAreSignalledOnlyWhenRealOnes)
{
    DataTagPreviewState *state = DataTagPreviewState::instance();
    const UniqueId style;
    const UniqueId object;
    int emitted = 0;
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
        int emittedAfter;
    };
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
