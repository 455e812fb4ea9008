/*
 * Turns JSON text into a tree of Value objects by recursive descent and gives that tree forgiving
 * accessors. parse() hands the text to a one-use Parser whose value() picks a reader by the next
 * byte; object() and array() call value() again for their contents. The readers share one byte
 * position and one stored failure reason, and a false return unwinds the whole descent. Lookup and
 * the numeric accessors answer a missing key or a wrong kind with a null value or the caller's
 * fallback, so lookups can be chained without checks.
 */
#include "platform/dwg/ModelJson.h"

#include "platform/dwg/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace VRO::DwgModel {
namespace {

// The full stop is the decimal separator whatever locale the process runs in.
double strtodClassic(const char *text, char **end)
{
    // Built once, on the first call, and kept for the life of the process. Should newlocale fail,
    // plain strtod is used, which follows the process locale.
    static const locale_t classic = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return classic ? strtod_l(text, end, classic) : std::strtod(text, end);
}

} // namespace

const Value &Value::operator[](std::string_view key) const
{
    // One null serves all failed lookups, so the returned reference stays valid and can be indexed
    // again: doc["a"]["b"] gives null when "a" is absent. With a repeated key the first member
    // wins, as in holdsNull().
    static const Value null;
    if (kind_ == Kind::Object)
        for (const auto &[k, v] : members_)
            if (k == key)
                return v;
    return null;
}

double Value::number(double fallback) const
{
    if (kind_ == Kind::Number)
        return number_;
    if (kind_ == Kind::Bool)
        return bool_ ? 1 : 0;
    return fallback;
}

long long Value::integer(long long fallback) const
{
    // 2^62 is exact as a double, so the cast after the clamp cannot overflow; an infinite number
    // ends at the bound too. NaN marks "no number here", which keeps a missing number apart from a
    // real 0.
    constexpr double kBound = 4611686018427387904.0; // 2^62
    const double n = number(std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(n))
        return fallback;
    return static_cast<long long>(std::clamp(n, -kBound, kBound));
}

bool Value::boolean(bool fallback) const
{
    if (kind_ == Kind::Bool)
        return bool_;
    if (kind_ == Kind::Number)
        return number_ != 0;
    return fallback;
}

class Parser {
public:
    Parser(std::string_view text, const Limits &limits) : s_(text), limits_(limits) {}

    bool run(Value &out, std::string &error)
    {
        skipSpace();
        if (!value(out, 0))
            return report(error);
        skipSpace();
        if (!limits_.loose && pos_ != s_.size()) {
            fail("text after the document");
            return report(error);
        }
        return true;
    }

private:
    std::string_view s_;
    // Held by reference, so the Limits object must outlive the parser; parse() keeps both within
    // one call.
    const Limits &limits_;
    size_t pos_ = 0;
    // Counts containers as well as scalars, but not keys: [1,2] counts 3.
    size_t values_ = 0;
    const char *why_ = nullptr;

    bool report(std::string &error)
    {
        error = std::string(why_ ? why_ : "malformed") + " at byte " + std::to_string(pos_);
        return false;
    }
    // The first reason stays, so the innermost reader's reason survives the callers' own fail() on
    // the way out: a broken key reports its string error, not "expected a key".
    bool fail(const char *why)
    {
        if (!why_)
            why_ = why;
        return false;
    }
    void skipSpace()
    {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t'))
            ++pos_;
    }
    bool literal(std::string_view word)
    {
        // Only the word itself is compared; in "truex" the x is left for the caller to judge.
        if (s_.substr(pos_, word.size()) != word)
            return fail("unknown literal");
        pos_ += word.size();
        return true;
    }

    bool value(Value &v, size_t depth)
    {
        if (++values_ > limits_.maxValues)
            return fail("too many values");
        if (pos_ >= s_.size())
            return fail("unexpected end");
        switch (s_[pos_]) {
        case '{': return object(v, depth + 1);
        case '[': return array(v, depth + 1);
        case '"': v.kind_ = Value::Kind::String; return string(v.text_);
        case 't': v.kind_ = Value::Kind::Bool; v.bool_ = true; return literal("true");
        case 'f': v.kind_ = Value::Kind::Bool; v.bool_ = false; return literal("false");
        case 'n': v.kind_ = Value::Kind::Null; return literal("null");
        default: return number(v);
        }
    }

    bool object(Value &v, size_t depth)
    {
        // The outermost container has depth 1, so with maxDepth 64 the 65th nested level is
        // refused. This also bounds the recursion, and with it the stack.
        if (depth > limits_.maxDepth)
            return fail("nested too deeply");
        v.kind_ = Value::Kind::Object;
        ++pos_;
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            skipSpace();
            std::string key;
            if (pos_ >= s_.size() || s_[pos_] != '"' || !string(key))
                return fail("expected a key");
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != ':')
                return fail("expected ':'");
            ++pos_;
            skipSpace();
            // The member is added first and filled in place, which spares moving the subtree. The
            // reference stays good because the recursion adds only to the child's own vectors.
            v.members_.emplace_back(std::move(key), Value());
            if (!value(v.members_.back().second, depth))
                return false;
            skipSpace();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                // Another key must follow: the loop does not look for '}' again, so {"a":1,}
                // fails.
                ++pos_;
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == '}') {
                ++pos_;
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }

    bool array(Value &v, size_t depth)
    {
        if (depth > limits_.maxDepth)
            return fail("nested too deeply");
        v.kind_ = Value::Kind::Array;
        ++pos_;
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            skipSpace();
            v.items_.emplace_back();
            if (!value(v.items_.back(), depth))
                return false;
            skipSpace();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                // Here too a comma needs a successor: in [1,] value() meets the bracket and fails.
                ++pos_;
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == ']') {
                ++pos_;
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }

    // Four hexadecimal digits (either case) at `at`, without moving.
    bool hexAt(size_t at, unsigned &cp) const
    {
        if (at + 4 > s_.size())
            return false;
        cp = 0;
        for (size_t i = at; i < at + 4; ++i) {
            const char c = s_[i];
            cp <<= 4;
            if (c >= '0' && c <= '9') cp |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') cp |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') cp |= static_cast<unsigned>(c - 'A' + 10);
            else return false;
        }
        return true;
    }

    bool hex4(unsigned &cp)
    {
        if (pos_ + 4 > s_.size())
            return fail("short escape");
        if (!hexAt(pos_, cp))
            return fail("bad escape");
        pos_ += 4;
        return true;
    }

    // Whether a second half's escape comes next. Anything else after a first
    // half is read as a character of its own, so nothing is lost with it.
    bool lowSurrogateFollows() const
    {
        unsigned low = 0;
        return s_.substr(pos_, 2) == "\\u" && hexAt(pos_ + 2, low) && low >= 0xDC00 && low < 0xE000;
    }

    bool string(std::string &out)
    {
        ++pos_; // opening quote
        for (;;) {
            if (pos_ >= s_.size())
                return fail("unterminated string");
            const char c = s_[pos_++];
            if (c == '"')
                return true;
            // The cast keeps bytes of 0x80 and up from counting as negative, and so as control
            // bytes, where char is signed; they pass through unchanged.
            if (static_cast<unsigned char>(c) < 0x20 && !limits_.loose)
                return fail("control character in a string");
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (pos_ >= s_.size())
                return fail("unterminated string");
            const char e = s_[pos_++];
            if (const int plain = simpleEscape(e); plain >= 0) {
                out.push_back(static_cast<char>(plain));
                continue;
            }
            switch (e) {
            case 'u': {
                unsigned cp = 0;
                if (!hex4(cp))
                    return false;
                // The halves D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
                // second escape has already been checked by lowSurrogateFollows(), so hex4(low)
                // cannot fail here.
                if (cp >= 0xD800 && cp < 0xDC00 && lowSurrogateFollows()) {
                    pos_ += 2;
                    unsigned low = 0;
                    hex4(low);
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xD800 && cp < 0xE000) {
                    cp = 0xFFFD; // a lone surrogate
                }
                VRO::dwg::appendUtf8(out, cp);
                break;
            }
            default: return fail("bad escape");
            }
        }
    }

    bool number(Value &v)
    {
        const size_t start = pos_;
        // strchr also matches the terminating zero of its list, so a zero byte in the text has to
        // be ruled out separately.
        while (pos_ < s_.size() && std::strchr("+-0123456789.eE", s_[pos_]) && s_[pos_] != '\0')
            ++pos_;
        // An empty run means a byte that starts no value at all, sent here by the default case of
        // value().
        if (pos_ == start || (pos_ - start > 64 && !limits_.loose))
            return fail("expected a value");
        // Copied because strtod needs a terminated string, which a view does not promise.
        const std::string digits(s_.substr(start, pos_ - start));
        char *end = nullptr;
        errno = 0;
        // Loose: the longest prefix that forms a number counts, none reads as 0.
        const double d = strtodClassic(digits.c_str(), &end);
        // For 1.2.3 the conversion stops after 1.2: the strict form fails, the loose one keeps
        // 1.2.
        if (end != digits.c_str() + digits.size() && !limits_.loose)
            return fail("bad number");
        v.kind_ = Value::Kind::Number;
        v.number_ = d;
        return true;
    }
};

bool parse(std::string_view text, Value &out, std::string &error, const Limits &limits)
{
    // Clearing `out` first means that `text` must not point into it. It is cleared again on
    // failure, so the caller does not get a half-built tree.
    out = Value();
    Parser p(text, limits);
    if (p.run(out, error))
        return true;
    out = Value();
    return false;
}

} // namespace VRO::DwgModel
