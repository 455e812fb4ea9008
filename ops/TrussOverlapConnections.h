#pragma once

namespace VRO {

class Document;
class RigMemberObject;

// Ties the truss to every other truss that crosses or runs beside it in plan
// within reach in height by a "clamp" connection, in the caller's
// transaction; pairs joined end to end or already connected are left alone.
void createTrussOverlapConnections(RigMemberObject *member, Document *document);

} // namespace VRO
