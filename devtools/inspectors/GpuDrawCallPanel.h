#pragma once

#include "devtools/inspectors/RenderInspectorPanel.h"
#include "render2d/Scene2DRenderer.h"

class QPushButton;

namespace VRO {

// What the bound canvas's renderer did in its last painted frame: draw
// calls, triangles and record time per draw category, CPU time per stage,
// and a summary. Peak hold keeps the worst-CPU frame on show.
class GpuDrawCallPanel : public RenderInspectorPanel
{
    Q_OBJECT

public:
    explicit GpuDrawCallPanel(QWidget *parent = nullptr);

    void refresh() override;
    void resetPeak();
    QSize sizeHint() const override;

    QTableWidget *categoryTableWidget() const { return categoryTable; }
    QTableWidget *stageTableWidget() const { return stageTable; }
    QLabel *summary() const { return summaryLabel; }
    QCheckBox *holdPeakCheckBox() const { return holdPeakCheck; }
    QPushButton *resetPeakPushButton() const { return resetPeakButton; }

    // The rows of the stage table, in order.
    static const QStringList &stageNames();

protected:
    void bindingChanged() override;
    void frameArrived() override;

private:
    QTableWidget *categoryTable = nullptr;
    QTableWidget *stageTable = nullptr;
    QLabel *summaryLabel = nullptr;
    QCheckBox *holdPeakCheck = nullptr;
    QPushButton *resetPeakButton = nullptr;
    Scene2DRenderer::FrameStats peakStats;
    bool peakValid = false;
};

} // namespace VRO
