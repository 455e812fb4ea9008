#pragma once

#include <QMainWindow>

namespace QWK {
class WidgetWindowAgent;
}

namespace VRO {

class FramelessTitleBar;
class StatusOverlay;
class StatusProgressBar;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    FramelessTitleBar *titleBar() const { return frameTitleBar; }
    StatusOverlay *statusOverlay() const { return overlay; }
    StatusProgressBar *statusProgressBar() const { return progressBar; }

    // A load-progress report reaches the loading bar only while a job runs.
    void loadProgressStep(double fraction, const QString &caption);

private:
    QWK::WidgetWindowAgent *windowAgent = nullptr;
    FramelessTitleBar *frameTitleBar = nullptr;
    StatusOverlay *overlay = nullptr;
    StatusProgressBar *progressBar = nullptr;
};

} // namespace VRO
