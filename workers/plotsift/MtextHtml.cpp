/*
 * Turns drawing text codes into HTML fragments in one pass from left to right. For multi-line text
 * a converter keeps a stack of group frames: a brace opens or closes a frame, and closing it ends
 * the spans opened inside and reports its marks as runs. Output, UTF-16 position and paragraph
 * number advance together, because runs and paragraph blocks refer to the text by those numbers.
 * Number parsing, escaping and font name filtering are small helpers below the converter's level.
 * Single-line text has its own, simpler pass without frames or a result object.
 */
#include "workers/plotsift/MtextHtml.h"

#include "platform/dwg/Windows1252.h"
#include "workers/common/DrawingJson.h"
#include "workers/common/DrawingText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace VRO::worker {

namespace {

// Quotes pass through unchanged, so the output fits between tags but not inside an attribute
// value. Bytes of 0x80 and above are copied as they are, which lets callers feed UTF-8 one byte at
// a time.
void escapeInto(std::string &out, char c)
{
    switch (c) {
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '&': out += "&amp;"; break;
    default: out.push_back(c); break;
    }
}

void escapeAll(std::string &out, std::string_view s)
{
    for (char c : s)
        escapeInto(out, c);
}

// Surrogates and values beyond U+10FFFF are no characters: written as U+FFFD
// so that the document stays valid UTF-8.
void appendUtf8(std::string &out, uint32_t cp)
{
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = 0xFFFD;
    // ASCII goes through the escaping: a code such as \U+003C yields "<", which has to become
    // "&lt;" and not open a tag.
    if (cp < 0x80)
        escapeInto(out, static_cast<char>(cp));
    else
        appendCodePoint(out, cp);
}

std::string_view skipSpace(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r' ||
                          s.front() == '\f' || s.front() == '\v'))
        s.remove_prefix(1);
    return s;
}

// Reads the number at the start of the text and ignores what follows it, so "2.5abc" gives 2.5. On
// failure `out` keeps its old value and callers must not use it.
bool readDouble(std::string_view s, double &out)
{
    s = skipSpace(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // The sign was taken by hand because from_chars accepts no "+". A second sign is refused here,
    // since from_chars would otherwise read the "-5" left over from "+-5".
    if (s.empty() || s.front() == '+' || s.front() == '-')
        return false;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec != std::errc())
        return false;
    out = negative ? -v : v;
    return true;
}

// Leading sign and digits as a 64-bit magnitude; false when none or too large.
bool readMagnitude(std::string_view s, bool &negative, uint64_t &magnitude)
{
    s = skipSpace(s);
    negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.front() < '0' || s.front() > '9')
        return false;
    // The digit test above comes first because the caller has to learn of an empty number as a
    // failure. More digits than 64 bits hold also give an error.
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    return ec == std::errc();
}

bool readInt(std::string_view s, int32_t &out)
{
    bool negative;
    uint64_t m;
    if (!readMagnitude(s, negative, m))
        return false;
    // The negative side reaches one further: -2147483648 has the magnitude INT32_MAX + 1 and is
    // accepted, while +2147483648 is not. The negation is done in 64 bits so that this value does
    // not overflow.
    if (negative ? m > uint64_t(INT32_MAX) + 1 : m > uint64_t(INT32_MAX))
        return false;
    out = negative ? static_cast<int32_t>(-static_cast<int64_t>(m)) : static_cast<int32_t>(m);
    return true;
}

bool readUInt32(std::string_view s, uint32_t &out)
{
    bool negative;
    uint64_t m;
    if (!readMagnitude(s, negative, m) || m > UINT32_MAX)
        return false;
    // A negative number wraps modulo 2^32, so "-1" gives 4294967295. The colour code that uses
    // this then masks out its three bytes.
    out = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(m)) : static_cast<uint32_t>(m);
    return true;
}

// value × 100 + 0.5 toward zero, saturated; NaN gives 0.
int32_t percent(double value)
{
    const double d = value * 100.0 + 0.5;
    // NaN fails both comparisons below and would reach the cast, and casting NaN or an
    // out-of-range double to an integer is undefined. These three tests must therefore stay ahead
    // of the cast.
    if (std::isnan(d))
        return 0;
    if (d >= 2147483647.0)
        return INT32_MAX;
    if (d <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(d);
}

// The first character with all its bytes: one byte of a longer one would
// not be text.
std::string_view firstCharacter(std::string_view s)
{
    // Bytes of the form 10xxxxxx continue a UTF-8 character. For "é" (C3 A9) followed by "x" the
    // count stops at 2.
    size_t n = 1;
    while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        ++n;
    return s.substr(0, n);
}

// A family name as the style attribute can hold it: a drawing names any
// bytes, and a quote, an angle bracket or a semicolon would end the
// attribute, open markup or add a property that names a file. Letters of
// every script, digits, spaces and the marks font names use are kept.
std::string cssFamily(std::string_view name)
{
    // Bytes are dropped, not replaced: "Arial;x:url(a)" becomes "Arialxurla". Bytes from 0x80 up
    // are kept without a look at the character they form.
    std::string out;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' '
            || c == '-' || c == '_' || c == '.')
            out.push_back(c);
    }
    // Outer spaces are trimmed after the filter, as dropped marks may have hidden them. A name
    // with nothing left gives an empty string, and the caller then writes no font-family.
    const size_t first = out.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : out.substr(first, out.find_last_not_of(' ') + 1 - first);
}

// Returns at least one part, even for empty text, so callers may read parts[0] without a check.
// Empty parts are kept: "a,,b" gives three. The parts are views into `s` and live only as long as
// its text.
std::vector<std::string_view> split(std::string_view s, char sep)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t at = s.find(sep);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        s.remove_prefix(at + 1);
    }
}

// A width, tracking or pitch change that holds from `start` to the end of its group. The length is
// not known until the group closes, so it is worked out there.
struct RunMark {
    uint32_t start;
    int32_t stretch;
    int32_t tracking;
    bool fixedPitch;
};

// What one brace group must undo or report when it ends: the number of spans still open and the
// marks set inside it.
struct GroupFrame {
    int32_t openSpans = 0;
    std::vector<RunMark> marks;
};

// Converts one text. It keeps a view of the text and a reference to the result, so both must
// outlive it. Findings are added to the result without clearing it first, and run() moves the
// output away, so an instance serves for one call.
class MtextConverter {
public:
    MtextConverter(std::string_view text, double baseHeight, MtextParseResult &result)
        : text_(text), baseHeight_(baseHeight), result_(result)
    {
    }

    std::string run()
    {
        out_.reserve(text_.size() + 16);
        out_ += "<p>";
        // The outermost frame holds for text outside braces. It is kept until the loop is over,
        // because the code handlers use frames_.back() without checking for an empty stack.
        frames_.emplace_back();
        size_t i = 0;
        const size_t len = text_.size();
        while (i < len) {
            const char c = text_[i];
            if (c == '{') {
                frames_.emplace_back();
                ++i;
            } else if (c == '}') {
                // A closing brace without an opening one is dropped; popping here would remove the
                // outermost frame.
                if (frames_.size() > 1) {
                    closeFrame(frames_.back());
                    frames_.pop_back();
                }
                ++i;
            } else if (c == '\\') {
                if (!code(i))
                    break;
            } else if (c == '^' && i + 1 < len && text_[i + 1] == 'J') {
                // A line end the file wrote as a caret code: a new
                // paragraph, as the drawing shows it.
                out_ += "</p><p>";
                // The break counts as one character, so that runs after it start at the right
                // place.
                ++position_;
                ++paragraph_;
                i += 2;
            } else if (c == '^' && i + 1 < len && text_[i + 1] == 'I') {
                // A tab the file wrote as a caret code; HTML would fold a
                // bare tab into a space.
                out_ += "<span style=\"white-space:pre\">\t</span>";
                ++position_;
                i += 2;
            } else {
                escapeInto(out_, c);
                advanceForByte(static_cast<unsigned char>(c));
                ++i;
            }
        }
        // Groups left open by the text are closed here, innermost first. This also reports the
        // marks of the outermost frame, which has no brace of its own.
        while (!frames_.empty()) {
            closeFrame(frames_.back());
            frames_.pop_back();
        }
        out_ += "</p>";
        return std::move(out_);
    }

private:
    std::string_view text_;
    double baseHeight_;
    MtextParseResult &result_;
    std::string out_;
    // Counts UTF-16 units of the text as shown, not bytes of HTML: "&nbsp;" adds one. Code that
    // writes visible text has to move it as well, or later runs shift.
    uint32_t position_ = 0;
    int32_t paragraph_ = 0;
    std::vector<GroupFrame> frames_;

    void advanceForByte(unsigned char b)
    {
        // Continuation bytes add nothing, as the lead byte has counted the character. A lead byte
        // above 0xEF starts a four-byte character, which takes two units in UTF-16.
        if ((b & 0xC0) == 0x80)
            return;
        position_ += b > 0xEF ? 2 : 1;
    }

    void closeFrame(GroupFrame &f)
    {
        // A mark reaches to the end of the group even when a later one follows, so runs may
        // overlap. "\W0.8;ab\W1.2;cd" gives start 0, length 4, stretch 80, and then start 2,
        // length 2, stretch 120. Inner groups close earlier and so report before outer ones.
        for (const RunMark &m : f.marks) {
            const int32_t length = static_cast<int32_t>(position_ - m.start);
            // Marks with no text after them and marks that change nothing, such as a tracking of
            // 0, give no run.
            if (length > 0 && (m.stretch != 0 || m.tracking != 0 || m.fixedPitch))
                result_.runs.push_back({m.start, static_cast<uint32_t>(length), m.stretch, m.tracking, m.fixedPitch});
        }
        for (int32_t k = 0; k < f.openSpans; ++k)
            out_ += "</span>";
    }

    void openSpan(std::string_view style)
    {
        out_ += "<span style=\"";
        out_ += style;
        out_ += "\">";
        // The count belongs to the current group, which makes the style end at its closing brace.
        // A span opened without counting would stay open.
        ++frames_.back().openSpans;
    }

    void colourSpan(uint32_t r, uint32_t g, uint32_t b)
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "color:rgb(%u,%u,%u)", r, g, b);
        openSpan(buffer);
    }

    // The value of a code that starts at i: up to ";" or the end. Moves i past it.
    std::string_view value(size_t &i, bool &terminated) const
    {
        // Skips the backslash and the code letter. For "\H2.5;x" with i at 0 the value is "2.5"
        // and i becomes 6. Without a semicolon the value is the whole rest of the text, and braces
        // inside a value are not treated as groups.
        const size_t from = i + 2;
        const size_t semi = text_.find(';', from);
        terminated = semi != std::string_view::npos;
        const size_t to = terminated ? semi : text_.size();
        i = terminated ? semi + 1 : text_.size();
        return text_.substr(std::min(from, text_.size()), to - std::min(from, to));
    }

    // Handles the code at i; false when the pass ends here.
    bool code(size_t &i)
    {
        if (i + 1 >= text_.size())
            return false; // a trailing backslash is dropped
        const char k = text_[i + 1];
        bool terminated = false;
        switch (k) {
        case 'A':
            // The value is read only to step over it. When it has no semicolon it has used up the
            // text, so the pass ends.
            value(i, terminated);
            return terminated;
        case 'C': {
            int32_t index;
            // The value is consumed before it is judged. An unreadable number or an index above
            // 255 opens no span, but its characters do not appear as text either.
            if (readInt(value(i, terminated), index) && index <= 255) {
                uint8_t r, g, b;
                aciToRgb(index, r, g, b);
                colourSpan(r, g, b);
            }
            return true;
        }
        case 'c': {
            uint32_t n;
            if (readUInt32(value(i, terminated), n))
                colourSpan((n >> 16) & 255, (n >> 8) & 255, n & 255);
            return true;
        }
        case 'F':
        case 'f': font(value(i, terminated)); return true;
        case 'H': height(value(i, terminated)); return true;
        case 'K': out_ += "<s>"; i += 2; return true;
        case 'k': out_ += "</s>"; i += 2; return true;
        case 'L': out_ += "<u>"; i += 2; return true;
        case 'l': out_ += "</u>"; i += 2; return true;
        case 'O': openSpan("text-decoration:overline"); i += 2; return true;
        case 'o':
            out_ += "</span>";
            if (frames_.back().openSpans > 0)
                --frames_.back().openSpans;
            i += 2;
            return true;
        case 'P':
        case 'n':
            out_ += "</p><p>";
            ++position_;
            ++paragraph_;
            i += 2;
            return true;
        case 'p': paragraph(value(i, terminated)); return true;
        case 'Q':
            value(i, terminated);
            // The slant gets no markup; the caller learns only how often it was asked for.
            ++result_.obliqueCount;
            return true;
        case 'S': stacked(value(i, terminated)); return true;
        case 'T': {
            double v;
            // Tracking has no markup here and goes out only through the runs.
            if (readDouble(value(i, terminated), v))
                frames_.back().marks.push_back({position_, 0, percent(v), false});
            return true;
        }
        case 'W': {
            double v;
            if (readDouble(value(i, terminated), v)) {
                // The limits also keep the stretch away from 0, which means "not set" in a run:
                // "\W0;" gives 50 and "\W3;" gives 200.
                const int32_t w = std::max(50, std::min(200, percent(v)));
                frames_.back().marks.push_back({position_, w, 0, false});
            }
            return true;
        }
        case 'U':
            // Without "+" and a hexadecimal digit this is no character code; the backslash is then
            // dropped and the "U" shown as text.
            if (unicode(i))
                return true;
            break;
        case 'X':
        // A line break inside the paragraph: the position moves but the paragraph number stays,
        // because no new "<p>" was written.
        case 'x': out_ += "<br/>"; ++position_; i += 2; return true;
        // Both backslashes are consumed together, so in "\\P" the P is plain text and starts no
        // paragraph.
        case '\\': out_.push_back('\\'); ++position_; i += 2; return true;
        case '{': out_ += "&#123;"; ++position_; i += 2; return true;
        case '}': out_ += "&#125;"; ++position_; i += 2; return true;
        case '~': out_ += "&nbsp;"; ++position_; i += 2; return true;
        // An escaped caret is text: it starts no caret code after it.
        case '^': out_.push_back('^'); ++position_; i += 2; return true;
        default: break;
        }
        // Not a code: the backslash goes, the next byte is read as it stands.
        ++i;
        return true;
    }

    static bool isHex(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    bool unicode(size_t &i)
    {
        if (i + 3 >= text_.size() || text_[i + 2] != '+' || !isHex(text_[i + 3]))
            return false;
        size_t j = i + 3;
        uint32_t cp = 0;
        // Takes one to six hexadecimal digits and stops at the first other character. Six digits
        // cannot overflow 32 bits. For "00B0" the value runs 0, 0, 11, 176.
        for (int digits = 0; digits < 6 && j < text_.size() && isHex(text_[j]); ++digits, ++j) {
            const char c = text_[j];
            cp = cp * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        i = j;
        const bool valid = !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF;
        appendUtf8(out_, cp);
        // An invalid code point is written as U+FFFD, which is a single unit, so only valid ones
        // from 0x10000 up count as two.
        position_ += (valid && cp >= 0x10000) ? 2 : 1;
        return true;
    }

    void font(std::string_view v)
    {
        // For "Arial|b1|i0|p49" part 0 is the family, b1 sets bold, i0 leaves italic off, and the
        // odd 49 adds a fixed pitch mark at the current position.
        const std::vector<std::string_view> parts = split(v, '|');
        bool bold = false, italic = false;
        for (size_t k = 1; k < parts.size(); ++k) {
            const std::string_view part = parts[k];
            // The flags below read part[1], so shorter parts must be skipped.
            if (part.size() < 2)
                continue;
            const std::string_view rest = part.substr(1);
            int32_t n;
            switch (part[0]) {
            case 'b': bold = part[1] == '1'; break;
            case 'i': italic = part[1] == '1'; break;
            case 'c':
                if (readInt(rest, n) && n > 2)
                    result_.nonWesternCharset = true;
                break;
            case 'p':
                if (readInt(rest, n) && (n & 1))
                    frames_.back().marks.push_back({position_, 0, 0, true});
                break;
            default: break;
            }
        }
        std::string style;
        // The filter runs after the font mapping, so what goes into the style attribute has passed
        // it in either case.
        if (const std::string family = cssFamily(shxFontFamily(parts[0])); !family.empty()) {
            style += "font-family:";
            style += family;
            style += ';';
        }
        if (bold)
            style += "font-weight:bold;";
        if (italic)
            style += "font-style:italic;";
        // A font code that yields no style opens no span, though its pitch mark and charset flag
        // still stand.
        if (!style.empty())
            openSpan(style);
    }

    void height(std::string_view v)
    {
        double h;
        // A trailing "x" marks a factor: "\H0.7x;" with a base height of 2.5 gives 1.75, written
        // as 0.0689pt.
        if (!v.empty() && v.back() == 'x') {
            if (!readDouble(v.substr(0, v.size() - 1), h))
                return;
            h *= baseHeight_;
        } else if (!readDouble(v, h)) {
            return;
        }
        // Written this way round so that NaN is refused along with zero and negative heights.
        if (!(h > 0))
            return;
        // Four decimals, and below a hundredth of a point four digits: the
        // import scales the sizes of inch and metre drawings up from there.
        const double pt = h / 25.4;
        // For 0.005 the logarithm is about -2.3, its floor -3, and 3 + 3 gives six decimals:
        // "0.005000". The limit of 12 stops the growth for tiny sizes.
        const int decimals = pt >= 0.01 ? 4 : std::min(12, 3 - static_cast<int>(std::floor(std::log10(pt))));
        char number[64]; // longer numbers are cut
        std::snprintf(number, sizeof number, "%.*f", decimals, pt);
        out_ += "<span style=\"font-size:";
        out_ += number;
        out_ += "pt\">";
        ++frames_.back().openSpans;
    }

    void stacked(std::string_view v)
    {
        // Only the first separator splits, and later ones stay in the lower part. "1/2" and "1#2"
        // both show a slash between raised and lowered text, while "^" shows none.
        const size_t at = v.find_first_of("#/^");
        if (at == std::string_view::npos) {
            escapeAll(out_, v);
            position_ += static_cast<uint32_t>(v.size());
            return;
        }
        const std::string_view upper = v.substr(0, at), lower = v.substr(at + 1);
        // These two spans are closed on the spot, so they are not added to the group's count.
        out_ += "<span style=\"vertical-align:super\">";
        escapeAll(out_, upper);
        out_ += "</span>";
        if (v[at] != '^')
            out_.push_back('/');
        out_ += "<span style=\"vertical-align:sub\">";
        escapeAll(out_, lower);
        out_ += "</span>";
        position_ += static_cast<uint32_t>(upper.size() + lower.size() + 1);
    }

    void paragraph(std::string_view v)
    {
        ParagraphBlock block;
        // Ties the settings to a "<p>" counted from 0. A paragraph with several such codes gets
        // several blocks with the same index, in text order.
        block.index = paragraph_;
        const std::vector<std::string_view> items = split(v, ',');
        for (size_t k = 0; k < items.size(); ++k) {
            const std::string_view item = items[k];
            if (item.empty())
                continue;
            const std::string_view rest = item.substr(1);
            double d;
            switch (item[0]) {
            case 'q': if (!rest.empty()) block.alignment = std::string(firstCharacter(rest)); break;
            case 'i': if (!rest.empty() && readDouble(rest, d)) block.textIndent = d; break;
            case 'l': if (!rest.empty() && readDouble(rest, d)) block.leftMargin = d; break;
            case 'r': if (!rest.empty() && readDouble(rest, d)) block.rightMargin = d; break;
            case 't':
                if (!rest.empty() && readDouble(rest, d))
                    block.tabStops.push_back(d);
                // Bare numbers after a "t" item are further tab stops. In "i-3,l3,t3,6,9" the
                // items 6 and 9 join 3, and moving k keeps the outer loop from reading them again.
                while (k + 1 < items.size() && !items[k + 1].empty() &&
                       ((items[k + 1][0] >= '0' && items[k + 1][0] <= '9') || items[k + 1][0] == '.')) {
                    ++k;
                    if (readDouble(items[k], d))
                        block.tabStops.push_back(d);
                }
                break;
            default: break;
            }
        }
        // A block that holds only defaults is not reported, so "\pi0,l0;" leaves no trace in the
        // result.
        if (block.alignment.empty() && block.textIndent == 0 && block.leftMargin == 0 && block.rightMargin == 0 &&
            block.tabStops.empty())
            return;
        result_.blocks.push_back(std::move(block));
    }
};

} // namespace

std::string mtextToHtml(std::string_view text, double baseHeight, MtextParseResult &result)
{
    // The result is left untouched for empty text.
    if (text.empty())
        return "<p></p>";
    return MtextConverter(text, baseHeight, result).run();
}

std::string textToHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    bool underline = false, overline = false;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '%' || i + 2 >= text.size() || text[i + 1] != '%') {
            escapeInto(out, c);
            ++i;
            continue;
        }
        const char d = text[i + 2];
        // Setting bit 0x20 folds capitals to small letters, so "%%C" and "%%c" are the same code.
        switch (d | 0x20) {
        case 'c': out += "\xE2\x88\x85"; i += 3; continue;
        case 'd': out += "\xC2\xB0"; i += 3; continue;
        case 'p': out += "\xC2\xB1"; i += 3; continue;
        case 'u':
            // The same code switches the line on and off, so the flag decides which tag comes
            // next.
            underline = !underline;
            out += underline ? "<u>" : "</u>";
            i += 3;
            continue;
        case 'o':
            overline = !overline;
            out += overline ? "<span style=\"text-decoration:overline\">" : "</span>";
            i += 3;
            continue;
        default: break;
        }
        if (d == '%') {
            out.push_back('%');
            i += 3;
        } else if (d >= '0' && d <= '9') {
            unsigned n = 0;
            size_t j = i + 2;
            // At most three digits belong to the code: "%%0655" is character 65, "A", followed by
            // a plain "5".
            for (int digits = 0; digits < 3 && j < text.size() && text[j] >= '0' && text[j] <= '9'; ++digits, ++j)
                n = n * 10 + static_cast<unsigned>(text[j] - '0');
            i = j;
            // The byte is a Windows-1252 character in every release; a zero
            // byte would end the text where it is read.
            const unsigned b = n % 256;
            // From 0xA0 up Windows-1252 and Unicode agree, so the byte is the code point. The
            // range 0x80 to 0x9F differs and needs the table. ASCII is escaped, since "%%060" is
            // "<".
            if (b >= 0xA0)
                appendUtf8(out, b);
            else if (b >= 0x80)
                appendUtf8(out, VRO::dwg::kWindows1252High[b - 0x80]);
            else if (b != 0)
                escapeInto(out, static_cast<char>(b));
        } else {
            // The unknown third character is not consumed but read again in the next round, where
            // it is escaped or may start a code itself.
            out += "%%";
            i += 2;
        }
    }
    if (underline)
        out += "</u>";
    if (overline)
        out += "</span>";
    return out;
}

double mtextFirstHeight(std::string_view text)
{
    size_t from = 0;
    for (;;) {
        const size_t at = text.find("\\H", from);
        if (at == std::string_view::npos)
            return 0;
        const size_t semi = text.find(';', at + 2);
        const std::string_view v = text.substr(at + 2, semi == std::string_view::npos ? std::string_view::npos
                                                                                       : semi - at - 2);
        // A relative first height ends the search, even if an absolute one follows.
        if (!v.empty() && v.back() == 'x')
            return 0;
        double h;
        if (readDouble(v, h))
            return h;
        // A "\H" that starts the unreadable value is part of it, as the
        // converter reads it, not a height of its own.
        from = at + 3;
    }
}

std::string_view cutUtf8(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    size_t end = maxBytes;
    // text[end] is the first byte cut off. If it continues a character, the cut moves back to that
    // character's lead byte: "aé" cut to 2 bytes gives "a".
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace VRO::worker
