/*
 * Builds the help FAQ as one ordered list of question and answer pairs and hands out a reference
 * to it. buildEntries writes each entry through a small local helper, and lines turns the pieces
 * of an answer into a single string with line breaks. faqEntries runs the build on its first call
 * and keeps the result for the rest of the program, so callers share one list that they cannot
 * change through the reference. The texts are fixed literals: menu names, paths, formats and
 * limits in them are not read from the code or settings they describe.
 */
#include "widgets/help/FaqEntries.h"

#include <QStringList>

namespace VRO {

namespace {

// Each element of the braced list becomes one line of the answer. The separator goes only between
// parts, so one part gives text without a line break, two parts give one break, and an empty list
// gives an empty string.
QString lines(std::initializer_list<const char *> parts)
{
    QStringList list;
    // The texts contain bullets, menu arrows, ellipses and long dashes outside ASCII, so the bytes
    // are decoded as UTF-8 explicitly. The source must therefore be stored and compiled as UTF-8.
    for (const char *part : parts)
        list << QString::fromUtf8(part);
    return list.join(QLatin1Char('\n'));
}

// Entries appear to the reader in the order of the add calls below, because each call appends. To
// move a question, move its whole call.
QList<FaqEntry> buildEntries()
{
    QList<FaqEntry> list;
    // Captures the list by reference, so each call changes the local list that is returned at the
    // end. The braces fill FaqEntry by position, question first; both fields are QString, so
    // swapping the two would still compile.
    auto add = [&list](const char *question, const QString &answer) {
        list.append({QString::fromUtf8(question), answer});
    };
    // Neighbouring literals with no comma between them are joined by the compiler into one part,
    // so this answer is a single line. A wrapped literal needs its own trailing space, or two
    // words run together.
    add("What is VRO Quillet for, and how is it different from the big general-purpose CAD programs?",
        lines({"VRO Quillet is built specifically for the people who make shows and events. Focusing on that one job "
               "keeps it far more affordable to develop, and those savings are passed on to you."}));
    // The comma after the first literal starts a second part, so this answer has two lines.
    // Dropping that comma would silently merge both sentences into one line.
    add("What can I export?",
        lines({"You can export PDF, PNG, JPEG, MVR and DXF from File ▸ Export.",
               "Assets can be exported from the Library by right-clicking them: to your User Library, or to a "
               "document file (.VRO) to share."}));
    add("What can I import?",
        lines({"VRO Quillet imports DWG, DXF, PDF, SVG, PNG, JPEG, GDTF, MVR, GLB, FBX, OBJ, DAE, STL, PLY and 3DS.",
               "File ▸ Import ▸ Import File… (Ctrl+I) accepts every supported format and picks the right importer "
               "for you."}));
    // The empty strings make the blank lines between paragraphs: the five parts A, empty, B,
    // empty, C join to A, two breaks, B, two breaks, C.
    add("What are Design and Paperwork modes, and when do I switch?",
        lines({"Design mode is where you design, plan and build your event in 2D & 3D. You work in real-world units.",
               "",
               "Paperwork mode is where you create what can be printed. It works in pixels and points rather than "
               "real-world units.",
               "",
               "Imagine you took a drone photo of an event and annotated it to communicate the setup. Everything in "
               "the photo is in Design mode, and every annotation is in Paperwork mode."}));
    add("How do I import a DWG/DXF, and what should I expect to come through (and not)?",
        lines({"Use File ▸ Import ▸ DWG / DXF to bring in a groundplan. Everything 2D should come through correctly; "
               "3D objects are not imported this way.",
               "If a groundplan doesn't import the way you expect, send it in and we'll help."}));
    add("How do I bring in lighting fixtures (GDTF) and where do they go in the Library?",
        lines({"The GDTF-based fixture library is kept in the cloud and updated automatically.",
               "To use your own GDTF files, import them with File ▸ Import ▸ GDTF Fixture; they appear under This "
               "Document in the Library."}));
    // The bullet character is typed as part of the text, one part for each bullet. The
    // introduction and three bullets make four parts and so three line breaks.
    add("What is the Library: This Document vs User Library vs VRO Library?",
        lines({"VRO Quillet separates your Assets into three spaces:",
               "• This Document shows the Assets used in the current file.",
               "• User Library shows the Assets you have saved to your User Library, which can be re-used in any file.",
               "• VRO Library is the cloud-based library, with a huge range of lights, trusses and other helpful "
               "Assets. If you'd like to request an Asset be added to the library, get in touch."}));
    add("What is an Asset?",
        lines({"Assets are re-usable objects or groups of objects, and Actors are the copies of an Asset that you use "
               "in your file. The terms come from game engines. Other design programs call the same pair:",
               "• a block and a block reference",
               "• a symbol and a symbol instance",
               "• a component and a component instance",
               "• a definition and an instance",
               "• a master and a reference"}));
    add("How do I hang fixtures on truss / pipe, and how do hoists and soft goods attach?",
        lines({"In the Event Design toolset, build your rigging positions with the Truss or Pipe tool. Then pick a "
               "light with the Lighting Device tool and click the truss to attach it.",
               "Hoists, soft goods and everything else that is rigged use the same snapping and attachment, and moving "
               "the truss moves everything that hangs on it."}));
    add("What does Snapping do and how do I turn individual snaps on/off?",
        lines({"Snapping lines up and joins the parts of your drawing that logically connect.",
               "Switch its parts on and off in the Snapping menu of the Document Controls panel at the top right of "
               "the screen."}));
    add("How do I type exact values while drawing or moving (typed entry)?",
        lines({"To move or draw objects to a precise size, press Tab, then type your distance (e.g. 2000mm). Press "
               "Comma to enter another axis, or press Return/Enter to confirm."}));
    // Backslashes are doubled and quotes escaped for the compiler, so the reader sees single
    // backslashes. The percent signs stay literal, as nothing here expands the variable. The angle
    // brackets are plain text too, so a rich text view has to escape the answer or it would take
    // them for a tag.
    add("Where are my files autosaved, and how do I recover an untitled drawing?",
        lines({"VRO Quillet saves when you close a file or quit the app (not on a timer while you work). Saved files "
               "are saved in place. Each untitled drawing gets its own recovery file named \"Untitled <date time>\" "
               "— find it in File ▸ Open Recent, or in %LOCALAPPDATA%\\Tarnwick\\Tarnwick\\Untitled. You can turn "
               "this off with \"Auto-save on close\" in File ▸ Preferences."}));
    // The number of kept changes is written into the sentence, so it has to be edited by hand if
    // the default changes.
    add("How many undo steps are kept, and are they saved in the file?",
        lines({"VRO Quillet keeps your entire undo/redo history while a file is open. When you save, the previous 100 "
               "changes are kept in the file's undo log. This can be increased or decreased in Preferences."}));
    add("What are the keyboard shortcuts?",
        lines({"Most shortcuts will feel familiar from other CAD programs. The full list for what you are doing is "
               "always shown at the bottom of the screen."}));
    add("Can I script VRO Quillet?",
        lines({"Yes. A Python API lets you add new tools and functionality, and a communal area for sharing scripts "
               "is planned.",
               "• Scripts ▸ Python Console is the place to try things out.",
               "• Scripts ▸ Open Scripts Folder (%APPDATA%\\VRO Quillet\\scripts): drop a .py file there and it is "
               "listed in the Scripts menu; Scripts ▸ Run Script File… runs one from anywhere.",
               "• A plug-in is a folder in the scripts folder with a plugin.json (only \"name\" is required) and an "
               "__init__.py whose register() calls vro.register_command with a command name and a function; that "
               "adds a command to the Scripts menu.",
               "• After editing, use Scripts ▸ Reload Scripts; Scripts ▸ Plugins switches plug-ins on and off, and "
               "errors show in the Python Console.",
               "Scripts work in millimetres, with Z up and angles in degrees, and each run is one undo step."}));
    // The step numbers are typed into the strings, so inserting or removing a step means
    // renumbering those after it.
    add("Can I control VRO Quillet with AI?",
        lines({"Yes. VRO Quillet contains an MCP server so an AI assistant can control it:",
               "1. It is on by default (File ▸ Preferences ▸ AI / Automation (MCP)).",
               "2. That section shows a URL and a token with Copy buttons: add them to your assistant as an HTTP "
               "server, with the token as a Bearer token.",
               "3. The token changes at every start, so for assistants that launch a local command use the relay "
               "program plotrelay installed next to VRO Quillet; the same section shows its exact path under Stdio "
               "command.",
               "4. The easiest way is the \"Copy setup guide for your AI\" button in that section; the same guide is "
               "installed as MCP-SETUP.md in the program folder.",
               "Connectors that reach in from the internet cannot reach VRO Quillet on your computer. With VRO "
               "Quillet open, your assistant can draw, edit, take screenshots or run Python, and read the scripting "
               "documentation."}));
    add("How do I report a bug or crash, and what gets sent?",
        lines({"Report it through Help ▸ Email me or Help ▸ Call me. Sharing the file that crashed, or what you were "
               "doing at the time, helps a lot — and every request for help gets an answer."}));
    return list;
}

} // namespace

// The reference stays valid until the program's static objects are destroyed, so callers can keep
// it without copying the list.
const QList<FaqEntry> &faqEntries()
{
    // A local static is initialised once, on the first call, and C++ makes that initialisation
    // thread-safe. Nothing is built at program start, and later calls only return the reference.
    static const QList<FaqEntry> entries = buildEntries();
    return entries;
}

} // namespace VRO
