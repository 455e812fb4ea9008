#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace VRO {

struct AppConfig;
class Canvas2DView;
class Document;
class DocumentAssetStore;
class DocumentBinder;
class DocumentRetirement;
struct DocumentSession;
class DocumentSessions;
class DocumentStore;
struct LoadFeatures;
class GeneralSceneDescription;
class PaperProperties;
class StatusProgressBar;

// Opening, switching and closing the window's document tabs: the order in
// which the tabs, the bound document, the canvases and the progress bar
// move. The tabs and the binding have owners of their own; what the flow
// asks of the views and the window goes through its port.
class DocumentFlow : public QObject
{
    Q_OBJECT
public:
    // What the views are given of a document just installed.
    struct Shown
    {
        Document *document = nullptr;
        DocumentAssetStore *assets = nullptr;
        GeneralSceneDescription *design = nullptr;
        // The sheet the paper canvas shows and its container.
        PaperProperties *sheet = nullptr;
        GeneralSceneDescription *sheetContainer = nullptr;
        bool paperwork = false;
    };

    struct Port
    {
        // The canvases that may show the active document, which keep their
        // providers while its tab is parked: design, paper (either may be
        // null), then the secondary frames' design canvases.
        std::function<std::vector<Canvas2DView *>()> canvases;
        // Painted at once when it shows, so no frame of the tab left behind
        // follows a switch or an open.
        std::function<void()> repaintDesign;
        // Copies the views' cameras and split into the active document.
        std::function<void()> syncViews;
        // Ends the window's own half-made work: edits, previews, tool copies.
        std::function<void()> settleWindow;
        // Cancels the gestures of the canvas tools work on and, while the
        // bound document still holds a step, of the 3D views.
        std::function<void()> cancelGestures;
        // Before an install: the selections and edits let go of the document.
        std::function<void()> beforeInstall;
        // An open before the window shows begins (the program's start): what
        // every start draws may be made ready aside while the file is read.
        std::function<void()> readingBeforeShow;
        // Right after the bind, before the registry fills.
        std::function<void(Document *)> bound;
        // The sheet the sheet controls show now, or null.
        std::function<PaperProperties *()> shownSheet;
        std::function<bool()> paperwork;
        std::function<void(const Shown &)> showInViews;
        // After the scene was told; `paperwork` as the install found it.
        std::function<void(bool paperwork)> installed;
        // The stored history reached the bound document.
        std::function<void(Document *)> historyLoaded;
        std::function<void(const QString &title, const QString &filePath)> showTitle;
        // A file or a tab is shown: saving it is possible.
        std::function<void()> saveable;
        // Each tab's title and file, with the active index.
        std::function<void(const QList<std::pair<QString, QString>> &tabs, int active)> showTabs;
        std::function<void(const QString &text)> showError;
        std::function<void(const QString &text, int ms)> showWarning;
        // The box "Open Failed" with the reason.
        std::function<void(const QString &text)> openFailed;
        std::function<void(const QString &what, bool firstPaint)> traceReady;
        std::function<bool()> windowVisible;
        // The status line's bar, or null.
        std::function<StatusProgressBar *()> progressBar;
        // Progress while the window is not yet visible (the splash), or empty.
        std::function<std::function<void(double, const QString &)>()> splashProgress;
        // Run every few tens of milliseconds while a file is read and once
        // before its views are built, while the window is not yet visible
        // (the splash's events), or empty.
        std::function<std::function<void()>()> splashTurn;
        // A bench's window leaves the recent files and the last file alone.
        std::function<bool()> benchMode;
    };

    // Store ms, view ms, commit us, paint us, post us of the last open.
    using OpenTimings = std::array<qint64, 5>;

    // The timings of each open are written into `timings`, which the caller keeps.
    DocumentFlow(DocumentSessions &documents, DocumentBinder &binder, AppConfig &config, OpenTimings &timings,
                 Port port, QObject *parent = nullptr);
    ~DocumentFlow() override;

    // A tab for the file, or the tab already showing it: true when the file is
    // open afterwards, also when it already was; false (the tabs as they were)
    // when it cannot be read. Errors reach the box "Open Failed" only with showErrors.
    bool open(const QString &path, bool showErrors);
    // What the caller already read of a file's rows for its open time: the
    // next open of that file takes it instead of reading the file again.
    void reuseLoadFeatures(const QString &path, const LoadFeatures &features);
    // A new untitled tab with an empty document.
    void openNew();
    // Saves the active document in place; false with the reason when it has
    // no file yet or the file cannot take it.
    bool save(QString *error);
    // Writes the active document into path, which becomes its tab's file;
    // refused when another tab shows that file.
    bool saveAs(const QString &path, QString *error);
    void activate(int index);
    // False when the tab stayed open: its document could not be kept, or a
    // script still works on it. What the closed tab held goes over later
    // turns of the event loop (closedRetirement).
    bool close(int index);
    // Makes the document the active slot's and binds it; its store is in
    // place. The document before goes, or into `previous` when given. A
    // document coming in is brought up to date first (bringUpToDate).
    void install(std::unique_ptr<Document> document, std::unique_ptr<Document> *previous = nullptr);
    // Rewrites what older files stored in a form since changed, once, when a
    // drawing comes in (opened, merged, handed over); each of the walks reads
    // every object, so a parked tab coming back is not walked again.
    static void bringUpToDate(Document *document);
    // Where closed tabs' drawings are let go of.
    DocumentRetirement &closedRetirement() { return *retirement; }
    // The active tab's document and views go into its session.
    void parkActive();
    // The active tab is an untitled one nobody has touched.
    bool isPristine() const;
    void showTitle();
    // Title, Save and the last and recent files for the file now shown.
    void showActiveFile(const QString &path);
    void showTabs();
    // Saves a closing tab's document when configured; false only when no
    // file at all could take it. savedTo receives the file that took it.
    bool keepForClose(Document *document, DocumentStore *store, const QString &scratchPath,
                      QString *savedTo = nullptr);
    // The active tab's deferred post-open work, now when still pending.
    void flushPostOpenInit();
    // Ends whatever is half-placed in the bound document so it is never saved.
    void settle();
    // A script run that waits in a nested event loop still works on its
    // document, in its one open step.
    static bool heldByRun(const Document *document);
    // Says so and answers true when the document is held.
    bool refuseWhileRunHolds(const Document *document);

private:
    // As install; `resumed`: the document was installed before and parked.
    void installDocument(std::unique_ptr<Document> document, std::unique_ptr<Document> *previous, bool resumed);
    // What only closed drawings held of the process-wide model caches goes,
    // and the memory freed with them goes back to the system.
    void releaseWhatClosedDocumentsHeld();
    void queuePostOpenInit(DocumentSession *session);
    void runPostOpenInit(DocumentSession &session, Document *document, DocumentStore *store);

    // Takes what the closed tab's session kept, before the session goes.
    void retireSession(DocumentSession &session);

    DocumentSessions &documents;
    DocumentBinder &binder;
    AppConfig &config;
    OpenTimings &timings;
    Port port;
    QString reusedFeaturesPath;
    std::shared_ptr<const LoadFeatures> reusedFeatures;
    DocumentRetirement *retirement = nullptr;
};

} // namespace VRO
