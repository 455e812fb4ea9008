/*
 * Paints a fixed-size start-up window that stays out of the way of dialogs, then fades out and
 * deletes itself. The constructor loads the artwork and puts an event filter on the application;
 * begin() centres the window and sets the value without which the marks stay unpainted, unless
 * motion is reduced. setStatus() and setProgress() store what paintEvent() draws. finish() takes
 * effect once, whether called directly or by the 8-second fallback, and the object must not be
 * used after its fade.
 */
#include "app/SplashScreen.h"

#include "widgets/theme/ThemeManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>

#include <algorithm>

namespace VRO {

namespace {

QFont sized(QFont font, double points, double spacing, QFont::Weight weight = QFont::Normal)
{
    font.setPointSizeF(points);
    font.setWeight(weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

} // namespace

SplashScreen::SplashScreen(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                          | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(480, 264);
    setWindowTitle(QStringLiteral("VRO Quillet"));

    m_icon = new QSvgRenderer(QStringLiteral(":/brand/VRO-icon-master.svg"), this);
    m_lockup = new QSvgRenderer(QStringLiteral(":/brand/VRO-lockup-horizontal-reversed.svg"), this);
    // Without a valid lockup the pointer goes back to null, which is how paintWordMark() knows to
    // write the name as text.
    if (!m_lockup->isValid()) {
        delete m_lockup;
        m_lockup = nullptr;
    }
    if (qApp)
        qApp->installEventFilter(this);
}

SplashScreen::~SplashScreen() = default;

void SplashScreen::setReducedMotion(bool on)
{
    m_reducedMotion = on;
}

void SplashScreen::setStatus(const QString &text)
{
    if (text == m_status)
        return;
    m_status = text;
    // repaint() draws straight away instead of queuing an update, so the text shows even while
    // start-up work keeps the event loop from running.
    repaint();
}

void SplashScreen::setProgress(double value)
{
    value = std::clamp(value, 0.0, 1.0);
    // After 0.6, a call with 0.4 changes nothing. Put as a negated comparison, the test also turns
    // NaN away.
    if (!(value > m_progress))
        return;
    m_progress = value;
    repaint();
}

void SplashScreen::begin()
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.left() + area.width() / 2 - width() / 2, area.top() + area.height() / 2 - height() / 2);
    }
    raise();
    m_intro = 1.0;
    setWindowOpacity(1.0);
    repaint();
}

void SplashScreen::finish(QWidget *mainWindow)
{
    if (m_finishing)
        return;
    m_finishing = true;
    // Fading out, it steps aside for no dialog: every event of the program
    // need not pass through it any more.
    if (qApp)
        qApp->removeEventFilter(this);
    if (mainWindow) {
        mainWindow->raise();
        mainWindow->activateWindow();
    }
    auto *fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(240);
    fade->setStartValue(windowOpacity());
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::InQuad);
    // The animation is a child of the splash and removes itself when it stops; deleteLater() keeps
    // the splash alive until this signal has been delivered.
    connect(fade, &QPropertyAnimation::finished, this, [this] {
        close();
        deleteLater();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void SplashScreen::armFinishFallback(QWidget *mainWindow)
{
    // The main window may be gone within the 8 seconds; the guarded pointer then reads null and
    // finish() just fades. With the splash as context, the call is dropped if the splash goes
    // first.
    QPointer<QWidget> window(mainWindow);
    QTimer::singleShot(8000, Qt::CoarseTimer, this, [this, window] { finish(window.data()); });
}

bool SplashScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Every event of the application passes here, so the three types of interest are sorted out
    // first. Each path returns false: the filter watches and holds nothing back.
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::Destroy)
        return false;
    if (type == QEvent::Show) {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog || !dialog->isWindow() || m_finishing)
            return false;
        m_dialogs.insert(dialog);
        hide();
        return false;
    }
    // Destroyed objects are no longer dialogs: only the pointer is compared.
    if (!m_dialogs.remove(watched) || !m_dialogs.isEmpty() || m_finishing)
        return false;
    // Reached when the last tracked dialog goes. With A and B open, closing A leaves B in the set
    // and the splash hidden; closing B empties it. A Destroy after a Hide finds nothing to remove
    // and stops above.
    show();
    raise();
    return false;
}

QString SplashScreen::versionLine()
{
    const QString version = QCoreApplication::applicationVersion();
    return QStringLiteral("DEMO - V%1").arg(version.section(QLatin1Char('+'), 0, 0));
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);

    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(frame, palette.base);
    p.setPen(QPen(palette.border, 1));
    p.drawPath(frame);

    paintGizmo(p, QRectF(40, 44, 148, 148));
    paintWordMark(p, QRectF(204, 44, 240, 148));

    if (!m_status.isEmpty()) {
        p.setFont(sized(font(), 9.5, 0.3));
        p.setPen(palette.textSecondary);
        p.drawText(QPointF(40, 213.5), m_status);
    }

    const QRectF track(40, 222.5, 400, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(palette.track);
    p.drawRoundedRect(track, 1.5, 1.5);
    QRectF bar = track;
    // At least 2 % is drawn, so a sliver 8 pixels wide shows at zero progress; 0.5 gives 200 of
    // the 400.
    bar.setWidth(400 * std::clamp(m_progress, 0.02, 1.0));
    p.setBrush(palette.accent);
    p.drawRoundedRect(bar, 1.5, 1.5);
}

void SplashScreen::paintGizmo(QPainter &p, const QRectF &r) const
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    if (m_reducedMotion && m_icon && m_icon->isValid()) {
        m_icon->render(&p, r);
        return;
    }
    if (m_intro <= 0.0)
        return;
    // Points are given on a 100 by 100 grid laid over r. With the 148-pixel square from
    // paintEvent() one unit is 1.48 pixels, and the origin 18, 82 falls at 66.64, 165.36.
    const double u = r.width() / 100.0;
    auto at = [&r](double fx, double fy) { return QPointF(r.left() + r.width() * fx / 100.0, r.top() + r.height() * fy / 100.0); };
    const QPointF origin = at(18, 82);

    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(palette.text, 3.5 * u, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.drawEllipse(origin, 23 * u, 23 * u);

    // Draws a shaft from the origin to `end`, then an arrowhead of three curves from the tip
    // through p1 and p2 back to the tip, with c1 to c3 as their control points.
    auto axis = [&](const QColor &colour, QPointF end, QPointF tip, QPointF c1, QPointF p1, QPointF c2, QPointF p2,
                    QPointF c3) {
        p.setPen(QPen(colour, 4 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(origin, end);
        QPainterPath head(tip);
        head.quadTo(c1, p1);
        head.quadTo(c2, p2);
        head.quadTo(c3, tip);
        head.closeSubpath();
        p.fillPath(head, colour);
    };
    axis(palette.error, at(84, 82), at(93, 82), at(88.05, 83.518), at(84, 86.6), at(87.06, 82), at(84, 77.4),
         at(88.05, 80.482));
    axis(palette.success, at(18, 16), at(18, 7), at(19.518, 11.95), at(22.6, 16), at(18, 12.94), at(13.4, 16),
         at(16.482, 11.95));

    p.setPen(Qt::NoPen);
    p.setBrush(palette.accent);
    p.drawRoundedRect(QRectF(origin.x() - 7.5 * u, origin.y() - 7.5 * u, 15 * u, 15 * u), 1.5 * u, 1.5 * u);
    p.restore();
}

void SplashScreen::paintWordMark(QPainter &p, const QRectF &w) const
{
    if (!m_reducedMotion && m_intro <= 0.0)
        return;
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    p.save();
    // The word mark's width depends on the fonts at hand: it is measured and
    // scaled down to the room it has, never cut.
    QRectF mark = m_lockup ? m_lockup->boundsOnElement(QStringLiteral("wordmark")) : QRectF();
    // The artwork is used with the Dark palette alone; other themes, a missing lockup or one
    // without the element get text.
    if (palette.name == "Dark" && mark.width() > 0.0 && mark.height() > 0.0) {
        const QSizeF lockup = m_lockup->viewBoxF().size();
        // Takes the tighter of the two limits, at most 46 pixels high: a 200 by 50 mark in 240 by
        // 148 gets 0.92 and comes out 184 by 46.
        const double s = std::min(std::min(w.height(), 46.0) / mark.height(), w.width() / mark.width());
        const QRectF clip(w.left(), w.center().y() - mark.height() * s / 2.0, mark.width() * s, mark.height() * s);
        p.setClipRect(clip);
        // The whole lockup is rendered, shifted so that its word mark lands on the clip, which
        // hides the rest.
        m_lockup->render(&p, QRectF(clip.left() - mark.left() * s, clip.top() - mark.top() * s, lockup.width() * s,
                                    lockup.height() * s));
        p.setClipping(false);
    } else {
        const QString name = QStringLiteral("VRO QUILLET");
        QFont title = sized(font(), 26, 3, QFont::DemiBold);
        // Size and spacing shrink by the same ratio: a name 300 wide in 240 goes from 26 to 20.8
        // points and from 3 to 2.4 pixels of spacing.
        const double wide = QFontMetricsF(title).horizontalAdvance(name);
        if (wide > w.width())
            title = sized(font(), 26 * w.width() / wide, 3 * w.width() / wide, QFont::DemiBold);
        p.setFont(title);
        p.setPen(palette.text);
        const double baseline = w.top() + w.height() / 2.0 - 2.0;
        p.drawText(QPointF(w.left(), baseline), name);
        const QFont tagline = sized(font(), 10.5, 0.5);
        p.setFont(tagline);
        p.setPen(palette.textSecondary);
        p.drawText(QPointF(w.left() + 1, baseline + QFontMetricsF(tagline).ascent() + 10),
                   QStringLiteral("CAD for the events industry."));
    }
    p.setFont(sized(font(), 16, 1.5, QFont::Bold));
    p.setPen(palette.text);
    p.drawText(QPointF(w.left(), w.bottom() - 4), versionLine());
    p.restore();
}

} // namespace VRO
