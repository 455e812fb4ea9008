#pragma once

#include "devtools/RenderInspectorPanel.h"

namespace VRO {

// The draw calls, triangles and CPU time of the bound canvas's last frame,
// in total and per draw category.
class GpuDrawCallPanel : public RenderInspectorPanel
{
    Q_OBJECT

public:
    explicit GpuDrawCallPanel(QWidget *parent = nullptr);

protected:
    QList<QPair<QString, QString>> rows(const Canvas2DView &canvas) const override;
};

} // namespace VRO
