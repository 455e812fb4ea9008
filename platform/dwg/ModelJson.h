// A small JSON reader for the DWG helper's output. The output is outside data
// (it mirrors whatever the drawing holds), so size, depth and element counts
// are bounded and a document that breaks a bound is refused, not truncated.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace VRO::DwgModel {

struct Limits {
    size_t maxDepth = 64;
    size_t maxValues = 50'000'000;
    // The export worker's input grammar, looser than the one the helper's
    // output is held to: bytes after the top-level value are not examined, a
    // number is its run of sign, digit, point and exponent bytes read as far
    // as it forms one (the rest dropped, any length), and control bytes in
    // strings are kept.
    bool loose = false;
};

class Value {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    Kind kind() const { return kind_; }
    bool isObject() const { return kind_ == Kind::Object; }
    bool isArray() const { return kind_ == Kind::Array; }
    // Member by key, or a shared null value.
    const Value &operator[](std::string_view key) const;
    const std::vector<Value> &items() const { return items_; }
    const std::vector<std::pair<std::string, Value>> &members() const { return members_; }
    double number(double fallback = 0) const;
    // The number cut to an integer, clamped to what a 64-bit integer holds
    // with room to spare; `fallback` for anything else.
    long long integer(long long fallback = 0) const;
    bool boolean(bool fallback = false) const;
    // Strings as stored; numbers as their text would be lost, so only strings.
    const std::string &string() const { return text_; }
    bool present() const { return kind_ != Kind::Null; }
    // True for an object member written as null, which the helper writes
    // for a number that is not finite; false for a member left out.
    bool holdsNull(std::string_view key) const
    {
        for (const auto &[k, v] : members_)
            if (k == key)
                return v.kind_ == Kind::Null;
        return false;
    }

private:
    friend class Parser;
    Kind kind_ = Kind::Null;
    bool bool_ = false;
    double number_ = 0;
    std::string text_;
    std::vector<Value> items_;
    std::vector<std::pair<std::string, Value>> members_;
};

// The byte a one-letter JSON escape stands for (the letter after the
// backslash: " \ / b f n r t), or -1 for any other letter.
inline int simpleEscape(char letter)
{
    switch (letter) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return -1;
    }
}

// Parses `text` into `out`; on failure returns false and sets `error`.
bool parse(std::string_view text, Value &out, std::string &error, const Limits &limits = {});

} // namespace VRO::DwgModel
