#pragma once

// The snap switches and strengths live twice: in the settings record and in
// each canvas's snap engine. One list of the pairs serves both directions.

#include "settings/AppConfig.h"
#include "tools/SnapEngine.h"

namespace VRO {

// Calls `pair(settingsField, engineField)` for every snap setting.
template <typename Config, typename Engine, typename Pair>
void forEachSnapSetting(Config &config, Engine &engine, Pair &&pair)
{
    pair(config.snappingEnabled, engine.enabled);
    pair(config.snapEndpoints, engine.endpoints);
    pair(config.snapIntersections, engine.intersections);
    pair(config.snapMidpoints, engine.midpoints);
    pair(config.snapOnLine, engine.onLine);
    pair(config.endpointStrength, engine.endpointStrength);
    pair(config.intersectionStrength, engine.intersectionStrength);
    pair(config.midpointStrength, engine.midpointStrength);
    pair(config.onLineStrength, engine.onLineStrength);
}

// The leading settings block of a snap engine, as one canvas hands it on.
inline void copySnapSettings(const SnapEngine &from, SnapEngine &to)
{
    to.enabled = from.enabled;
    to.endpoints = from.endpoints;
    to.intersections = from.intersections;
    to.midpoints = from.midpoints;
    to.onLine = from.onLine;
    to.axisExtensions = from.axisExtensions;
    to.endpointStrength = from.endpointStrength;
    to.intersectionStrength = from.intersectionStrength;
    to.midpointStrength = from.midpointStrength;
    to.onLineStrength = from.onLineStrength;
}

} // namespace VRO
