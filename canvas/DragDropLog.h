#pragma once

#include <QPointF>
#include <QString>

namespace VRO {

class DocumentObject;

// Diagnostics of drag and drop, written to the logging category
// "vro.dragdrop"; off unless that category's debug output is on
// (VRO_DRAG_DEBUG=1 switches it on).
namespace DragDropLog {
bool enabled();
void dropBegin(const QString &surface, const QString &branch, const QPointF &world);
void dropReject(const QString &surface, const QString &kind, const QString &reason);
void placement(const QString &surface, const QString &kind, const QString &detail);
void createdOne(const QString &kind, const DocumentObject *object);
void note(const QString &text);
} // namespace DragDropLog

} // namespace VRO
