#pragma once

// "--store-roundtrip": a document file saved into a temporary file, loaded
// again and compared with the first load object by object, attribute by
// attribute, exactly. Exit 0 identical, 1 a file could not be read or
// written, 5 a difference.

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace VRO {

class Document;

int runHeadlessStoreRoundtrip(const QString &input);

namespace storeroundtrip {

// Attribute maps under the objects' identifier texts.
using Snapshot = QHash<QString, QVariantMap>;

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
