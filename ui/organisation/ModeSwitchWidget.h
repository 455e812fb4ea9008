#pragma once

#include <QWidget>

class QToolButton;

namespace VRO {

// "Design" over "Paperwork": a user toggle emits, a mode set from elsewhere
// does not.
class ModeSwitchWidget : public QWidget
{
    Q_OBJECT

public:
    enum Mode : int { Design = 0, Paperwork = 1 };
    Q_ENUM(Mode)
    explicit ModeSwitchWidget(QWidget *parent = nullptr);

    Mode mode() const { return current; }
    QToolButton *designButton() const { return design; }
    QToolButton *paperworkButton() const { return paperwork; }

public slots:
    void setMode(VRO::ModeSwitchWidget::Mode mode);
    void applyTheme();

signals:
    void modeSelected(VRO::ModeSwitchWidget::Mode mode);

private:
    void toggled(Mode mode, bool on);

    Mode current = Design;
    QToolButton *design = nullptr;
    QToolButton *paperwork = nullptr;
};

} // namespace VRO
