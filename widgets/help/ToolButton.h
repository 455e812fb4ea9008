#pragma once

#include <QRect>
#include <QStringList>
#include <QToolButton>

namespace VRO {

// Square, icon-only, checkable palette button in the theme's look. It tells
// the help-card controller when the pointer enters and leaves it, and
// answers the controller's questions through the demo hooks below.
class ToolButton : public QToolButton
{
    Q_OBJECT
public:
    explicit ToolButton(QWidget *parent = nullptr);

    void applyTheme();

    virtual QString demoKey() const;
    virtual QString demoName() const;
    virtual QString demoIconPath() const;
    virtual QString demoDescription() const;
    virtual QStringList demoSequenceKeys() const;
    virtual int demoOpenDelayMs() const;
    // Global rectangle of the dock area holding the button, else of its dock
    // widget, else an invalid rectangle.
    virtual QRect ownerPanelGlobalRect() const;
    // The panel this button is the help button of; null for every other
    // button.
    virtual QWidget *demoPanel() const;

public Q_SLOTS:
    void onThemeChanged();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

} // namespace VRO
