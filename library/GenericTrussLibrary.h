#pragma once

namespace VRO {

class UserLibraryStore;

// Rows the generic truss catalogue holds: four cross-sections in twenty
// lengths each.
inline constexpr int k_genericTrussRowCount = 80;

// Writes (or refreshes in place) the generic straight truss rows into the
// user library. Returns k_genericTrussRowCount when every row was written,
// -1 when the store is null or any write failed; rows written before a
// failure stay, and the reason is the store's lastError().
int seedGenericTrussLibrary(UserLibraryStore *store);

// What a picker offers a new user: seeds the generic trusses, with
// thumbnails of `side` pixels, into a library that holds none of them yet.
// The rows written; 0 when the library has one already (a user's own edits
// and removals stay), -1 when the store is null, closed or refuses a row.
int ensureGenericTrussLibrary(UserLibraryStore *store, int side);

// Renders and stores a PNG thumbnail of `side` pixels for every "Straight
// Truss" row without a 3D model whose geometry is a truss profile: the plan
// glyph a placed piece of it shows, fitted with a tenth of the side as
// margin. The number of rows stored; 0 for a null store.
int generateGenericTrussThumbnails(UserLibraryStore *store, int side);

} // namespace VRO
