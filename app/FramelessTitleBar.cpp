/*
 * Draws and runs a window's own title bar: icon, menu bar, centred title and three caption
 * buttons. The bar filters the window's events, so its icon, title and maximise button follow the
 * window whoever changes it. Colours come from the current theme palette, read at each paint, and
 * a theme change triggers the repaints. Registering with the window agent tells it which of these
 * widgets play which system role.
 */
#include "app/FramelessTitleBar.h"

#include "platform/frameless/WidgetWindowAgent.h"
#include "widgets/theme/ThemeManager.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>

namespace VRO {

CaptionButton::CaptionButton(int kind, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
}

void CaptionButton::setKind(int kind)
{
    m_kind = kind;
    update();
}

// Hovering is not stored: paintEvent asks underMouse(), so entering and leaving need only request
// a repaint.
void CaptionButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void CaptionButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

// Pressed wins over hovered. Close keeps its own reds in every theme, while the others take the
// palette's colours; at rest the background stays transparent and the bar shows through.
void CaptionButton::paintEvent(QPaintEvent *)
{
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    const bool pressed = isDown();
    const bool hovered = underMouse();
    QColor background = Qt::transparent;
    QColor glyph = p.text;
    if (m_kind == Close) {
        if (pressed)
            background = QColor(176, 30, 16);
        else if (hovered)
            background = QColor(196, 43, 28);
        if (pressed || hovered)
            glyph = Qt::white;
    } else if (pressed) {
        background = p.pressed;
    } else if (hovered) {
        background = p.hover;
    }

    QPainter painter(this);
    if (background.alpha() > 0)
        painter.fillRect(rect(), background);
    painter.setPen(QPen(glyph, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // The glyph sits in a 10 pixel box around the centre: a button 46 wide gives left = 23 - 5 =
    // 18, so the minimise line runs from 18 to 28.
    const qreal left = width() / 2.0 - 5;
    const qreal top = height() / 2.0 - 5;
    switch (m_kind) {
    case Minimize:
        painter.drawLine(QPointF(left, height() / 2.0), QPointF(left + 10, height() / 2.0));
        break;
    case Maximize:
        painter.drawRect(QRectF(left, top, 9, 9));
        break;
    case Restore:
        painter.drawRect(QRectF(left + 2, top, 7, 7));
        // The rear square is drawn first, then this fill wipes the part the front square covers.
        // With no hover or press the background is transparent and would wipe nothing, so the
        // bar's surface colour is used.
        painter.fillRect(QRectF(left - 1, top + 1, 9, 9), background.alpha() > 0 ? background : p.surface);
        painter.drawRect(QRectF(left, top + 2, 7, 7));
        break;
    case Close:
        // Only the diagonals are smoothed; the straight lines of the other glyphs are drawn
        // without it.
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.drawLine(QPointF(left, top), QPointF(left + 10, top + 10));
        painter.drawLine(QPointF(left + 10, top), QPointF(left, top + 10));
        break;
    default:
        break;
    }
}

// The largest of the three wins: a font height of 16 with a menu hint of 22 gives max(28, 22, 30)
// = 30, and a font height of 20 with a hint of 25 gives 32.
int FramelessTitleBar::barHeight(int fontHeight, int menuBarHintHeight)
{
    return std::max({fontHeight + 12, menuBarHintHeight, 30});
}

FramelessTitleBar::FramelessTitleBar(QMainWindow *window)
    : QWidget(window)
    , window(window)
{
    setObjectName(QStringLiteral("window-title-bar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 0, 0);
    layout->setSpacing(2);

    iconLabel = new QLabel(this);
    iconLabel->setFixedSize(16, 16);
    iconLabel->setScaledContents(true);
    layout->addWidget(iconLabel, 0, Qt::AlignVCenter);

    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("window-menu-bar"));
    // Keeps the menus inside this bar on platforms that would otherwise move them to a system-wide
    // menu bar.
    menuBar->setNativeMenuBar(false);
    layout->addWidget(menuBar, 0, Qt::AlignVCenter);

    // Needs the menu bar to exist for its size hint. The height is set once, here.
    setFixedHeight(barHeight(fontMetrics().height(), menuBar->sizeHint().height()));
    layout->addStretch(1);

    titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("window-title-label"));
    titleLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(titleLabel, 0, Qt::AlignVCenter);
    // Together with the equal stretch before the label, this centres the title in the space
    // between menus and buttons, not across the whole window.
    layout->addStretch(1);

    auto *buttons = new QWidget(this);
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(0);
    auto makeButton = [buttons, buttonLayout](int kind, const QString &tip) {
        auto *button = new CaptionButton(kind, buttons);
        // Clicking a caption button leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::ArrowCursor);
        button->setFixedWidth(46);
        // Expanding vertically, with no margins above or below, lets the button fill the bar's
        // full height.
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        button->setToolTip(tip);
        buttonLayout->addWidget(button);
        return button;
    };
    minimizeButton = makeButton(CaptionButton::Minimize, tr("Minimise"));
    maximizeButton = makeButton(CaptionButton::Maximize, tr("Maximise"));
    closeButton = makeButton(CaptionButton::Close, tr("Close"));
    layout->addWidget(buttons);

    connect(minimizeButton, &QAbstractButton::clicked, window, &QWidget::showMinimized);
    // The click only asks for the new state; the glyph and tooltip change when the window reports
    // it. Inside the lambda the member needs this->, as the constructor's parameter has the same
    // name.
    connect(maximizeButton, &QAbstractButton::clicked, this, [this] {
        if (this->window->isMaximized())
            this->window->showNormal();
        else
            this->window->showMaximized();
    });
    connect(closeButton, &QAbstractButton::clicked, window, &QWidget::close);

    window->installEventFilter(this);
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &FramelessTitleBar::applyTheme);

    // The event filter reports only later changes, so the window's present icon, title and state
    // are read once here.
    updateIcon();
    titleLabel->setText(window->windowTitle());
    updateMaximizeButton();
    applyTheme();
}

void FramelessTitleBar::registerWithAgent(QWK::WidgetWindowAgent *agent)
{
    if (!agent)
        return;
    // Lets the menu bar receive the mouse itself instead of counting as an area that drags the
    // window.
    agent->setHitTestVisible(menuBar, true);
    agent->setSystemButton(QWK::WidgetWindowAgent::WindowIcon, iconLabel);
    agent->setSystemButton(QWK::WidgetWindowAgent::Minimize, minimizeButton);
    agent->setSystemButton(QWK::WidgetWindowAgent::Maximize, maximizeButton);
    agent->setSystemButton(QWK::WidgetWindowAgent::Close, closeButton);
}

void FramelessTitleBar::applyTheme()
{
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    // The label's colour is fixed in its style sheet text, so it must be written again for each
    // theme; the bar and buttons only need repainting.
    titleLabel->setStyleSheet(QStringLiteral("color:%1; background:transparent;").arg(UiTheme::rgba(p.textSecondary)));
    update();
    minimizeButton->update();
    maximizeButton->update();
    closeButton->update();
}

void FramelessTitleBar::updateIcon()
{
    const QIcon icon = window->windowIcon();
    // Without an icon the label is hidden, so the layout gives its space to the menus.
    if (icon.isNull()) {
        iconLabel->clear();
        iconLabel->hide();
        return;
    }
    iconLabel->setPixmap(icon.pixmap(QSize(16, 16), devicePixelRatio(), QIcon::Normal, QIcon::Off));
    iconLabel->show();
}

void FramelessTitleBar::updateMaximizeButton()
{
    // The button offers the opposite of the window's present state.
    if (window->isMaximized()) {
        maximizeButton->setKind(CaptionButton::Restore);
        maximizeButton->setToolTip(tr("Restore"));
    } else {
        maximizeButton->setKind(CaptionButton::Maximize);
        maximizeButton->setToolTip(tr("Maximise"));
    }
    maximizeButton->update();
}

bool FramelessTitleBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window) {
        switch (event->type()) {
        case QEvent::WindowIconChange:
            updateIcon();
            break;
        case QEvent::WindowStateChange:
            updateMaximizeButton();
            break;
        case QEvent::WindowTitleChange:
            titleLabel->setText(window->windowTitle());
            break;
        default:
            break;
        }
    }
    // The window's events are only observed here and still go on to the window.
    return QWidget::eventFilter(watched, event);
}

void FramelessTitleBar::paintEvent(QPaintEvent *)
{
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    QPainter painter(this);
    painter.fillRect(rect(), p.surface);
    painter.setPen(p.border);
    // The border takes the bar's last pixel row, y = 29 for a height of 30, so it must come after
    // the fill.
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

} // namespace VRO
