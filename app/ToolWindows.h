#pragma once

#include "scene/data/document/UniqueId.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace VRO {

class Asset;
class AssetEditorWindow;
class Canvas2DView;
class DataTagsWindow;
class Document;
class DocumentStore;
class LayoutEditorDialog;
class LibraryPanel;
class PaperProperties;
class StatusOverlay;
class TitleBlockLayout;
class TitleBlockWindow;
class Tool;
class UserLibraryStore;

// The windows that belong to a tool: the data tags window while the data
// tags tool works, the title block window while the title block tool does
// (hidden, not destroyed, when another tool takes over), and the title
// block layout editor they open; and the asset editor. The window's
// document, panels and commands come through the port.
class ToolWindows : public QObject
{
    Q_OBJECT
public:
    struct Port
    {
        std::function<Document *()> document;
        std::function<DocumentStore *()> store;
        std::function<LibraryPanel *()> library;
        std::function<StatusOverlay *()> overlay;
        std::function<UserLibraryStore *()> userLibrary;
        // The canvas whose selection previews a style being edited.
        std::function<Canvas2DView *()> activeCanvas;
        // The sheet the sheet controls show, and the canvas that draws it.
        std::function<PaperProperties *()> activeSheet;
        std::function<Canvas2DView *()> paperCanvas;
        // Where a tool window first opens.
        std::function<QPoint()> firstPosition;
        std::function<Tool *()> followedTool;
        std::function<void()> selectTool;
        std::function<void(Asset *)> openAssetEditor;
        std::function<void()> selectDetachedTags;
        std::function<void(const QString &objectName)> showDock;
        std::function<void()> undoStateChanged;
        // Runs `changed` after each change of the bound document, for as
        // long as `context` lives.
        std::function<void(QObject *context, std::function<void()> changed)> watchDocument;
    };

    // The tool windows and the editor are the window's children.
    ToolWindows(QWidget *window, Port port);
    ~ToolWindows() override;

    // Shows the window of the tool, hides the others.
    void follow(Tool *tool);

    DataTagsWindow *dataTagsWindow() const;
    void updateDataTagsWindow(Tool *tool);
    void editDataTagStyle(const UniqueId &styleId);
    void newDataTagStyle();
    void duplicateDataTagStyle(const UniqueId &styleId);
    // A new style becomes the active one, listed and selected in the window.
    void adoptDataTagStyle(Asset *style);
    // The Library brought forward on the user library's data tag styles,
    // the starter styles written into it first when it holds none.
    void showDataTagStylesInLibrary();
    void updateDetachedTagCount();
    int detachedDataTagCount() const;

    TitleBlockWindow *titleBlockWindow() const;
    void updateTitleBlockWindow(Tool *tool);
    // The title block window's layout onto the active sheet, one step.
    void applyTitleBlockToCurrentSheet();

    // One at a time; null edits a new layout.
    void openLayoutEditor(TitleBlockLayout *layout);
    LayoutEditorDialog *layoutEditor() const;
    // The asset editor, made when opened and let go once it closes, edits
    // the asset in the bound document and its store; nothing without both.
    void openAssetEditor(Asset *asset);
    AssetEditorWindow *assetEditor() const;
    // It shows the bound document itself: another one bound closes it.
    void releaseAssetEditor(const Document *incoming);

private:
    void connectDataTagsWindow(DataTagsWindow *window);

    QWidget *window;
    Port port;

    QPointer<DataTagsWindow> tagsWindow;
    QPointer<Tool> tagsTool;
    QPointer<TitleBlockWindow> titleWindow;
    QPointer<LayoutEditorDialog> editor;
    QPointer<AssetEditorWindow> assetEditorWindow;
    // Closed, to be deleted on the next turn.
    QPointer<AssetEditorWindow> closingEditor;
};

} // namespace VRO
