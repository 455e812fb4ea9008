/*
 * Posts each kind of tool message under its own remembered id, so that a new text first clears the
 * message it replaces and leaves the other kinds alone. replaceMessage() does both steps for the
 * show methods, which each supply the post that yields the new id.
 */
#include "app/StatusMessages.h"

#include "app/StatusOverlay.h"

namespace VRO {

namespace {

// Clears the message `id` names and remembers the one posted instead.
template <typename Post>
void replaceMessage(StatusOverlay *overlay, unsigned long long &id, Post &&post)
{
    if (!overlay)
        return;
    // Zero stands for no message, as overlay ids start at 1. An id whose message has already timed
    // out is harmless: clear() finds nothing to remove.
    if (id)
        overlay->clear(id);
    id = post();
}

} // namespace

StatusMessages::StatusMessages(StatusOverlay *overlay)
    : overlay(overlay)
{
}

void StatusMessages::showToolWarning(const QString &text)
{
    // Timeout 0 keeps the warning up until it is replaced or cleared.
    replaceMessage(overlay, toolWarningId,
                   [&] { return text.isEmpty() ? 0ull : overlay->showWarning(text, 0, -1, QString()); });
}

void StatusMessages::showFilteredObjectWarning(const QString &text)
{
    replaceMessage(overlay, filteredWarningId, [&] {
        return overlay->showWarning(text, 8000, -1, QStringLiteral("new-object-class-filtered"));
    });
}

void StatusMessages::showViewModeBlock(const QString &text)
{
    replaceMessage(overlay, viewModeBlockId, [&] {
        return overlay->showInformation(text, 6000, -1, QStringLiteral("object-greyed-not-selectable"));
    });
}

void StatusMessages::showRiggingWarning(const QString &text)
{
    replaceMessage(overlay, riggingWarningId, [&] {
        return text.isEmpty() ? 0ull : overlay->showWarning(text, 8000, -1, QStringLiteral("hung-past-member-end"));
    });
}

void StatusMessages::showToolError(const QString &text)
{
    replaceMessage(overlay, toolErrorId,
                   [&] { return text.isEmpty() ? 0ull : overlay->showError(text, 6000, -1, QString()); });
}

} // namespace VRO
