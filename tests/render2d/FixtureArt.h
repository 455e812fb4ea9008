/*
 * Builds a small projected drawing by appending to the flat face, segment and part arrays of one
 * shared payload. Each part is opened with the current index count, filled with triangles and
 * edges, then closed with the new count and appended. That order has to hold, because edges take
 * their part number from the parts appended so far.
 */
#pragma once

// The plan art of a fixture as the view providers give it, in small: a body
// part, a square of `body` units at height 0 outlined, with `lensesPerSide`
// squared round lens parts of `lensRadius` on its top at height 50, each a fan
// of faces under a ring of `sides` edges.

#include "render2d/Renderable2D.h"

#include <cmath>
#include <memory>

namespace VRO::test {

// With 4 lenses per side and 32 sides this gives 17 parts, 514 triangles and 516 segments. With 0
// lenses only the body remains. A lensRadius over half the pitch makes neighbouring lenses
// overlap.
inline std::shared_ptr<Renderable2D::ProjectedGeometry> fixtureArt(float body, int lensesPerSide, float lensRadius,
                                                                   int sides = 32)
{
    using Payload = Renderable2D::ProjectedGeometry;
    auto p = std::make_shared<Payload>();
    p->fillColor = QColor(70, 80, 95);
    const QColor ink(20, 20, 20);
    auto part = [&](float x0, float y0, float x1, float y1, float top) {
        // faceIndexEnd is left for the caller to set once the faces are in.
        Payload::Part b;
        b.faceIndexStart = qint32(p->faceIndices.size());
        b.x0 = x0;
        b.y0 = y0;
        b.x1 = x1;
        b.y1 = y1;
        b.top = top;
        b.ink = ink;
        b.width = 1.1f;
        return b;
    };
    auto triangle = [&](float ax, float ay, float bx, float by, float cx, float cy, float z) {
        for (const Payload::FaceVertex &v : {Payload::FaceVertex{ax, ay, z}, Payload::FaceVertex{bx, by, z},
                                             Payload::FaceVertex{cx, cy, z}}) {
            // Vertices aren't shared between triangles, so each index is simply the position its
            // vertex is about to take.
            p->faceIndices.append(quint32(p->faceVertices.size()));
            p->faceVertices.append(v);
        }
    };
    auto edge = [&](float ax, float ay, float bx, float by, float z) {
        Payload::Segment s;
        s.x0 = ax;
        s.y0 = ay;
        s.x1 = bx;
        s.y1 = by;
        s.z0 = s.z1 = z;
        s.width = 1.1f;
        s.color = ink;
        s.primary = true;
        // The open part isn't in the list yet, so the list's size is its future index: 0 for the
        // body, 1 for the first lens.
        s.part = qint32(p->parts.size());
        p->segments.append(s);
    };
    Payload::Part b = part(0, 0, body, body, 0);
    triangle(0, 0, body, 0, body, body, 0);
    triangle(0, 0, body, body, 0, body, 0);
    edge(0, 0, body, 0, 0);
    edge(body, 0, body, body, 0);
    edge(body, body, 0, body, 0);
    edge(0, body, 0, 0, 0);
    b.faceIndexEnd = qint32(p->faceIndices.size());
    p->parts.append(b);
    const float pitch = body / float(lensesPerSide);
    for (int i = 0; i < lensesPerSide; ++i) {
        for (int j = 0; j < lensesPerSide; ++j) {
            // The half step centres each lens in its cell: a body of 100 with 4 per side has
            // centres at 12.5, 37.5, 62.5 and 87.5.
            const float cx = pitch * (float(i) + 0.5f), cy = pitch * (float(j) + 0.5f);
            Payload::Part lens = part(cx - lensRadius, cy - lensRadius, cx + lensRadius, cy + lensRadius, 50);
            for (int k = 0; k < sides; ++k) {
                // The last step ends at a full turn, which closes the ring.
                const double a0 = 2 * M_PI * k / sides, a1 = 2 * M_PI * (k + 1) / sides;
                const float x0 = cx + lensRadius * float(std::cos(a0)), y0 = cy + lensRadius * float(std::sin(a0));
                const float x1 = cx + lensRadius * float(std::cos(a1)), y1 = cy + lensRadius * float(std::sin(a1));
                triangle(cx, cy, x0, y0, x1, y1, 50);
                edge(x0, y0, x1, y1, 50);
            }
            lens.faceIndexEnd = qint32(p->faceIndices.size());
            p->parts.append(lens);
        }
    }
    return p;
}

} // namespace VRO::test
