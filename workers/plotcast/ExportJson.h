// The export worker's JSON: read with the drawing model's bounded reader, and
// the lenient field access every record writer uses (a missing key or a value
// of another kind reads as the writer's default).
#pragma once

#include "platform/dwg/ModelJson.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace VRO::worker {

using JsonValue = DwgModel::Value;

// Nesting deeper than this fails the parse instead of exhausting the stack.
constexpr size_t kMaxJsonDepth = 512;

// Whitespace and one value; what follows the value is not examined. A
// number reads as far as it forms one; control bytes in strings are kept.
bool parseJsonDocument(std::string_view input, JsonValue &out);

// Field access on a record (a lookup in anything but an object finds nothing;
// of a name given twice, the first value counts).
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
