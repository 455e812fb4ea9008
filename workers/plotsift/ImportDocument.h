// The import worker's run: command line, reading, and the one JSON document
// it prints (version, units, layers, assets, model space, layouts, warnings,
// timings), or an error document.
#pragma once

#include "platform/dwg/dwg.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace VRO::worker {

// Set once before the drawing is read: the input is read as DXF.
inline bool inputIsDxf = false;

struct ImportSettings {
    std::string path;
    bool verbose = false;
    bool dxf = true;
};

// Exit codes: 0 a drawing read whole, 1 an error document, kExitDamaged a
// document of what a damaged file held before the damage.
inline constexpr int kExitDamaged = 2;

// The whole worker: arguments, read, conversion, output; returns the exit code.
int runPlotsift(int argc, const char *const *argv, std::FILE *out, std::FILE *err);

// Everything after the read: fills `document` (without its newline) with the
// drawing's document, or with an error document when `readCode` is critical,
// and returns the exit code. `progress` (may be null) gets progress lines 4
// to 12.
int writeImportDocument(Dwg_Data &dwg, int readCode, const ImportSettings &settings,
                        std::chrono::steady_clock::time_point start, long long dwgReadMs, std::FILE *progress,
                        std::string &document, long long *workerTotalMs = nullptr);

std::string errorDocument(const std::string &message);
// ".dxf" extension of the last path component, ASCII case ignored.
bool isDxfPath(const std::string &path);
// RGB of a layer's colour (index 7 is black; unusable colours are grey).
void layerColor(const Dwg_Color &color, uint8_t &r, uint8_t &g, uint8_t &b);
// Each distinct warning once, in order of first occurrence, " (xN)" when repeated.
std::vector<std::string> foldWarnings(const std::vector<std::string> &warnings);

} // namespace VRO::worker
