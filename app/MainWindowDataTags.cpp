// The data tags window: shown while the data tags tool works, its choices
// carried out on the tool, the document, the library and the asset editor,
// and the count of detached tags kept current.
#include "app/MainWindow.h"
#include "app/MainWindowToolFollow.h"
#include "app/ToolFollower.h"

#include "app/LibraryCommands.h"
#include "app/StatusOverlay.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "library/DataTagsWindow.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagPreviewState.h"
#include "scene/data/paperwork/DataTagRegistry.h"
#include "scene/data/paperwork/DataTagStarter.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "storage/UserLibraryStore.h"
#include "tools/PaperworkTools.h"

#include <QLineEdit>

namespace VRO {

// Ties one tag window to the tool in use through the follower, which holds the pointers to both.
// Each call of updateDataTagsWindow makes and wires the window if there is none, then refreshes
// its context, count and style, or hides it when another tool is in use. The window's signals run
// the style commands below, and the two that make a style end in adoptDataTagStyle. The active
// style is reached through static calls on DataTagsTool, so it can be read and set with no tool at
// hand.
DataTagsWindow *MainWindow::dataTagsWindow() const
{
    return follower ? follower->dataTagsWindow() : nullptr;
}

void MainWindow::updateDataTagsWindow(Tool *tool)
{
    if (!follower)
        return;
    auto *tagsTool = qobject_cast<DataTagsTool *>(tool);
    // A null tool and a tool of another kind both end here, as the cast gives null for either. The
    // window is hidden and not deleted, so its connections stay for the next time.
    if (!tagsTool) {
        if (DataTagsWindow *window = follower->dataTagsWindow())
            window->hide();
        follower->setDataTagsTool(nullptr);
        return;
    }
    follower->setDataTagsTool(tagsTool);
    // Made and wired once only: connectDataTagsWindow does not ask for unique connections, so
    // wiring the same window twice would run each handler twice. The place is set here as well, so
    // later calls leave the window where the user put it.
    if (!follower->dataTagsWindow()) {
        auto *window = new DataTagsWindow(this);
        follower->setDataTagsWindow(window);
        connectDataTagsWindow(window);
        window->move(toolWindowPosition());
    }
    DataTagsWindow *window = follower->dataTagsWindow();
    Document *doc = document();
    // Given again on every call, as the document may have changed since the last one. The document
    // source is null while there is no library panel.
    window->setContext(doc, panels.library() ? panels.library()->documentSource() : nullptr);
    if (DataTagRegistry *registry = DataTagRegistry::forDocument(doc)) {
        // This method runs many times for the same document; the unique flag keeps repeats from
        // adding connections. It needs member functions as slots, since Qt cannot compare lambdas.
        // A signal from a document left behind does no more than recount, because the slot reads
        // the current document itself.
        connect(registry, &DataTagRegistry::changed, this, &MainWindow::updateDetachedTagCount, Qt::UniqueConnection);
        // The registry speaks only when tags come and go; a tag whose target
        // is deleted, or comes back by undo, changes state without either.
        connect(doc, &Document::transactionCommitted, this, &MainWindow::updateDetachedTagCount,
                Qt::UniqueConnection);
        connect(doc, &Document::undone, this, &MainWindow::updateDetachedTagCount, Qt::UniqueConnection);
        connect(doc, &Document::redone, this, &MainWindow::updateDetachedTagCount, Qt::UniqueConnection);
    }
    updateDetachedTagCount();
    // The tool's style wins where it has one and the window is moved to it. Otherwise the window's
    // current style becomes the active one, and if that is null too, nothing is set.
    if (DataTagsTool::activeStyle().isNull()) {
        if (const UniqueId shown = window->currentStyle(); !shown.isNull())
            DataTagsTool::setActiveStyle(shown);
    } else {
        window->selectStyle(DataTagsTool::activeStyle());
    }
    window->show();
    window->raise();
}

// The handlers ask the follower for the tool when a signal arrives instead of capturing it: the
// window outlasts a change of tool, and the follower then holds null.
void MainWindow::connectDataTagsWindow(DataTagsWindow *window)
{
    connect(window, &DataTagsWindow::styleChosen, this, [](const UniqueId &style) {
        DataTagsTool::setActiveStyle(style);
    });
    connect(window, &DataTagsWindow::editStyleRequested, this, &MainWindow::editDataTagStyle);
    connect(window, &DataTagsWindow::newStyleRequested, this, &MainWindow::newDataTagStyle);
    connect(window, &DataTagsWindow::duplicateStyleRequested, this, &MainWindow::duplicateDataTagStyle);
    connect(window, &DataTagsWindow::tagAllRequested, this, [this] {
        if (follower)
            if (auto *tool = qobject_cast<DataTagsTool *>(follower->dataTagsTool()))
                tool->requestTagAll();
    });
    connect(window, &DataTagsWindow::placementModeChanged, this, [this](int mode) {
        if (follower && follower->dataTagsTool())
            follower->dataTagsTool()->setInsertionMode(mode);
    });
    connect(window, &DataTagsWindow::modelScaleChanged, this,
            [](double scale) { DataTagsTool::setModelScale(scale); });
    connect(window, &DataTagsWindow::selectDetachedRequested, this, &MainWindow::selectDetachedDataTags);
    connect(window, &DataTagsWindow::importFromLibraryRequested, this, &MainWindow::showDataTagStylesInLibrary);
    // Another document while the tool works: its styles and its count.
    connect(this, &MainWindow::documentChanged, window, [this] {
        if (!follower || !follower->dataTagsTool() || !dataTagsWindow() || !dataTagsWindow()->isVisible())
            return;
        // The tool followed now must be the very one the follower holds; otherwise the refresh,
        // which ends in show() and raise(), would bring the window up for a tool no longer in use.
        if (qobject_cast<DataTagsTool *>(followedTool()) == follower->dataTagsTool())
            updateDataTagsWindow(follower->dataTagsTool());
    });
    connect(window, &QDialog::finished, this, [this] {
        // Closed while its tool works: back to Select; otherwise nothing.
        if (qobject_cast<DataTagsTool *>(followedTool()))
            onSelectToolRequested();
    });
}

void MainWindow::editDataTagStyle(const UniqueId &styleId)
{
    Document *doc = document();
    auto *style = doc ? qobject_cast<Asset *>(doc->objectById(styleId)) : nullptr;
    if (!style)
        return;
    // Stays null when there is no active canvas or nothing is selected, and is passed on as null.
    // With several objects selected, the first one counts.
    UniqueId previewed = UniqueId::createNull();
    if (Canvas2DView *canvas = activeCanvas()) {
        const QList<DocumentObject *> selected = canvas->selectedObjects();
        if (!selected.isEmpty() && selected.first())
            previewed = selected.first()->id();
    }
    // Set before the editor opens, so the preview object is already in place for it.
    DataTagPreviewState::instance()->setPreviewObject(style->id(), previewed);
    openAssetEditorWindow(style);
}

void MainWindow::newDataTagStyle()
{
    Asset *style = DataTagStyle::createEmpty(document(), QStringLiteral("Data Tag Style"));
    if (!style)
        return;
    // Adopted first, so the style is already the active one when its editor opens.
    // duplicateDataTagStyle adopts its copy in the same way but opens no editor.
    adoptDataTagStyle(style);
    openAssetEditorWindow(style);
}

void MainWindow::duplicateDataTagStyle(const UniqueId &styleId)
{
    Document *doc = document();
    auto *source = doc ? qobject_cast<Asset *>(doc->objectById(styleId)) : nullptr;
    if (!source)
        return;
    if (Asset *copy = DataTagStyle::duplicate(doc, source))
        adoptDataTagStyle(copy);
}

void MainWindow::showDataTagStylesInLibrary()
{
    showDockCommand(QStringLiteral("dock-library"));
    UserLibraryStore *store = userLibraryStore();
    if (!store || !panels.library() || !store->isOpen())
        return;
    const QString type = QStringLiteral("data-tag-style");
    // The first starter where the library still has it, else its first style.
    const QString starter = DataTagStarter::styleNames().value(0);
    QString first;
    // With entries A, B, C of this type and B the starter's name, A is taken because nothing is
    // found yet, B replaces it by name, and C changes nothing. Without B, A stays. If two entries
    // bear the starter's name, the later one wins.
    for (const UserLibraryEntry &entry : store->entries())
        if (entry.type == type && (first.isEmpty() || entry.name == starter))
            first = entry.id;
    // A new user's library has no style at all: the starters are its first.
    if (first.isEmpty()) {
        QString error;
        const QStringList written = writeStarterStyles(*store, false, &error);
        if (written.isEmpty()) {
            if (overlay)
                overlay->showInformation(tr("The starter tag styles could not be added to the library: %1").arg(error),
                                         6000);
            return;
        }
        // The panel is refreshed after the write, so the reveal below looks for a style the panel
        // has had the chance to read.
        first = written.first();
        panels.library()->refreshUserLibrary();
    }
    // The user's last search may hide every style: this command is to show them.
    if (!panels.library()->revealItem(QStringLiteral("global"), first)) {
        // Cleared only once a first try has failed, so a search that already shows the style keeps
        // its text.
        panels.library()->searchField()->clear();
        panels.library()->revealItem(QStringLiteral("global"), first);
    }
}

// Needs a style that is not null, which both callers check. Before the window is first made only
// the active style and the library are touched; updateDataTagsWindow then selects the style when
// it makes the window.
void MainWindow::adoptDataTagStyle(Asset *style)
{
    DataTagsTool::setActiveStyle(style->id());
    if (panels.library())
        panels.library()->refreshAssets();
    if (DataTagsWindow *window = dataTagsWindow()) {
        // The window last got its context before this style existed, so it is given again before
        // the style is selected.
        window->setContext(document(), panels.library() ? panels.library()->documentSource() : nullptr);
        window->selectStyle(style->id());
    }
}

void MainWindow::updateDetachedTagCount()
{
    if (DataTagsWindow *window = dataTagsWindow())
        window->setDetachedCount(detachedDataTagCount());
}

// Counted anew from the registry at each call, so there is no running number to keep right through
// undo and redo. Without a registry the count is 0.
int MainWindow::detachedDataTagCount() const
{
    DataTagRegistry *registry = DataTagRegistry::forDocument(document());
    return registry ? int(registry->detachedTags().size()) : 0;
}

} // namespace VRO
