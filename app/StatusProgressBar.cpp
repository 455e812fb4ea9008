/*
 * Shows a captioned progress bar over its parent widget, drawn by a QQuickView inside a window
 * container. begin, setStage and finish send the QML scene a motion to play, while
 * predictedProgress works out the position in C++ from the stored glide values and the job clock,
 * so a new motion can start where the last one should be. setStage and finish do nothing unless
 * begin has made the bar active. An event filter follows the parent's size and the view's
 * exposure.
 */
#include "app/StatusProgressBar.h"

#include "widgets/theme/ThemeManager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

namespace VRO {

namespace {

const QUrl kScene(QStringLiteral("qrc:/vro_statusbar/StatusProgressBar.qml"));

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

StatusProgressBar::StatusProgressBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("status-progress-bar"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    if (parent) {
        parent->installEventFilter(this);
        syncGeometry();
    }
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &StatusProgressBar::applyTheme);
    // Runs from the event loop, so the constructor returns before the Quick view is built.
    QTimer::singleShot(0, this, &StatusProgressBar::primeShow);
}

StatusProgressBar::~StatusProgressBar() = default;

qint64 StatusProgressBar::elapsedMs() const
{
    // A pinned reading of 0 counts as an override; only negative values fall through to the real
    // clock.
    if (clockOverrideMs >= 0)
        return clockOverrideMs;
    return clock.isValid() ? clock.elapsed() : 0;
}

void StatusProgressBar::ensureQuick()
{
    if (view)
        return;
    view = new QQuickView;
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setColor(ThemeManager::instance().palette().surface);
    view->setSource(kScene);
    view->installEventFilter(this);
    container = QWidget::createWindowContainer(view, this);
    container->setAttribute(Qt::WA_TransparentForMouseEvents);
    container->setGeometry(rect());
    // Needs the root object, so it comes after setSource.
    applyTheme();
}

void StatusProgressBar::syncGeometry()
{
    if (QWidget *p = parentWidget())
        setGeometry(p->rect());
    if (container)
        container->setGeometry(rect());
}

void StatusProgressBar::primeShow()
{
    ensureQuick();
    if (QQuickItem *root = view->rootObject())
        root->setOpacity(0.0);
    syncGeometry();
    show();
    QTimer::singleShot(k_primeDelayMs, this, &StatusProgressBar::primeRender);
}

void StatusProgressBar::primeRender()
{
    // Grabbing renders a frame, so the first rendering is done before a job needs it.
    if (view && view->isExposed())
        (void)view->grabWindow();
    // A job begun meanwhile keeps the bar.
    if (!active)
        hide();
}

void StatusProgressBar::begin(const QString &newCaption, double expected)
{
    ensureQuick();
    active = true;
    floorProgress = 0;
    caption = newCaption;
    expectedMs = expected < 1 ? 1 : expected;
    // Started before glideQml, which stamps the glide's start from this clock.
    clock.start();
    syncGeometry();
    if (QQuickItem *root = view->rootObject())
        root->setProperty("caption", caption);
    glideQml(0, k_glideTo, expectedMs);
    raise();
    show();
    awaitExposure();
    // One frame now, so the animation already runs on the render thread
    // when the caller blocks the GUI thread.
    if (view->isExposed())
        (void)view->grabWindow();
}

// Qt Quick draws the first frame of a window newly exposed with the GUI
// thread waiting for it. Exposed while the caller holds the GUI thread, the
// bar would stand still meanwhile and that frame would come after the job,
// with the whole window waiting; so the exposure is taken now, and with it
// the window's own when it is still to come. A bar hidden just before still
// reads as exposed until the window system says it went.
void StatusProgressBar::awaitExposure()
{
    // A hidden or minimized window would get no exposure, and the wait would only run to its time
    // limit.
    if (exposedSinceShow || !isVisible() || window()->isMinimized())
        return;
    QEventLoop wait;
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, &wait, &QEventLoop::quit);
    bound.start(k_exposeWaitMs);
    exposureWait = &wait;
    // Other timers and slots can run inside this nested loop; user input is held back until it
    // ends.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop is a local, so a later expose event must not find the pointer still set.
    exposureWait = nullptr;
}

void StatusProgressBar::noteViewEvent(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::Show:
        exposedSinceShow = false;
        break;
    case QEvent::Hide:
        // Hide then Show leaves the count at 1, so an expose event that still reads as exposed is
        // ignored. The late unexposure brings it to 0, and the next exposed event ends the wait.
        ++unexposuresPending;
        exposedSinceShow = false;
        break;
    case QEvent::Expose:
        if (!view->isExposed()) {
            unexposuresPending = std::max(unexposuresPending - 1, 0);
        } else if (unexposuresPending == 0) {
            exposedSinceShow = true;
            if (exposureWait)
                exposureWait->quit();
        }
        break;
    default:
        break;
    }
}

void StatusProgressBar::setStage(const QString &newCaption, double fraction)
{
    if (!active)
        return;
    // The floor only rises within a job, and it rises even when the caption is unchanged and no
    // new glide starts.
    floorProgress = std::max(floorProgress, std::clamp(fraction, 0.0, 1.0));
    if (newCaption == caption)
        return;
    caption = newCaption;
    if (QQuickItem *root = view ? view->rootObject() : nullptr)
        root->setProperty("caption", caption);
    // Read before glideQml overwrites the glide it is computed from. With 10000 ms expected and a
    // floor of 0.4, the new glide lasts 6000 ms.
    const double p = predictedProgress();
    glideQml(p, k_glideTo, std::max((1.0 - floorProgress) * expectedMs, 1.0));
}

void StatusProgressBar::finish()
{
    if (!active)
        return;
    // Taken before the floor becomes 1, which would otherwise push the result straight to
    // k_creepTo.
    const double p = predictedProgress();
    active = false;
    floorProgress = 1;
    finishQml(p);
    QTimer::singleShot(k_hideDelayMs, this, [this] {
        // A job begun within the delay keeps the bar visible.
        if (!active)
            hide();
    });
}

// Linear glide, then a slow creep. For 0 to 0.92 over 10000 ms: 0.46 at 5000 ms, 0.9525 at 20000
// ms, and 0.985 from 30000 ms on.
double StatusProgressBar::predictedProgress() const
{
    double p = 0;
    if ((!clock.isValid() && clockOverrideMs < 0) || glideDurationMs <= 0) {
        p = std::max(glideFrom, floorProgress);
    } else {
        const double since = double(elapsedMs() - glideStartMs);
        const double t = since / glideDurationMs;
        // Reached when the clock is pinned to a reading earlier than the glide's start.
        if (t < 0) {
            p = glideFrom;
        } else if (t < 1) {
            p = glideFrom + t * (glideTo - glideFrom);
        } else {
            p = glideTo;
            if (glideTo >= k_glideTo) {
                const double c = std::clamp((since - glideDurationMs) / k_creepMs, 0.0, 1.0);
                p = glideTo + (k_creepTo - glideTo) * c;
            }
        }
        p = std::max(p, floorProgress);
    }
    if (p < 0)
        p = 0;
    // The cap also holds after finish, when the floor is 1.
    return std::min(p, k_creepTo);
}

void StatusProgressBar::glideQml(double from, double to, double durationMs)
{
    glideFrom = from;
    glideTo = to;
    glideDurationMs = std::max(durationMs, 1.0);
    glideStartMs = (clock.isValid() || clockOverrideMs >= 0) ? elapsedMs() : 0;
    // Without a loaded scene only the drawing is skipped; the prediction still works from the
    // fields above.
    if (QQuickItem *root = view ? view->rootObject() : nullptr)
        QMetaObject::invokeMethod(root, "glide", Q_ARG(QVariant, from), Q_ARG(QVariant, to),
                                  Q_ARG(QVariant, durationMs));
}

void StatusProgressBar::finishQml(double from)
{
    if (QQuickItem *root = view ? view->rootObject() : nullptr)
        QMetaObject::invokeMethod(root, "finishNow", Q_ARG(QVariant, from));
}

void StatusProgressBar::applyTheme()
{
    // Theme changes before the view exists need no record, as ensureQuick applies the current
    // palette itself.
    if (!view)
        return;
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    view->setColor(p.surface);
    QQuickItem *root = view->rootObject();
    if (!root)
        return;
    root->setProperty("baseColor", p.surface);
    root->setProperty("trackColor", withAlpha(p.success, 0.14));
    root->setProperty("fillColor", withAlpha(p.success, 0.55));
    root->setProperty("edgeColor", withAlpha(p.success, 0.95));
    root->setProperty("textColor", p.text);
}

bool StatusProgressBar::eventFilter(QObject *watched, QEvent *event)
{
    if (view && watched == view)
        noteViewEvent(*event);
    if (watched == parentWidget() && (event->type() == QEvent::Show || event->type() == QEvent::Resize))
        syncGeometry();
    // Watched events are only observed here and still reach their targets.
    return QWidget::eventFilter(watched, event);
}

void StatusProgressBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the container, so it is sized by hand; it is null until ensureQuick has
    // run.
    if (container)
        container->setGeometry(rect());
}

} // namespace VRO
