/*
 * Finds the LeaderHost side of a document object at run time.
 */
#include "scene/data/LeaderHost.h"

#include "scene/data/DocumentObject.h"

namespace VRO {

// Null when the object is null or its class does not also derive from LeaderHost.
LeaderHost *asLeaderHost(DocumentObject *object)
{
    return dynamic_cast<LeaderHost *>(object);
}

} // namespace VRO
