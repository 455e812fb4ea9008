#pragma once

#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/rig/RigConnectable.h"
#include "scene/data/rig/RigMesh.h"

#include <vector>

namespace VRO {

class EquipmentObject;

// A truss or pipe member: a plan/mesh pair whose 2D half is the equipment
// that carries its sizes and whose ends join other members. The member frame
// runs along X from -L/2 (end 0) to +L/2 (end 1), Y across, Z up.
class RigMemberObject : public ComputedGeometryObject, public RigConnectable
{
    Q_OBJECT

public:
    enum Kind : int { Truss = 0, Pipe = 1 };
    enum ChordSide : int { Bottom = 0, Top = 1 };

    // One chord a load can hang from, in world coordinates.
    struct AttachmentChord
    {
        glm::dvec3 chordStart{0.0, 0.0, 0.0};
        glm::dvec3 chordEnd{0.0, 0.0, 0.0};
        double radius = 0.0;
        // Position in the cross-section: (member Y, member Z).
        glm::dvec2 layout{0.0, 0.0};
    };

    // Kind and sizes read from the equipment in one pass; length 0 without
    // an equipment half.
    struct Profile
    {
        Kind kind = Truss;
        double length = 0.0;
        double width = 3000.0;
        double height = 3000.0;
        double chordDiameter = 500.0;
        RigMesh::Shape shape = RigMesh::Square;
        bool operator==(const Profile &) const = default;
    };

    RigMemberObject();

    QString typeName() const override;
    void onReferencedObjectRemoved(DocumentObject *removed) override;
    // A copy is never joined to anything.
    SceneObject *duplicate(Document *document) const override;
    void regenerateMesh() override;

    // One point per connection face (role 0, member end).
    std::vector<RigConnectionPoint> rigConnectionPoints() const override;
    // Re-aims the member about its other end so the dragged end lands on the
    // target; a commit also relinks that end.
    void moveRigConnectionPoint(int index, const RigDropTarget &target, bool commit) override;

    EquipmentObject *equipment() const;
    // kind() and the sizes at once, for scans over many members.
    Profile profile() const;
    Kind kind() const;
    double memberLength() const;
    double memberWidth() const;
    double memberHeight() const;
    double memberChordDiameter() const;
    RigMesh::Shape crossSectionShape() const;

    glm::dvec3 upNormalWorld() const;
    std::vector<glm::dvec3> centreLineLocal() const;
    std::vector<glm::dvec3> centreLineWorld() const;
    std::vector<AttachmentChord> attachmentChordsWorld(ChordSide side) const;
    std::vector<RigMesh::BraceInstance> braceInstancesWorld() const;
    std::vector<ConnectionFace> connectionFaces() const;
    RigMemberObject *connectedMember(int end) const;
    bool isFaceFree(int end) const;

    // Joins end endA of a to end endB of b (both links written).
    static void connect(RigMemberObject *a, int endA, RigMemberObject *b, int endB);
    // Frees the end, clearing the partner's link back as well.
    static void disconnect(RigMemberObject *member, int end);
    // Wraps an equipment object of the document into a new member at the
    // position with the rotation about Z; null when no object type can be
    // found or made.
    static RigMemberObject *wrapGeneric(Document *document, EquipmentObject *equipment, const glm::dvec3 &position,
                                        double rotation);

    AttributeLink &startConnectionLink() { return m_startConnection; }
    const AttributeLink &startConnectionLink() const { return m_startConnection; }
    AttributeLink &endConnectionLink() { return m_endConnection; }
    const AttributeLink &endConnectionLink() const { return m_endConnection; }

protected:
    AttributeLink m_startConnection;
    AttributeLink m_endConnection;

private:
    AttributeLink &endLink(int end) { return end != 0 ? m_endConnection : m_startConnection; }
    const AttributeLink &endLink(int end) const { return end != 0 ? m_endConnection : m_startConnection; }
    RigMemberObject *resolveEnd(int end) const;

    // What the mesh was last built from, and what it then held: a change of
    // the equipment that leaves its sizes alone builds nothing.
    Profile m_builtProfile;
    quint64 m_builtMeshHash = 0;
    bool m_builtValid = false;
};

// Free connection faces of every member of the document, in document order.
std::vector<ConnectionFace> collectFreeConnectionFaces(Document *document);
// The member and every member joined to it, directly or (optionally)
// through connection objects; each once, the given member first.
std::vector<UniqueId> connectedSpanIds(Document *document, const UniqueId &memberId, bool throughConnections);
// Free faces of the members joined end to end with the given one.
std::vector<ConnectionFace> freeConnectionFacesInSpan(Document *document, const UniqueId &memberId);

} // namespace VRO
