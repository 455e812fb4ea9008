#pragma once

#include "exchange/mvr/MvrScene.h"

#include <QByteArray>

class QXmlStreamWriter;

namespace VRO {

// Writes an MvrScene as GeneralSceneDescription.xml (MVR 1.6).
class MvrXmlWriter
{
public:
    // Never fails; kept fragments that are not well-formed are left out.
    static QByteArray write(const MvrScene &scene);
    // One empty Network element per entry; the caller closes the last one.
    static void writeNetworks(QXmlStreamWriter &xml, const QList<MvrNetwork> &networks);
};

} // namespace VRO
