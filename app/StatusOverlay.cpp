/*
 * Keeps the live messages in a table keyed by id and shows one of them as a glyph and a coloured
 * pill. Posting, clearing, timeouts and theme changes lead to refresh(), which picks the message
 * anew, so an older one comes back when the one over it goes. A warning or error sets the glyph
 * pulsing, and when it is newly shown playEntrance() shrinks an enlarged copy onto the glyph. The
 * shown state and text are remembered to tell a new message from a mere restyling, and serve the
 * details dialog on a click.
 */
#include "app/StatusOverlay.h"

#include "app/MessageDetailDialog.h"
#include "widgets/help/MessageDetailRegistry.h"
#include "widgets/theme/ThemeManager.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace VRO {

namespace {

constexpr double kEntranceScale = 7.5;

} // namespace

StatusOverlay::EntrancePopup::EntrancePopup(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
}

// The pixmap is centred across and sits on the bottom edge at every scale, so it shrinks towards
// the real glyph, over which playEntrance() places that spot.
void StatusOverlay::EntrancePopup::paintEvent(QPaintEvent *)
{
    if (pixmap.isNull() || iconSize.width() <= 0 || iconSize.height() <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(std::clamp(opacity, 0.0, 1.0));
    const double w = iconSize.width() * scale;
    const double h = iconSize.height() * scale;
    p.drawPixmap(QRectF((width() - w) / 2.0, height() - h, w, h), pixmap, QRectF(pixmap.rect()));
}

StatusOverlay::StatusOverlay(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 6, 0);
    layout->setSpacing(6);
    iconLabel = new QLabel(this);
    textLabel = new QLabel(this);
    // Messages name files and quote what was read from them: shown as they
    // stand, never laid out as markup.
    textLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(iconLabel, 0, Qt::AlignVCenter);
    layout->addWidget(textLabel, 0, Qt::AlignVCenter);

    iconOpacityEffect = new QGraphicsOpacityEffect(iconLabel);
    iconOpacityEffect->setOpacity(1.0);
    iconLabel->setGraphicsEffect(iconOpacityEffect);

    attentionAnimation = new QPropertyAnimation(iconOpacityEffect, "opacity", this);
    attentionAnimation->setDuration(750);
    attentionAnimation->setEasingCurve(QEasingCurve::InOutSine);
    attentionAnimation->setLoopCount(-1);
    attentionAnimation->setKeyValueAt(0.0, 1.0);
    attentionAnimation->setKeyValueAt(0.5, 0.35);
    attentionAnimation->setKeyValueAt(1.0, 1.0);

    entranceAnimation = new QVariantAnimation(this);
    entranceAnimation->setStartValue(0.0);
    entranceAnimation->setEndValue(1.0);
    entranceAnimation->setDuration(3000);
    entranceAnimation->setEasingCurve(QEasingCurve::OutQuint);
    connect(entranceAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (!entrancePopup)
            return;
        const double v = value.toDouble();
        // Scale runs from 7.5 over 4.25 at v = 0.5 down to 1. Opacity dips to 0.5 at v = 0.25 and
        // 0.75 and is full at 0, 0.5 and 1, giving two blinks; v is already eased, so both come
        // early in the 3 seconds.
        entrancePopup->scale = 1.0 + (kEntranceScale - 1.0) * (1.0 - v);
        entrancePopup->opacity = 1.0 - 0.5 * (0.5 - 0.5 * std::cos(4.0 * M_PI * v));
        entrancePopup->update();
    });
    connect(entranceAnimation, &QVariantAnimation::finished, this, [this] {
        if (entrancePopup)
            entrancePopup->hide();
    });

    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &StatusOverlay::refresh);
    refresh();
}

int StatusOverlay::defaultPriority(State state)
{
    switch (state) {
    case Information:
    case Warning:
    case Error:
        return int(state);
    default:
        return 0;
    }
}

QString StatusOverlay::glyphFor(State state)
{
    switch (state) {
    case Information:
        return QStringLiteral("ⓘ");
    case Warning:
        return QStringLiteral("⚠");
    case Error:
        return QStringLiteral("✕");
    default:
        return QStringLiteral("●");
    }
}

QColor StatusOverlay::colorFor(State state)
{
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    switch (state) {
    case Information:
        return p.info;
    case Warning:
        return p.warning;
    case Error:
        return p.error;
    default:
        return p.success;
    }
}

QColor StatusOverlay::pillForeground(const QColor &stateColor)
{
    // Weighs the channels by how bright they look. Pure red gives about 76 and takes the theme's
    // text colour; 255, 200, 0 gives about 194 and takes a shade of itself at one sixth of the
    // brightness.
    const double luma = 0.299 * stateColor.red() + 0.587 * stateColor.green() + 0.114 * stateColor.blue();
    if (luma > 140)
        return stateColor.darker(600);
    return ThemeManager::instance().palette().textOnAccent;
}

unsigned long long StatusOverlay::showStatus(State state, const QString &text, int timeoutMs, int priority,
                                             const QString &detailKey)
{
    // Ids start at 1 and are not reused, so callers can keep 0 for no message and clear a stale id
    // without harm.
    const unsigned long long id = nextId++;
    Entry entry;
    entry.state = state;
    entry.text = text;
    // A negative priority means the state's own: 1 for information, 2 for a warning, 3 for an
    // error.
    entry.priority = priority >= 0 ? priority : defaultPriority(state);
    entry.sequence = nextSequence++;
    entry.detailKey = detailKey;
    entries.insert(id, entry);
    refresh();
    // With the overlay as context the timer's call is dropped once the overlay is gone. A timeout
    // of 0 or less leaves the message until it is cleared.
    if (timeoutMs > 0)
        QTimer::singleShot(timeoutMs, this, [this, id] { clear(id); });
    return id;
}

unsigned long long StatusOverlay::showInformation(const QString &text, int timeoutMs, int priority,
                                                  const QString &detailKey)
{
    return showStatus(Information, text, timeoutMs, priority, detailKey);
}

unsigned long long StatusOverlay::showWarning(const QString &text, int timeoutMs, int priority,
                                              const QString &detailKey)
{
    return showStatus(Warning, text, timeoutMs, priority, detailKey);
}

unsigned long long StatusOverlay::showError(const QString &text, int timeoutMs, int priority,
                                            const QString &detailKey)
{
    return showStatus(Error, text, timeoutMs, priority, detailKey);
}

void StatusOverlay::clear(unsigned long long id)
{
    if (entries.remove(id) > 0)
        refresh();
}

void StatusOverlay::showReady()
{
    entries.clear();
    refresh();
}

void StatusOverlay::refresh()
{
    const Entry *chosen = nullptr;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const Entry &e = it.value();
        // The hash has no useful order, so the rule must settle every tie; sequence numbers are
        // unique. An error of priority 3 stays over a later warning of 2, while of two warnings
        // with equal priority the later one shows.
        if (!chosen || e.priority > chosen->priority
            || (e.priority == chosen->priority && e.sequence > chosen->sequence))
            chosen = &e;
    }
    State state = Ready;
    QString text;
    QString detailKey;
    if (chosen) {
        state = chosen->state;
        text = chosen->text;
        detailKey = chosen->detailKey;
    }
    if (!text.isEmpty()) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(tr("Click for details"));
    } else {
        setCursor(Qt::ArrowCursor);
        setToolTip(QString());
    }

    const QColor color = colorFor(state);
    iconLabel->setText(glyphFor(state));
    iconLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(UiTheme::rgba(color)));
    textLabel->setText(text);
    textLabel->setVisible(!text.isEmpty());
    textLabel->setStyleSheet(QStringLiteral("background-color: %1; color: %2; border-radius: 9px; padding: 1px 9px; "
                                            "font-weight: 600;")
                                 .arg(UiTheme::rgba(color), UiTheme::rgba(pillForeground(color))));

    if (state != Warning && state != Error) {
        setAttention(false);
        if (entrancePopup) {
            // Stopping before the end doesn't emit finished, so the popup is hidden by hand; the
            // new generation cancels an entrance still waiting.
            ++entranceGeneration;
            entranceAnimation->stop();
            entrancePopup->hide();
        }
    } else {
        setAttention(true);
        // An unchanged message isn't played again, as after a theme change or when a lower one is
        // cleared.
        if (!(state == shownState && text == shownText)) {
            const unsigned long long generation = ++entranceGeneration;
            // Runs once control is back in the event loop, when the label's new size can have
            // settled and shownState below is set. Two different warnings posted in one go play
            // once: the first call finds its generation outdated.
            QTimer::singleShot(0, this, [this, generation] {
                if (generation == entranceGeneration && (shownState == Warning || shownState == Error))
                    playEntrance();
            });
        }
    }
    // Set last, since the comparison above needs the previous values.
    shownState = state;
    shownText = text;
    shownDetailKey = detailKey;
}

bool StatusOverlay::attentionRunning() const
{
    return attentionAnimation->state() == QAbstractAnimation::Running;
}

double StatusOverlay::iconOpacity() const
{
    return iconOpacityEffect->opacity();
}

void StatusOverlay::setAttention(bool on)
{
    const bool running = attentionAnimation->state() == QAbstractAnimation::Running;
    if (on) {
        if (!running)
            attentionAnimation->start();
        return;
    }
    if (running)
        attentionAnimation->stop();
    // A stopped animation leaves the opacity where it was, perhaps half faded.
    iconOpacityEffect->setOpacity(1.0);
}

void StatusOverlay::playEntrance()
{
    QWidget *top = window();
    if (!top || top == this || !top->isVisible() || top->isMinimized())
        return;
    ensurePolished();
    // Full opacity before the grab, or the copy could be taken in mid-pulse and stay pale.
    iconOpacityEffect->setOpacity(1.0);
    const QSize size = iconLabel->size();
    if (size.width() <= 0 || size.height() <= 0)
        return;
    const QPixmap pixmap = iconLabel->grab();
    if (pixmap.isNull())
        return;
    // The popup is a child of the top window, not of the overlay, which would cut it off at its
    // own edges.
    if (!entrancePopup)
        entrancePopup = new EntrancePopup(top);
    else if (entrancePopup->parentWidget() != top)
        entrancePopup->setParent(top);
    entrancePopup->pixmap = pixmap;
    entrancePopup->iconSize = size;
    const QPoint at = iconLabel->mapTo(top, QPoint(0, 0));
    const int pw = int(size.width() * kEntranceScale);
    const int ph = int(size.height() * kEntranceScale);
    // Bottom edges line up and centres match: a 16 by 16 icon gives a 120 by 120 popup, starting
    // 52 left of the icon and 104 above its top.
    entrancePopup->setGeometry(at.x() + size.width() / 2 - pw / 2, at.y() + size.height() - ph, pw, ph);
    entrancePopup->scale = kEntranceScale;
    entrancePopup->opacity = 1.0;
    entrancePopup->raise();
    entrancePopup->show();
    // start() does nothing on a running animation, so it is stopped first to begin again.
    entranceAnimation->stop();
    entranceAnimation->start();
}

void StatusOverlay::openDetailPopup()
{
    const MessageDetail detail = MessageDetailRegistry::instance().detail(shownDetailKey);
    auto *dialog = new MessageDetailDialog(shownState, shownText, detail, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the dialog lives on the heap and deletes itself when closed.
    dialog->open();
}

void StatusOverlay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !shownText.isEmpty()) {
        openDetailPopup();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace VRO
