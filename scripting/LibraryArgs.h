#pragma once

// Library items as script arguments: a search hit dict, a (source, id) pair
// or an item name, resolved through the host's library callbacks only.
#include "scripting/Python.h"

#include <QString>
#include <QStringList>

#include <utility>

namespace VRO {
class Document;
class DocumentObject;
} // namespace VRO

namespace VRO::Scripting {

// One library search hit, as the host hands it over.
struct LibraryHit
{
    QString id;
    QString source;
    QString name;
    QString type;
    QString folder;
    QStringList tags;
};

// What an interactive library pick gave; a truss pick carries its profile.
struct LibraryPick
{
    LibraryHit hit;
    QString profileJson; // compact JSON; empty unless a truss was picked
};

namespace bridge {

// (source id, item id) of the item the value names; `typeHint` filters the
// search when the value is a name. Never touches a document.
VRO_PY_EXPORT std::pair<QString, QString> libraryRowArg(pybind11::handle value, const QString &typeHint);
// The document object the value names, the library item imported through the
// host first when the value is no object or object id. Never null.
VRO_PY_EXPORT DocumentObject *libraryContentArg(Document *document, pybind11::handle value, const QString &typeHint);

} // namespace bridge

} // namespace VRO::Scripting
