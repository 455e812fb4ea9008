/*
 * Looks up the longer help behind a short message: a title, an explanation and steps to try, found
 * by the message's id. The first call to instance() builds the registry and seeds the built-in
 * entries through registerDetail, the same way in that later callers have. Lookups hand out
 * copies, so a caller's detail stays valid when the registry changes afterwards.
 */
#include "widgets/help/MessageDetailRegistry.h"

namespace VRO {

MessageDetailRegistry &MessageDetailRegistry::instance()
{
    // The language runs this construction once, even when first calls coincide. The table itself
    // has no lock, so registering must not overlap with lookups on another thread.
    static MessageDetailRegistry registry;
    return registry;
}

MessageDetailRegistry::MessageDetailRegistry()
{
    // Seeding works on this object directly; going through instance() here would re-enter the
    // static while it is still being built.
    seedBuiltins();
}

MessageDetail MessageDetailRegistry::detail(const QString &id) const
{
    // An unknown id yields a default-made MessageDetail and no error, so a caller that must tell
    // the two apart asks hasDetail first.
    return m_details.value(id);
}

bool MessageDetailRegistry::hasDetail(const QString &id) const
{
    // The match is exact and case-sensitive: "PDF-import-failed" does not find
    // "pdf-import-failed".
    return m_details.contains(id);
}

void MessageDetailRegistry::registerDetail(const QString &id, MessageDetail detail)
{
    // An empty id is dropped silently, so a message without an id never picks up a detail.
    if (id.isEmpty())
        return;
    // Registering an id again replaces its entry, which lets a later call override a built-in
    // text.
    m_details.insert(id, std::move(detail));
}

void MessageDetailRegistry::seedBuiltins()
{
    // The braces fill MessageDetail by position. Title and explanation are both strings, so
    // swapping those fields in the struct would still compile and put the texts in the wrong
    // places. The fourth field stays empty for the built-ins. Ids are read as Latin-1 and should
    // stay plain ASCII, while the texts are UTF-16 literals and can hold dashes and menu arrows.
    auto add = [this](const char *id, const QString &title, const QString &explanation, const QStringList &steps) {
        registerDetail(QString::fromLatin1(id), MessageDetail{title, explanation, steps, QString()});
    };
    // The last step sends the reader to the words after the colon in the status bar, so the
    // import's status message has to keep its "what failed: reason" form.
    add("image-import-failed", QStringLiteral("Image import failed"),
        QStringLiteral("The selected image could not be read into the asset library. This usually means the file is "
                       "corrupt, in an unsupported format, or no longer present at the path that was chosen."),
        {QStringLiteral("Confirm the file still exists and opens in another image viewer."),
         QStringLiteral("Re-export or convert it to a supported format (PNG, JPEG or WebP)."),
         QStringLiteral("Try the import again — the status bar will report the underlying reason after the colon.")});
    // The steps follow the causes: the first tests for damage or a password, the second deals with
    // a lock held by another program, the third with protection.
    add("pdf-import-failed", QStringLiteral("PDF import failed"),
        QStringLiteral("The PDF could not be opened for embedding. The document may be password-protected, damaged, "
                       "or not a valid PDF, or it may be locked by another application that has it open."),
        {QStringLiteral("Open the PDF in a viewer to confirm it is valid and not password-protected."),
         QStringLiteral("Close any other program that currently has the file open, then retry."),
         QStringLiteral("If it is protected, save an unprotected copy and import that instead.")});
    // The count that matters is of movable objects: with three selected and two of them locked,
    // one is left, which is below the minimum of two.
    add("align-needs-selection", QStringLiteral("Align & Distribute needs a selection"),
        QStringLiteral("Aligning or distributing operates on a group of objects relative to one another, so it needs "
                       "at least two objects that can actually be moved. Locked, hidden, or single selections give it "
                       "nothing to work with."),
        {QStringLiteral("Select two or more objects on the canvas (drag a marquee or Shift-click)."),
         QStringLiteral("Make sure they are visible and not locked — unlock them in the layers / object panel if "
                        "needed."),
         QStringLiteral("Re-open Tools ▸ Align & Distribute.")});
    // This one explains a warning and not a failure, since the text is still created at the chosen
    // size. Its two steps are alternatives: one changes the view, the other the drawing.
    add("text-zoom-for-font-size", QStringLiteral("Zoom level vs. font size"),
        QStringLiteral("At the current zoom, the text you are about to place would be far too small or far too large "
                       "to edit comfortably on screen. The text will still be created at the size you specified — "
                       "this is only a legibility warning for the current view."),
        {QStringLiteral("Zoom in or out until the on-screen text is a readable size."),
         QStringLiteral("Alternatively, adjust the font size in the tool options to suit the scale you are drawing "
                        "at.")});
    // The line feed splits the explanation into the general cause and the most frequent one. The
    // order of the steps matters: undo comes first because it brings back the purged data itself,
    // and re-importing is for when there is no purge to undo.
    add("asset-placement-failed", QStringLiteral("Couldn't add the item to the scene"),
        QStringLiteral("A drag-and-drop or library placement onto the canvas resolved to a real asset, but nothing was "
                       "created. The usual cause is that the data the item depends on — a fixture's .gdtf archive, a "
                       "3D-model or mesh blob, an image, or a symbol definition — is no longer present in this "
                       "document, so the object could not be rebuilt.\n"
                       "This most often happens after Purge Unused removed a file that was still in use, or when a "
                       "document was edited in a way that dropped a referenced asset."),
        {QStringLiteral("If you just ran Purge Unused, press Ctrl+Z to undo it — that restores the removed data."),
         QStringLiteral("Otherwise, re-import the item from the Library and try again."),
         QStringLiteral("If it keeps failing, the item's source data is missing from this document; re-add it from "
                        "its original file or the global Library.")});
    // Menu paths, panel names and mode names in these texts are plain strings with no tie to the
    // widgets, so renaming the Help entry means editing this step as well.
    add("paperwork-mode-wip", QStringLiteral("Paperwork mode is still a work in progress"),
        QStringLiteral("Sheet layout, title blocks and dimensioning are actively being built out. Some workflows here "
                       "may be incomplete, rough around the edges, or change shape as the feature develops — Design "
                       "mode is unaffected."),
        {QStringLiteral("Expect gaps for now — this message will stop appearing once Paperwork mode is further "
                        "along."),
         QStringLiteral("Found something broken, or have an idea for how it should work? Send it over via Help ▸ "
                        "Email me…")});
    // With type A active and a new object of type B, "Active Only" hides the object and "Active &
    // Translucent Others" fades it. The steps are three separate ways out: drop the filter, make B
    // the active type, or give the object type A.
    add("new-object-class-filtered",
        QStringLiteral("The object you just added is filtered out by the object type view mode"),
        QStringLiteral("The Object Types category is set to \"Active Only\" or \"Active & Translucent Others\", so "
                       "every object whose type is not the active one is hidden or faded back. The object you just "
                       "added was assigned a type other than the active one, so it exists in the drawing but is not "
                       "drawn normally — nothing was lost.\n"
                       "This is a display mode only: it never changes an object type's own visibility, and switching "
                       "back to \"All Visible\" restores everything."),
        {QStringLiteral("Set the Object Types view mode to \"All Visible\" in the Object Organization panel to see the "
                        "object."),
         QStringLiteral("Or make its object type the active one, so it is the type the mode keeps visible."),
         QStringLiteral("Or reassign the object to the active object type in the Object Attributes panel.")});
    // Wider than the entry above: the filter may come from any of three categories, and the
    // trouble shows on clicking instead of on adding. The first and third steps both change the
    // active item, but only the first also selects the object. The fourth leaves mode and active
    // item as they are.
    add("object-greyed-not-selectable", QStringLiteral("That object is faded out, so it can't be selected"),
        QStringLiteral("One of the object organization categories — Design Layers, Object Types or Departments — is "
                       "set to \"Active & Translucent Others\". Objects that do not belong to the active item of that "
                       "category are drawn faded back as context, and context is not selectable: clicks, "
                       "double-clicks and drag-select all pass straight through it.\n"
                       "Nothing is wrong with the object and nothing was changed — this is a display mode, and the "
                       "item's own visibility is untouched."),
        {QStringLiteral("Right-click the faded object and choose \"Force Select\" — that makes its design layer / "
                        "object type / department the active one and selects the object in a single step."),
         QStringLiteral("Set that category's view mode to \"All Visible\" in the Object Organization panel, then click "
                        "the object again."),
         QStringLiteral("Or make the object's design layer / object type / department the active one — click its row "
                        "in the Object Organization panel."),
         QStringLiteral("To select it without changing the mode, use the Object Organization panel's right-click "
                        "\"Select All\" on its row.")});
    // The zip features listed here describe what the importer refuses, so the text has to follow
    // if the importer learns to read one of them. The advice to re-export stands in both the
    // explanation and the second step; keep the two in agreement.
    add("mvr-import-failed", QStringLiteral("MVR import failed"),
        QStringLiteral("The file could not be read as an MVR scene. An MVR file is a zip archive holding a scene "
                       "description together with its fixture types (GDTF) and 3D models; this one is damaged, uses a "
                       "zip feature the program cannot read (encryption, an unusual compression method, or a very "
                       "large ZIP64 archive), or is not an MVR file at all.\n"
                       "MVR files come from other lighting design programs and consoles. One that will not open is "
                       "best re-exported from the program that made it, choosing the latest MVR version and including "
                       "the fixture types (GDTF)."),
        {QStringLiteral("Check that the file finished copying or downloading — a partly copied .mvr is not a readable "
                        "archive."),
         QStringLiteral("Re-export it from the program that made it, choosing the latest MVR version and including "
                        "fixture types (GDTF)."),
         QStringLiteral("Make sure the export is not password-protected or split into several files."),
         QStringLiteral("Try the import again — the status bar reports the underlying reason.")});
    // The size limit fits the 32-bit size fields of a classic zip: 2^32 bytes is 4,294,967,296,
    // and larger archives need ZIP64, which the import entry lists as unreadable. The last step
    // quotes an export option by its label, so the two must stay the same.
    add("mvr-export-failed", QStringLiteral("MVR export failed"),
        QStringLiteral("The MVR file could not be written. The usual causes are a folder that doesn't exist or can't "
                       "be written to, a file of the same name that is open in another program, or a file that would "
                       "be larger than 4 GB (which MVR files can't be yet). Nothing in the drawing was changed."),
        {QStringLiteral("Check the output folder exists and that you can save files there (for example, not a "
                        "read-only or synced-offline folder)."),
         QStringLiteral("Close any program that has a file of the same name open, or choose a different name, then "
                        "export again."),
         QStringLiteral("If the message says the file is too large, export without 3D scenery, or with \"Selected "
                        "objects only\" to write a smaller part of the drawing.")});
}

} // namespace VRO
