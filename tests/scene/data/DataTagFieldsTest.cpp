/*
 * Feeds small pieces of HTML through resolveHtml and compares both the text that comes out and the
 * flag for an empty shape. A token is a key in braces with options after a bar, such as
 * {object.gobo|empty=dash}. The cases share one object with known values and vary what is laid
 * over it: overrides, hidden fields, the mode and the raw token view. A second test checks which
 * keys tokenKeys reads from the same syntax.
 */
#include "scene/data/paperwork/DataTagFields.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/TextObject.h"

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// A tagged object with a channel of 101, an empty gobo and an empty purpose.
struct Tagged
{
    // Owns the object, so the raw pointer below is good for as long as the struct lives.
    Document doc;
    TextObject *object = nullptr;

    // Six text fields are declared and three get a value. The other three exist but are empty,
    // which lets the empty rules be tested apart from the case of no object at all.
    Tagged()
    {
        registerDocumentTypes();
        object = doc.addObject<TextObject>();
        std::vector<AttributeDefinition> schema;
        for (const char *key : {"channel", "gobo", "purpose", "unitNumber", "name", "maker"}) {
            AttributeDefinition d;
            d.key = QString::fromLatin1(key);
            d.type = AttributeType::Text;
            schema.push_back(d);
        }
        // Has to come before the values: the attributes looked up below are those the schema
        // declares, and the casts are used without a null check.
        object->applySchema(schema);
        dynamic_cast<AttributeString *>(object->attributeByName("channel"))->setValue("101");
        // Holds the characters that HTML must have escaped, so a value put in raw would show up as
        // markup.
        dynamic_cast<AttributeString *>(object->attributeByName("name"))->setValue("A&B <1>");
        dynamic_cast<AttributeString *>(object->attributeByName("maker"))->setValue(kMaker);
    }

    // The sharp s becomes "SS" in upper case, so the text grows. Being static, the value can also
    // be used to work out the expected results without an instance.
    static inline const QString kMaker = QString::fromUtf8("Straße \"Öl\" & Co");
};

} // namespace

TEST(DataTagFieldsTest, TagHtmlResolvesWithOverridesHiddenFieldsAndEmptyRules)
{
    Tagged t;
    const QHash<QString, QString> overrides{{"channel", "X7"}};
    // An empty override is not the same as no override: it hides the value 101 and lets the
    // token's empty rule apply.
    const QHash<QString, QString> emptyOverride{{"channel", ""}};
    // The exact sequence that makes its line vanish when it arrives as a field value. The value
    // <p>marker</p> thus takes its whole paragraph away, as an empty field with empty=line does.
    const QString marker = QChar(0x0001) + QStringLiteral("HIDELINE") + QChar(0x0001);
    const QHash<QString, QString> markupOverride{{"channel", "a\"b'<&>"}};
    const QHash<QString, QString> markerOverride{{"channel", marker}};
    // Begins like the marker but is not the whole of it, so it has to come through as ordinary
    // text.
    const QHash<QString, QString> controlOverride{{"channel", QString(QChar(0x0001)) + "HIDE"}};
    const QSet<QString> hidden{"channel"};
    struct Case
    {
        const char *name;
        const char *html;
        const DocumentObject *object;
        FieldMode mode;
        // Null stands for no overrides, and likewise for the hidden fields. The inputs take these
        // pointers as they are, so the tables above have to live until the call is done.
        const QHash<QString, QString> *overrides;
        const QSet<QString> *hidden;
        bool showTokens;
        // A QString and not a literal, because some results are put together at run time from the
        // dash or from Qt's own escaping and case functions.
        QString expected;
        bool emptyShape;
    };
    // Expected for an empty field with empty=dash. A hidden field counts as empty too: the channel
    // holds 101, yet {object.channel|empty=dash} gives the dash. Without an object,
    // {object.unitNumber} gives "Unit Number" in Placeholder mode, while Blank mode goes to the
    // empty rule.
    const QString dash(QChar(0x2014));
    // A token runs from its brace to the next closing one, so in {a{b}c} the key is "a{b" and "c}"
    // stays. An empty line is cut from the last "<p" before it to the next "</p>", in any letter
    // case. In "paragraph cases" the first cut thus starts at "<pre" and passes "</PRE>", and the
    // second passes "</P >", which has a space; "<P>a</P>" is left. Where no paragraph encloses
    // the token, or none is closed after it, just the token goes.
    const Case cases[] = {
        {"value", "<p>{object.channel}</p>", t.object, FieldMode::Placeholder, nullptr, nullptr, false, "<p>101</p>", false},
        {"escaped value", "<b>{object.name}</b>", t.object, FieldMode::Placeholder, nullptr, nullptr, false,
         "<b>A&amp;B &lt;1&gt;</b>", false},
        {"line", "<p>{object.gobo|empty=line}</p><p>X</p>", t.object, FieldMode::Placeholder, nullptr, nullptr, false,
         "<p>X</p>", false},
        {"line takes the paragraph", "<P class=\"a\">T{object.gobo|empty=line}</p><p>X</p>", t.object,
         FieldMode::Placeholder, nullptr, nullptr, false, "<p>X</p>", false},
        {"dash", "<p>{object.gobo|empty=dash}</p><p>X</p>", t.object, FieldMode::Placeholder, nullptr, nullptr, false,
         "<p>" + dash + "</p><p>X</p>", false},
        {"nothing", "<p>{object.gobo}</p><p>X</p>", t.object, FieldMode::Placeholder, nullptr, nullptr, false,
         "<p></p><p>X</p>", false},
        {"marker outside paragraphs", "{object.gobo|empty=line}tail", t.object, FieldMode::Placeholder, nullptr,
         nullptr, false, "tail", false},
        {"hidden shows the rule", "{object.channel|empty=dash}", t.object, FieldMode::Placeholder, nullptr, &hidden,
         false, dash, false},
        {"override without options", "{object.channel|dp=2}", t.object, FieldMode::Placeholder, &overrides, nullptr,
         false, "X7", false},
        {"empty override", "{object.channel|empty=dash}", t.object, FieldMode::Placeholder, &emptyOverride, nullptr,
         false, dash, false},
        {"shape", "<p>{object.purpose|empty=shape}</p>", t.object, FieldMode::Placeholder, nullptr, nullptr, false,
         "<p></p>", true},
        {"no object, placeholder", "{object.unitNumber}", nullptr, FieldMode::Placeholder, nullptr, nullptr, false,
         "Unit Number", false},
        {"no object, blank", "{object.unitNumber|empty=dash}", nullptr, FieldMode::Blank, nullptr, nullptr, false, dash,
         false},
        {"empty field with object", "{object.unitNumber|empty=dash}", t.object, FieldMode::Placeholder, nullptr,
         nullptr, false, dash, false},
        {"project without information", "{project.name|empty=dash}", nullptr, FieldMode::Placeholder, nullptr,
         nullptr, false, dash, false},
        {"empty keys vanish", "a{}b{|dp=2}c", t.object, FieldMode::Placeholder, nullptr, nullptr, false, "abc", false},
        {"unclosed", "a {b", t.object, FieldMode::Placeholder, nullptr, nullptr, false, "a {b", false},
        {"inner brace", "{a{b}c}", t.object, FieldMode::Placeholder, nullptr, nullptr, false, "c}", false},
        {"raw tokens", "<p>{object.channel|dp=1}{}{x</p>", t.object, FieldMode::Placeholder, nullptr, nullptr, true,
         "<p>{object.channel|dp=1}{}{x</p>", false},
        {"no braces", "<p>plain</p>", t.object, FieldMode::Placeholder, &overrides, &hidden, false, "<p>plain</p>",
         false},
        // Escaping and letter case as Qt's own functions give them.
        {"escaped override", "<p>{object.channel}</p>", t.object, FieldMode::Placeholder, &markupOverride, nullptr,
         false, "<p>" + QString("a\"b'<&>").toHtmlEscaped() + "</p>", false},
        {"upper", "{object.name|case=upper}|{object.maker|case=upper}", t.object, FieldMode::Placeholder, nullptr,
         nullptr, false, QString("A&B <1>").toUpper().toHtmlEscaped() + "|" + Tagged::kMaker.toUpper().toHtmlEscaped(),
         false},
        {"lower", "{object.name|case=lower}|{object.maker|case=lower}", t.object, FieldMode::Placeholder, nullptr,
         nullptr, false, QString("A&B <1>").toLower().toHtmlEscaped() + "|" + Tagged::kMaker.toLower().toHtmlEscaped(),
         false},
        // Paragraph ends in any letter case, "<p" starting any element name.
        {"paragraph cases", "<P>a</P><pre>{object.gobo|empty=line}</PRE></p><p>b{object.gobo|empty=line}</P >c</p>",
         t.object, FieldMode::Placeholder, nullptr, nullptr, false, "<P>a</P>", false},
        {"lines in a row", "<p>{object.gobo|empty=line}</p>{object.gobo|empty=line}<p>x</p><p>{object.gobo|empty=line}",
         t.object, FieldMode::Placeholder, nullptr, nullptr, false, "<p>x</p><p>", false},
        {"value that is the marker", "<p>{object.channel}</p><p>X</p>", t.object, FieldMode::Placeholder,
         &markerOverride, nullptr, false, "<p>X</p>", false},
        {"value with the marker's first character", "<p>{object.channel}</p>", t.object, FieldMode::Placeholder,
         &controlOverride, nullptr, false, "<p>" + QString(QChar(0x0001)) + "HIDE</p>", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so no override, hidden field or mode carries over from the one
        // before.
        DataTagFields::ResolveInputs inputs;
        // Set even where the case has no object, since project tokens look to the document. This
        // one holds no project information, so {project.name|empty=dash} gives the dash.
        inputs.context.document = &t.doc;
        inputs.context.object = c.object;
        inputs.mode = c.mode;
        inputs.overrides = c.overrides;
        inputs.hiddenFields = c.hidden;
        inputs.showTokens = c.showTokens;
        const DataTagFields::ResolvedHtml result = DataTagFields::resolveHtml(QString::fromUtf8(c.html), inputs);
        EXPECT_EQ(result.html, c.expected);
        // Checked for all cases, which also shows that the line and dash rules leave the flag
        // down. It is raised just for the empty purpose with empty=shape.
        EXPECT_EQ(result.emptyShape, c.emptyShape);
    }
}

TEST(DataTagFieldsTest, TokenKeysAreDistinctAndExact)
{
    // Options are not part of a key, so the two channel tokens count once. Spaces around a key are
    // dropped, and keys come in the order of their first appearance.
    EXPECT_EQ(DataTagFields::tokenKeys("{object.channel} {object.channel|dp=1} { project.name }"),
              (QList<QString>{"object.channel", "project.name"}));
    // Keys that differ in letter case alone stay apart, each as it was written.
    EXPECT_EQ(DataTagFields::tokenKeys("{Object.Channel}{object.channel}"),
              (QList<QString>{"Object.Channel", "object.channel"}));
    // A brace that is never closed starts no token, and below, tokens with an empty key are left
    // out, with or without options.
    EXPECT_TRUE(DataTagFields::tokenKeys("no tokens {").isEmpty());
    EXPECT_TRUE(DataTagFields::tokenKeys("{}{|dp=1}").isEmpty());
}
