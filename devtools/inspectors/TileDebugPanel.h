#pragma once

#include "devtools/inspectors/RenderInspectorPanel.h"

class QPushButton;

namespace VRO {

// The bound canvas's tile grid: counts, the busiest tiles, the history of
// tile rebuilds, and the canvas's tile overlay switch.
class TileDebugPanel : public RenderInspectorPanel
{
    Q_OBJECT

public:
    explicit TileDebugPanel(QWidget *parent = nullptr);
    // Takes the overlay and tile tracking off a canvas still bound.
    ~TileDebugPanel() override;

    void refresh() override;
    void clearHistory();
    QSize sizeHint() const override;

    static constexpr int kTopTiles = 12;
    static constexpr int kHistoryRows = 40;

    QTableWidget *topTilesTableWidget() const { return topTilesTable; }
    QTableWidget *historyTableWidget() const { return historyTable; }
    QLabel *summary() const { return summaryLabel; }
    QCheckBox *overlayCheckBox() const { return overlayCheck; }
    QPushButton *clearHistoryPushButton() const { return clearHistoryButton; }
    int frameCount() const { return frameCounter; }

protected:
    void canvasUnbound(Canvas2DView *previous) override;
    void canvasBound(Canvas2DView *canvas) override;
    void bindingChanged() override;
    void frameArrived() override;

private:
    QCheckBox *overlayCheck = nullptr;
    QLabel *summaryLabel = nullptr;
    QTableWidget *topTilesTable = nullptr;
    QTableWidget *historyTable = nullptr;
    QPushButton *clearHistoryButton = nullptr;
    int frameCounter = 0;
};

} // namespace VRO
