#pragma once

#include <QObject>
#include <QPointer>

namespace VRO {

class ToolButton;

// Decides when a button's help card opens. This form tracks the button the
// pointer rests on; the cards themselves come with the help cards.
class ToolDemoController : public QObject
{
    Q_OBJECT
public:
    static ToolDemoController *instance();

    void hoverEntered(ToolButton *button);
    void hoverLeft(ToolButton *button);

    ToolButton *intentButton() const { return m_intentButton; }

private:
    ToolDemoController() = default;

    QPointer<ToolButton> m_intentButton;
};

} // namespace VRO
