#pragma once

#include <QPointF>
#include <QString>

#include <functional>

class QLabel;
class QPoint;
class QWidget;

namespace VRO {

class CanvasTextEditor;
class ChromeHoverForwarder;
class SnapSettingsOverlay;
class TransformTool;

// The real widgets over a canvas: the snap settings pill with its hover
// forwarder, the in-place text editor, the move readout, and the host they
// sit on when the canvas is drawn inside another widget.
class OverlayWidgetSet
{
public:
    // Takes the widgets the canvas made (parented to it).
    void adopt(SnapSettingsOverlay *pill, ChromeHoverForwarder *forwarder, CanvasTextEditor *editor);
    // The canvas's fields of these names refer to these.
    CanvasTextEditor *&textEditor() { return editor; }
    QWidget *&host() { return hostWidget; }
    SnapSettingsOverlay *snapPill() const { return pill; }
    QLabel *readout() const { return readoutLabel; }
    // The widget the chrome sits on: the host, else the canvas.
    QWidget *hostOr(QWidget *canvas) const;

    // Tools without increments of their own get none (null).
    void attachTool(TransformTool *tool, QWidget *canvas);
    void positionPill(QWidget *canvas);
    void setHoverRedirect(std::function<bool(const QPoint &)> redirect);
    // Moves the readout onto `host` (the canvas when null), as shown as it
    // was; false when `host` is the host already.
    bool setHost(QWidget *host, QWidget *canvas);

    // Shows `text` with its corner at `at`, large while a value is typed.
    void showReadout(const QString &text, QPointF at, bool emphasis, QWidget *canvas);
    void hideReadout();
    bool readoutShown() const;

private:
    SnapSettingsOverlay *pill = nullptr;
    ChromeHoverForwarder *forwarder = nullptr;
    CanvasTextEditor *editor = nullptr;
    QLabel *readoutLabel = nullptr;
    QWidget *hostWidget = nullptr;
};

} // namespace VRO
