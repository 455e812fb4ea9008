#pragma once

#include "scene/data/document/UniqueId.h"
#include "view3d/BakedArrays.h"

#include <QByteArray>
#include <QRgb>
#include <QVector3D>

#include <utility>
#include <vector>

namespace VRO {

// One shaded placement of a part mesh turned as its group turns it: the
// assembly it belongs to (a fixture), where it is shifted to in baked
// space, its colour and its placed box.
struct ShadedPlacement
{
    UniqueId cluster = UniqueId::createNull();
    QVector3D shift;
    QRgb fill = 0;
    v3d_detail::Bounds3 bounds;
};

// A way the assemblies of a shaded group lay the part out, drawn as one
// instanced model: its copies (offset from the assembly's anchor, colour)
// made into one mesh, and an instance table row per assembly laid so. The
// placements of assemblies laid out in too many ways are drawn one
// instance each: then `parts` is empty, and the rows carry their colours.
struct ShadedLayout
{
    // What tells this layout from another: its parts' offsets and colours.
    QByteArray signature;
    std::vector<std::pair<QVector3D, QRgb>> parts;
    // Rows as Qt Quick 3D reads them, `count` of them.
    QByteArray table;
    int count = 0;
    // Where its rows draw, in baked space.
    v3d_detail::Bounds3 bounds;

    bool lone() const { return parts.empty(); }
};

// The placements' layouts: one for each way an assembly places the part
// (offsets rounded to a sixty-fourth of a scene unit), the most used first,
// at most `layoutsMax` of them; the placements of the others in one lone
// layout last. A renderer draws an instance at a cost of its own, so a rig
// of small parts drawn a part an instance drew slower than baked.
std::vector<ShadedLayout> layShadedParts(const std::vector<ShadedPlacement> &placements, int layoutsMax);

// The mesh a layout draws: `part`, white, once for each of its copies,
// shifted and tinted; `part` itself for a lone layout.
v3d_detail::Accum laidPartFills(const v3d_detail::Accum &part, const ShadedLayout &layout);

} // namespace VRO
