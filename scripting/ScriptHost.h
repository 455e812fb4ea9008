#pragma once

#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace VRO {
class Document;
class Tool;
class UniqueId;
} // namespace VRO

namespace VRO::Scripting {

struct LibraryHit;
struct LibraryPick;

// A script's import as the host took it at the call: why it cannot be made
// (empty when it can), and what makes it once the run has ended.
struct ImportPlan
{
    QString refusal;
    std::function<void()> finish;
};

// What the bindings reach of the application, filled once by the main window.
// Every field may be empty; callers test a field before calling it.
struct ScriptHost
{
    std::function<Document *()> activeDocument;
    std::function<QList<UniqueId>()> selection;
    std::function<void(const QList<UniqueId> &)> setSelection;
    std::function<void(const QString &)> showStatus;
    std::function<void(const QString &)> showError;
    std::function<bool(const QString &)> openFile;
    std::function<void()> newDocument;
    std::function<void()> saveDocument;
    std::function<bool(const QString &)> importFile;
    std::function<void(const QString &, bool, const QMap<QString, QVariant> &)> importFileConfigured;
    // Checks and reads the file (path, interactive, options) at the call, so
    // that what stops the import reaches the script; used before
    // importFileConfigured when set.
    std::function<ImportPlan(const QString &, bool, const QMap<QString, QVariant> &)> planImport;
    std::function<void()> waitIdle;
    std::function<bool(const QString &)> saveDocumentAs;
    std::function<QString(const UniqueId &)> exportToLibrary;
    std::function<QList<LibraryHit>(const QString &, const QString &)> searchLibrary;
    std::function<UniqueId(const QString &, const QString &, const QPointF &)> placeLibraryItem;
    std::function<UniqueId(const QString &, const QString &)> importLibraryItem;
    std::function<std::optional<LibraryPick>(const QString &)> pickLibraryItem;
    std::function<Tool *(std::unique_ptr<Tool>, const QString &)> registerTool;
    std::function<void(Tool *)> unregisterTool;
    std::function<void(const UniqueId &)> editText;
    std::function<QString(const std::vector<std::pair<UniqueId, QString>> &, int)> exportSheetsPdf;
};

// Replaces every callback of the process's record.
void setHost(ScriptHost host);
// The process's record, valid for the whole process.
ScriptHost &host();

// Replaces the process-wide pair called around every script run; an empty
// callback switches that hook off.
void setRunHooks(std::function<void()> onRunBegin, std::function<void()> onRunEnd);

// Inside a run: called in order once the run has ended successfully, dropped
// when it failed. Outside a run: called at once. An empty callback is ignored.
void deferAfterRun(std::function<void()> callback);

// Whether a script run is in progress.
bool isRunning();
// The document of the run in progress; null outside runs.
Document *currentDocument();

namespace detail {
// The runner's side: called once a run has been accepted and once it has
// ended. An empty hook is skipped.
void runBegin();
void runEnd();

// The thread that runs scripts is the one that started the interpreter.
void markScriptThread();
// Raises a RuntimeError on any other thread: a thread a script got going
// past the refusal never reaches a document, which only the GUI thread
// touches.
void requireScriptThread();

// The document a script may change: the run's, null outside runs.
Document *runDocument();
// Whether the run in progress was given a document that has since been
// closed: its calls raise ObjectGone rather than reach another document.
bool runDocumentClosed();

// A script's own undo step inside a run. Opening one commits the run's work
// so far under the run's label and opens the step (the run's label when
// `label` is empty); nested steps join the outermost. Throws
// std::runtime_error for another document or outside a run.
void beginUserTransaction(Document *document, const QString &label);
// Closes the outermost step: commits it, or rolls it back completely
// (creations, changes and deletions), then opens the run's label again for
// the rest of the run. Ignored outside a run or without an open step.
void endUserTransaction(Document *document, bool commit);
} // namespace detail

} // namespace VRO::Scripting
