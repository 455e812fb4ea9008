// What data tags add to the DXF export: the shapes their empty fields hide,
// and their leaders as polylines with solid arrowheads.
#pragma once

#include "scene/data/document/UniqueId.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <unordered_set>

namespace VRO {

class DataTagInstance;
struct LeaderMarker;

namespace dxfexport {

void collectSuppressedTagShapes(const DataTagInstance &tag, std::unordered_set<UniqueId> &suppressed);
QList<QJsonObject> dataTagLeaderEntities(const DataTagInstance &tag, double unitScale);
std::optional<QJsonObject> leaderArrowSolid(const LeaderMarker &marker, const QString &layer, int rgb, double unitScale);

} // namespace dxfexport
} // namespace VRO
