#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPainterPath>

namespace VRO {

class Asset;

// The ink of one 2D content object of an asset, in the asset's coordinates:
// what a drag ghost or a small preview draws.
struct AssetPreviewEntry
{
    QPainterPath path;
    bool filled = false;
    QColor fillColor;
    QColor strokeColor;
    double strokeWidth = 0.0;
};

QList<AssetPreviewEntry> buildAssetPreviewEntries(const Asset *asset);
// QDataStream version 20: a 32-bit count, then per entry the path, the filled
// flag, both colours and the stroke width.
QByteArray serializeAssetPreviewEntries(const QList<AssetPreviewEntry> &entries);
// Empty for empty bytes or any stream error; never trusts the count.
QList<AssetPreviewEntry> deserializeAssetPreviewEntries(const QByteArray &bytes);

} // namespace VRO
