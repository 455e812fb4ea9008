#pragma once

#include <QList>
#include <QPointF>

namespace VRO {

// The paper's guides: lines pulled out of the rulers, grabbed and dragged
// along, and dropped off the canvas to go. It knows world points only; the
// canvas turns the cursor into them and says how far a grab reaches.
class CanvasGuides
{
public:
    struct Guide
    {
        Qt::Orientation orientation = Qt::Horizontal;
        double position = 0.0;
    };

    // The canvas a ruler pulls a guide onto, as the pull sees it.
    class Surface
    {
    public:
        virtual ~Surface() = default;
        virtual bool paperwork() const = 0;
        // The world point under the screen point `globalPos`; `inside` says
        // whether that is on the canvas.
        virtual QPointF worldAt(const QPoint &globalPos, bool *inside) const = 0;
        // The guides' picture changed; `repaint` asks for a new frame too.
        virtual void guidesChanged(bool repaint) = 0;
    };

    // A ruler's gesture in screen points: a pull starts in paperwork only
    // and is kept only when let go on the canvas.
    void beginRulerPull(Surface &surface, Qt::Orientation orientation);
    void rulerPullTo(Surface &surface, const QPoint &globalPos);
    void endRulerPull(Surface &surface, const QPoint &globalPos);
    void show(Surface &surface, bool visible);

    // Pulling a new guide out of a ruler.
    void beginCreate(Qt::Orientation orientation);
    // Moves the guide being pulled to `world`; false when none is.
    bool moveCreate(const QPointF &world);
    // Ends the pull: the guide stays at `world` when `keep`; false when none
    // was pulled.
    bool finishCreate(const QPointF &world, bool keep);

    // The first guide within `reach` of `world`, or -1.
    int at(const QPointF &world, double reach) const;
    // Takes the guide within `reach` of `world` for a drag; false when none.
    bool grab(const QPointF &world, double reach);
    // The dragged guide follows `world`; false when none is dragged.
    bool dragTo(const QPointF &world);
    // Lets the dragged guide go, removed unless `keep`; false when none was.
    bool release(bool keep);

    void add(const Guide &guide) { lines.append(guide); }
    // Every guide and gesture goes, as for another document.
    void clear();
    // False when it was so already.
    bool setVisible(bool visible);

    const QList<Guide> &all() const { return lines; }
    bool visible() const { return shown; }
    bool creating() const { return pulling; }
    Qt::Orientation createOrientation() const { return pullOrientation; }
    double createPosition() const { return pullPosition; }
    // The index of the guide being dragged, or -1.
    int dragged() const { return draggedIndex; }

private:
    static double along(Qt::Orientation orientation, const QPointF &world)
    {
        return orientation == Qt::Horizontal ? world.y() : world.x();
    }

    QList<Guide> lines;
    bool shown = true;
    bool pulling = false;
    Qt::Orientation pullOrientation = Qt::Horizontal;
    double pullPosition = 0.0;
    int draggedIndex = -1;
};

} // namespace VRO
