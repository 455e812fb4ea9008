#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <vector>

namespace VRO::MeshLineArt {

// Triangles projected to plan (x, y, depth) in a square grid, answering
// whether a point lies behind one of them. Fixed after construction; queries
// are const and may run from several threads at once.
class ProjectedOccluder
{
public:
    // Cell entries of one grid at most: a triangle is listed in every cell
    // its bounds cover, so a grid of many large overlapping ones is made
    // coarser until its lists fit.
    static constexpr std::size_t kMaxCellEntries = std::size_t(16) << 20;

    ProjectedOccluder(std::vector<glm::dvec3> soup, double depthEps);

    bool occluded(double x, double y, double depth) const;
    // The triangles occluded() may test for a point there: what a query
    // costs at most.
    std::size_t candidates(double x, double y) const;
    // The cell's list for a point, or none outside the bounds.
    const std::vector<int>* cellAt(double x, double y) const;
    // Whether listed triangle t covers (x, y) higher than `above`.
    bool occludes(int t, double x, double y, double above) const;

    std::vector<glm::dvec3> triangles;
    double depthEps = 0.0;
    // Per triangle, the greatest depth a query can find on it; each cell
    // lists its triangles by it, highest first.
    std::vector<double> tops;
    std::vector<std::vector<int>> cells;
    int columns = 0;
    int rows = 0;
    glm::dvec2 boundsMin{0.0};
    glm::dvec2 boundsMax{0.0};
    glm::dvec2 cellSize{1.0, 1.0};
};

} // namespace VRO::MeshLineArt
