#pragma once

#include "exchange/mvr/MvrScene.h"

#include <QByteArray>

namespace VRO {

// Writes an MvrScene as GeneralSceneDescription.xml (MVR 1.6).
class MvrXmlWriter
{
public:
    // Never fails; kept fragments that are not well-formed are left out.
    static QByteArray write(const MvrScene &scene);
};

} // namespace VRO
