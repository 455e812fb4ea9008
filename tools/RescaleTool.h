#pragma once

#include "tools/TransformTool.h"

namespace VRO {

// Rescales the drawing to a picked reference distance; no snap increments.
class RescaleTool : public TransformTool
{
    Q_OBJECT

public:
    explicit RescaleTool(QObject *parent = nullptr);

    bool needsMouseTracking() const override { return true; }
    QString snapLabel() const override { return QStringLiteral("Snapping"); }
    QList<double> snapValueList() const override { return {}; }
    QStringList snapValueLabels() const override { return {}; }
    double defaultSnapIncrement() const override { return 0.0; }

signals:
    void referenceDistancePicked(double oldDistanceSu);
};

} // namespace VRO
