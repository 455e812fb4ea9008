#pragma once

#include <QPoint>
#include <QPointer>

#include <memory>

namespace VRO {

class AutomationHooks;
class CaptureSources;
class FileExports;
class ImportRunner;
class LibraryActions;
class MainWindow;
class PaperRoom;
class ReadyMarkers;
class StatusMessages;
class ToolFollower;
class ToolWindows;

// The window's command owners: each is made from the window's state through
// a port of its own, lives as long as the window, and several call each
// other (the follower opens and closes the tool windows, places document
// fixtures through the hooks and closes the library's origin window; the
// tool windows ask the follower what it follows; the library actions hand
// data tag styles to the tool windows). The window's commands forward here.
// The build steps run in the window's constructor in this order, between
// the window's own steps.
class WindowParts
{
public:
    explicit WindowParts(MainWindow &window);
    ~WindowParts();
    WindowParts(const WindowParts &) = delete;
    WindowParts &operator=(const WindowParts &) = delete;

    // The tool follower and the tool windows it opens.
    void buildToolFollowing();
    // The lifecycle marks; ready() reaches the window's signal.
    void buildReadyMarks();
    // Imports, desktop drops and merges into the active document; exports.
    void buildFileCommands();
    // Library commands, script hooks and the paper room.
    void buildDocumentCommands();
    void buildCaptureSources();
    // Needs the status line's overlay.
    void buildToolMessages();
    // The library panel's requests; needs the panels.
    void connectLibrary();

    // Shows and raises the Library panel with its search field focused.
    // At a source's folder when `sourceId` names one; else where it was left.
    void openLibraryBrowser(const QString &sourceId = {}, const QString &folder = {}) const;
    // Where a tool window first opens: beside the active canvas's corner.
    QPoint toolWindowPosition() const;

    // Owned QObjects are the window's children; the rest go with this, before
    // the window's child widgets, whose last reports then find none of them.
    ReadyMarkers *readyMarks = nullptr;
    ImportRunner *imports = nullptr;
    FileExports *fileExports = nullptr;
    LibraryActions *libraryActions = nullptr;
    AutomationHooks *hooks = nullptr;
    PaperRoom *paperRoom = nullptr;
    QPointer<CaptureSources> captureSources;
    std::unique_ptr<StatusMessages> toolMessages;
    std::unique_ptr<ToolFollower> follower;
    std::unique_ptr<ToolWindows> toolWindows;

private:
    MainWindow &window;
};

} // namespace VRO
