/*
 * Checks how field tokens such as {project.venue} and options such as x|dp=2 turn into the text
 * shown on a sheet. The parts are tested alone first: parsing a token, naming its key, formatting
 * a value. Then whole tokens are resolved through a FieldContext that carries the document, the
 * sheet, the file name and the host object. DataTagFields supplies the values that come from a
 * host object's attributes. Tests that build a Document call registerDocumentTypes() before it,
 * and most run a table of cases under SCOPED_TRACE, so a failure names its row.
 */
#include "scene/data/paperwork/FieldResolver.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/paperwork/ProjectInfo.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace VRO;

// Each row goes through parseToken and then tokenText, so it pins both what is understood and what
// survives being written back.
TEST(FieldResolver, TokensParseAndWriteBack)
{
    struct Case
    {
        const char *content;
        const char *key;
        // -1 stands for no precision given; it is what remains when dp is absent or can't be read
        // as an int.
        int decimals;
        bool units;
        int pad;
        int letterCase;
        int empty;
        // The normalised token: spaces trimmed, unknown options dropped, options still at their
        // default left out, and the rest in a fixed order. That is why "x|pad=3|dp=1|units=0"
        // comes back as "x|dp=1|pad=3".
        const char *written;
    };
    // Values that don't parse leave the default: abc, 2.5 and 99999999999, which overflows an int,
    // all give -1. A dp of -2 does parse and is kept in the options, but it is not written back.
    // When an option is repeated the last one counts, so empty=dash followed by empty=shape gives
    // 3. Text with no key at all gives an empty key and not an error.
    const Case cases[] = {
        {" object.weight | dp = 2 |units=TRUE|case=Title|foo|empty= ", "object.weight", 2, true, 0, 0, 0,
         "object.weight|dp=2|units=1"},
        {"x|pad=3|dp=1|units=0", "x", 1, false, 3, 0, 0, "x|dp=1|pad=3"},
        {"a|dp=abc", "a", -1, false, 0, 0, 0, "a"},
        {"a|dp=2.5", "a", -1, false, 0, 0, 0, "a"},
        {"a|dp=-2", "a", -2, false, 0, 0, 0, "a"},
        {"a|dp=99999999999", "a", -1, false, 0, 0, 0, "a"},
        {"a||case=upper|empty=dash|empty=shape", "a", -1, false, 0, 1, 3, "a|case=upper|empty=shape"},
        {"", "", -1, false, 0, 0, 0, ""},
        {"|||=|==", "", -1, false, 0, 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        const ParsedToken t = FieldResolver::parseToken(QString::fromUtf8(c.content));
        EXPECT_EQ(t.key, QString::fromUtf8(c.key));
        EXPECT_EQ(t.options.decimals, c.decimals);
        EXPECT_EQ(t.options.showUnits, c.units);
        EXPECT_EQ(t.options.leadingZeros, c.pad);
        EXPECT_EQ(t.options.letterCase, c.letterCase);
        EXPECT_EQ(t.options.whenEmpty, c.empty);
        EXPECT_EQ(FieldResolver::tokenText(t), QString::fromUtf8(c.written));
    }
}

// The name is made from the key alone here, as no document or object is passed. The part up to the
// dot goes, the first letter is raised and a space is put before each later capital, so drawnBy
// reads "Drawn By" and fixtureID reads "Fixture I D".
TEST(FieldResolver, DisplayNames)
{
    struct Case
    {
        const char *key;
        const char *name;
    };
    // The last rows are the exceptions: with nothing after the dot the whole key is returned, and
    // names that start with @ or contain spaces stay as written.
    const Case cases[] = {
        {"sheet.scale", "Scale"},          {"project.drawnBy", "Drawn By"},
        {"object.fixtureId", "Fixture Id"}, {"fixtureID", "Fixture I D"},
        {"object.", "object."},            {"object.@name", "@name"},
        {"object.two words", "two words"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FieldResolver::displayNameForKey(QString::fromUtf8(c.key), nullptr), QString::fromUtf8(c.name));
}

TEST(FieldResolver, KnownTokensGroupedWithCustomProjectFields)
{
    registerDocumentTypes();
    Document doc;
    auto *info = doc.addObject<ProjectInfo>();
    auto *names = dynamic_cast<AttributeStringList *>(info->attributeByName(QStringLiteral("CustomFieldNames")));
    // Stops the test here, since the next line dereferences the result of the cast.
    ASSERT_NE(names, nullptr);
    // The second name is empty on purpose: it must not produce a token.
    names->fromVariant(QStringList{QStringLiteral("Tour Leg"), QString()});
    QStringList groups;
    QStringList custom;
    for (const FieldToken &t : FieldResolver::knownTokens(&doc)) {
        // A group is added only when it differs from the one before, so a group split into two
        // runs would appear twice. The comparison below therefore proves the order of the groups
        // and also that each is contiguous.
        if (groups.isEmpty() || groups.last() != t.group)
            groups << t.group;
        // The key of a custom field keeps the spelling of its name after the project prefix,
        // capitals included.
        if (t.key.startsWith(QLatin1String("project.Tour")))
            custom << t.label;
    }
    EXPECT_EQ(groups, (QStringList{QStringLiteral("Sheet"), QStringLiteral("Project"), QStringLiteral("Automatic")}));
    EXPECT_EQ(custom, QStringList{QStringLiteral("Tour Leg")}) << "empty names are skipped";
    // Without a document there are no custom fields to add, which leaves the fixed list of 14
    // tokens.
    EXPECT_EQ(FieldResolver::knownTokens(nullptr).size(), 14);
}

// The steps run in a fixed order: the number is formatted for its quantity, then padded, then its
// letter case is changed. Text that is not a number skips the first step, and an empty value stays
// empty whatever the options ask for.
TEST(FieldResolver, OptionsFormatNumbersThenPadThenCase)
{
    // The unit belongs to a shared instance, so it is set here and not assumed; the Length rows
    // below depend on it.
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
    const auto opts = [](int dp, bool units, int pad, int letterCase) {
        FieldOptions o;
        o.decimals = dp;
        o.showUnits = units;
        o.leadingZeros = pad;
        o.letterCase = letterCase;
        return o;
    };
    struct Case
    {
        const char *value;
        FieldOptions options;
        QuantityKind kind;
        QString expected;
    };
    // Angles are held in radians and shown in degrees: 0.5 is 28.648, so 28.6 with the default
    // precision and 29 with none. A length of 25 is 2.5 mm, which the default precision rounds to
    // 3. Padding counts only the digits before the decimal point and goes after the sign, so -7.5
    // padded to 3 gives -007.5. It also works on leading digits of plain text, as in 0012abc, and
    // does nothing where there are none. Letter case 1 is upper, 2 is lower and 3 raises each
    // letter that follows a non-letter, hence O'Neil 3Rd.
    const Case cases[] = {
        {"0.5", opts(-1, false, 0, 0), QuantityKind::Angle, QStringLiteral("28.6")},
        {"0.5", opts(-1, true, 0, 0), QuantityKind::Angle, QStringLiteral("28.6°")},
        {"0.5", opts(0, false, 0, 0), QuantityKind::Angle, QStringLiteral("29")},
        {"12.345", opts(-1, false, 0, 0), QuantityKind::None, QStringLiteral("12.345")},
        {"12.345", opts(1, false, 0, 0), QuantityKind::None, QStringLiteral("12.3")},
        {"12.345", opts(-2, false, 0, 0), QuantityKind::None, QStringLiteral("12.345")},
        {"n/a", opts(2, false, 5, 1), QuantityKind::Length, QStringLiteral("N/A")},
        {"", opts(3, true, 4, 1), QuantityKind::Length, QString()},
        {"25", opts(-1, false, 0, 0), QuantityKind::Length, QStringLiteral("3")},
        {"25", opts(1, false, 0, 0), QuantityKind::Length, QStringLiteral("2.5")},
        {"7", opts(-1, false, 3, 0), QuantityKind::None, QStringLiteral("007")},
        {"-7.5", opts(-1, false, 3, 0), QuantityKind::None, QStringLiteral("-007.5")},
        {"12abc", opts(-1, false, 4, 0), QuantityKind::None, QStringLiteral("0012abc")},
        {"abc", opts(-1, false, 4, 0), QuantityKind::None, QStringLiteral("abc")},
        {"-", opts(-1, false, 4, 0), QuantityKind::None, QStringLiteral("-")},
        {"o'NEIL 3rd", opts(-1, false, 0, 3), QuantityKind::None, QStringLiteral("O'Neil 3Rd")},
        {"MiXed", opts(-1, false, 0, 2), QuantityKind::None, QStringLiteral("mixed")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FieldResolver::applyOptions(QString::fromUtf8(c.value), c.options, c.kind), c.expected);
    }
}

// One document holds three sheets, project information and a viewport, and each key is resolved in
// both modes. The modes differ only where there is no value: Placeholder then shows a readable
// name and Blank shows nothing.
TEST(FieldResolver, TokensResolveAgainstProjectSheetAndFile)
{
    registerDocumentTypes();
    Document doc;
    doc.openTransaction("Setup");
    auto *info = doc.addObject<ProjectInfo>();
    dynamic_cast<AttributeString *>(info->attributeByName("Venue"))->setValue("Hall");
    dynamic_cast<AttributeString *>(info->attributeByName("Revision"))->setValue("C");
    // Names and values are paired by position, so "Stage Manager" has an empty value and "Tour"
    // has "Spring".
    dynamic_cast<AttributeStringList *>(info->attributeByName("CustomFieldNames"))->setValue({"Stage Manager", "Tour"});
    dynamic_cast<AttributeStringList *>(info->attributeByName("CustomFieldValues"))->setValue({"", "Spring"});
    // Used only to come before the sheet under test, so that sheet.number has to be 2 and can't
    // pass by returning 1.
    auto *first = doc.addObject<PaperProperties>();
    auto *sheet = doc.addObject<PaperProperties>();
    sheet->setLabel("Rig Plot");
    sheet->setPaperSize(PaperProperties::A3);
    sheet->setOrientation(PaperProperties::Landscape);
    auto *custom = doc.addObject<PaperProperties>();
    custom->setPaperSize(PaperProperties::Custom);
    custom->setCustomSize(500, 700);
    auto *space = doc.addObject<GeneralSceneDescription>();
    space->paperSetupLink().setLink(sheet);
    // The viewport is added while the space linked to the sheet is active, and that ties it to the
    // sheet. This is why sheet.scale below has a value for onSheet and none for onCustom.
    doc.setActiveContainer(space);
    auto *viewport = doc.addObject<Viewport>();
    doc.commitTransaction();
    Q_UNUSED(first);

    const FieldContext onSheet{&doc, sheet, QStringLiteral("show.vro"), nullptr};
    const FieldContext onCustom{&doc, custom, QString(), nullptr};
    // With neither a sheet nor an object, sheet.number has nothing to read, while sheet.count
    // still works because it needs only the document.
    const FieldContext inTag{&doc, nullptr, QString(), nullptr};
    struct Case
    {
        const char *key;
        const FieldContext *context;
        const char *placeholder;
        const char *blank;
    };
    // Project keys are matched without regard to case, custom names included: project.tour finds
    // "Tour". A bare key such as revision is looked up as well. A custom field with an empty value
    // falls back to its name in Placeholder mode, just as an unknown key falls back to its display
    // name. The 1:50 is the scale the viewport has before any is set.
    const Case cases[] = {
        {"sheet.name", &onSheet, "Rig Plot", "Rig Plot"},
        {"sheet.number", &onSheet, "2", "2"},
        {"sheet.count", &inTag, "3", "3"},
        {"sheet.number", &inTag, "Sheet Number", ""},
        {"sheet.size", &onSheet, "A3 Landscape", "A3 Landscape"},
        {"sheet.size", &onCustom, "500 × 700 mm", "500 × 700 mm"},
        {"sheet.scale", &onSheet, "1:50", "1:50"},
        {"sheet.scale", &onCustom, "Scale", ""},
        {"project.venue", &onSheet, "Hall", "Hall"},
        {"project.client", &onSheet, "Client", ""},
        {"project.tour", &onSheet, "Spring", "Spring"},
        {"project.stage manager", &onSheet, "Stage Manager", ""},
        {"project.nothing", &onSheet, "Nothing", ""},
        {"revision", &onSheet, "C", "C"},
        {"file.name", &onSheet, "show.vro", "show.vro"},
        {"object.channel", &onSheet, "Channel", ""},
        {"unknown.key", &onSheet, "Key", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(FieldResolver::resolveToken(QString::fromUtf8(c.key), *c.context, FieldMode::Placeholder),
                  QString::fromUtf8(c.placeholder));
        EXPECT_EQ(FieldResolver::resolveToken(QString::fromUtf8(c.key), *c.context, FieldMode::Blank),
                  QString::fromUtf8(c.blank));
    }
    // The date changes from day to day, so the test asks only that there is text and that it is
    // not the fallback name.
    EXPECT_FALSE(FieldResolver::resolveToken("date", inTag, FieldMode::Placeholder).isEmpty());
    EXPECT_NE(FieldResolver::resolveToken("date", inTag, FieldMode::Placeholder), QStringLiteral("Date"));

    struct ScaleCase
    {
        double scale;
        const char *text;
    };
    // Whole scales past the 64-bit integer range are still written in full.
    for (const ScaleCase &s : {ScaleCase{12.5, "1:12.5"}, ScaleCase{1.0 / 3.0, "1:0.3333"}, ScaleCase{0.0, ""},
                               ScaleCase{9223372036854775808.0, "1:9223372036854775808"},
                               ScaleCase{1e19, "1:10000000000000000000"}}) {
        // The scale is changed on the same viewport and resolved again each time, so a remembered
        // text would fail here. Fractions are cut to four decimals, as 1/3 gives 1:0.3333, and a
        // scale of zero gives no text.
        viewport->setSourceScale(s.scale);
        EXPECT_EQ(FieldResolver::resolveToken("sheet.scale", onSheet, FieldMode::Blank), QString::fromUtf8(s.text));
    }
    // A paper size outside the named table reads as the custom label.
    for (int size : {-1, 99}) {
        sheet->setPaperSize(size);
        EXPECT_EQ(FieldResolver::resolveToken("sheet.size", onSheet, FieldMode::Blank),
                  QStringLiteral("Custom Landscape"))
            << size;
        sheet->setOrientation(PaperProperties::Portrait);
        EXPECT_EQ(FieldResolver::resolveToken("sheet.size", onSheet, FieldMode::Blank),
                  QStringLiteral("Custom Portrait"))
            << size;
        // Put back for the next size in the loop, whose first check expects Landscape.
        sheet->setOrientation(PaperProperties::Landscape);
    }
    sheet->setPaperSize(PaperProperties::A3);
    // A brace that is never closed is ordinary text.
    EXPECT_EQ(FieldResolver::resolve("a {b", onSheet, FieldMode::Placeholder), QStringLiteral("a {b"));
    // A token ends at the first closing brace, so the key is "a{b". Its placeholder is "A{b", and
    // the remaining "c}" follows as plain text.
    EXPECT_EQ(FieldResolver::resolve("{a{b}c}", onSheet, FieldMode::Placeholder), QStringLiteral("A{bc}"));
}

// Builds a host object with one attribute at the top level and one inside a labelled group, then
// reads them by key and lists them as fields.
TEST(DataTagFields, RawValuesReadTheFieldHostLoosely)
{
    registerDocumentTypes();
    Document doc;
    doc.openTransaction("Setup");
    auto *object = doc.addObject<TextObject>();
    object->setLabel("Spot 1");
    AttributeDefinition channel;
    channel.key = "channel";
    channel.label = "Channel";
    channel.type = AttributeType::Int;
    AttributeDefinition trim;
    trim.key = "trimHeight";
    trim.type = AttributeType::Float;
    trim.quantity = QuantityKind::Length;
    AttributeDefinition group;
    // The group has a label and children but no key: it only gathers attributes and is not one
    // itself.
    group.label = "Rigging";
    group.children = {trim};
    object->applySchema({channel, group});
    dynamic_cast<AttributeInt *>(object->attributeByName("channel"))->setValue(101);
    dynamic_cast<AttributeFloat *>(object->attributeByName("trimHeight"))->setValue(1234567.891);
    doc.commitTransaction();

    struct Case
    {
        const char *key;
        const char *value;
        QuantityKind kind;
    };
    // Keys match loosely: case and underscores are ignored, so trim_height finds trimHeight. The
    // length comes back as a raw number of six significant digits without unit conversion, and its
    // kind is reported separately so that the caller can format it.
    const Case cases[] = {
        {"channel", "101", QuantityKind::None}, {"Channel", "101", QuantityKind::None},
        {"trim_height", "1.23457e+06", QuantityKind::Length}, {"@name", "Spot 1", QuantityKind::None},
        {"missing", "", QuantityKind::None},    {"", "", QuantityKind::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // Starts as a kind that no row expects, which proves that rawValue sets it even when the
        // key is missing or empty.
        QuantityKind kind = QuantityKind::Temperature;
        EXPECT_EQ(DataTagFields::rawValue(object, QString::fromUtf8(c.key), &kind), QString::fromUtf8(c.value));
        EXPECT_EQ(kind, c.kind);
    }
    // The kind argument may be left out, and a null host gives an empty value.
    EXPECT_EQ(DataTagFields::rawValue(nullptr, "channel"), QString());
    const FieldContext context{&doc, nullptr, QString(), object};
    EXPECT_EQ(FieldResolver::resolveToken("object.channel", context, FieldMode::Blank), QStringLiteral("101"));

    const QList<DataTagFields::ObjectField> fields = DataTagFields::objectFields(object);
    QStringList keys;
    for (const auto &field : fields)
        keys << field.key;
    // The two schema attributes and the three pseudo fields make five; the type may add more of
    // its own, so this is a lower bound.
    ASSERT_GE(fields.size(), 5);
    EXPECT_EQ(keys.mid(keys.size() - 3), (QStringList{"@name", "@type", "@layer"}));
    const auto trimField = std::find_if(fields.cbegin(), fields.cend(), [](const auto &f) { return f.key == "trimHeight"; });
    // Must hold before the iterator is dereferenced below.
    ASSERT_NE(trimField, fields.cend());
    EXPECT_EQ(trimField->group, QStringLiteral("Rigging"));
    EXPECT_EQ(trimField->kind, QuantityKind::Length);
    // An empty type name gives no fields at all, unlike an unknown one, which still gets the
    // pseudo fields.
    EXPECT_TRUE(DataTagFields::fieldsForType(QString()).isEmpty());
    EXPECT_EQ(DataTagFields::fieldsForType("NoSuchType").size(), 3);
}

// Loose keys read the attribute added first; floats print as the shortest
// of six significant digits; a leaf takes the nearest labelled group; an
// unknown type has exactly the three pseudo fields.
TEST(DataTagFields, LooseKeysNumbersGroupsAndPseudoFields)
{
    registerDocumentTypes();
    Document doc;
    doc.openTransaction("Setup");
    const auto textDefinition = [](const char *key) {
        AttributeDefinition d;
        d.key = QString::fromLatin1(key);
        d.type = AttributeType::Text;
        return d;
    };
    // Both keys reduce to unitnumber. Trying them in both orders shows that the position decides
    // and not the spelling.
    const struct
    {
        const char *first;
        const char *second;
    } orders[] = {{"unit_number", "unitNumber"}, {"unitNumber", "unit_number"}};
    for (const auto &order : orders) {
        auto *host = doc.addObject<TextObject>();
        host->applySchema({textDefinition(order.first), textDefinition(order.second)});
        // attributeByName is given the exact key, so the two attributes get different values even
        // though a loose key can't tell them apart.
        dynamic_cast<AttributeString *>(host->attributeByName(QString::fromLatin1(order.first)))->setValue("first");
        dynamic_cast<AttributeString *>(host->attributeByName(QString::fromLatin1(order.second)))->setValue("second");
        EXPECT_EQ(DataTagFields::rawValue(host, QStringLiteral("unitnumber")), QStringLiteral("first")) << order.first;
    }

    AttributeDefinition number;
    number.key = "beam";
    number.type = AttributeType::Float;
    AttributeDefinition inner;
    // This group has neither key nor label, so beam has to look one level further up, to Optics,
    // for its group name.
    inner.children = {number};
    AttributeDefinition optics;
    optics.label = "Optics";
    optics.children = {inner};
    AttributeDefinition loose = textDefinition("note");
    auto *fixture = doc.addObject<TextObject>();
    fixture->applySchema({optics, loose});
    auto *beam = dynamic_cast<AttributeFloat *>(fixture->attributeByName("beam"));
    ASSERT_NE(beam, nullptr);
    // The first element spells out std::pair to give the list its type; the braced ones after it
    // convert to that.
    for (const auto &[value, shown] : {std::pair{2.0, "2"}, {2.5, "2.5"}, {1234567.891, "1.23457e+06"}, {-0.125, "-0.125"}}) {
        beam->setValue(value);
        EXPECT_EQ(DataTagFields::rawValue(fixture, QStringLiteral("beam")), QString::fromLatin1(shown)) << value;
    }
    doc.commitTransaction();
    QHash<QString, QString> groups;
    for (const auto &field : DataTagFields::objectFields(fixture))
        groups.insert(field.key, field.group);
    EXPECT_EQ(groups.value("beam"), QStringLiteral("Optics")) << "a leaf of an unlabelled group in Optics";
    // An attribute outside any group is listed under General.
    EXPECT_EQ(groups.value("note"), QStringLiteral("General"));

    QStringList pseudo;
    for (const auto &field : DataTagFields::fieldsForType("NoSuchType"))
        pseudo << field.key;
    EXPECT_EQ(pseudo, (QStringList{"@name", "@type", "@layer"}));
}

// The limit is applied when a value is formatted, not when the token is parsed: the counts here
// fit in an int and reach the options unchanged.
TEST(FieldResolver, PrecisionAndPaddingAreBounded)
{
    struct Case
    {
        const char *name;
        const char *token;
        const char *value;
        // Sizes are written as sums of their parts: "-3" with both options at the maximum is a
        // sign, 99 digits, a point and 99 decimals. Within the limits, 7 becomes 007.0, which is 5
        // characters. Negative padding adds nothing.
        qsizetype size;
    };
    // Huge counts from a document would abort the number formatter or
    // allocate gigabytes; 99 digits is the most a field shows.
    const Case cases[] = {
        {"largest precision", "x|dp=2147483647", "1.5", 1 + 1 + 99},
        {"precision of a billion", "x|dp=1000000000", "2", 1 + 1 + 99},
        {"padding of two billion", "x|pad=2000000000", "7", 99},
        {"padding and precision", "x|pad=2147483647|dp=2147483647", "-3", 1 + 99 + 1 + 99},
        {"negative padding", "x|pad=-5", "7", 1},
        {"within bounds", "x|pad=3|dp=1", "7", 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FieldOptions options = FieldResolver::parseToken(QString::fromLatin1(c.token)).options;
        const QString out = FieldResolver::applyOptions(QString::fromLatin1(c.value), options, QuantityKind::None);
        // Only the start of the text is printed, to keep a failure message readable.
        EXPECT_EQ(out.size(), c.size) << out.left(20).toStdString();
    }
    // The token text keeps what was written.
    EXPECT_EQ(FieldResolver::tokenText(FieldResolver::parseToken(u"x|dp=2147483647")), QStringLiteral("x|dp=2147483647"));
    const FieldOptions huge = FieldResolver::parseToken(u"x|dp=2147483647").options;
    // Angles and lengths are converted before they are formatted, so the same huge precision is
    // tried on them too. Only the presence of text is checked, not its digits.
    EXPECT_FALSE(FieldResolver::applyOptions(QStringLiteral("1000"), huge, QuantityKind::Angle).isEmpty());
    EXPECT_FALSE(FieldResolver::applyOptions(QStringLiteral("1000"), huge, QuantityKind::Length).isEmpty());
}

// Whole numbers keep their digits and gain zeros without the number
// formatter; every text must come out as the formatter writes it.
TEST(FieldResolver, DecimalsOfWholeNumbersReadAsTheFixedFormat)
{
    // The long numbers sit on both sides of what a double holds exactly. All 15-digit whole
    // numbers are exact, but 12345678901234567 is above 2^53 and becomes 12345678901234568, so
    // copying its digits would differ from the formatter. Signs, leading zeros, spaces, exponents
    // and non-numbers are there because they are not plain runs of digits.
    const char *const texts[] = {"0",    "-0",  "7",    "-7",   "007",  "+5",   "10",  "-10",
                                 "999999999999999", "-999999999999999", "1000000000000000", "12345678901234567",
                                 " 5",   "5 ",  "1.5",  "1e3",  "inf",  "nan",  "",    "x"};
    for (const char *text : texts) {
        for (const int decimals : {0, 1, 2, 3, 17, 99}) {
            SCOPED_TRACE(std::string(text) + " at " + std::to_string(decimals));
            FieldOptions options;
            options.decimals = decimals;
            const QString value = QString::fromLatin1(text);
            bool number = false;
            const double v = value.toDouble(&number);
            const QString expected = !number ? value : QString::number(v, 'f', decimals);
            EXPECT_EQ(FieldResolver::applyOptions(value, options, QuantityKind::None), expected);
            EXPECT_EQ(FieldResolver::applyOptions(value, options, QuantityKind::Count), expected);
        }
    }
}

// CSS rules use the same braces as tokens, so the content of a style element has to pass through
// untouched while tokens around it are still replaced.
TEST(FieldResolver, StyleBlocksOfRichTextAreNoTokens)
{
    registerDocumentTypes();
    Document doc;
    auto *info = doc.addObject<ProjectInfo>();
    dynamic_cast<AttributeString *>(info->attributeByName(QStringLiteral("Venue")))->setValue(QStringLiteral("Hall"));
    FieldContext context;
    context.document = &doc;
    const QString css = QStringLiteral("<style type=\"text/css\">\np, li { white-space: pre-wrap; }\n</style>");
    struct Case
    {
        const char *name;
        QString text;
        QString resolved;
        QList<QString> keys;
    };
    // The tag name is matched in any case and may be followed by a space, but it must be the whole
    // name, so styles is not protected. A style element that is never closed protects nothing, and
    // the token after it is resolved.
    const Case cases[] = {
        {"editor html", "<html><head>" + css + "</head><body><p>{project.venue}</p></body></html>",
         "<html><head>" + css + "</head><body><p>Hall</p></body></html>", {"project.venue"}},
        {"upper case tag", "<STYLE>a{b:c}</STYLE>{project.venue}", "<STYLE>a{b:c}</STYLE>Hall", {"project.venue"}},
        {"unclosed style", "<style>a{project.venue}", "<style>aHall", {"project.venue"}},
        {"not a style element", "<styles>{project.venue}</style>", "<styles>Hall</style>", {"project.venue"}},
        {"token before style", "{project.venue}<style>x{y}</style>", "Hall<style>x{y}</style>", {"project.venue"}},
        {"two blocks", "<style>{a}</style>{project.venue}<style >{b}</style>",
         "<style>{a}</style>Hall<style >{b}</style>", {"project.venue"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FieldResolver::resolve(c.text, context, FieldMode::Blank), c.resolved);
        // Listing the keys and resolving the text must agree on what a token is, or a key would be
        // reported that is never replaced. Plain and HTML resolving are held to the same result
        // for the same reason.
        EXPECT_EQ(DataTagFields::tokenKeys(c.text), c.keys);
        DataTagFields::ResolveInputs inputs;
        inputs.context = context;
        EXPECT_EQ(DataTagFields::resolveHtml(c.text, inputs).html, c.resolved);
    }
}

TEST(FieldResolver, ProjectInformationIsFollowedAsItComesAndGoes)
{
    registerDocumentTypes();
    Document doc;
    FieldContext context;
    context.document = &doc;
    const QString text = QStringLiteral("{project.venue}");
    // Resolved once before any project information exists, so that a remembered miss would show
    // after the object is added.
    EXPECT_EQ(FieldResolver::resolve(text, context, FieldMode::Blank), QString());
    doc.openTransaction(QStringLiteral("Project"));
    auto *info = doc.addObject<ProjectInfo>();
    dynamic_cast<AttributeString *>(info->attributeByName(QStringLiteral("Venue")))->setValue(QStringLiteral("Hall"));
    doc.commitTransaction();
    EXPECT_EQ(FieldResolver::resolve(text, context, FieldMode::Blank), QStringLiteral("Hall")) << "added";
    // Adding the object and setting its venue share one transaction, so a single undo takes back
    // both.
    doc.undo();
    EXPECT_EQ(FieldResolver::resolve(text, context, FieldMode::Blank), QString()) << "undone";
    doc.redo();
    EXPECT_EQ(FieldResolver::resolve(text, context, FieldMode::Blank), QStringLiteral("Hall")) << "redone";
    doc.openTransaction(QStringLiteral("Delete"));
    // The object is looked up again after undo and redo, not reached through the earlier pointer.
    doc.removeObjects({ProjectInfo::find(&doc)->id()});
    doc.commitTransaction();
    EXPECT_EQ(FieldResolver::resolve(text, context, FieldMode::Blank), QString()) << "removed";
}
