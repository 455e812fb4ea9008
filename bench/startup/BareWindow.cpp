// The floor of the start-up bench's steps: a bare Qt main window with six
// docks of plain labels around a GL widget that only clears, shown maximised
// as Tarnwick's window is, for VRO_BARE_WINDOW_SECONDS (default 4) and then
// closed. bench/startup_show.sh runs it under the same step monitor, with a
// fresh profile each time, so what its first frame costs on the machine's
// GPU (a software one compiles its shaders then) is measured as the
// program's is.

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTimer>

namespace {

class ClearingView : public QOpenGLWidget, protected QOpenGLFunctions
{
protected:
    void initializeGL() override { initializeOpenGLFunctions(); }
    void paintGL() override
    {
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new ClearingView);
    for (int i = 0; i < 6; ++i) {
        auto *dock = new QDockWidget(QStringLiteral("Panel %1").arg(i + 1));
        dock->setWidget(new QLabel(QStringLiteral("A panel's text")));
        window.addDockWidget(i % 2 ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea, dock);
    }
    window.showMaximized();
    const int seconds = qEnvironmentVariableIsSet("VRO_BARE_WINDOW_SECONDS")
                            ? qEnvironmentVariableIntValue("VRO_BARE_WINDOW_SECONDS")
                            : 4;
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    return app.exec();
}
