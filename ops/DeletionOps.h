#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>

namespace VRO {
class Document;
}

namespace VRO::Ops {

// The ids to delete with the named ones: each group's members (depth first)
// and the connections that link to any of them, each once, in that order.
QList<UniqueId> expandDeletion(Document *document, const QList<UniqueId> &ids);

// Deletes the expanded set as one undo step "Delete Objects" (or in the
// caller's transaction); the number of ids deleted, 0 when none was found.
int deleteObjects(Document *document, const QList<UniqueId> &ids);

} // namespace VRO::Ops
