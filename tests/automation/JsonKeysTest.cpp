#include "automation/JsonKeys.h"

#include <gtest/gtest.h>

using VRO::mcp::firstRepeatedKey;

// Damaged and hostile texts: the reader never reads past them, and on text
// Qt's reader accepts it finds exactly the names given twice in one object.
TEST(JsonKeys, RepeatedNamesOfDamagedAndHostileTexts)
{
    struct Case
    {
        const char *name;
        QByteArray text;
        const char *repeated; // null: none
    };
    const Case cases[] = {
        {"empty", "", nullptr},
        {"unique", R"({"a":1,"b":{"a":2},"c":[{"a":3},{"a":4}]})", nullptr},
        {"twice at the top", R"({"a":1,"b":2,"a":3})", "a"},
        {"twice deep down", R"({"a":[[{"x":{"y":1,"y":2}}]]})", "y"},
        {"the empty name twice", R"({"":1,"":2})", ""},
        {"escaped the same", R"({"\u0061b":1,"ab":2})", "ab"},
        {"escaped quote in a name", R"({"a\"b":1,"a\"b":2})", "a\"b"},
        {"a surrogate pair twice", R"({"\ud83d\ude00":1,"😀":2})", "😀"},
        {"a name-like value", R"({"a":"a","b":"\"a\":"})", nullptr},
        {"closed objects forget their names", R"({"o":{"k":1},"k":2})", nullptr},
        {"a value that repeats a name", R"({"k":"k"})", nullptr},
        // Not JSON at all: whatever comes back, the reader ends.
        {"unterminated string", R"({"a":1,"a)", nullptr},
        {"backslash at the end", "{\"a\\", nullptr},
        {"closers only", "]]]}}}", nullptr},
        {"openers only", QByteArray(100000, '{'), nullptr},
        {"nul bytes", QByteArray("{\"a\":1,\0\"a\":2}", 14), "a"},
        {"stray commas", R"({,,"a":1,,"a":2})", "a"},
    };
    for (const Case &c : cases) {
        const std::optional<QString> found = firstRepeatedKey(c.text);
        if (!c.repeated) {
            EXPECT_FALSE(found.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(found.has_value()) << c.name;
        EXPECT_EQ(*found, QString::fromUtf8(c.repeated)) << c.name;
    }
}

// Every cut of a text with a repeat: the reader stops inside the buffer.
TEST(JsonKeys, TextsCutShortAtEveryByte)
{
    const QByteArray text = R"({"jsonrpc":"2.0","id":1,"method":"a\\\"b","params":{"x":[1,{"y":"\u00e9"}]},"method":0})";
    ASSERT_EQ(firstRepeatedKey(text), QStringLiteral("method"));
    for (qsizetype size = 0; size < text.size(); ++size) {
        const std::optional<QString> found = firstRepeatedKey(text.left(size));
        if (found)
            EXPECT_EQ(*found, QStringLiteral("method")) << size;
    }
}
