// A double click on a text in 3D opens it in the in-place editor.
#include "scene/data/document/Document.h"
#include "scene/data/drawing/TextObject.h"
#include "view3d/Viewport3D.h"

namespace VRO {

void Viewport3D::textDoubleClick(bool hit, const QVector3D &scenePosition)
{
    const SceneSourcePort *source = sourcePort();
    if (!hit || !source || !source->offers().hitTest || !m_document)
        return;
    const glm::dvec3 q = docFromBakedPoint(scenePosition);
    const UniqueId id = source->hitTest(QPointF(q.x, q.y));
    if (id.isNull())
        return;
    if (auto *text = qobject_cast<TextObject *>(m_document->objectById(id)))
        beginTextEdit3D(text);
}

} // namespace VRO
