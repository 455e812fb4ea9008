/*
 * Parses the export JSON within set limits and reads fields from the result without ever failing.
 * The typed readers go through member, check the value's kind and otherwise return the caller's
 * fallback, so a writer that must tell a missing key from a default has to ask present first.
 */
#include "workers/plotcast/ExportJson.h"

#include <cmath>
#include <limits>

namespace VRO::worker {

using Kind = JsonValue::Kind;

// The parser's error text is dropped; the caller learns only whether parsing succeeded.
bool parseJsonDocument(std::string_view input, JsonValue &out)
{
    DwgModel::Limits limits;
    limits.maxDepth = kMaxJsonDepth;
    limits.loose = true;
    std::string error;
    return DwgModel::parse(input, out, error, limits);
}

// The pointer leads into the record itself, so it is good only while the record lives unchanged.
const JsonValue *member(const JsonValue &record, std::string_view key)
{
    if (!record.isObject())
        return nullptr;
    for (const auto &[name, value] : record.members())
        if (name == key)
            return &value;
    return nullptr;
}

// A key whose value is null counts as present, though the typed readers then give their fallback.
bool present(const JsonValue &record, std::string_view key)
{
    return member(record, key) != nullptr;
}

double numberField(const JsonValue &record, std::string_view key, double fallback)
{
    const JsonValue *v = member(record, key);
    return v && v->kind() == Kind::Number ? v->number() : fallback;
}

std::string stringField(const JsonValue &record, std::string_view key, std::string_view fallback)
{
    const JsonValue *v = member(record, key);
    return v && v->kind() == Kind::String ? v->string() : std::string(fallback);
}

bool boolField(const JsonValue &record, std::string_view key, bool fallback)
{
    const JsonValue *v = member(record, key);
    return v && v->kind() == Kind::Bool ? v->boolean() : fallback;
}

int32_t toInt32(double value, int32_t fallback)
{
    if (std::isnan(value))
        return fallback;
    // The range is checked before the cast because converting an out-of-range double is undefined.
    // 3e9 gives 2147483647, infinities clamp likewise, and -2.7 gives -2.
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
    return v && v->kind() == Kind::Number ? toInt32(v->number(), fallback) : fallback;
}

double numberAt(const JsonValue &array, size_t index, double fallback)
{
    if (!array.isArray() || index >= array.items().size())
        return fallback;
    const JsonValue &v = array.items()[index];
    return v.kind() == Kind::Number ? v.number() : fallback;
}

} // namespace VRO::worker
