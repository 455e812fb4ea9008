// The data tags window's choices are carried out on the tool, the document,
// the library and the asset editor, and its count of detached tags is kept
// current; the title block window applies layouts to sheets.
#include "app/ToolWindows.h"

#include "app/AssetEditorDocks.h"

#include "app/LibraryCommands.h"
#include "app/StatusOverlay.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "library/AssetEditorWindow.h"
#include "library/DataTagsWindow.h"
#include "ops/SheetOps.h"
#include "ops/SheetRoom.h"
#include "paperwork/editor/LayoutEditorDialog.h"
#include "paperwork/ui/ProjectInfoDialog.h"
#include "paperwork/ui/TitleBlockWindow.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagPreviewState.h"
#include "scene/data/paperwork/DataTagRegistry.h"
#include "scene/data/paperwork/DataTagStarter.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "storage/DocumentStore.h"
#include "storage/UserLibraryStore.h"
#include "tools/PaperworkTools.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QWidget>

namespace VRO {

namespace {

// The window's own texts.
QString text(const char *source) { return QCoreApplication::translate("VRO::MainWindow", source); }

// What applying the layout to the named sheet did, said only once it is so.
QString titleBlockOutcome(const TitleBlockLayout *layout, const TitleBlockInstance *instance, const QString &sheet)
{
    // No layout means the title block was taken off, so this is tested before the instance, which
    // is only expected when there was a layout to apply.
    if (!layout)
        return text("Removed the title block from %1.").arg(sheet);
    if (!instance)
        return text("Couldn't apply \u201c%1\u201d to %2.").arg(layout->name(), sheet);
    const QString applied = text("Applied \u201c%1\u201d to %2.").arg(layout->name(), sheet);
    const auto *paper = qobject_cast<const PaperProperties *>(instance->sheetLink().linkedObject());
    // Counted from the paper the new instance is linked to, so the warning speaks of the sheet
    // that really received the title block. One covered viewport gets its own sentence; two or
    // more put their number into the plural one.
    const qsizetype covered = Ops::viewportsUnderTitleBlock(instance->document(), paper).size();
    if (covered == 0)
        return applied;
    return applied + QLatin1Char(' ')
           + (covered == 1 ? text("It covers part of a viewport: move or rescale it into the room beside it.")
                           : text("It covers part of %1 viewports: move or rescale them into the room "
                                  "beside it.")
                                 .arg(covered));
}

} // namespace

ToolWindows::ToolWindows(QWidget *window, Port port)
    : window(window)
    , port(std::move(port))
{
}

ToolWindows::~ToolWindows() = default;

// These accessors give null until the window is first needed, and again once it has been deleted,
// because the pointers clear themselves.
DataTagsWindow *ToolWindows::dataTagsWindow() const { return tagsWindow.data(); }
TitleBlockWindow *ToolWindows::titleBlockWindow() const { return titleWindow.data(); }
LayoutEditorDialog *ToolWindows::layoutEditor() const { return editor.data(); }

void ToolWindows::follow(Tool *tool)
{
    // Both run for whatever tool comes in, null included: each casts the tool to its own kind and
    // hides its window when the cast fails, so at most one of the two windows is left showing.
    updateTitleBlockWindow(tool);
    updateDataTagsWindow(tool);
}

// --- data tags

void ToolWindows::updateDataTagsWindow(Tool *tool)
{
    auto *dataTagsTool = qobject_cast<DataTagsTool *>(tool);
    if (!dataTagsTool) {
        if (tagsWindow)
            tagsWindow->hide();
        // Clearing this also silences the document watcher set up in connectDataTagsWindow, which
        // returns early without a tool.
        tagsTool = nullptr;
        return;
    }
    tagsTool = dataTagsTool;
    if (!tagsWindow) {
        // Made, wired and positioned only once. Later activations show the same window again, so
        // it stays where the user moved it.
        tagsWindow = new DataTagsWindow(window);
        connectDataTagsWindow(tagsWindow);
        tagsWindow->move(port.firstPosition());
    }
    Document *doc = port.document();
    LibraryPanel *library = port.library();
    tagsWindow->setContext(doc, library ? library->documentSource() : nullptr);
    if (DataTagRegistry *registry = DataTagRegistry::forDocument(doc)) {
        // This method runs again on each activation and after document changes. The unique
        // connection type keeps one call per signal however often that happens; it works with
        // member functions but not with lambdas, so the slot must stay a method.
        connect(registry, &DataTagRegistry::changed, this, &ToolWindows::updateDetachedTagCount, Qt::UniqueConnection);
        // The registry speaks only when tags come and go; a tag whose target
        // is deleted, or comes back by undo, changes state without either.
        connect(doc, &Document::transactionCommitted, this, &ToolWindows::updateDetachedTagCount,
                Qt::UniqueConnection);
        connect(doc, &Document::undone, this, &ToolWindows::updateDetachedTagCount, Qt::UniqueConnection);
        connect(doc, &Document::redone, this, &ToolWindows::updateDetachedTagCount, Qt::UniqueConnection);
    }
    // Asked for directly as well, since showing the window or binding another document need not
    // raise any of the signals above.
    updateDetachedTagCount();
    // The active style belongs to the tool class, not to this window. When none is set, the style
    // the window shows becomes the active one; otherwise the window is made to follow the active
    // style.
    if (DataTagsTool::activeStyle().isNull()) {
        if (const UniqueId shown = tagsWindow->currentStyle(); !shown.isNull())
            DataTagsTool::setActiveStyle(shown);
    } else {
        tagsWindow->selectStyle(DataTagsTool::activeStyle());
    }
    tagsWindow->show();
    tagsWindow->raise();
}

// Must be called once for each window: several of these connections are lambdas, which Qt cannot
// recognise as duplicates, so a second call would carry out each choice twice.
void ToolWindows::connectDataTagsWindow(DataTagsWindow *tags)
{
    connect(tags, &DataTagsWindow::styleChosen, this, [](const UniqueId &style) {
        DataTagsTool::setActiveStyle(style);
    });
    connect(tags, &DataTagsWindow::editStyleRequested, this, &ToolWindows::editDataTagStyle);
    connect(tags, &DataTagsWindow::newStyleRequested, this, &ToolWindows::newDataTagStyle);
    connect(tags, &DataTagsWindow::duplicateStyleRequested, this, &ToolWindows::duplicateDataTagStyle);
    connect(tags, &DataTagsWindow::tagAllRequested, this, [this] {
        if (auto *tool = qobject_cast<DataTagsTool *>(tagsTool.data()))
            tool->requestTagAll();
    });
    connect(tags, &DataTagsWindow::placementModeChanged, this, [this](int mode) {
        if (tagsTool)
            tagsTool->setInsertionMode(mode);
    });
    connect(tags, &DataTagsWindow::modelScaleChanged, this,
            [](double scale) { DataTagsTool::setModelScale(scale); });
    connect(tags, &DataTagsWindow::selectDetachedRequested, this, [this] { port.selectDetachedTags(); });
    connect(tags, &DataTagsWindow::importFromLibraryRequested, this, &ToolWindows::showDataTagStylesInLibrary);
    // Another document while the tool works: its styles and its count.
    QPointer<ToolWindows> self(this);
    // The watcher lives as long as the tags window, which is a child of the main window and can
    // outlast this object. Hence the guarded pointer, tested before anything else is read.
    port.watchDocument(tags, [self] {
        if (!self || !self->tagsTool || !self->tagsWindow || !self->tagsWindow->isVisible())
            return;
        // Refreshes only while the remembered tool is still the one being followed; otherwise a
        // document change could bring the window up for a tool no longer in use.
        if (qobject_cast<DataTagsTool *>(self->port.followedTool()) == self->tagsTool)
            self->updateDataTagsWindow(self->tagsTool);
    });
    // QDialog sends finished when the user closes the window but not on hide(), so the hiding done
    // when another tool takes over does not come back here and select a tool.
    connect(tags, &QDialog::finished, this, [this] {
        // Closed while its tool works: back to Select; otherwise nothing.
        if (qobject_cast<DataTagsTool *>(port.followedTool()))
            port.selectTool();
    });
}

void ToolWindows::editDataTagStyle(const UniqueId &styleId)
{
    Document *doc = port.document();
    auto *style = doc ? qobject_cast<Asset *>(doc->objectById(styleId)) : nullptr;
    if (!style)
        return;
    // The first selected object on the active canvas becomes the preview. With no canvas or
    // nothing selected the null id is passed on, which also replaces the object from an earlier
    // edit of the same style.
    UniqueId previewed = UniqueId::createNull();
    if (Canvas2DView *canvas = port.activeCanvas()) {
        const QList<DocumentObject *> selected = canvas->selectedObjects();
        if (!selected.isEmpty() && selected.first())
            previewed = selected.first()->id();
    }
    DataTagPreviewState::instance()->setPreviewObject(style->id(), previewed);
    port.openAssetEditor(style);
}

void ToolWindows::newDataTagStyle()
{
    Asset *style = DataTagStyle::createEmpty(port.document(), QStringLiteral("Data Tag Style"));
    if (!style)
        return;
    adoptDataTagStyle(style);
    port.openAssetEditor(style);
}

void ToolWindows::duplicateDataTagStyle(const UniqueId &styleId)
{
    Document *doc = port.document();
    auto *source = doc ? qobject_cast<Asset *>(doc->objectById(styleId)) : nullptr;
    if (!source)
        return;
    // The copy becomes the active style but, unlike a newly created one, does not open the asset
    // editor. A failed duplication leaves the active style unchanged.
    if (Asset *copy = DataTagStyle::duplicate(doc, source))
        adoptDataTagStyle(copy);
}

void ToolWindows::showDataTagStylesInLibrary()
{
    // Comes before the checks, so the dock is brought forward even when the user library is not
    // open and there is nothing to reveal.
    port.showDock(QStringLiteral("dock-library"));
    UserLibraryStore *store = port.userLibrary();
    LibraryPanel *library = port.library();
    if (!store || !library || !store->isOpen())
        return;
    const QString type = QStringLiteral("data-tag-style");
    // The first starter where the library still has it, else its first style.
    const QString starter = DataTagStarter::styleNames().value(0);
    QString first;
    // The first style found is held as a fallback and gives way to one with the starter's name.
    // With the entries A, starter, B, the id goes from A to the starter's, and B is passed over.
    for (const UserLibraryEntry &entry : store->entries())
        if (entry.type == type && (first.isEmpty() || entry.name == starter))
            first = entry.id;
    // A new user's library has no style at all: the starters are its first.
    if (first.isEmpty()) {
        QString error;
        const QStringList written = writeStarterStyles(*store, false, &error);
        if (written.isEmpty()) {
            if (StatusOverlay *overlay = port.overlay())
                overlay->showInformation(
                    text("The starter tag styles could not be added to the library: %1").arg(error), 6000);
            return;
        }
        first = written.first();
        // The entries were written straight to the store, so the panel has to reread it before it
        // can be asked to reveal one of them.
        library->refreshUserLibrary();
    }
    // The user's last search may hide every style: this command is to show them.
    if (!library->revealItem(QStringLiteral("global"), first)) {
        library->searchField()->clear();
        library->revealItem(QStringLiteral("global"), first);
    }
}

void ToolWindows::adoptDataTagStyle(Asset *style)
{
    // The style is made active first, then the panel and the window are refreshed, and only then
    // is it selected, because the window must list the new style before it can select it.
    DataTagsTool::setActiveStyle(style->id());
    LibraryPanel *library = port.library();
    if (library)
        library->refreshAssets();
    if (tagsWindow) {
        tagsWindow->setContext(port.document(), library ? library->documentSource() : nullptr);
        tagsWindow->selectStyle(style->id());
    }
}

void ToolWindows::updateDetachedTagCount()
{
    if (tagsWindow)
        tagsWindow->setDetachedCount(detachedDataTagCount());
}

int ToolWindows::detachedDataTagCount() const
{
    // Reads the document bound now, not the one that sent the signal. A late signal from a
    // document bound earlier therefore only recounts the current one. Without a registry the count
    // is zero.
    DataTagRegistry *registry = DataTagRegistry::forDocument(port.document());
    return registry ? int(registry->detachedTags().size()) : 0;
}

// --- title blocks

void ToolWindows::updateTitleBlockWindow(Tool *tool)
{
    auto *titleTool = qobject_cast<TitleBlockTool *>(tool);
    if (!titleTool) {
        if (titleWindow)
            titleWindow->hide();
        return;
    }
    if (!titleWindow) {
        auto *title = new TitleBlockWindow(window);
        titleWindow = title;
        connect(title, &TitleBlockWindow::projectInfoRequested, this, [this, title] {
            if (Document *doc = port.document())
                ProjectInfoDialog::edit(doc, title);
        });
        connect(title, &TitleBlockWindow::applyToCurrentSheetRequested, this,
                &ToolWindows::applyTitleBlockToCurrentSheet);
        connect(title, &TitleBlockWindow::editLayoutRequested, this, &ToolWindows::openLayoutEditor);
        connect(title, &QDialog::finished, this, [this] {
            if (qobject_cast<TitleBlockTool *>(port.followedTool()))
                port.selectTool();
        });
        title->move(port.firstPosition());
    }
    // Given anew on each activation, because the document or the active sheet may have changed
    // while the window was hidden. The status line is emptied too, so an old outcome is not read
    // as a new one.
    titleWindow->setContext(port.document(), port.activeSheet());
    titleWindow->showStatus(QString());
    QPointer<TitleBlockWindow> guarded(titleWindow);
    titleTool->layoutProvider = [guarded](Document *) -> TitleBlockLayout * {
        // Once the window is gone a click removes nothing and applies nothing new.
        return guarded ? guarded->layoutForApply() : nullptr;
    };
    // The tool keeps these two callbacks and may outlive the window, so they hold a guarded
    // pointer instead of this object. Both are replaced whenever the tool is followed again.
    titleTool->appliedReport = [guarded](TitleBlockLayout *layout, TitleBlockInstance *instance) {
        if (guarded)
            guarded->showStatus(titleBlockOutcome(layout, instance, text("the clicked sheet")));
    };
    titleWindow->show();
    titleWindow->raise();
}

void ToolWindows::applyTitleBlockToCurrentSheet()
{
    if (!titleWindow)
        return;
    Document *doc = port.document();
    PaperProperties *sheet = port.activeSheet();
    if (!doc || !sheet) {
        titleWindow->showStatus(text("No sheet is open."));
        return;
    }
    DocumentStore *store = port.store();
    const QString fileName = store ? QFileInfo(store->path()).fileName() : QString();
    // Opened only after the document and sheet are known to exist. There is no return below this
    // line, so the step ends either in a commit or in a rollback; a new early exit would have to
    // close it too.
    doc->openTransaction(QStringLiteral("Sheet Title Block"));
    // Inside the step: choosing the ready-made layout builds it here.
    TitleBlockLayout *layout = titleWindow->layoutForApply();
    // A null layout here is a removal and is committed like a successful application. Only a
    // layout that yields no instance is rolled back.
    TitleBlockInstance *instance = Ops::applySheetTitleBlock(doc, sheet, layout, fileName);
    // Said before a rollback can take a layout built in the step away.
    titleWindow->showStatus(
        titleBlockOutcome(layout, instance, sheet->label().isEmpty() ? text("the sheet") : sheet->label()));
    // A layout that made no title block leaves the sheet as it was.
    if (layout && !instance)
        doc->rollbackTransaction();
    else
        doc->commitTransaction();
    if (Canvas2DView *paper = port.paperCanvas())
        paper->update();
}

void ToolWindows::openLayoutEditor(TitleBlockLayout *layout)
{
    Document *doc = port.document();
    LibraryPanel *library = port.library();
    if (!doc || !library)
        return;
    // The previous editor is closed before the new one is made, so its own closing work is done
    // before the pointer is given to its successor.
    if (editor)
        editor->close();
    auto *opened = new LayoutEditorDialog(doc, library->assetStore(), library->librarySources(),
                                          library->documentSource(), layout, window);
    // The dialog deletes itself when closed, which clears the guarded pointer. Being non-modal, it
    // leaves the main window usable, so the document and panels are asked for again when a layout
    // is saved.
    opened->setAttribute(Qt::WA_DeleteOnClose);
    opened->setModal(false);
    connect(opened, &LayoutEditorDialog::layoutSaved, this, [this](TitleBlockLayout *saved) {
        if (titleWindow && titleWindow->isVisible())
            titleWindow->populate(saved);
        if (LibraryPanel *panel = port.library())
            panel->refreshAssets();
        port.undoStateChanged();
    });
    editor = opened;
    // Opening on no layout has just made one as its own step.
    port.undoStateChanged();
    opened->show();
    opened->raise();
}

void ToolWindows::openAssetEditor(Asset *asset)
{
    Document *document = port.document();
    DocumentStore *store = port.store();
    if (!asset || !document || !store)
        return;
    // An editor that is still open is reused and simply handed the next asset. Its signals are
    // connected only when it is made, so reuse adds no second connection.
    if (!assetEditorWindow) {
        assetEditorWindow = new AssetEditorWindow(window, assetEditorPanels());
        QObject::connect(assetEditorWindow, &AssetEditorWindow::assetsChanged, this, [this] {
            if (LibraryPanel *library = port.library())
                library->refreshAssets();
        });
        // A closed editor holds a canvas, its device and its drawing (some
        // 40 MB with a tag style's preview) for nothing: the next opening
        // makes it afresh.
        AssetEditorWindow *made = assetEditorWindow;
        // The member is cleared at once, while deletion waits for the event loop. An asset opened
        // in between thus gets a fresh window, and the closed one stays reachable through
        // closingEditor. The comparison keeps a late signal from clearing a newer window.
        QObject::connect(made, &AssetEditorWindow::closed, this, [this, made] {
            if (assetEditorWindow == made)
                assetEditorWindow = nullptr;
            closingEditor = made;
            made->deleteLater();
        });
    }
    assetEditorWindow->openForAsset(asset, document, &store->assetStore());
}

AssetEditorWindow *ToolWindows::assetEditor() const
{
    return assetEditorWindow;
}

void ToolWindows::releaseAssetEditor(const Document *incoming)
{
    // Has to be called while the port still returns the outgoing document. Once the port has
    // switched, the two are equal and nothing would be released.
    if (incoming == port.document())
        return;
    // Both show the document: the open one and one closed but not yet let
    // go must be gone before the document is.
    for (const QPointer<AssetEditorWindow> &editor : {assetEditorWindow, closingEditor})
        if (editor) {
            // Closing runs the handler from openAssetEditor, which clears one member and sets the
            // other. The loop goes over copies of both pointers, so it still holds the window and
            // can delete it now instead of on the next turn. Qt drops the pending deferred
            // deletion, and a copy whose window is already gone reads as null.
            editor->close();
            delete editor.data();
        }
}

} // namespace VRO
