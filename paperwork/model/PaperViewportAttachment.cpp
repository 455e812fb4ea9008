#include "paperwork/model/PaperViewportAttachment.h"

#include "scene/data/Viewport.h"

namespace VRO {

PaperViewportAttachment capturePaperViewportAttachment(Viewport *viewport, const QPointF &point,
                                                       Document *document)
{
    Q_UNUSED(point);
    PaperViewportAttachment attachment;
    attachment.viewport = viewport;
    if (!viewport || !document)
        return attachment;
    attachment.is3D = viewport->sourceKind() == QLatin1String("3d");
    return attachment;
}

} // namespace VRO
