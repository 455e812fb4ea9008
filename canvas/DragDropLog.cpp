/*
 * Writes the steps of a drag and drop as indented text lines to a single logging category. The
 * functions keep nothing between calls, so the lines read as one block only when the caller logs
 * dropBegin() ahead of the outcomes that follow it. Each of them tests enabled() first and builds
 * no text while debug output is off.
 */
#include "canvas/DragDropLog.h"

#include "scene/data/document/DocumentObject.h"

#include <QLoggingCategory>

namespace VRO::DragDropLog {

namespace {

const QLoggingCategory &category()
{
    // Made on the first call, so the variable is read once and a later change to it has no effect.
    // Unset, 0 or not a number all read as 0, which starts the category at info level.
    static const QLoggingCategory cat("vro.dragdrop", qEnvironmentVariableIntValue("VRO_DRAG_DEBUG") != 0
                                                          ? QtDebugMsg
                                                          : QtInfoMsg);
    return cat;
}

} // namespace

bool enabled()
{
    return category().isDebugEnabled();
}

void dropBegin(const QString &surface, const QString &branch, const QPointF &world)
{
    if (!enabled())
        return;
    qCDebug(category()).noquote() << "[dragdrop] drop" << QString(40, QChar(0x2500));
    qCDebug(category()).noquote() << "  surface :" << surface;
    qCDebug(category()).noquote() << "  branch  :" << branch;
    qCDebug(category()).noquote() << "  world   :" << QStringLiteral("%1,%2").arg(world.x()).arg(world.y());
}

void dropReject(const QString &surface, const QString &kind, const QString &reason)
{
    if (enabled())
        qCDebug(category()).noquote() << "  REJECT  :" << surface << kind << "-" << reason;
}

void placement(const QString &surface, const QString &kind, const QString &detail)
{
    if (!enabled())
        return;
    if (detail.isEmpty())
        qCDebug(category()).noquote() << "  place   :" << kind << "on" << surface;
    else
        qCDebug(category()).noquote() << "  place   :" << kind << "on" << surface << QStringLiteral("(%1)").arg(detail);
}

void createdOne(const QString &kind, const DocumentObject *object)
{
    if (!enabled())
        return;
    // A null object is still logged, as a count of 0, and the return below keeps it from being
    // dereferenced.
    qCDebug(category()).noquote() << "  created :" << (object ? 1 : 0) << "object(s) via" << kind;
    if (!object)
        return;
    if (object->label().isEmpty())
        qCDebug(category()).noquote() << "    -" << object->typeName() << object->id().toString();
    else
        qCDebug(category()).noquote() << "    -" << object->typeName() << object->id().toString()
                                      << QStringLiteral("\"%1\"").arg(object->label());
}

void note(const QString &text)
{
    if (enabled())
        qCDebug(category()).noquote() << "  note    :" << text;
}

} // namespace VRO::DragDropLog
