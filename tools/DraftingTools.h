#pragma once

#include "tools/DrawingTool.h"

namespace VRO {

// The drafting tools; their drawing behaviour lands with the drawing tools.
class LineTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit LineTool(QObject *parent = nullptr);
    int surface() const override { return SurfaceBoth; }
};

class PolylineTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit PolylineTool(QObject *parent = nullptr);
    int surface() const override { return SurfaceBoth; }
};

class CircleTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit CircleTool(QObject *parent = nullptr);
    int surface() const override { return SurfaceBoth; }
};

class RectangleTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit RectangleTool(QObject *parent = nullptr);
    int surface() const override { return SurfaceBoth; }
};

class ArcTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit ArcTool(QObject *parent = nullptr);
    int surface() const override { return SurfaceBoth; }
};

class SplineTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit SplineTool(QObject *parent = nullptr);
    int surface() const override { return SurfaceBoth; }
};

class PointTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit PointTool(QObject *parent = nullptr);
    int surface() const override { return SurfaceBoth; }
};

class FreehandTool : public Tool
{
    Q_OBJECT

public:
    explicit FreehandTool(QObject *parent = nullptr);
    int surface() const override { return SurfaceBoth; }
};

class PlaceActorTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit PlaceActorTool(QObject *parent = nullptr);
};

class Primitives3DTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit Primitives3DTool(QObject *parent = nullptr);
    int surface() const override { return Surface3D; }
};

} // namespace VRO
