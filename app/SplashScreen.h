#pragma once

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

class QSvgRenderer;

namespace VRO {

// The start-up window: datum-origin mark, word mark, version, status and a
// progress bar that never moves back. Deletes itself after its fade-out.
// It stays on top of everything but a dialog: while one is open the splash
// steps aside, so a box raised during start-up is never under it.
class SplashScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);
    ~SplashScreen() override;

    void setReducedMotion(bool on);
    void setStatus(const QString &text);
    void setProgress(double value);
    void begin();
    void finish(QWidget *mainWindow);
    // Finishes after 8 s in case the window never reports ready.
    void armFinishFallback(QWidget *mainWindow);

    double progress() const { return m_progress; }
    QString status() const { return m_status; }
    // "DEMO - V" and the application version without build metadata.
    static QString versionLine();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintGizmo(class QPainter &p, const QRectF &r) const;
    void paintWordMark(class QPainter &p, const QRectF &r) const;

    QSvgRenderer *m_icon = nullptr;
    QSvgRenderer *m_lockup = nullptr;
    QString m_status;
    double m_intro = 0.0;
    double m_progress = 0.0;
    bool m_finishing = false;
    bool m_reducedMotion = false;
    // The dialogs open now, which the splash waits out hidden.
    QSet<const QObject *> m_dialogs;
};

} // namespace VRO
