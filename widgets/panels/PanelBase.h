#pragma once

#include "platform/docking/DockWidget.h"
#include "widgets/help/HelpHighlightSource.h"

#include <QPointer>
#include <QRect>
#include <QString>

class QScrollArea;
class QVBoxLayout;

namespace VRO {

class PanelHelpButton;

// A dock panel: a scrolling body for the subclass's content, an optional
// header tool bar, a "?" help button in the title bar of the area showing
// the panel, and a themed border.
class PanelBase : public ads::CDockWidget, public HelpHighlightSource
{
    Q_OBJECT
public:
    PanelBase(const QString &title, QWidget *parent);

    void addHeaderWidget(QWidget *widget);

    virtual QString helpDescription() const;
    QRect helpHighlightRectGlobal(int chapter) const override;

    // "panel-" and the title's letters and digits, lower case, runs of
    // anything else as one hyphen; "panel" when nothing is left.
    static QString slugObjectName(const QString &title);

    PanelHelpButton *panelHelpButton() const { return helpButton; }
    QWidget *bodyWidget() const { return body; }

public Q_SLOTS:
    void onThemeChanged();
    void onVisibilityChanged(bool visible);

protected:
    QVBoxLayout *bodyLayout = nullptr;

private:
    void ensureHelpButton();

    QString title;
    QWidget *body = nullptr;
    QScrollArea *scrollArea = nullptr;
    QPointer<PanelHelpButton> helpButton;
};

} // namespace VRO
