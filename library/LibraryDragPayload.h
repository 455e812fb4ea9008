#pragma once

// The six library drag formats and the readers of their text payloads:
// what the Library grid writes and every drop target reads.
#include <QByteArray>
#include <QString>
#include <QStringList>

class QMimeData;

namespace VRO {

namespace LibraryMime {
inline const QString Item = QStringLiteral("application/x-vro-library-item");
inline const QString Place = QStringLiteral("application/x-vro-library-place");
inline const QString Preview = QStringLiteral("application/x-vro-library-preview");
inline const QString Symbol = QStringLiteral("application/x-vro-symbol-id");
inline const QString Asset = QStringLiteral("application/x-vro-asset-id");
inline const QString TitleBlockLayout = QStringLiteral("application/x-vro-title-block-layout");
} // namespace LibraryMime

// The source id and item ids of a library-item payload: lines, empty ones
// dropped, the first the source; false with fewer than two lines.
bool parseLibraryItemPayload(const QByteArray &payload, QString &sourceId, QStringList &itemIds);
// The same for a drag's data; false for null data or another drag.
bool parseLibraryDrag(const QMimeData *mime, QString &sourceId, QStringList &itemIds);
// Splits a place or title-block payload at its first line feed; false when
// it is missing or first.
bool splitLibraryPair(const QByteArray &payload, QString &sourceId, QString &itemId);

} // namespace VRO
