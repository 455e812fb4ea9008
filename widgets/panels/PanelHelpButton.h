#pragma once

#include "widgets/help/ToolButton.h"

#include <QPointer>

namespace VRO {

class PanelBase;

// The "?" of a dock panel: a tool button whose help card explains the panel.
class PanelHelpButton : public ToolButton
{
    Q_OBJECT
public:
    PanelHelpButton(PanelBase *panel, QString name, QWidget *parent);

    QString demoKey() const override;
    QString demoName() const override;
    QString demoDescription() const override;
    int demoOpenDelayMs() const override;
    QRect ownerPanelGlobalRect() const override;
    QWidget *demoPanel() const override;

    PanelBase *ownerPanel() const;

private:
    QPointer<PanelBase> m_ownerPanel;
    QString m_name;
};

} // namespace VRO
