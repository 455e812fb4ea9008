#pragma once

#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class QTableWidget;

namespace VRO {

class Canvas2DView;

// Shared body of the renderer inspectors: the binding to one canvas, whose
// painted frames drive the panel, and live mode. The canvas may go away
// while bound (a secondary frame of the split layout); the panel then
// counts as unbound.
class RenderInspectorPanel : public PanelBase
{
    Q_OBJECT

public:
    RenderInspectorPanel(const QString &title, QWidget *parent);

    // Binding the canvas already bound changes nothing.
    void setCanvas(Canvas2DView *canvas);
    Canvas2DView *canvas() const;
    QCheckBox *liveCheckBox() const { return liveCheck; }
    virtual void refresh() = 0;

public Q_SLOTS:
    void onFramePainted(qint64 elapsedNs);

protected:
    // Creates the live-mode check box; the subclass places it.
    QCheckBox *makeLiveCheck(const QString &toolTip);
    QLabel *addSectionHeader(const QString &text);
    QLabel *makeSummaryLabel();
    // A read-only display table of `rows` x `columns` pre-made items.
    QTableWidget *makeTable(int rows, int columns, const QStringList &headers, int stretchColumn);

    virtual void canvasUnbound(Canvas2DView *previous) { Q_UNUSED(previous); }
    virtual void canvasBound(Canvas2DView *canvas) { Q_UNUSED(canvas); }
    virtual void bindingChanged() = 0;
    virtual void frameArrived() = 0;

private:
    QPointer<Canvas2DView> m_canvas;
    QCheckBox *liveCheck = nullptr;
};

} // namespace VRO
