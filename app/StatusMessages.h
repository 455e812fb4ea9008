#pragma once

#include <QPointer>

class QString;

namespace VRO {

class StatusOverlay;

// The tools' messages on the status overlay: at most one of each kind
// shows, and a new one replaces the one before it.
class StatusMessages
{
public:
    explicit StatusMessages(StatusOverlay *overlay);

    // An empty warning or error only takes the current one away.
    void showToolWarning(const QString &text);
    void showToolError(const QString &text);
    void showFilteredObjectWarning(const QString &text);
    void showViewModeBlock(const QString &text);
    void showRiggingWarning(const QString &text);

private:
    QPointer<StatusOverlay> overlay;
    unsigned long long toolWarningId = 0;
    unsigned long long filteredWarningId = 0;
    unsigned long long viewModeBlockId = 0;
    unsigned long long toolErrorId = 0;
    unsigned long long riggingWarningId = 0;
};

} // namespace VRO
