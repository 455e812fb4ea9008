#pragma once

#include <functional>

#include <QPointF>
#include <QRectF>
#include <QWidget>

namespace VRO {

class Canvas2DView;
class Document;
class RulerWidget;
class SnapEngine;
class Tool;

// A 2D canvas with its two rulers: a blank corner, the horizontal ruler
// along the top, the vertical one down the left and the canvas beside them.
// Without GPU composition (the offscreen platform) the panel holds no canvas
// and every call is a no-op, so windows still build there.
class Canvas2DPanel : public QWidget
{
    Q_OBJECT

public:
    explicit Canvas2DPanel(QWidget *parent = nullptr, const QString &title = QString());

    Canvas2DView *canvasView() const { return view; }
    RulerWidget *horizontalRuler() const { return topRuler; }
    RulerWidget *verticalRuler() const { return sideRuler; }
    SnapEngine *snapEngine() const;

    void applyCameraState(QPointF centre, double zoom, double rotation);
    // Frames everything shown (View All), a lone small thing among its
    // surroundings; false when there was nothing to frame.
    bool frameContent();
    // As frameContent, a drawing too large to measure at once measured over turns.
    // `done` hears whether anything was framed; while `hidden` says so (the plan
    // under the 3D view), the measuring waits behind all other queued work.
    void frameContentOverTurns(std::function<void(bool framed)> done = {}, std::function<bool()> hidden = {});
    void frameWorldRect(const QRectF &world, double margin);
    bool frameSelection();
    bool frameSheet();
    void repaintViewport();
    // The canvas's benchmark hooks.
    void insertBenchmarkObjects(int count, const QString &kind);
    void clearBenchmarkObjects();

public slots:
    void setDocument(VRO::Document *document);
    void setActiveTool(VRO::Tool *tool);

signals:
    void framePainted(qint64 nanoseconds);

private:
    Canvas2DView *view = nullptr;
    RulerWidget *topRuler = nullptr;
    RulerWidget *sideRuler = nullptr;
};

} // namespace VRO
