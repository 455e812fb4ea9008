#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace VRO {

class Document;
class DocumentObject;

// DMX patching keeps no state: every function reads (and the writing ones
// write) the fixtures' "universe", "address", "footprint", "channel",
// "unitNumber", "purpose" and "position" attributes by name. An attribute of
// another kind than expected counts as missing.

// The patch of one fixture. `valid` only says that the fixture has integer
// "universe" and "address" attributes; either may still be 0 (unpatched).
struct DmxPatchInfo
{
    int universe = 0;
    int address = 0;
    int footprint = 1;
    bool valid = false;
};

// The problems found for one fixture: one message line per problem.
struct DmxCollision
{
    bool overlap = false;
    bool overflow = false;
    QString message;
};

// How dmxSortFixtures orders; values outside the range order like PositionX.
enum class DmxSortKey : int {
    PositionX = 0,
    PositionY = 1,
    PositionZ = 2,
    RigPosition = 3,
    Purpose = 4,
    Line = 5,
    Serpentine = 6,
    LoopBack = 7,
    Circle = 8,
    Spiral = 9,
};

// Where one fixture would be patched; universe 0 means it is left alone.
struct DmxSlot
{
    int universe = 0;
    int address = 0;
};

// --- reading

// Missing or non-positive footprints count as one channel.
DmxPatchInfo dmxPatchInfo(const DocumentObject *object);
// The "Label" of the object that "position" links to, or empty.
QString dmxFixtureRigPosition(const DocumentObject *object);
QString dmxFixturePurpose(const DocumentObject *object);
// World x, y, z of a scene object; 0, 0, 0 for anything else.
QList<double> dmxFixtureWorldXYZ(const DocumentObject *object);

// Fixtures whose range overlaps another's in the same universe or runs past
// channel 512; fixtures without a problem have no entry. n log n.
QHash<const DocumentObject *, DmxCollision> computeDmxCollisions(const QList<DocumentObject *> &fixtures);

// --- ordering

// Reorders `fixtures` in place. The plan is mirrored (x negated) and then
// turned by `quarterTurns` (only its two low bits count) before ordering.
void dmxSortFixtures(QList<DocumentObject *> &fixtures, DmxSortKey key, bool reverse = false,
                     int quarterTurns = 0, bool mirror = false);

// --- numbering and patching

// One slot per element, in order, packing fixtures from the start universe
// and address without splitting any across universes. Reads only.
QList<DmxSlot> dmxComputePatchSlots(const QList<DocumentObject *> &fixtures, int startUniverse, int startAddress);

// The writing operations join a transaction the caller holds, or make one
// undo step of their own; they open nothing when there is nothing to write.
bool dmxPatchSequentially(Document *document, const QList<DocumentObject *> &fixtures, int startUniverse,
                          int startAddress);
bool dmxRenumberUnits(Document *document, const QList<DocumentObject *> &fixtures, int start);
bool dmxNumberChannels(Document *document, const QList<DocumentObject *> &fixtures, int start);

} // namespace VRO
