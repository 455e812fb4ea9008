/*
 * Builds small documents of known solids for checking hidden-line drawing, saves them and runs a
 * self-check on the result. runHlrFixtureBuild validates the scene name, opens the output, has
 * buildScene fill a fresh document, saves it and then judges it. The scenes place their subjects
 * through placeAt, from shapes generated here or from a folder of mesh files. Imported files pass
 * through readMeshParts and then normalizeParts, which brings them to a common centre and size
 * before placement. The subject count returned by the scene builders doubles as their success
 * flag, with 0 meaning failure.
 */
#include "devtools/selftest/HlrFixture.h"

#include "mesh/model/MeshAssetTriangles.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/rig/RigMesh.h"
#include "scene/data/rig/SceneObject3D.h"
#include "platform/files/OutputFile.h"
#include "storage/DocumentStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <glm/glm.hpp>

#include <cstdio>
#include <numbers>

namespace VRO {

namespace hlr {

namespace {

// Rotations are stored in radians: degrees(0, 90, 0) gives about 1.5708 for y.
glm::dvec3 degrees(double x, double y, double z)
{
    constexpr double k = std::numbers::pi / 180.0;
    return {x * k, y * k, z * k};
}

// The values are half sizes, so the solid measures 12000 x 8000 x 5000 around the origin. Each
// face lists its corners counter-clockwise as seen from outside, which makes all 12 triangles face
// outwards.
std::vector<glm::dvec3> box()
{
    std::vector<glm::dvec3> t;
    const double x = 6000, y = 4000, z = 2500;
    addQuad(t, {-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z});
    addQuad(t, {-x, -y, -z}, {-x, y, -z}, {x, y, -z}, {x, -y, -z});
    addQuad(t, {x, -y, -z}, {x, y, -z}, {x, y, z}, {x, -y, z});
    addQuad(t, {-x, -y, -z}, {-x, -y, z}, {-x, y, z}, {-x, y, -z});
    addQuad(t, {-x, y, -z}, {-x, y, z}, {x, y, z}, {x, y, -z});
    addQuad(t, {-x, -y, -z}, {x, -y, -z}, {x, -y, z}, {-x, -y, z});
    return t;
}

// Triangles are a flat list, three points each. Edges are handed to the mesh separately; solids
// placed without them pass an empty list.
struct Shape
{
    std::vector<glm::dvec3> triangles;
    std::vector<glm::dvec3> edges;
};

Shape truss()
{
    return {RigMesh::buildTruss(RigMesh::Square, 20000, 3000, 3000, 500),
            RigMesh::buildTrussEdges(RigMesh::Square, 20000, 3000, 3000)};
}

Shape pipe()
{
    return {RigMesh::buildPipe(30000, 483), RigMesh::buildPipeEdges(30000, 483)};
}

std::vector<glm::dvec3> tube()
{
    std::vector<glm::dvec3> t;
    RigMesh::appendTube(t, {-15000, 0, 0}, {15000, 0, 0}, 241.5, 32, true);
    return t;
}

int buildGrid(Document &doc, const QString &meshesDir, QTextStream &out)
{
    // Each shape is built once and its points are reused for the subjects that differ only in
    // placement.
    const Shape t = truss();
    const Shape p = pipe();
    // The eight fixed subjects sit on columns and rows 32000 apart: 18000, 50000 and 82000.
    placeAt(doc, QStringLiteral("Box (flat)"), box(), {}, {18000, 18000, 0}, {}, 25);
    placeAt(doc, QStringLiteral("Box (tilt 35)"), box(), {}, {50000, 18000, 0}, degrees(0, 35, 0), 25);
    placeAt(doc, QStringLiteral("Truss (flat)"), t.triangles, t.edges, {18000, 50000, 0}, {}, 25);
    placeAt(doc, QStringLiteral("Truss (tilt 30)"), t.triangles, t.edges, {50000, 50000, 0}, degrees(0, 30, 0), 25);
    placeAt(doc, QStringLiteral("Truss (on end)"), t.triangles, t.edges, {82000, 50000, 0}, degrees(0, 90, 0), 25);
    placeAt(doc, QStringLiteral("Tube (sens 25)"), tube(), {}, {18000, 82000, 0}, {}, 25);
    // Same mesh as the tube before it; besides name and position only the crease angle differs, 5
    // against 25, so the pair shows the effect of that setting.
    placeAt(doc, QStringLiteral("Tube (sens 5)"), tube(), {}, {50000, 82000, 0}, {}, 5);
    placeAt(doc, QStringLiteral("Pipe (6-sided)"), p.triangles, p.edges, {82000, 82000, 0}, {}, 25);
    // Must equal the number of placeAt calls above, as it is reported as the subject count.
    int count = 8;
    if (meshesDir.isEmpty())
        return count;
    // Imported parts are optional in this scene: with no folder or no readable file the eight
    // fixed subjects still make a valid result.
    QList<MeshPart> parts = readMeshParts(meshesDir, out);
    if (parts.isEmpty())
        return count;
    normalizeParts(parts, 60000, out);
    for (const MeshPart &part : parts) {
        // All parts get the same position. normalizeParts moved them by one shared centre, so
        // their own coordinates still hold them in their places relative to each other.
        placeAt(doc, part.name, part.triangles, {}, {50000, 126800, 0}, {}, 25);
        ++count;
    }
    return count;
}

int buildCrossing(Document &doc)
{
    const Shape t = truss();
    const Shape p = pipe();
    // The truss lies at height 0, with one pipe 3000 units above and one 3000 below, both turned a
    // quarter about z. The drawing therefore has a subject in front of the truss and one behind
    // it.
    placeAt(doc, QStringLiteral("Truss (flat)"), t.triangles, t.edges, {18000, 18000, 0}, {}, 25);
    placeAt(doc, QStringLiteral("Pipe (300mm above)"), p.triangles, p.edges, {13000, 18000, 3000}, degrees(0, 0, 90),
            25);
    placeAt(doc, QStringLiteral("Pipe (300mm below)"), p.triangles, p.edges, {23000, 18000, -3000},
            degrees(0, 0, 90), 25);
    return 3;
}

int buildAssembly(Document &doc, const QString &meshesDir, QTextStream &out)
{
    // Unlike the grid, this scene has nothing to show without imported meshes, so a missing folder
    // ends in 0 subjects.
    if (meshesDir.isEmpty()) {
        out << "FAIL: --scene assembly needs a meshesDir (a balsam meshes/ folder)\n";
        return 0;
    }
    QList<MeshPart> parts = readMeshParts(meshesDir, out);
    if (parts.isEmpty())
        return 0;
    normalizeParts(parts, 60000, out);
    // Joining the parts after normalising keeps their arrangement and yields a single subject,
    // where the grid makes one per part.
    std::vector<glm::dvec3> merged;
    for (const MeshPart &part : parts)
        merged.insert(merged.end(), part.triangles.begin(), part.triangles.end());
    out << "Merged " << parts.size() << " parts into one soup of " << merged.size() / 3 << " triangles\n";
    placeAt(doc, QStringLiteral("Assembly (merged)"), merged, {}, {18000, 18000, 0}, {}, 25);
    return 1;
}

} // namespace

// Splits the quad along the diagonal from a to c into a, b, c and a, c, d. The corners must run
// round the outline in order; both triangles then keep that winding.
void addQuad(std::vector<glm::dvec3> &t, const glm::dvec3 &a, const glm::dvec3 &b, const glm::dvec3 &c,
             const glm::dvec3 &d)
{
    t.insert(t.end(), {a, b, c, a, c, d});
}

SceneObject3D *placeAt(Document &document, const QString &name, const std::vector<glm::dvec3> &triangles,
                       const std::vector<glm::dvec3> &edges, const glm::dvec3 &position,
                       const glm::dvec3 &rotationRad, double creaseDeg)
{
    // Added with the organisation of the active container, as a tool places it.
    auto *subject = document.addObject<SceneObject3D>();
    subject->setLabel(name);
    subject->setMesh(triangles, edges);
    subject->setLocation(position);
    subject->setRotation(rotationRad);
    setSubjectCreaseDeg(subject, creaseDeg);
    return subject;
}

// Files are read in name order, which gives the parts a stable sequence. A file without triangles
// is reported and skipped, so one bad file does not stop the import, and the list comes back empty
// when nothing could be read.
QList<MeshPart> readMeshParts(const QString &folder, QTextStream &out)
{
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.mesh")}, QDir::Files, QDir::Name);
    QList<MeshPart> parts;
    if (files.isEmpty()) {
        out << "WARN: no *.mesh files in " << folder << '\n';
        return parts;
    }
    for (const QString &file : files) {
        QString error;
        std::vector<glm::dvec3> triangles = MeshAssetTriangles::loadMeshFile(dir.filePath(file), &error);
        if (triangles.empty()) {
            out << "WARN: " << file << ": " << error << '\n';
            continue;
        }
        // Starts inverted, so the first point sets both bounds. The list is known not to be empty
        // here.
        glm::dvec3 lo(1e300), hi(-1e300);
        for (const glm::dvec3 &p : triangles) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        const glm::dvec3 c = (lo + hi) * 0.5;
        const QString base = QFileInfo(file).completeBaseName();
        // One pass: a place marker in a file name stays as it stands.
        out << QStringLiteral("  part %1 centre (%2, %3, %4)  tris %5\n")
                   .arg(base, QString::number(c.x, 'f', 1), QString::number(c.y, 'f', 1), QString::number(c.z, 'f', 1),
                        QString::number(triangles.size() / 3));
        // The vector is moved away, so its triangle count had to be printed before this.
        parts.append({base, std::move(triangles)});
    }
    return parts;
}

// Scales all parts by one factor around the centre of their joint bounding box. For a box from (0,
// 0, 0) to (2, 1, 1) and a target of 60000 the factor is 30000, and the corner (2, 1, 1) ends at
// (30000, 15000, 15000). Callers leave early when there are no parts.
void normalizeParts(QList<MeshPart> &parts, double targetExtent, QTextStream &out)
{
    glm::dvec3 lo(1e300), hi(-1e300);
    size_t triangles = 0;
    for (const MeshPart &part : parts) {
        triangles += part.triangles.size() / 3;
        for (const glm::dvec3 &p : part.triangles) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    const glm::dvec3 size = hi - lo;
    const double extent = std::max({size.x, size.y, size.z});
    const glm::dvec3 centre = (lo + hi) * 0.5;
    // Parts that collapse to a point keep their size, which avoids a division by zero.
    const double scale = extent > 1e-9 ? targetExtent / extent : 1.0;
    out << "Imported " << parts.size() << " mesh parts, " << triangles << " triangles, source extent " << extent
        << " su, scaled x" << scale << '\n';
    for (MeshPart &part : parts)
        for (glm::dvec3 &p : part.triangles)
            p = (p - centre) * scale;
}

int buildScene(Document &document, const QString &scene, const QString &meshesDir, QTextStream &out)
{
    // Container and layer must be active before the subjects are added, because those take their
    // organisation from the active container.
    auto owned = std::make_unique<GeneralSceneDescription>();
    owned->setLabel(QStringLiteral("Model"));
    document.setActiveContainer(document.addObject(std::move(owned)));
    document.setActiveDesignLayer(document.addDesignLayer(QStringLiteral("Layer 1")));
    // Opened after the container and layer exist, so the named step covers the subjects. An
    // unknown scene name commits it with nothing added and returns 0.
    document.openTransaction(QStringLiteral("Build HLR Fixture"));
    int subjects = 0;
    if (scene == QLatin1String("grid"))
        subjects = buildGrid(document, meshesDir, out);
    else if (scene == QLatin1String("crossing"))
        subjects = buildCrossing(document);
    else if (scene == QLatin1String("assembly"))
        subjects = buildAssembly(document, meshesDir, out);
    document.commitTransaction();
    return subjects;
}

} // namespace hlr

int runHlrFixtureBuild(const QString &output, const QString &meshesDir, const QString &scene, QTextStream &out,
                       const hlr::LineArtBuild &build)
{
    // Flushes the report on each way out, so the messages are written before the exit code is
    // returned.
    auto finish = [&out](int code) {
        out.flush();
        return code;
    };
    // Checked before the output is opened, so a mistyped name does not touch the file.
    if (scene != QLatin1String("grid") && scene != QLatin1String("crossing") && scene != QLatin1String("assembly")) {
        out << "FAIL: unknown --scene '" << scene << "' (expected grid | crossing | assembly)\n";
        return finish(64);
    }
    Document document(nullptr);
    DocumentStore store;
    files::OutputFile file(QFile::encodeName(output).toStdString());
    if (!store.openWholeFile(file, output, true)) {
        out << "FAIL: open " << output << ": " << store.lastError() << '\n';
        return finish(1);
    }
    const int subjects = hlr::buildScene(document, scene, meshesDir, out);

    if (subjects == 0) {
        out << "FAIL: scene '" << scene << "' produced no subjects\n";
        return finish(1);
    }
    if (!store.saveWholeFileWithAssets(document, file)) {
        out << "FAIL: save: " << store.lastError() << '\n';
        return finish(1);
    }
    out << "OK: wrote " << subjects << " subjects (scene '" << scene << "') to " << output << '\n';
    // Runs after the save, so a failed check still leaves the document on disk for inspection,
    // with exit code 1.
    const bool passed = hlr::runSelfCheck(document, scene, out, build);
    out << "Next: Tarnwick --export-png-2d " << output << " out.png --size 1280x960 --white\n";
    return finish(passed ? 0 : 1);
}

// Runs the build with the report on standard output and the regular line art builder; the longer
// overload lets a caller supply both.
int runHlrFixtureBuild(const QString &output, const QString &meshesDir, const QString &scene)
{
    QTextStream out(stdout);
    return runHlrFixtureBuild(output, meshesDir, scene, out, MeshLineArt::build);
}

} // namespace VRO
