/*
 * Checks the message details that the registry holds from the start, then how lookups and
 * registrations behave. Both tests work on the one registry that instance() returns, so a change
 * made in one is visible to the other. The second test therefore saves the entry it replaces and
 * puts it back at the end.
 */
#include "widgets/help/MessageDetailRegistry.h"

#include <gtest/gtest.h>

using namespace VRO;

TEST(MessageDetailRegistry, BuiltInDetails)
{
    const MessageDetailRegistry &registry = MessageDetailRegistry::instance();
    const struct {
        const char *id;
        const char *title;
        // Number of steps only; the wording is compared in full for one entry, after the loop.
        int steps;
    } builtins[] = {
        {"image-import-failed", "Image import failed", 3},
        {"pdf-import-failed", "PDF import failed", 3},
        {"align-needs-selection", "Align & Distribute needs a selection", 3},
        {"text-zoom-for-font-size", "Zoom level vs. font size", 2},
        {"asset-placement-failed", "Couldn't add the item to the scene", 3},
        {"paperwork-mode-wip", "Paperwork mode is still a work in progress", 2},
        {"new-object-class-filtered", "The object you just added is filtered out by the object type view mode", 3},
        {"object-greyed-not-selectable", "That object is faded out, so it can't be selected", 4},
        {"mvr-import-failed", "MVR import failed", 4},
        {"mvr-export-failed", "MVR export failed", 3},
    };
    for (const auto &b : builtins) {
        const MessageDetail d = registry.detail(QString::fromLatin1(b.id));
        EXPECT_EQ(d.title, QString::fromUtf8(b.title)) << b.id;
        EXPECT_FALSE(d.explanation.isEmpty()) << b.id;
        EXPECT_EQ(d.steps.size(), b.steps) << b.id;
        EXPECT_TRUE(d.howToMedia.isEmpty()) << b.id;
        for (const QString &step : d.steps)
            EXPECT_FALSE(step.isEmpty()) << b.id;
    }
    const MessageDetail image = registry.detail(QStringLiteral("image-import-failed"));
    EXPECT_EQ(image.explanation,
              QStringLiteral("The selected image could not be read into the asset library. This usually means the file "
                             "is corrupt, in an unsupported format, or no longer present at the path that was chosen."));
    EXPECT_EQ(image.steps,
              (QStringList{QStringLiteral("Confirm the file still exists and opens in another image viewer."),
                           QStringLiteral("Re-export or convert it to a supported format (PNG, JPEG or WebP)."),
                           QStringLiteral("Try the import again — the status bar will report the underlying "
                                          "reason after the colon.")}));
    // This explanation spans several lines, so whatever displays it has to cope with line breaks.
    EXPECT_TRUE(registry.detail(QStringLiteral("object-greyed-not-selectable")).explanation.contains(QLatin1Char('\n')));
}

TEST(MessageDetailRegistry, LookupsAreExactAndCopies)
{
    MessageDetailRegistry &registry = MessageDetailRegistry::instance();
    // An empty, an unknown and a wrongly cased id all give an empty detail and no error;
    // hasDetail() tells directly whether an id is registered.
    for (const QString &id : {QString(), QStringLiteral("no-such-id"), QStringLiteral("Image-Import-Failed")}) {
        const MessageDetail d = registry.detail(id);
        EXPECT_TRUE(d.title.isEmpty() && d.explanation.isEmpty() && d.steps.isEmpty() && d.howToMedia.isEmpty());
        EXPECT_FALSE(registry.hasDetail(id));
    }

    // Changing the returned detail must leave the registry's own entry as it was.
    MessageDetail copy = registry.detail(QStringLiteral("pdf-import-failed"));
    copy.title = QStringLiteral("changed");
    EXPECT_EQ(registry.detail(QStringLiteral("pdf-import-failed")).title, QStringLiteral("PDF import failed"));

    // Has to be taken before the replacement below, and by value, or the last line would have
    // nothing original to restore.
    const MessageDetail original = registry.detail(QStringLiteral("mvr-export-failed"));
    registry.registerDetail(QStringLiteral("mvr-export-failed"),
                            MessageDetail{QStringLiteral("Replaced"), QStringLiteral("x"), {}, QStringLiteral("m")});
    EXPECT_EQ(registry.detail(QStringLiteral("mvr-export-failed")).title, QStringLiteral("Replaced"));
    EXPECT_EQ(registry.detail(QStringLiteral("mvr-export-failed")).howToMedia, QStringLiteral("m"));
    // An empty id is ignored without an error.
    registry.registerDetail(QString(), MessageDetail{QStringLiteral("ignored"), {}, {}, {}});
    EXPECT_FALSE(registry.hasDetail(QString()));
    // Without this, the built-in check would find "Replaced" if it ran later in the same process,
    // as with shuffled or repeated tests. The checks above are EXPECTs, which do not leave the
    // function, so a failing one still gets here.
    registry.registerDetail(QStringLiteral("mvr-export-failed"), original);
}
