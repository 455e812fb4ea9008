/*
 * Tracks the automation request that is running and saves a drawing for it without dialogs.
 */
#include "app/AutomationSaves.h"

#include "app/DocumentFlow.h"
#include "app/MainWindow.h"
#include "storage/DocumentStore.h"

#include <QObject>

namespace VRO::Scripting::ui {

namespace {
// Requests are answered on the GUI thread, one at a time.
AutomationSaves *g_current = nullptr;
} // namespace

AutomationSaves::AutomationSaves()
    : previous(g_current)
{
    // The request before this one is put back by the destructor, so nested objects must end in
    // reverse order, as they do on the stack.
    g_current = this;
}

AutomationSaves::~AutomationSaves()
{
    g_current = previous;
}

AutomationSaves *AutomationSaves::current()
{
    return g_current;
}

bool saveWithoutDialogs(MainWindow &window, QString *error)
{
    const DocumentStore *store = window.sessions().activeStore();
    if (!store || !store->isOpen()) {
        // Checked here because save() is only meant for a drawing that already has a file.
        if (error)
            *error = QObject::tr("the drawing has no file yet; save it under a name with doc.save_as(path)");
        return false;
    }
    return window.documentFlow()->save(error);
}

} // namespace VRO::Scripting::ui
