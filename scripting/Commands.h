#pragma once

// The process-wide registry of Scripts-menu commands: id → label, owner and
// the Python callable. GUI thread only.
#include "scripting/Python.h"
#include "scripting/ScriptManager.h"

#include <QList>
#include <QString>

#include <optional>

namespace VRO::Scripting::commands {

struct __attribute__((visibility("hidden"))) Record
{
    QString label; // menu text and undo step name
    QString owner; // the plug-in id, or "session"
    pybind11::object fn;
};

// The id is the owner (the plug-in being loaded, else "session"), a "." and
// the label made an identifier; the same label under the same owner replaces
// the earlier record. Emits the manager's changed.
QString add(const QString &label, pybind11::object fn);
// True (and changed emitted) when a record with that id was removed.
bool remove(const QString &id);

// A copy of the record, with a reference of its own to the callable.
std::optional<Record> find(const QString &id);
// Every command in id order; empty while the registry does not exist.
QList<ScriptManager::Command> all();
void removeOwner(const QString &owner);
void clear();
// As clear, and the registry itself goes; the next use makes it again.
void destroy();

} // namespace VRO::Scripting::commands
