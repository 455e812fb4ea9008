#include "app/MainWindow.h"

#include "app/ApplicationIdentity.h"

namespace VRO {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QString::fromLatin1(kDisplayName));
    resize(1280, 800);
}

} // namespace VRO
