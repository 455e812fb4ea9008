/*
 * Checks how text stored in a drawing becomes UTF-8, from 16-bit units or from narrow bytes, and
 * the small lookups that go with it: HTML escapes, font families, layout block names and error
 * names. drawingTextToUtf8() chooses between wide and narrow by its first argument. How narrow
 * bytes are read depends on the global narrowTextIsUtf8, so the tests of narrow text hold a
 * NarrowFlag while they run.
 */
#include "workers/common/DrawingText.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <string>
#include <vector>

using namespace VRO::worker;

namespace {

// Sets the global for one scope. The destructor writes false rather than the former value, so
// these must not be nested, and the object needs a name: a temporary would reset the flag at once.
struct NarrowFlag {
    explicit NarrowFlag(bool utf8) { narrowTextIsUtf8 = utf8; }
    ~NarrowFlag() { narrowTextIsUtf8 = false; }
};

} // namespace

TEST(DrawingText, Utf16ToUtf8)
{
    // A pair is joined: D83D DE00 is 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600, four bytes. A half
    // without its partner becomes U+FFFD, and the unit after it is kept. 0x7FF is the last
    // two-byte character and 0x800 the first of three bytes.
    const struct {
        std::vector<uint16_t> units;
        std::string bytes;
    } cases[] = {
        {{0x41, 0xE9, 0x20AC}, "A\xC3\xA9\xE2\x82\xAC"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0xDC00}, "\xEF\xBF\xBD"},
        {{0xD800, 0x41}, "\xEF\xBF\xBD" "A"},
        {{0x41, 0xD800}, "A\xEF\xBF\xBD"},
        {{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
        {{0x7FF, 0x800}, "\xDF\xBF\xE0\xA0\x80"},
        {{}, ""},
    };
    for (const auto &c : cases) {
        std::vector<uint16_t> z = c.units;
        // utf16ToUtf8() gets only a pointer, so a zero unit has to mark the end, also for the
        // empty row.
        z.push_back(0);
        EXPECT_EQ(utf16ToUtf8(z.data()), c.bytes);
    }
    EXPECT_EQ(utf16ToUtf8(nullptr), "");
}

TEST(DrawingText, WideTextIsReadFromUnalignedBytes)
{
    // The leading x moves the 16-bit units on by one byte, so that they need not lie on an even
    // address. The units are stored low byte first, and the literal's own final zero is not part
    // of the terminating unit.
    const char buffer[] = "xA\0\xE9\0\0\0";
    EXPECT_EQ(drawingTextToUtf8(true, buffer + 1), "A\xC3\xA9");
    EXPECT_EQ(drawingTextToUtf8(true, nullptr), "");
    EXPECT_EQ(drawingTextToUtf8(false, nullptr), "");
}

TEST(DrawingText, NarrowTextIsWindows1252BeforeRelease2007)
{
    const NarrowFlag flag(false);
    // 0x81, 0x8D and 0x9D have no character in Windows-1252 and become the control character of
    // the same number: 0x81 gives U+0081, bytes C2 81. From 0xA0 on, the byte value is the
    // character number.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"\x80", "\xE2\x82\xAC"}, {"\x81", "\xC2\x81"}, {"\x8D", "\xC2\x8D"}, {"\x9D", "\xC2\x9D"},
        {"\x9F", "\xC5\xB8"},     {"\xA0", "\xC2\xA0"}, {"\xE9", "\xC3\xA9"}, {"\xFF", "\xC3\xBF"},
        {"abc", "abc"},           {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(narrowToUtf8(c.in), c.out) << c.in;
    EXPECT_EQ(drawingTextToUtf8(false, "B\xFChne"), "B\xC3\xBChne");
}

// One bad byte must not make the whole document unreadable: every invalid
// sequence becomes U+FFFD, valid text passes unchanged.
TEST(DrawingText, NarrowUtf8IsCheckedFromRelease2007)
{
    const NarrowFlag flag(true);
    const std::string fffd = "\xEF\xBF\xBD";
    // The number of replacements follows from where a sequence stops being possible. E2 82 is a
    // valid start that was cut, so it gives one. After ED only 80 to 9F may follow, so in ED A0 80
    // each of the three bytes is replaced on its own.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"B\xC3\xBChne \xE8\x88\x9E\xE5\x8F\xB0 \xF0\x9F\x98\x80", "B\xC3\xBChne \xE8\x88\x9E\xE5\x8F\xB0 \xF0\x9F\x98\x80"},
        {"a\xE9z", "a" + fffd + "z"},                      // Windows-1252 byte in a UTF-8 file
        {"\x80", fffd},                                     // stray continuation byte
        {"\xC0\xAF", fffd + fffd},                          // overlong form
        {"\xED\xA0\x80", fffd + fffd + fffd},               // encoded surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},    // above U+10FFFF
        {"\xE2\x82", fffd},                                 // cut sequence at the end
        {"\xE2\x82z", fffd + "z"},                          // cut sequence before ASCII
        {"\xF0\x9F\x98", fffd},
        {"\xFF\xFE", fffd + fffd},
    };
    for (const auto &c : cases) {
        const std::string out = narrowToUtf8(c.in.c_str());
        EXPECT_EQ(out, c.out) << c.in;
        QJsonParseError error;
        // Qt's parser refuses invalid UTF-8, which makes it a second check independent of the
        // table. The rows contain no quotes or backslashes, so the text can go between quotes as
        // it is.
        QJsonDocument::fromJson(QByteArray::fromStdString("[\"" + out + "\"]"), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << c.in;
    }
}

TEST(DrawingText, HtmlEscape)
{
    EXPECT_EQ(htmlEscapeChar('<'), "&lt;");
    EXPECT_EQ(htmlEscapeChar('>'), "&gt;");
    EXPECT_EQ(htmlEscapeChar('&'), "&amp;");
    // Quotes are left alone, so the result suits text between tags but not attribute values. High
    // bytes also pass singly, which keeps a UTF-8 sequence whole when it is escaped byte by byte.
    EXPECT_EQ(htmlEscapeChar('"'), "\"");
    EXPECT_EQ(htmlEscapeChar('\xE9'), "\xE9");
}

TEST(DrawingText, ShapeFontsMapToFamilies)
{
    // Known shape fonts are found in any letter case, with or without the suffix. An unknown name
    // becomes Arial only if it ends in .shx; without the suffix it is taken for a real family and
    // kept. A bare suffix has no name in front of it and stays too.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"romans.shx", "Times New Roman"}, {"ROMANS.SHX", "Times New Roman"}, {"txt", "Arial"},
        {"foo.shx", "Arial"},              {"Arial Narrow", "Arial Narrow"},  {"arial.ttf", "arial.ttf"},
        {".shx", ".shx"},                  {"", ""},                          {"monotxt.shx", "Courier New"},
        {"ScriptS", "Comic Sans MS"},      {"isocpeur2.SHX", "Arial"},        {"romant", "Times New Roman"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shxFontFamily(c.in), c.out) << c.in;
}

TEST(DrawingText, LayoutBlockNames)
{
    // The asterisk and the full word are required, letter case is not, and more text may follow,
    // as in *PAPER_SPACE12.
    const struct {
        const char *name;
        bool layout;
    } cases[] = {
        {"*Model_Space", true}, {"*paper_space", true}, {"*PAPER_SPACE12", true}, {"Model_Space", false},
        {"*Model", false},      {"*Model_Spac", false}, {"*U12", false},          {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isLayoutBlockName(c.name), c.layout) << c.name;
}

TEST(DrawingText, ErrorBitNames)
{
    EXPECT_EQ(readErrorNames(0), "");
    EXPECT_EQ(readErrorNames(0x1), "WRONGCRC");
    // Names come in order from the lowest bit: 0x2801 is 0x1 + 0x800 + 0x2000, which gives three
    // names. 0x4000 lies above the last named bit and adds nothing.
    EXPECT_EQ(readErrorNames(0x2801), "WRONGCRC, INVALIDDWG, OUTOFMEM");
    EXPECT_EQ(readErrorNames(0x4000), "");
    EXPECT_EQ(readErrorNames(0x1001), "WRONGCRC, IOERROR");
    EXPECT_EQ(readErrorNames(0x3FFF),
              "WRONGCRC, NOTYETSUPPORTED, UNHANDLEDCLASS, INVALIDTYPE, INVALIDHANDLE, INVALIDEED, "
              "VALUEOUTOFBOUNDS, CLASSESNOTFOUND, SECTIONNOTFOUND, PAGENOTFOUND, INTERNALERROR, INVALIDDWG, "
              "IOERROR, OUTOFMEM");
}
