#pragma once

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QMainWindow;
class QMenuBar;

namespace QWK {
class WidgetWindowAgent;
}

namespace VRO {

// Minimise, maximise, restore or close glyph drawn in the theme's colours.
class CaptionButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum Kind { Minimize = 0, Maximize = 1, Restore = 2, Close = 3 };

    CaptionButton(int kind, QWidget *parent);
    int kind() const { return m_kind; }
    void setKind(int kind);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int m_kind;
};

// The frameless main window's title bar: icon, menu bar, centred title and
// the caption buttons.
class FramelessTitleBar : public QWidget
{
    Q_OBJECT
public:
    explicit FramelessTitleBar(QMainWindow *window);

    void registerWithAgent(QWK::WidgetWindowAgent *agent);
    QMenuBar *windowMenuBar() const { return menuBar; }

    void applyTheme();
    void updateIcon();
    void updateMaximizeButton();

    // Bar height for a font height and a menu bar hint height.
    static int barHeight(int fontHeight, int menuBarHintHeight);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QMainWindow *window;
    QMenuBar *menuBar;
    QLabel *iconLabel;
    QLabel *titleLabel;
    CaptionButton *minimizeButton;
    CaptionButton *maximizeButton;
    CaptionButton *closeButton;
};

} // namespace VRO
