#pragma once

#include <QWidget>

#include <functional>

namespace VRO {

// A small painted on/off switch. Its owner reads and writes `switchedOn`
// directly and repaints after writing; a left press flips it and reports
// the new state through `onToggled`.
class ToggleSwitch : public QWidget
{
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    bool switchedOn = false;
    std::function<void(bool)> onToggled;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace VRO
