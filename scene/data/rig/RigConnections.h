#pragma once

#include "scene/data/document/UniqueId.h"
#include "scene/data/rig/HoistObjectHanging.h"

#include <QList>
#include <QString>

#include <glm/vec3.hpp>

#include <utility>
#include <vector>

namespace VRO {

class Document;
class DocumentObject;
class SceneObject;

// (source, copy) pairs in the order the copies were made.
using RigClonePairs = std::vector<std::pair<const SceneObject *, SceneObject *>>;

// One rig connection between two objects, detached from the document so it
// can travel through the clipboard and be recreated between copies.
struct RigConnectionRecord
{
    UniqueId from = UniqueId::createNull();
    UniqueId to = UniqueId::createNull();
    QString type;
    QString label;
    glm::dvec3 fromPoint{0.0, 0.0, 0.0};
    glm::dvec3 toPoint{0.0, 0.0, 0.0};
};

// Connections of the document whose two ends both lie among the given
// objects (group members included, recursively); each connection once.
std::vector<RigConnectionRecord> internalRigConnections(Document *document,
                                                        const std::vector<const SceneObject *> &objects);

// Re-points the relations that joined the copied objects onto their copies
// and recreates the recorded connections between copies. Each pair is
// (object bearing a copied object's id, its copy in the document).
void relinkRigClones(Document *document, const RigClonePairs &clones, const std::vector<RigConnectionRecord> &records);

// The same with the connections recorded among the sources right now.
void relinkRigClones(Document *document, const RigClonePairs &clones);

// Hangs each copy whose source hangs on a rig member that was not copied with
// it on that same member, where the copy's hanging point lands on the member
// (along it, on the source's chord); a copy that lands off it stays unhung.
void hangClonesOnCarriers(Document *document, const RigClonePairs &clones);

// Appends the ids of the connections attached to the object's rig ids (its
// own, or a plain group's rig-connectable members) that the list lacks.
void appendRigConnectionIds(Document *document, const DocumentObject *object, QList<UniqueId> &ids);

} // namespace VRO
