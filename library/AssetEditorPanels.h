#pragma once

#include <QList>

#include <functional>

class QString;
class QWidget;

namespace VRO {

class Asset;
class AssetEditorWindow;
class Canvas2DView;
class Document;
class DocumentAssetStore;
class DocumentObject;
class PanelBase;
class ToolSet;

// A tool palette as the editor drives it.
struct AssetEditorToolPanel
{
    PanelBase *panel = nullptr;
    // Shows the set's tools (a toolbox: chooses its chip).
    std::function<void(ToolSet *)> selectToolSet;
};

// The canvas with whatever frames it (rulers), as the editor hosts it; a
// panel without a canvas (no GPU composition) leaves the bare canvas.
struct AssetEditorCanvasPanel
{
    QWidget *panel = nullptr;
    Canvas2DView *canvas = nullptr;
};

// The attributes panel as the editor drives it.
struct AssetEditorAttributes
{
    PanelBase *panel = nullptr;
    std::function<void(Document *)> setDocument;
    std::function<void(DocumentObject *)> setObject;
    std::function<void(const QList<DocumentObject *> &)> setObjects;
};

// The stroke and fill bar as the editor drives it.
struct AssetEditorStrokeFill
{
    QWidget *bar = nullptr;
    std::function<void(Document *, DocumentAssetStore *)> setDocument;
    // Shows what of these objects the bar edits; false when none.
    std::function<bool(const QList<DocumentObject *> &)> setObjects;
    std::function<void(Canvas2DView *)> repositionOver;
};

// The data tag fields list of style mode, as the editor drives it.
struct AssetEditorTagFields
{
    QWidget *panel = nullptr;
    std::function<void(Document *, Asset *)> setContext;
    std::function<void(DocumentObject *)> setPreviewObject;
};

// The editor's panels that live in folders above this one. The main window
// fills these in: each builds its panel for the window (its parent), wires
// the panel's own signals to the window's public operations and hands it
// back. A missing entry leaves a plain stand-in, or nothing.
struct AssetEditorPanels
{
    // The canvas in its panel; the editor's document, tools and frames act
    // on the panel's canvas.
    std::function<AssetEditorCanvasPanel(AssetEditorWindow &)> canvasPanel;
    // The "General" set.
    std::function<AssetEditorToolPanel(AssetEditorWindow &, ToolSet *basic)> basicTools;
    // The other sets; the panel reports its choice to toolboxSetSelected.
    std::function<AssetEditorToolPanel(AssetEditorWindow &, const QList<ToolSet *> &sets)> toolbox;
    // Its view requests go to viewEverything and viewSelection.
    std::function<PanelBase *(AssetEditorWindow &)> documentControls;
    std::function<AssetEditorAttributes(AssetEditorWindow &)> attributes;
    // Its messages go to the status bar, its asset changes to assetsChanged.
    std::function<AssetEditorStrokeFill(AssetEditorWindow &)> strokeFill;
    // Built with the tag style dock; its pick requests go to the status bar.
    std::function<AssetEditorTagFields(AssetEditorWindow &)> tagFields;
    // The docks' style sheet for the current theme.
    std::function<QString()> dockStyleSheet;
};

} // namespace VRO
