#pragma once

#include <QPointF>
#include <QString>

class QLoggingCategory;

namespace VRO {

class DocumentObject;

// Diagnostics of drag and drop: plain debug lines of the logging category
// "vro.dragdrop", so a failed placement can be followed from the start of the
// drag to the objects it made. On unless a logging rule silences the
// category; a non-zero integer in VRO_DRAG_DEBUG turns them on even then.
// Callers that would build costly texts for these lines ask enabled() first.
namespace DragDropLog {
const QLoggingCategory &lcDragDrop();
bool enabled();
void note(const QString &text);
void dropReject(const QString &surface, const QString &branch, const QString &reason);
void placement(const QString &surface, const QString &mode, const QString &detail);
// A placement point as "@(x,y)", each coordinate exactly: six digits would
// round a drop far from the origin.
QString pointText(const QPointF &point);
// `count` counts null entries too; they get no line of their own.
void created(const QString &via, const DocumentObject *const *objects, int count);
void createdOne(const QString &via, const DocumentObject *object);
void dropBegin(const QString &surface, const QString &branch, const QPointF &world);
void fixtureResource(const QString &source, const QString &item, bool materialised, const QString &resource);
void dragStart(const QString &source, const QString &item, const QString &content, const QString &name,
               const QString &payload, int itemCount);
void ghost(const QString &source, const QString &item, int previewEntries, qint64 previewBytes);
} // namespace DragDropLog

} // namespace VRO
