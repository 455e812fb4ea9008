#pragma once

#include "scene/data/UniqueId.h"

#include "tools/DrawingTool.h"

namespace VRO {

// Dimension and annotation tools; placing lands with the paperwork tools.
class LinearDimensionTool : public TwoPointOffsetDimensionTool
{
    Q_OBJECT

public:
    explicit LinearDimensionTool(QObject *parent = nullptr);
    double measureAngle(const QPointF &a, const QPointF &b, const QPointF &offset) const override;
    void commitDimension(const QPointF &, const QPointF &, const QPointF &, Document *) override {}
};

class AlignedDimensionTool : public TwoPointOffsetDimensionTool
{
    Q_OBJECT

public:
    explicit AlignedDimensionTool(QObject *parent = nullptr);
    double measureAngle(const QPointF &a, const QPointF &b, const QPointF &offset) const override;
    void commitDimension(const QPointF &, const QPointF &, const QPointF &, Document *) override {}
};

class RadiusDimensionTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit RadiusDimensionTool(QObject *parent = nullptr);
    QLineF previewLine() const override { return QLineF(); }
};

class TapeMeasureTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit TapeMeasureTool(QObject *parent = nullptr);
    QLineF previewLine() const override { return QLineF(); }
};

class AnnotationTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit AnnotationTool(QObject *parent = nullptr);
};

class DataTagsTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit DataTagsTool(QObject *parent = nullptr);
    QLineF previewLine() const override { return QLineF(); }

    // The tag style the tool places next, process-wide; null when none.
    static UniqueId activeStyle();
    static void setActiveStyle(const UniqueId &style);
};

class ScaleBarTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit ScaleBarTool(QObject *parent = nullptr);
};

class TitleBlockTool : public Tool
{
    Q_OBJECT

public:
    explicit TitleBlockTool(QObject *parent = nullptr);
};

} // namespace VRO
