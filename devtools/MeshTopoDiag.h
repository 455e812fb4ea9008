#pragma once

// "--mesh-topo-diag": how the hidden-line plan view will see the meshes of a
// GDTF fixture: per distinct mesh file its box, edge lengths, welding at
// several tolerances, the line-art topology and what a top view draws.

#include <QByteArray>
#include <QString>

#include <glm/vec3.hpp>

#include <cstddef>
#include <vector>

class QTextStream;

namespace VRO {

// 0 when the fixture was read and parsed, else 1; 64 for a missing path.
int runMeshTopoDiag(const QString &gdtfPath, const QString &dumpDir);

namespace meshtopo {

using Soup = std::vector<glm::dvec3>;

struct WeldCounts
{
    std::size_t distinctVerts = 0;
    std::size_t validFaces = 0;
    std::size_t collapsed = 0;
};

// Vertices weld when every coordinate divided by the quantum (eps, at least
// 1e-12) rounds, half away from zero, to the same integer.
WeldCounts probeWeld(const Soup &soup, double eps);

// One report block for a triangle soup.
void reportSoup(QTextStream &out, const QString &label, const Soup &soup);

// The triangles of a GLB, one vertex per index; empty with *error set when
// the bytes do not decode.
Soup glbTriangleSoup(const QByteArray &bytes, QString *error);

// The file name a mesh key is dumped under.
QString dumpFileName(const QString &key);

} // namespace meshtopo

} // namespace VRO
