#pragma once

#include "scene/data/geometry/MeshLineArt.h"

#include <functional>
#include <vector>

class QString;
class QTextStream;

namespace VRO {

class Document;
class DocumentObject;

namespace hlr {

// The line art the self-check classifies with; tests plant faulty ones.
using LineArtBuild = std::function<QList<MeshLineArt::Segment>(
    const std::vector<glm::dvec3> &soup, const glm::dvec3 &direction, const MeshLineArt::Options &options)>;

struct LineTally
{
    int silhouetteCount = 0;
    int creaseCount = 0; // contour and crease
    int contourCount = 0; // of those, contours: outline like the silhouettes
    int hiddenCount = 0;
    double inkLength = 0.0;
    double hiddenInkLength = 0.0;
    double minX = 1e300;
    double maxX = -1e300;
    double minY = 1e300;
    double maxY = -1e300;

    // A closed hard-edged solid draws its outline as contours, a faceted
    // smooth one as silhouettes: both are the outline of plan ink.
    int outlineCount() const { return silhouetteCount + contourCount; }
    double footprintWidth() const { return maxX > minX ? maxX - minX : 0.0; }
    double footprintHeight() const { return maxY > minY ? maxY - minY : 0.0; }
};

struct PassResult
{
    LineTally unoccluded;
    LineTally occluded;

    double occlusionDrop() const { return unoccluded.inkLength - occluded.inkLength; }
};

// The crease angle a subject was placed with; 10 degrees for one never placed.
void setSubjectCreaseDeg(const DocumentObject *subject, double degrees);
double subjectCreaseDeg(const DocumentObject *subject);

LineTally tally(const QList<MeshLineArt::Segment> &segments);
PassResult classifyBoth(const std::vector<glm::dvec3> &worldTriangles, double creaseDeg,
                        const LineArtBuild &build = MeshLineArt::build);

// Classifies every mesh-bearing 3D object in plan view with and without
// hidden-line removal, prints the table and the scene's assertions, and
// ends with "SELF-CHECK OK" or "SELF-CHECK FAILED". True when all held.
bool runSelfCheck(const Document &document, const QString &scene, QTextStream &out,
                  const LineArtBuild &build = MeshLineArt::build);

} // namespace hlr
} // namespace VRO
