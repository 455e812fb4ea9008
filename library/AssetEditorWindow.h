#pragma once

#include <QList>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QRectF>

#include "library/AssetEditorPanels.h"
#include "library/TagStyleStandIn.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDropEvent;
class QToolBar;

namespace ads {
class CDockManager;
class CDockWidget;
} // namespace ads

namespace VRO {

class Asset;
class AssetStatsCard;
class EditorDockRoom;
class Canvas2DView;
class Document;
class DocumentObject;
class PanelBase;
class DocumentAssetStore;
class OriginQuickSetWidget;
class SelectTool;
class SetOrigin2DTool;
class TextObject;
class Tool;
class ToolSet;

// The separate window in which one asset of the open document is edited on
// a canvas of its own. The canvas shows the document itself in asset-edit
// mode, so every gesture is an ordinary undo step of that document and every
// other view sees it at once; closing (Done, Return, the close button) holds
// nothing back.
class AssetEditorWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The panels of higher folders come from `panels`; without them plain
    // tool bars stand in for the palettes.
    explicit AssetEditorWindow(QWidget *parent = nullptr, AssetEditorPanels panels = {});
    ~AssetEditorWindow() override;

    // Shows the window on the asset; nothing for a null asset or document.
    void openForAsset(Asset *asset, Document *document, DocumentAssetStore *store);
    // Null once the asset object is gone.
    Asset *currentAsset() const;

    Canvas2DView *canvas() const { return m_canvas; }
    AssetStatsCard *statsCard() const { return m_stats; }
    OriginQuickSetWidget *originWidget() const { return m_origin; }
    // "General", "Drawing", "Designer Controls".
    const QList<ToolSet *> &toolSets() const { return m_sets; }
    ToolSet *toolboxSet() const { return m_toolboxSet; }

    // Style mode (a graphic data tag style is open).
    bool inStyleMode() const { return m_styleMode; }
    ads::CDockWidget *styleDock() const { return m_styleDock; }
    // "Applies to", "Placement", "Leader", "Leader end".
    QComboBox *styleCombo(int index) const;
    QCheckBox *showTokensBox() const { return m_showTokens; }
    // A field token body ("object.<key>") dropped at a canvas pixel: added
    // to the text hit there, else as a new text; one "Insert Field" step.
    bool dropField(const QString &payload, const QPointF &canvasPos);
    // Where the style's preview object stands in on the canvas (empty
    // without one), and whether the style's leader runs to it.
    QRectF previewFixtureRect() const;
    bool previewLeaderShown() const;

    // What the injected panels call.
    void viewEverything();
    // Frames the selection; with none, says so on the status bar.
    void viewSelection();
    void toolboxSetSelected(ToolSet *set);

    ads::CDockManager *dockManager() const { return m_dockManager; }
    // Null where the main window gave no such panel.
    PanelBase *attributesPanel() const { return m_attributes.panel; }
    PanelBase *documentControlsPanel() const { return m_documentControls; }
    QWidget *strokeFillBar() const { return m_strokeFill.bar; }
    // Inside the tag style dock once style mode was entered.
    QWidget *tagFieldsPanel() const { return m_tagFields.panel; }
    // The active tool when it is not the Select tool.
    Tool *activeNonSelectTool() const { return m_activeNonSelect; }

Q_SIGNALS:
    // The document's assets changed through this window.
    void assetsChanged();
    // The window closed (Done, Return, the close button); its owner may let
    // it go.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolSets();
    void buildUi();
    void frameOnAsset();
    void tryInitialFrame();
    void sizeDocks();
    void onToolActivationRequested(ToolSet *set, Tool *tool);
    void onToolActivated(ToolSet *set, Tool *tool);
    void onToolSetSelected(ToolSet *set);
    void updateStrokeFillBar(const QList<DocumentObject *> &objects);
    void hostPanel(PanelBase *panel, const QString &objectName);
    void refreshStats();
    void updateDrawCalls();
    void positionStatsCard();
    // Sized to what its docks need within the screen and centred over the
    // window it belongs to (the screen without one); before it is shown.
    void fitOnScreen();
    void buildStyleDock();
    void enterStyleMode();
    void exitStyleMode();
    void refreshStyleControls();
    void updateStylePreview();
    void refreshStyleChildRepresentations();
    // A style opened with no object to preview shows the values of the
    // first object it applies to (a fixture before anything else).
    void pickSamplePreviewObject();
    // The preview object stood in at the style's offset from its tags, and
    // the leader the style draws to it, as the style's tags will stand.
    void refreshPreviewFixture();
    void clearPreviewFixture();
    void propagateStyleToTags();
    bool handleFieldDrop(QDropEvent *event);

    AssetEditorPanels m_panels;
    ads::CDockManager *m_dockManager = nullptr;
    AssetEditorToolPanel m_basicPanel;
    AssetEditorToolPanel m_toolboxPanel;
    PanelBase *m_documentControls = nullptr;
    AssetEditorAttributes m_attributes;
    AssetEditorStrokeFill m_strokeFill;
    AssetEditorTagFields m_tagFields;
    QList<QMetaObject::Connection> m_barConnections;
    Tool *m_activeNonSelect = nullptr;
    Canvas2DView *m_canvas = nullptr;
    AssetStatsCard *m_stats = nullptr;
    OriginQuickSetWidget *m_origin = nullptr;
    QList<ToolSet *> m_sets;
    ToolSet *m_basicSet = nullptr;
    ToolSet *m_toolboxSet = nullptr;
    SelectTool *m_selectTool = nullptr;
    SetOrigin2DTool *m_setOriginTool = nullptr;
    QPointer<Document> m_document;
    DocumentAssetStore *m_store = nullptr;
    QPointer<QObject> m_asset; // an Asset
    QMetaObject::Connection m_toolboxConnection;
    QList<QMetaObject::Connection> m_documentConnections;
    ads::CDockWidget *m_styleDock = nullptr;
    QComboBox *m_styleCombos[4] = {};
    QCheckBox *m_showTokens = nullptr;
    bool m_styleMode = false;
    bool m_updatingControls = false;
    QMetaObject::Connection m_previewConnection;
    TagStyleStandIn m_standIn;
    QList<QMetaObject::Connection> m_styleConnections;
    bool m_doneWired = false;
    bool m_initialFramePending = false;
    bool m_docksSized = false;
    ads::CDockWidget *m_canvasDock = nullptr;
    EditorDockRoom *m_room = nullptr;
    int m_lastDrawCalls = -1;
};

} // namespace VRO
