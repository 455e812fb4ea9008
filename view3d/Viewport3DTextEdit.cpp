// A double click on a text in 3D opens it in the in-place editor.
#include "scene/data/document/Document.h"
#include "scene/data/drawing/TextObject.h"
#include "view3d/Viewport3D.h"

namespace VRO {

void Viewport3D::textDoubleClick(bool hit, const QVector3D &scenePosition)
{
    if (!hit || !m_sourceObject || !m_sourceHitTest || !m_document)
        return;
    const glm::dvec3 q = docFromBakedPoint(scenePosition);
    const UniqueId id = m_sourceHitTest(QPointF(q.x, q.y));
    if (id.isNull())
        return;
    if (auto *text = qobject_cast<TextObject *>(m_document->objectById(id)))
        beginTextEdit3D(text);
}

} // namespace VRO
