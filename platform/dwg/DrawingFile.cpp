/*
 * Turns the outcome of a plain-file read into the message and the error bits that a drawing reader
 * reports.
 */
#include "platform/dwg/DrawingFile.h"

#include "platform/dwg/dwg.h"

#include <array>
#include <string>

namespace VRO::DwgModel {

const char *drawingFileProblem(Files::PlainRead status)
{
    using Files::PlainRead;
    // A missing or shut file keeps the reader's own words.
    if (status == PlainRead::Ok || status == PlainRead::Missing || status == PlainRead::CannotOpen)
        return nullptr;
    // Built once and kept for the program's life, so the returned pointers stay valid. The size
    // limit is shown in whole megabytes: 512 << 20 bytes, shifted back by 20, reads as 512 MB.
    static const std::array<std::string, size_t(PlainRead::OutOfMemory) + 1> problems = [] {
        std::array<std::string, size_t(PlainRead::OutOfMemory) + 1> texts;
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i] = std::string("Failed to read the drawing: ") + Files::plainReadReason(PlainRead(i));
        texts[size_t(PlainRead::TooLarge)] =
            "Failed to read the drawing: it is larger than " + std::to_string(kMaxDrawingBytes >> 20) + " MB";
        return texts;
    }();
    return problems.at(size_t(status)).c_str();
}

int drawingFileErrorCode(Files::PlainRead status)
{
    return status == Files::PlainRead::OutOfMemory ? DWG_ERR_OUTOFMEM : DWG_ERR_IOERROR;
}

} // namespace VRO::DwgModel
