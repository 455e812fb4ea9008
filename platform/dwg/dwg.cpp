#include "platform/dwg/dwg.h"

#include "platform/dwg/DrawingFile.h"
#include "platform/dwg/DwgHelper.h"
#include "platform/dwg/DwgStorage.h"
#include "platform/dwg/ModelJson.h"
#include "platform/dwg/ModelToDxf.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

// Lineweights in hundredths of a millimetre, by index.
constexpr int16_t kLineweights[24] = {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50,
                                      53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};

using VRO::DwgModel::equalsIgnoringAsciiCase;
using VRO::DwgModel::versionFromRelease;

// Internal errors alone are not critical; a helper that gave no model is.
constexpr int kHelperFailed = DWG_ERR_INTERNALERROR | DWG_ERR_INVALIDDWG;
// What is missing, in the words of someone who only runs the program.
const char *const kNodeMissing = "DWG drawings are read with Node.js, which is not installed on this computer. "
                                 "Install Node.js, or save the drawing as DXF and import that.";
const char *const kHelperMissing = "The DWG reader that comes with Tarnwick is missing from its folder. "
                                   "Reinstall Tarnwick, or save the drawing as DXF and import that.";
const char *const kNoEntitiesRead = "Failed to read DWG: the drawing holds entities, but none of them could be read";

// Entities other than the markers every block has, empty or not.
bool holdsEntities(const Dwg_Data &dwg)
{
    for (uint32_t i = 0; i < dwg.num_objects; ++i) {
        const Dwg_Object &o = dwg.object[i];
        if (o.supertype == DWG_SUPERTYPE_ENTITY && o.fixedtype != DWG_TYPE_BLOCK && o.fixedtype != DWG_TYPE_ENDBLK &&
            o.fixedtype != DWG_TYPE_SEQEND)
            return true;
    }
    return false;
}

// Table records and entities in the helper's model. A drawing has a layer and
// the model-space block even when it is empty, so a model with none of either
// is a read that found no drawing.
double modelRecords(const VRO::DwgModel::Value &document)
{
    double records = document["entityObjects"].number(0);
    for (const auto &[name, table] : document["model"]["tables"].members())
        records += double(table["entries"].items().size());
    return records;
}

} // namespace

int dwg_read_file(const char *path, Dwg_Data *dwg)
{
    const uint32_t opts = dwg->opts;
    dwg_free(dwg);
    dwg->opts = opts;
    dwg->storage = new Dwg_Storage;
    // The helper reads the file itself: it is given only a plain file.
    if (const auto status = VRO::Files::checkPlainFile(path, VRO::DwgModel::kMaxDrawingBytes);
        status != VRO::Files::PlainRead::Ok) {
        dwg->error_detail = VRO::DwgModel::drawingFileProblem(status);
        return VRO::DwgModel::drawingFileErrorCode(status);
    }

    using namespace VRO::DwgModel;
    const std::string node = findNode();
    const std::string script = findHelperScript();
    if (node.empty() || script.empty()) {
        dwg->error_detail = node.empty() ? kNodeMissing : kHelperMissing;
        return DWG_ERR_IOERROR;
    }
    const HelperRun run = runHelper(node, script, path);
    if (run.status == HelperRun::Status::Missing) {
        // node was found but could not be started.
        dwg->error_detail = kNodeMissing;
        return DWG_ERR_IOERROR;
    }
    if (run.status == HelperRun::Status::TimedOut) {
        dwg->error_detail = "Failed to read DWG: the DWG helper took too long";
        return kHelperFailed;
    }
    if (run.status != HelperRun::Status::Ok) {
        dwg->error_detail = "Failed to read DWG: the DWG helper's output is too large";
        return DWG_ERR_OUTOFMEM | DWG_ERR_INVALIDDWG;
    }
    Value document;
    std::string parseError;
    if (!parse(run.output, document, parseError) || !document.isObject()) {
        // Node itself failed (out of heap, a trap in the WebAssembly).
        dwg->error_detail = "Failed to read DWG: the DWG helper stopped without a result";
        return kHelperFailed;
    }
    const double code = document["error"].number(-1);
    const int libraryCode = code >= 0 && code <= 0xFFFF ? static_cast<int>(code) : -1;
    if (libraryCode < 0) {
        dwg->error_detail = "Failed to read DWG: the DWG helper stopped without a result";
        return kHelperFailed;
    }
    if (libraryCode & DWG_ERR_CRITICAL || run.exitCode != 0 || !document["model"].isObject())
        return libraryCode & DWG_ERR_CRITICAL ? libraryCode : (libraryCode | DWG_ERR_INVALIDDWG);
    const DWG_VERSION_TYPE release = versionFromRelease(releaseName(document));
    if (release == R_INVALID)
        return libraryCode | DWG_ERR_INVALIDDWG;
    const double entityObjects = document["entityObjects"].number(0);
    if (modelRecords(document) < 1) {
        // A file cut short can leave the library nothing but its warnings;
        // that is no empty drawing.
        const std::string reason = readErrorNames(libraryCode);
        dwg->error_detail = dwg->storage->copyString(
            "Failed to read DWG: the reading library found no layers, blocks or entities in it (" +
            (reason.empty() ? std::string("no reason given") : reason) + "); the file may be damaged or cut short");
        return libraryCode | DWG_ERR_INVALIDDWG;
    }
    const std::string dxf = toDxf(document);
    // Release the document before the model is built: both are as large as the drawing.
    document = Value();
    int result = dxf_read_memory(dxf.data(), dxf.size(), dwg);
    dwg->opts = opts;
    dwg->header.version = release;
    dwg->header.from_version = release;
    if (entityObjects >= 1 && !(result & DWG_ERR_CRITICAL) && !holdsEntities(*dwg)) {
        dwg->error_detail = kNoEntitiesRead;
        return result | libraryCode | DWG_ERR_INVALIDDWG;
    }
    return result | libraryCode;
}

void dwg_free(Dwg_Data *dwg)
{
    if (!dwg)
        return;
    delete dwg->storage;
    *dwg = Dwg_Data();
}

Dwg_Object *dwg_resolve_handle(const Dwg_Data *dwg, uint64_t absref)
{
    if (!dwg || !dwg->storage || absref == 0)
        return nullptr;
    const auto it = dwg->storage->byHandle.find(absref);
    if (it == dwg->storage->byHandle.end() || it->second >= dwg->num_objects)
        return nullptr;
    return &dwg->object[it->second];
}

Dwg_Object_Ref *dwg_model_space_ref(Dwg_Data *dwg)
{
    if (!dwg || !dwg->storage)
        return nullptr;
    for (uint32_t i = 0; i < dwg->num_objects; ++i) {
        Dwg_Object &obj = dwg->object[i];
        if (obj.fixedtype != DWG_TYPE_BLOCK_HEADER || !obj.tio.object || !obj.tio.object->tio.BLOCK_HEADER)
            continue;
        const char *name = obj.tio.object->tio.BLOCK_HEADER->name;
        if (name && equalsIgnoringAsciiCase(name, "*Model_Space")) {
            Dwg_Object_Ref &ref = dwg->storage->modelSpaceRef;
            ref.obj = &obj;
            ref.handleref = obj.handle;
            ref.absolute_ref = obj.handle.value;
            return &ref;
        }
    }
    return nullptr;
}

int16_t dxf_cvt_lweight(uint8_t index)
{
    if (index < 24)
        return kLineweights[index];
    switch (index) {
    case 29: return -1;
    case 30: return -2;
    case 31: return -3;
    default: return 0;
    }
}

uint8_t dxf_revcvt_lweight(int16_t lw)
{
    switch (lw) {
    case -1: return 29;
    case -2: return 30;
    case -3: return 31;
    default: break;
    }
    if (lw < 0)
        return 31;
    uint8_t best = 0;
    for (uint8_t i = 1; i < 24; ++i)
        if (std::abs(kLineweights[i] - lw) < std::abs(kLineweights[best] - lw))
            best = i;
    return best;
}
