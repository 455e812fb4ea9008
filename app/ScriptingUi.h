#pragma once

#include "automation/McpTypes.h"

#include <QList>
#include <QPointer>
#include <QString>

class QMenu;
class QMenuBar;
class QWidget;

#include <functional>

namespace VRO {
class Document;
class MainWindow;
class UniqueId;
} // namespace VRO

namespace VRO::Scripting {

// Wires scripting to the main window once it is built: every host callback
// (each answers as for a gone window once the window is destroyed), the
// script manager's document, the automation server's Python runner and docs,
// the "&Scripts" menu before "&Help" (last without one), the script
// manager's start-up, and its shutdown when the application quits. Does
// nothing for a null window.
void installScriptingUi(MainWindow *window);

namespace ui {

// Puts the menu before the last "&Help" menu of the bar, else at its end.
void insertBeforeHelp(QMenuBar *bar, QMenu *menu);

// "the '<title>' window" (the "[*]" placeholder removed), else "a <class>
// window".
QString windowLabel(const QWidget *widget);
// Why an automation request must wait now (a dialog, popup, drag, other
// window or in-place text edit), or empty when nothing is in the way.
QString busyReason(const MainWindow *window);
// The undo step's label after "AI: ": the summary, else the code's first
// line (cut to 60 characters), else "run_python".
QString automationLabel(const QString &code, const QString &summary);

// Runs a request as one "AI: <label>" step (script blocks join it) and hands
// the objects its steps created or changed, first occurrences in order, to
// `reveal` when it succeeded.
mcp::McpPythonResult runAutomation(Document *document, const QString &code, const QString &summary,
                                   const std::function<void(const QList<UniqueId> &)> &reveal);
// What the automation service calls for run_python and the drawing check.
mcp::McpPythonResult runAutomationPython(const QPointer<MainWindow> &window, const QString &code,
                                         const QString &summary);
// The module's help text for a topic; a topic that is no dotted name never
// reaches Python.
QString automationDocs(const QString &topic);

} // namespace ui

} // namespace VRO::Scripting
