#pragma once

#include <QList>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDockWidget;
class QDropEvent;
class QToolBar;

namespace VRO {

class Asset;
class AssetStatsCard;
class Canvas2DView;
class Document;
class DocumentAssetStore;
class OriginQuickSetWidget;
class SelectTool;
class SetOrigin2DTool;
class SnapControlsWidget;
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
    explicit AssetEditorWindow(QWidget *parent = nullptr);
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
    QDockWidget *styleDock() const { return m_styleDock; }
    // "Applies to", "Placement", "Leader", "Leader end".
    QComboBox *styleCombo(int index) const;
    QCheckBox *showTokensBox() const { return m_showTokens; }
    // A field token body ("object.<key>") dropped at a canvas pixel: added
    // to the text hit there, else as a new text; one "Insert Field" step.
    bool dropField(const QString &payload, const QPointF &canvasPos);

Q_SIGNALS:
    // The document's assets changed through this window.
    void assetsChanged();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolSets();
    void buildUi();
    void frameOnAsset();
    void tryInitialFrame();
    void onToolActivationRequested(ToolSet *set, Tool *tool);
    void onToolActivated(ToolSet *set, Tool *tool);
    void onToolSetSelected(ToolSet *set);
    void refreshStats();
    void updateDrawCalls();
    void positionStatsCard();
    void buildStyleDock();
    void enterStyleMode();
    void exitStyleMode();
    void refreshStyleControls();
    void refreshStyleChildRepresentations();
    void propagateStyleToTags();
    bool handleFieldDrop(QDropEvent *event);

    Canvas2DView *m_canvas = nullptr;
    AssetStatsCard *m_stats = nullptr;
    OriginQuickSetWidget *m_origin = nullptr;
    SnapControlsWidget *m_snapping = nullptr;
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
    QDockWidget *m_styleDock = nullptr;
    QComboBox *m_styleCombos[4] = {};
    QCheckBox *m_showTokens = nullptr;
    bool m_styleMode = false;
    bool m_updatingControls = false;
    QMetaObject::Connection m_previewConnection;
    bool m_doneWired = false;
    bool m_initialFramePending = false;
    int m_lastDrawCalls = -1;
};

} // namespace VRO
