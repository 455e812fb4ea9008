#pragma once

#include <QObject>

class QEvent;
class QWidget;

namespace VRO {

// Keeps a window floating over the canvas (a bar or pill of its own) off
// the screen while a modal window blocks it, and puts it back on top once
// none does: with no window manager to keep a dialog above it, a bar shown
// or raised while the dialog is up would stand over the dialog. Its owner
// goes on showing, hiding and placing it as before, and isVisible() keeps
// telling what the owner asked for.
class ModalStandAside : public QObject
{
public:
    // Watches `floating`, a top-level window, for as long as it lives.
    static void attach(QWidget *floating);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ModalStandAside(QWidget *floating);
    void standAside(bool aside);

    QWidget *floating;
};

} // namespace VRO
