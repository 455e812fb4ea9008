#pragma once

#include "scene/data/document/UniqueId.h"
#include "scene/data/drawing/LeaderHost.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <utility>

namespace VRO {

// World-space facts a host's provider gathers for one leader layout.
struct LeaderInputs
{
    QPointF objectPoint;
    QRectF frame;            // the tag's frame; zero width and height: none
    QPointF anchor;          // tag-side point without a frame or when attached at the anchor
    QList<QPointF> outline;  // target outline, a closed polygon; used from two points on
    double defaultMarkerSize = 0.0;
};

// One end decoration; `direction` is the unit direction in which the path
// arrives at `point`.
struct LeaderMarker
{
    int kind = 0; // 0 none, 1 filled arrow, 2 open arrow, 3 dot, 4 tick
    QPointF point;
    QPointF direction;
    double size = 0.0;
};

struct LeaderGeometry
{
    QList<QPointF> points; // object end first
    LeaderMarker objectEnd;
    LeaderMarker tagEnd;
    QPointF objectHandle;
    QPointF midPoint;
    QPointF bendHandle;
    bool hidden = false;
};

// Lays a leader out; pure. Degenerate input (coincident or non-finite ends)
// gives a hidden geometry.
LeaderGeometry buildLeaderGeometry(const LeaderSpec &spec, const LeaderInputs &inputs);

// The stroke path (polyline and open markers) and the fill path (solid
// markers) of a geometry; both empty when it is hidden or has fewer than two
// points.
std::pair<QPainterPath, QPainterPath> leaderPaths(const LeaderGeometry &geometry);

// The last geometry built per host, for the selection tool's leader grips.
// GUI thread only.
namespace LeaderGeometryCache {
void publish(const UniqueId &id, const LeaderGeometry &geometry);
std::optional<LeaderGeometry> lookup(const UniqueId &id);
void forget(const UniqueId &id);
} // namespace LeaderGeometryCache

// Ids of a host's leader render records; never document object ids.
namespace LeaderChrome {
UniqueId strokeId(const UniqueId &owner);
UniqueId fillId(const UniqueId &owner);
} // namespace LeaderChrome

} // namespace VRO
