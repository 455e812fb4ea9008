#pragma once

// What a converted model's materials say, for the suites that check that a
// material library was read (or was not).

#include "mesh/model/GltfCompliance.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

namespace vro_test {

// Whether the GLB has a pure red base colour: an OBJ's material named in
// the model exists either way, grey when its library was not read.
inline bool glbHasRed(const QByteArray &glb)
{
    for (const QJsonValue &m : VRO::GltfCompliance::glbJson(glb).value(QLatin1String("materials")).toArray()) {
        const QJsonArray colour = m.toObject()
                                      .value(QLatin1String("pbrMetallicRoughness"))
                                      .toObject()
                                      .value(QLatin1String("baseColorFactor"))
                                      .toArray();
        if (colour.size() >= 3 && colour[0].toDouble() == 1.0 && colour[1].toDouble() == 0.0
            && colour[2].toDouble() == 0.0)
            return true;
    }
    return false;
}

} // namespace vro_test
