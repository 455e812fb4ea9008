// DWG read of the seven fixture releases through the node helper, next to
// the DXF read of the same drawings: bytes per second, and the peak resident
// memory of the helper for each file.
#include "platform/dwg/DwgHelper.h"
#include "platform/dwg/dwg.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const char *const kReleases[] = {"AC1014", "AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"};

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fixtures' .qz form: a big-endian length, then a zlib stream.
std::string unpack(const std::string &packed)
{
    if (packed.size() < 4)
        return {};
    const auto *p = reinterpret_cast<const unsigned char *>(packed.data());
    uLongf size = (uLongf(p[0]) << 24) | (uLongf(p[1]) << 16) | (uLongf(p[2]) << 8) | uLongf(p[3]);
    std::string out(size, '\0');
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &size, p + 4, static_cast<uLong>(packed.size() - 4)) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

// One more helper run of the file, alone, for its own peak memory.
double helperPeakMegabytes(const std::string &path)
{
    using namespace VRO::DwgModel;
    const HelperRun run = runHelper(findNode(), findHelperScript(), path);
    return run.status == HelperRun::Status::Ok ? run.peakKilobytes / 1024.0 : -1;
}

void BM_DwgRead(benchmark::State &state)
{
    const std::string path = std::string(VRO_TEST_DATA_DIR "/dwg/sample_") + kReleases[state.range(0)] + ".dwg";
    const size_t bytes = readAll(path).size();
    state.SetLabel(kReleases[state.range(0)]);
    for (auto _ : state) {
        Dwg_Data dwg;
        const int code = dwg_read_file(path.c_str(), &dwg);
        if (code & DWG_ERR_CRITICAL) {
            state.SkipWithError("DWG read failed: is node with the helper installed (scripts/deps.sh)?");
            dwg_free(&dwg);
            break;
        }
        benchmark::DoNotOptimize(dwg.num_objects);
        dwg_free(&dwg);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["helperPeakMB"] = helperPeakMegabytes(path);
}
// Wall time: the work happens in the helper process.
BENCHMARK(BM_DwgRead)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_DxfReadSameDrawing(benchmark::State &state)
{
    const char *release = kReleases[state.range(0)];
    const std::string dxf = unpack(readAll(std::string(VRO_TEST_DATA_DIR "/dwg/sample_") + release + "_ascii.dxf.qz"));
    state.SetLabel(release);
    if (dxf.empty()) {
        state.SkipWithError("fixture missing");
        return;
    }
    for (auto _ : state) {
        Dwg_Data dwg;
        benchmark::DoNotOptimize(dxf_read_memory(dxf.data(), dxf.size(), &dwg));
        dwg_free(&dwg);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dxf.size()));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["processPeakMB"] = usage.ru_maxrss / 1024.0;
}
BENCHMARK(BM_DxfReadSameDrawing)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);

} // namespace
