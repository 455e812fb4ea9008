#include "scene/data/FieldResolver.h"

#include "scene/data/AttributeKinds.h"
#include "scene/data/Document.h"
#include "scene/data/DocumentTypeRegistration.h"
#include "scene/data/ProjectInfo.h"

#include <gtest/gtest.h>

using namespace VRO;

TEST(FieldResolver, TokensParseAndWriteBack)
{
    struct Case
    {
        const char *content;
        const char *key;
        int decimals;
        bool units;
        int pad;
        int letterCase;
        int empty;
        const char *written;
    };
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

TEST(FieldResolver, DisplayNames)
{
    struct Case
    {
        const char *key;
        const char *name;
    };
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
    ASSERT_NE(names, nullptr);
    names->fromVariant(QStringList{QStringLiteral("Tour Leg"), QString()});
    QStringList groups;
    QStringList custom;
    for (const FieldToken &t : FieldResolver::knownTokens(&doc)) {
        if (groups.isEmpty() || groups.last() != t.group)
            groups << t.group;
        if (t.key.startsWith(QLatin1String("project.Tour")))
            custom << t.label;
    }
    EXPECT_EQ(groups, (QStringList{QStringLiteral("Sheet"), QStringLiteral("Project"), QStringLiteral("Automatic")}));
    EXPECT_EQ(custom, QStringList{QStringLiteral("Tour Leg")}) << "empty names are skipped";
    EXPECT_EQ(FieldResolver::knownTokens(nullptr).size(), 14);
}
