#include "tools/Tool.h"

#include "scene/data/DocumentObject.h"
#include "scene/data/Viewport.h"

namespace VRO {

Tool::Tool(QObject *parent)
    : QObject(parent)
{
}

Tool::~Tool() = default;

bool Tool::mousePressEvent(QMouseEvent *, const QPointF &, Document *) { return false; }
bool Tool::mouseDoubleClickEvent(QMouseEvent *, const QPointF &, Document *) { return false; }
bool Tool::mouseMoveEvent(QMouseEvent *, const QPointF &, Document *) { return false; }
bool Tool::mouseReleaseEvent(QMouseEvent *, const QPointF &, Document *) { return false; }
bool Tool::keyPressEvent(QKeyEvent *, Document *) { return false; }
bool Tool::keyReleaseEvent(QKeyEvent *, Document *) { return false; }
bool Tool::toolWheelEvent(double, Qt::KeyboardModifiers, Document *) { return false; }
void Tool::setSelection(const QList<DocumentObject *> &) {}
void Tool::cancelGesture(Document *) {}

void Tool::onObjectAboutToBeRemoved(DocumentObject *object)
{
    if (object && hoveredViewport && static_cast<DocumentObject *>(hoveredViewport.data()) == object)
        hoveredViewport = nullptr;
}

void Tool::onObjectRemoved(const UniqueId &) {}

QList<InputHint> Tool::inputHints(Qt::KeyboardModifiers) const
{
    return {};
}

QPainterPath Tool::previewPath(double) const
{
    return previewPath();
}

QString Tool::warningForView(double, const QSize &) const
{
    return QString();
}

} // namespace VRO
