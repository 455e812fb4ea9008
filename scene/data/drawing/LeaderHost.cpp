/*
 * Finds an object's leader interface through its run-time type.
 */
#include "scene/data/drawing/LeaderHost.h"

#include "scene/data/document/DocumentObject.h"

namespace VRO {

LeaderHost *asLeaderHost(DocumentObject *object)
{
    return dynamic_cast<LeaderHost *>(object);
}

} // namespace VRO
