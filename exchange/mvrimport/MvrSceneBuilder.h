#pragma once

// The apply step of MVR import: a scanned scene becomes design layers,
// departments, object types and placed objects in one "Import MVR" undo step.

#include "exchange/importscheme/ImportScheme.h"
#include "exchange/mvrimport/MvrGdtfResolver.h"
#include "exchange/mvr/MvrGeometryIngest.h"

#include <QHash>
#include <QString>

namespace VRO {

class Document;
class SceneObject;
struct MvrRigData;
struct MvrScene;

class MvrSceneBuilder
{
public:
    MvrSceneBuilder() = delete;

    // Objects one import adds to the drawing at most. Fixtures bring their
    // whole body and every 3D part is an object, so what is made is counted,
    // not what the file lists: objects past this are left out and named.
    static constexpr qsizetype kMaxNewObjects = 150000;
    // New fixtures at most, each with its schema and body, placeholders too.
    static constexpr int kMaxNewFixtures = 20000;

    struct Input
    {
        const MvrScene *scene = nullptr;
        const MvrGdtfResolver::ScanResult *gdtfScan = nullptr;
        const MvrGeometryIngest::ScanResult *geometryScan = nullptr;
        // The rig entry of the archive, read only from files this program
        // wrote; may be null.
        const MvrRigData *rig = nullptr;
        QString fileName;
        bool updateExisting = true;
        bool keepLayers = true;
        bool placeholders = true;
        bool keepClasses = true;
        bool scenery = true;
        qsizetype maxNewObjects = kMaxNewObjects;
        int maxNewFixtures = kMaxNewFixtures;
    };

    // The option map of the review onto the flags; unknown values keep the
    // default behaviour.
    static void applyOptions(Input &input, const ImportParams &params);

    // GUI thread. Opens, and always commits, one transaction once the input
    // and the context are usable.
    static ImportOutcome build(const Input &input, const ImportContext &context);

    // Every scene object of the document under the UUID it exports with;
    // the first in document order wins.
    static QHash<QString, SceneObject *> indexStoredUuids(Document *document);
};

} // namespace VRO
