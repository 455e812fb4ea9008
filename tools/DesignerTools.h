#pragma once

#include "tools/Tool.h"

namespace VRO {

// Designer controls and the 3D tools; their behaviour lands with their own issues.
class DuplicateTool : public Tool
{
    Q_OBJECT

public:
    explicit DuplicateTool(QObject *parent = nullptr);
};

class SetOrigin2DTool : public Tool
{
    Q_OBJECT

public:
    explicit SetOrigin2DTool(QObject *parent = nullptr);
    bool needsMouseTracking() const override { return true; }
};

class SetOriginTool : public Tool
{
    Q_OBJECT

public:
    explicit SetOriginTool(QObject *parent = nullptr);
    int surface() const override { return Surface3D; }
};

class Boolean3DTool : public Tool, public HoverHighlightProvider
{
    Q_OBJECT

public:
    explicit Boolean3DTool(QObject *parent = nullptr);
    int surface() const override { return Surface3D; }
    QPainterPath hoverHighlightPath() const override { return QPainterPath(); }
    void setHoverObject(DocumentObject *) override {}
};

class ConnectionsTool : public Tool
{
    Q_OBJECT

public:
    explicit ConnectionsTool(QObject *parent = nullptr);
    int surface() const override { return Surface3D; }
};

class WorkingPlanesTool : public Tool
{
    Q_OBJECT

public:
    explicit WorkingPlanesTool(QObject *parent = nullptr);
    int surface() const override { return Surface3D; }
};

class AlignDistributeTool : public Tool
{
    Q_OBJECT

public:
    explicit AlignDistributeTool(QObject *parent = nullptr);
    void activate(Document *document) override;
    void deactivate() override;

signals:
    void activated(VRO::Document *doc);
    void deactivated();
};

} // namespace VRO
