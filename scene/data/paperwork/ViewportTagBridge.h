#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QPolygonF>

namespace VRO {

class Document;
class Viewport;

// What a sheet viewport shows, for tagging objects through it.
namespace ViewportTagBridge {

// The object's outline on the sheet as the viewport shows it: its recorded
// footprint, placed with the viewport; empty when the viewport does not show it.
QPolygonF paperOutline(Viewport *viewport, const UniqueId &objectId);

// The objects of the viewport's completed scope snapshot, each once.
QList<UniqueId> shownObjects(const Viewport *viewport);

} // namespace ViewportTagBridge

} // namespace VRO
