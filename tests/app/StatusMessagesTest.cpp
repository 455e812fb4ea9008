// The tools' messages on a real status overlay, without a window.
#include "app/StatusMessages.h"

#include "app/StatusOverlay.h"

#include <gtest/gtest.h>

#include <QWidget>

using namespace VRO;

namespace {

// A copy of what the overlay shows at one moment; state and text are read in one call.
struct Shown
{
    StatusOverlay::State state;
    QString text;
};

Shown shownOn(const StatusOverlay &overlay)
{
    return {overlay.shownStateValue(), overlay.shownTextValue()};
}

} // namespace

TEST(StatusMessages, AWarningOrErrorReplacesItsKindsLastAndAnEmptyOneOnlyClears)
{
    struct Kind
    {
        const char *name;
        // A pointer to the member function that posts this kind, so one loop body tests both the
        // warning and the error.
        void (StatusMessages::*show)(const QString &);
        StatusOverlay::State state;
    };
    for (const Kind &kind : {Kind{"warning", &StatusMessages::showToolWarning, StatusOverlay::Warning},
                             Kind{"error", &StatusMessages::showToolError, StatusOverlay::Error}}) {
        SCOPED_TRACE(kind.name);
        QWidget host;
        auto *overlay = new StatusOverlay(&host);
        // Declared after the host, so it is destroyed first, while the overlay it points to still
        // exists.
        StatusMessages messages(overlay);
        (messages.*kind.show)(QStringLiteral("first"));
        (messages.*kind.show)(QStringLiteral("second"));
        EXPECT_EQ(shownOn(*overlay).text, QStringLiteral("second"));
        EXPECT_EQ(shownOn(*overlay).state, kind.state);
        // Had the first stayed, it would show now.
        (messages.*kind.show)(QString());
        EXPECT_EQ(shownOn(*overlay).state, StatusOverlay::Ready);
        (messages.*kind.show)(QString());
        // Clearing a kind that holds no message must change nothing: the overlay is already at
        // Ready and stays there.
        EXPECT_EQ(shownOn(*overlay).state, StatusOverlay::Ready);
    }
}

TEST(StatusMessages, EachKindKeepsItsOwnMessage)
{
    QWidget host;
    auto *overlay = new StatusOverlay(&host);
    StatusMessages messages(overlay);
    messages.showViewModeBlock(QStringLiteral("greyed"));
    EXPECT_EQ(overlay->shownStateValue(), StatusOverlay::Information);
    EXPECT_EQ(overlay->shownDetailKeyValue(), QStringLiteral("object-greyed-not-selectable"));
    messages.showFilteredObjectWarning(QStringLiteral("filtered"));
    // The block message is still held underneath; only the shown entry, and with it the detail
    // key, has changed.
    EXPECT_EQ(overlay->shownDetailKeyValue(), QStringLiteral("new-object-class-filtered"));
    messages.showToolWarning(QStringLiteral("warned"));
    messages.showToolError(QStringLiteral("failed"));
    EXPECT_EQ(overlay->shownTextValue(), QStringLiteral("failed"));
    // Clearing one kind leaves the others, highest first.
    messages.showToolError(QString());
    // The empty text removed the error's entry alone, so the newest of the remaining three comes
    // up.
    EXPECT_EQ(overlay->shownTextValue(), QStringLiteral("warned"));
    messages.showToolWarning(QString());
    EXPECT_EQ(overlay->shownTextValue(), QStringLiteral("filtered"));
    // A new block message takes the old one's place, and the filter warning
    // still outranks it.
    messages.showViewModeBlock(QStringLiteral("greyed again"));
    // The block message is now the newer of the two, so recency alone would show it; the filter
    // warning can stay on top only through a higher priority.
    EXPECT_EQ(overlay->shownTextValue(), QStringLiteral("filtered"));
}
