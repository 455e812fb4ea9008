// One pass over a drawing's object list that builds the tables the
// conversion looks names, owners and layouts up in.
#pragma once

#include "workers/plotsift/EntityConversion.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace VRO::worker {

struct PrePassTables {
    HandleTextTable layerNames;
    HandleRealTable styleHeights;
    HandleTextTable styleFonts;
    DimStyleTable dimensionStyles;
    HandleTextTable imagePaths;
    PdfDefinitionTable pdfDefinitions;
    HandleTextTable blockNames;
    uint64_t modelSpaceHandle = 0;
    std::vector<uint64_t> paperSpaceBlocks; // each handle once, in object-list order
    std::unordered_map<uint64_t, const Dwg_Object *> layoutByBlock;
    std::unordered_set<uint64_t> clipBoundaryHandles;
    std::unordered_map<uint64_t, std::vector<const Dwg_Object *>> entitiesByOwner;
};

// `drawingPath` is the path the drawing was read from; its folder is where
// PDF underlays are looked for when their stored path does not exist.
PrePassTables runPrePass(const Dwg_Data &dwg, const std::string &drawingPath, bool wideText);

// Owner handle value of an entity, 0 for none.
uint64_t ownerHandleOf(const Dwg_Object &object);

} // namespace VRO::worker
