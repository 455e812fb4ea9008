// A strict JSON syntax check without Qt, for the fuzz target (the test suites
// also parse with QJsonDocument). Accepts exactly one value, with valid UTF-8
// in strings, and nothing after it.
#pragma once

#include <cstddef>
#include <string_view>

namespace VRO::test {

// A recursive descent over one cursor, i_. A method that returns true has moved the cursor past
// what it read. After false the position means nothing, and each caller gives up at once, so there
// is no going back.
class JsonSyntax {
public:
    static bool valid(std::string_view text)
    {
        JsonSyntax p(text);
        // Space is allowed after the value, but then the cursor must be at the end: "1 2" fails
        // here, and an empty text already fails in value.
        return p.value(0) && (p.skipSpace(), p.i_ == text.size());
    }

private:
    // Keeps a view and no copy. The parser lives only inside valid, so the caller's text outlasts
    // it.
    explicit JsonSyntax(std::string_view s) : s_(s) {}
    std::string_view s_;
    size_t i_ = 0;

    void skipSpace()
    {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
            ++i_;
    }
    // Looks at the word alone. In "truex" it accepts "true", and the x is refused by whoever reads
    // on.
    bool literal(std::string_view word)
    {
        if (s_.substr(i_, word.size()) != word)
            return false;
        i_ += word.size();
        return true;
    }
    bool value(int depth)
    {
        // Bounds the recursion, so that a long run of '[' ends in false and doesn't use up the
        // stack. The outermost value has depth 0.
        if (depth > 512)
            return false;
        skipSpace();
        if (i_ >= s_.size())
            return false;
        switch (s_[i_]) {
        case '{': return object(depth);
        case '[': return array(depth);
        case '"': return string();
        case 't': return literal("true");
        case 'f': return literal("false");
        case 'n': return literal("null");
        // Also catches stray characters such as ']' or ',', since number accepts only a minus or a
        // digit at the start.
        default: return number();
        }
    }
    bool object(int depth)
    {
        ++i_;
        skipSpace();
        // The empty object is handled before the loop. Inside it a key must follow each comma, so
        // {"a":1,} is refused.
        if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
        for (;;) {
            skipSpace();
            if (!string()) return false;
            skipSpace();
            if (i_ >= s_.size() || s_[i_++] != ':') return false;
            if (!value(depth + 1)) return false;
            skipSpace();
            if (i_ >= s_.size()) return false;
            if (s_[i_] == '}') return ++i_, true;
            if (s_[i_++] != ',') return false;
        }
    }
    bool array(int depth)
    {
        ++i_;
        skipSpace();
        if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
        for (;;) {
            // After a comma this needs a value, so "[1,]" fails on the ']'.
            if (!value(depth + 1)) return false;
            skipSpace();
            if (i_ >= s_.size()) return false;
            if (s_[i_] == ']') return ++i_, true;
            if (s_[i_++] != ',') return false;
        }
    }
    bool string()
    {
        if (i_ >= s_.size() || s_[i_] != '"') return false;
        ++i_;
        while (i_ < s_.size()) {
            const unsigned char c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') return ++i_, true;
            // Raw control characters must be escaped in JSON. 0x7F is not among them and passes.
            if (c < 0x20) return false;
            if (c == '\\') {
                if (++i_ >= s_.size()) return false;
                const char e = s_[i_++];
                if (e == 'u') {
                    // Exactly four hexadecimal digits have to follow; the end of the text counts
                    // as a wrong one.
                    for (int k = 0; k < 4; ++k, ++i_)
                        if (i_ >= s_.size() || !isHex(s_[i_])) return false;
                } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return false;
                }
                continue;
            }
            if (c < 0x80) { ++i_; continue; }
            if (!utf8Sequence()) return false;
        }
        // The text ended before the closing quote.
        return false;
    }
    bool utf8Sequence()
    {
        const unsigned char c = static_cast<unsigned char>(s_[i_]);
        int len = 0;
        // These limits narrow the second byte only. After 0xE0 it starts at 0xA0, which bars
        // overlong forms; after 0xED it stops at 0x9F, which bars surrogates; after 0xF4 it stops
        // at 0x8F, which keeps to U+10FFFF. 0xC0 and 0xC1 are refused as first bytes.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c == 0xE0) { len = 3; lo = 0xA0; }
        else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) len = 3;
        else if (c == 0xED) { len = 3; hi = 0x9F; }
        else if (c == 0xF0) { len = 4; lo = 0x90; }
        else if (c >= 0xF1 && c <= 0xF3) len = 4;
        else if (c == 0xF4) { len = 4; hi = 0x8F; }
        else return false;
        // Checked before the loop, which reads ahead of the cursor without a test of its own.
        if (i_ + static_cast<size_t>(len) > s_.size()) return false;
        for (int k = 1; k < len; ++k) {
            const unsigned char b = static_cast<unsigned char>(s_[i_ + static_cast<size_t>(k)]);
            if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return false;
        }
        i_ += static_cast<size_t>(len);
        return true;
    }
    static bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    bool number()
    {
        const size_t start = i_;
        if (i_ < s_.size() && s_[i_] == '-') ++i_;
        if (i_ >= s_.size()) return false;
        // A leading zero stands alone: of "01" only the 0 is read, and the 1 left over makes the
        // caller fail.
        if (s_[i_] == '0') ++i_;
        else if (isDigit(s_[i_])) while (i_ < s_.size() && isDigit(s_[i_])) ++i_;
        else return false;
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            // A digit must follow the point, so "1." is refused, and the exponent below has the
            // same rule.
            if (i_ >= s_.size() || !isDigit(s_[i_])) return false;
            while (i_ < s_.size() && isDigit(s_[i_])) ++i_;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            if (i_ >= s_.size() || !isDigit(s_[i_])) return false;
            while (i_ < s_.size() && isDigit(s_[i_])) ++i_;
        }
        return i_ > start;
    }
};

} // namespace VRO::test
