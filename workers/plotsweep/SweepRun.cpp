/*
 * Reads every DWG drawing in one folder, counts its layers, named blocks and entities, and writes
 * a Markdown report of the results. The run selects and sorts the drawings, summarizes them one at
 * a time while printing progress, then builds the report from the summaries, saves it and prints
 * it. Each drawing is freed before the next is read, so only the summaries stay in memory. A
 * drawing that cannot be read becomes a row marked as failed and does not stop the run.
 */
#include "workers/plotsweep/SweepRun.h"

#include "platform/dwg/dwg.h"
#include "platform/files/OutputFile.h"
#include "workers/common/DrawingText.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace VRO::worker {
namespace {

namespace fs = std::filesystem;

// The error bits after which a drawing holds nothing usable.
constexpr int kCriticalBits = 0x3f80;
constexpr uint32_t kReadOptions = 0x10;

// The values index DrawingSummary::entities, and the report prints that array in order under fixed
// headings. A new or moved counter needs the same change in the array's size and in both heading
// lines of reportText.
enum Counter { Lines, Circles, Arcs, Polylines, Inserts, Texts, Hatches, Splines, Other };

// Any kind not listed counts as Other, including the vertices and sequence ends of old-style
// polylines. A 2D polyline with 4 vertices and a SEQEND adds 1 to Polylines and 5 to Other.
Counter counterOf(uint32_t type)
{
    switch (type) {
    case DWG_TYPE_LINE: return Lines;
    case DWG_TYPE_CIRCLE: return Circles;
    case DWG_TYPE_ARC: return Arcs;
    case DWG_TYPE_POLYLINE_2D:
    case DWG_TYPE_POLYLINE_3D:
    case DWG_TYPE_LWPOLYLINE: return Polylines;
    case DWG_TYPE_INSERT:
    case DWG_TYPE_MINSERT: return Inserts;
    case DWG_TYPE_TEXT:
    case DWG_TYPE_MTEXT: return Texts;
    case DWG_TYPE_HATCH: return Hatches;
    case DWG_TYPE_SPLINE: return Splines;
    default: return Other;
    }
}

std::string utf8Name(const fs::path &path)
{
    return checkedUtf8(path.filename().c_str());
}

// Written by length and not as a format string, so a percent sign in a file name is printed as it
// is.
void print(std::FILE *out, const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), out);
}

// "OK*" marks a drawing that was read with errors outside the critical bits; the star refers to
// the notes below the table.
const char *statusOf(const DrawingSummary &s)
{
    if (!s.readOk)
        return "FAIL";
    return s.errorText.empty() ? "OK" : "OK*";
}

// The report replaces the file only once written whole, and never lands on a
// FIFO, a device or a folder planted under its name, links followed.
bool writeReport(const fs::path &path, const std::string &report)
{
    files::OutputFile output(path.string());
    if (!output.open())
        return false;
    size_t done = 0;
    while (done < report.size()) {
        const ssize_t n = ::write(output.handle(), report.data() + done, report.size() - done);
        // A signal can interrupt the write before any byte is taken; nothing is lost then, so it
        // is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, since going on without progress could loop forever.
        // Returning here skips commit.
        if (n <= 0)
            return false;
        // write may take fewer bytes than asked, so the next round goes on from where this one
        // ended.
        done += size_t(n);
    }
    return output.commit();
}

} // namespace

int64_t DrawingSummary::totalEntities() const
{
    // The sum is 64 bits wide, so adding several large 32-bit counters cannot overflow it.
    int64_t total = 0;
    for (int32_t n : entities)
        total += n;
    return total;
}

// Looks at the name alone, so a folder called "a.dwg" passes as well. "PLAN.DWG" passes, while
// "plan.dwg.bak" and a file named just ".dwg" do not. Only ASCII letters are lowered, which keeps
// the result independent of the locale.
bool isDrawingFileName(const fs::path &name)
{
    std::string extension = name.filename().extension().string();
    for (char &c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension == ".dwg";
}

std::vector<fs::path> selectDrawings(const fs::path &folder, std::error_code &error)
{
    std::vector<fs::path> drawings;
    fs::directory_iterator it(folder, error);
    // After a failed increment the iterator equals the end, so only `error` tells a broken listing
    // from a finished one.
    for (; !error && it != fs::directory_iterator(); it.increment(error))
        if (isDrawingFileName(it->path()))
            drawings.push_back(it->path());
    // A partly read folder gives no drawings at all, so the caller never mistakes it for a full
    // list.
    if (error)
        drawings.clear();
    // Directory order is unspecified; sorting keeps the report's rows in the same order from run
    // to run.
    std::sort(drawings.begin(), drawings.end());
    return drawings;
}

// Adds to the summary's counters without resetting them, so it must get a fresh summary.
void countObjects(const Dwg_Data &drawing, DrawingSummary &summary)
{
    for (uint32_t i = 0; i < drawing.num_objects; ++i) {
        const Dwg_Object &object = drawing.object[i];
        if (object.type == DWG_TYPE_LAYER) {
            ++summary.layers;
        } else if (object.type == DWG_TYPE_BLOCK_HEADER) {
            const Dwg_Object_BLOCK_HEADER *block =
                object.tio.object ? object.tio.object->tio.BLOCK_HEADER : nullptr;
            // Model space, paper spaces and anonymous blocks start with "*".
            if (block && block->name && block->name[0] && block->name[0] != '*')
                ++summary.blockDefs;
        }
        if (object.supertype == DWG_SUPERTYPE_ENTITY)
            ++summary.entities[counterOf(object.type)];
    }
}

DrawingSummary summarizeDrawing(const fs::path &path, std::FILE *out)
{
    DrawingSummary summary;
    summary.fileName = utf8Name(path);
    print(out, "Processing: " + summary.fileName + " ... ");
    // Flushed before the read, so the name of the drawing in work is visible even if reading is
    // slow or ends the process.
    std::fflush(out);

    std::error_code error;
    const uintmax_t bytes = fs::file_size(path, error);
    // Stands if the file size cannot be had: the read is skipped, and the drawing is still
    // reported with an error.
    int code = DWG_ERR_IOERROR;
    if (!error) {
        // A folder or a file that cannot be sized is a failed read, not the end of the run.
        summary.sizeKb = bytes / 1024;
        Dwg_Data drawing;
        drawing.opts = kReadOptions;
        code = dwg_read_file(path.c_str(), &drawing);
        summary.version = versionLabel(drawing.header.version);
        // The mask covers bits 7 to 13. A code of 0x40 leaves the drawing readable and gives
        // "OK*", while 0x80 makes it a failure.
        summary.readOk = (code & kCriticalBits) == 0;
        if (summary.readOk)
            countObjects(drawing, summary);
        // Runs after failed reads too. Whatever the summary needs must be taken from the drawing
        // before this.
        dwg_free(&drawing);
    }
    if (code != 0)
        summary.errorText = readErrorNames(code);

    const std::string total = std::to_string(summary.totalEntities());
    if (code == 0)
        print(out, "OK (" + total + " entities)\n");
    else if (summary.readOk)
        print(out, "OK* (" + total + " entities, " + summary.errorText + ")\n");
    else
        print(out, "FAILED (" + summary.errorText + ")\n");
    std::fflush(out);
    return summary;
}

std::string reportText(const std::vector<DrawingSummary> &summaries)
{
    std::string text = "# DWG Batch Conversion Report\n\n";
    text += "| File | Version | Size (KB) | Status | Layers | Block Defs"
            " | Total Ents | Lines | Circles | Arcs | Polylines"
            " | Inserts | Texts | Hatches | Splines | Other |\n";
    text += "|------|---------|----------:|--------|-------:|----------:"
            "|-----------:|------:|--------:|-----:|----------:"
            "|--------:|------:|--------:|--------:|------:|\n";
    int converted = 0;
    for (const DrawingSummary &s : summaries) {
        // Adds 1 or 0, so "OK*" drawings count as converted: 5 drawings with 1 failure give 4
        // converted and 1 failed.
        converted += s.readOk;
        text += "| " + s.fileName + " | " + s.version + " | " + std::to_string(s.sizeKb) + " | " + statusOf(s) + " | "
                + std::to_string(s.layers) + " | " + std::to_string(s.blockDefs) + " | "
                + std::to_string(s.totalEntities());
        for (int32_t n : s.entities)
            text += " | " + std::to_string(n);
        text += " |\n";
    }
    text += "\n**Converted:** " + std::to_string(converted) + "  |  **Failed:** "
            + std::to_string(summaries.size() - converted) + "\n";
    for (const DrawingSummary &s : summaries)
        if (!s.errorText.empty())
            text += "\n> \\* " + s.fileName + ": " + s.errorText + "\n";
    return text;
}

// Quotes and backslashes inside the path get a backslash in front, so the closing quote stays
// unambiguous.
std::string quotedPath(const fs::path &path)
{
    std::string quoted = "\"";
    for (const char c : checkedUtf8(path.c_str())) {
        if (c == '"' || c == '\\')
            quoted.push_back('\\');
        quoted.push_back(c);
    }
    return quoted + "\"";
}

// Takes the input folder and then the output folder from the arguments, with defaults under
// `defaultRoot`. It returns 1 when either folder cannot be used; drawings that fail to read do not
// change the status.
int runPlotsweep(int argc, char **argv, std::FILE *out, std::FILE *err, const std::string &defaultRoot)
{
    const fs::path root(defaultRoot);
    const fs::path input = argc > 1 ? fs::path(argv[1]) : root / "tests/importing/dwg";
    const fs::path output = argc > 2 ? fs::path(argv[2]) : root / "tests/importing/dxf-exports";
    const fs::path reportPath = output / "conversion_report.md";

    std::error_code error;
    fs::create_directories(output, error);
    if (error || !fs::is_directory(output)) {
        print(err, "Could not create output directory: " + quotedPath(output) + "\n");
        return 1;
    }
    const std::vector<fs::path> drawings = selectDrawings(input, error);
    if (error) {
        // A report of no drawings would read as an empty folder.
        print(err, "Could not read input directory: " + quotedPath(input) + "\n");
        return 1;
    }

    std::vector<DrawingSummary> summaries;
    summaries.reserve(drawings.size());
    for (const fs::path &drawing : drawings)
        summaries.push_back(summarizeDrawing(drawing, out));

    const std::string report = reportText(summaries);
    if (writeReport(reportPath, report))
        print(out, "\nReport written to: " + quotedPath(reportPath) + "\n");
    else
        print(err, "Could not write report file.\n");
    // Printed even if the file could not be written, so the results of a long run are not lost.
    print(out, "\n" + report);
    std::fflush(out);
    return 0;
}

} // namespace VRO::worker
