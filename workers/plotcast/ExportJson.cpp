#include "workers/plotcast/ExportJson.h"

#include "platform/dwg/ModelJson.h"
#include "platform/dwg/Utf8.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

namespace VRO::worker {
namespace {

bool isNumberByte(char c)
{
    return c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E' || (c >= '0' && c <= '9');
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The full stop is the decimal separator whatever locale the process runs in.
double strtodClassic(const char *text)
{
    static const locale_t classic = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return classic ? strtod_l(text, nullptr, classic) : std::strtod(text, nullptr);
}

} // namespace

void JsonReader::skipWhitespace()
{
    while (pos_ < end_ && (*pos_ == ' ' || *pos_ == '\t' || *pos_ == '\n' || *pos_ == '\r'))
        ++pos_;
}

bool JsonReader::literal(std::string_view word)
{
    if (static_cast<size_t>(end_ - pos_) < word.size() || std::memcmp(pos_, word.data(), word.size()) != 0)
        return false;
    pos_ += word.size();
    return true;
}

bool JsonReader::parseValue(JsonValue &out, int depth)
{
    if (!ok_)
        return false;
    if (pos_ >= end_)
        return fail();
    switch (*pos_) {
    case '"':
        out.kind = JsonValue::Kind::String;
        return parseString(out.text);
    case '[':
        return parseArray(out, depth + 1);
    case '{':
        return parseObject(out, depth + 1);
    case 't':
    case 'f':
    case 'n':
        if (literal("true")) {
            out.kind = JsonValue::Kind::Bool;
            out.boolValue = true;
            return true;
        }
        if (literal("false")) {
            out.kind = JsonValue::Kind::Bool;
            out.boolValue = false;
            return true;
        }
        if (literal("null")) {
            out.kind = JsonValue::Kind::Null;
            return true;
        }
        return fail();
    default:
        out.kind = JsonValue::Kind::Number;
        return parseNumber(out.number);
    }
}

bool JsonReader::parseNumber(double &out)
{
    const char *start = pos_;
    while (pos_ < end_ && isNumberByte(*pos_))
        ++pos_;
    if (pos_ == start)
        return fail();
    const std::string run(start, pos_);
    out = strtodClassic(run.c_str());
    return true;
}

bool JsonReader::parseString(std::string &out)
{
    ++pos_; // the opening quote
    while (pos_ < end_) {
        const char c = *pos_++;
        if (c == '"')
            return true;
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (pos_ >= end_)
            return fail();
        const char e = *pos_++;
        if (const int plain = DwgModel::simpleEscape(e); plain >= 0) {
            out.push_back(static_cast<char>(plain));
            continue;
        }
        switch (e) {
        case 'u': {
            if (end_ - pos_ < 4)
                return fail();
            unsigned unit = 0;
            for (int i = 0; i < 4; ++i) {
                const int d = hexDigit(pos_[i]);
                if (d < 0)
                    return fail();
                unit = unit * 16 + static_cast<unsigned>(d);
            }
            pos_ += 4;
            dwg::appendUtf8(out, unit); // a code unit: at most three bytes
            break;
        }
        default:
            return fail();
        }
    }
    return fail(); // no closing quote
}

bool JsonReader::parseArray(JsonValue &out, int depth)
{
    if (depth > kMaxJsonDepth)
        return fail();
    out.kind = JsonValue::Kind::Array;
    ++pos_;
    skipWhitespace();
    if (pos_ < end_ && *pos_ == ']') {
        ++pos_;
        return true;
    }
    for (;;) {
        skipWhitespace();
        JsonValue item;
        if (!parseValue(item, depth))
            return fail();
        out.items.push_back(std::move(item));
        skipWhitespace();
        if (pos_ >= end_)
            return fail();
        const char c = *pos_++;
        if (c == ']')
            return true;
        if (c != ',')
            return fail();
    }
}

bool JsonReader::parseObject(JsonValue &out, int depth)
{
    if (depth > kMaxJsonDepth)
        return fail();
    out.kind = JsonValue::Kind::Object;
    ++pos_;
    skipWhitespace();
    if (pos_ < end_ && *pos_ == '}') {
        ++pos_;
        return true;
    }
    for (;;) {
        skipWhitespace();
        if (pos_ >= end_ || *pos_ != '"')
            return fail();
        std::string key;
        if (!parseString(key))
            return fail();
        skipWhitespace();
        if (pos_ >= end_ || *pos_ != ':')
            return fail();
        ++pos_;
        skipWhitespace();
        JsonValue value;
        if (!parseValue(value, depth))
            return fail();
        // The first member of a name stays; later ones are parsed and dropped.
        out.members.emplace(std::move(key), std::move(value));
        skipWhitespace();
        if (pos_ >= end_)
            return fail();
        const char c = *pos_++;
        if (c == '}')
            return true;
        if (c != ',')
            return fail();
    }
}

bool parseJsonDocument(std::string_view input, JsonValue &out)
{
    JsonReader reader(input);
    reader.skipWhitespace();
    const bool parsed = reader.parseValue(out);
    reader.skipWhitespace();
    return parsed && reader.ok();
}

const JsonValue *member(const JsonValue &record, std::string_view key)
{
    if (record.kind != JsonValue::Kind::Object)
        return nullptr;
    const auto it = record.members.find(key);
    return it == record.members.end() ? nullptr : &it->second;
}

bool present(const JsonValue &record, std::string_view key)
{
    return member(record, key) != nullptr;
}

double numberField(const JsonValue &record, std::string_view key, double fallback)
{
    const JsonValue *v = member(record, key);
    return v && v->kind == JsonValue::Kind::Number ? v->number : fallback;
}

std::string stringField(const JsonValue &record, std::string_view key, std::string_view fallback)
{
    const JsonValue *v = member(record, key);
    return v && v->kind == JsonValue::Kind::String ? v->text : std::string(fallback);
}

bool boolField(const JsonValue &record, std::string_view key, bool fallback)
{
    const JsonValue *v = member(record, key);
    return v && v->kind == JsonValue::Kind::Bool ? v->boolValue : fallback;
}

int32_t toInt32(double value, int32_t fallback)
{
    if (std::isnan(value))
        return fallback;
    const double t = std::trunc(value);
    if (t <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (t >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(t);
}

int32_t intField(const JsonValue &record, std::string_view key, int32_t fallback)
{
    const JsonValue *v = member(record, key);
    return v && v->kind == JsonValue::Kind::Number ? toInt32(v->number, fallback) : fallback;
}

double numberAt(const JsonValue &array, size_t index, double fallback)
{
    if (array.kind != JsonValue::Kind::Array || index >= array.items.size())
        return fallback;
    const JsonValue &v = array.items[index];
    return v.kind == JsonValue::Kind::Number ? v.number : fallback;
}

} // namespace VRO::worker
