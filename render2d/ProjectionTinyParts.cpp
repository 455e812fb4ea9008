#include "render2d/ProjectionTinyParts.h"

#include <cmath>

namespace VRO::TinyParts {

bool anyTiny(const Payload &p, float cut)
{
    return cut > 0.0f
        && std::any_of(p.parts.cbegin(), p.parts.cend(), [cut](const Payload::Part &part) { return tiny(part, cut); });
}

Counts countsAt(const Payload &p, float cut, bool faces)
{
    Counts c;
    if (!anyTiny(p, cut)) {
        if (faces) {
            c.faceVertices = p.faceVertices.size();
            c.faceIndices = p.faceIndices.size();
        }
        c.segments = p.segments.size();
        return c;
    }
    if (faces) {
        walkFaces(
            p, cut,
            [&c](qsizetype first, qsizetype end) {
                c.faceVertices += end - first;
                c.faceIndices += end - first;
                c.shape = (c.shape ^ quint32(end - first)) * 16777619u;
            },
            [&c](const Payload::Part &) {
                c.faceVertices += 4;
                c.faceIndices += 6;
                c.shape = (c.shape ^ 0x80000000u) * 16777619u;
            });
    }
    walkSegments(
        p, cut, [&c](const Payload::Segment &) { ++c.segments; }, [&c](const Payload::Part &) { c.segments += 4; });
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
        whole += double(n) * (double(p->faceIndices.size() / 3) * fillPasses + 2.0 * double(p->segments.size()));
        edgesOf.assign(size_t(p->parts.size()), 0);
        for (const Payload::Segment &s : p->segments) {
            if (s.part >= 0 && s.part < p->parts.size())
                ++edgesOf[size_t(s.part)];
        }
        for (qsizetype i = 0; i < p->parts.size(); ++i) {
            const Payload::Part &part = p->parts[i];
            const double faceTriangles = double(std::max(0, part.faceIndexEnd - part.faceIndexStart) / 3);
            const double full = faceTriangles * fillPasses + 2.0 * edgesOf[size_t(i)];
            const double box = (faceTriangles > 0 ? 2.0 * fillPasses : 0.0) + (part.width > 0.0f ? 8.0 : 0.0);
            const float span = part.span();
            if (full > box && std::isfinite(span))
                gains.push_back({span, double(n) * (full - box)});
        }
    }
    std::sort(gains.begin(), gains.end(), [](const Gain &a, const Gain &b) { return a.span < b.span; });
    std::vector<float> cuts;
    double cost = whole, last = whole;
    for (size_t i = 0; i < gains.size() && int(cuts.size()) < kMostForms;) {
        // Every part up to the next power of two goes in at once.
        const float span = gains[i].span;
        const float cut = float(std::exp2(span > 0.0f ? std::floor(std::log2(double(span))) + 1.0 : -10.0));
        while (i < gains.size() && gains[i].span < cut)
            cost -= gains[i++].saved;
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
    while (k < int(cuts.size()) && double(cuts[size_t(k)]) <= most)
        ++k;
    return k;
}

} // namespace VRO::TinyParts
