#pragma once

#include <QtGlobal>

#include <vector>

class QSGGeometry;

namespace VRO {

struct Renderable2D;

// Vertex layouts and depth rules of the Qt Quick canvas' record geometry.
namespace quick {

constexpr int kFillFloats = 7;    // x, y, depth, r, g, b, a
constexpr int kStrokeFloats = 14; // StrokeVertex (7), r, g, b, a, half width, depth, dash
constexpr qsizetype kMaxAppendRecords = 2048;
constexpr qsizetype kParallelBakeMin = 64;

// Depth of rank r among n records: later ranks are nearer (smaller).
float depthOfRank(qint32 rank, qint32 n);
// Depth of a record added after the last full rebuild: just below the first
// baked record whose z is not less than its own, never the cleared 1.0.
float appendDepth(const std::vector<double> &zList, double z);

bool hasFillGeometry(const Renderable2D &r);
bool hasStrokeGeometry(const Renderable2D &r);
qint32 fillBucket(const Renderable2D &r);
qint32 strokeBucket(const Renderable2D &r);

// Writes the record's vertices from dst on; dst must have room for them.
void writeFillVertices(const Renderable2D &r, float depth, float *dst);
void writeStrokeVertices(const Renderable2D &r, float depth, float *dst);

QSGGeometry *emptyGeometry(bool stroke);

} // namespace quick

} // namespace VRO
