#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QVariantAnimation;

namespace VRO {

// The message area at the right end of the status bar. Of all live
// messages exactly one shows: highest priority, then most recent. A click
// opens the message's details.
class StatusOverlay : public QWidget
{
    Q_OBJECT
public:
    // Stored as an int: values outside the four behave like Ready.
    enum State : int { Ready = 0, Information = 1, Warning = 2, Error = 3 };

    struct Entry {
        State state = Ready;
        QString text;
        int priority = 0;
        unsigned long long sequence = 0;
        QString detailKey;
    };

    // The enlarged glyph that shrinks onto the real one when a warning or
    // error first appears.
    class EntrancePopup : public QWidget
    {
    public:
        explicit EntrancePopup(QWidget *parent);
        QPixmap pixmap;
        QSize iconSize{-1, -1};
        double scale = 1.0;
        double opacity = 1.0;

    protected:
        void paintEvent(QPaintEvent *event) override;
    };

    explicit StatusOverlay(QWidget *parent);

    unsigned long long showStatus(State state, const QString &text, int timeoutMs = 0, int priority = -1,
                                  const QString &detailKey = QString());
    unsigned long long showInformation(const QString &text, int timeoutMs = 0, int priority = -1,
                                       const QString &detailKey = QString());
    unsigned long long showWarning(const QString &text, int timeoutMs = 0, int priority = -1,
                                   const QString &detailKey = QString());
    unsigned long long showError(const QString &text, int timeoutMs = 0, int priority = -1,
                                 const QString &detailKey = QString());

    static int defaultPriority(State state);

    void refresh();
    void setAttention(bool on);
    void playEntrance();
    void openDetailPopup();

    State shownStateValue() const { return shownState; }
    QString shownTextValue() const { return shownText; }
    QString shownDetailKeyValue() const { return shownDetailKey; }
    QLabel *textLabelWidget() const { return textLabel; }
    QLabel *iconLabelWidget() const { return iconLabel; }
    bool attentionRunning() const;
    double iconOpacity() const;
    EntrancePopup *entrancePopupWidget() const { return entrancePopup; }

    // The glyph and colour a state shows in the current theme.
    static QString glyphFor(State state);
    static QColor colorFor(State state);
    // The pill's text colour on a state colour.
    static QColor pillForeground(const QColor &stateColor);

public Q_SLOTS:
    void clear(unsigned long long id);
    void showReady();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QLabel *iconLabel;
    QLabel *textLabel;
    QGraphicsOpacityEffect *iconOpacityEffect;
    QPropertyAnimation *attentionAnimation;
    EntrancePopup *entrancePopup = nullptr;
    QVariantAnimation *entranceAnimation;
    QHash<unsigned long long, Entry> entries;
    unsigned long long nextId = 1;
    unsigned long long nextSequence = 1;
    State shownState = Ready;
    QString shownText;
    QString shownDetailKey;
    unsigned long long entranceGeneration = 0;
};

} // namespace VRO
