/*
 * Turns a triangle mesh and a view direction into the line segments of a drawing. The faces turned
 * to the viewer are first collected into an occluder; then come the silhouettes interpolated
 * across smooth faces, and last the mesh's own edges, sharp ones as they are and smooth ones where
 * they separate a front from a back face. Both kinds pass through one LineEmitter, which samples
 * the occluder and cuts each line where its visibility changes. frontFaces is a separate filter
 * over raw triangles and uses the same facing rule.
 */
#include "scene/data/geometry/MeshLineArt.h"
#include "scene/data/geometry/ProjectedOccluder.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace VRO::MeshLineArt {

namespace {

// Lighter silhouettes where one of the two faces is almost edge-on, unless
// both faces turn to the viewer about equally.
double silhouetteWeight(double alpha, double beta, bool uniform)
{
    if (uniform)
        return 1.0;
    // The caller passes values of opposite sign, so e is the sum of their sizes and half of it
    // their mean. For -0.9 and 0.1 the ratio is 0.1 / 0.5 = 0.2, smoothed to 0.104, and the weight
    // ends near 0.42; for -0.5 and 0.5 it stays 1.
    const double e = std::abs(alpha - beta);
    double w = std::min(std::abs(alpha), std::abs(beta)) / std::max(1e-4, 0.5 * e);
    w = w > 1.0 ? 1.0 : (3.0 - 2.0 * w) * w * w;
    // Ramps from 0 at e = 0.05 to 1 at e = 0.3. Below that range the two faces are nearly parallel
    // and the line keeps its full weight; within it the last line blends, so the weight has no
    // jump at either end.
    const double l = 4.0 * (e - 0.05);
    if (l < 0.0)
        return 1.0;
    if (l > 1.0)
        return 0.35 + 0.65 * w;
    const double m = (3.0 - 2.0 * l) * l * l;
    return (1.0 - 0.65 * m) + 0.65 * m * w;
}

// Appends lines whole, or cut into visible (and optionally hidden) pieces at
// the boundaries of their occlusion samples.
class LineEmitter
{
public:
    // Holds references to the list and the occluder, so both must outlive it. A maximum below the
    // minimum is raised to the minimum, and at least one sample is taken.
    LineEmitter(QList<Segment>& out, const ProjectedOccluder& occluder, bool occlusion,
                const glm::dvec3& direction, const Options& options)
        : m_out(out), m_occluder(occluder), m_occlusion(occlusion), m_direction(direction),
          m_keepHidden(options.keepHidden), m_spacing(options.sampleSpacing),
          m_low(std::max(1, options.minSamples)), m_high(std::max(options.maxSamples, m_low))
    {
    }

    void addLine(const glm::dvec3& p, const glm::dvec3& q, EdgeClass kind, double angle, double weight)
    {
        if (!m_occlusion) {
            m_out.append(Segment{p, q, kind, angle, weight});
            return;
        }
        const glm::dvec3 d = q - p;
        int n = m_low;
        if (m_spacing > 0.0) {
            // A length of 10 at spacing 3 asks for 4 samples. The comparison with the maximum is
            // made in double, before the cast, because a very long line could exceed the range of
            // int; a zero or NaN length keeps the minimum.
            const double r = std::ceil(glm::length(d) / m_spacing);
            if (r > 0.0)
                n = r > double(m_high) ? m_high : std::min(m_high, std::max(int(r), m_low));
        }
        const double count = double(n);
        double runStart = 0.0;
        bool runHidden = false;
        for (int i = 0; i < n; ++i) {
            // The middle of interval i, so four samples fall at 0.125, 0.375, 0.625 and 0.875 and
            // none touches an end of the line, where other faces often meet.
            const double m = ((double(i) + 1.0) / count + double(i) / count) * 0.5;
            const glm::dvec3 s = p + d * m;
            // Uses x and y as they stand and the same depth formula as the occluder's triangles,
            // larger being nearer to the viewer; the two must stay in step.
            const bool hidden = m_occluder.occluded(s.x, s.y, -glm::dot(m_direction, s));
            if (i == 0) {
                runHidden = hidden;
            } else if (hidden != runHidden) {
                // The cut goes to the boundary between the two samples. With four samples, two
                // visible and then two hidden, the pieces are 0 to 0.5 and 0.5 to 1.
                const double end = double(i) / count;
                flush(p, d, runStart, end, runHidden, kind, angle, weight);
                runStart = end;
                runHidden = hidden;
            }
        }
        // The last run has no change after it to end it, so it is written here; a line with
        // uniform samples comes out as one piece.
        flush(p, d, runStart, 1.0, runHidden, kind, angle, weight);
    }

private:
    void flush(const glm::dvec3& p, const glm::dvec3& d, double t0, double t1, bool hidden,
               EdgeClass kind, double angle, double weight)
    {
        // Hidden pieces are left out unless asked for; when kept they lose their own class but not
        // their angle and weight.
        if (hidden && !m_keepHidden)
            return;
        m_out.append(Segment{p + d * t0, p + d * t1, hidden ? EdgeClass::Hidden : kind, angle, weight});
    }

    QList<Segment>& m_out;
    const ProjectedOccluder& m_occluder;
    bool m_occlusion;
    glm::dvec3 m_direction;
    bool m_keepHidden;
    double m_spacing;
    // Must stay declared before m_high, whose initializer reads it.
    int m_low;
    int m_high;
};

} // namespace

QList<Segment> build(const std::vector<glm::dvec3>& soup, const glm::dvec3& direction,
                     const Options& options)
{
    return buildFromTopology(buildTopology(soup, options), direction, options);
}

QList<Segment> buildFromTopology(const Topology& topology, const glm::dvec3& direction,
                                 const Options& options)
{
    QList<Segment> result;
    if (topology.edges.empty())
        return result;

    // A topology may come from elsewhere than buildTopology; indices into it
    // are checked rather than trusted.
    const std::size_t vertexCount = topology.vertices.size();
    // The smallest of the three sizes, so that one face index is valid for both the flags and the
    // normals.
    const std::size_t faceCount = std::min({topology.triangleCount, topology.faceValid.size(),
                                            topology.faceNormals.size()});
    const std::size_t indexedFaces = std::min(faceCount, topology.indices.size() / 3);
    auto usable = [&](std::int32_t f) {
        return f >= 0 && std::size_t(f) < faceCount && topology.faceValid[std::size_t(f)] != 0;
    };
    // The limit is a parameter because the occluder reads just positions, while the smooth
    // silhouettes also read vertex normals, which may be fewer.
    auto cornersInRange = [&](std::size_t f, std::size_t limit) {
        const std::uint32_t* idx = &topology.indices[3 * f];
        return idx[0] < limit && idx[1] < limit && idx[2] < limit;
    };
    // Negative means turned towards the viewer, since the direction points away from the eye;
    // exactly edge-on counts as turned away.
    auto facing = [&](std::int32_t f) { return glm::dot(topology.faceNormals[std::size_t(f)], direction); };

    const bool occlusion = options.removeHidden && !topology.indices.empty();
    std::vector<glm::dvec3> projected;
    double depthEps = 0.0;
    if (occlusion) {
        projected.reserve(3 * indexedFaces);
        double nearest = 0.0;
        double farthest = 0.0;
        for (std::size_t f = 0; f < indexedFaces; ++f) {
            // Back faces are left out because on a closed solid a front face already covers them.
            if (!topology.faceValid[f] || facing(std::int32_t(f)) >= 0.0
                || !cornersInRange(f, vertexCount))
                continue;
            for (int k = 0; k < 3; ++k) {
                const glm::dvec3& p = topology.vertices[topology.indices[3 * f + k]];
                const double depth = -glm::dot(direction, p);
                if (projected.empty()) {
                    nearest = farthest = depth;
                } else {
                    nearest = std::max(nearest, depth);
                    farthest = std::min(farthest, depth);
                }
                projected.emplace_back(p.x, p.y, depth);
            }
        }
        // The tolerance grows with the model, 0.2 for a depth range of 200, but does not fall
        // below ten weld distances. Lines lie on the very faces they are tested against, so an
        // exact comparison would be at the mercy of rounding.
        if (!projected.empty())
            depthEps = std::max(10.0 * topology.weldEps, 0.001 * (nearest - farthest));
    }
    const ProjectedOccluder occluder(std::move(projected), depthEps);
    LineEmitter emitter(result, occluder, occlusion, direction, options);
    result.reserve(qsizetype(topology.edges.size()));

    // Silhouettes of smooth regions, interpolated inside faces where the
    // vertex normals turn from the viewer.
    const bool smoothRan = options.smoothSilhouettes && !topology.vertexNormals.empty()
                           && !topology.indices.empty();
    std::vector<char> marked;
    if (smoothRan) {
        marked.assign(faceCount, 0);
        for (const Edge& e : topology.edges) {
            // Faces beside a sharp edge are set aside: interpolation skips them, and their smooth
            // edges use the face-by-face test further down.
            if (e.smooth || e.bendLine)
                continue;
            if (e.faceA >= 0 && std::size_t(e.faceA) < faceCount)
                marked[std::size_t(e.faceA)] = 1;
            if (e.faceB >= 0 && std::size_t(e.faceB) < faceCount)
                marked[std::size_t(e.faceB)] = 1;
        }
        const std::size_t normalCount = std::min(topology.vertexNormals.size(), vertexCount);
        // Two triangles that share an edge must get the very same point on it, or the silhouette
        // would show tiny gaps. The point is therefore computed once and stored under the edge's
        // two vertex indices.
        std::unordered_map<std::uint64_t, glm::dvec3> crossings;
        for (std::size_t f = 0; f < indexedFaces; ++f) {
            if (!topology.faceValid[f] || marked[f] || !cornersInRange(f, normalCount))
                continue;
            const std::uint32_t* idx = &topology.indices[3 * f];
            double s[3];
            for (int k = 0; k < 3; ++k)
                s[k] = glm::dot(topology.vertexNormals[idx[k]], direction);
            glm::dvec3 found[2];
            int foundCount = 0;
            for (int pair = 0; pair < 3 && foundCount < 2; ++pair) {
                const int c0 = pair;
                const int c1 = (pair + 1) % 3;
                // Only a strict change of sign counts as a crossing; a zero or NaN at a corner
                // gives none. A triangle can have at most two such sides.
                if (!(s[c0] * s[c1] < 0.0))
                    continue;
                // Ordering by index gives the same key and the same arithmetic whichever way a
                // triangle runs along the edge.
                const bool firstIsLow = idx[c0] < idx[c1];
                const std::uint32_t lo = firstIsLow ? idx[c0] : idx[c1];
                const std::uint32_t hi = firstIsLow ? idx[c1] : idx[c0];
                const std::uint64_t key = (std::uint64_t(lo) << 32) | hi;
                auto it = crossings.find(key);
                if (it == crossings.end()) {
                    const double sLo = firstIsLow ? s[c0] : s[c1];
                    const double sHi = firstIsLow ? s[c1] : s[c0];
                    // The place where the linearly interpolated value is zero: 0.3 at the lower
                    // index and -0.1 at the higher give t = 0.75.
                    const double t = std::clamp(sLo / (sLo - sHi), 0.0, 1.0);
                    const glm::dvec3& pLo = topology.vertices[lo];
                    const glm::dvec3& pHi = topology.vertices[hi];
                    it = crossings.emplace(key, pLo + (pHi - pLo) * t).first;
                }
                found[foundCount++] = it->second;
            }
            if (foundCount == 2 && glm::length(found[1] - found[0]) >= topology.weldEps)
                emitter.addLine(found[0], found[1], EdgeClass::Silhouette, 0.0, 1.0);
        }
    }

    for (const Edge& e : topology.edges) {
        if (e.vertexA >= vertexCount || e.vertexB >= vertexCount)
            continue;
        const glm::dvec3& p = topology.vertices[e.vertexA];
        const glm::dvec3& q = topology.vertices[e.vertexB];
        if (!e.smooth) {
            // Culling needs two usable faces that both look away, so a border edge with a single
            // face is kept.
            if (options.cullBackFacing && usable(e.faceA) && usable(e.faceB) && facing(e.faceA) >= 0.0
                && facing(e.faceB) >= 0.0)
                continue;
            emitter.addLine(p, q, e.kind, double(e.angleDeg), 1.0);
            continue;
        }
        // Between two unmarked faces the interpolated silhouette has taken over, and drawing the
        // edge too would double the line with a jagged one.
        if (smoothRan && e.faceA >= 0 && e.faceB >= 0 && std::size_t(e.faceA) < faceCount
            && std::size_t(e.faceB) < faceCount && !marked[std::size_t(e.faceA)]
            && !marked[std::size_t(e.faceB)])
            continue;
        if (!usable(e.faceA) || !usable(e.faceB))
            continue;
        const double alpha = facing(e.faceA);
        const double beta = facing(e.faceB);
        // A silhouette needs one face turned to the viewer and one turned away.
        if ((alpha < 0.0) == (beta < 0.0))
            continue;
        emitter.addLine(p, q, EdgeClass::Silhouette, 0.0,
                     silhouetteWeight(alpha, beta, options.uniformSilhouetteWeight));
    }
    return result;
}

std::vector<glm::dvec3> frontFaces(const std::vector<glm::dvec3>& soup, const glm::dvec3& direction)
{
    std::vector<glm::dvec3> out;
    out.reserve(soup.size());
    // The i + 2 test ignores an incomplete triangle at the end.
    for (std::size_t i = 0; i + 2 < soup.size(); i += 3) {
        const glm::dvec3& a = soup[i];
        const glm::dvec3& b = soup[i + 1];
        const glm::dvec3& c = soup[i + 2];
        // The normal is not normalized since its sign is enough; a triangle without area gives 0
        // and is dropped along with the back faces.
        if (glm::dot(glm::cross(b - a, c - a), direction) < 0.0) {
            out.push_back(a);
            out.push_back(b);
            out.push_back(c);
        }
    }
    return out;
}

} // namespace VRO::MeshLineArt
