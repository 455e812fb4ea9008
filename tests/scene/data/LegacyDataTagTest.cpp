/*
 * Checks two conversions on small in-memory documents: a single-field data tag into a placed tag
 * with a style, and a text-format style into a graphic one. Both refuse to work outside an open
 * transaction, so the tests call them once without one and then again inside one. Objects that a
 * conversion deletes are looked up by id afterwards, because the raw pointers taken earlier no
 * longer lead to anything usable. Two further tests cover copying style between tags and the order
 * of a tag's editable rows.
 */
#include "scene/data/paperwork/LegacyDataTag.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTag.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/DataTagStyle.h"

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// Builds a document with a rectangle and a data tag linked to it. The document owns both objects
// and the pointers only borrow them, so `tag` must not be dereferenced once a conversion has
// succeeded.
struct Legacy
{
    Document doc;
    RectangleObject *target = nullptr;
    DataTag *tag = nullptr;

    Legacy()
    {
        // Runs again for each fixture built, so registering the types repeatedly in one process
        // has to be harmless.
        registerDocumentTypes();
        doc.openTransaction(QStringLiteral("Setup"));
        target = doc.addObject<RectangleObject>();
        target->setLabel(QStringLiteral("Spot 1"));
        tag = doc.addObject<DataTag>();
        tag->targetLink().setLink(target);
        tag->setLocation({300, 200, 0});
        tag->setShowLeader(false);
        // The top byte, alpha in Qt's colour layout, is zero here. After conversion the same
        // colour is expected with that byte at 0xff.
        tag->setLineColor(0x00123456);
        doc.commitTransaction();
        // Drops the setup from the undo history, so later undo calls reach only what a test does
        // itself.
        doc.clearUndos();
    }

    // Commits the override as its own undo step, so undoing a later conversion does not take the
    // override with it.
    void overrideWith(const char *html)
    {
        doc.openTransaction(QStringLiteral("Override"));
        tag->setTextOverridden(true);
        tag->setRichText(QString::fromUtf8(html));
        doc.commitTransaction();
    }
};

} // namespace

TEST(LegacyDataTag, ConvertsExactlyOrCreatesNothing)
{
    struct Case
    {
        const char *name;
        const char *overrideHtml; // null: not overridden
        bool lossless;
        const char *overrideValue; // null: no override on the new tag
        // Rich text expected once the fields are resolved. It is null for refused rows, which
        // leave the loop before reading it.
        const char *shown;
    };
    // An override survives only as plain text. `A&amp;B &lt;1&gt;` is stored as `A&B <1>` and
    // escaped again when shown, while a blank paragraph counts as no override and lets the bound
    // label through. Bold, colour and font size cannot be held in a plain value, so those rows are
    // refused, whatever the case of the markup.
    const Case cases[] = {
        {"bound text", nullptr, true, nullptr, "<p>Spot 1</p>"},
        {"plain override", "<p>Key light</p>", true, "Key light", "<p>Key light</p>"},
        {"entities decoded once", "<p>A&amp;B &lt;1&gt;</p>", true, "A&B <1>", "<p>A&amp;B &lt;1&gt;</p>"},
        {"empty override", "<p> </p>", true, nullptr, "<p>Spot 1</p>"},
        {"bold", "<p><span style=\"font-weight:600\">X</span></p>", false, nullptr, nullptr},
        {"capital marker", "<P STYLE=\"COLOR: red\">X</P>", false, nullptr, nullptr},
        {"font size", "<p style=\"font-size:20pt\">X</p>", false, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Legacy l;
        if (c.overrideHtml)
            l.overrideWith(c.overrideHtml);
        EXPECT_EQ(LegacyDataTag::canConvertLosslessly(*l.tag), c.lossless);
        // Counted after the override and before any conversion, so it serves both the refusal
        // check and the undo check.
        const size_t before = l.doc.objects().size();
        const UniqueId legacyId = l.tag->id();

        // Even a convertible tag is refused here and must come through untouched, since the next
        // call converts the same one.
        EXPECT_EQ(LegacyDataTag::convert(&l.doc, l.tag), nullptr) << "no transaction";
        l.doc.openTransaction(QStringLiteral("Convert"));
        DataTagInstance *placed = LegacyDataTag::convert(&l.doc, l.tag);
        l.doc.commitTransaction();
        // A refusal is all or nothing: no half-built style or text may remain, and the old tag
        // keeps its place.
        if (!c.lossless) {
            EXPECT_EQ(placed, nullptr);
            EXPECT_EQ(l.doc.objects().size(), before) << "nothing created";
            EXPECT_NE(l.doc.objectById(legacyId), nullptr) << "the old tag stays";
            continue;
        }
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(l.doc.objectById(legacyId), nullptr);
        EXPECT_EQ(placed->target(), l.target);
        EXPECT_EQ(placed->location(), glm::dvec3(300, 200, 0));
        EXPECT_EQ(placed->placement(), int(TagPlacement::WithLeader));
        ASSERT_NE(placed->style(), nullptr);
        EXPECT_EQ(placed->style()->name(), QStringLiteral("Data Tag \u2014 Label"));
        // The old tag had its leader switched off. That is carried as object end 0 on the style's
        // leader, while the placement is still WithLeader.
        EXPECT_EQ(placed->style()->tagLeader().spec().objectEnd, 0);
        EXPECT_EQ(placed->leader().spec().strokeColor, 0xff123456u);
        // Kept in a local because the resolver inputs below take its address.
        const QHash<QString, QString> overrides = placed->overrideMap();
        if (c.overrideValue) {
            // The override is filed under the attribute the old tag was bound to, here the default
            // `Label`.
            EXPECT_EQ(overrides.value(QStringLiteral("Label")), QString::fromUtf8(c.overrideValue));
        } else {
            EXPECT_TRUE(overrides.isEmpty());
        }
        ASSERT_EQ(placed->childrenLink().linkedObjects().size(), 1u);
        const auto *text = qobject_cast<const TextObject *>(placed->childrenLink().linkedObjects().front());
        ASSERT_NE(text, nullptr);
        // Resolving with the placed tag's own context and overrides shows what a reader would see:
        // the target's `Spot 1` without an override, the override's text with one.
        DataTagFields::ResolveInputs inputs;
        inputs.context = placed->fieldContext();
        inputs.overrides = &overrides;
        EXPECT_EQ(DataTagFields::resolveHtml(text->richText(), inputs).html, QString::fromUtf8(c.shown));

        // A single undo has to remove everything the conversion created and restore the tag, which
        // brings the object count back to `before`.
        l.doc.undo();
        EXPECT_NE(l.doc.objectById(legacyId), nullptr) << "undo brings the old tag back";
        EXPECT_EQ(l.doc.objects().size(), before);
    }
}

// The label counts as content and not as style, so the tag keeps its default `Data Tag` although
// the source is labelled otherwise.
TEST(LegacyDataTag, StyleIsCopiedFromAnotherTagAsOneStep)
{
    Legacy l;
    l.doc.openTransaction(QStringLiteral("Other"));
    auto *other = l.doc.addObject<DataTag>();
    other->setFontSize(20);
    other->setFontBold(true);
    other->setAttributeName(QStringLiteral("channel"));
    other->setFormatString(QStringLiteral("Ch {value}"));
    other->setShowLeader(true);
    other->setLabel(QStringLiteral("Not copied"));
    l.doc.commitTransaction();

    l.doc.openTransaction(QStringLiteral("Copy Style"));
    l.tag->copyStyleFrom(*other);
    l.doc.commitTransaction();
    EXPECT_DOUBLE_EQ(l.tag->fontSize(), 20);
    EXPECT_TRUE(l.tag->fontBold());
    EXPECT_EQ(l.tag->attributeName(), QStringLiteral("channel"));
    EXPECT_EQ(l.tag->formatString(), QStringLiteral("Ch {value}"));
    EXPECT_TRUE(l.tag->showLeader());
    EXPECT_EQ(l.tag->label(), QStringLiteral("Data Tag"));
    // One undo reverts all copied values together, for example the size from 20 back to 12.
    l.doc.undo();
    EXPECT_DOUBLE_EQ(l.tag->fontSize(), 12);
    EXPECT_EQ(l.tag->attributeName(), QStringLiteral("Label"));
    EXPECT_FALSE(l.tag->showLeader());
}

// The property editor shows the tag's own rows ahead of the text's.
TEST(LegacyDataTag, EditableRowsLeadWithTheTagsOwn)
{
    DataTag tag;
    const QList<EditableAttribute> rows = tag.editableAttributes();
    struct Row
    {
        const char *label;
        const char *attribute;
        int hint;
    };
    const Row own[] = {
        {"Attribute", "AttributeName", EditorHint::Auto},   {"Format", "FormatString", EditorHint::Auto},
        {"Leader", "ShowLeader", EditorHint::Auto},         {"Text Override", "TextOverridden", EditorHint::Auto},
        {"Line Colour", "LineColor", EditorHint::Colour},
    };
    TextObject text;
    const QList<EditableAttribute> textRows = text.editableAttributes();
    // Asserted before the loops because both index into `rows` on the strength of this size.
    ASSERT_EQ(rows.size(), qsizetype(std::size(own)) + textRows.size());
    for (size_t i = 0; i < std::size(own); ++i) {
        SCOPED_TRACE(own[i].label);
        EXPECT_EQ(rows[qsizetype(i)].label, QString::fromLatin1(own[i].label));
        EXPECT_EQ(rows[qsizetype(i)].attribute, tag.attributeByName(QString::fromLatin1(own[i].attribute)));
        EXPECT_EQ(rows[qsizetype(i)].hint, own[i].hint);
    }
    for (qsizetype i = 0; i < textRows.size(); ++i) {
        // The text's rows start after the tag's five, so text row 0 is rows[5]. Attributes are
        // matched by name because `text` and `tag` each have their own attribute objects.
        const EditableAttribute &row = rows[qsizetype(std::size(own)) + i];
        EXPECT_EQ(row.label, textRows[i].label);
        EXPECT_EQ(row.attribute, tag.attributeByName(textRows[i].attribute->name())) << row.label.toStdString();
    }
}

// A text-format style becomes a graphic one in place: its first single-field
// child turns into a text of the same type and format around the field's
// token, and its leader takes the child's object end and an opaque colour.
TEST(LegacyStyleUpgrade, FirstFieldChildBecomesATokenText)
{
    registerDocumentTypes();
    Document doc;
    doc.openTransaction(QStringLiteral("Setup"));
    auto *style = doc.addObject<Asset>();
    style->setDataTagStyle(true);
    style->setDataTagStyleFormat(0);
    auto *field = doc.addObject<DataTag>();
    field->setFormatString(QStringLiteral("Ch {value} & up"));
    // With no attribute named, the upgrade falls back to the label, which is why the token below
    // reads `{object.Label}`.
    field->setAttributeName(QString());
    field->setShowLeader(false);
    field->setLineColor(0x00123456);
    field->setFontSize(7.5);
    field->setFontBold(true);
    field->setLocation({4, 5, 0});
    auto *second = doc.addObject<DataTag>();
    // Parent and child links are both set by hand. The order matters: `field` goes in first and is
    // therefore the child that gets converted.
    for (SceneObject *child : {static_cast<SceneObject *>(field), static_cast<SceneObject *>(second)}) {
        child->parentAssetLink().setLink(style);
        style->childObjects().addLink(child);
    }
    auto *graphic = doc.addObject<Asset>();
    graphic->setDataTagStyle(true);
    graphic->setDataTagStyleFormat(1);
    auto *bare = doc.addObject<Asset>();
    bare->setDataTagStyle(true);
    bare->setDataTagStyleFormat(0);
    doc.commitTransaction();

    const UniqueId fieldId = field->id();
    const UniqueId secondId = second->id();
    // The refusal must also leave the format at 0, or the real upgrade below would find nothing to
    // do.
    EXPECT_FALSE(DataTagStyle::upgradeLegacy(&doc, style)) << "outside a transaction";
    EXPECT_EQ(style->dataTagStyleFormat(), 0);

    doc.openTransaction(QStringLiteral("Upgrade"));
    EXPECT_FALSE(DataTagStyle::upgradeLegacy(&doc, graphic));
    EXPECT_FALSE(DataTagStyle::upgradeLegacy(&doc, nullptr));
    // A style without children still upgrades: only its format changes, and no text is invented
    // for it.
    EXPECT_TRUE(DataTagStyle::upgradeLegacy(&doc, bare));
    EXPECT_EQ(bare->dataTagStyleFormat(), 1);
    EXPECT_TRUE(bare->childObjects().linkedObjects().empty());
    ASSERT_TRUE(DataTagStyle::upgradeLegacy(&doc, style));
    doc.commitTransaction();

    EXPECT_EQ(style->dataTagStyleFormat(), 1);
    EXPECT_EQ(doc.objectById(fieldId), nullptr);
    ASSERT_EQ(doc.objectById(secondId), second) << "later single-field children stay";
    const std::vector<DocumentObject *> children = style->childObjects().linkedObjects();
    ASSERT_EQ(children.size(), 2u);
    // The new text is appended instead of taking the old child's slot, so `second` moves up to the
    // front.
    EXPECT_EQ(children[0], second);
    const auto *text = qobject_cast<const TextObject *>(children[1]);
    ASSERT_NE(text, nullptr);
    // `{value}` becomes the field token, while the literal text around it is escaped for HTML,
    // turning `&` into `&amp;`.
    EXPECT_EQ(text->richText(), QStringLiteral("<p>Ch {object.Label} &amp; up</p>"));
    EXPECT_EQ(text->fontSize(), 7.5);
    EXPECT_TRUE(text->fontBold());
    EXPECT_EQ(text->location(), glm::dvec3(4, 5, 0));
    EXPECT_EQ(text->parentAssetLink().linkedObject(), style);
    EXPECT_EQ(style->tagLeader().spec().objectEnd, 0);
    EXPECT_EQ(style->tagLeader().spec().strokeColor, 0xff123456u);
}
