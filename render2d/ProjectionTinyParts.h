#pragma once

#include "render2d/Renderable2D.h"

#include <QtGlobal>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace VRO::TinyParts {

// The plan's projected art of a large rig holds far more triangles than the
// pixels its small parts cover at a whole view. Beside the whole batch the
// renderer keeps coarser forms of it, in each of which every mesh part whose
// plan box is shorter across than the form's cut (in world units) is drawn as
// that box: filled at its highest point and outlined in its ink; a record
// wholly shorter across than the cut is drawn as one box. A view draws the
// coarsest form whose boxes all stand for parts under kTinyPx pixels.

using Payload = Renderable2D::ProjectedGeometry;

// Across fewer pixels than this (its box's diagonal) a part is drawn as its box.
inline constexpr double kTinyPx = 3.0;
// Coarser forms of the batch at most.
inline constexpr int kMostForms = 4;

inline bool tiny(const Payload::Part &part, float cut)
{
    return part.span() < cut;
}

// Whether any part of `p` is drawn as its box at `cut`.
bool anyTiny(const Payload &p, float cut);

// Where all the parts of `p` (two or more) and its edges of none lie within
// `cut` across, the one box they are drawn as together: joined, at the
// highest top, in the ink and width of the widest-inked. A record a pixel
// across shows no more of its parts than that box does.
std::optional<Payload::Part> wholeIfTiny(const Payload &p, float cut);

// What the form of `p` at `cut` holds; `faces`: its faces are drawn at all.
struct Counts
{
    qsizetype faceVertices = 0;
    qsizetype faceIndices = 0;
    qsizetype segments = 0;
    // Tells apart the ways its face indices can be laid out: its runs and
    // boxes in order.
    quint32 shape = 0;
};
Counts countsAt(const Payload &p, float cut, bool faces);

// The faces of the form of `p` at `cut`, in face order: `run(first, end)`
// for each run of face indices drawn as they are (whole triangles), and
// `box(part)` for each part with faces drawn as its box (once, where the
// first of them lay, for parts drawn as one box together). `whole` is
// wholeIfTiny(p, cut), worked out once for both walks of a form.
template<typename Run, typename Box>
void walkFaces(const Payload &p, float cut, const std::optional<Payload::Part> &whole, Run run, Box box)
{
    bool wholeDrawn = false;
    const qsizetype n = p.faceIndices.size() / 3 * 3;
    qsizetype at = 0;
    for (const Payload::Part &part : p.parts) {
        if (!whole && !tiny(part, cut))
            continue;
        const qsizetype s = std::clamp<qsizetype>(qsizetype(part.faceIndexStart) / 3 * 3, at, n);
        const qsizetype e = std::clamp<qsizetype>(qsizetype(part.faceIndexEnd) / 3 * 3, s, n);
        if (s > at)
            run(at, s);
        if (e > s && !whole)
            box(part);
        else if (e > s && !wholeDrawn) {
            box(*whole);
            wholeDrawn = true;
        }
        at = e;
    }
    if (n > at)
        run(at, n);
}

// The edges of the form of `p` at `cut`: `keep(segment)` for each drawn as
// it is, in order, then `box(part)` for each part with edges drawn as its box
// (or `whole`, the one box all its parts and edges are drawn as).
template<typename Keep, typename Box>
void walkSegments(const Payload &p, float cut, const std::optional<Payload::Part> &whole, Keep keep, Box box)
{
    const qsizetype parts = p.parts.size();
    for (const Payload::Segment &s : p.segments) {
        if (!whole && !(s.part >= 0 && s.part < parts && tiny(p.parts[s.part], cut)))
            keep(s);
    }
    if (whole) {
        if (whole->width > 0.0f)
            box(*whole);
        return;
    }
    for (const Payload::Part &part : p.parts) {
        if (part.width > 0.0f && tiny(part, cut))
            box(part);
    }
}

// The cuts worth a form of their own for a batch whose records draw `uses`
// (a payload and how many records draw it), ascending: each form costs at
// most half what the next finer one does, the whole batch the first. Fills
// are drawn `fillPasses` times.
std::vector<float> chooseCuts(const std::vector<std::pair<const Payload *, qint32>> &uses, int fillPasses);

// The form a view of `pxPerUnit` pixels a world unit draws: 0 the whole
// batch, k the one of cuts[k - 1].
int formFor(const std::vector<float> &cuts, double pxPerUnit);

} // namespace VRO::TinyParts
