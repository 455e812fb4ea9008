/*
 * Feeds small formatted texts through mtextToHtml, textToHtml, mtextFirstHeight and cutUtf8 and
 * pins what comes back. For MTEXT the HTML is the return value, while stretch and tracking runs,
 * paragraph blocks, the charset flag and the oblique count arrive in an MtextParseResult passed by
 * reference, so one group of tests looks at the string and another at that result. Most tests are
 * tables whose rows are an input and its expected output, with the input or a label printed on
 * failure. The last groups turn to broken or oversized input, font names, and the narrowTextIsUtf8
 * global, which the one test that changes it must put back.
 */
#include "workers/common/DrawingText.h"
#include "workers/plotsift/MtextHtml.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <string>

using namespace VRO::worker;

namespace {

const std::string kOverline = "<span style=\"text-decoration:overline\">";

// The fragment must survive the JSON text the record puts it in.
bool validUtf8(const std::string &s)
{
    // The JSON parser serves as the UTF-8 check, since it rejects a string with malformed bytes. A
    // raw quote or backslash in the text would also break the literal, so output that may hold
    // either goes through withoutQuotes first.
    const std::string json = "{\"html\":\"" + s + "\"}";
    QJsonParseError error;
    QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    return error.error == QJsonParseError::NoError;
}

// Drops the two characters that would end or escape the JSON literal in validUtf8. Both are ASCII
// and never occur inside a multi-byte UTF-8 sequence, so removing them cannot turn valid text into
// invalid text or the reverse.
std::string withoutQuotes(std::string s)
{
    std::string out;
    for (char c : s)
        if (c != '"' && c != '\\')
            out.push_back(c);
    return out;
}

} // namespace

TEST(MtextHtml, WorkedCases)
{
    // The base is the height that a relative \H code multiplies. A null html means the exact
    // output is not pinned and only its encoding is checked.
    struct Case {
        const char *text;
        double base;
        const char *html;
    };
    // Font sizes are the height divided by 25.4: \H2.54 gives 0.1000pt, and \H2x on a base of 2.5
    // gives 5 / 25.4 = 0.1969pt. A height of zero, or one that is no finite number, opens no span.
    // \U+ takes as many hex digits as follow it here, so \U+00B0C is the one character U+0B0C and
    // not a degree sign with a C behind it. Surrogates and values above U+10FFFF become U+FFFD,
    // because they have no valid UTF-8 form.
    const Case cases[] = {
        {"", 1, "<p></p>"},
        {"a<b&c", 1, "<p>a&lt;b&amp;c</p>"},
        {"A\\PB", 1, "<p>A</p><p>B</p>"},
        {"A\\nB\\XC\\xD", 1, "<p>A</p><p>B<br/>C<br/>D</p>"},
        // The drawing's own line end, written with a caret.
        {"this is a Mtext^Jwith lines", 1, "<p>this is a Mtext</p><p>with lines</p>"},
        {"A^J^JB", 1, "<p>A</p><p></p><p>B</p>"},
        {"A^B^", 1, "<p>A^B^</p>"},
        {"x^ J", 1, "<p>x^ J</p>"},
        // An escaped caret is text and starts no line end.
        {"A\\^JB", 1, "<p>A^JB</p>"},
        {"A\\^\\^J^JB", 1, "<p>A^^J</p><p>B</p>"},
        {"{\\C1;Red}", 1, "<p><span style=\"color:rgb(255,0,0)\">Red</span></p>"},
        {"\\C-3;X", 1, "<p><span style=\"color:rgb(0,0,0)\">X</span></p>"},
        {"\\C256;X", 1, "<p>X</p>"},
        {"\\c255;X", 1, "<p><span style=\"color:rgb(0,0,255)\">X</span></p>"},
        {"\\c-1;X", 1, "<p><span style=\"color:rgb(255,255,255)\">X</span></p>"},
        {"\\c4294967296;X", 1, "<p>X</p>"},
        {"\\cabc;X", 1, "<p>X</p>"},
        {"\\H2.54;A", 1, "<p><span style=\"font-size:0.1000pt\">A</span></p>"},
        {"\\H2x;A", 2.5, "<p><span style=\"font-size:0.1969pt\">A</span></p>"},
        {"\\H0;A", 1, "<p>A</p>"},
        {"\\Hx;A", 1, "<p>A</p>"},
        {"\\Hnan;A", 1, "<p>A</p>"},
        {"\\K1\\k\\L2\\l", 1, "<p><s>1</s><u>2</u></p>"},
        {"\\f|b1;x", 1, "<p><span style=\"font-weight:bold;\">x</span></p>"},
        {"\\fArial|b0|i1;x", 1, "<p><span style=\"font-family:Arial;font-style:italic;\">x</span></p>"},
        {"\\fromans.shx;x", 1, "<p><span style=\"font-family:Times New Roman;\">x</span></p>"},
        {"\\f;x", 1, "<p>x</p>"},
        {"\\S1/2;", 1, "<p><span style=\"vertical-align:super\">1</span>/<span style=\"vertical-align:sub\">2</span></p>"},
        {"\\S1#2;", 1, "<p><span style=\"vertical-align:super\">1</span>/<span style=\"vertical-align:sub\">2</span></p>"},
        {"\\S1^2;", 1, "<p><span style=\"vertical-align:super\">1</span><span style=\"vertical-align:sub\">2</span></p>"},
        {"\\S<&;", 1, "<p>&lt;&amp;</p>"},
        {"\\U+00B0", 1, "<p>\xC2\xB0</p>"},
        {"\\U+00B0C", 1, "<p>\xE0\xAC\x8C</p>"},
        {"\\U+1F600", 1, "<p>\xF0\x9F\x98\x80</p>"},
        {"\\U+003C", 1, "<p>&lt;</p>"},
        {"\\U00B0", 1, "<p>U00B0</p>"},
        {"\\U+", 1, "<p>U+</p>"},
        {"\\U+D800", 1, "<p>\xEF\xBF\xBD</p>"},
        {"\\U+DFFFx", 1, "<p>\xEF\xBF\xBDx</p>"},
        {"\\U+110000", 1, "<p>\xEF\xBF\xBD</p>"},
        {"\\\\\\{\\}\\~", 1, "<p>\\&#123;&#125;&nbsp;</p>"},
        {"\\B\\1\\^", 1, "<p>B1^</p>"},
        {"a^Ib^I^I", 1, "<p>a<span style=\"white-space:pre\">\t</span>b<span style=\"white-space:pre\">\t</span>"
                        "<span style=\"white-space:pre\">\t</span></p>"},
        {"\\^I^i", 1, "<p>^I^i</p>"},
        {"^", 1, "<p>^</p>"},
        // Heights below a hundredth of a point keep four digits: an inch
        // or metre drawing's text is that small before the import scales it.
        {"\\H0.0875;A", 1, "<p><span style=\"font-size:0.003445pt\">A</span></p>"},
        {"\\H0.7x;A", 0.005, "<p><span style=\"font-size:0.0001378pt\">A</span></p>"},
        {"\\H1e-300;A", 1, "<p><span style=\"font-size:0.000000000000pt\">A</span></p>"},
        {"\\A1;x\\A2 text", 1, "<p>x</p>"},
        {"}", 1, "<p></p>"},
        {"ab\\", 1, "<p>ab</p>"},
        {"5%%d", 1, "<p>5%%d</p>"},
        {"{\\O;x", 1, "<p><span style=\"text-decoration:overline\">;x</span></p>"},
        {"\\ox", 1, "<p></span>x</p>"},
        {"{\\H1;{\\C1;a}b", 1, "<p><span style=\"font-size:0.0394pt\"><span style=\"color:rgb(255,0,0)\">a</span>b</span></p>"},
        {"\\H1e999;A", 1, "<p>A</p>"},
        {"\\H1e300;A", 1, nullptr},
    };
    for (const Case &c : cases) {
        MtextParseResult r;
        const std::string html = mtextToHtml(c.text, c.base, r);
        // Only the \H1e300 row has no expected text. Its length is checked after the loop instead.
        if (c.html) {
            EXPECT_EQ(html, c.html) << c.text;
        }
        EXPECT_TRUE(validUtf8(withoutQuotes(html))) << c.text;
    }
    // A huge height is written cut, never beyond the 63 characters of its number.
    MtextParseResult r;
    // The comparison string is the same output with the number left out, 42 characters, so the
    // whole must be 42 + 63 = 105 long. The full number would need 299 digits before its decimal
    // point.
    const std::string huge = mtextToHtml("\\H1e300;A", 1, r);
    EXPECT_EQ(huge.size(), std::string("<p><span style=\"font-size:pt\">A</span></p>").size() + 63);
}

// The returned HTML is ignored here. What counts is the side data that inline styles do not carry,
// gathered in the MtextParseResult during the same pass.
TEST(MtextHtml, RunsBlocksCharsetAndOblique)
{
    // A run row reads start, length, stretch in percent, tracking in hundredths and fixed pitch. A
    // block row reads paragraph index, alignment, first-line indent, left and right margin, then
    // tab stops.
    struct Case {
        const char *text;
        std::vector<TextRun> runs;
        std::vector<ParagraphBlock> blocks;
        bool nonWestern;
        int oblique;
    };
    // Stretch is held between 50 and 200, so \W0.3 gives 50 and \W3 gives 200. Positions count
    // UTF-16 units of the visible text: an e with an accent is 1 and the emoji 2, so the run
    // behind both starts at 3. A paragraph break counts as 1, which makes ab\Pcd 5 long, and
    // \S1/2; counts 3 with its slash. A nested run is listed before the one around it, because its
    // group closes first. A tab list stops at the first value that is negative or no number, yet a
    // following r3 is still read.
    const Case cases[] = {
        {"\\W0.3;ab", {{0, 2, 50, 0, false}}, {}, false, 0},
        {"{\\W3;ab}cd", {{0, 2, 200, 0, false}}, {}, false, 0},
        {"\\W0.8;ab\\Pcd", {{0, 5, 80, 0, false}}, {}, false, 0},
        {"ab\\W1;", {}, {}, false, 0},
        {"\\T0;ab", {}, {}, false, 0},
        {"\\T1.5;ab", {{0, 2, 0, 150, false}}, {}, false, 0},
        {"\\T-0.5;ab", {{0, 2, 0, -49, false}}, {}, false, 0},
        {"\\W1e300;ab", {{0, 2, 200, 0, false}}, {}, false, 0},
        {"\\Wnan;ab", {{0, 2, 50, 0, false}}, {}, false, 0},
        {"{\\fArial|p1;ab}", {{0, 2, 0, 0, true}}, {}, false, 0},
        {"{\\W2;a{\\T1;b}c}", {{1, 1, 0, 100, false}, {0, 3, 200, 0, false}}, {}, false, 0},
        {"\\S1/2;\\W2;x", {{3, 1, 200, 0, false}}, {}, false, 0},
        {"\\S12;\\W2;x", {{2, 1, 200, 0, false}}, {}, false, 0},
        {"^I\\W2;x", {{1, 1, 200, 0, false}}, {}, false, 0},
        {"\\U+1F600\\W2;x", {{2, 1, 200, 0, false}}, {}, false, 0},
        {"\xC3\xA9\xF0\x9F\x98\x80\\W2;x", {{3, 1, 200, 0, false}}, {}, false, 0},
        {"\\fArial|c134;", {}, {}, true, 0},
        {"\\fArial|c2;", {}, {}, false, 0},
        {"\\Qabc", {}, {}, false, 1},
        {"\\Q10;a\\Q-5;b", {}, {}, false, 2},
        {"\\pqc;", {}, {{0, "c", 0, 0, 0, {}}}, false, 0},
        {"\\pq\xC3\xA9x;", {}, {{0, "\xC3\xA9", 0, 0, 0, {}}}, false, 0},
        {"\\pxqc;", {}, {}, false, 0},
        {"A\\P\\pqr;B", {}, {{1, "r", 0, 0, 0, {}}}, false, 0},
        {"\\pi-2,l2,t4,8,12;", {}, {{0, "", -2, 2, 0, {4, 8, 12}}}, false, 0},
        {"\\pt4,x,8;", {}, {{0, "", 0, 0, 0, {4}}}, false, 0},
        {"\\pt4,-5,r3;", {}, {{0, "", 0, 0, 3, {4}}}, false, 0},
        {"\\pi,l,r;", {}, {}, false, 0},
    };
    for (const Case &c : cases) {
        MtextParseResult r;
        mtextToHtml(c.text, 1, r);
        // The sizes are asserted, not just expected, because the loop below indexes both lists by
        // the expected count. A mismatch ends the whole test, so later rows are not tried.
        ASSERT_EQ(r.runs.size(), c.runs.size()) << c.text;
        for (size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_EQ(r.runs[i].start, c.runs[i].start) << c.text;
            EXPECT_EQ(r.runs[i].length, c.runs[i].length) << c.text;
            EXPECT_EQ(r.runs[i].stretch, c.runs[i].stretch) << c.text;
            EXPECT_EQ(r.runs[i].tracking, c.runs[i].tracking) << c.text;
            EXPECT_EQ(r.runs[i].fixedPitch, c.runs[i].fixedPitch) << c.text;
        }
        ASSERT_EQ(r.blocks.size(), c.blocks.size()) << c.text;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            EXPECT_EQ(r.blocks[i].index, c.blocks[i].index) << c.text;
            EXPECT_EQ(r.blocks[i].alignment, c.blocks[i].alignment) << c.text;
            EXPECT_EQ(r.blocks[i].textIndent, c.blocks[i].textIndent) << c.text;
            EXPECT_EQ(r.blocks[i].leftMargin, c.blocks[i].leftMargin) << c.text;
            EXPECT_EQ(r.blocks[i].rightMargin, c.blocks[i].rightMargin) << c.text;
            EXPECT_EQ(r.blocks[i].tabStops, c.blocks[i].tabStops) << c.text;
        }
        EXPECT_EQ(r.nonWesternCharset, c.nonWestern) << c.text;
        EXPECT_EQ(r.obliqueCount, c.oblique) << c.text;
    }
}

// Hostile formatting: deep nesting, codes cut off, every code without its
// value. Output stays valid UTF-8 with only the three escapes.
TEST(MtextHtml, HostileTexts)
{
    // The 10000 groups open and close around a single width code. Braces alone write nothing, so
    // the output stays tiny, while a parser that recursed for each group would go 10000 calls
    // deep.
    const std::string deep = std::string(10000, '{') + "\\W2;x" + std::string(10000, '}');
    const std::string unclosed = std::string(10000, '{') + "\\H2;\\C1;x";
    // Each round opens an overline and a font without any group, so up to 10000 spans are left for
    // the end of the text to close.
    const std::string manySpans = [] {
        std::string s;
        for (int i = 0; i < 5000; ++i)
            s += "\\O\\fA;";
        return s;
    }();
    // The trailing caret of one round meets the leading caret of the next, giving ^^J: the first
    // caret must stay text and the second must still form the line end. The last caret has nothing
    // behind it.
    std::string lineEnds;
    for (int i = 0; i < 5000; ++i)
        lineEnds += "^J{^";
    // The text with a NUL byte is built with an explicit length, since a plain literal would end
    // at the NUL and lose the "b<" behind it.
    const std::string cases[] = {deep, unclosed, manySpans, lineEnds, "^", "^^J", "{\\H2;a^Jb", "\\S1^J;",
                                 "{\\H", "\\H", "\\", "\\U+", "\\S", "\\p", "\\p,,,;",
                                 "\\pt", "\\pt,,,1,2", "\\f|", "\\f||||c", "\\W", "\\T", "\\C", "\\c", "\\Q", "\\A",
                                 std::string("a\0b<", 4), "\xFF\xFE<>&"};
    for (const std::string &text : cases) {
        MtextParseResult r;
        const std::string html = mtextToHtml(text, 1, r);
        // With a start position of 0, rfind can match only at the very beginning, which makes this
        // a prefix test.
        EXPECT_EQ(html.rfind("<p>", 0), 0u);
        EXPECT_EQ(html.substr(html.size() - 4), "</p>");
        for (size_t i = 0; i < html.size(); ++i) {
            if (html[i] == '&') {
                // An ampersand may appear only as the start of one of these entities. An input
                // ampersand copied through unescaped fails here, as does an entity cut in half.
                EXPECT_TRUE(html.compare(i, 4, "&lt;") == 0 || html.compare(i, 4, "&gt;") == 0 ||
                            html.compare(i, 5, "&amp;") == 0 || html.compare(i, 6, "&nbsp;") == 0 ||
                            html.compare(i, 6, "&#123;") == 0 || html.compare(i, 6, "&#125;") == 0)
                    << text.substr(0, 40);
            }
        }
    }
    MtextParseResult r;
    const std::string html = mtextToHtml(deep, 1, r);
    EXPECT_EQ(html, "<p>x</p>");
    // The width code sits 10000 groups deep and still yields its run, so the formatting state
    // survives the nesting.
    ASSERT_EQ(r.runs.size(), 1u);
    EXPECT_EQ(r.runs[0].stretch, 200);
    MtextParseResult u;
    const std::string open = mtextToHtml(unclosed, 1, u);
    // The tail is 1 + 7 + 7 + 4 = 19 characters: the letter, two closing spans for the height and
    // the colour, and the paragraph end. Groups left open at the end of the text must not leave
    // spans open.
    EXPECT_EQ(open.substr(open.size() - 19), "x</span></span></p>");
}

// TEXT has no paragraphs, so its output carries no p element. The underline and overline codes are
// switches: the second use turns the style off, and whatever is still on is closed at the end,
// innermost first.
TEST(TextHtml, PercentCodes)
{
    struct Case {
        const char *text;
        const char *html;
    };
    // The expected strings are split before "25" because a hex escape takes every hex digit that
    // follows, and \x8525 would not be one byte. A numbered character takes at most three digits,
    // so %%1234 is character 123, an opening brace, and then a 4. Numbers wrap at 256: %%300 is
    // 300 - 256 = 44, a comma, and %%256 becomes 0, which writes nothing, like %%0.
    const Case cases[] = {
        {"%%c25", "\xE2\x88\x85" "25"},
        {"%%C25", "\xE2\x88\x85" "25"},
        {"20%%d", "20\xC2\xB0"},
        {"%%p0.1", "\xC2\xB1" "0.1"},
        {"100%%%", "100%"},
        {"%%uA%%u B", "<u>A</u> B"},
        {"%%uA", "<u>A</u>"},
        {"%%oX%%uY", "<span style=\"text-decoration:overline\">X<u>Y</u></span>"},
        {"%%oX%%o", "<span style=\"text-decoration:overline\">X</span>"},
        {"%%x", "%%x"},
        {"%%q", "%%q"},
        {"%", "%"},
        {"50%%", "50%%"},
        {"%%65%%066", "AB"},
        {"%%60", "&lt;"},
        {"%%300", ","},
        {"%%176", "\xC2\xB0"},
        {"%%128", "\xE2\x82\xAC"},
        {"%%0x", "x"},
        {"%%256y", "y"},
        {"%%1234", "{4"},
        {"a<b", "a&lt;b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(textToHtml(c.text), c.html) << c.text;
}

// "%%nnn" is a Windows-1252 character in every release: a lone byte of a
// UTF-8 release would make the whole document unreadable.
TEST(TextHtml, NumberedCharactersAreWindows1252InUtf8Releases)
{
    // The flag is a global that other tests in this process share. The checks below are EXPECTs,
    // which let the test run on to the line that restores it, where a failing ASSERT would return
    // early.
    const bool saved = narrowTextIsUtf8;
    narrowTextIsUtf8 = true;
    EXPECT_EQ(textToHtml("%%176"), "\xC2\xB0");
    EXPECT_EQ(textToHtml("%%150"), "\xE2\x80\x93");
    // Windows-1252 assigns no character to 129, so only the encoding of the result is checked, not
    // its text.
    EXPECT_TRUE(validUtf8(textToHtml("%%129%%255%%200")));
    narrowTextIsUtf8 = saved;
}

TEST(MtextHtml, FirstHeightAndCuts)
{
    // Only an absolute height counts: 2x is a factor and gives 0. An unreadable value is passed
    // over and the search goes on behind its semicolon. In \H\H3;\H5; the first code takes
    // everything up to the semicolon, "\H3", as its value, so the answer is 5 and not 3.
    const std::pair<const char *, double> heights[] = {
        {"{\\H3.5;A}", 3.5}, {"{\\H2x;A}", 0}, {"\\Habc;\\H2;", 2}, {"no code", 0}, {"\\H", 0}, {"\\H 1.5e1x", 0},
        {"\\H -4;", -4}, {"\\H\\H3;A", 0}, {"\\H\\H3;\\H5;", 5},
    };
    for (const auto &[text, h] : heights)
        EXPECT_EQ(mtextFirstHeight(text), h) << text;

    // The dash takes three bytes, so the text is 5 bytes long. A limit of 4 or 3 falls inside the
    // dash and drops it whole, leaving "ab", as a limit of 2 does.
    const std::string dash = "ab\xE2\x80\x94";
    EXPECT_EQ(cutUtf8(dash, 5), dash);
    EXPECT_EQ(cutUtf8(dash, 4), "ab");
    EXPECT_EQ(cutUtf8(dash, 3), "ab");
    EXPECT_EQ(cutUtf8(dash, 2), "ab");
    // When even the first character does not fit, the result is empty rather than part of a
    // character.
    EXPECT_EQ(cutUtf8("\xF0\x9F\x98\x80", 3), "");
}

// A font code names any bytes: the name stays a value of the span's style,
// so nothing in it opens markup, ends the attribute or adds a property.
TEST(MtextHtml, FontNamesStayInsideTheStyle)
{
    struct Case {
        const char *what;
        std::string text, html;
    };
    // The first semicolon ends the font code, so whatever follows it is ordinary text, even if it
    // looks like CSS or a |b1 flag. In the name, letters, digits, inner spaces, hyphens,
    // underscores, dots and non-ASCII characters are kept, and the other marks in these rows are
    // dropped. A name with nothing left writes no font-family, though a bold flag beside it still
    // counts.
    const Case cases[] = {
        {"markup and quotes", R"({\f"><img src="/dev/zero"><b x=";Hello})",
         R"(<p><span style="font-family:img srcdevzerob x;">Hello</span></p>)"},
        {"a second property", R"(\fArial;background-image:url(/tmp/p);x)",
         R"(<p><span style="font-family:Arial;">background-image:url(/tmp/p);x</span></p>)"},
        {"a property after a semicolon-free name", "\\fA;b:url(x)|b1;y",
         R"(<p><span style="font-family:A;">b:url(x)|b1;y</span></p>)"},
        {"CSS marks and an entity", R"(\fA'B\"C&amp{}()/,*;x)", R"(<p><span style="font-family:ABCamp;">x</span></p>)"},
        {"control bytes", std::string("\\fA\n\tB\r\x01;x"), R"(<p><span style="font-family:AB;">x</span></p>)"},
        {"nothing left of the name: bold alone", R"(\f"<>|b1;x)", R"(<p><span style="font-weight:bold;">x</span></p>)"},
        {"nothing left at all", R"(\f"<>;x)", "<p>x</p>"},
        {"spaces around", R"(\f  Times New Roman  ;x)", R"(<p><span style="font-family:Times New Roman;">x</span></p>)"},
        {"names of other scripts are kept", "\\f\xE5\xAE\x8B\xE4\xBD\x93-GB_2.0|c134;x",
         "<p><span style=\"font-family:\xE5\xAE\x8B\xE4\xBD\x93-GB_2.0;\">x</span></p>"},
    };
    for (const Case &c : cases) {
        MtextParseResult r;
        const std::string html = mtextToHtml(c.text, 1, r);
        EXPECT_EQ(html, c.html) << c.what;
        EXPECT_TRUE(validUtf8(withoutQuotes(html))) << c.what;
        EXPECT_EQ(html.find("<img"), std::string::npos) << c.what;
    }
}
