#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace VRO {

class Document;

// One object that differs between the open document and the other one.
struct MergeChange
{
    enum Kind { Added, Modified, Removed };
    Kind kind = Added;
    UniqueId id;
    QString typeName;
    QString label;
    // Names of the attributes whose values differ (Modified only).
    QStringList attributes;
    // Whether apply takes it; removals are offered but not chosen at first.
    bool selected = true;
};

struct MergeResult
{
    QList<MergeChange> changes;
    bool isEmpty() const { return changes.isEmpty(); }
};

class MergeEngine
{
public:
    MergeEngine() = delete;
    // Objects of other that active lacks or holds with other values, and
    // objects of active that other lacks; empty when the two match.
    static MergeResult diff(const Document *active, const Document *other);
    // Applies the selected changes in one undo step "Merge from file";
    // returns how many were applied.
    static int apply(Document *active, const Document *other, const MergeResult &result);
};

} // namespace VRO
