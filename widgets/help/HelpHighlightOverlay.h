#pragma once

#include <QWidget>

namespace VRO {

// A tinted rounded outline over the part of a panel that a help chapter
// explains. Input passes through it to the panel beneath; it never takes
// focus or activates.
class HelpHighlightOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit HelpHighlightOverlay(QWidget *parent);

    // Outlines a screen rectangle, grown by 3 px; an invalid one hides.
    void showAt(const QRect &globalRect);
    void hideOverlay();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace VRO
