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
    enum Mode { Design = 0, Paperwork = 1 };
    explicit ModeSwitchWidget(QWidget *parent = nullptr);

    int mode() const { return current; }
    QToolButton *designButton() const { return design; }
    QToolButton *paperworkButton() const { return paperwork; }

public slots:
    void setMode(int mode);
    void applyTheme();

signals:
    void modeSelected(int mode);

private:
    void toggled(int mode, bool on);

    int current = Design;
    QToolButton *design = nullptr;
    QToolButton *paperwork = nullptr;
};

} // namespace VRO
