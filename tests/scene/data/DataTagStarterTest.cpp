/*
 * Covers the ready-made tag styles that build puts into a document. The tests check the make-up of
 * each style, then that a second build finds the existing ones by name and kind, and last what
 * their texts show. For that they take the rich text out of a style and run it through resolveHtml
 * with a device as the object, so a style's tokens and the resolver are tested together.
 */
#include "scene/data/paperwork/DataTagStarter.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/paperwork/DataTagStyle.h"

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// Counts the assets of all kinds, so a style built twice shows up even if the returned list looks
// right.
int countAssets(const Document &doc)
{
    int n = 0;
    for (const auto &object : doc.objects())
        n += qobject_cast<const Asset *>(object.get()) ? 1 : 0;
    return n;
}

const TextObject *textOf(const Asset *style)
{
    // Keeps the last text among the children, or null if there is none; frames are passed over.
    const TextObject *found = nullptr;
    for (const DocumentObject *child : style->childObjects().linkedObjects())
        if (const auto *text = qobject_cast<const TextObject *>(child))
            found = text;
    return found;
}

} // namespace

TEST(DataTagStarter, NineStylesBuiltOnceAtDocumentLevel)
{
    registerDocumentTypes();
    Document doc;
    auto *group = doc.addObject<SceneGroup>();
    // An active group would normally be a likely home for new objects. Making one active lets the
    // test show that the styles stay out of it and that it is active again afterwards.
    doc.setActiveContainer(group);
    const QList<QString> names = DataTagStarter::styleNames();
    EXPECT_EQ(names, (QList<QString>{"Channel", "Unit Number", "DMX Address", "Colour", "Gobo", "Purpose", "Hoist ID",
                                     "Capacity", "Trim"}));
    EXPECT_TRUE(DataTagStarter::build(nullptr).isEmpty());

    const QList<Asset *> styles = DataTagStarter::build(&doc);
    // The loop below indexes the list up to 8, so a wrong size has to stop the test here.
    ASSERT_EQ(styles.size(), 9);
    EXPECT_EQ(doc.activeContainer(), group);
    EXPECT_TRUE(group->childrenLink().linkedObjects().empty()) << "nothing went into the active group";
    // One row for each name, in the same order; the loop joins names, styles and rows by their
    // index.
    struct Expect
    {
        const char *frame; // null: none
        const char *appliesTo;
        int placement;
    };
    const Expect expected[] = {
        {"CircleObject", "Lighting Device", 1},    {nullptr, "Lighting Device", 1},
        {"RectangleObject", "Lighting Device", 1}, {"RectangleObject", "Lighting Device", 1},
        {nullptr, "Lighting Device", 1},           {"RectangleObject", "Lighting Device", 1},
        {"RectangleObject", "Hoist", 0},           {nullptr, "Hoist", 0},
        {nullptr, "Lighting Position (Pipe)", 0},
    };
    size_t children = 0;
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(names[i].toStdString());
        const Asset *style = styles[i];
        EXPECT_EQ(style->name(), names[i]);
        EXPECT_TRUE(DataTagStyle::isGraphic(style));
        EXPECT_EQ(style->tagAppliesTo(), QString::fromUtf8(expected[i].appliesTo));
        EXPECT_EQ(style->attributeByName("TagPlacement")->toVariant().toInt(), expected[i].placement);
        // The two settings go together: placement 1 comes with object end 0, and placement 0 with
        // object end 1.
        EXPECT_EQ(style->tagLeader().spec().objectEnd, expected[i].placement == 1 ? 0 : 1);
        const auto &list = style->childObjects().linkedObjects();
        children += list.size();
        // Stops the test on a wrong count, as front and back below need a list that is not empty.
        ASSERT_EQ(list.size(), expected[i].frame ? 2u : 1u);
        if (expected[i].frame) {
            EXPECT_EQ(list.front()->typeName(), QString::fromLatin1(expected[i].frame)) << "the frame lies under the text";
        }
        // The text comes last, after the frame where there is one, and so is drawn over it.
        EXPECT_NE(qobject_cast<const TextObject *>(list.back()), nullptr);
        for (const DocumentObject *child : list) {
            const auto *scene = static_cast<const SceneObject *>(child);
            // The parts belong to their style and lie on no design layer, so they are not objects
            // of the drawing in their own right.
            EXPECT_EQ(scene->parentAssetLink().linkedObject(), style);
            EXPECT_EQ(scene->designLayerLink().linkedObject(), nullptr);
        }
    }
    // Nine texts and five frames: one circle and four rectangles.
    EXPECT_EQ(children, 14u);
    EXPECT_EQ(textOf(styles[0])->richText(),
              QStringLiteral("<p style=\"margin:0;\"><span style=\"font-size:11.906pt;color:#000000;font-weight:bold;\">"
                             "{object.channel}</span></p>"));
    // The HTML carries the size rounded to three decimals, 11.906, while the text object keeps the
    // full value.
    EXPECT_DOUBLE_EQ(textOf(styles[0])->fontSize(), 11.905511811023622);

    const int assets = countAssets(doc);
    // Compares pointers in order, so the second build has to return the very same objects and not
    // equal ones.
    EXPECT_EQ(DataTagStarter::build(&doc), styles) << "a second build reuses them";
    EXPECT_EQ(countAssets(doc), assets);
}

// To be reused, an asset needs both the tag style flag and the exact name, letter case included.
// Its content does not count: a starter with edited text is still found, so the user's changes
// survive another build.
TEST(DataTagStarter, OnlyATagStyleOfTheExactNameCounts)
{
    registerDocumentTypes();
    struct Case
    {
        const char *name;
        std::function<Asset *(Document &)> prepare; // what the document already holds
        bool reused;
    };
    const Case cases[] = {
        {"plain asset named Channel",
         [](Document &d) {
             auto *a = d.addObject<Asset>();
             a->setName(QStringLiteral("Channel"));
             return a;
         },
         false},
        {"tag style named channel",
         [](Document &d) {
             auto *a = d.addObject<Asset>();
             a->setName(QStringLiteral("channel"));
             a->setDataTagStyle(true);
             return a;
         },
         false},
        {"edited starter",
         [](Document &d) {
             // The first style in the list is the one named "Channel", the same that the loop
             // compares with.
             Asset *a = DataTagStarter::build(&d).front();
             const_cast<TextObject *>(textOf(a))->setRichText(QStringLiteral("<p>{object.channel}!</p>"));
             return a;
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case, or a style built for one would be found by the next.
        Document doc;
        Asset *existing = c.prepare(doc);
        const Asset *channel = DataTagStarter::build(&doc).front();
        EXPECT_EQ(channel == existing, c.reused);
        EXPECT_EQ(channel->name(), QStringLiteral("Channel"));
    }

    Document doc;
    QList<Asset *> styles = DataTagStarter::build(&doc);
    // Index 4 is the "Gobo" style. Once renamed it no longer matches, so build adds a new one and
    // leaves the renamed one as it is.
    styles[4]->setName(QStringLiteral("Gobo 2"));
    const QList<Asset *> again = DataTagStarter::build(&doc);
    EXPECT_NE(again[4], styles[4]) << "a renamed starter is built anew";
    EXPECT_EQ(styles[4]->name(), QStringLiteral("Gobo 2"));
}

TEST(DataTagStarter, TextsShowTheFieldsOfADevice)
{
    registerDocumentTypes();
    Document doc;
    // A text object stands in for a device: the tokens read attributes by key, so any object with
    // the right schema will do.
    auto *device = doc.addObject<TextObject>();
    std::vector<AttributeDefinition> schema;
    for (const char *key : {"channel", "gobo", "universe", "address"}) {
        AttributeDefinition d;
        d.key = QString::fromLatin1(key);
        d.type = AttributeType::Text;
        schema.push_back(d);
    }
    device->applySchema(schema);
    // The first pair is spelled out so that the type of the list can be deduced; the others follow
    // it.
    for (const auto &[key, value] : {std::pair{"channel", "101"}, {"gobo", "7"}, {"universe", "2"}, {"address", "17"}})
        device->attributeByName(QString::fromLatin1(key))->fromVariant(QString::fromLatin1(value));
    const QList<Asset *> styles = DataTagStarter::build(&doc);
    // Pairs the index of a style with the text it has to show. Index 2 joins universe 2 and
    // address 17 with the address filled up to three digits, giving 2.017; index 4 puts a "T"
    // before gobo 7.
    struct Case
    {
        int style;
        const char *shown;
    };
    // The address as the Instrument Schedule prints it: 2.017, never 2.17.
    for (const Case &c : {Case{0, "101"}, Case{4, "T7"}, Case{2, "2.017"}}) {
        SCOPED_TRACE(c.shown);
        DataTagFields::ResolveInputs inputs;
        inputs.context.document = &doc;
        inputs.context.object = device;
        const QString html = DataTagFields::resolveHtml(textOf(styles[c.style])->richText(), inputs).html;
        // The closing bracket before the value and the end tag after it make the value fill the
        // whole span. A prefix or a digit too many would not match.
        EXPECT_TRUE(html.contains(QStringLiteral(">%1</span>").arg(QString::fromLatin1(c.shown)))) << html.toStdString();
    }
}

// A fixture without a channel (0: consoles count from 1) shows no channel on
// its tag; channel 1 and a text channel "0" still show.
TEST(DataTagStarter, AChannelOfZeroIsNoChannel)
{
    registerDocumentTypes();
    Document doc;
    const QList<Asset *> styles = DataTagStarter::build(&doc);
    // The type decides as much as the value: 0 as an Int hides the channel, while "0" as a Text is
    // a name like any other.
    struct Case
    {
        AttributeType type;
        const char *value;
        bool shown;
    };
    for (const Case &c : {Case{AttributeType::Int, "0", false}, Case{AttributeType::Int, "1", true},
                          Case{AttributeType::Int, "10", true}, Case{AttributeType::Text, "0", true}}) {
        SCOPED_TRACE(c.value);
        // Each case gets its own device, while the styles are shared; resolving changes no style.
        auto *device = doc.addObject<TextObject>();
        AttributeDefinition d;
        d.key = QStringLiteral("channel");
        d.type = c.type;
        device->applySchema({d});
        device->attributeByName(QStringLiteral("channel"))->fromVariant(QString::fromLatin1(c.value));
        DataTagFields::ResolveInputs inputs;
        inputs.context.document = &doc;
        inputs.context.object = device;
        const QString html = DataTagFields::resolveHtml(textOf(styles[0])->richText(), inputs).html;
        // Looks for the whole content of the span, so the case of 10 cannot pass on a lone 1 or 0.
        EXPECT_EQ(html.contains(QStringLiteral(">%1</span>").arg(QString::fromLatin1(c.value))), c.shown)
            << html.toStdString();
        // It is not enough that the 0 is missing: the span has to be empty, so no dash or field
        // name may stand in its place.
        if (!c.shown)
            EXPECT_TRUE(html.contains(QStringLiteral("></span>"))) << html.toStdString();
    }
}
