#pragma once

#include "scene/data/document/UniqueId.h"
#include "tools/DrawingTool.h"

#include <QPointer>

#include <functional>

namespace VRO {

class TitleBlockInstance;
class TitleBlockLayout;
class Viewport;

// Measures the horizontal or vertical distance, whichever the offset point
// stands away along ("Linear Dimension").
class LinearDimensionTool : public TwoPointOffsetDimensionTool
{
    Q_OBJECT

public:
    explicit LinearDimensionTool(QObject *parent = nullptr);
    double measureAngle(const QPointF &a, const QPointF &b, const QPointF &offset) const override;
    void commitDimension(const QPointF &a, const QPointF &b, const QPointF &offset, Document *document) override;
};

// Measures the true distance along its two points ("Aligned Dimension").
class AlignedDimensionTool : public TwoPointOffsetDimensionTool
{
    Q_OBJECT

public:
    explicit AlignedDimensionTool(QObject *parent = nullptr);
    double measureAngle(const QPointF &a, const QPointF &b, const QPointF &offset) const override;
    void commitDimension(const QPointF &a, const QPointF &b, const QPointF &offset, Document *document) override;
};

// A radius dimension from the centre and a point on the circle.
class RadiusDimensionTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit RadiusDimensionTool(QObject *parent = nullptr);

    using Tool::previewPath;
    QLineF previewLine() const override { return QLineF(); }
    QPainterPath previewPath(double viewScale) const override;
    QPointF previewTextPos() const override;
    void onPointPlaced(const QPointF &point, Document *document) override;
    QString creationReadoutText() const override;
    void onDrawingCancelled() override;
    void onObjectAboutToBeRemoved(DocumentObject *object) override;

    QList<QPointF> points;
    QList<PaperViewportAttachment> attachments;
};

// Measures distance and bearing without touching the document; inside a
// sheet viewport it measures the model the viewport shows.
class TapeMeasureTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit TapeMeasureTool(QObject *parent = nullptr);

    using Tool::previewPath;
    QLineF previewLine() const override { return QLineF(); }
    QPainterPath previewPath(double viewScale) const override;
    QPointF previewTextPos() const override;
    void onObjectAboutToBeRemoved(DocumentObject *object) override;
    void onPointPlaced(const QPointF &point, Document *document) override;
    QString creationReadoutText() const override;
    void onDrawingCancelled() override;

    QString readout(const QPointF &start, const QPointF &end) const;
    // It measures; it places nothing.
    bool placesOnActiveLayer() const override { return false; }

    QList<QPointF> points;
    QList<PaperViewportAttachment> attachments;

private:
    QPointF measurementEnd() const;
};

// A note in one of four shapes; the callout shapes take a second click for
// the point they refer to.
class AnnotationTool : public DrawingTool
{
    Q_OBJECT

public:
    enum Shape : int { TextShape = 0, BoxShape = 1, BubbleShape = 2, ArrowShape = 3 };

    explicit AnnotationTool(QObject *parent = nullptr);
    QList<InsertionMode> insertionModes() const override;
    void onPointPlaced(const QPointF &point, Document *document) override;
    void onDrawingCancelled() override;

    UniqueId pendingCallout = UniqueId::createNull();
    bool awaitingTarget = false;
};

// Announces changes of the Data Tags tool's process-wide values.
class DataTagsToolNotifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // After the active style or the model scale changed.
    void activeStyleChanged();
};

// Places tags of the active style by click, with a leader to a second click
// or at the style's offset, on model objects or objects seen through a sheet
// viewport; also tags a whole selection or viewport at once ("Tag All").
class DataTagsTool : public DrawingTool
{
    Q_OBJECT

public:
    enum Mode : int { WithLeaderMode = 0, OffsetMode = 1 };

    explicit DataTagsTool(QObject *parent = nullptr);

    using Tool::previewPath;
    QLineF previewLine() const override { return QLineF(); }
    QPainterPath previewPath(double viewScale) const override;
    QList<InsertionMode> insertionModes() const override;
    void deactivate() override;
    bool mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *document) override;
    bool keyPressEvent(QKeyEvent *event, Document *document) override;
    void onObjectAboutToBeRemoved(DocumentObject *object) override;
    void onDrawingCancelled() override;

    static DataTagsToolNotifier *notifier();

    // The tag style the tool places next, process-wide; null when none.
    static UniqueId activeStyle();
    static void setActiveStyle(const UniqueId &style);
    // N of the 1 : N drawing scale model-space tags render at, process-wide.
    // Zero, negative and unchanged values are ignored.
    static double modelScale();
    static void setModelScale(double scale);

    // Tags the selection; without one the next click inside a sheet
    // viewport tags what it shows.
    void requestTagAll();
    void runTagAll(Document *document, const QList<DocumentObject *> &objects, Viewport *viewport);
    void setSelection(const QList<DocumentObject *> &objects) override;
    void onPointPlaced(const QPointF &point, Document *document) override;

    // What the tool would tag: while placing, the picked target and the
    // sheet viewport it was picked through; otherwise the hovered ones. The
    // null id when there is none; `viewport` (when given) receives the
    // viewport, null on model space.
    UniqueId currentTarget(Viewport **viewport = nullptr) const;
    // Back to idle: nothing picked, no viewport click awaited.
    void resetPlacing();

    // A target was picked in "With leader" mode; the next click places.
    bool placing = false;
    UniqueId pickedTarget = UniqueId::createNull();
    QPointF pickedPoint;
    QPointer<Viewport> pickedViewport;
    // The object a click would tag now, and the viewport it is seen through.
    UniqueId hoverTarget = UniqueId::createNull();
    QPointer<Viewport> hoverViewport;
    // Tag All waits for a click inside a sheet viewport.
    bool awaitingViewportClick = false;
    QList<QPointer<DocumentObject>> selection;
};

// One scale bar per click, metric or imperial after the display unit.
class ScaleBarTool : public DrawingTool
{
    Q_OBJECT

public:
    explicit ScaleBarTool(QObject *parent = nullptr);
    void onPointPlaced(const QPointF &point, Document *document) override;
};

// Applies the layout chosen in the Title Block window to the active sheet.
class TitleBlockTool : public Tool
{
    Q_OBJECT

public:
    explicit TitleBlockTool(QObject *parent = nullptr);
    int surface() const override { return Surface2D; }
    bool mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document) override;

    // Installed by the main window while the tool is active.
    std::function<TitleBlockLayout *(Document *)> layoutProvider;
    // Told what a click did, before the step ends: the layout put on the
    // sheet (null: taken away) and the sheet's title block afterwards (null
    // with a layout: nothing was made and the step is undone).
    std::function<void(TitleBlockLayout *, TitleBlockInstance *)> appliedReport;
};

} // namespace VRO
