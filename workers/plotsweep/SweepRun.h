// The batch report tool's run: `plotsweep [input folder [output folder]]`.
// Each drawing of the input folder is read in turn and summarised; the report
// goes to conversion_report.md in the output folder and to standard output.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

struct Dwg_Data;

namespace VRO::worker {

struct DrawingSummary {
    std::string fileName;
    std::string version = "Unknown";
    uint64_t sizeKb = 0;
    bool readOk = false;
    std::string errorText;
    int32_t layers = 0;
    int32_t blockDefs = 0;
    // Lines, circles, arcs, polylines, inserts, texts, hatches, splines, other.
    std::array<int32_t, 9> entities{};

    int64_t totalEntities() const;
};

// A name whose extension is ".dwg" in any ASCII case (".dwg" alone has none).
bool isDrawingFileName(const std::filesystem::path &name);
// The drawings of one folder (no subfolders), in path order.
std::vector<std::filesystem::path> selectDrawings(const std::filesystem::path &folder, std::error_code &error);
// Layers, named block definitions and entities by kind of a read drawing.
void countObjects(const Dwg_Data &drawing, DrawingSummary &summary);
// Reads one drawing; the progress line goes to `out` as the read goes on.
DrawingSummary summarizeDrawing(const std::filesystem::path &path, std::FILE *out);
std::string reportText(const std::vector<DrawingSummary> &summaries);
// The path as UTF-8 in double quotes, quotes and backslashes escaped.
std::string quotedPath(const std::filesystem::path &path);

// The whole run; returns the exit code. `defaultRoot` holds the default
// folders tests/importing/dwg and tests/importing/dxf-exports.
int runPlotsweep(int argc, char **argv, std::FILE *out, std::FILE *err, const std::string &defaultRoot);

} // namespace VRO::worker
