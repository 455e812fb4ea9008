#pragma once

#include <string>
#include <string_view>

namespace VRO::crash {

// Appends s as a quoted JSON string. Invalid UTF-8 becomes U+FFFD, so a
// report never carries bytes a JSON reader would refuse.
void appendJsonString(std::string &out, std::string_view s);

// Length of the valid UTF-8 sequence at s[i] (1 for ASCII), or 0 when the
// bytes there are not valid UTF-8. Allocates nothing: the crash handler uses it.
size_t utf8SequenceLength(const char *s, size_t size, size_t i) noexcept;

// Number text as JSON accepts it: non-finite values become null.
void appendJsonNumber(std::string &out, double value);

// "2026-01-02T03:04:05.678Z" for the current time.
std::string isoTimestampNow();

} // namespace VRO::crash
