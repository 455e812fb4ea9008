// The automation server's Python: requests from an AI client run as one
// undo step each, never while the user is in the middle of something, and
// the objects they touched come into view afterwards.
#include "app/ScriptingUi.h"

#include "app/AutomationSaves.h"
#include "app/MainWindow.h"
#include "app/StatusOverlay.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/Transaction.h"
#include "scripting/ScriptRunner.h"
#include "tools/CanvasTextEditor.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QRegularExpression>
#include <QSet>

namespace VRO::Scripting::ui {

namespace {

// Longest automatic label in characters, the three dots included.
constexpr int kLabelLimit = 60;

// Looks through the whole widget tree below one top-level window; an editor without an edited
// object is idle and does not count.
bool editsTextInPlace(const QWidget *topLevel)
{
    for (const CanvasTextEditor *editor : topLevel->findChildren<CanvasTextEditor *>())
        if (editor->editedObject())
            return true;
    return false;
}

} // namespace

QString windowLabel(const QWidget *widget)
{
    // Qt keeps "[*]" in the title as the place of its modified mark, so "Plan[*]" becomes "the
    // 'Plan' window". An untitled widget is named by its class instead.
    const QString title = widget->windowTitle().trimmed().remove(QStringLiteral("[*]"));
    if (!title.isEmpty())
        return QStringLiteral("the '%1' window").arg(title);
    return QStringLiteral("a %1 window").arg(QString::fromLatin1(widget->metaObject()->className()));
}

// Returns the first reason a request may not run now, worded to fit after "is busy:", or an empty
// string when nothing is in the way. With a null window, every visible main window counts as
// another one.
QString busyReason(const MainWindow *window)
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return windowLabel(modal) + QStringLiteral(" is open");
    if (QApplication::activePopupWidget())
        return QStringLiteral("a popup or menu is open");
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return QStringLiteral("a mouse drag is in progress");
    // Dialogs that are not modal and further main windows are caught here; hidden ones do not
    // count.
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    for (const QWidget *widget : topLevels)
        if (widget->isVisible() && widget != window
            && (qobject_cast<const QDialog *>(widget) || qobject_cast<const QMainWindow *>(widget)))
            return windowLabel(widget) + QStringLiteral(" is open");
    // Unlike the pass above, this one includes the main window itself, where canvas text is
    // edited.
    for (const QWidget *widget : topLevels)
        if (editsTextInPlace(widget))
            return QStringLiteral("a text object is being edited on the canvas");
    return QString();
}

// Picks the undo step's name: the given summary if it has any text, else the first line of the
// code, else a fixed word when that line is blank.
QString automationLabel(const QString &code, const QString &summary)
{
    const QString given = summary.trimmed();
    if (!given.isEmpty())
        return given;
    QString first = code.section(QLatin1Char('\n'), 0, 0).trimmed();
    // A line of 75 characters keeps its first 57 and gains three dots, which makes 60.
    if (first.size() > kLabelLimit)
        first = first.left(kLabelLimit - 3) + QStringLiteral("...");
    return first.isEmpty() ? QStringLiteral("run_python") : first;
}

// Runs the code and notes, from each commit the document reports meanwhile, which objects were
// created or changed. After a successful run those ids go to reveal, which may be empty. A null
// document is allowed: the code still runs, but nothing is noted.
mcp::McpPythonResult runAutomation(Document *document, const QString &code, const QString &summary,
                                   const std::function<void(const QList<UniqueId> &)> &reveal)
{
    RunOptions options;
    options.label = QStringLiteral("AI: ") + automationLabel(code, summary);
    options.filename = QStringLiteral("<ai>");
    options.echo = true;
    options.returnRepr = true;
    options.useModelSpace = true;
    // A "with doc.transaction()" inside the request must not split it: a
    // later error rolls back everything the request did.
    options.joinUserSteps = true;

    QList<UniqueId> touched;
    QMetaObject::Connection watch;
    if (document)
        watch = QObject::connect(document, &Document::transactionCommitted, document, [document, &touched] {
            // The step just committed is read from the top of the undo stack: with three steps
            // that is index 2.
            const int count = int(document->undoStackNames().size());
            const Transaction *step = count > 0 ? document->undoTransactionAt(count - 1) : nullptr;
            if (!step)
                return;
            for (const Transaction::ObjectCreation &creation : step->creations())
                touched.append(creation.objectId);
            for (const Transaction::AttributeSnapshot &snapshot : step->snapshots())
                touched.append(snapshot.objectId);
        });
    const ScriptResult run = runScript(document, code, options);
    // The lambda refers to the local list, so the connection must end before this function
    // returns. Without a document the connection is empty and this does nothing.
    QObject::disconnect(watch);

    if (run.ok && reveal && !touched.isEmpty()) {
        // An object created and then changed is noted more than once. First-seen order is kept: A,
        // B, A becomes A, B.
        QList<UniqueId> unique;
        QSet<UniqueId> seen;
        for (const UniqueId &id : touched)
            if (!seen.contains(id)) {
                seen.insert(id);
                unique.append(id);
            }
        reveal(unique);
    }
    mcp::McpPythonResult result;
    result.ok = run.ok;
    result.output = run.output;
    result.value = run.valueRepr;
    result.error = run.error;
    return result;
}

// The entry point for the automation server: it refuses while the user is busy, shows a notice,
// runs the request and then turns failed saves into an error. The window is checked again at each
// use, since it can close during the run.
mcp::McpPythonResult runAutomationPython(const QPointer<MainWindow> &window, const QString &code,
                                         const QString &summary)
{
    const QString busy = busyReason(window.data());
    if (!busy.isEmpty()) {
        mcp::McpPythonResult refused;
        refused.error = QStringLiteral("VRO Quillet is busy: %1. Ask the user to close it or finish that edit, "
                                       "then try again. Nothing was run.")
                            .arg(busy);
        return refused;
    }
    // The window is not redrawn while the request runs: it says so first,
    // and how to stop it.
    const QPointer<StatusOverlay> overlay = window ? window->windowChrome().overlay() : nullptr;
    unsigned long long notice = 0;
    if (overlay) {
        notice = overlay->showInformation(QStringLiteral("The AI assistant is running Python. Press Esc to stop it."));
        // repaint() draws at once, while update() would wait for the event loop.
        overlay->repaint();
    }
    // The window may go while the run's nested loops turn.
    AutomationSaves saves;
    // During the run the host's save callbacks hand their failures to AutomationSaves::current();
    // they are read back below through failed().
    mcp::McpPythonResult result =
        runAutomation(window ? window->document() : nullptr, code, summary, [window](const QList<UniqueId> &ids) {
            if (window)
                window->revealObjects(ids);
        });
    if (!saves.failed().isEmpty()) {
        result.ok = false;
        result.error = QStringLiteral("The script ran and its changes are in the drawing, but it was not saved. %1.")
                           .arg(saves.failed().join(QStringLiteral(". ")));
    }
    if (overlay)
        overlay->clear(notice);
    return result;
}

// Asks the Python module for its help text by running a two-line script, and returns either that
// text or a readable message, never an empty failure.
QString automationDocs(const QString &topic)
{
    const QString name = topic.trimmed();
    // What lets the topic stand inside the Python source below.
    static const QRegularExpression dotted(QStringLiteral("^[A-Za-z0-9_.]*$"));
    if (!dotted.match(name).hasMatch())
        return QStringLiteral("Unknown topic. Try docs('index'), docs('ops.rigging') or docs('conventions').");
    // An empty topic and "index" both pass None; "ops.rigging" passes 'ops.rigging', quotes
    // included.
    const QString argument =
        name.isEmpty() || name == QLatin1String("index") ? QStringLiteral("None") : QStringLiteral("'%1'").arg(name);
    RunOptions options;
    options.filename = QStringLiteral("<docs>");
    // Help needs no document. The empty end keeps print() from adding a newline to the text.
    const ScriptResult run =
        runScript(nullptr, QStringLiteral("import vro\nprint(vro._vro_help_text(%1), end='')\n").arg(argument), options);
    if (run.ok)
        return run.output;
    return run.error.isEmpty() ? QStringLiteral("Could not build docs for '%1'.").arg(name) : run.error;
}

} // namespace VRO::Scripting::ui
