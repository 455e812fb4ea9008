#pragma once

// Truss run summaries: every face-connected run with its pieces, what hangs
// on it and the load it carries. Read by vro.ops.rigging.runs and by the
// drawing check that compares hoist loads with capacities. A record points at
// document objects: use it within the call that built it.
#include "scene/data/document/UniqueId.h"

#include <QString>

#include <glm/vec3.hpp>

#include <optional>
#include <vector>

namespace VRO {
class Document;
class DocumentObject;
class RigMemberObject;
} // namespace VRO

namespace VRO::Scripting {

struct RunHoistInfo
{
    UniqueId id;
    double offset = 0.0; // su along the run from its first end
    std::optional<double> load; // kg: the run's total load shared by its hoists
    std::optional<double> capacity; // kg, when above 0
};

struct RunHungInfo
{
    UniqueId id;
    QString name;
    double offset = 0.0; // su along the run
    int chord = -1; // bottom chord from the left, -1 without bottom chords
    std::optional<double> weight; // kg
};

struct RunInfo
{
    QString name;
    std::vector<RigMemberObject *> pieces;
    RigMemberObject *profileMember = nullptr;
    glm::dvec3 start{0.0};
    glm::dvec3 end{0.0};
    double trim = 0.0;
    double length = 0.0;
    std::vector<RunHoistInfo> hoists;
    std::vector<RunHungInfo> hung;
    double totalLoad = 0.0; // kg: piece self weights and hung weights, hoists not
    bool weightIncomplete = false; // a hung object has no known weight
};

// A field's display text as a plain decimal number (point separator,
// optional exponent, nothing else), or nothing: "1,5", "12 kg" and "inf" read
// as nothing.
std::optional<double> fieldNumber(const DocumentObject *object, const QString &key);

// One record per run, in the document order of each run's first member.
std::vector<RunInfo> collectRuns(Document *document);
// The member's run; an empty record for a null argument.
RunInfo summarizeRun(Document *document, RigMemberObject *member);

} // namespace VRO::Scripting
