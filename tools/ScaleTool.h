#pragma once

#include "tools/TransformTool.h"

namespace VRO {

// Scales the selection by a factor; snaps to factor steps.
class ScaleTool : public TransformTool
{
    Q_OBJECT

public:
    explicit ScaleTool(QObject *parent = nullptr);

    int surface() const override { return SurfaceBoth; }
    int gizmoMode() const override { return int(GizmoMode::Scale); }
    bool needsMouseTracking() const override { return true; }
    QString snapLabel() const override { return QStringLiteral("Snapping"); }
    QList<double> snapValueList() const override;
    QStringList snapValueLabels() const override;
    double defaultSnapIncrement() const override { return 0.25; }
};

// Extrudes faces in the 3D view; snaps heights like the move tool.
class PushPullTool : public TransformTool
{
    Q_OBJECT

public:
    explicit PushPullTool(QObject *parent = nullptr);

    int surface() const override { return Surface3D; }
    QString snapLabel() const override { return QStringLiteral("Height"); }
    QList<double> snapValueList() const override;
    QStringList snapValueLabels() const override;
    double defaultSnapIncrement() const override { return 1000.0; }
};

} // namespace VRO
