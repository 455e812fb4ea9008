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

} // namespace VRO
