/*
 * Turns the export JSON into a DXF drawing. runPlotcast checks the arguments and the input,
 * creates a LibreDWG document in memory and passes it on inside an ExportDrawing, first to
 * addLayers and then to addEntities. Entities reach their writer by type name through kWriters,
 * and both steps report their counts to the same diagnostics stream. The output is committed only
 * after the DXF has been written without a critical error and its stream closed, so every failure
 * before that returns 1 with nothing committed.
 */
#include "workers/plotcast/ExportRun.h"

#include "workers/plotcast/EntityWriters.h"

#include "platform/files/OutputFile.h"
#include "platform/files/PlainFileRead.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include <stdio.h>
#include <unistd.h>

namespace VRO::worker {
namespace {

using Writer = bool (*)(ExportDrawing &, const JsonValue &);

// The program writes this file for the worker; the cap only keeps a wrong
// path (a pipe, a device) from being read without end.
constexpr std::size_t kMaxInputBytes = std::size_t(2) << 30;

struct TypeWriter {
    const char *type;
    Writer write;
};

// The match is exact and case-sensitive: "LINE" finds a writer, "line" does not. A kind without a
// row here is reported as unknown and skipped.
constexpr TypeWriter kWriters[] = {
    {"LINE", writeLine},   {"CIRCLE", writeCircle}, {"ARC", writeArc},     {"LWPOLYLINE", writeLwpolyline},
    {"ELLIPSE", writeEllipse}, {"POINT", writePoint}, {"TEXT", writeText}, {"SOLID", writeSolid},
    {"HATCH", writeHatch}, {"IMAGE", writeImage},
};

struct DocumentRelease {
    void operator()(Dwg_Data *dwg) const
    {
        dwg_free(dwg);
        delete dwg;
    }
};

// The first entry of a name decides: with "A" visible and a later "A" hidden, the layer stays on,
// yet the later entry still counts as hidden. Entries that are not objects create nothing but are
// part of the reported total.
void addLayers(ExportDrawing &drawing, const JsonValue &layers)
{
    int hidden = 0;
    for (const JsonValue &entry : layers.items()) {
        if (entry.kind() != JsonValue::Kind::Object)
            continue;
        const std::string name = stringField(entry, "name");
        const bool visible = boolField(entry, "visible", true);
        if (!visible)
            ++hidden;
        // Layer "0" is part of every drawing, so it is not added again, and its visibility is not
        // applied.
        if (name.empty() || name == "0" || drawing.createdLayers.count(name))
            continue;
        Dwg_Object_LAYER *layer = dwg_add_LAYER(drawing.document, name.c_str());
        // Recorded even when dwg_add_LAYER returned null, so a repeated name is not tried twice.
        drawing.createdLayers.insert(name);
        if (layer && !visible)
            layer->off = true;
    }
    std::fprintf(drawing.diagnostics, "plotcast: %zu layers (%d hidden)\n", layers.items().size(), hidden);
}

// Each item counts exactly once, as exported or skipped, so the two numbers add up to the array's
// size. A bad item never stops the run.
void addEntities(ExportDrawing &drawing, const JsonValue &entities)
{
    int exported = 0, skipped = 0;
    for (const JsonValue &record : entities.items()) {
        if (record.kind() != JsonValue::Kind::Object) {
            ++skipped;
            continue;
        }
        const std::string type = stringField(record, "type");
        Writer write = nullptr;
        for (const TypeWriter &w : kWriters)
            if (type == w.type)
                write = w.write;
        if (!write) {
            // The type is outside data: it goes out as it came, which is safe
            // for a diagnostic line only because nothing parses stderr.
            std::fprintf(drawing.diagnostics, "plotcast: unknown entity type '%s' \u2014 skipping\n", type.c_str());
            ++skipped;
            continue;
        }
        if (write(drawing, record))
            ++exported;
        else
            ++skipped;
    }
    std::fprintf(drawing.diagnostics, "plotcast: %d entities exported, %d skipped\n", exported, skipped);
}

} // namespace

int runPlotcast(int argc, char **argv, std::FILE *diagnostics)
{
    // The program's own name counts, so two paths make three.
    if (argc != 3) {
        std::fprintf(diagnostics, "Usage: plotcast <input.json> <output.dxf>\n");
        return 1;
    }
    const char *inputPath = argv[1];
    const char *outputPath = argv[2];

    std::string input;
    if (Files::readPlainFile(inputPath, kMaxInputBytes, input) != Files::PlainRead::Ok) {
        std::fprintf(diagnostics, "plotcast: cannot open JSON file '%s'\n", inputPath);
        return 1;
    }
    JsonValue root;
    if (!parseJsonDocument(input, root) || root.kind() != JsonValue::Kind::Object) {
        std::fprintf(diagnostics, "plotcast: failed to parse JSON in '%s'\n", inputPath);
        return 1;
    }
    // This array is required, while "layers" may be absent or of another kind. An empty array
    // passes and gives a drawing without entities.
    const JsonValue *entities = member(root, "entities");
    if (!entities || entities->kind() != JsonValue::Kind::Array) {
        std::fprintf(diagnostics, "plotcast: JSON has no 'entities' array\n");
        return 1;
    }

    std::unique_ptr<Dwg_Data, DocumentRelease> document(dwg_new_Document(R_2004, 0, 0));
    if (!document) {
        std::fprintf(diagnostics, "plotcast: dwg_new_Document failed\n");
        return 1;
    }
    Dwg_Object *modelSpace = dwg_model_space_object(document.get());
    if (!modelSpace) {
        std::fprintf(diagnostics, "plotcast: dwg_model_space_object returned NULL\n");
        return 1;
    }

    // Borrows the document and its model space; the unique_ptr stays the owner, so these pointers
    // end with the reset below.
    ExportDrawing drawing;
    drawing.document = document.get();
    drawing.modelSpace = modelSpace->tio.object->tio.BLOCK_HEADER;
    drawing.diagnostics = diagnostics;

    // Layers go first, so that createdLayers already holds their names when the entity writers
    // run.
    if (const JsonValue *layers = member(root, "layers"); layers && layers->kind() == JsonValue::Kind::Array)
        addLayers(drawing, *layers);
    addEntities(drawing, *entities);

    Bit_Chain chain;
    chain.version = document->header.version;
    chain.from_version = document->header.from_version;
    chain.opts = static_cast<unsigned char>(document->opts);
    // The drawing goes into a file beside the output that replaces it once
    // written whole; a device or FIFO named as output is refused.
    files::OutputFile output(outputPath);
    // fclose closes the descriptor its stream was given. The stream gets a duplicate, so output
    // keeps its own handle for commit.
    const int handle = output.open() ? ::dup(output.handle()) : -1;
    std::FILE *out = handle >= 0 ? ::fdopen(handle, "wb") : nullptr;
    if (!out) {
        // Without a stream nothing else owns the duplicate, so it is closed here.
        if (handle >= 0)
            ::close(handle);
        // The first line is the one callers match; the reason follows on its own.
        std::fprintf(diagnostics, "plotcast: cannot open output '%s' for writing\nplotcast: %s\n", outputPath,
                     output.error().empty() ? std::strerror(errno) : output.error().c_str());
        return 1;
    }
    chain.fh = out;
    const int code = dwg_write_dxf(&chain, document.get());
    // A failed close loses buffered text: as bad as a failed write.
    const bool closed = std::fclose(out) == 0;
    chain.fh = nullptr;
    document.reset();
    // Codes from 128 up are critical; 64, for example, goes on to commit and is only reported as a
    // warning. When just the close failed, the message carries the I/O error code instead of the
    // writer's.
    if (code >= 128 || !closed) {
        std::fprintf(diagnostics, "plotcast: dwg_write_dxf critical error %d writing '%s'\n",
                     code >= 128 ? code : static_cast<int>(DWG_ERR_IOERROR), outputPath);
        return 1;
    }
    if (!output.commit()) {
        std::fprintf(diagnostics, "plotcast: %s\n", output.error().c_str());
        return 1;
    }
    if (code > 0) {
        std::fprintf(diagnostics, "plotcast: dwg_write_dxf non-critical warning code %d\n", code);
        return 0;
    }
    return 0;
}

} // namespace VRO::worker
