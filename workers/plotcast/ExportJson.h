// The export worker's JSON reader: the whole input parsed into a tree of
// values, and the lenient field access every record writer uses (a missing
// key or a value of another kind reads as the writer's default).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace VRO::worker {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolValue = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue, std::less<>> members;
};

// Nesting deeper than this fails the parse instead of exhausting the stack.
constexpr int kMaxJsonDepth = 512;

class JsonReader {
public:
    explicit JsonReader(std::string_view input) : pos_(input.data()), end_(input.data() + input.size()) {}

    void skipWhitespace();
    // One value at the cursor; false (and ok() cleared) on a syntax error.
    bool parseValue(JsonValue &out, int depth = 0);
    bool ok() const { return ok_; }

private:
    const char *pos_;
    const char *end_;
    bool ok_ = true;

    bool fail()
    {
        ok_ = false;
        return false;
    }
    bool literal(std::string_view word);
    bool parseString(std::string &out);
    bool parseNumber(double &out);
    bool parseArray(JsonValue &out, int depth);
    bool parseObject(JsonValue &out, int depth);
};

// Whitespace, one value, whitespace; bytes after it are not examined.
bool parseJsonDocument(std::string_view input, JsonValue &out);

// Field access on a record (a lookup in anything but an object finds nothing).
const JsonValue *member(const JsonValue &record, std::string_view key);
bool present(const JsonValue &record, std::string_view key);
double numberField(const JsonValue &record, std::string_view key, double fallback = 0);
std::string stringField(const JsonValue &record, std::string_view key, std::string_view fallback = {});
bool boolField(const JsonValue &record, std::string_view key, bool fallback);
// The number truncated toward zero into 32 bits; NaN gives the fallback and
// values beyond the range are clamped.
int32_t intField(const JsonValue &record, std::string_view key, int32_t fallback = 0);
int32_t toInt32(double value, int32_t fallback = 0);
// Element `index` of an array as a number, or the fallback.
double numberAt(const JsonValue &array, size_t index, double fallback = 0);

} // namespace VRO::worker
