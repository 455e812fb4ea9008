#pragma once
// A fixture type as a user's own GDTF file, built in memory.
#include "exchange/zip/Crc32.h"
#include "exchange/zip/ZipWriter.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

// An archive holding `description` as its description.xml, stored.
inline QByteArray gdtfArchive(const QByteArray &description)
{
    vro_zip::Writer writer;
    writer.add("description.xml", 0, reinterpret_cast<const std::uint8_t *>(description.constData()),
               std::uint64_t(description.size()),
               vro_zip::crc32(description.constData(), std::uint64_t(description.size())),
               std::uint32_t(description.size()));
    std::vector<std::uint8_t> out;
    writer.finish(out);
    return QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size()));
}
