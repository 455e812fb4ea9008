/*
 * Decides which parts of projected art are small enough to be drawn as boxes and what that saves.
 * chooseCuts weighs a batch's payloads and returns ascending cuts, and formFor turns a view's
 * scale into an index into them. For one payload and one cut, wholeIfTiny settles whether a single
 * box stands for everything, and countsAt passes that answer to the header's two walks to size the
 * form. The functions keep no state.
 */
#include "render2d/ProjectionTinyParts.h"

#include <algorithm>
#include <cmath>

namespace VRO::TinyParts {

bool anyTiny(const Payload &p, float cut)
{
    return cut > 0.0f
        && std::any_of(p.parts.cbegin(), p.parts.cend(), [cut](const Payload::Part &part) { return tiny(part, cut); });
}

namespace {

// The parts' boxes and the edges of none joined.
Payload::Part joined(const Payload &p)
{
    // Needs at least one part; both callers check for two or more. The copy keeps the first part's
    // face index range, so only the box, top, ink and width speak for the whole.
    Payload::Part whole = p.parts.front();
    auto take = [&whole](float x0, float y0, float x1, float y1, float top, float width, const QColor &ink) {
        whole.x0 = std::min(whole.x0, x0);
        whole.y0 = std::min(whole.y0, y0);
        whole.x1 = std::max(whole.x1, x1);
        whole.y1 = std::max(whole.y1, y1);
        whole.top = std::max(whole.top, top);
        // On equal widths the first one met keeps its ink, parts before loose edges.
        if (width > whole.width) {
            whole.width = width;
            whole.ink = ink;
        }
    };
    for (const Payload::Part &part : p.parts)
        take(part.x0, part.y0, part.x1, part.y1, part.top, part.width, part.ink);
    for (const Payload::Segment &s : p.segments) {
        // Edges that belong to a part are skipped, since that part's box is taken to stand for
        // them.
        if (s.part < 0 || s.part >= p.parts.size())
            take(std::min(s.x0, s.x1), std::min(s.y0, s.y1), std::max(s.x0, s.x1), std::max(s.y0, s.y1),
                 std::max(s.z0, s.z1), s.width, s.color);
    }
    return whole;
}

} // namespace

std::optional<Payload::Part> wholeIfTiny(const Payload &p, float cut)
{
    // A part too large alone makes the whole too large: the edges are read
    // only where every part is tiny.
    if (p.parts.size() < 2 || !(cut > 0.0f)
        || !std::all_of(p.parts.cbegin(), p.parts.cend(), [cut](const Payload::Part &part) { return tiny(part, cut); }))
        return std::nullopt;
    const Payload::Part whole = joined(p);
    // Tiny parts can still lie far apart: two parts 1 across and 10 units from each other pass the
    // test above at a cut of 2, but their joined box does not.
    if (!tiny(whole, cut))
        return std::nullopt;
    return whole;
}

Counts countsAt(const Payload &p, float cut, bool faces)
{
    Counts c;
    // With nothing drawn as a box the payload's own sizes hold, and shape stays 0.
    if (!anyTiny(p, cut)) {
        if (faces) {
            c.faceVertices = p.faceVertices.size();
            c.faceIndices = p.faceIndices.size();
        }
        c.segments = p.segments.size();
        return c;
    }
    const std::optional<Payload::Part> whole = wholeIfTiny(p, cut);
    if (faces) {
        walkFaces(
            p, cut, whole,
            [&c](qsizetype first, qsizetype end) {
                // A run counts one vertex for each index, so a vertex shared by several triangles
                // counts once per use.
                c.faceVertices += end - first;
                c.faceIndices += end - first;
                // Mixing in each run's length in turn makes the value depend on order as well as
                // on totals; boxes mix in a high bit instead.
                c.shape = (c.shape ^ quint32(end - first)) * 16777619u;
            },
            [&c](const Payload::Part &) {
                // A box is four corners and two triangles; its outline below is four edges.
                c.faceVertices += 4;
                c.faceIndices += 6;
                c.shape = (c.shape ^ 0x80000000u) * 16777619u;
            });
    }
    walkSegments(
        p, cut, whole, [&c](const Payload::Segment &) { ++c.segments; }, [&c](const Payload::Part &) { c.segments += 4; });
    return c;
}

std::vector<float> chooseCuts(const std::vector<std::pair<const Payload *, qint32>> &uses, int fillPasses)
{
    // What drawing each part as its box saves, in triangles.
    struct Gain
    {
        float span;
        double saved;
    };
    std::vector<Gain> gains;
    double whole = 0.0;
    std::vector<qint32> edgesOf;
    for (const auto &[p, n] : uses) {
        if (!p || n <= 0)
            continue;
        // Cost is counted in triangles over all n records: faces once per fill pass, and two for
        // each edge.
        whole += double(n) * (double(p->faceIndices.size() / 3) * fillPasses + 2.0 * double(p->segments.size()));
        edgesOf.assign(size_t(p->parts.size()), 0);
        for (const Payload::Segment &s : p->segments) {
            if (s.part >= 0 && s.part < p->parts.size())
                ++edgesOf[size_t(s.part)];
        }
        // What its parts cost once each is drawn as its box or as it is,
        // whichever is less: what drawing them as one box saves beyond.
        double boxed = 0.0;
        bool boxedFaces = false;
        for (qsizetype i = 0; i < p->parts.size(); ++i) {
            const Payload::Part &part = p->parts[i];
            const double faceTriangles = double(std::max(0, part.faceIndexEnd - part.faceIndexStart) / 3);
            const double full = faceTriangles * fillPasses + 2.0 * edgesOf[size_t(i)];
            // With 12 face triangles, 10 edges and 2 fill passes, full is 24 + 20 = 44 and an
            // inked box is 4 + 8 = 12, so each record saves 32.
            const double box = (faceTriangles > 0 ? 2.0 * fillPasses : 0.0) + (part.width > 0.0f ? 8.0 : 0.0);
            const float span = part.span();
            // A NaN span would upset the sort, and an infinite one would never fall below a cut,
            // so the loop over the gains could not move past it.
            if (full > box && std::isfinite(span))
                gains.push_back({span, double(n) * (full - box)});
            boxed += std::min(full, box);
            boxedFaces = boxedFaces || faceTriangles > 0;
        }
        if (p->parts.size() >= 2) {
            for (const Payload::Segment &s : p->segments)
                boxed += s.part >= 0 && s.part < p->parts.size() ? 0.0 : 2.0;
            const Payload::Part whole = joined(*p);
            const double one = (boxedFaces ? 2.0 * fillPasses : 0.0) + (whole.width > 0.0f ? 8.0 : 0.0);
            // The joined box is at least as wide as each part's, so this gain never comes in at a
            // lower cut than the parts' own and counts only what is saved beyond them.
            if (boxed > one && std::isfinite(whole.span()))
                gains.push_back({whole.span(), double(n) * (boxed - one)});
        }
    }
    std::sort(gains.begin(), gains.end(), [](const Gain &a, const Gain &b) { return a.span < b.span; });
    std::vector<float> cuts;
    double cost = whole, last = whole;
    for (size_t i = 0; i < gains.size() && int(cuts.size()) < kMostForms;) {
        // Every part up to the next power of two goes in at once.
        const float span = gains[i].span;
        // The power lies strictly above the span because tiny() is a strict test: spans 5 and 7
        // give 8, while 8 gives 16. This also means the inner loop takes at least one gain each
        // time.
        const float cut = float(std::exp2(span > 0.0f ? std::floor(std::log2(double(span))) + 1.0 : -10.0));
        while (i < gains.size() && gains[i].span < cut)
            cost -= gains[i++].saved;
        // A cut that saves too little is passed over, but its saving stays in the cost. From 1000,
        // a cost of 600 adds no form, 450 does, and the next must reach 225.
        if (cost <= last / 2.0) {
            cuts.push_back(cut);
            last = cost;
        }
    }
    return cuts;
}

int formFor(const std::vector<float> &cuts, double pxPerUnit)
{
    if (cuts.empty() || !(pxPerUnit > 0.0) || !std::isfinite(pxPerUnit))
        return 0;
    const double most = kTinyPx / pxPerUnit;
    int k = 0;
    // Relies on ascending cuts. At 0.5 pixels a unit, most is 6, so cuts of 2 and 8 give form 1.
    while (k < int(cuts.size()) && double(cuts[size_t(k)]) <= most)
        ++k;
    return k;
}

} // namespace VRO::TinyParts
