// Runs the import worker in process on DXF bytes: read, then the whole
// document, as the program does after its command line.
#pragma once

#include "platform/dwg/dwg.h"
#include "workers/plotsift/ImportDocument.h"

#include <string>
#include <string_view>

namespace VRO::test {

struct ImportResult {
    int readCode = 0;
    int exitCode = 0;
    std::string document;
};

inline ImportResult importDxfBytes(std::string_view bytes, bool verbose = false, const std::string &path = "drawing.dxf")
{
    ImportResult r;
    Dwg_Data dwg;
    const auto start = std::chrono::steady_clock::now();
    r.readCode = dxf_read_memory(bytes.data(), bytes.size(), &dwg);
    worker::ImportSettings settings;
    settings.path = path;
    settings.verbose = verbose;
    settings.dxf = true;
    r.exitCode = worker::writeImportDocument(dwg, r.readCode, settings, start, 0, nullptr, r.document);
    dwg_free(&dwg);
    return r;
}

} // namespace VRO::test
