// What the view's gestures share: their rays in document space, the source
// canvas told of an object redrawn and the selection's chrome made anew
// after one.
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/DocumentObject.h"
#include "view3d/ModelScene.h"
#include "view3d/SelectionPresenter.h"
#include "view3d/TextEdit3D.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DPick.h"

namespace VRO {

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
    m_parts->models->setSelectedIds(ids);
    updateReshapeHandles();
    m_parts->selection->rebuildMask();
}

} // namespace VRO
