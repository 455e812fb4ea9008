#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

class QEventLoop;
class QQuickView;

namespace VRO {

// The loading bar over the status bar. It is drawn by Qt Quick in its own
// window and animated on the render thread, so it keeps moving while a
// synchronous load holds the GUI thread; its progress is predicted from
// time and re-aimed only when the stage caption changes.
class StatusProgressBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr double k_glideTo = 0.92;
    static constexpr double k_creepTo = 0.985;
    static constexpr double k_creepMs = 20000;
    static constexpr int k_hideDelayMs = 800;
    static constexpr int k_primeDelayMs = 50;
    // A bar shown again waits no longer than this for the window system to
    // expose its window before the caller takes the GUI thread.
    static constexpr int k_exposeWaitMs = 250;

    explicit StatusProgressBar(QWidget *parent);
    ~StatusProgressBar() override;

    void begin(const QString &caption, double expectedMs);
    void setStage(const QString &caption, double fraction);
    void finish();

    double predictedProgress() const;
    bool isActive() const { return active; }
    double floor() const { return floorProgress; }
    QString currentCaption() const { return caption; }
    QQuickView *quickView() const { return view; }

    void applyTheme();

    // Pins the job clock at a reading so predictions can be checked without
    // waiting; a negative value returns to the real clock.
    void setClockForTesting(qint64 elapsedMs) { clockOverrideMs = elapsedMs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void glideQml(double from, double to, double durationMs);
    void finishQml(double from);
    void ensureQuick();
    void primeShow();
    void primeRender();
    void syncGeometry();
    void awaitExposure();
    void noteViewEvent(const QEvent &event);
    qint64 elapsedMs() const;

    QQuickView *view = nullptr;
    QWidget *container = nullptr;
    QElapsedTimer clock;
    double expectedMs = 1;
    QString caption;
    double floorProgress = 0;
    bool active = false;
    double glideFrom = 0;
    double glideTo = 0;
    double glideDurationMs = 0;
    qint64 glideStartMs = 0;
    qint64 clockOverrideMs = -1;
    // Hides of the view whose unexposure the window system has not yet
    // delivered: until it has, the view still reads as exposed.
    int unexposuresPending = 0;
    bool exposedSinceShow = false;
    QEventLoop *exposureWait = nullptr;
};

} // namespace VRO
