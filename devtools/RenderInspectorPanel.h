#pragma once

#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h"

#include <QPointer>

class QTimer;
class QTreeWidget;

namespace VRO {

class Canvas2DView;

// Shared body of the renderer inspectors: a two-column table of figures of
// the bound canvas's renderer, refreshed while the panel is shown.
class RenderInspectorPanel : public PanelBase
{
    Q_OBJECT

public:
    RenderInspectorPanel(const QString &title, QWidget *parent);

    void setCanvas(Canvas2DView *canvas);
    Canvas2DView *canvas() const;
    QTreeWidget *table() const { return m_table; }
    // Reads the figures now.
    void refresh();

protected:
    virtual QList<QPair<QString, QString>> rows(const Canvas2DView &canvas) const = 0;

private:
    QPointer<Canvas2DView> m_canvas;
    QTreeWidget *m_table = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace VRO
