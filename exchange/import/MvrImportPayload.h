#pragma once

// What an MVR scan keeps for the review and the build: the scene, both scan
// results and the rig entry by value, so apply needs neither the file nor
// the report.

#include "exchange/import/ImportSources.h"
#include "exchange/mvr/MvrRigData.h"
#include "exchange/mvr/MvrScene.h"
#include "exchange/mvrimport/MvrGdtfResolver.h"
#include "exchange/mvr/MvrGeometryIngest.h"

#include <QHash>
#include <QString>

#include <array>

namespace VRO {

struct MvrImportSource::Payload
{
    bool scanned = false;
    QString fileName;
    MvrScene scene;
    MvrGdtfResolver::ScanResult gdtf;
    MvrGeometryIngest::ScanResult geometry;
    MvrRigData rig;
    QHash<QString, int> uuidKinds;
    std::array<int, 8> kindCounts{};
    int fixturesWithoutType = 0;
    std::array<int, 8> alreadyByKind{};
    int alreadyTotal = 0;
};

} // namespace VRO
