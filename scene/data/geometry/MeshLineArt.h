#pragma once

// Line art of triangle meshes: the edge topology of a welded soup and the
// (optionally hidden-line) drawing of it seen along a view direction.
// Everything here is stateless and safe to call from any thread.

#include <QList>

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VRO::MeshLineArt {

struct Options
{
    double smoothAngleRad = 0.175;
    bool removeHidden = false;
    bool keepHidden = false;
    int minSamples = 12;
    double sampleSpacing = 100.0;
    int maxSamples = 1024;
    double contourThresholdDeg = 85.0;
    double bendLineSpacingDeg = 20.0;
    bool cullBackFacing = false;
    bool smoothSilhouettes = false;
    bool uniformSilhouetteWeight = false;
};

enum class EdgeClass : std::int32_t {
    Silhouette = 0,
    Contour = 1,
    Crease = 2,
    Hidden = 3,
};

struct Edge
{
    std::uint32_t vertexA = 0;
    std::uint32_t vertexB = 0;
    std::int32_t faceA = -1;
    std::int32_t faceB = -1;
    EdgeClass kind = EdgeClass::Silhouette;
    float angleDeg = 0.0f;
    bool smooth = false;
    bool bendLine = false;
};

struct Topology
{
    std::vector<glm::dvec3> vertices;
    std::vector<glm::dvec3> faceNormals;
    std::vector<std::uint8_t> faceValid;
    // One welded index per input point; kept only when removeHidden or
    // smoothSilhouettes asked for it.
    std::vector<std::uint32_t> indices;
    std::vector<glm::dvec3> vertexNormals;
    std::size_t triangleCount = 0;
    double weldEps = 1e-4;
    double contourThresholdDeg = 85.0;
    glm::dvec3 boundsMin{0.0};
    glm::dvec3 boundsMax{0.0};
    std::vector<Edge> edges;
};

struct Segment
{
    glm::dvec3 a{0.0};
    glm::dvec3 b{0.0};
    EdgeClass kind = EdgeClass::Silhouette;
    double angleDeg = 0.0;
    double weight = 1.0;
};

// Welds the soup (three points per triangle, trailing points ignored) and
// classifies its edges. Never fails: bad triangles simply become invalid.
Topology buildTopology(const std::vector<glm::dvec3>& soup, const Options& options);

// Line art of the soup seen along `direction` (pointing into the scene).
QList<Segment> build(const std::vector<glm::dvec3>& soup, const glm::dvec3& direction,
                     const Options& options);

QList<Segment> buildFromTopology(const Topology& topology, const glm::dvec3& direction,
                                 const Options& options);

// The triangles of the soup whose front faces the viewer, in order.
std::vector<glm::dvec3> frontFaces(const std::vector<glm::dvec3>& soup,
                                   const glm::dvec3& direction);

} // namespace VRO::MeshLineArt
