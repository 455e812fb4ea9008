#pragma once

// Turns the scene objects of one space into an MVR scene: which objects go
// across, as which elements, where, with which data and 3D models.

#include "exchange/mvr/MvrScene.h"
#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace VRO {

class Document;
class DocumentAssetStore;
class GeneralSceneDescription;
class MvrArchiveWriter;

struct MvrExportOptions
{
    bool selectionOnly = false;
    QList<UniqueId> selection;
    // Leave out hidden objects and those on hidden layers or departments.
    bool visibleOnly = true;
    // Meshes, mesh groups, other 3D groups and model instances.
    bool scenery = true;
    std::function<void(const QString &text, double fraction)> progress;
};

struct MvrExportCounts
{
    int fixtures = 0;
    int trusses = 0;
    int hoists = 0;
    int focusPoints = 0;
    int videoScreens = 0;
    int projectors = 0;
    int sceneObjects = 0;
    int groups = 0;
    int fixtureTypes = 0;
    int withoutGdtf = 0;
    int twoDOnly = 0;

    // The eight element counts added up: the elements the file will hold.
    int elements() const
    {
        return fixtures + trusses + hoists + focusPoints + videoScreens + projectors + sceneObjects + groups;
    }

    friend bool operator==(const MvrExportCounts &, const MvrExportCounts &) = default;
};

// "%1 fixture(s)", "%1 truss(es)", "%1 hoist(s)" and "%1 other object(s)"
// (focus points, screens, projectors and scene objects summed), each only
// when above 0; the singular word for exactly 1.
QStringList mvrCountParts(const MvrExportCounts &counts);

struct MvrCollectResult
{
    MvrScene scene;
    MvrExportCounts counts;
    QStringList warnings;
    QStringList notes;
    QStringList details;
    int objects = 0;
    int skipped = 0;
};

class MvrExportCollector
{
public:
    // Entry j: visibleOnly * 2 + scenery; the scope comes from `options`.
    static std::array<MvrExportCounts, 4> previewCombos(Document *doc, GeneralSceneDescription *space,
                                                       DocumentAssetStore *assets, const MvrExportOptions &options);
    static MvrCollectResult collect(Document *doc, GeneralSceneDescription *space, DocumentAssetStore *assets,
                                    const MvrExportOptions &options, MvrArchiveWriter &writer);
};

} // namespace VRO
