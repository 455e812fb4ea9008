/*
 * Builds the translucent ghost of a library item dragged over the 3D view. A fixture is turned
 * once into triangles relative to its insertion point, and each drag move then only shifts, shades
 * and appends them. Assets with 2D ink take the other path, where fills are tessellated and
 * outlines become line segments at the drop height. Both paths write into accumulators owned by
 * the caller.
 */
#include "view3d/Viewport3DDragGhost.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "mesh/model/GlbMesh.h"
#include "mesh/model/ModelBounds.h"
#include "render2d/PathTessellator.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "view3d/Viewport3DInternal.h"

#include <QHash>
#include <QQuickItem>
#include <QQuickView>
#include <QSet>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include <cmath>
#include <memory>

namespace VRO {

namespace v3d_detail {

namespace {

// Scene units in a metre: 1.5 m is 15000 units.
constexpr double kMetres = 10000.0;
// Corner numbers are bit sets: 4 picks the maximum x, 2 the maximum y, 1 the maximum z. The first
// row, 0 1 3 2, is thus the minimum x side, walked round its rim so that it splits into two
// triangles.
constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
// Of unit length, so its dot product with a unit normal stays between -1 and 1.
const glm::dvec3 kLight(0.3504558891767587, -0.4505861432272612, 0.8210680832141204);

bool takesPart(const GdtfImporter::GeoPart &part)
{
    // A part with no stated format is taken as glTF too.
    return !part.meshBytes.isEmpty()
           && (part.meshFormat.isEmpty() || part.meshFormat == QLatin1String("glb")
               || part.meshFormat == QLatin1String("gltf"));
}

glm::dmat4 localMatrix(const GdtfImporter::GeoPart &part)
{
    // part.local is a 3 by 4 matrix stored by rows, while glm indexes by column first. Entries 3,
    // 7 and 11 are the translation, in metres, and only they are scaled to units.
    glm::dmat4 m(1.0);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m[c][r] = part.local[size_t(r * 4 + c)];
        m[3][r] = part.local[size_t(r * 4 + 3)] * kMetres;
    }
    return m;
}

// Declared model sizes win; otherwise a model far too big for metres is
// taken to be in millimetres or centimetres.
glm::dvec3 modelScale(const GdtfImporter::GeoPart &part, const ModelAabb &box)
{
    if (!box.valid)
        return glm::dvec3(1.0);
    const double ex = double(box.max[0]) - box.min[0];
    const double ey = double(box.max[1]) - box.min[1];
    const double ez = double(box.max[2]) - box.min[2];
    // Width goes with the model's z and height with its y, because the result is in document axes.
    // If one size is missing, the guess below decides for all three.
    if (part.length > 1e-6 && part.width > 1e-6 && part.height > 1e-6 && ex > 1e-9 && ey > 1e-9 && ez > 1e-9)
        return {part.length / ex, part.width / ez, part.height / ey};
    // A largest extent of 300 is read as millimetres and gives 0.3 m, 20 as centimetres and gives
    // 0.2 m, and 2 stays 2 m.
    const double m = std::max({ex, ey, ez});
    if (m > 50)
        return glm::dvec3(0.001);
    if (m > 5)
        return glm::dvec3(0.01);
    return glm::dvec3(1.0);
}

} // namespace

QList<glm::dvec3> fixtureGhostTriangles(const GdtfImporter::GdtfFixture &fixture)
{
    QList<glm::dvec3> out;
    if (!fixture.ok || fixture.parts.isEmpty())
        return out;
    const qsizetype count = fixture.parts.size();
    std::vector<glm::dmat4> world(size_t(count), glm::dmat4(1.0));
    for (qsizetype j = 0; j < count; ++j) {
        const GdtfImporter::GeoPart &part = fixture.parts[j];
        const glm::dmat4 local = localMatrix(part);
        // A parent listed later is treated as none, so a cycle cannot form.
        world[size_t(j)] = part.parent >= 0 && part.parent < j ? world[size_t(part.parent)] * local : local;
    }

    // Counts each model file once, however many parts share it, since it is also parsed only once.
    qsizetype budget = 0;
    QSet<QString> counted;
    for (const GdtfImporter::GeoPart &part : fixture.parts)
        if (takesPart(part) && !counted.contains(part.modelFile)) {
            counted.insert(part.modelFile);
            budget += part.meshBytes.size();
        }
    // Decided for the whole fixture, so boxes and real meshes never mix in one ghost.
    const bool heavy = budget > kGhostMeshBudget;

    QHash<QString, ModelAabb> bounds;
    QHash<QString, std::shared_ptr<const GlbMeshData>> meshes;
    for (qsizetype j = 0; j < count; ++j) {
        const GdtfImporter::GeoPart &part = fixture.parts[j];
        if (!takesPart(part))
            continue;
        auto found = bounds.constFind(part.modelFile);
        if (found == bounds.constEnd())
            found = bounds.insert(part.modelFile, ModelBounds::compute(part.meshBytes, QStringLiteral("glb")));
        const ModelAabb box = found.value();
        const glm::dvec3 s = modelScale(part, box);
        const glm::dmat4 &m = world[size_t(j)];
        // Model y is up: it becomes the document's z.
        const auto place = [&](double gx, double gy, double gz) {
            // The scale is already in document order, so s.y goes with the model's z and s.z with
            // its y.
            const glm::dvec4 p = m * glm::dvec4(gx * s.x * kMetres, gz * s.y * kMetres, gy * s.z * kMetres, 1.0);
            return glm::dvec3(p);
        };
        if (heavy) {
            if (!box.valid)
                continue;
            glm::dvec3 corners[8];
            for (int k = 0; k < 8; ++k)
                corners[k] = place((k & 4) ? box.max[0] : box.min[0], (k & 2) ? box.max[1] : box.min[1],
                                   (k & 1) ? box.max[2] : box.min[2]);
            // Six faces of two triangles each give 36 points a box.
            for (const auto &face : kFaces)
                out << corners[face[0]] << corners[face[1]] << corners[face[2]] << corners[face[0]]
                    << corners[face[2]] << corners[face[3]];
            continue;
        }
        auto parsed = meshes.constFind(part.modelFile);
        if (parsed == meshes.constEnd())
            parsed = meshes.insert(part.modelFile, std::make_shared<const GlbMeshData>(GlbMesh::parse(part.meshBytes)));
        const GlbMeshData &mesh = *parsed.value();
        if (mesh.indices.size() < 3)
            continue;
        const size_t vertices = mesh.vertexCount();
        for (size_t t = 0; 3 * t + 3 <= mesh.indices.size(); ++t) {
            const uint32_t a = mesh.indices[3 * t], b = mesh.indices[3 * t + 1], c = mesh.indices[3 * t + 2];
            // Such an index would read past the positions. The whole triangle is dropped, which
            // keeps the output in threes.
            if (a >= vertices || b >= vertices || c >= vertices)
                continue;
            for (const uint32_t i : {a, b, c})
                out << place(mesh.positions[3 * i], mesh.positions[3 * i + 1], mesh.positions[3 * i + 2]);
        }
    }
    return out;
}

void appendFixtureGhost(Accum &fill, const QList<glm::dvec3> &triangles, const glm::dvec3 &at, const QPointF &origin)
{
    constexpr float kBase[3] = {185.0f / 255.0f, 190.0f / 255.0f, 200.0f / 255.0f};
    // Every drag move lays the whole ghost again: no regrowth on the way.
    fill.v.reserve(fill.v.size() + size_t(triangles.size()) * v3d_detail::Accum::kFloats);
    fill.idx.reserve(fill.idx.size() + size_t(triangles.size()));
    for (qsizetype k = 0; k + 2 < triangles.size(); k += 3) {
        const glm::dvec3 c0 = triangles[k] + at, c1 = triangles[k + 1] + at, c2 = triangles[k + 2] + at;
        glm::dvec3 n = glm::cross(c1 - c0, c2 - c0);
        const double length = glm::length(n);
        // Written as a negation so that a NaN length is skipped as well.
        if (!(length >= 1e-9))
            continue;
        n /= length;
        // Brightness runs from 0.42 edge-on to 1.0 facing the light. The absolute value makes both
        // sides of a triangle look alike, so winding does not matter.
        const float shade = float(std::abs(glm::dot(n, kLight)) * 0.58 + 0.42);
        for (const glm::dvec3 &c : {c0, c1, c2})
            fill.idx.push_back(addDocV(fill, c, origin, n, kBase[0] * shade, kBase[1] * shade, kBase[2] * shade,
                                       float(kGhostOpacity)));
    }
}

void appendFlatGhost(Accum &fill, Accum &lines, const QList<AssetPreviewEntry> &entries, const glm::dvec3 &at,
                     const QPointF &origin)
{
    // Only x and y are moved here; the height goes to addCap separately.
    const QTransform toDrop = QTransform::fromTranslate(at.x, at.y);
    const glm::dvec3 up(0.0, 0.0, 1.0);
    for (const AssetPreviewEntry &entry : entries) {
        if (entry.filled && entry.fillColor.isValid()) {
            const SolidFillMesh mesh = PathTessellator::tessellateFillSolid(toDrop.map(entry.path));
            if (!mesh.indices.isEmpty())
                addCap(fill, mesh, origin, at.z, entry.fillColor, 1.0, entry.fillColor.alphaF() * kGhostOpacity, 1.0f);
        }
        if (!entry.strokeColor.isValid())
            continue;
        const QColor &c = entry.strokeColor;
        const float r = float(c.redF()), g = float(c.greenF()), b = float(c.blueF());
        // The ink's own alpha is kept in proportion: 0.5 becomes 0.15.
        const float a = float(c.alphaF() * kGhostOpacity);
        for (const QPolygonF &polygon : entry.path.toSubpathPolygons()) {
            for (qsizetype i = 0; i + 1 < polygon.size(); ++i) {
                const glm::dvec3 p(polygon[i].x() + at.x, polygon[i].y() + at.y, at.z);
                const glm::dvec3 q(polygon[i + 1].x() + at.x, polygon[i + 1].y() + at.y, at.z);
                // Each segment gets two vertices of its own, so separate subpaths are never
                // joined.
                const uint32_t first = addDocV(lines, p, origin, up, r, g, b, a);
                const uint32_t second = addDocV(lines, q, origin, up, r, g, b, a);
                lines.idx.insert(lines.idx.end(), {first, second});
            }
        }
    }
}

} // namespace v3d_detail

} // namespace VRO
