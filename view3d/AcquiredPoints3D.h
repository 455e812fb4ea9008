#pragma once

#include "scene/data/document/UniqueId.h"
#include "view3d/Snap3D.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QTimer>

#include <functional>
#include <utility>

namespace VRO {

class DocumentObject;

// The points 3D drawing acquires: resting the pointer 450 ms on a snapped
// point remembers it, at most two are kept, oldest first, and a change of
// the object a point came from drops that point.
class AcquiredPoints3D : public QObject
{
    Q_OBJECT

public:
    // The object whose changes drop the points taken from `source`; null
    // when there is none to follow.
    using SourceObject = std::function<DocumentObject *(const UniqueId &source)>;
    explicit AcquiredPoints3D(SourceObject sourceObject, QObject *parent = nullptr);

    // The pointer rests on a snapped point; moving less than 4 pixels onto
    // the same point keeps the dwell running.
    void arm(const QPoint &screenPos, const glm::dvec3 &point, double weight, const UniqueId &source);
    void disarm();
    bool armed() const { return m_armed; }
    // The dwell ended: the armed point is acquired.
    void dwellElapsed();
    void clear();
    // The reference stays valid for the owner's life.
    QList<AcquiredPoint3D> &points() { return m_points; }
    const QList<AcquiredPoint3D> &points() const { return m_points; }

Q_SIGNALS:
    // A point came or went.
    void changed();

private:
    void followSources();
    void dropSource(const UniqueId &source);
    void unfollow();

    SourceObject m_sourceObject;
    QList<AcquiredPoint3D> m_points;
    QTimer m_dwell;
    bool m_armed = false;
    QPoint m_screenPos;
    AcquiredPoint3D m_candidate;
    QList<QMetaObject::Connection> m_follows;
};

} // namespace VRO
