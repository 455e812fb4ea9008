#pragma once

// One fuzz input through the check that holds a converted model's component
// to the converter's own form: it must answer for any bytes, and a text it
// lets through stays refused once script follows it. Shared by the libFuzzer
// target and the corpus replay suite.

#include "mesh/model/ConvertedModelCheck.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace vro_fuzz {

inline void convertedModelFuzzOne(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!VRO::convertedmodel::componentProblem(bytes).isEmpty())
        return;
    if (VRO::convertedmodel::componentProblem(bytes + "\nfunction f() { return 1 }\n").isEmpty())
        __builtin_trap();
    // The same text as the component of a stored conversion.
    if (!VRO::convertedmodel::filesProblem({{QStringLiteral("Source.qml"), bytes}}).isEmpty())
        __builtin_trap();
}

} // namespace vro_fuzz
