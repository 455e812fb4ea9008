#pragma once

// One fuzz input through the SVG reader: the whole parse, the bytes as path
// data alone, and the copy without outside references (which has none left). What a parse stores must keep the reader's promises.
// Shared by the libFuzzer target and the corpus replay suite.

#include "exchange/svg/SvgExternalReferences.h"
#include "exchange/svg/SvgParser.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace vro_fuzz {

inline void svgFuzzOne(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const VRO::SvgParseResult r = VRO::SvgParser::parse(bytes);
    if (!r.ok && r.error.isEmpty())
        __builtin_trap();
    if (r.primitives.size() > VRO::SvgParser::kPrimitiveBudget)
        __builtin_trap();
    for (const VRO::SvgPrimitive &p : r.primitives) {
        switch (p.kind) {
        case VRO::SvgPrimitive::Rect:
            if (!(p.width > 0 && p.height > 0))
                __builtin_trap();
            break;
        case VRO::SvgPrimitive::Polyline:
        case VRO::SvgPrimitive::Path:
            if (p.points.size() < 2)
                __builtin_trap();
            break;
        case VRO::SvgPrimitive::Text:
            if (p.text.isEmpty() || !p.filterId.isEmpty() || !p.clipId.isEmpty())
                __builtin_trap();
            break;
        default:
            break;
        }
    }
    for (const VRO::SvgGradientDef &g : r.gradients) {
        if (g.stops.size() > 256)
            __builtin_trap();
    }
    for (const VRO::SvgClipDef &c : r.clips) {
        if (!c.valid || c.points.isEmpty() || c.points.size() > 4096)
            __builtin_trap();
    }
    const QByteArray contained = VRO::svgWithoutExternalReferences(bytes);
    if (!contained.isEmpty() && (VRO::svgWithoutExternalReferences(contained) != contained
                                 || contained.contains("<?xml-stylesheet") || contained.contains("<!DOCTYPE")))
        __builtin_trap();
    QList<bool> closed;
    const auto paths = VRO::SvgParser::parsePathData(QString::fromUtf8(bytes), closed, 100000);
    if (paths.size() != closed.size())
        __builtin_trap();
}

} // namespace vro_fuzz
