// The worker's JSON reading (the drawing model's reader under the worker's
// bounds): what it accepts, what it refuses, and the values it gives,
// including the lenient field access of the record writers.
#include "workers/plotcast/ExportJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace VRO::worker;

namespace {

// The text is a std::string because one row contains a zero byte and others are built at run time.
struct SyntaxCase {
    const char *name;
    std::string text;
    bool accepted;
};

// Every row runs as a test of its own, so one failure does not hide the rows after it.
class JsonSyntaxTest : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(JsonSyntaxTest, AcceptsOrRefuses)
{
    JsonValue root;
    // Only the verdict matters here; what root holds after a refusal is not looked at.
    EXPECT_EQ(parseJsonDocument(GetParam().text, root), GetParam().accepted) << GetParam().name;
}

// The rows at the depth bound come as a pair: exactly kMaxJsonDepth arrays are accepted and one
// more is refused. The row of 100000 arrays has to come back with a refusal too, not exhaust the
// stack. The damaged tail is built with an explicit length, as its zero byte would otherwise end
// the string.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonSyntaxTest,
    ::testing::Values(
        SyntaxCase{"empty object", "{}", true}, SyntaxCase{"spaces around", " \t\r\n{ \"a\" : [ 1 , 2 ] }\n ", true},
        // Bytes after the top-level value are not examined.
        SyntaxCase{"trailing text ignored", "{\"entities\":[]} garbage", true},
        SyntaxCase{"second document ignored", "{}{}", true},
        SyntaxCase{"damaged tail ignored", std::string("{} \x00\xff[\"", 6), true},
        SyntaxCase{"empty input", "", false}, SyntaxCase{"only whitespace", "  \n", false},
        SyntaxCase{"trailing comma in array", "{\"a\":[1,2,]}", false},
        SyntaxCase{"trailing comma in object", "{\"a\":1,}", false},
        SyntaxCase{"end after comma", "{\"a\":[1,", false}, SyntaxCase{"cut inside string", "{\"a\":\"abc", false},
        SyntaxCase{"unknown escape", "{\"a\":\"\\q\"}", false}, SyntaxCase{"short unicode escape", "{\"a\":\"\\u12\"}", false},
        SyntaxCase{"bad hex digit", "{\"a\":\"\\u12G4\"}", false}, SyntaxCase{"key not a string", "{a:1}", false},
        SyntaxCase{"missing colon", "{\"a\" 1}", false}, SyntaxCase{"bad literal", "{\"a\":tru}", false},
        SyntaxCase{"letter after literal", "{\"a\":truex}", false}, SyntaxCase{"lone brace", "{", false},
        SyntaxCase{"stray byte as value", "{\"a\":#}", false}, SyntaxCase{"hex number stops at x", "[0x10]", false},
        SyntaxCase{"letter after a number", "[1x]", false}, SyntaxCase{"number cut by a letter", "[1.5e5x]", false},
        SyntaxCase{"nesting one past the bound",
                   std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']'), false},
        SyntaxCase{"deep nesting refused", std::string(100000, '[') + std::string(100000, ']'), false},
        SyntaxCase{"nesting within bound", std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']'), true},
        SyntaxCase{"deep objects refused", [] {
                       // The braces balance and the text is valid JSON, so only its depth can
                       // refuse it: nested objects are limited as well as arrays.
                       std::string s;
                       for (int i = 0; i < 5000; ++i)
                           s += "{\"a\":";
                       return s + "1" + std::string(5000, '}');
                   }(),
                   false}),
    [](const auto &info) {
        // GoogleTest allows only letters, digits and underscores in these names and needs them to
        // be unique, so row names must still differ once everything else has become an underscore.
        std::string n = info.param.name;
        for (char &c : n)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

// The text is the bare number; the test puts it into an array.
struct NumberCase {
    const char *text;
    double value;
};

// A number is the run of sign, digit, point and exponent bytes, read as far
// as it forms a number (with a full stop as the decimal point); the rest of
// the run is dropped.
TEST(ExportJson, NumbersReadAsFarAsTheyFormANumber)
{
    // In 1.2.3 the run is all five bytes, of which 1.2 forms a number and .3 is dropped. A run
    // that forms none, such as - or e5 or --4, reads as 0 and is still accepted. In 1e the
    // unfinished exponent is dropped. The two long rows must be read to their end: cut early, the
    // second would give 0 instead of 2.5e-74.
    const NumberCase cases[] = {{"-0.5e-3", -0.0005}, {"+2", 2}, {".5", 0.5}, {"+5", 5}, {"10", 10}, {"1E2", 100},
                                {"-1.25", -1.25}, {"3e+2", 300}, {"1.2.3", 1.2}, {"-", 0}, {"e5", 0}, {"+", 0},
                                {"1e", 1}, {"2-3", 2}, {"--4", 0}, {"5e+-1", 5},
                                {"1.5000000000000000000000000000000000000000000000000000000000000000000000000001", 1.5},
                                {"0.000000000000000000000000000000000000000000000000000000000000000000000000025", 2.5e-74}};
    for (const NumberCase &c : cases) {
        JsonValue root;
        ASSERT_TRUE(parseJsonDocument(std::string("[") + c.text + "]", root)) << c.text;
        // One item only: the dropped rest of a run must not turn into a second value.
        ASSERT_EQ(root.items().size(), 1u) << c.text;
        EXPECT_EQ(root.items()[0].kind(), JsonValue::Kind::Number) << c.text;
        EXPECT_DOUBLE_EQ(root.items()[0].number(), c.value) << c.text;
    }
    JsonValue big;
    // Too large a number is accepted and becomes infinity, so code that takes numbers from a
    // document has to cope with it, as intField() does by clamping.
    ASSERT_TRUE(parseJsonDocument("[1e999]", big));
    EXPECT_TRUE(std::isinf(big.items()[0].number()));
}

TEST(ExportJson, StringEscapesBecomeUtf8Bytes)
{
    JsonValue root;
    // In a raw string the backslashes reach the parser as written, so it is the parser that
    // decodes them and not the compiler.
    ASSERT_TRUE(parseJsonDocument(
        R"(["\u00e9", "\ud83d\ude00", "a\"\\\/\b\f\n\r\t", "\u0041\u07FF\uFFFF", "raw é", "\ud83d!", "\ude00"])", root));
    ASSERT_EQ(root.items().size(), 7u);
    EXPECT_EQ(root.items()[0].string(), "\xC3\xA9");
    // A surrogate pair is one four-byte character; a lone half becomes U+FFFD.
    EXPECT_EQ(root.items()[1].string(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(root.items()[2].string(), "a\"\\/\b\f\n\r\t");
    // One, two and three bytes in a row. U+FFFF is no assigned character but is still encoded, not
    // replaced.
    EXPECT_EQ(root.items()[3].string(), "A\xDF\xBF\xEF\xBF\xBF");
    EXPECT_EQ(root.items()[4].string(), "raw \xC3\xA9");
    EXPECT_EQ(root.items()[5].string(), "\xEF\xBF\xBD!");
    EXPECT_EQ(root.items()[6].string(), "\xEF\xBF\xBD");
}

TEST(ExportJson, AnUnpairedHalfLosesNothingAfterIt)
{
    // A first half whose next escape is no second half stands alone: the
    // escape after it is a character of its own, never swallowed.
    struct Case {
        const char *json;
        const char *text;
    } const cases[] = {
        {R"(["\ud83d\u0041"])", "\xEF\xBF\xBD" "A"},
        {R"(["\ud83d\u00e9x"])", "\xEF\xBF\xBD\xC3\xA9x"},
        {R"(["\ud83d\ud83d\ude00"])", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {R"(["\ud83d\ud83d"])", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {R"(["\ud83d\n"])", "\xEF\xBF\xBD\n"},
    };
    for (const Case &c : cases) {
        JsonValue root;
        ASSERT_TRUE(parseJsonDocument(c.json, root)) << c.json;
        ASSERT_EQ(root.items().size(), 1u) << c.json;
        EXPECT_EQ(root.items()[0].string(), c.text) << c.json;
    }
    JsonValue bad;
    // Looking ahead for a second half must not hide a bad escape: the g is no hex digit, so the
    // whole document is refused.
    EXPECT_FALSE(parseJsonDocument(R"(["\ud83d\u00g0"])", bad));
}

TEST(ExportJson, ControlBytesInStringsAreKept)
{
    JsonValue root;
    // Strict JSON forbids raw bytes below 0x20 inside a string; this reader takes them over
    // unchanged.
    ASSERT_TRUE(parseJsonDocument(std::string("[\"a\x01\tb\n\x1f\x7f\"]"), root));
    ASSERT_EQ(root.items().size(), 1u);
    EXPECT_EQ(root.items()[0].string(), "a\x01\tb\n\x1f\x7f");
}

TEST(ExportJson, DuplicateKeyKeepsTheFirstValue)
{
    JsonValue root;
    // The later value has another kind in both objects, so the checks can tell which one was kept,
    // at the top level and nested.
    ASSERT_TRUE(parseJsonDocument(R"({"entities":[],"entities":5,"x":{"k":1,"k":[2]}})", root));
    ASSERT_NE(member(root, "entities"), nullptr);
    EXPECT_EQ(member(root, "entities")->kind(), JsonValue::Kind::Array);
    EXPECT_EQ(numberField(*member(root, "x"), "k"), 1);
}

TEST(ExportJson, FieldAccessFallsBackOnOtherKinds)
{
    JsonValue root;
    ASSERT_TRUE(parseJsonDocument(
        R"({"n":2.9,"neg":-2.9,"s":"t","b":true,"z":null,"huge":1e300,"nan":-1e999,"arr":[1,"x"],"one":1})", root));
    // A null still counts as present, although numberField() gives the default for it.
    EXPECT_TRUE(present(root, "z"));
    EXPECT_FALSE(present(root, "missing"));
    EXPECT_EQ(numberField(root, "s", 7), 7);
    EXPECT_EQ(numberField(root, "z"), 0);
    EXPECT_EQ(stringField(root, "n", "d"), "d");
    EXPECT_EQ(stringField(root, "s"), "t");
    EXPECT_TRUE(boolField(root, "b", false));
    // Only a boolean is a boolean: the number 1 takes the default.
    EXPECT_FALSE(boolField(root, "one", false));
    // Fractions are cut towards zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(intField(root, "n"), 2);
    EXPECT_EQ(intField(root, "neg"), -2);
    // Values outside the int32 range are clamped: 1e300 to the largest, and -1e999, which was read
    // as minus infinity, to the smallest.
    EXPECT_EQ(intField(root, "huge"), INT32_MAX);
    EXPECT_EQ(intField(root, "nan"), INT32_MIN);
    // Not a number has no nearest integer, so it takes the default. It is passed directly because
    // the document above does not produce one.
    EXPECT_EQ(toInt32(std::nan(""), 9), 9);
    EXPECT_EQ(numberAt(*member(root, "arr"), 0), 1);
    // An element of another kind and an index past the end both give the default.
    EXPECT_EQ(numberAt(*member(root, "arr"), 1, 4), 4);
    EXPECT_EQ(numberAt(*member(root, "arr"), 5, 3), 3);
    // Asking an array for a key gives null, just like a key that is missing.
    EXPECT_EQ(member(*member(root, "arr"), "k"), nullptr);
}

} // namespace
