#pragma once

#include "widgets/help/ToolDemos.h"

#include <QEasingCurve>
#include <QRect>
#include <QPointer>
#include <QWidget>

class QTextDocument;
class QVariantAnimation;

namespace VRO {

// The floating card that explains a tool or panel: title, looping demo with
// caption and chapter dots (or the icon), and a description whose glossary
// words are links that report themselves when the pointer reaches them. It
// grows out of its anchor, never takes focus and shrinks back on collapse.
class HelpCard : public QWidget
{
    Q_OBJECT
public:
    explicit HelpCard(QWidget *parent);

    void applyWindowChrome();
    void reparentTo(QWidget *parent);

    static void setCaptionsEnabled(bool enabled);
    static bool captionsEnabled();
    static int titleExtent() { return 22; }
    static int marginPx() { return 12; }

    // Anchor and target are screen rectangles; the scene may be null.
    void showCard(const QRect &anchor, const QRect &target, const QString &title, const QString &iconPath,
                  const ToolDemoScene *scene, const QString &description, const QString &linkContextKey,
                  const QString &topicKey);
    void collapse();
    void animateTo(const QRect &from, const QRect &to, double fromOpacity, double toOpacity, int durationMs,
                   const QEasingCurve &easing, bool collapsing);

    static QSize cardExtentFor(const ToolDemoScene *scene, const QString &iconPath, const QString &description,
                               const QString &linkContextKey, int width);
    static int descExtentFor(const QString &description, const QString &linkContextKey, int width);
    static int captionExtentFor(const ToolDemoScene &scene, int width);
    // The card width that shows `title` whole on its line, drawn in the
    // title's type made from `font` (the card's font, as its window gives it).
    static int widthForTitle(const QString &title, const QFont &font);

    void layoutRects(QRectF &title, QRectF &demo, QRectF &caption, QRectF &icon, QRectF &desc) const;
    QRectF descRect() const;
    QString anchorAt(const QPointF &point) const;

    const QString &topicKey() const { return m_topicKey; }
    const QString &title() const { return m_title; }
    const QString &description() const { return m_description; }
    // The screen rectangle the card grows from and shrinks back into.
    QRect anchorRect() const { return m_origin; }
    bool hasDemo() const { return m_hasDemo; }
    // The scene the card plays (a copy; empty when it plays none).
    const ToolDemoScene &demo() const { return m_demo; }
    int activeChapter() const { return m_activeChapter; }
    double opacity() const { return m_opacity; }
    double loopProgress() const { return m_loopProgress; }
    bool isCollapsing() const { return m_collapsing; }
    // Where the running grow or shrink ends.
    QRect targetRect() const { return m_endRect; }
    // The loop's position by hand, for a still frame.
    void setLoopProgress(double progress);

Q_SIGNALS:
    void cardEntered();
    void cardLeft();
    void linkActivated(const QString &topicKey, const QPoint &globalPos);
    void linkCleared();
    void collapsed();
    void activeChapterChanged(int chapter);
    // A press went through the card to what lies beneath it.
    void pressedThrough();

public Q_SLOTS:
    void onThemeChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // The widget of the card's window under a screen point, the card aside.
    QWidget *beneath(const QPoint &globalPos) const;
    bool forward(QMouseEvent *event);

    void step(double x);
    void rebuildDocument();
    void paintIcon(QPainter &painter, const QRectF &area) const;

    QVariantAnimation *m_geometryAnim = nullptr;
    QVariantAnimation *m_loopAnim = nullptr;
    QRect m_origin;
    QRect m_startRect;
    QRect m_endRect;
    double m_startOpacity = 0.0;
    double m_endOpacity = 1.0;
    bool m_collapsing = false;
    double m_opacity = 0.0;
    double m_loopProgress = 0.0;
    int m_activeChapter = -1;
    int m_captionExtent = 0;
    int m_descHeight = 0;
    int m_descTextWidth = 0;
    bool m_hasDemo = false;
    ToolDemoScene m_demo;
    QString m_title;
    QString m_iconPath;
    QString m_description;
    QString m_linkContextKey;
    QString m_topicKey;
    QString m_hoveredLink;
    QTextDocument *m_doc = nullptr;
    QPointer<QWidget> m_pressTarget;

    static bool s_captionsEnabled;
};

} // namespace VRO
