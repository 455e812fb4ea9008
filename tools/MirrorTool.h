#pragma once

#include "tools/TransformTool.h"

namespace VRO {

// Mirrors the selection; it has no increments to snap to.
class MirrorTool : public TransformTool
{
    Q_OBJECT

public:
    explicit MirrorTool(QObject *parent = nullptr);

    int surface() const override { return SurfaceBoth; }
    bool needsMouseTracking() const override { return true; }
    QString snapLabel() const override { return QStringLiteral("Snapping"); }
    QList<double> snapValueList() const override { return {}; }
    QStringList snapValueLabels() const override { return {}; }
    double defaultSnapIncrement() const override { return 0.0; }
};

} // namespace VRO
