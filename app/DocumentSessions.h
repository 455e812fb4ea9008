#pragma once

#include <QPointer>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace VRO {

struct AppConfig;
class Canvas2DView;
class Document;
class DocumentStore;
struct ParkedCanvasView;

// One document tab. While the tab is active its document and store belong
// to the sessions' active slot; a parked tab keeps them itself.
struct DocumentSession
{
    std::unique_ptr<Document> parkedDocument;
    std::unique_ptr<DocumentStore> parkedStore;
    // What each canvas kept of the parked tab; goes before the document.
    std::vector<std::pair<QPointer<Canvas2DView>, std::shared_ptr<ParkedCanvasView>>> parkedViews;
    QString filePath;
    QString tabTitle;
    QString scratchPath;
    // Link dependencies and the stored undo history still to load.
    bool postOpenInitPending = false;
};

// The window's open tabs and the one owner of their documents and stores:
// the active tab's pair sits in the active slot, where the views bind to
// it, every other tab's in its own session. Nothing here knows the views.
class DocumentSessions
{
public:
    using List = std::vector<std::unique_ptr<DocumentSession>>;

    DocumentSessions();
    ~DocumentSessions();
    DocumentSessions(const DocumentSessions &) = delete;
    DocumentSessions &operator=(const DocumentSessions &) = delete;

    const List &all() const { return tabs; }
    int count() const { return int(tabs.size()); }
    int activeIndex() const { return current; }
    // The active tab, or null when none is.
    DocumentSession *activeSession() const;
    Document *active() const { return document.get(); }
    DocumentStore *activeStore() const { return store.get(); }
    // The tab's document wherever it is kept, or null.
    Document *documentAt(int index) const;

    // The active tab's file and title; empty when no tab is active.
    QString activeFilePath() const;
    QString activeTitle() const;
    // The tab showing path (another tab than `exceptIndex`), or -1.
    int indexForPath(const QString &path, int exceptIndex = -1) const;
    // A dated untitled name no tab and no scratch file has yet.
    void giveUntitledName(DocumentSession &session) const;

    // The tab's deferred post-open work, once: link dependencies, rigging
    // hosts, then the stored undo history. False when none was pending or
    // there is no document; `warning` receives why the history could not
    // be read.
    bool finishOpen(DocumentSession &session, Document *document, DocumentStore *store, QString *warning) const;

    // Writes the active document whole into path, which becomes the active
    // tab's file and title. On failure the store is back on the file it had
    // and the tab keeps its own.
    bool saveActiveAs(const QString &path, QString *error);

    // What keeping a closing tab's document came to.
    struct CloseSave
    {
        // False only when no file at all could take it.
        bool kept = true;
        QString savedTo;
        // Kept, but not where it belonged; or why it was not kept.
        QString warning;
        QString error;
    };
    // Saves a modified document when the configuration keeps drawings on
    // close: into its open store, else its scratch file (a dated untitled
    // one when it has none), else a fresh untitled file. Scratch files
    // written join the recent files.
    CloseSave saveForClose(Document *document, DocumentStore *store, const QString &scratchPath,
                           AppConfig &config) const;

    // A new tab at the end, made the active one; park the active one first.
    DocumentSession &append();
    // The active document and store go into the active tab's session.
    void parkActive();
    // Makes the tab active with its parked store (a new one when it kept
    // none) in the active slot, and hands out its parked document (a new
    // empty one when it kept none) to be installed.
    std::unique_ptr<Document> resume(int index);
    // The active slot's store from now on; the one before goes, or into
    // `previous` when given.
    void replaceStore(std::unique_ptr<DocumentStore> next, std::unique_ptr<DocumentStore> *previous = nullptr);
    // The active slot's document from now on; the one before goes, or into
    // `previous` when given.
    Document *install(std::unique_ptr<Document> next, std::unique_ptr<Document> *previous = nullptr);
    // Drops a tab that is not the active one; the active index follows.
    // False when the tab is the active one or none.
    bool erase(int index);
    // Every tab goes; the active slot stays as it is.
    void clear();

private:
    bool valid(int index) const { return index >= 0 && index < int(tabs.size()); }

    // Declared before the tabs, so parked documents go first.
    std::unique_ptr<Document> document;
    std::unique_ptr<DocumentStore> store;
    List tabs;
    int current = -1;
};

} // namespace VRO
