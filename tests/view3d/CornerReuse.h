#pragma once

// Fill meshes as a software GPU shades them: a corner is shaded once in
// each run of triangles that uses it, so what costs is how many corners
// each run holds; and a grid of welded corners with its triangles in no
// order, as meshes read from files often come.
#include "view3d/Viewport3DInternal.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <unordered_set>
#include <vector>

namespace VRO::test {

// Corners shaded when the triangles are drawn in runs of `run` triangles.
inline size_t cornersShadedByRuns(const std::vector<uint32_t> &idx, size_t run = 341)
{
    size_t shaded = 0;
    for (size_t from = 0; from < idx.size(); from += 3 * run) {
        const auto end = idx.begin() + ptrdiff_t(std::min(idx.size(), from + 3 * run));
        shaded += std::unordered_set<uint32_t>(idx.begin() + ptrdiff_t(from), end).size();
    }
    return shaded;
}

// An n by n grid of quads in the y = 0 plane, two triangles each, every
// corner shared and coloured by its place; the triangles shuffled and each
// started at another of its corners (its winding kept).
inline v3d_detail::Accum shuffledGrid(int n, uint32_t seed = 7)
{
    v3d_detail::Accum acc;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            acc.addV(float(i), 0, float(j), 0, 1, 0, float(i) / float(n), float(j) / float(n), 1, 1);
    std::vector<std::array<uint32_t, 3>> tris;
    const auto at = [n](int i, int j) { return uint32_t(i * (n + 1) + j); };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            tris.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1)});
            tris.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j)});
        }
    std::mt19937 random(seed);
    for (size_t k = tris.size(); k > 1; --k)
        std::swap(tris[k - 1], tris[random() % k]);
    for (auto &t : tris) {
        std::rotate(t.begin(), t.begin() + ptrdiff_t(random() % 3), t.end());
        acc.idx.insert(acc.idx.end(), t.begin(), t.end());
    }
    return acc;
}

// Each triangle as the first `floats` floats of its three corners (of
// `stride` floats each), started at its smallest corner so that a triangle
// turned in place reads the same; sorted.
inline std::vector<std::array<std::vector<float>, 3>> trianglesOf(const float *v, const uint32_t *idx, size_t indices,
                                                                   int stride, int floats)
{
    std::vector<std::array<std::vector<float>, 3>> out;
    for (size_t t = 0; t + 2 < indices; t += 3) {
        std::array<std::vector<float>, 3> tri;
        for (size_t k = 0; k < 3; ++k) {
            const float *c = v + size_t(idx[t + k]) * size_t(stride);
            tri[k].assign(c, c + floats);
        }
        std::rotate(tri.begin(), std::min_element(tri.begin(), tri.end()), tri.end());
        out.push_back(std::move(tri));
    }
    std::sort(out.begin(), out.end());
    return out;
}

inline std::vector<std::array<std::vector<float>, 3>> trianglesOf(const v3d_detail::Accum &acc)
{
    return trianglesOf(acc.v.data(), acc.idx.data(), acc.idx.size(), v3d_detail::Accum::kFloats,
                       v3d_detail::Accum::kFloats);
}

} // namespace VRO::test
