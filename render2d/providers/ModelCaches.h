#pragma once

#include <QSet>
#include <QString>

namespace VRO::ModelCaches {

// Lets go of the model soups of every asset not in `heldAssetIds` (the
// assets of the drawings still open) and, when any went, of the plan line
// art cached under their addresses, which a later soup may take. Returns how
// many soups went.
int releaseAllBut(const QSet<QString> &heldAssetIds);

} // namespace VRO::ModelCaches
