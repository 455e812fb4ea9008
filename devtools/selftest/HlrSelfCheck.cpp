/*
 * Classifies the line art of a document's 3D meshes in plan view and judges whether hidden-line
 * removal had an effect. runSelfCheck() gathers the subjects, turns each mesh into world-space
 * triangles and has classifyBoth() build its lines twice, without and with removal. tally()
 * reduces each result to counts, ink length and bounds, and the difference in ink between the
 * passes is what occlusion removed. The triangles of the subjects are also joined into one soup,
 * so that occlusion between objects shows up as the extra loss. Crease angles come from a map kept
 * for the whole process, so they must be set before the check runs.
 */
#include "devtools/selftest/HlrSelfCheck.h"

#include "scene/data/document/Document.h"
#include "scene/data/rig/SceneObject3D.h"

#include <QHash>
#include <QMap>
#include <QTextStream>

#include <glm/glm.hpp>

#include <cmath>
#include <numbers>
#include <optional>

namespace VRO::hlr {

namespace {

// Looks straight down. tally() measures footprints in x and y, the plane at right angles to this
// direction, so another direction would make the width limits in runSelfCheck() meaningless.
const glm::dvec3 k_planViewDir(0.0, 0.0, -1.0);

// Keyed by the object's address, not by label or id; setting an angle again for the same address
// replaces the earlier one.
QHash<const DocumentObject *, double> &creaseMap()
{
    static QHash<const DocumentObject *, double> map;
    return map;
}

// Read anew for every pass, so a test can change it between runs.
std::optional<double> samplePitchOverride()
{
    const QByteArray text = qgetenv("VRO_HLR_SAMPLE_PITCH");
    // Unset and empty both mean no override, so options() falls back to its own spacing of 100.
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = QString::fromLatin1(text).trimmed().toDouble(&ok);
    // Text that is no number still counts as an override, with the value 0: " 250 " gives 250,
    // while "abc" gives 0 and the heading reads "0.0 su (override)".
    return ok ? value : 0.0;
}

// Both passes must get the same settings apart from the two hidden-line flags, otherwise the
// difference in ink would no longer measure occlusion alone.
MeshLineArt::Options options(double creaseDeg, bool removeHidden)
{
    MeshLineArt::Options o;
    // The angle arrives in degrees and is wanted in radians: 10 degrees becomes about 0.1745.
    o.smoothAngleRad = creaseDeg * std::numbers::pi / 180.0;
    o.removeHidden = removeHidden;
    // With removal on, the covered pieces are asked for as well, so that tally() can count them
    // under their own kind instead of losing them.
    o.keepHidden = removeHidden;
    o.minSamples = 12;
    o.sampleSpacing = samplePitchOverride().value_or(100.0);
    o.maxSamples = 1024;
    o.contourThresholdDeg = 85.0;
    o.bendLineSpacingDeg = 20.0;
    o.cullBackFacing = false;
    o.smoothSilhouettes = false;
    o.uniformSilhouetteWeight = false;
    return o;
}

QString fixed(double value, int decimals = 0)
{
    return QString::number(value, 'f', decimals);
}

void reportRow(QTextStream &out, const QString &name, quint64 triangles, const PassResult &r)
{
    const double drop = r.occlusionDrop();
    // A subject without ink would divide by zero, so it is shown as 0%. With 2000 su before and
    // 1500 su after removal the drop is 500 su, or 25.0%.
    const double percent = r.unoccluded.inkLength > 1e-9 ? drop * 100.0 / r.unoccluded.inkLength : 0.0;
    // Padded first and filled in one pass, so that a place marker in a
    // subject's name stays as it stands.
    auto right = [](const QString &field, int width) { return field.rightJustified(width); };
    out << QStringLiteral("  %1 tris %2  sil %3  crease %4  hidden %5  ink %6 su  occl-drop %7 su (%8%)  footprint %9 x "
                          "%10 su\n")
               .arg(name.leftJustified(26), right(QString::number(triangles), 7),
                    right(QString::number(r.occluded.silhouetteCount), 6),
                    right(QString::number(r.occluded.creaseCount), 6), right(QString::number(r.occluded.hiddenCount), 6),
                    right(fixed(r.occluded.inkLength), 12), right(fixed(drop), 12), right(fixed(percent, 1), 5),
                    right(fixed(r.occluded.footprintWidth()), 8), right(fixed(r.occluded.footprintHeight()), 8));
}

std::vector<glm::dvec3> worldTriangles(const SceneObject3D &subject)
{
    const glm::dmat4 m = subject.worldMatrix();
    const glm::dvec3 pivot = subject.pivotOffset();
    std::vector<glm::dvec3> out;
    out.reserve(subject.meshVertices().size());
    // The pivot is subtracted before the matrix is applied, so rotation turns about it, and w = 1
    // lets the translation take effect. Points keep their order because each run of three is one
    // triangle.
    for (const glm::dvec3 &p : subject.meshVertices())
        out.push_back(glm::dvec3(m * glm::dvec4(p - pivot, 1.0)));
    return out;
}

} // namespace

void setSubjectCreaseDeg(const DocumentObject *subject, double degrees)
{
    creaseMap().insert(subject, degrees);
}

double subjectCreaseDeg(const DocumentObject *subject)
{
    return creaseMap().value(subject, 10.0);
}

LineTally tally(const QList<MeshLineArt::Segment> &segments)
{
    LineTally t;
    for (const MeshLineArt::Segment &s : segments) {
        const double length = glm::length(s.b - s.a);
        // Hidden pieces leave the loop here and touch neither the visible ink nor the bounds. A
        // silhouette of length 3, a contour of 4 and a hidden piece of 5 give inkLength 7 and
        // hiddenInkLength 5.
        if (s.kind == MeshLineArt::EdgeClass::Hidden) {
            ++t.hiddenCount;
            t.hiddenInkLength += length;
            continue;
        }
        if (s.kind == MeshLineArt::EdgeClass::Silhouette)
            ++t.silhouetteCount;
        else
            ++t.creaseCount;
        // A contour has already been counted as a crease above, so creaseCount and contourCount
        // overlap and must not be added together.
        if (s.kind == MeshLineArt::EdgeClass::Contour)
            ++t.contourCount;
        t.inkLength += length;
        // The bounds start out reversed, so the first visible point sets both ends; without one
        // they stay reversed and the footprint reads as 0.
        for (const glm::dvec3 &p : {s.a, s.b}) {
            t.minX = std::min(t.minX, p.x);
            t.maxX = std::max(t.maxX, p.x);
            t.minY = std::min(t.minY, p.y);
            t.maxY = std::max(t.maxY, p.y);
        }
    }
    return t;
}

PassResult classifyBoth(const std::vector<glm::dvec3> &worldTriangles, double creaseDeg, const LineArtBuild &build)
{
    PassResult r;
    r.unoccluded = tally(build(worldTriangles, k_planViewDir, options(creaseDeg, false)));
    r.occluded = tally(build(worldTriangles, k_planViewDir, options(creaseDeg, true)));
    return r;
}

bool runSelfCheck(const Document &document, const QString &scene, QTextStream &out, const LineArtBuild &build)
{
    std::vector<const SceneObject3D *> subjects;
    // Objects of other types and 3D objects without vertices are passed over, so they neither
    // appear in the table nor fail the check.
    for (const auto &owned : document.objects())
        if (const auto *s = dynamic_cast<const SceneObject3D *>(owned.get()); s && !s->meshVertices().empty())
            subjects.push_back(s);

    const std::optional<double> pitch = samplePitchOverride();
    out << "\nMeshLineArt classification self-check (scene '" << scene << "', " << subjects.size()
        << " subjects, plan view along -Z, sample pitch "
        << (pitch ? fixed(*pitch, 1) + QStringLiteral(" su (override)") : QStringLiteral("default")) << ")\n";
    if (subjects.empty()) {
        out << "FAIL: no mesh-bearing subjects to classify\n";
        return false;
    }

    bool ok = true;
    // Notes a failure and carries on, so one run reports each broken assertion; only the final
    // verdict uses the flag.
    auto fail = [&](const QString &line) {
        out << "FAIL: " << line << '\n';
        ok = false;
    };
    const double firstCrease = subjectCreaseDeg(subjects.front());
    bool anglesAgree = true;
    QMap<QString, PassResult> results;
    std::vector<glm::dvec3> merged;
    double selfOcclusion = 0.0;
    for (const SceneObject3D *subject : subjects) {
        const double crease = subjectCreaseDeg(subject);
        // Compared with the first subject throughout; one deviating angle is enough to make the
        // merged comparison inapplicable.
        anglesAgree = anglesAgree && std::abs(crease - firstCrease) <= 1e-9;
        const std::vector<glm::dvec3> world = worldTriangles(*subject);
        const PassResult r = classifyBoth(world, crease, build);
        reportRow(out, subject->label(), quint64(world.size() / 3), r);
        results.insert(subject->label(), r);
        // A subject with no visible lines is reported once, not a second time for its missing
        // outline. One that has only inner creases passes this test and fails the next.
        if (r.occluded.silhouetteCount + r.occluded.creaseCount == 0)
            fail(QStringLiteral("subject '%1' emitted no visible segments").arg(subject->label()));
        else if (r.occluded.outlineCount() == 0)
            fail(QStringLiteral("subject '%1' emitted no silhouette or contour segments").arg(subject->label()));
        selfOcclusion += r.occlusionDrop();
        merged.insert(merged.end(), world.begin(), world.end());
    }

    const bool crossing = scene == QLatin1String("crossing");
    if (crossing && !anglesAgree)
        fail(QString::fromUtf8("crossing scene — subjects must share one crease angle for the cross-object occlusion "
                               "check to be meaningful"));
    if (subjects.size() >= 2) {
        // With differing angles 25 degrees stands in for the whole soup, and the result then
        // serves only the table row.
        const PassResult m = classifyBoth(merged, anglesAgree ? firstCrease : 25.0, build);
        reportRow(out, QStringLiteral("[merged scene]"), quint64(merged.size() / 3), m);
        // If two subjects lose 100 and 50 su on their own and 400 su together, 250 su were hidden
        // by the other object.
        const double cross = m.occlusionDrop() - selfOcclusion;
        if (anglesAgree)
            out << "  cross-object occlusion: " << fixed(cross) << " su removed beyond per-subject self-occlusion\n";
        else
            out << "  cross-object occlusion: n/a (subjects use differing edge sensitivities, so the two passes "
                   "classify different edges)\n";
        if (crossing && anglesAgree) {
            // Half a percent of the merged ink before removal: 200000 su asks for more than 1000
            // su, and exactly 1000 still fails.
            const double threshold = 0.005 * m.unoccluded.inkLength;
            if (cross <= threshold) {
                fail(QString::fromUtf8("crossing scene — cross-object occlusion removed only %1 su (need > %2); the "
                                       "pipe below the truss is not being cut by the chords")
                         .arg(fixed(cross), fixed(threshold)));
                out.flush();
            }
            if (m.occluded.outlineCount() < 100)
                fail(QString::fromUtf8("crossing scene — only %1 merged silhouette and contour segments (need >= %2); "
                                       "the occlusion sampling pitch is stepping over the 483 su pipe")
                         .arg(m.occluded.outlineCount())
                         .arg(100));
        }
    }
    if (crossing && selfOcclusion <= 0.0)
        fail(QString::fromUtf8("crossing scene — per-subject self-occlusion removed nothing"));
    if (scene == QLatin1String("assembly") && selfOcclusion <= 0.0)
        fail(QString::fromUtf8("assembly scene — the merged soup occluded nothing (a real assembly always hides some of "
                               "itself)"));
    if (scene == QLatin1String("grid")) {
        auto tiltCheck = [&](const QString &flat, const QString &tilted) {
            // A pair is compared only when both labels are present, so renaming a subject silently
            // switches its comparison off.
            if (!results.contains(flat) || !results.contains(tilted))
                return;
            const double fw = results[flat].occluded.footprintWidth();
            const double tw = results[tilted].occluded.footprintWidth();
            // The width must change by more than 2% in either direction: against 1000 su flat,
            // 1020 fails and 1021 passes. A flat width of zero fails too, as it gives nothing to
            // compare with.
            if (fw <= 1e-9 || std::abs(tw - fw) <= 0.02 * fw)
                fail(QString::fromUtf8("'%1' footprint %2 su is within 2% of '%3' (%4 su) — the tilt is not reaching "
                                       "the projection")
                         .arg(tilted, fixed(tw), flat, fixed(fw)));
        };
        tiltCheck(QStringLiteral("Box (flat)"), QStringLiteral("Box (tilt 35)"));
        tiltCheck(QStringLiteral("Truss (flat)"), QStringLiteral("Truss (tilt 30)"));
        const QString onEnd = QStringLiteral("Truss (on end)");
        if (results.contains(onEnd) && results[onEnd].occluded.footprintWidth() > 6000.0)
            fail(QString::fromUtf8("'Truss (on end)' footprint is %1 su wide (limit %2) — a vertical truss is still "
                                   "drawing its length")
                     .arg(fixed(results[onEnd].occluded.footprintWidth()), fixed(6000.0)));
        const QString sens5 = QStringLiteral("Tube (sens 5)");
        const QString sens25 = QStringLiteral("Tube (sens 25)");
        // The smaller angle has to yield strictly more creases; equal counts mean the angle had no
        // influence.
        if (results.contains(sens5) && results.contains(sens25)
            && results[sens5].occluded.creaseCount <= results[sens25].occluded.creaseCount)
            fail(QString::fromUtf8("edge sensitivity is inert — 'Tube (sens 5)' emitted %1 crease segments vs %2 at "
                                   "sens 25 (expected more)")
                     .arg(results[sens5].occluded.creaseCount)
                     .arg(results[sens25].occluded.creaseCount));
    }
    out << (ok ? "SELF-CHECK OK\n" : "SELF-CHECK FAILED\n");
    return ok;
}

} // namespace VRO::hlr
