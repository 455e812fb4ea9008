/*
 * Shows how the bound canvas's renderer divides its scene into tiles and when it bakes them again.
 * Binding switches on the renderer's tile tracking and, if ticked, the overlay; unbinding or
 * destroying the panel switches both off. Each painted frame goes through frameArrived, which logs
 * a history row if something was rebuilt and then calls refresh. refresh redraws the tile table
 * and the summary from a fresh snapshot, while the history lives only in its table widget.
 */
#include "devtools/inspectors/TileDebugPanel.h"

#include "canvas/Canvas2DView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace VRO {

namespace {

const QString kDash = QStringLiteral("\u2014");

// Serves both as the sort key and as the Tris column, so the order of the rows agrees with the
// numbers shown.
int triangleTotal(const Scene2DRenderer::TileDebugInfo &tile)
{
    return tile.fillTriangles + tile.strokeTriangles + tile.transFillTriangles + tile.transStrokeTriangles;
}

// Undoes what canvasBound switched on. Both ways of letting go of a live canvas, rebinding and
// destroying the panel, come through here.
void releaseCanvas(Canvas2DView *canvas)
{
    canvas->setTileDebugOverlay(false);
    canvas->renderer.tileDebugEnabled = false;
}

} // namespace

TileDebugPanel::TileDebugPanel(QWidget *parent)
    : RenderInspectorPanel(tr("Tile Inspector"), parent)
{
    overlayCheck = new QCheckBox(tr("Show tile grid overlay"), bodyWidget());
    overlayCheck->setToolTip(
        tr("Draw the renderer's tile grid on the canvas: visible tiles bright, off-screen\ntiles dim, the always-drawn "
           "oversized bucket magenta. A tile flashes (red =\nfull rebuild, orange = partial) when it is re-baked, "
           "fading over ~0.3 s."));
    bodyLayout->addWidget(overlayCheck);
    summaryLabel = makeSummaryLabel();
    bodyLayout->addWidget(summaryLabel);
    addSectionHeader(tr("TOP TILES (by triangles)"));
    topTilesTable = makeTable(kTopTiles, 4, {tr("Tile"), tr("Tris"), tr("Tex"), tr("State")}, 0);
    bodyLayout->addWidget(topTilesTable, 1);
    addSectionHeader(tr("REBUILD HISTORY"));
    // Starts with no rows; frameArrived inserts them together with their items.
    historyTable = makeTable(0, 5, {tr("Frame"), tr("Type"), tr("Tiles"), tr("Objects"), tr("ms")}, 1);
    bodyLayout->addWidget(historyTable, 1);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(makeLiveCheck(tr("The GPU canvas only repaints on demand, so the tables update when you "
                                    "pan/zoom/edit.\nEnable this to drive continuous repaints and watch steady-state "
                                    "behaviour.")));
    row->addStretch(1);
    clearHistoryButton = new QPushButton(tr("Clear history"), bodyWidget());
    clearHistoryButton->setFocusPolicy(Qt::NoFocus);
    row->addWidget(clearHistoryButton);
    bodyLayout->addLayout(row);

    connect(overlayCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (Canvas2DView *view = canvas())
            view->setTileDebugOverlay(on);
    });
    connect(clearHistoryButton, &QPushButton::clicked, this, &TileDebugPanel::clearHistory);
    // No canvas is bound yet, so this only puts the unbound text into the summary. It has to come
    // last, as refresh uses the widgets made above.
    refresh();
}

TileDebugPanel::~TileDebugPanel()
{
    // The base class does not call canvasUnbound on destruction, so the release happens here.
    // canvas() is null if the canvas went first.
    if (Canvas2DView *view = canvas())
        releaseCanvas(view);
}

void TileDebugPanel::canvasUnbound(Canvas2DView *previous)
{
    releaseCanvas(previous);
}

void TileDebugPanel::canvasBound(Canvas2DView *view)
{
    // Tracking and overlay are set before the repaint so that the requested frame is painted with
    // both in effect. The overlay follows the check box, which carries the user's choice from one
    // canvas to the next.
    view->renderer.tileDebugEnabled = true;
    view->setTileDebugOverlay(overlayCheck->isChecked());
    view->repaintViewport();
}

void TileDebugPanel::bindingChanged()
{
    // The rows describe the previous canvas. frameCounter is not reset, so numbering runs on
    // across bindings and clears.
    historyTable->setRowCount(0);
    refresh();
}

void TileDebugPanel::clearHistory()
{
    historyTable->setRowCount(0);
}

void TileDebugPanel::frameArrived()
{
    // Counts frames without a rebuild too, so a step from 12 to 15 in the Frame column means that
    // frames 13 and 14 rebuilt nothing.
    ++frameCounter;
    if (Canvas2DView *view = canvas()) {
        const Scene2DRenderer::FrameStats &s = view->renderer.frameStats;
        QString type;
        int tiles = 0;
        int objects = 0;
        // The first matching case names the row, from the widest rebuild to the narrowest: a full
        // rebuild that also reports 3 in-place patches is logged as FULL. If none matches, type
        // stays empty and no row is added.
        if (s.fullRebuild) {
            type = QStringLiteral("FULL");
            tiles = view->renderer.tileDebugSnapshot().tileCount;
            objects = s.rebuiltObjects;
        } else if (s.partialRebuild) {
            type = QStringLiteral("partial");
            tiles = s.partialDirtyTiles;
            objects = s.rebuiltObjects;
        } else if (s.inPlacePatches > 0) {
            // In-place changes leave tiles at 0, which the Tiles column shows as a dash.
            type = QStringLiteral("in-place");
            objects = s.inPlacePatches;
        } else if (s.rebuiltObjects > 0) {
            type = QStringLiteral("in-place");
            objects = s.rebuiltObjects;
        }
        if (!type.isEmpty()) {
            const QLocale locale = QLocale::system();
            historyTable->insertRow(0);
            // The order must match the history headers. The time is converted from nanoseconds, so
            // 2500000 reads 2.50.
            const QString texts[5] = {locale.toString(frameCounter), type,
                                      tiles > 0 ? locale.toString(tiles) : kDash, locale.toString(objects),
                                      QStringLiteral("%1").arg(double(s.tileRebuildNs) / 1e6, 0, 'f', 2)};
            for (int c = 0; c < 5; ++c) {
                auto *item = new QTableWidgetItem(texts[c]);
                if (c == 0)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                else if (c != 1)
                    item->setTextAlignment(Qt::AlignRight);
                if (s.fullRebuild)
                    item->setForeground(QBrush(QColor(220, 90, 90)));
                historyTable->setItem(0, c, item);
            }
            // New rows go in at the top, so the last row is the oldest. With 40 rows kept, the
            // 41st pushes out the one at index 40.
            while (historyTable->rowCount() > kHistoryRows)
                historyTable->removeRow(historyTable->rowCount() - 1);
        }
    }
    refresh();
}

void TileDebugPanel::refresh()
{
    Canvas2DView *view = canvas();
    if (!view) {
        summaryLabel->setText(tr("No canvas bound."));
        return;
    }
    Scene2DRenderer::TileDebugSnapshot snapshot = view->renderer.tileDebugSnapshot();
    // Sorts the local snapshot, busiest tile first; the renderer's own data is not reordered.
    std::sort(snapshot.tiles.begin(), snapshot.tiles.end(),
              [](const auto &a, const auto &b) { return triangleTotal(a) > triangleTotal(b); });
    const QLocale locale = QLocale::system();
    const QPalette &palette = topTilesTable->palette();
    for (int r = 0; r < kTopTiles; ++r) {
        QString texts[4];
        // Rows past the last tile keep these empty texts and the disabled colour, which wipes what
        // an earlier frame with more tiles left there.
        QBrush brush = palette.brush(QPalette::Disabled, QPalette::Text);
        if (r < snapshot.tiles.size()) {
            const Scene2DRenderer::TileDebugInfo &tile = snapshot.tiles.at(r);
            texts[0] = tile.oversized ? QStringLiteral("oversized")
                                      : QStringLiteral("%1, %2").arg(tile.tileX).arg(tile.tileY);
            texts[1] = locale.toString(triangleTotal(tile));
            texts[2] = tile.texturedCount != 0 ? locale.toString(tile.texturedCount) : QString();
            // V marks a visible tile and R a rebuilt one, so a visible tile that was just baked
            // reads VR.
            texts[3] = QString(tile.visible ? QStringLiteral("V") : QString())
                       + (tile.rebuilt ? QStringLiteral("R") : QString());
            brush = tile.rebuilt ? QBrush(QColor(230, 150, 70)) : palette.brush(QPalette::Current, QPalette::Text);
        }
        for (int c = 0; c < 4; ++c) {
            topTilesTable->item(r, c)->setText(texts[c]);
            topTilesTable->item(r, c)->setForeground(brush);
        }
    }
    // Object counts and times come from the frame statistics, tile counts and rebuild flags from
    // the snapshot; both are read in the same call.
    const Scene2DRenderer::FrameStats &s = view->renderer.frameStats;
    QString last = QStringLiteral("none (static)");
    if (snapshot.lastRebuildFull)
        last = QStringLiteral("FULL (%1 objs, %2 ms)")
                   .arg(locale.toString(s.rebuiltObjects))
                   .arg(double(s.tileRebuildNs) / 1e6, 0, 'f', 2);
    else if (snapshot.lastRebuildPartial)
        last = QStringLiteral("partial (%1 tiles, %2 objs, %3 ms)")
                   .arg(locale.toString(snapshot.partialTileCount), locale.toString(s.rebuiltObjects))
                   .arg(double(s.tileRebuildNs) / 1e6, 0, 'f', 2);
    else if (s.inPlacePatches > 0)
        last = QStringLiteral("in-place (%1 objs)").arg(locale.toString(s.inPlacePatches));
    // Edge length in pixels: a 10000 unit tile at zoom 0.05 covers 500. The lower bound keeps a
    // zero or negative zoom from giving a zero or negative size; results under one pixel are shown
    // as <1.
    const double onScreen = snapshot.tileSize * std::max(view->camera.zoom, 1e-12);
    summaryLabel->setText(QStringLiteral("Tiles %1   visible %2   oversized %3\nTile size %4 su  (%5 px on "
                                         "screen)\nLast frame rebuild: %6")
                              .arg(locale.toString(snapshot.tileCount), locale.toString(snapshot.visibleCount),
                                   snapshot.hasOversized ? QStringLiteral("yes") : QStringLiteral("no"),
                                   locale.toString(qint64(snapshot.tileSize)),
                                   onScreen >= 1 ? locale.toString(qint64(onScreen)) : QStringLiteral("<1"), last));
}

QSize TileDebugPanel::sizeHint() const
{
    const QFontMetrics metrics(font());
    int rows = 0;
    for (int r = 0; r < topTilesTable->rowCount(); ++r)
        rows += topTilesTable->rowHeight(r);
    // Room for each row of the top table, but only header and frame for the history, whose rows
    // scroll or share spare height. The remaining height is counted in text lines and so follows
    // the font.
    const int top = topTilesTable->horizontalHeader()->height() + 2 * topTilesTable->frameWidth() + rows;
    const int history = historyTable->horizontalHeader()->height() + 2 * historyTable->frameWidth();
    return QSize(50 * metrics.averageCharWidth(), top + history + (14 + 9) * metrics.lineSpacing());
}

} // namespace VRO
