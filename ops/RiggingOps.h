#pragma once

#include "scene/data/rig/RigConnectable.h"
#include "scene/data/rig/RigMesh.h"

#include <QPointF>
#include <QString>

#include <glm/vec3.hpp>

#include <optional>
#include <vector>

namespace VRO {
class Document;
class HoistObject;
class RigMemberCache;
class RigMemberObject;
class SceneObject;
struct ChordSnap;
}

namespace VRO::Ops {

// One object hanging on a member.
struct HangInfo
{
    SceneObject *object = nullptr;
    RigMemberObject *member = nullptr;
    // From the member's end 0 along it, su.
    double offset = 0.0;
    // The attachment point in world coordinates.
    glm::dvec3 point{0.0, 0.0, 0.0};
};

// One member of a run joined end to end.
struct SpanPiece
{
    RigMemberObject *member = nullptr;
    // The run passes the member from its end 1 to its end 0.
    bool reversed = false;
    // Run distance where the piece starts.
    double offset = 0.0;
    double length = 0.0;
};

// Cross-section and size of a truss piece to insert.
struct TrussProfile
{
    QString name;
    RigMesh::Shape shape = RigMesh::Square;
    double width = 3000.0;
    double height = 3000.0;
    double chordDiameter = 500.0;
    double length = 20000.0;
};

// The free end face, in the run of the truss nearest to the plan point, that
// lies nearest to it; empty when no truss is within half its width + 5000.
// The excluded member (a member being moved) is never the nearest truss.
std::optional<ConnectionFace> findTrussSnapFace(Document *document, const QPointF &point, RigMemberCache &cache,
                                                const UniqueId &excluded = UniqueId::createNull());

// The member under the run distance and the fraction along it from its end 0.
bool spanLocate(const std::vector<SpanPiece> &run, double distance, RigMemberObject *&member, double &parameter);

std::optional<HangInfo> hangOf(Document *document, const SceneObject *object);
// By increasing offset; equal offsets in no defined order.
std::vector<HangInfo> hungOn(Document *document, const RigMemberObject *member);

// What hangs past either end of the member (a clamp's width of slack
// allowed), each with how far past, su. A member shortened under its
// fixtures leaves them hung where they were.
struct HangPastEnd
{
    HangInfo hang;
    double past = 0.0;
};
std::vector<HangPastEnd> hungPastEnds(Document *document, const RigMemberObject *member);

// Hangs the object on the snapped chord without moving it (with `lift` it
// takes the chord's height). False when the snap names no rig member, or a
// member that hangs from the object itself.
bool hang(Document *document, SceneObject *object, const ChordSnap &snap, bool lift,
          const std::optional<glm::dvec3> &attachPoint = std::nullopt);
// Moves the object's hanging point onto the snapped point and hangs it there.
bool hangAt(Document *document, SceneObject *object, const ChordSnap &snap);
// False when the object does not hang.
bool unhang(Document *document, SceneObject *object);

HoistObject *placeHoist(Document *document, const QPointF &point, double insertHeight,
                        const std::optional<ChordSnap> &snap, double rotation);

// A straight truss piece centred on the point (or butted onto the face, which
// then decides position, height and direction); a length not above 0 takes
// the profile's.
RigMemberObject *placeTruss(Document *document, const TrussProfile &profile, double length,
                            const std::optional<ConnectionFace> &face, const QPointF &point, double elevation,
                            bool connectOverlaps, double angle);

// The run of members joined end to end that holds the member, from one free
// end to the other, each member once.
std::vector<SpanPiece> orderedSpan(Document *document, RigMemberObject *member);

} // namespace VRO::Ops
