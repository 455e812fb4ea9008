/*
 * Keeps the Python callables registered as menu commands in one map, made at the first add and
 * again after a destroy. The id that add returns is the key find and remove take. Whatever drops a
 * record passes it through release first, because giving up a Python reference needs a live
 * interpreter. add and remove emit the manager's changed; removeOwner, clear and destroy emit
 * nothing.
 */
#include "scripting/Commands.h"

#include <QMap>


namespace py = pybind11;

namespace VRO::Scripting::commands {

namespace {

// A plain pointer: the interpreter's clean-up at process exit empties it,
// whichever static goes first.
QMap<QString, Record> *g_commands = nullptr;

QMap<QString, Record> &commandMap()
{
    if (!g_commands)
        g_commands = new QMap<QString, Record>;
    return *g_commands;
}

// A callable outlives no interpreter: once it is finalised the reference is
// let go of without touching Python.
void release(Record &record)
{
    if (Py_IsInitialized())
        record.fn = py::object();
    else
        record.fn.release();
}

} // namespace

QString add(const QString &label, py::object fn)
{
    ScriptManager &manager = ScriptManager::instance();
    const QString owner = manager.loadingPlugin.isEmpty() ? QStringLiteral("session") : manager.loadingPlugin;
    const QString id = owner + QLatin1Char('.') + ScriptManager::pythonIdentifier(label);
    // operator[] makes an empty record for a new id and returns the stored one for a known id, so
    // the fields below overwrite it in place.
    Record &record = commandMap()[id];
    record.label = label;
    record.owner = owner;
    record.fn = std::move(fn);
    emit manager.changed();
    return id;
}

bool remove(const QString &id)
{
    if (!g_commands)
        return false;
    const auto it = g_commands->find(id);
    if (it == g_commands->end())
        return false;
    release(*it);
    g_commands->erase(it);
    emit ScriptManager::instance().changed();
    return true;
}

std::optional<Record> find(const QString &id)
{
    if (!g_commands)
        return std::nullopt;
    const auto it = g_commands->constFind(id);
    if (it == g_commands->cend())
        return std::nullopt;
    return *it;
}

QList<ScriptManager::Command> all()
{
    QList<ScriptManager::Command> result;
    if (g_commands)
        for (auto it = g_commands->cbegin(); it != g_commands->cend(); ++it)
            result.append({it.key(), it->label, it->owner});
    return result;
}

void removeOwner(const QString &owner)
{
    if (!g_commands)
        return;
    for (auto it = g_commands->begin(); it != g_commands->end();) {
        if (it->owner == owner) {
            release(*it);
            // erase returns the entry after the removed one; stepping again here would skip a
            // neighbour.
            it = g_commands->erase(it);
        } else {
            ++it;
        }
    }
}

void clear()
{
    if (!g_commands)
        return;
    for (Record &record : *g_commands)
        release(record);
    g_commands->clear();
}

void destroy()
{
    clear();
    delete g_commands;
    g_commands = nullptr;
}

} // namespace VRO::Scripting::commands
