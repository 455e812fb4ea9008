#include "canvas/SheetViewportIndex.h"

#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/paperwork/Viewport.h"

namespace VRO {

const QList<UniqueId> &SheetViewportIndex::ids(const Document &document)
{
    if (stale) {
        listed.clear();
        // Told by C++ type: a cast of each object reads its cold private data.
        ClassKinds<1> viewports({&Viewport::staticMetaObject});
        for (const auto &object : document.objects())
            if (viewports.of(object.get()))
                listed.append(object->id());
        stale = false;
    }
    return listed;
}

void SheetViewportIndex::forget(const UniqueId &id)
{
    if (listed.contains(id))
        stale = true;
}

} // namespace VRO
