#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace VRO {

// The room an editor window's docks keep so that every control in them shows
// whole: a dock beside the canvas keeps the width its widest row of controls
// needs (it scrolls down, not across), one above the canvas the height its
// content asks for. Measured again whenever a content lays itself out anew
// (the attributes of another object); a dock never gives up room it once
// needed, so the window does not jump back and forth between selections.
class EditorDockRoom : public QObject
{
    Q_OBJECT

public:
    explicit EditorDockRoom(QObject *parent = nullptr);

    // Keeps `dock` large enough for `content`, the widget it shows; `beside`
    // keeps its width, otherwise its height.
    void keep(QWidget *dock, QWidget *content, bool beside);
    // Measures every kept dock now.
    void measure();

    // How wide `content` must be for each of its controls to have the width
    // it asks for: per row, how far the row reaches now plus what its
    // squeezed controls lack.
    static int wholeRowWidth(const QWidget *content);
    // How tall `content` must be for each of its controls to show whole,
    // scrolled into view where it scrolls.
    static int leastHeight(const QWidget *content);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Kept
    {
        QPointer<QWidget> dock;
        QPointer<QWidget> content;
        bool beside = true;
    };
    QList<Kept> m_kept;
    bool m_pending = false;
};

} // namespace VRO
