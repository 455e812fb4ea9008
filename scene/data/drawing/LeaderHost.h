#pragma once

#include <QPointF>
#include <QtGlobal>

namespace VRO {

class DocumentObject;
class Viewport;

// Value form of a leader attribute group (LeaderAttributes).
struct LeaderSpec
{
    int shape = 0;
    int objectEnd = 1;
    int tagEnd = 0;
    int tagAttach = 0;
    double shoulder = 0.0;
    QPointF bend;
    double markerSize = 0.0;
    bool autoHide = true;
    quint32 strokeColor = 0xff000000u;
    double strokeWidth = 1.0;
    int strokeStyle = 0;
};

// Interface of objects that draw a leader to a target. Not a QObject: hosts
// inherit it beside their document-object base (qobject_cast by the name
// "LeaderHost" answers it).
class LeaderHost
{
public:
    virtual ~LeaderHost() = default;

    virtual bool leaderActive() const = 0;
    virtual LeaderSpec leaderSpec() const = 0;
    virtual void setLeaderBend(double shoulder, const QPointF &bend) = 0;
    // Moves the object end to a world point, optionally attaching it to the
    // target; true when the host accepted the move.
    virtual bool moveLeaderObjectEnd(const QPointF &worldPoint, DocumentObject *target, Viewport *viewport,
                                     bool attach) = 0;
};

// The object's leader interface, or null (also for a null object).
LeaderHost *asLeaderHost(DocumentObject *object);

} // namespace VRO
