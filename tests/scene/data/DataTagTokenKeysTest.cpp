#include "scene/data/paperwork/DataTagFields.h"

#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

using namespace VRO;

TEST(DataTagTokenKeys, DistinctKeysInOrder)
{
    struct Case
    {
        const char *text;
        QStringList keys;
    };
    const Case cases[] = {
        {"", {}},
        {"plain text", {}},
        {"{object.Channel}", {"object.Channel"}},
        {"Ch {object.Channel|pad=3} / {object.Channel} @ {project.name}", {"object.Channel", "project.name"}},
        {"<b>{ sheet.number }</b>", {"sheet.number"}},
        // Damaged and hostile texts.
        {"{unclosed", {}},
        {"}{", {}},
        {"{}", {}},
        {"{|dp=2}", {}},
        // A token runs from an opening brace to the next closing one.
        {"{a{b}", {"a{b"}},
        {"{{a}}", {"{a"}},
        {"{a|dp=999999999999}{a|dp=x}", {"a"}},
        {"{\xc3\xa9t\xc3\xa9}", {QString::fromUtf8("\xc3\xa9t\xc3\xa9")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DataTagFields::tokenKeys(QString::fromUtf8(c.text)), c.keys);
    }
}

TEST(DataTagTokenKeys, LongAndRandomTextsEndQuickly)
{
    // A long run of opening braces must not cost more than one pass each.
    const QString braces(200000, QLatin1Char('{'));
    EXPECT_TRUE(DataTagFields::tokenKeys(braces).isEmpty());
    EXPECT_EQ(DataTagFields::tokenKeys(braces + QStringLiteral("key}")).size(), 1);
    EXPECT_TRUE(DataTagFields::tokenKeys(QString(200000, QLatin1Char('}'))).isEmpty());
    QString many;
    for (int i = 0; i < 5000; ++i)
        many += QStringLiteral("{k%1}").arg(i % 7);
    EXPECT_EQ(DataTagFields::tokenKeys(many).size(), 7);
    // Random texts over the token alphabet: every key is a non-empty part of
    // the text without a closing brace, each once.
    QRandomGenerator random(1234);
    const QString alphabet = QStringLiteral("{}|= ab.\n\\");
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const int length = int(random.bounded(64));
        for (int i = 0; i < length; ++i)
            text += alphabet.at(int(random.bounded(alphabet.size())));
        const QStringList keys = DataTagFields::tokenKeys(text);
        for (const QString &key : keys) {
            EXPECT_FALSE(key.isEmpty());
            EXPECT_FALSE(key.contains(QLatin1Char('}')));
            EXPECT_TRUE(text.contains(key));
        }
        EXPECT_EQ(keys.size(), QSet<QString>(keys.cbegin(), keys.cend()).size());
    }
}
