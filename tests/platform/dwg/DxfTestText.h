// DXF text for tests, written group by group.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace VRO::test {

using Groups = std::vector<std::pair<int, std::string>>;

// Each pair becomes two lines, the code and then the value, so {0, "EOF"} gives "0\nEOF\n". A
// value that itself holds a newline would shift the pairs after it.
inline std::string text(const Groups &groups)
{
    std::string out;
    for (const auto &[code, value] : groups)
        out += std::to_string(code) + "\n" + value + "\n";
    return out;
}

inline std::string section(const char *name, const Groups &body)
{
    return text({{0, "SECTION"}, {2, name}}) + text(body) + text({{0, "ENDSEC"}});
}

inline std::string drawing(const std::string &sections) { return sections + text({{0, "EOF"}}); }

} // namespace VRO::test
