// The converters that emitEntity dispatches to, one per record kind. Each
// returns the finished record or empty text.
#pragma once

#include "platform/dwg/dwg.h"

#include <string>

namespace VRO::worker {

struct EntityInput {
    const Dwg_Object &object;
    const Dwg_Object_Entity &entity;
    const Dwg_Data &drawing;
    const std::string &layer; // UTF-8, "0" when unresolved
};

// The record's opening: {"type":"<type>","layer":"<layer>"
std::string startRecord(const char *type, const std::string &layer);

std::string writeLineRecord(const EntityInput &in);
std::string writePointRecord(const EntityInput &in);
std::string writeRayRecord(const EntityInput &in, const char *type);
std::string writeCircleRecord(const EntityInput &in);
std::string writeArcRecord(const EntityInput &in);
std::string writeEllipseRecord(const EntityInput &in);
std::string writeSolidRecord(const EntityInput &in);

std::string writeLwpolylineRecord(const EntityInput &in);
std::string writePolyline2dRecord(const EntityInput &in);
std::string writePolyline3dRecord(const EntityInput &in);

} // namespace VRO::worker
