#pragma once

#include "scene/data/drawing/LeaderGeometry.h"

#include <QList>

namespace VRO {

class Scene2DRenderer;

namespace LeaderChrome {

// Creates, updates and removes the owner's leader records (at most a stroke
// and a fill record). `ids` holds the record ids of the previous call on
// entry and those of this call on return; a hidden geometry removes them all.
void apply(Scene2DRenderer *renderer, const UniqueId &owner, const LeaderGeometry &geometry,
           const LeaderSpec &spec, QList<UniqueId> &ids);

} // namespace LeaderChrome
} // namespace VRO
