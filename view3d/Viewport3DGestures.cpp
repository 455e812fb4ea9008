// What the view's gestures share: their rays in document space, the source
// canvas told of an object redrawn and the selection's chrome made anew
// after one.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/DocumentObject.h"
#include "view3d/TextEdit3D.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DPick.h"

namespace VRO {

bool Viewport3D::rayFromBaked(double ox, double oy, double oz, double dx, double dy, double dz, glm::dvec3 &origin,
                              glm::dvec3 &dir) const
{
    return v3d_detail::rayFromBaked(bakeOrigin, ox, oy, oz, dx, dy, dz, origin, dir);
}

void Viewport3D::touchInSource(const UniqueId &id)
{
    if (m_link.renderer() && !id.isNull())
        m_link.renderer()->touch(id);
}

void Viewport3D::textDoubleClick(bool hit, const QVector3D &scenePosition)
{
    m_gestures.textEdit->doubleClick(hit, scenePosition);
}

// The selection's chrome after the selection or the scene changed: the
// converted model rows it highlights, the reshape grips and the highlight's
// mask geometries.
void Viewport3D::rebuildSelection()
{
    QSet<QString> ids;
    for (const QPointer<DocumentObject> &object : m_selected.objects())
        if (object)
            ids.insert(object->id().toString());
    m_models->setSelectedIds(ids);
    updateReshapeHandles();
    m_selecting->rebuildMask();
}

} // namespace VRO
