// Imports on their own: a bare main window as the dialogs' parent and a
// fake port in place of the window's document, store and panels.
#include "app/ImportRunner.h"

#include "app/StatusOverlay.h"
#include "exchange/import/ImportedAssets.h"
#include "exchange/importscheme/ImportScheme.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/document/Document.h"
#include "storage/DocumentStore.h"

#include "ImportTestSupport.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QStatusBar>
#include <QTemporaryDir>

using namespace VRO;
using namespace VRO::importtest;

namespace {

// What the window would give the runner; counts what the runner asked of it.
struct FakeWindow
{
    // The window comes first so that it is destroyed last, after the runner and the document that
    // the tests pair with it.
    QMainWindow window;
    std::unique_ptr<Document> document = std::make_unique<Document>();
    // What the port reports as the active document. Tests set it to null or to another document,
    // while the member above goes on owning the original.
    Document *active = document.get();
    // Null until a test fills it, which makes the runner see an unsaved document.
    std::unique_ptr<DocumentStore> store;
    StatusOverlay *overlay = new StatusOverlay(&window);
    bool withOverlay = true;
    int flushes = 0;
    QStringList opened;
    // Stays the last member, since its port reaches the ones above. The lambdas capture this and
    // read the fields when called, so a test can change active, store or withOverlay after
    // construction, but the struct must stay at its address.
    ImportRunner runner{&window,
                        {[this] { return active; }, [this] { return store.get(); }, [] { return nullptr; },
                         [] { return nullptr; }, [] { return QList<Canvas2DView *>{}; }, [] { return nullptr; },
                         [this] { return withOverlay ? overlay : nullptr; }, [] { return nullptr; },
                         [] { return false; }, [this] { ++flushes; },
                         [this](const QString &path) { opened << path; }}};
};

// One valid rectangle. Rows that write it under another suffix show that the suffix, not the
// content, decides.
const QByteArray kSquare =
    R"(<svg xmlns="http://www.w3.org/2000/svg"><rect x="0" y="0" width="4" height="4"/></svg>)";

size_t objectCount(Document *document)
{
    return document->objects().size();
}

} // namespace

TEST(ImportRunner, AFileNeedsADocumentAndAnImporterOfItsSuffix)
{
    QTemporaryDir dir;
    struct Row
    {
        const char *name;
        bool withDocument;
        bool imports;
    };
    // "plan." has an empty suffix and "noext" none, so both are refused. ".svg" counts as having
    // the suffix svg though nothing stands before the dot, and "PLAN.SVG" shows that case is
    // ignored.
    const Row rows[] = {
        {"plan.svg", false, false}, {"plan.abc", true, false}, {"noext", true, false},
        {"plan.", true, false},     {".svg", true, true},      {"PLAN.SVG", true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FakeWindow fake;
        if (!row.withDocument)
            fake.active = nullptr;
        // The file is written for the refused rows too, so a refusal cannot come from a missing
        // file.
        const QString path = writeFile(dir, QString::fromLatin1(row.name), kSquare);
        ModalAnswer review;
        // The result tells whether an import started, not how it ended, so the review is awaited
        // separately below.
        EXPECT_EQ(fake.runner.importFileAtPath(path), row.imports);
        // An import that starts is reviewed first (here rejected): nothing lands.
        EXPECT_EQ(waitFor([&] { return review.seen; }, row.imports ? 15000 : 0), row.imports);
        EXPECT_EQ(objectCount(fake.document.get()), 0u);
    }
}

TEST(ImportRunner, AReviewedImportAppliesOnceAfterTheStoredHistoryAndOnlyToItsDocument)
{
    for (const bool switched : {false, true}) {
        SCOPED_TRACE(switched ? "document switched during the review" : "same document");
        FakeWindow fake;
        Document other;
        StandInState state;
        // With the scan on the GUI thread the import, review included, is over when
        // runImportWithPath returns, so the checks below need no wait.
        state.guiScan = true;
        ModalAnswer review([&](QWidget *modal) {
            // The switch happens while the review is open and before it is accepted, so the active
            // document differs before and after the dialog.
            if (switched)
                fake.active = &other;
            acceptDialog(modal);
        });
        fake.runner.runImportWithPath(std::make_unique<StandInImporter>(&state), QStringLiteral("/tmp/in.sti"));
        ASSERT_TRUE(review.seen);
        // One flush is expected in both rows, so it does not depend on whether the import is
        // applied afterwards.
        EXPECT_EQ(fake.flushes, 1);
        EXPECT_EQ(state.applies, switched ? 0 : 1);
        EXPECT_EQ(objectCount(fake.document.get()), switched ? 0u : 2u);
        EXPECT_EQ(objectCount(&other), 0u);
        if (!switched)
            EXPECT_EQ(fake.window.statusBar()->currentMessage(), QStringLiteral("Stand-in done."));
    }
}

TEST(ImportRunner, ScriptImportsOfDamagedOrForeignFilesSayWhyOnTheOverlayAndChangeNothing)
{
    QTemporaryDir dir;
    struct Row
    {
        const char *name;
        QByteArray content;
        const char *message; // the start of the overlay's error; empty: the reader's own
    };
    // The binary row passes its length, 4 + 7 = 11 bytes, because a QByteArray built from a bare
    // pointer would end at the leading zero. The .glb row is refused because the fake window has
    // no store.
    const Row rows[] = {
        {"empty.svg", QByteArray(), ""},
        {"cut.svg", "<svg", ""},
        {"binary.svg", QByteArray("\x00\xff\xfe\x00garbage", 11), ""},
        {"wrong-root.svg", "<html><body/></html>", ""},
        {"entity.svg",
         "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]><svg>&b;</svg>",
         ""},
        {"plan.abc", kSquare, "import_file: no importer for plan.abc"},
        {"model.glb", "glTF", "import_file: this format needs a saved document; save first."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FakeWindow fake;
        const QString path = writeFile(dir, QString::fromLatin1(row.name), row.content);
        // Should a dialog open, its event loop lets this timer fire, which records the dialog and
        // rejects it instead of leaving the test hanging.
        ModalAnswer anyDialog;
        fake.runner.importConfigured(path, false, {});
        EXPECT_FALSE(anyDialog.seen);
        EXPECT_EQ(objectCount(fake.document.get()), 0u);
        if (fake.overlay->shownStateValue() == StatusOverlay::Error) {
            if (*row.message)
                EXPECT_EQ(fake.overlay->shownTextValue(), QString::fromLatin1(row.message));
            else
                EXPECT_FALSE(fake.overlay->shownTextValue().isEmpty());
        } else {
            // A reader may take a damaged file for an empty drawing; then it adds nothing.
            EXPECT_EQ(*row.message, '\0') << fake.overlay->shownTextValue().toStdString();
        }
    }
    // A missing file, and a call without a document, which asks nothing of the window.
    FakeWindow fake;
    fake.runner.importConfigured(dir.filePath("missing.svg"), false, {});
    EXPECT_EQ(objectCount(fake.document.get()), 0u);
    fake.active = nullptr;
    // Counted after the missing-file call, which may itself have flushed, so that just the call
    // without a document is measured.
    const int flushes = fake.flushes;
    fake.runner.importConfigured(writeFile(dir, "good.svg", kSquare), false, {});
    EXPECT_EQ(fake.flushes, flushes);
}

TEST(ImportRunner, AScriptImportTagsWhatItAddsWithItsFile)
{
    QTemporaryDir dir;
    const QString svg = writeFile(dir, "mark.svg", kSquare);
    FakeWindow fake;
    const size_t undoBefore = fake.document->undoStackNames().size();
    fake.runner.importConfigured(svg, false, {});
    EXPECT_EQ(fake.flushes, 1);
    EXPECT_EQ(fake.document->undoStackNames().size(), undoBefore + 1);
    // An object without the attribute is passed over, since casting a null pointer gives null. The
    // one rectangle must yield exactly one object whose value is the full path that was imported.
    int tagged = 0;
    for (const auto &object : fake.document->objects())
        if (auto *text = dynamic_cast<AttributeString *>(object->attributeByName(QStringLiteral("SourceFile"))))
            tagged += text->value() == svg;
    EXPECT_EQ(tagged, 1);
}

TEST(ImportRunner, ImportedAssetsBelongToTheActiveDocumentWithAStoreAndAreMadeOnce)
{
    FakeWindow fake;
    Document other;
    EXPECT_EQ(fake.runner.importedAssetsOf(fake.document.get()), nullptr);
    // A store that was never opened is enough here, so each null result below comes from the
    // document that is asked for.
    fake.store = std::make_unique<DocumentStore>();
    EXPECT_EQ(fake.runner.importedAssetsOf(nullptr), nullptr);
    EXPECT_EQ(fake.runner.importedAssetsOf(&other), nullptr);
    ImportedAssets *made = fake.runner.importedAssetsOf(fake.document.get());
    ASSERT_NE(made, nullptr);
    // The document is the QObject parent, so the assets object is deleted along with it.
    EXPECT_EQ(made->parent(), fake.document.get());
    EXPECT_EQ(fake.runner.importedAssetsOf(fake.document.get()), made);
}

TEST(ImportRunner, UnsupportedDropsAreNamedOnTheOverlayOrElseTheStatusBar)
{
    for (const bool withOverlay : {true, false}) {
        SCOPED_TRACE(withOverlay ? "overlay" : "status bar");
        FakeWindow fake;
        fake.withOverlay = withOverlay;
        // The path has folders so that the checks can tell the bare file name from the whole path.
        fake.runner.reportUnsupportedFiles({QStringLiteral("/deep/folder/a.xyz")});
        const QString shown =
            withOverlay ? fake.overlay->shownTextValue() : fake.window.statusBar()->currentMessage();
        EXPECT_TRUE(shown.contains(QStringLiteral("a.xyz"))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("folder")));
    }
}
