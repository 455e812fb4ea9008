/*
 * Sorts the shaded placements of a part by assembly, finds the assemblies that arrange it alike,
 * and gives each common arrangement one mesh and an instance table. layShadedParts reduces an
 * assembly to a sorted list of rounded offsets and colours, whose bytes are the key under which
 * equal arrangements meet. The most used keys keep a layout of their own, and the remaining
 * placements share the lone one. laidPartFills then builds the mesh of a layout and tints its
 * copies, because the table rows of such a layout are white.
 */
#include "view3d/ShadedPartLayout.h"

#include <QHash>
#include <QtQuick3D/QQuick3DInstancing>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace VRO {

using v3d_detail::Accum;
using v3d_detail::Bounds3;

namespace {

// Steps to a scene unit. An offset of 0.3 is 19.2 steps, rounds to 19 and comes back as 0.296875.
constexpr float kSteps = 64.0f;

struct IdHash
{
    size_t operator()(const UniqueId &id) const noexcept { return qHash(id); }
};

// A copy as a key holds it: the offset in steps, then the colour.
using Copy = std::array<qint64, 4>;

// The first three rows are a transform that only shifts, with the shift in the last column; the
// colour follows as floats from 0 to 1.
void appendRow(QByteArray &table, const QVector3D &shift, QRgb color)
{
    const QQuick3DInstancing::InstanceTableEntry entry{
        {1, 0, 0, shift.x()},
        {0, 1, 0, shift.y()},
        {0, 0, 1, shift.z()},
        {float(qRed(color)) / 255.0f, float(qGreen(color)) / 255.0f, float(qBlue(color)) / 255.0f,
         float(qAlpha(color)) / 255.0f},
        {}};
    table.append(reinterpret_cast<const char *>(&entry), qsizetype(sizeof entry));
}

} // namespace

std::vector<ShadedLayout> layShadedParts(const std::vector<ShadedPlacement> &placements, int layoutsMax)
{
    // The assemblies in the order they first come, each with its placements.
    std::unordered_map<UniqueId, size_t, IdHash> clusterAt;
    // The inner lists hold indices into placements and have at least one entry each, which the
    // front() below relies on.
    std::vector<std::vector<size_t>> clusters;
    for (size_t i = 0; i < placements.size(); ++i) {
        const auto [at, added] = clusterAt.try_emplace(placements[i].cluster, clusters.size());
        if (added)
            clusters.emplace_back();
        clusters[at->second].push_back(i);
    }
    struct Laid
    {
        QVector3D anchor;
        size_t layout = 0;
    };
    std::vector<Laid> laid(clusters.size());
    std::vector<ShadedLayout> layouts;
    QHash<QByteArray, size_t> layoutOf;
    std::vector<Copy> copies;
    for (size_t c = 0; c < clusters.size(); ++c) {
        // Anchored at the least corner of its shifts, so that an assembly
        // moved whole keeps its layout.
        QVector3D anchor = placements[clusters[c].front()].shift;
        // The least value is taken axis by axis, so the anchor need not be a placement: shifts (0,
        // 5, 0) and (3, 1, 0) give (0, 1, 0).
        for (size_t i : clusters[c])
            for (int a = 0; a < 3; ++a)
                anchor[a] = std::min(anchor[a], placements[i].shift[a]);
        copies.clear();
        for (size_t i : clusters[c]) {
            const QVector3D offset = placements[i].shift - anchor;
            copies.push_back({std::llround(double(offset.x()) * kSteps), std::llround(double(offset.y()) * kSteps),
                              std::llround(double(offset.z()) * kSteps), qint64(placements[i].fill)});
        }
        // Sorting makes the key independent of the order in which the placements came. Equal
        // copies both stay, so a doubled part gives another key than a single one.
        std::sort(copies.begin(), copies.end());
        const QByteArray signature(reinterpret_cast<const char *>(copies.data()),
                                   qsizetype(copies.size() * sizeof(Copy)));
        auto at = layoutOf.constFind(signature);
        if (at == layoutOf.constEnd()) {
            ShadedLayout layout;
            layout.signature = signature;
            for (const Copy &copy : copies)
                layout.parts.emplace_back(QVector3D(float(copy[0]) / kSteps, float(copy[1]) / kSteps,
                                                    float(copy[2]) / kSteps),
                                          QRgb(copy[3]));
            at = layoutOf.insert(signature, layouts.size());
            layouts.push_back(std::move(layout));
        }
        laid[c] = {anchor, *at};
        ++layouts[*at].count;
    }

    // The most used layouts are drawn as such; the rest a placement each.
    std::vector<size_t> order(layouts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Keys are unique, so ties in count are settled by the key and the ranking does not hang on
    // the input order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return layouts[a].count != layouts[b].count ? layouts[a].count > layouts[b].count
                                                    : layouts[a].signature < layouts[b].signature;
    });
    const size_t kept = std::min(order.size(), size_t(std::max(layoutsMax, 0)));
    // A rank equal to kept marks a layout that did not make the cut.
    std::vector<size_t> rank(layouts.size(), kept);
    for (size_t r = 0; r < kept; ++r)
        rank[order[r]] = r;
    std::vector<ShadedLayout> out(kept);
    for (size_t r = 0; r < kept; ++r) {
        out[r].signature = std::move(layouts[order[r]].signature);
        out[r].parts = std::move(layouts[order[r]].parts);
    }
    ShadedLayout lone;
    for (size_t c = 0; c < clusters.size(); ++c) {
        const size_t r = rank[laid[c].layout];
        if (r < kept) {
            // White, as the colours are already in the mesh; the row only moves the assembly to
            // its anchor.
            appendRow(out[r].table, laid[c].anchor, qRgba(255, 255, 255, 255));
            ++out[r].count;
            for (size_t i : clusters[c])
                out[r].bounds.grow(placements[i].bounds);
            continue;
        }
        for (size_t i : clusters[c]) {
            appendRow(lone.table, placements[i].shift, placements[i].fill);
            ++lone.count;
            lone.bounds.grow(placements[i].bounds);
        }
    }
    if (lone.count > 0)
        out.push_back(std::move(lone));
    return out;
}

Accum laidPartFills(const Accum &part, const ShadedLayout &layout)
{
    if (layout.lone())
        return part;
    Accum out;
    out.v.reserve(part.v.size() * layout.parts.size());
    out.idx.reserve(part.idx.size() * layout.parts.size());
    for (const auto &[offset, color] : layout.parts) {
        // Taken before this copy's vertices go in: with a part of 24 vertices the second copy's
        // indices start at 24.
        const uint32_t base = out.vertexCount();
        const float tint[3] = {float(qRed(color)) / 255.0f, float(qGreen(color)) / 255.0f,
                               float(qBlue(color)) / 255.0f};
        for (size_t i = 0; i + Accum::kFloats <= part.v.size(); i += Accum::kFloats) {
            const float *p = &part.v[i];
            out.addV(p[0] + offset.x(), p[1] + offset.y(), p[2] + offset.z(), p[3], p[4], p[5], p[6] * tint[0],
                     p[7] * tint[1], p[8] * tint[2], p[9] * float(qAlpha(color)) / 255.0f);
        }
        for (uint32_t i : part.idx)
            out.idx.push_back(base + i);
    }
    return out;
}

} // namespace VRO
