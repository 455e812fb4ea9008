/*
 * Places and updates the widgets that float over a canvas. adopt comes first: until then the pill
 * calls do nothing and a hover redirect is dropped. The readout is different, being made on its
 * first showing as a child of the host or canvas. The pill is placed in global coordinates, the
 * readout in those of its parent.
 */
#include "canvas/OverlayWidgetSet.h"

#include "canvas/ChromeHoverForwarder.h"
#include "canvas/ModalStandAside.h"
#include "tools/snapping/SnapSettingsOverlay.h"

#include <QLabel>
#include <QVariant>

#include <utility>

namespace VRO {

namespace {

// The pill sits this far in from the host's right edge and down from its top.
constexpr int kPillRightInset = 12;
constexpr int kPillTopOffset = 112;

const QString kReadoutStyle = QStringLiteral(
    "#vro-move-readout {  background-color: rgba(20,20,20,210);  color: #ffffff;  border: 1px solid "
    "rgba(255,170,0,200);  border-radius: 3px;  padding: 2px 5px;  font-size: %1px;}");

} // namespace

void OverlayWidgetSet::adopt(SnapSettingsOverlay *snapPill, ChromeHoverForwarder *hoverForwarder,
                             CanvasTextEditor *textEditor)
{
    pill = snapPill;
    ModalStandAside::attach(pill);
    forwarder = hoverForwarder;
    editor = textEditor;
}

QWidget *OverlayWidgetSet::hostOr(QWidget *canvas) const
{
    return hostWidget ? hostWidget : canvas;
}

void OverlayWidgetSet::attachTool(TransformTool *tool, QWidget *canvas)
{
    if (!pill)
        return;
    // The tool goes in first, so that positionPill measures the pill as that tool leaves it.
    pill->setTool(tool);
    positionPill(canvas);
}

void OverlayWidgetSet::positionPill(QWidget *canvas)
{
    if (!pill || pill->isHidden())
        return;
    // The size must be settled before the move, which counts back from the right edge: on a host
    // 800 wide a pill 200 wide starts at 800 - 200 - 12 = 588.
    pill->adjustSize();
    QWidget *on = hostOr(canvas);
    const QPoint corner = on->mapToGlobal(QPoint(on->width(), 0));
    pill->move(corner.x() - pill->width() - kPillRightInset, corner.y() + kPillTopOffset);
    pill->raise();
}

void OverlayWidgetSet::setHoverRedirect(std::function<bool(const QPoint &)> redirect)
{
    if (forwarder)
        forwarder->hoverRedirect = std::move(redirect);
}

bool OverlayWidgetSet::setHost(QWidget *host, QWidget *canvas)
{
    if (host == hostWidget)
        return false;
    hostWidget = host;
    if (readoutLabel) {
        // Read before setParent, which hides the widget. isHidden() rather than isVisible() keeps
        // a readout counted as shown while its parent is not on screen.
        const bool shown = !readoutLabel->isHidden();
        readoutLabel->setParent(hostOr(canvas));
        readoutLabel->setVisible(shown);
    }
    return true;
}

void OverlayWidgetSet::showReadout(const QString &text, QPointF at, bool emphasis, QWidget *canvas)
{
    if (!readoutLabel) {
        readoutLabel = new QLabel(hostOr(canvas));
        readoutLabel->setObjectName(QStringLiteral("vro-move-readout"));
        readoutLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        readoutLabel->setFocusPolicy(Qt::NoFocus);
    }
    const QVariant current = readoutLabel->property("vroTypedEmphasis");
    // The style sheet is set only on first use or when the emphasis flips, as applying one
    // restyles the label and this can run on each move.
    if (!current.isValid() || current.toBool() != emphasis || readoutLabel->styleSheet().isEmpty()) {
        readoutLabel->setProperty("vroTypedEmphasis", emphasis);
        readoutLabel->setStyleSheet(kReadoutStyle.arg(emphasis ? 22 : 11));
    }
    readoutLabel->setText(text);
    // Fits the label to the new text; without it the label would keep the size of the last one.
    readoutLabel->adjustSize();
    readoutLabel->move(qRound(at.x()), qRound(at.y()));
    readoutLabel->show();
    readoutLabel->raise();
}

void OverlayWidgetSet::hideReadout()
{
    if (readoutLabel)
        readoutLabel->hide();
}

bool OverlayWidgetSet::readoutShown() const
{
    return readoutLabel && !readoutLabel->isHidden();
}

} // namespace VRO
