#pragma once

#include "view3d/MeshPickBox.h"
#include "view3d/MeshRowMemo.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <array>
#include <utility>
#include <vector>

namespace VRO {

// The model rows one pass over the shown carriers makes, and the boxes and
// lookups that go with them, gathered apart from the model scene's: a rebuild
// spread over turns makes them a slice at a time and swaps them in at once.
struct MeshRowsPass
{
    std::vector<MeshModelListRow> rows;
    std::vector<std::array<float, 6>> boxes;
    std::vector<MeshPickBox> picks;
    QSet<UniqueId> meshIds;
    QSet<QString> fileBoxed;
    QHash<UniqueId, int> rowAt, boxAt, pickAt, procPickAt;
    QHash<UniqueId, v3d_detail::ModelSource> shownModels;
    QHash<UniqueId, ProcPickAabb> procPicks;
    // The converted files already asked for, by asset.
    QHash<QString, QString> readyUrls;
    MeshRowMade made;
    // A spread pass: how far the listing of the carriers has come, the
    // carriers listed once, how many have their rows, and how far the walk
    // for the generated meshes' pick boxes has come.
    size_t listedUpTo = 0;
    bool listed = false;
    std::vector<std::pair<UniqueId, v3d_detail::ModelSource>> carriers;
    size_t rowsMade = 0;
    size_t walked = 0;
};

} // namespace VRO
