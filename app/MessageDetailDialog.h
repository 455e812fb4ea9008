#pragma once

#include "app/StatusOverlay.h"
#include "widgets/help/MessageDetailRegistry.h"
#include "widgets/theme/ThemedDialog.h"

class QFrame;
class QLabel;

namespace VRO {

// Explains a status message: what happened, suggested solutions and, when
// one is referenced, a place for a how-to animation.
class MessageDetailDialog : public ThemedDialog
{
    Q_OBJECT
public:
    MessageDetailDialog(StatusOverlay::State state, const QString &text, const MessageDetail &detail,
                        QWidget *parent);

    void applyStyling();
    QFrame *mediaPlaceholderFrame() const { return mediaPlaceholder; }
    QLabel *iconLabelWidget() const { return iconLabel; }
    QLabel *messageLabelWidget() const { return messageLabel; }

protected Q_SLOTS:
    void onThemeChanged() override;

private:
    StatusOverlay::State state;
    QLabel *iconLabel;
    QLabel *messageLabel;
    QFrame *mediaPlaceholder = nullptr;
};

} // namespace VRO
