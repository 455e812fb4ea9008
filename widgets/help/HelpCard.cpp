/*
 * Draws a floating help card that grows out of an anchor rectangle, shows a looping tool demo or
 * an icon above a linked description, and shrinks back when closed. showCard stores and measures
 * the content, then starts two animations: one drives step for geometry and opacity, the other
 * drives setLoopProgress for the demo. The static extent functions and layoutRects stack the same
 * parts with the same constants, so a change to one needs the same change in the other. Links are
 * found by hit-testing the laid-out description and reported by signals, while mouse presses are
 * passed to the widget underneath.
 */
#include "widgets/help/HelpCard.h"

#include "widgets/help/HelpGlossary.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace VRO {

// Shared by all cards. It affects both measuring and painting, so sizes obtained from
// cardExtentFor before a change no longer match afterwards.
bool HelpCard::s_captionsEnabled = true;

namespace {

// The title's type: the card's own, bold and a point larger.
QFont titleFont(QFont font)
{
    // The point size is not positive when a font was set in pixels; such a font only becomes bold.
    font.setWeight(QFont::Bold);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + 1);
    return font;
}

constexpr int k_top = 6;
constexpr int k_contentTop = 34; // below the title strip
constexpr int k_descGap = 8;
constexpr int k_growMs = 95;
constexpr int k_shrinkMs = 110;

int contentWidth(int cardWidth)
{
    // Never below 1, so a card that is still very narrow early in its growth gives no zero or
    // negative widths to the layout.
    return std::max(cardWidth - 2 * HelpCard::marginPx(), 1);
}

QString descriptionHtml(const QString &description, const QString &linkContextKey)
{
    // Used for both measuring and drawing, so the height is computed from the same linked text
    // that appears on the card.
    return HelpGlossary::toHtml(HelpGlossary::instance().linkify(description, linkContextKey),
                                QStringLiteral("<br/>"));
}

QFont captionFont()
{
    QFont font = QApplication::font();
    // One point smaller than the application font but not under 7: 9 points become 8, and 7.5
    // become 7.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max(font.pointSizeF() - 1.0, 7.0));
    return font;
}

int lerpRounded(int from, int to, double x)
{
    // Rounds to the nearest pixel instead of truncating: from 10 to 15 at 0.5 is 12.5, which gives
    // 13. At 0 and 1 it returns the end values exactly.
    return int(std::lround(from + x * (to - from)));
}

} // namespace

HelpCard::HelpCard(QWidget *parent)
    : QWidget(parent)
{
    applyWindowChrome();
    // Without tracking, move events would arrive only while a button is held, and links could not
    // react to hovering.
    setMouseTracking(true);
    hide();

    m_geometryAnim = new QVariantAnimation(this);
    m_geometryAnim->setStartValue(0.0);
    m_geometryAnim->setEndValue(1.0);
    connect(m_geometryAnim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { step(value.toDouble()); });
    // Runs when the animation reaches its end, not when animateTo stops it early. A card reopened
    // while shrinking therefore is not hidden by the abandoned collapse. The demo loop keeps
    // playing until this point.
    connect(m_geometryAnim, &QVariantAnimation::finished, this, [this] {
        if (!m_collapsing)
            return;
        m_loopAnim->stop();
        hide();
        emit collapsed();
    });

    m_loopAnim = new QVariantAnimation(this);
    m_loopAnim->setStartValue(0.0);
    m_loopAnim->setEndValue(1.0);
    // Repeats until stopped explicitly.
    m_loopAnim->setLoopCount(-1);
    m_loopAnim->setEasingCurve(QEasingCurve::Linear);
    connect(m_loopAnim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setLoopProgress(value.toDouble()); });

    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, &HelpCard::onThemeChanged);
}

void HelpCard::applyWindowChrome()
{
    // The card must not take keyboard focus from the window being worked in, so it neither accepts
    // focus nor activates when shown. The translucent background lets the area outside the rounded
    // corners show through.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void HelpCard::reparentTo(QWidget *parent)
{
    if (parentWidget() == parent)
        return;
    // Changing the parent resets window flags unless they are passed along; without them the card
    // would become an ordinary child inside the new parent. Qt also hides a widget when its parent
    // changes, so a visible card has to be shown again.
    const Qt::WindowFlags flags = windowFlags();
    setParent(parent, flags);
    applyWindowChrome();
    setMouseTracking(true);
}

void HelpCard::setCaptionsEnabled(bool enabled)
{
    s_captionsEnabled = enabled;
}

bool HelpCard::captionsEnabled()
{
    return s_captionsEnabled;
}

void HelpCard::setLoopProgress(double progress)
{
    m_loopProgress = progress;
    if (m_hasDemo && !m_demo.chapters.empty()) {
        // The signal is sent only when the chapter differs from the last one reported, not on each
        // animation tick.
        const int chapter = m_demo.momentAt(progress).chapter;
        if (chapter != m_activeChapter) {
            m_activeChapter = chapter;
            emit activeChapterChanged(chapter);
        }
    }
    update();
}

// Measures the captions of all chapters and reserves room for the tallest, so the card keeps its
// size while chapters change. The result is capped at three lines plus 6 pixels: with a line
// spacing of 15, a caption 30 high gives 36 and one 75 high gives 51.
int HelpCard::captionExtentFor(const ToolDemoScene &scene, int width)
{
    if (!s_captionsEnabled)
        return 0;
    QStringList captions;
    if (scene.chapters.empty())
        captions << scene.caption;
    for (const ToolDemoScene::Chapter &chapter : scene.chapters)
        captions << chapter.caption;
    const QFontMetrics metrics(captionFont());
    int tallest = 0;
    for (const QString &caption : std::as_const(captions)) {
        if (caption.isEmpty())
            continue;
        const QRect box = metrics.boundingRect(QRect(0, 0, std::max(width, 10), 1000),
                                               Qt::AlignHCenter | Qt::TextWordWrap, caption);
        tallest = std::max(tallest, box.height());
    }
    if (tallest <= 0)
        return 0;
    return std::min(std::max(metrics.height(), tallest), 3 * metrics.lineSpacing()) + 6;
}

int HelpCard::descExtentFor(const QString &description, const QString &linkContextKey, int width)
{
    if (description.isEmpty())
        return 0;
    QTextDocument doc;
    doc.setDefaultFont(QApplication::font());
    doc.setDocumentMargin(0);
    doc.setTextWidth(std::max(width, 10));
    doc.setHtml(descriptionHtml(description, linkContextKey));
    return int(std::ceil(doc.size().height()));
}

// Adds up the card from top to bottom; the demo is a square as wide as the content. With a margin
// of 10 and width 260, the content is 240 wide: 34 + 240 + 36 for captions is 310, then 8 + 60 for
// the description + 10 gives 388. A null scene, or one without content, falls back to the icon.
QSize HelpCard::cardExtentFor(const ToolDemoScene *scene, const QString &iconPath, const QString &description,
                              const QString &linkContextKey, int width)
{
    const int w = contentWidth(width);
    int content = k_contentTop;
    if (scene && scene->hasContent())
        content += w + captionExtentFor(*scene, w);
    else if (!iconPath.isEmpty())
        content += std::min(w, 72);
    const int d = descExtentFor(description, linkContextKey, w);
    const int height = d > 0 ? content + k_descGap + d + marginPx() : content + marginPx();
    return {width, height};
}

void HelpCard::showCard(const QRect &anchor, const QRect &target, const QString &title, const QString &iconPath,
                        const ToolDemoScene *scene, const QString &description, const QString &linkContextKey,
                        const QString &topicKey)
{
    m_title = title;
    m_iconPath = iconPath;
    m_description = description;
    m_linkContextKey = linkContextKey;
    m_topicKey = topicKey;
    m_hasDemo = scene && scene->hasContent();
    // Keeps a copy, so the scene pointer is not needed after the call.
    m_demo = m_hasDemo ? *scene : ToolDemoScene{};

    m_origin = anchor;
    // Uses the final width, not the current one, because the card may still be at the anchor's
    // size. rebuildDocument reads this value, so it has to be set first.
    m_descTextWidth = std::max(target.width() - 2 * marginPx(), 10);
    m_captionExtent = m_hasDemo ? captionExtentFor(m_demo, m_descTextWidth) : 0;

    m_hoveredLink.clear();
    unsetCursor();
    rebuildDocument();

    if (isVisible()) {
        // Starts from what is on screen, so a card caught at opacity 0.4 while shrinking grows
        // again from there without a jump.
        animateTo(geometry(), target, m_opacity, 1.0, k_growMs, QEasingCurve::OutCubic, false);
    } else {
        setGeometry(anchor);
        show();
        raise();
        animateTo(anchor, target, 0.0, 1.0, k_growMs, QEasingCurve::OutCubic, false);
    }

    m_loopAnim->stop();
    // Forces the first progress change to report its chapter, even if it has the same number as
    // the last one of the previous demo. That is why a demo with chapters returns before the final
    // signal, which tells listeners that no chapter is active.
    m_activeChapter = -1;
    if (m_hasDemo) {
        m_loopAnim->setDuration(m_demo.loopLengthMs());
        m_loopProgress = 0.0;
        m_loopAnim->start();
        if (!m_demo.chapters.empty())
            return;
    }
    emit activeChapterChanged(-1);
}

void HelpCard::collapse()
{
    emit activeChapterChanged(-1);
    // A hidden card has nothing to animate, so collapsed is sent at once and a listener waiting
    // for it is still answered.
    if (!isVisible()) {
        emit collapsed();
        return;
    }
    animateTo(geometry(), m_origin, m_opacity, 0.0, k_shrinkMs, QEasingCurve::InCubic, true);
}

void HelpCard::animateTo(const QRect &from, const QRect &to, double fromOpacity, double toOpacity, int durationMs,
                         const QEasingCurve &easing, bool collapsing)
{
    m_startRect = from;
    m_endRect = to;
    m_startOpacity = fromOpacity;
    m_endOpacity = toOpacity;
    m_collapsing = collapsing;
    m_geometryAnim->stop();
    m_geometryAnim->setDuration(durationMs);
    m_geometryAnim->setEasingCurve(easing);
    // Applies the start state before the timer runs. The start and end fields must already be set,
    // since step interpolates between them.
    step(0.0);
    m_geometryAnim->start();
}

void HelpCard::step(double x)
{
    setGeometry(QRect(lerpRounded(m_startRect.left(), m_endRect.left(), x),
                      lerpRounded(m_startRect.top(), m_endRect.top(), x),
                      lerpRounded(m_startRect.width(), m_endRect.width(), x),
                      lerpRounded(m_startRect.height(), m_endRect.height(), x)));
    m_opacity = m_startOpacity + x * (m_endOpacity - m_startOpacity);
    update();
}

void HelpCard::rebuildDocument()
{
    // The old document is kept but no longer used: painting and hit-testing both check the
    // description as well.
    if (m_description.isEmpty()) {
        m_descHeight = 0;
        return;
    }
    if (!m_doc)
        m_doc = new QTextDocument(this);
    m_doc->setDefaultFont(font());
    m_doc->setDocumentMargin(0);
    // The style sheet affects only HTML set after it, so it must come before setHtml. For the same
    // reason a theme change has to rebuild the document to recolour its links.
    m_doc->setDefaultStyleSheet(QStringLiteral("a { color: %1; text-decoration: underline; }")
                                    .arg(ThemeManager::instance().palette().highlight.name(QColor::HexRgb)));
    m_doc->setTextWidth(m_descTextWidth > 0 ? m_descTextWidth : std::max(width() - 2 * marginPx(), 10));
    m_doc->setHtml(descriptionHtml(m_description, m_linkContextKey));
    m_descHeight = int(std::ceil(m_doc->size().height()));
}

void HelpCard::onThemeChanged()
{
    rebuildDocument();
    update();
}

int HelpCard::widthForTitle(const QString &title, const QFont &font)
{
    if (title.isEmpty())
        return 0;
    // A pixel each side for antialiased edges.
    return QFontMetrics(titleFont(font)).horizontalAdvance(title) + 2 * marginPx() + 2;
}

// Computes positions from the current width, so the parts scale along while the card grows. Parts
// that are not shown stay empty rectangles. The icon is at most 72 wide and centred: in a content
// width of 240 it starts 84 to the right of the margin.
void HelpCard::layoutRects(QRectF &title, QRectF &demo, QRectF &caption, QRectF &icon, QRectF &desc) const
{
    const int m = marginPx();
    const double w = contentWidth(width());
    title = QRectF(m, k_top, w, titleExtent());
    demo = caption = icon = desc = QRectF();
    double bottom = k_contentTop;
    if (m_hasDemo) {
        demo = QRectF(m, k_contentTop, w, w);
        caption = QRectF(m, k_contentTop + w, w, m_captionExtent);
        bottom = k_contentTop + w + (s_captionsEnabled ? m_captionExtent : 0);
    } else if (!m_iconPath.isEmpty()) {
        const double side = std::min(w, 72.0);
        icon = QRectF(m + (w - side) / 2, k_contentTop, side, side);
        bottom = k_contentTop + side;
    }
    if (m_descHeight > 0)
        desc = QRectF(m, bottom + k_descGap, w, m_descHeight);
}

QRectF HelpCard::descRect() const
{
    QRectF title, demo, caption, icon, desc;
    layoutRects(title, demo, caption, icon, desc);
    return desc;
}

QString HelpCard::anchorAt(const QPointF &point) const
{
    const QRectF area = descRect();
    if (!m_doc || m_description.isEmpty() || !area.contains(point))
        return {};
    // The document's layout has its own origin at the top left of the description, so the card
    // position is shifted before the lookup.
    return HelpGlossary::topicKeyOfHref(m_doc->documentLayout()->anchorAt(point - area.topLeft()));
}

void HelpCard::paintIcon(QPainter &painter, const QRectF &area) const
{
    const int side = int(area.width());
    if (side < 1)
        return;
    const QIcon icon = themedIcon(m_iconPath, ThemeManager::instance().palette().text, side);
    if (!icon.isNull())
        painter.drawPixmap(area.topLeft(), icon.pixmap(QSize(side, side), 1.0));
}

void HelpCard::paintEvent(QPaintEvent *)
{
    const double opacity = std::min(m_opacity, 1.0);
    if (opacity <= 0.001)
        return;
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setOpacity(opacity);

    painter.setPen(QPen(palette.border, 1.0));
    painter.setBrush(palette.base);
    // The half pixel offset centres the one pixel border on the pixel grid, so its straight edges
    // stay sharp.
    painter.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), 8, 8);

    QRectF titleArea, demoArea, captionArea, iconArea, descArea;
    layoutRects(titleArea, demoArea, captionArea, iconArea, descArea);
    if (!m_title.isEmpty()) {
        painter.setFont(titleFont(font()));
        painter.setPen(palette.text);
        painter.drawText(titleArea, Qt::AlignCenter | Qt::TextSingleLine, m_title);
    }

    if (m_hasDemo) {
        const ToolDemoScene::Moment moment = m_demo.momentAt(m_loopProgress);
        const ToolDemoScene::Painter &draw = m_demo.painterAt(moment);
        if (demoArea.width() > 1 && draw) {
            // The scene's painter may change pen, transform or clip; saving and restoring keeps
            // that away from the caption and dots.
            painter.save();
            painter.setClipRect(demoArea);
            draw(painter, moment.progress, palette, demoArea);
            painter.restore();
        }
        const QString &caption = m_demo.captionAt(moment);
        if (s_captionsEnabled && !caption.isEmpty()) {
            painter.setFont(captionFont());
            painter.setPen(palette.textSecondary);
            painter.drawText(captionArea, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, caption);
        }
        const int count = int(m_demo.chapters.size());
        if (count >= 2) {
            const double side = std::min(demoArea.width(), demoArea.height());
            // Dots are placed from the right edge inwards, 3.2 radii apart. For a demo 240 wide
            // the radius is 2.88, so three dots lie about 21.3, 12.1 and 2.9 from the edge, and
            // the active one has radius 3.6. Small demos keep a radius of at least 2.
            const double r = std::max(0.012 * side, 2.0);
            const double y = demoArea.bottom() - 2 - r;
            painter.setPen(Qt::NoPen);
            for (int i = 0; i < count; ++i) {
                const double x = demoArea.right() - r - (count - 1 - i) * 3.2 * r;
                const bool active = i == moment.chapter;
                QColor colour = active ? palette.highlight : palette.textSecondary;
                colour.setAlphaF(active ? 1.0f : 0.4f);
                painter.setBrush(colour);
                const double radius = active ? 1.25 * r : r;
                painter.drawEllipse(QPointF(x, y), radius, radius);
            }
        }
    } else if (!m_iconPath.isEmpty()) {
        paintIcon(painter, iconArea);
    }

    if (m_doc && !m_description.isEmpty() && m_descHeight > 0) {
        painter.save();
        painter.setClipRect(descArea);
        painter.translate(descArea.topLeft());
        // Wraps the text again to the current width during growth. The area's height was measured
        // at the final width, so the clip cuts off extra lines until the card is wide enough.
        m_doc->setTextWidth(descArea.width());
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::All, QPalette::Text, palette.textSecondary);
        context.clip = QRectF(QPointF(0, 0), descArea.size());
        m_doc->documentLayout()->draw(&painter, context);
        painter.restore();
    }
}

void HelpCard::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    emit cardEntered();
}

void HelpCard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // A link still hovered is cleared first, so listeners get linkCleared before cardLeft.
    if (!m_hoveredLink.isEmpty()) {
        m_hoveredLink.clear();
        unsetCursor();
        emit linkCleared();
    }
    emit cardLeft();
}

void HelpCard::mouseMoveEvent(QMouseEvent *event)
{
    // During a forwarded drag the card leaves its links alone.
    if (event->buttons() && forward(event))
        return;
    const QString topic = anchorAt(event->position());
    // Reports only changes, so moving within one link signals once. Going straight from one link
    // to another sends linkActivated for the new one without linkCleared between them.
    if (topic != m_hoveredLink) {
        m_hoveredLink = topic;
        if (!topic.isEmpty()) {
            setCursor(Qt::PointingHandCursor);
            emit linkActivated(topic, event->globalPosition().toPoint());
        } else {
            unsetCursor();
            emit linkCleared();
        }
    }
    QWidget::mouseMoveEvent(event);
}

// A card explains what lies under it but never takes a click meant for it:
// a press, the drag that follows and its release go to the widget beneath,
// and the card closes.
QWidget *HelpCard::beneath(const QPoint &globalPos) const
{
    QWidget *host = parentWidget() ? parentWidget()->window() : nullptr;
    if (!host || !host->isVisible())
        return nullptr;
    const QPoint local = host->mapFromGlobal(globalPos);
    if (!host->rect().contains(local))
        return nullptr;
    QWidget *child = host->childAt(local);
    // Where no child lies at the point, the window itself receives the event.
    return child ? child : host;
}

bool HelpCard::forward(QMouseEvent *event)
{
    if (!m_pressTarget)
        return false;
    const QPointF global = event->globalPosition();
    // Rebuilt because the local position must be in the target's coordinates; the global position,
    // buttons and modifiers carry over. sendEvent delivers before it returns, so a copy on the
    // stack is enough.
    QMouseEvent copy(event->type(), m_pressTarget->mapFromGlobal(global), global, event->button(), event->buttons(),
                     event->modifiers(), event->pointingDevice());
    QCoreApplication::sendEvent(m_pressTarget, &copy);
    return true;
}

void HelpCard::mousePressEvent(QMouseEvent *event)
{
    // The target is chosen at the press and kept for the drag and release, even if the pointer
    // moves over another widget meanwhile.
    m_pressTarget = beneath(event->globalPosition().toPoint());
    if (!forward(event))
        QWidget::mousePressEvent(event);
    emit pressedThrough();
}

void HelpCard::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The release of the first click has cleared the target, so it is looked up again here.
    m_pressTarget = beneath(event->globalPosition().toPoint());
    if (!forward(event))
        QWidget::mouseDoubleClickEvent(event);
}

void HelpCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (!forward(event))
        QWidget::mouseReleaseEvent(event);
    // On release, buttons() no longer includes the released button. With two held, letting go of
    // one keeps the target until the other is released too.
    if (!event->buttons())
        m_pressTarget = nullptr;
}

} // namespace VRO
