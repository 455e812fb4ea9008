#pragma once

// "--store-roundtrip": a document file saved into a temporary file, loaded
// again and compared with the first load object by object, attribute by
// attribute, exactly. Exit 0 identical, 1 a file could not be read or
// written, 5 a difference.

#include "scene/data/document/UniqueId.h"

#include <QString>

#include <functional>
#include <unordered_map>

namespace VRO {

class Document;
class DocumentObject;

int runHeadlessStoreRoundtrip(const QString &input);

namespace storeroundtrip {

// The first load's objects under their identifiers. The document they
// belong to stays unchanged, and alive, until the comparison is done: its
// objects are compared attribute by attribute, their maps built only for an
// object that differs.
using Snapshot = std::unordered_map<UniqueId, const DocumentObject *>;

Snapshot takeSnapshot(const Document &document);

// Prints the detail lines of the first ten differences through `report` and
// returns how many reloaded objects are missing from `snapshot` or differ.
int countDifferences(const Snapshot &snapshot, const Document &reloaded,
                     const std::function<void(const QString &)> &report);

// The round trip with a step between reload and compare, where a test plants
// the fault the comparison has to find.
int run(const QString &input, const std::function<void(Document &)> &afterReload);

// The template the temporary file is made from, under QDir::tempPath().
QString temporaryTemplate();

} // namespace storeroundtrip

} // namespace VRO
