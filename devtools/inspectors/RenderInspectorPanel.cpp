/*
 * Binds an inspector panel to one canvas at a time and turns that canvas's painted frames into
 * updates of the subclass. Rebinding releases the old canvas, stores the new one and wires its
 * signals, with the subclass hooks called along the way. Each framePainted signal then reaches
 * frameArrived, and in live mode it also queues the next repaint, so the panel keeps itself fed.
 */
#include "devtools/inspectors/RenderInspectorPanel.h"

#include "canvas/Canvas2DView.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace VRO {

namespace {

// Through the event loop, never inside the render pass; with the canvas as
// context, so a canvas gone meanwhile gets no call.
void requestRepaint(Canvas2DView *canvas)
{
    QPointer<Canvas2DView> target(canvas);
    QTimer::singleShot(0, Qt::PreciseTimer, canvas, [target] {
        if (target)
            target->repaintViewport();
    });
}

} // namespace

RenderInspectorPanel::RenderInspectorPanel(const QString &title, QWidget *parent)
    : PanelBase(title, parent)
{
}

QCheckBox *RenderInspectorPanel::makeLiveCheck(const QString &toolTip)
{
    liveCheck = new QCheckBox(tr("Live (repaint continuously)"), bodyWidget());
    liveCheck->setToolTip(toolTip);
    // A repaint is otherwise queued only when a frame arrives, so an idle canvas needs this first
    // one to start the loop. Unticking stops it at the next frame.
    connect(liveCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (on && m_canvas)
            m_canvas->repaintViewport();
    });
    return liveCheck;
}

QLabel *RenderInspectorPanel::addSectionHeader(const QString &text)
{
    auto *label = new QLabel(text, bodyWidget());
    label->setObjectName(QStringLiteral("vro-section-header"));
    bodyLayout->addWidget(label);
    return label;
}

QLabel *RenderInspectorPanel::makeSummaryLabel()
{
    auto *label = new QLabel(tr("No frame captured yet."), bodyWidget());
    label->setObjectName(QStringLiteral("vro-small-label"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setContentsMargins(6, 2, 6, 4);
    return label;
}

QTableWidget *RenderInspectorPanel::makeTable(int rows, int columns, const QStringList &headers, int stretchColumn)
{
    auto *table = new QTableWidget(rows, columns, bodyWidget());
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    for (int c = 0; c < columns; ++c)
        table->horizontalHeader()->setSectionResizeMode(
            c, c == stretchColumn ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Pre-made items let refresh code use item(r, c) directly. A table made with 0 rows
            // has none, so rows inserted later need their own.
            auto *item = new QTableWidgetItem;
            if (c != 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    return table;
}

void RenderInspectorPanel::setCanvas(Canvas2DView *canvas)
{
    if (canvas == m_canvas.data())
        return;
    if (Canvas2DView *previous = m_canvas.data()) {
        // Removes the destroyed connection along with framePainted; otherwise the old canvas,
        // dying later, would clear a binding that has moved on.
        disconnect(previous, nullptr, this, nullptr);
        // Runs while m_canvas still holds the previous canvas, so canvas() changes only after this
        // hook.
        canvasUnbound(previous);
    }
    m_canvas = canvas;
    if (canvas) {
        connect(canvas, &Canvas2DView::framePainted, this, &RenderInspectorPanel::onFramePainted);
        // A secondary frame's canvas dies with its split layout. Its widget
        // destructor announces it before the guard clears, when it is no
        // canvas view any more: drop it now and show that none is bound.
        connect(canvas, &QObject::destroyed, this, [this] {
            // canvasUnbound is skipped on this path, since it hands out a canvas whose members are
            // already destroyed.
            m_canvas = nullptr;
            refresh();
        });
        canvasBound(canvas);
    }
    bindingChanged();
}

Canvas2DView *RenderInspectorPanel::canvas() const
{
    return m_canvas;
}

void RenderInspectorPanel::onFramePainted(qint64 elapsedNs)
{
    Q_UNUSED(elapsedNs);
    frameArrived();
    // liveCheck stays null in a subclass that never calls makeLiveCheck.
    if (liveCheck && liveCheck->isChecked() && m_canvas)
        requestRepaint(m_canvas);
}

} // namespace VRO
