/*
 * Prints a text report on how the meshes of one GDTF fixture weld and turn into line art. The
 * command reads and parses the fixture, then takes the parts one by one: the mesh bytes become a
 * flat list of points, three in a row to a triangle, and that list goes through the edge, welding
 * and topology measurements. No state is kept between meshes except the set of keys already seen
 * and a flag for failed dumps. A mesh that does not decode is reported and passed over, so the
 * remaining ones still get their block.
 */
#include "devtools/MeshTopoDiag.h"

#include "exchange/gdtf/GdtfImporter.h"
#include "exchange/import/ImportLimits.h"
#include "mesh/model/GlbMesh.h"
#include "platform/files/OutputFile.h"
#include "platform/files/PlainFile.h"
#include "scene/data/geometry/MeshLineArt.h"
#include "scene/data/geometry/WeldGrid.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTextStream>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace VRO {

namespace meshtopo {

namespace {

// False for infinity and also for NaN, because a comparison with NaN is false.
bool finite(double v)
{
    return std::fabs(v) <= std::numeric_limits<double>::max();
}

bool finite(const glm::dvec3 &p)
{
    return finite(p.x) && finite(p.y) && finite(p.z);
}

QString f1(double v)
{
    return QString::number(v, 'f', 1);
}

QString f3(double v)
{
    return QString::number(v, 'f', 3);
}

QString g6(double v)
{
    return QString::number(v, 'g', 6);
}

// The element at floor((n - 1) q) of the ascending order; reorders `values`.
double quantile(std::vector<double> &values, double q)
{
    // `values` must not be empty, since size() - 1 would wrap around. With 6 values and q = 0.5
    // the position is floor(2.5) = 2, the third smallest. The reordering does not disturb later
    // calls on the same list, as each call partitions it afresh.
    const auto at = values.begin() + std::ptrdiff_t(std::floor(double(values.size() - 1) * q));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

} // namespace

WeldCounts probeWeld(const Soup &soup, double eps)
{
    // The lower bound keeps the quantum above zero when the caller passes 0, as reportSoup does
    // for the last probe of a mesh without measurable edges.
    const double quantum = std::max(eps, 1e-12);
    weld::DenseIndex<weld::Key, weld::KeyHash> grid(soup.size());
    std::vector<std::uint32_t> numbers(soup.size());
    // After this call numbers[i] holds the welded index of soup point i, so two corners with equal
    // numbers have become one point.
    weld::weldPoints(soup, quantum, grid, [&](std::size_t i, std::uint32_t index, bool) { numbers[i] = index; });
    WeldCounts counts;
    counts.distinctVerts = grid.keys().size();
    // A triangle stays valid while its three welded indices differ, and counts as collapsed as
    // soon as two agree. One or two points left over at the end of the list form no triangle and
    // are not counted.
    for (std::size_t t = 0; t + 2 < soup.size(); t += 3) {
        const std::uint32_t a = numbers[t], b = numbers[t + 1], c = numbers[t + 2];
        ++(a != b && b != c && a != c ? counts.validFaces : counts.collapsed);
    }
    return counts;
}

void reportSoup(QTextStream &out, const QString &label, const Soup &soup)
{
    out << "\n== " << label << "  (" << soup.size() / 3 << " triangles) ==\n";
    if (soup.size() < 3) {
        out << "  EMPTY soup\n";
        return;
    }
    // The box starts inverted so that the first finite point sets both corners. Non-finite points
    // are counted and kept out, as one infinite coordinate would make the diagonal useless.
    glm::dvec3 lo(std::numeric_limits<double>::max()), hi(std::numeric_limits<double>::lowest());
    std::size_t nonFinite = 0;
    for (const glm::dvec3 &p : soup) {
        if (!finite(p)) {
            ++nonFinite;
            continue;
        }
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // With no finite point at all the box is still inverted, so it is set to a point at the origin
    // and the diagonal becomes 0.
    if (nonFinite == soup.size())
        lo = hi = glm::dvec3(0.0);
    const double diagonal = glm::length(hi - lo);
    out << QStringLiteral("  AABB min(%1,%2,%3) max(%4,%5,%6) diag %7 su   non-finite verts %8\n")
               .arg(f1(lo.x), f1(lo.y), f1(lo.z), f1(hi.x), f1(hi.y), f1(hi.z), f1(diagonal))
               .arg(nonFinite);

    // Lengths are taken per triangle, so an edge shared by two triangles is counted twice. Zero
    // lengths are left out; otherwise triangles that are already degenerate would pull the median
    // down.
    std::vector<double> lengths;
    lengths.reserve(soup.size());
    for (std::size_t t = 0; t + 2 < soup.size(); t += 3) {
        for (int e = 0; e < 3; ++e) {
            const glm::dvec3 &a = soup[t + e];
            const glm::dvec3 &b = soup[t + (e + 1) % 3];
            if (!finite(a) || !finite(b))
                continue;
            const double length = glm::length(b - a);
            if (finite(length) && length > 0.0)
                lengths.push_back(length);
        }
    }
    double median = 0.0;
    if (!lengths.empty()) {
        const double minimum = quantile(lengths, 0.0);
        const double p10 = quantile(lengths, 0.1);
        median = quantile(lengths, 0.5);
        const double p90 = quantile(lengths, 0.9);
        const double maximum = quantile(lengths, 1.0);
        out << QStringLiteral("  edge len su: min %1  p10 %2  median %3  p90 %4  max %5   (%6 edges)\n")
                   .arg(f3(minimum), f3(p10), f3(median), f3(p90), f3(maximum))
                   .arg(lengths.size());
    }

    // A diagonal of 1000 gives 1e-3, while one of 50 would give 5e-5 and is raised to 1e-4. The
    // second formula follows the median edge instead, so a few far-off points that stretch the box
    // hardly change it.
    const double current = std::max(diagonal * 1e-6, 1e-4);
    const double proposed = lengths.empty() ? 1e-4 : std::max(median * 1e-3, 1e-4);
    out << QStringLiteral("  weldEps: current(max diag*1e-6,1e-4)= %1   proposed(max median*1e-3,1e-4)= %2\n")
               .arg(g6(current), g6(proposed));
    const std::pair<double, const char *> probes[] = {
        {current, "current"}, {1e-4, "1e-4 floor"}, {proposed, "median*1e-3"}, {median * 0.01, "median*1e-2"}};
    for (const auto &[eps, name] : probes) {
        const WeldCounts counts = probeWeld(soup, eps);
        out << QStringLiteral("    eps %1 (%2): distinctVerts %3  validFaces %4  collapsed %5\n")
                   .arg(g6(eps), QLatin1String(name))
                   .arg(counts.distinctVerts)
                   .arg(counts.validFaces)
                   .arg(counts.collapsed);
    }

    const MeshLineArt::Options options;
    // buildTopology picks its own weld tolerance, printed below beside the probes, so the two sets
    // of counts can be compared.
    const MeshLineArt::Topology topology = MeshLineArt::buildTopology(soup, options);
    std::size_t validFaces = std::count_if(topology.faceValid.begin(), topology.faceValid.end(),
                                           [](std::uint8_t valid) { return valid != 0; });
    std::size_t silhouette = 0, smooth = 0, contour = 0, crease = 0;
    // The smooth flag is tested before the class, so a smooth edge is counted once, as smooth,
    // whatever its kind. What remains after contour and crease goes into the boundary and
    // silhouette count.
    for (const MeshLineArt::Edge &edge : topology.edges) {
        if (edge.smooth)
            ++smooth;
        else if (edge.kind == MeshLineArt::EdgeClass::Contour)
            ++contour;
        else if (edge.kind == MeshLineArt::EdgeClass::Crease)
            ++crease;
        else
            ++silhouette;
    }
    out << QStringLiteral("  buildTopology: weldEps %1  weldedVerts %2  validFaces %3  edges %4 (boundary-sil %5  "
                          "smooth %6  contour %7  crease %8)\n")
               .arg(g6(topology.weldEps))
               .arg(topology.vertices.size())
               .arg(validFaces)
               .arg(topology.edges.size())
               .arg(silhouette)
               .arg(smooth)
               .arg(contour)
               .arg(crease);

    // The view direction points straight down the Z axis, which is the plan view.
    const QList<MeshLineArt::Segment> segments = MeshLineArt::build(soup, glm::dvec3(0, 0, -1), options);
    std::size_t kinds[3] = {0, 0, 0};
    for (const MeshLineArt::Segment &segment : segments) {
        const auto kind = std::size_t(segment.kind);
        // A kind outside the three counters is not tallied here but still shows in the total, so
        // the total can exceed the sum of the three.
        if (kind < 3)
            ++kinds[kind];
    }
    out << QStringLiteral("  drawn segments: silhouette %1  contour %2  crease %3  total %4  %5\n")
               .arg(kinds[0])
               .arg(kinds[1])
               .arg(kinds[2])
               .arg(segments.size())
               .arg(segments.isEmpty() ? QStringLiteral("<<< NO LINE ART") : QString());
}

Soup glbTriangleSoup(const QByteArray &bytes, QString *error)
{
    const GlbMeshData mesh = GlbMesh::parse(bytes);
    // The caller recognises failure by a non-empty error text, so a parse failure without a
    // message of its own gets a general one.
    if (!mesh.ok) {
        *error = mesh.error.isEmpty() ? QStringLiteral("not a readable GLB") : mesh.error;
        return {};
    }
    const std::size_t vertices = mesh.vertexCount();
    auto position = [&](std::size_t v) {
        return glm::dvec3(mesh.positions[3 * v], mesh.positions[3 * v + 1], mesh.positions[3 * v + 2]);
    };
    Soup soup;
    // Without an index list the positions are already in triangle order and are taken as they
    // stand.
    if (mesh.indices.empty()) {
        soup.reserve(vertices);
        for (std::size_t v = 0; v < vertices; ++v)
            soup.push_back(position(v));
        return soup;
    }
    soup.reserve(mesh.indices.size());
    for (const std::uint32_t index : mesh.indices) {
        // A part whose indices leave the position list is refused whole.
        if (index >= vertices) {
            *error = QStringLiteral("index %1 past the last of %2 positions").arg(index).arg(vertices);
            return {};
        }
        soup.push_back(position(index));
    }
    return soup;
}

// Path separators are replaced too, so the result is a single name inside the dump directory:
// "models/head 1" becomes "models_head_1.glb". The suffix test is case-sensitive, so "A.GLB"
// becomes "A.GLB.glb".
QString dumpFileName(const QString &key)
{
    QString name = key;
    for (QChar &c : name) {
        const char16_t u = c.unicode();
        const bool kept = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_'
            || u == '.' || u == '-';
        if (!kept)
            c = QLatin1Char('_');
    }
    if (!name.endsWith(QLatin1String(".glb")))
        name += QStringLiteral(".glb");
    return name;
}

} // namespace meshtopo

int runMeshTopoDiag(const QString &gdtfPath, const QString &dumpDir)
{
    // A value that starts with a dash is taken for the next option, which means the path was left
    // out.
    if (gdtfPath.isEmpty() || gdtfPath.startsWith(QLatin1Char('-'))) {
        std::fputs("Usage: Tarnwick --mesh-topo-diag <fixture.gdtf> [--dump-dir <dir>]\n", stderr);
        std::fflush(stderr);
        return 64;
    }
    QTextStream out(stdout);
    QByteArray bytes;
    if (const Files::PlainRead read = Files::readPlainFile(gdtfPath, kMaxImportFileBytes, &bytes);
        read != Files::PlainRead::Ok) {
        out << "FAIL: " << Files::cannotRead(read, gdtfPath, kMaxImportFileBytes) << "\n";
        return 1;
    }
    const GdtfImporter::GdtfFixture fixture = GdtfImporter::parse(bytes, nullptr, true);
    if (!fixture.ok) {
        out << "FAIL: parse: " << fixture.error << "\n";
        return 1;
    }
    out << "Fixture: " << fixture.manufacturer << " " << fixture.name << "  (" << fixture.parts.size()
        << " geometry parts)\n";
    // Several parts may use the same model file; the first one with mesh bytes is dumped and
    // reported, and later ones with that key are skipped. A part without a model file goes by its
    // own name.
    QSet<QString> seen;
    bool dumpFailed = false;
    for (const GdtfImporter::GeoPart &part : fixture.parts) {
        if (part.meshBytes.isEmpty())
            continue;
        const QString key = part.modelFile.isEmpty() ? part.name : part.modelFile;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        if (!dumpDir.isEmpty()) {
            // A dump is an output like any: whole, onto a plain file or a
            // new name; one that cannot be written fails the run.
            QDir().mkpath(dumpDir);
            QString why;
            // The raw bytes are written before they are decoded, so a mesh that fails to parse
            // below can still be looked at in the dump.
            if (!files::writeOutputFile(
                    dumpDir + QLatin1Char('/') + meshtopo::dumpFileName(key),
                    [&](QIODevice &device) { return device.write(part.meshBytes) == part.meshBytes.size(); }, &why)) {
                out << "FAIL: dump: " << why << "\n";
                dumpFailed = true;
            }
        }
        QString error;
        const meshtopo::Soup soup = meshtopo::glbTriangleSoup(part.meshBytes, &error);
        // A mesh that cannot be decoded leaves the exit code alone; of the steps in this loop, a
        // failed dump is what changes it.
        if (!error.isEmpty()) {
            out << "\n== " << key << " ==\n  glb parse FAIL: " << error << "\n";
            continue;
        }
        meshtopo::reportSoup(out, QStringLiteral("%1  [fmt %2]").arg(key, part.meshFormat), soup);
    }
    out.flush();
    return dumpFailed ? 1 : 0;
}

} // namespace VRO
