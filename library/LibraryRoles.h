#pragma once

#include <Qt>

namespace VRO {

// The item data of a library grid's tiles: what the Library panel and the
// picker set, the delegate paints and every part of the panel reads.
namespace LibraryRoles {
inline constexpr int ItemIdRole = Qt::UserRole + 1;
inline constexpr int SourceIdRole = Qt::UserRole + 2;
inline constexpr int ContentTypeRole = Qt::UserRole + 3;
inline constexpr int FolderPathRole = Qt::UserRole + 4;
inline constexpr int TypeColourRole = Qt::UserRole + 5;
inline constexpr int TypeGlyphRole = Qt::UserRole + 6;
inline constexpr int TagsRole = Qt::UserRole + 7;
inline constexpr int IsFolderRole = Qt::UserRole + 8;
inline constexpr int FolderColourRole = Qt::UserRole + 9;
inline constexpr int FolderPreviewsRole = Qt::UserRole + 10;
inline constexpr int DropTargetRole = Qt::UserRole + 11;
inline constexpr int QuantityRole = Qt::UserRole + 12;
inline constexpr int RequestTileRole = Qt::UserRole + 13;
} // namespace LibraryRoles

} // namespace VRO
