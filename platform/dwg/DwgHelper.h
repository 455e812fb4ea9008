// Runs the DWG helper program (a node script beside LibreDWG's WebAssembly
// build) on one file and collects its standard output.
//
// Where things are looked up, first match wins:
//  - node: $VRO_DWG_NODE, else `node` on $PATH;
//  - the helper folder (read-dwg.mjs with its node_modules): $VRO_DWG_HELPER,
//    else `dwg-helper/` beside the running program (where the build puts
//    it), else the source tree's platform/dwg/node (for programs built
//    elsewhere, such as the test suites).
#pragma once

#include <string>

namespace VRO::DwgModel {

struct HelperRun {
    enum class Status { Ok, Missing, Failed, TimedOut, TooLarge };
    Status status = Status::Failed;
    int exitCode = -1;
    std::string output; // standard output, complete only when status is Ok
    long peakKilobytes = 0; // the helper's peak resident memory, once it has ended
};

struct HelperLimits {
    int seconds = 120;
    int heapMegabytes = 2048;
    size_t maxOutputBytes = size_t(512) << 20;
};

std::string findNode();
std::string findHelperScript();
HelperRun runHelper(const std::string &node, const std::string &script, const std::string &drawing,
                    const HelperLimits &limits = {});

// Names of the reading library's error bits (DWG_ERROR), lowest first, ", "
// between.
std::string readErrorNames(int code);

} // namespace VRO::DwgModel
