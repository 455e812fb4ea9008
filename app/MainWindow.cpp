#include "app/MainWindow.h"

#include "app/ApplicationIdentity.h"
#include "app/FramelessTitleBar.h"
#include "app/StatusOverlay.h"
#include "app/StatusProgressBar.h"
#include "platform/frameless/WidgetWindowAgent.h"

#include <QStatusBar>

namespace VRO {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QString::fromLatin1(kDisplayName));

    windowAgent = new QWK::WidgetWindowAgent(this);
    windowAgent->setup(this);
    frameTitleBar = new FramelessTitleBar(this);
    setMenuWidget(frameTitleBar);
    windowAgent->setTitleBar(frameTitleBar);
    frameTitleBar->registerWithAgent(windowAgent);

    overlay = new StatusOverlay(this);
    statusBar()->addPermanentWidget(overlay, 0);
    overlay->showReady();
    progressBar = new StatusProgressBar(statusBar());

    resize(1280, 800);
}

void MainWindow::loadProgressStep(double fraction, const QString &caption)
{
    if (progressBar && progressBar->isActive())
        progressBar->setStage(caption, fraction);
}

} // namespace VRO
