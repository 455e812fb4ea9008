/*
 * Supplies the tile inspector's rows: when the base panel refreshes, rows() reads the renderer's
 * tile state and turns it into text.
 */
#include "devtools/TileDebugPanel.h"

#include "canvas/Canvas2DView.h"

namespace VRO {

TileDebugPanel::TileDebugPanel(QWidget *parent)
    : RenderInspectorPanel(tr("Tile Inspector"), parent)
{
}

QList<QPair<QString, QString>> TileDebugPanel::rows(const Canvas2DView &canvas) const
{
    // Taking one snapshot for the whole table keeps the figures from being gathered by separate
    // calls to the renderer.
    const Scene2DRenderer::TileDebugSnapshot snapshot = canvas.renderer.tileDebugSnapshot();
    // Full takes precedence if both flags are set; with neither, the row reads "none".
    const char *rebuild = snapshot.lastRebuildFull ? "full" : snapshot.lastRebuildPartial ? "partial" : "none";
    return {
        {tr("Tile size (su)"), QString::number(snapshot.tileSize)},
        {tr("Tiles"), QString::number(snapshot.tileCount)},
        {tr("Visible tiles"), QString::number(snapshot.visibleCount)},
        {tr("Rebuilt tiles"), QString::number(snapshot.rebuiltCount)},
        {tr("Last rebuild"), tr(rebuild)},
        {tr("Partial tiles"), QString::number(snapshot.partialTileCount)},
        {tr("Oversized bucket"), snapshot.hasOversized ? tr("yes") : tr("no")},
    };
}

} // namespace VRO
