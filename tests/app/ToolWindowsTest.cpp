// The tool windows on their own: a bare window and documents behind a fake
// port that records what they ask of it; no library panel, views or tools
// routing.
#include "app/ToolWindows.h"

#include "library/AssetEditorWindow.h"
#include "library/DataTagsWindow.h"
#include "ops/DataTagOps.h"
#include "ops/DrawingOps.h"
#include "paperwork/ui/TitleBlockWindow.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagPreviewState.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "storage/DocumentStore.h"
#include "tools/PaperworkTools.h"
#include "tools/SelectTool.h"

#include "RegisteredTypes.h"
#include "tests/ops/OpsTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

using namespace VRO;

namespace {

// The tool windows run here against a port that reads plain members, so a test sets the bound
// document, store, sheet or followed tool by assigning to them. What the windows ask for is
// recorded in log and edited. bind() and follow() play the part of the main window: they change
// the member first and then tell the windows.
struct Fixture
{
    // The active style is static and so shared by all tests in the process. It is cleared on the
    // way in and on the way out, so that no test sees a style id left by another.
    Fixture() { DataTagsTool::setActiveStyle(UniqueId::createNull()); }
    ~Fixture()
    {
        // The windows go before the style is cleared, so nothing they do while closing can set it
        // again afterwards.
        windows.reset();
        DataTagsTool::setActiveStyle(UniqueId::createNull());
    }

    ToolWindows::Port port()
    {
        // Each callback looks its member up when called. Assigning to current, sheet or followed
        // therefore takes effect at once, but without any notice to the windows.
        return {
            .document = [this] { return current; },
            .store = [this] { return store; },
            .library = [] { return nullptr; },
            .overlay = [] { return nullptr; },
            .userLibrary = [] { return nullptr; },
            .activeCanvas = [] { return nullptr; },
            .activeSheet = [this] { return sheet.data(); },
            .paperCanvas = [] { return nullptr; },
            .firstPosition = [] { return QPoint(37, 41); },
            .followedTool = [this] { return followed.data(); },
            .selectTool = [this] { log << QStringLiteral("select"); },
            .openAssetEditor = [this](Asset *asset) { edited << asset; },
            .selectDetachedTags = [this] { log << QStringLiteral("detached"); },
            .showDock = [this](const QString &name) { log << QStringLiteral("dock ") + name; },
            .undoStateChanged = [this] { log << QStringLiteral("undo state"); },
            .watchDocument =
                [this](QObject *context, std::function<void()> changed) {
                    // The context is kept as a QPointer, which turns null when the object dies, so
                    // that bind() can skip the callbacks of objects that are gone.
                    watchers.push_back({context, std::move(changed)});
                },
        };
    }

    // What the window does as it binds another document.
    void bind(Document *document)
    {
        // Changed before the callbacks run, because they may ask the port for the document and
        // must get the new one.
        current = document;
        for (const auto &[context, changed] : watchers)
            if (context)
                changed();
    }

    // The router's tool, then the windows follow it, as the window does.
    void follow(Tool *tool)
    {
        // Set first, so that followedTool() already agrees with the tool handed to the windows.
        followed = tool;
        windows->follow(tool);
    }

    // A 20 by 20 rectangle made in a transaction of its own. Being a separate undo step, it is
    // untouched when a test undoes a later deletion.
    RectangleObject *target(const QPointF &at)
    {
        doc.openTransaction(QStringLiteral("Setup"));
        auto *made = Ops::drawRectangle(&doc, at, at + QPointF(20, 20));
        doc.commitTransaction();
        return made;
    }
    Asset *style()
    {
        doc.openTransaction(QStringLiteral("Setup"));
        Asset *made = VRO::testing::addFramedTagStyle(&doc);
        doc.commitTransaction();
        return made;
    }

    QWidget window;
    Document doc;
    Document *current = &doc;
    DocumentStore *store = nullptr;
    // A QPointer, so the port answers nullptr instead of a dangling pointer once the sheet is
    // deleted.
    QPointer<PaperProperties> sheet;
    QPointer<Tool> followed;
    QStringList log;
    QList<Asset *> edited;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> watchers;
    // Comes last because port() captures this and the windows may call back as soon as they exist;
    // by now the other members are built.
    std::unique_ptr<ToolWindows> windows = std::make_unique<ToolWindows>(&window, port());
};

} // namespace

TEST(ToolWindowsAlone, EachToolShowsItsWindowAndHidesTheOtherWhichIsKept)
{
    Fixture f;
    DataTagsTool tags;
    TitleBlockTool title;
    SelectTool select;
    EXPECT_EQ(f.windows->dataTagsWindow(), nullptr) << "made on first use only";
    EXPECT_EQ(f.windows->titleBlockWindow(), nullptr);

    f.follow(&tags);
    // QPointers let the steps below compare against the first windows without keeping them alive,
    // so a window that was deleted and made again would be noticed.
    QPointer<DataTagsWindow> tagsWindow = f.windows->dataTagsWindow();
    ASSERT_TRUE(tagsWindow);
    EXPECT_EQ(tagsWindow->parentWidget(), &f.window);
    EXPECT_EQ(tagsWindow->pos(), QPoint(37, 41));
    f.follow(&title);
    QPointer<TitleBlockWindow> titleWindow = f.windows->titleBlockWindow();
    ASSERT_TRUE(titleWindow);
    EXPECT_EQ(titleWindow->pos(), QPoint(37, 41));
    // Following the tool has to fill in both of its callbacks; an empty std::function would throw
    // when called further down.
    ASSERT_TRUE(title.layoutProvider);
    ASSERT_TRUE(title.appliedReport);

    struct Step
    {
        const char *name;
        Tool *tool;
        bool tagsShown;
        bool titleShown;
    };
    // The first row follows the tool that is already followed, so a repeated follow() must leave
    // its window shown. The "no tool" row hides both windows without deleting them.
    const Step steps[] = {
        {"title block tool", &title, false, true},
        {"select tool", &select, false, false},
        {"data tags tool again", &tags, true, false},
        {"no tool", nullptr, false, false},
        {"title block tool again", &title, false, true},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        f.follow(s.tool);
        EXPECT_EQ(f.windows->dataTagsWindow(), tagsWindow.data());
        EXPECT_EQ(f.windows->titleBlockWindow(), titleWindow.data());
        EXPECT_EQ(tagsWindow->isVisible(), s.tagsShown);
        EXPECT_EQ(titleWindow->isVisible(), s.titleShown);
    }
    // Hiding a window because its tool changed must not count as the user closing it, which would
    // log "select".
    EXPECT_TRUE(f.log.isEmpty()) << f.log.join(u", ").toStdString();

    // Once the window is gone the tool applies nothing new.
    delete titleWindow.data();
    // The callback stays on the tool after its window is deleted, so it has to check for the
    // window and return nullptr instead of reading through a dead pointer.
    EXPECT_EQ(title.layoutProvider(&f.doc), nullptr);
}

TEST(ToolWindowsAlone, ClosingAToolWindowGoesBackToSelectOnlyWhileItsToolWorks)
{
    struct Case
    {
        const char *name;
        bool tagsWindow;
        bool toolStillFollowed;
        QStringList log;
    };
    const Case cases[] = {
        {"data tags window, its tool works", true, true, {QStringLiteral("select")}},
        {"data tags window, another tool works", true, false, {}},
        {"title block window, its tool works", false, true, {QStringLiteral("select")}},
        {"title block window, another tool works", false, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        DataTagsTool tags;
        TitleBlockTool title;
        SelectTool select;
        // The cast gives both branches of the conditional a common type; the two tool classes are
        // otherwise unrelated pointer types to the compiler.
        Tool *own = c.tagsWindow ? static_cast<Tool *>(&tags) : &title;
        f.follow(own);
        QDialog *window = c.tagsWindow ? static_cast<QDialog *>(f.windows->dataTagsWindow())
                                       : static_cast<QDialog *>(f.windows->titleBlockWindow());
        ASSERT_NE(window, nullptr);
        // Assigned directly and not through follow(), which would hide the window. The window
        // stays open and only the port's answer changes, which is the case under test.
        if (!c.toolStillFollowed)
            f.followed = &select;
        // Pressing Escape in a QDialog ends in reject() too, so this takes the path of a user
        // dismissing the window.
        window->reject();
        EXPECT_EQ(f.log, c.log);
    }
}

TEST(ToolWindowsAlone, TheDetachedCountFollowsTargetsUndoAndTheBoundDocument)
{
    Fixture f;
    Asset *style = f.style();
    RectangleObject *a = f.target({0, 0});
    RectangleObject *b = f.target({500, 0});
    Ops::TagAllRequest request;
    // Both rectangles get a tag, so the document starts with two tags that have targets. Deleting
    // b later detaches exactly one of them.
    request.style = style;
    request.targets = {a, b};
    Ops::tagAll(&f.doc, request);
    // A second document with one tag whose target has gone.
    Document other;
    other.openTransaction(QStringLiteral("Setup"));
    Asset *otherStyle = VRO::testing::addFramedTagStyle(&other);
    auto *lone = Ops::drawRectangle(&other, {0, 0}, {20, 20});
    other.commitTransaction();
    Ops::TagAllRequest otherRequest;
    otherRequest.style = otherStyle;
    otherRequest.targets = {lone};
    Ops::tagAll(&other, otherRequest);
    // Read while the rectangle is still in the document; after removal the pointer may no longer
    // be used.
    const UniqueId loneId = lone->id();
    other.openTransaction(QStringLiteral("Delete"));
    other.removeObjects({loneId});
    other.commitTransaction();

    DataTagsTool tags;
    SelectTool select;
    f.follow(&tags);
    DataTagsWindow *window = f.windows->dataTagsWindow();
    ASSERT_NE(window, nullptr);
    // Kept as an id, since the steps delete the rectangle and bring it back, and the pointer b is
    // not to be relied on after the first deletion.
    const UniqueId bId = b->id();

    // detached is the count worked out for the bound document, shown the count the window
    // displays. They may differ while the window is hidden. The steps run in order and each starts
    // from the state the last one left.
    struct Step
    {
        const char *what;
        std::function<void()> act;
        int detached;
        int shown;
    };
    const Step steps[] = {
        {"every tag has its target", [] {}, 0, 0},
        {"a target is deleted",
         [&] {
             // The deletion is a transaction of its own, so the undo and redo steps after it move
             // between one and no detached tags: 1, 0, 1.
             f.doc.openTransaction(QStringLiteral("Delete"));
             f.doc.removeObjects({bId});
             f.doc.commitTransaction();
         },
         1, 1},
        {"undo brings the target back", [&] { f.doc.undo(); }, 0, 0},
        {"redo deletes it again", [&] { f.doc.redo(); }, 1, 1},
        {"another document while the tool works", [&] { f.bind(&other); }, 1, 1},
        {"back, and its target returns by undo", [&] {
             // The first document was left with its target deleted by the redo step. Binding it
             // again and undoing has to bring both counts from 1 to 0.
             f.bind(&f.doc);
             f.doc.undo();
         }, 0, 0},
        // The window is hidden with its tool: it is brought up to date when the tool comes back.
        {"another document while another tool works",
         [&] {
             // The select tool hides the tags window before the other document is bound. The count
             // becomes 1 while the window still shows 0 from the step before.
             f.follow(&select);
             f.bind(&other);
         },
         1, 0},
        {"the tool again", [&] { f.follow(&tags); }, 1, 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(f.windows->detachedDataTagCount(), s.detached);
        EXPECT_EQ(window->detachedCount(), s.shown);
    }

    emit window->selectDetachedRequested();
    // The exact list also shows that none of the steps above logged anything, such as a "select"
    // when the window was hidden.
    EXPECT_EQ(f.log, QStringList({QStringLiteral("detached")}));
}

TEST(ToolWindowsAlone, StyleRequestsAdoptEditOrDuplicateInTheBoundDocument)
{
    Fixture f;
    DataTagsTool tags;
    f.follow(&tags);
    DataTagsWindow *window = f.windows->dataTagsWindow();
    ASSERT_NE(window, nullptr);
    // Collects the data tag styles in the order the document lists its objects. The test takes the
    // last one as the newest.
    const auto styles = [&f] {
        QList<Asset *> found;
        for (const auto &object : f.doc.objects())
            if (auto *asset = qobject_cast<Asset *>(object.get()); asset && asset->isDataTagStyle())
                found << asset;
        return found;
    };

    emit window->newStyleRequested();
    ASSERT_EQ(styles().size(), 1);
    Asset *made = styles().first();
    // A new style is adopted in two places that must agree: the tool's static active style and the
    // window's current choice.
    EXPECT_EQ(DataTagsTool::activeStyle(), made->id());
    EXPECT_EQ(window->currentStyle(), made->id());
    EXPECT_EQ(f.edited, QList<Asset *>({made})) << "a new style opens in the editor";

    struct Case
    {
        const char *name;
        std::function<void()> request;
        // Totals so far, not changes. Making the first style already gave one style and one opened
        // editor, so editing it raises edited to 2. The duplicate raises styles to 2 and leaves
        // edited at 2, since a copy does not open in the editor.
        int styles;
        int edited;
        bool copyActive;
    };
    const Case cases[] = {
        {"duplicate of an unknown id", [&] { emit window->duplicateStyleRequested(UniqueId()); }, 1, 1,
         false},
        {"edit of an unknown id", [&] { emit window->editStyleRequested(UniqueId()); }, 1, 1, false},
        {"edit of the style", [&] { emit window->editStyleRequested(made->id()); }, 1, 2, false},
        {"duplicate of the style", [&] { emit window->duplicateStyleRequested(made->id()); }, 2, 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.request();
        const QList<Asset *> now = styles();
        EXPECT_EQ(now.size(), c.styles);
        EXPECT_EQ(f.edited.size(), c.edited);
        // The copy becomes the active style in place of its original. In the other rows, the ones
        // with an unknown id included, the active style has to stay as it was.
        if (c.copyActive) {
            ASSERT_EQ(now.size(), 2);
            EXPECT_EQ(DataTagsTool::activeStyle(), now.last()->id());
            EXPECT_EQ(window->currentStyle(), now.last()->id());
        } else {
            EXPECT_EQ(DataTagsTool::activeStyle(), made->id());
        }
    }
    // Without a canvas nothing is previewed.
    EXPECT_TRUE(DataTagPreviewState::instance()->previewObject(made->id()).isNull());

    // No document bound: nothing is made and nothing opens.
    f.current = nullptr;
    emit window->newStyleRequested();
    emit window->editStyleRequested(made->id());
    EXPECT_EQ(f.edited.size(), 2);
}

TEST(ToolWindowsAlone, ApplyingATitleBlockSaysWhatItDidInOneStep)
{
    Fixture f;
    // Before the window is made there is nothing to apply.
    f.windows->applyTitleBlockToCurrentSheet();
    EXPECT_TRUE(f.doc.undoStackNames().isEmpty());

    auto *layout = f.doc.addObject<TitleBlockLayout>();
    layout->setName(QStringLiteral("Plot Frame"));
    auto *sheet = f.doc.addObject<PaperProperties>();
    sheet->setLabel(QStringLiteral("Sheet A"));
    auto *unnamed = f.doc.addObject<PaperProperties>();
    // Without a label to name, the status falls back to "the sheet"; the last row checks that
    // wording.
    unnamed->setLabel(QString());
    TitleBlockTool title;
    f.follow(&title);
    TitleBlockWindow *window = f.windows->titleBlockWindow();
    ASSERT_NE(window, nullptr);

    struct Case
    {
        const char *name;
        Document *document;
        PaperProperties *active;
        // Names on the undo stack after one apply. An empty list means the document was not
        // changed.
        QStringList steps;
        QString status;
    };
    const Case cases[] = {
        {"no sheet", &f.doc, nullptr, {}, QStringLiteral("No sheet is open.")},
        {"no document", nullptr, sheet, {}, QStringLiteral("No sheet is open.")},
        {"sheet", &f.doc, sheet, {QStringLiteral("Sheet Title Block")},
         QString::fromUtf8("Applied \u201cPlot Frame\u201d to Sheet A.")},
        {"sheet without a label", &f.doc, unnamed, {QStringLiteral("Sheet Title Block")},
         QString::fromUtf8("Applied \u201cPlot Frame\u201d to the sheet.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the steps of the setup and of the row before, so the undo stack holds just what
        // this row's apply adds.
        f.doc.clearUndos();
        f.current = c.document;
        f.sheet = c.active;
        // Chooses the layout again in every row, after the port's answers have changed, so the
        // outcome depends on the document and sheet and not on a missing choice.
        window->populate(layout);
        emit window->applyToCurrentSheetRequested();
        EXPECT_EQ(f.doc.undoStackNames(), c.steps);
        EXPECT_EQ(window->statusText(), c.status);
    }
    // Checked after the loop: applying to the unnamed sheet must not have taken the layout away
    // from the first one.
    EXPECT_EQ(sheet->titleBlockLayout().linkedObject(), layout);
    EXPECT_EQ(unnamed->titleBlockLayout().linkedObject(), layout);
}

TEST(ToolWindowsAlone, WithoutALibraryTheEditorAndTheStylesCommandOnlyBringTheDockForward)
{
    Fixture f;
    auto *layout = f.doc.addObject<TitleBlockLayout>();
    // Neither a real layout nor nullptr may create an editor while the port has no library to
    // offer.
    f.windows->openLayoutEditor(layout);
    f.windows->openLayoutEditor(nullptr);
    EXPECT_EQ(f.windows->layoutEditor(), nullptr);
    f.windows->showDataTagStylesInLibrary();
    // The three calls together leave a single entry, so at most one of them asked for the dock.
    EXPECT_EQ(f.log, QStringList({QStringLiteral("dock dock-library")}));
}

TEST(ToolWindowsAlone, OneAssetEditorWorksOnTheBoundDocumentAndGoesWhenAnotherIsBound)
{
    Fixture f;
    DocumentStore store;
    f.doc.openTransaction(QStringLiteral("Setup"));
    auto *first = f.doc.addObject<Asset>();
    first->setLabel(QStringLiteral("Lectern"));
    auto *second = f.doc.addObject<Asset>();
    second->setLabel(QStringLiteral("Podium"));
    f.doc.commitTransaction();

    // Nothing to edit, or nowhere to keep what it edits: no editor.
    f.windows->openAssetEditor(first);
    // The asset and the document are there but the store is still null. The next two attempts take
    // away the asset and then the document, so each refusal has one cause.
    EXPECT_EQ(f.windows->assetEditor(), nullptr);
    f.store = &store;
    f.windows->openAssetEditor(nullptr);
    EXPECT_EQ(f.windows->assetEditor(), nullptr);
    f.current = nullptr;
    f.windows->openAssetEditor(first);
    EXPECT_EQ(f.windows->assetEditor(), nullptr);
    f.current = &f.doc;

    // Asset, document and store are all present for the first time, so this call is the first that
    // makes an editor.
    f.windows->openAssetEditor(first);
    // A QPointer, so that the deletion can be observed below without touching freed memory.
    QPointer<AssetEditorWindow> editor = f.windows->assetEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->currentAsset(), first);
    EXPECT_EQ(editor->parentWidget(), &f.window);
    // Opening another asset must switch the existing editor over: same window, new current asset.
    f.windows->openAssetEditor(second);
    ASSERT_FALSE(editor.isNull());
    EXPECT_EQ(f.windows->assetEditor(), editor.data());
    EXPECT_EQ(editor->currentAsset(), second);

    // The same document bound again keeps it; another one closes it.
    f.windows->releaseAssetEditor(&f.doc);
    ASSERT_FALSE(editor.isNull());
    EXPECT_EQ(f.windows->assetEditor(), editor.data());
    Document other;
    f.windows->releaseAssetEditor(&other);
    // Checked straight after the call with no event loop in between, so the editor has to be
    // deleted at once; a deleteLater() would still leave it alive here.
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(f.windows->assetEditor(), nullptr);
    // Releasing again with no editor left must do nothing, since documents are also bound when
    // none is open.
    f.windows->releaseAssetEditor(&other);
    EXPECT_EQ(f.windows->assetEditor(), nullptr);
}
