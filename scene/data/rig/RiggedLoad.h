#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace VRO {

class DocumentObject;
class RigMemberObject;
class SceneObject;

// What a rig member carries, derived from what hangs on it now; never stored,
// so it cannot go stale across edits, undo or files.
struct RiggedLoad
{
    // The objects hanging on the member (hoists it hangs from are not loads),
    // each once.
    std::vector<SceneObject *> hung;
    // The member's self weight plus each hung object's weight, in kg.
    double totalWeight = 0.0;
};

RiggedLoad riggedLoadOf(const RigMemberObject *member);

// The hung objects' names (label, else type), sorted without regard to case.
QStringList hungObjectNames(const RiggedLoad &load);

// The load fields of a member's equipment half ("totalWeight",
// "hungObjects") follow what hangs on the member, so every reader takes them
// from here and never from their stored attributes, which files keep as they
// are. The member whose field `key` of `host` is such a field, else null.
const RigMemberObject *loadFieldMember(const DocumentObject *host, const QString &key);

struct LoadField
{
    const RigMemberObject *member = nullptr;
    RiggedLoad load;
    // The total weight, or empty for the list of hung objects.
    std::optional<double> number;
    // The field as field readers show it: the weight as any number field
    // reads, the hung objects' names joined by ", " (empty when none).
    QString text;
};

// The derived value of the field, or nothing where loadFieldMember() is null.
std::optional<LoadField> loadField(const DocumentObject *host, const QString &key);

} // namespace VRO
