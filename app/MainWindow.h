#pragma once

#include "app/config/AppConfig.h"

#include <QMainWindow>

#include <functional>
#include <memory>

namespace QWK {
class WidgetWindowAgent;
}

namespace VRO {

class Document;
class DocumentStore;
class FramelessTitleBar;
class StatusOverlay;
class StatusProgressBar;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    FramelessTitleBar *titleBar() const { return frameTitleBar; }
    StatusOverlay *statusOverlay() const { return overlay; }
    StatusProgressBar *statusProgressBar() const { return progressBar; }

    // A load-progress report reaches the loading bar only while a job runs.
    void loadProgressStep(double fraction, const QString &caption);

    // Opens a document file; true when it is open afterwards. A failure shows
    // the box "Open Failed" only when showErrors is set.
    bool openFile(const QString &path, bool showErrors);
    Document *document() const { return activeDocument.get(); }

    // Queues the lifecycle marks "<what>: ready (idle)" for the next idle
    // turn and, with firstPaint, "<what>: ready (painted)" for the next frame.
    void traceReadyMarkers(const QString &what, bool firstPaint);

    // Progress of an open while the window is not yet visible (the splash).
    std::function<void(double, const QString &)> loadProgressCallback;
    // Run by the "Send Test Event" debug command when set.
    std::function<void()> crashTestCallback;
    // A performance bench's window: opening files and closing leave the
    // configuration, the recent files and the dock layout alone.
    bool benchMode = false;

    AppConfig appConfig;

signals:
    // After the first painted frame.
    void ready();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWK::WidgetWindowAgent *windowAgent = nullptr;
    FramelessTitleBar *frameTitleBar = nullptr;
    StatusOverlay *overlay = nullptr;
    StatusProgressBar *progressBar = nullptr;

    std::unique_ptr<Document> activeDocument;
    std::unique_ptr<DocumentStore> documentStore;
    QStringList pendingPaintedMarks;
    bool readySignalled = false;
};

} // namespace VRO
