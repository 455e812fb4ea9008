/*
 * Draws a single line of input hints and measures its width by the same walk. layout moves a
 * running x through the prefix, chips, mouse glyphs and labels, and a null painter turns that walk
 * into pure measurement. New texts and font or style changes set measuredWidth to -1, and sizeHint
 * measures again when next asked. Any change to a gap or glyph therefore has to move x whether or
 * not a painter is given.
 */
#include "ui/palette/InputHintBar.h"

#include "widgets/theme/ThemeManager.h"

#include <QEvent>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>

namespace VRO {

namespace {

// The drawing cursor for one pass of layout. It is filled by position there, so the order of the
// fields matters. Either pointer may be null: nothing is then drawn or recorded, but x moves just
// the same.
struct Painter
{
    QPainter *painter = nullptr;
    QStringList *texts = nullptr;
    QFontMetrics metrics;
    QColor text;
    QColor button;
    int top = 0;
    int x = 0;

    int advance(const QString &s) const { return metrics.horizontalAdvance(s); }

    void label(const QString &s, qreal opacity = 1.0)
    {
        const int w = advance(s);
        if (texts)
            texts->append(s);
        if (painter) {
            painter->save();
            painter->setOpacity(opacity);
            painter->setPen(text);
            // The box starts 4 above the chips and is 22 high, so its middle, top + 7, is also the
            // middle of a 14-high chip.
            painter->drawText(QRect(x, top - 4, w + 1, 22), Qt::AlignLeft | Qt::AlignVCenter, s);
            painter->restore();
        }
        x += w;
    }

    // A chip: outlined, filled while lit.
    void chip(const QString &s, bool active)
    {
        // Unlike label and mouse, this leaves x alone. The caller adds the text width plus 8 for
        // the box, and any gap after it.
        const int w = advance(s);
        if (texts)
            texts->append(s);
        if (painter) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(text, 1));
            painter->setBrush(active ? QBrush(text) : Qt::NoBrush);
            // The half-pixel offset centres the one-pixel outline on whole pixels, which keeps it
            // sharp.
            painter->drawRoundedRect(QRectF(x + 0.5, top + 0.5, w + 7, 13), 3, 3);
            painter->setPen(active ? button : text);
            painter->drawText(QRect(x, top, w + 8, 14), Qt::AlignCenter, s);
            painter->restore();
        }
    }

    void mouse(int mouseButton, InputTrigger trigger, bool active)
    {
        // The middle button is drawn as a wheel, even when it is clicked or dragged.
        const bool wheel = mouseButton == Qt::MiddleButton || trigger == InputTrigger::Wheel;
        if (texts)
            texts->append(QStringLiteral("mouse:%1").arg(mouseButton));
        if (painter) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            QPainterPath body;
            body.addRoundedRect(QRectF(x + 0.5, top + 0.5, 9, 13), 4.5, 4.5);
            if (active)
                painter->fillPath(body, text);
            QRectF part;
            if (wheel)
                part = QRectF(x + 3.5, top + 2, 3, 3.3);
            else if (mouseButton == Qt::LeftButton)
                part = QRectF(x + 0.5, top + 0.5, 4.5, 5.8);
            else if (mouseButton == Qt::RightButton)
                part = QRectF(x + 5, top + 0.5, 4.5, 5.8);
            // Buttons other than left, right and middle leave the part null, and the mouse is
            // drawn with no button marked.
            if (!part.isNull()) {
                painter->save();
                // The clip trims the square part to the rounded body. The inner save and restore
                // drop the clip again before the outline is drawn.
                painter->setClipPath(body);
                painter->fillRect(part, active ? button : text);
                painter->restore();
            }
            // A lit body is already filled with the text colour, so its lines switch to the button
            // colour to stay visible.
            painter->setPen(QPen(active ? button : text, 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(body);
            painter->drawLine(QPointF(x + 0.5, top + 6.3), QPointF(x + 9.5, top + 6.3));
            if (!wheel)
                painter->drawLine(QPointF(x + 5, top + 0.5), QPointF(x + 5, top + 6.3));
            painter->restore();
        }
        x += 10;
        QString mark;
        if (trigger == InputTrigger::Drag)
            mark = QStringLiteral("↔");
        else if (trigger == InputTrigger::Wheel)
            mark = QStringLiteral("↕");
        else if (trigger == InputTrigger::DoubleClick)
            mark = QStringLiteral("×2");
        // Triggers without a mark end here, with x just past the 10-pixel glyph.
        if (mark.isEmpty())
            return;
        const int w = advance(mark);
        if (texts)
            texts->append(mark);
        if (painter) {
            painter->setPen(text);
            painter->drawText(QRect(x + 1, top, w, 14), Qt::AlignCenter, mark);
        }
        x += w + 1;
    }
};

} // namespace

InputHintBar::InputHintBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("vro-input-hint-bar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Mouse events pass through to whatever lies beneath the bar.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, qOverload<>(&QWidget::update));
}

void InputHintBar::setPrefix(const QString &text)
{
    if (text == prefix)
        return;
    prefix = text;
    // The width must be dropped before updateGeometry, which makes the parent layout ask for the
    // size hint again. The early return for an equal text spares that work.
    measuredWidth = -1;
    updateGeometry();
    update();
}

void InputHintBar::setHints(const QList<InputHint> &list)
{
    if (list == hints)
        return;
    hints = list;
    measuredWidth = -1;
    updateGeometry();
    update();
}

QString InputHintBar::keyName(int key)
{
    switch (key) {
    case Qt::Key_Space:
        return QStringLiteral("Space");
    case Qt::Key_Escape:
        return QStringLiteral("Esc");
    case Qt::Key_Tab:
        return QStringLiteral("Tab");
    case Qt::Key_Backspace:
        return QStringLiteral("Bksp");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Delete:
        return QStringLiteral("Del");
    case Qt::Key_Left:
        return QStringLiteral("←");
    case Qt::Key_Up:
        return QStringLiteral("↑");
    case Qt::Key_Right:
        return QStringLiteral("→");
    case Qt::Key_Down:
        return QStringLiteral("↓");
    default:
        // Keys without a short name above use the platform's own spelling.
        return QKeySequence(key).toString(QKeySequence::NativeText);
    }
}

int InputHintBar::layout(QPainter *painter, QStringList *texts) const
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    // Chips are 14 high and centred: a bar 20 high puts their top at 3. The height has no effect
    // on the returned width.
    Painter p{painter, texts, QFontMetrics(font()), palette.text, palette.surface, (height() - 14) / 2, 4};
    if (!prefix.isEmpty()) {
        p.label(prefix);
        if (!hints.isEmpty())
            p.x += 18;
    }
    static const std::pair<Qt::KeyboardModifier, const char *> kChips[] = {{Qt::ControlModifier, "Ctrl"},
                                                                           {Qt::ShiftModifier, "Shift"},
                                                                           {Qt::AltModifier, "Alt"},
                                                                           {Qt::MetaModifier, "Win"}};
    for (int h = 0; h < hints.size(); ++h) {
        const InputHint &hint = hints.at(h);
        if (h > 0)
            p.x += 14;
        for (int j = 0; j < hint.chords.size(); ++j) {
            const InputChord &chord = hint.chords.at(j);
            if (j > 0) {
                p.x += 2;
                p.label(QStringLiteral("/"), 0.7);
                p.x += 2;
            }
            // Chips follow the order of this table, so Ctrl with Shift reads the same in each
            // hint.
            for (const auto &[modifier, name] : kChips) {
                if (chord.modifiers & modifier) {
                    const QString s = QString::fromLatin1(name);
                    p.chip(s, hint.active);
                    p.x += p.advance(s) + 10;
                }
            }
            if (chord.kind == InputChord::Key) {
                if (chord.trigger == InputTrigger::Held) {
                    // A held key gets no chip of its own; the modifier chips stand for it. Each of
                    // those added its width plus 10, and taking back 2 leaves x at the edge of the
                    // last box, where a key chip would have left it.
                    p.x -= 2;
                } else {
                    const QString s = keyName(chord.key);
                    p.chip(s, hint.active);
                    p.x += p.advance(s) + 8;
                }
            } else if (chord.kind == InputChord::Wheel) {
                p.mouse(Qt::MiddleButton, InputTrigger::Wheel, hint.active);
            } else {
                p.mouse(chord.button, chord.trigger, hint.active);
            }
        }
        p.x += 4;
        p.label(hint.label);
    }
    // The 4 added here mirrors the 4 that x starts with.
    return p.x + 4;
}

QSize InputHintBar::sizeHint() const
{
    if (measuredWidth < 0) {
        // Both fields are mutable, as this const method fills the cache on first use.
        ++measureCount;
        measuredWidth = layout(nullptr);
    }
    return QSize(measuredWidth, minimumSizeHint().height());
}

QSize InputHintBar::minimumSizeHint() const
{
    // A minimum width of 0 lets the window shrink below the full text; painting is clipped to the
    // widget.
    return QSize(0, std::max(20, fontMetrics().height() + 4));
}

void InputHintBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    layout(&painter);
}

bool InputHintBar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // This happens before the base class handles the event, so a size query made from there
        // already measures with the new font. A palette change alters colours alone and keeps the
        // width.
        measuredWidth = -1;
        update();
        break;
    case QEvent::PaletteChange:
        update();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

} // namespace VRO
