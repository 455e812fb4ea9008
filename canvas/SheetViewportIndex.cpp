#include "canvas/SheetViewportIndex.h"

#include "scene/data/document/Document.h"
#include "scene/data/paperwork/Viewport.h"

namespace VRO {

const QList<UniqueId> &SheetViewportIndex::ids(const Document &document)
{
    if (stale) {
        listed.clear();
        for (const auto &object : document.objects())
            if (qobject_cast<Viewport *>(object.get()))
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
