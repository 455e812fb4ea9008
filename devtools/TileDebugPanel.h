#pragma once

#include "devtools/RenderInspectorPanel.h"

namespace VRO {

// The bound canvas's baked tile grid: size, counts and the last rebuild.
class TileDebugPanel : public RenderInspectorPanel
{
    Q_OBJECT

public:
    explicit TileDebugPanel(QWidget *parent = nullptr);

protected:
    QList<QPair<QString, QString>> rows(const Canvas2DView &canvas) const override;
};

} // namespace VRO
