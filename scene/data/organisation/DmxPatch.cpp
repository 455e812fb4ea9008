/*
 * Orders, patches and numbers lighting fixtures for DMX and reports patches that collide.
 * Attributes are looked up by name through typed helpers that give null for a missing or
 * differently typed one, so fixtures lacking what an operation needs are passed over. Sorting
 * copies positions or names into records, orders the records and writes the fixture pointers back
 * into the caller's list. The order of that list then decides patching and numbering, so a caller
 * sorts first and writes afterwards. The writing functions work out their targets before they open
 * a transaction, so a run with nothing to write opens none.
 */
#include "scene/data/organisation/DmxPatch.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"

#include <glm/vec3.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <vector>

namespace VRO {

namespace {

// Channels are counted from 1, so this is both the number of channels in a universe and its last
// valid address.
constexpr int kUniverseSize = 512;

// Keys as literals: looking them up allocates nothing, which matters over
// thousands of fixtures.
const QString kUniverse = QStringLiteral("universe");
const QString kAddress = QStringLiteral("address");
const QString kFootprint = QStringLiteral("footprint");
const QString kPosition = QStringLiteral("position");
const QString kPurpose = QStringLiteral("purpose");
const QString kUnitNumber = QStringLiteral("unitNumber");
const QString kChannel = QStringLiteral("channel");
const QString kFixtureId = QStringLiteral("fixtureId");

// The dynamic_cast turns an attribute of another kind into null, so callers need one null check
// for a null object, a missing attribute and a wrong type.
template <typename T>
T *typedAttr(const DocumentObject *object, const QString &name)
{
    if (!object)
        return nullptr;
    return dynamic_cast<T *>(object->attributeByName(name));
}

AttributeInt *intAttr(const DocumentObject *object, const QString &name)
{
    return typedAttr<AttributeInt>(object, name);
}

AttributeString *textAttr(const DocumentObject *object, const QString &name)
{
    return typedAttr<AttributeString>(object, name);
}

// Missing, zero and negative footprints become 1, so a range never ends before its start address
// and the patch cursor moves forward with each placed fixture.
int footprintOf(const DocumentObject *object)
{
    const AttributeInt *footprint = intAttr(object, kFootprint);
    return footprint && footprint->value() >= 1 ? footprint->value() : 1;
}

// An object that is not a SceneObject sits at the origin, so such objects tie with one another in
// the position sorts.
glm::dvec3 worldPosition(const DocumentObject *object)
{
    if (const auto *scene = qobject_cast<const SceneObject *>(object))
        return scene->worldTransform().location;
    return glm::dvec3(0.0);
}

// --- collisions

struct Row
{
    const DocumentObject *fixture = nullptr;
    int universe = 0;
    int address = 0;
    // With the inclusive end below, address 510 and footprint 4 cover 510 to 513.
    int footprint = 0;
    // 64-bit: addresses are not bounded, so address + footprint may not fit an int.
    qint64 end() const { return qint64(address) + footprint - 1; }
};

// The newline goes in front of each line but the first, so a message has no trailing newline and
// one problem stays one line.
void appendLine(DmxCollision &entry, const QString &line)
{
    if (!entry.message.isEmpty())
        entry.message += QLatin1Char('\n');
    entry.message += line;
}

// Several fixtures of one type share a label; the number a designer knows
// the fixture by tells them apart.
QString describedName(const DocumentObject *fixture, bool labelShared)
{
    // A shared label is extended by the first usable number: a channel above 0, then a non-blank
    // fixture ID, then a non-blank unit number. With none of these the bare name is returned, even
    // though it is ambiguous.
    const QString name = fixture->label().isEmpty() ? QStringLiteral("(unnamed fixture)") : fixture->label();
    if (!labelShared)
        return name;
    if (const AttributeInt *channel = intAttr(fixture, kChannel); channel && channel->value() > 0)
        return QStringLiteral("%1, channel %2").arg(name, QString::number(channel->value()));
    if (const AttributeString *id = textAttr(fixture, kFixtureId); id && !id->value().trimmed().isEmpty())
        return QStringLiteral("%1, ID %2").arg(name, id->value().trimmed());
    if (const AttributeString *unit = textAttr(fixture, kUnitNumber); unit && !unit->value().trimmed().isEmpty())
        return QStringLiteral("%1, unit %2").arg(name, unit->value().trimmed());
    return name;
}

// One pass substitutes all numbers, so a label holding "%2" stays as it is.
QString overlapLine(const Row &described, bool labelShared)
{
    return QStringLiteral("Overlaps %1 (universe %2, addresses %3\u2013%4)")
        .arg(describedName(described.fixture, labelShared), QString::number(described.universe),
             QString::number(described.address), QString::number(described.end()));
}

// --- ordering

struct Keyed
{
    // x and y are plan coordinates after mirroring and turning, z is the untouched world height,
    // and name is filled only for the two sorts by text.
    DocumentObject *fixture = nullptr;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    QString name;
};

struct RouteKeyed
{
    // u and v are plan coordinates; routeKey is the single number the final sort compares,
    // computed from them by the chosen route.
    DocumentObject *fixture = nullptr;
    double u = 0.0;
    double v = 0.0;
    double routeKey = 0.0;
};

// Mirror first, then the quarter turns, as the panel's controls compose.
void planCoordinates(const glm::dvec3 &world, int quarterTurns, bool mirror, double &outX, double &outY)
{
    // World (3, 1) mirrored is (-3, 1), and one quarter turn then gives (-1, -3). Turning before
    // mirroring would give (1, 3), so the order matters.
    const double x = mirror ? -world.x : world.x;
    const double y = world.y;
    // The mask also handles negative turns: -1 & 3 is 3, so one turn back equals three turns
    // forward.
    switch (quarterTurns & 3) {
    case 0:
        outX = x;
        outY = y;
        break;
    case 1:
        outX = -y;
        outY = x;
        break;
    case 2:
        outX = -x;
        outY = -y;
        break;
    default:
        outX = y;
        outY = -x;
        break;
    }
}

// Cuts the plan into bands along v, sorts each band by u and hands out consecutive route keys.
// With serpentine set, each second occupied band runs backwards.
void assignRowRouteKeys(QList<RouteKeyed> &routeRecords, bool serpentine)
{
    // The front() call below needs at least one record.
    if (routeRecords.isEmpty())
        return;
    double vmin = routeRecords.front().v;
    double vmax = vmin;
    for (const RouteKeyed &r : std::as_const(routeRecords)) {
        vmin = std::min(vmin, r.v);
        vmax = std::max(vmax, r.v);
    }

    const qsizetype n = routeRecords.size();
    std::vector<int> rowOf(size_t(n), 0);
    // Fixtures at practically the same v all stay in row 0.
    if (vmax - vmin >= 1e-9) {
        // A row is a tenth of the spread, but at least 1.0 high. A spread of 25 gives rows of 2.5,
        // so a fixture 6 above the lowest falls in row 2; a spread of 4 gives rows of 1.0.
        double h = 0.1 * (vmax - vmin);
        if (!(h > 1.0))
            h = 1.0;
        for (qsizetype i = 0; i < n; ++i)
            rowOf[size_t(i)] = int(std::floor((routeRecords[i].v - vmin) / h));
    }

    // Rows ascending, then u ascending; the index only makes the order definite.
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < int(n); ++i)
        order[size_t(i)] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (rowOf[size_t(a)] != rowOf[size_t(b)])
            return rowOf[size_t(a)] < rowOf[size_t(b)];
        if (routeRecords[a].u != routeRecords[b].u)
            return routeRecords[a].u < routeRecords[b].u;
        return a < b;
    });

    // The counter runs on across rows, so the keys are unique and a reversed sort is the exact
    // opposite of the forward one.
    double next = 0.0;
    // Counts occupied rows, not row numbers, so that gaps do not upset the alternation: with rows
    // 0, 3 and 4 in use, only row 3 is reversed.
    int ordinal = 0;
    for (size_t begin = 0; begin < order.size(); ++ordinal) {
        size_t end = begin;
        while (end < order.size() && rowOf[size_t(order[end])] == rowOf[size_t(order[begin])])
            ++end;
        if (serpentine && (ordinal & 1))
            std::reverse(order.begin() + qsizetype(begin), order.begin() + qsizetype(end));
        for (size_t k = begin; k < end; ++k)
            routeRecords[order[k]].routeKey = next++;
        begin = end;
    }
}

// Keys fixtures by their angle around the average position. The spiral form puts the ring number
// in front of the angle, so inner rings come before outer ones.
void assignCircleRouteKeys(QList<RouteKeyed> &records, bool spiral)
{
    if (records.isEmpty())
        return;
    double cu = 0.0;
    double cv = 0.0;
    for (const RouteKeyed &r : std::as_const(records)) {
        cu += r.u;
        cv += r.v;
    }
    cu /= double(records.size());
    cv /= double(records.size());

    // atan2 runs from -pi to pi, so the circle starts at the negative u side of the centre and
    // goes through negative v first. A fixture exactly on the centre gets 0.
    if (!spiral) {
        for (RouteKeyed &r : records)
            r.routeKey = std::atan2(r.v - cv, r.u - cu);
        return;
    }

    double maxRadius = 0.0;
    for (const RouteKeyed &r : std::as_const(records))
        maxRadius = std::max(maxRadius, std::hypot(r.u - cu, r.v - cv));
    // Rings are a fifth of the largest radius, but at least 1.0 wide. A largest radius of 10 gives
    // a width of 2, so radius 5 lies in ring 2 and the outermost fixture in ring 5.
    double ringWidth = 1.0;
    if (maxRadius >= 1e-9) {
        ringWidth = 0.2 * maxRadius;
        if (!(ringWidth > 1.0))
            ringWidth = 1.0;
    }
    constexpr double twoPi = 2.0 * std::numbers::pi;
    for (RouteKeyed &r : records) {
        const double radius = std::hypot(r.u - cu, r.v - cv);
        const double ring = std::trunc(radius / ringWidth);
        double angle = std::atan2(r.v - cv, r.u - cu);
        // Negative angles move up by a full turn, so that a key stays within the span of its own
        // ring and does not drop into the one before.
        if (angle < 0.0)
            angle += twoPi;
        // Ring 2 at a quarter turn gives 4 pi + pi/2, which is past ring 1 and before ring 3.
        r.routeKey = ring * twoPi + angle;
    }
}

void sortByRoute(QList<DocumentObject *> &fixtures, DmxSortKey key, bool reverse, int quarterTurns, bool mirror)
{
    QList<RouteKeyed> records;
    records.reserve(fixtures.size());
    for (DocumentObject *fixture : std::as_const(fixtures)) {
        RouteKeyed r;
        r.fixture = fixture;
        planCoordinates(worldPosition(fixture), quarterTurns, mirror, r.u, r.v);
        records.append(r);
    }

    switch (key) {
    case DmxSortKey::Serpentine:
        assignRowRouteKeys(records, true);
        break;
    case DmxSortKey::LoopBack:
        assignRowRouteKeys(records, false);
        break;
    case DmxSortKey::Circle:
        assignCircleRouteKeys(records, false);
        break;
    case DmxSortKey::Spiral:
        assignCircleRouteKeys(records, true);
        break;
    default: // Line
        for (RouteKeyed &r : records)
            r.routeKey = r.u;
        break;
    }

    // Reversing swaps the comparison instead of flipping the finished list, so fixtures with equal
    // keys keep their incoming order in both directions.
    std::stable_sort(records.begin(), records.end(), [reverse](const RouteKeyed &a, const RouteKeyed &b) {
        return reverse ? a.routeKey > b.routeKey : a.routeKey < b.routeKey;
    });
    for (qsizetype i = 0; i < records.size(); ++i)
        fixtures[i] = records[i].fixture;
}

// Sorts by one coordinate or by a name, with the remaining plan coordinates breaking ties. Like
// sortByRoute it only permutes the list: no fixture is added or dropped.
void sortByValue(QList<DocumentObject *> &fixtures, DmxSortKey key, bool reverse, int quarterTurns, bool mirror)
{
    const bool byName = key == DmxSortKey::RigPosition || key == DmxSortKey::Purpose;
    QList<Keyed> records;
    records.reserve(fixtures.size());
    for (DocumentObject *fixture : std::as_const(fixtures)) {
        Keyed r;
        r.fixture = fixture;
        const glm::dvec3 world = worldPosition(fixture);
        planCoordinates(world, quarterTurns, mirror, r.x, r.y);
        // Turning and mirroring act on the plan only, so height comes straight from the world
        // position.
        r.z = world.z;
        // Lower-cased once here so that comparisons never touch the document.
        if (key == DmxSortKey::RigPosition)
            r.name = dmxFixtureRigPosition(fixture).toLower();
        else if (key == DmxSortKey::Purpose)
            r.name = dmxFixturePurpose(fixture).toLower();
        records.append(std::move(r));
    }

    if (byName) {
        std::stable_sort(records.begin(), records.end(), [reverse](const Keyed &a, const Keyed &b) {
            if (a.name.isEmpty() != b.name.isEmpty())
                return !a.name.isEmpty(); // nameless fixtures last, in both directions
            // Fixtures with the same name run by ascending x and then y, even when the names
            // themselves are reversed.
            if (a.name == b.name) {
                if (a.x != b.x)
                    return a.x < b.x;
                return a.y < b.y;
            }
            return reverse ? b.name < a.name : a.name < b.name;
        });
    } else {
        // The default branch serves PositionX and also key values outside the enum.
        const auto value = [key](const Keyed &r) {
            switch (key) {
            case DmxSortKey::PositionY:
                return r.y;
            case DmxSortKey::PositionZ:
                return r.z;
            default:
                return r.x;
            }
        };
        std::stable_sort(records.begin(), records.end(), [reverse, &value](const Keyed &a, const Keyed &b) {
            const double ca = value(a);
            const double cb = value(b);
            if (ca != cb)
                return reverse ? ca > cb : ca < cb;
            // Ties are broken in ascending order whatever the direction; reverse applies to the
            // chosen coordinate alone.
            if (a.x != b.x)
                return a.x < b.x;
            if (a.y != b.y)
                return a.y < b.y;
            return a.z < b.z;
        });
    }
    for (qsizetype i = 0; i < records.size(); ++i)
        fixtures[i] = records[i].fixture;
}

// --- writing

// Joins the caller's transaction, or opens one and commits it on scope exit.
class TransactionScope
{
public:
    // Dereferences the document at once, so callers check for null first. Ownership is settled
    // before the open call, because afterwards a transaction would be active in either case.
    TransactionScope(Document *document, const QString &label)
        : m_document(document), m_owned(!document->hasActiveTransaction())
    {
        if (m_owned)
            m_document->openTransaction(label);
    }
    ~TransactionScope()
    {
        // A joined transaction is left open for the caller who began it. One opened here is
        // committed on any way out of the scope, an exception included.
        if (m_owned)
            m_document->commitTransaction();
    }
    // A copy would commit the same transaction a second time.
    TransactionScope(const TransactionScope &) = delete;
    TransactionScope &operator=(const TransactionScope &) = delete;

private:
    Document *m_document;
    bool m_owned;
};

} // namespace

DmxPatchInfo dmxPatchInfo(const DocumentObject *object)
{
    const AttributeInt *universe = intAttr(object, kUniverse);
    const AttributeInt *address = intAttr(object, kAddress);
    if (!universe || !address)
        return DmxPatchInfo();
    DmxPatchInfo info;
    info.universe = universe->value();
    info.address = address->value();
    info.footprint = footprintOf(object);
    info.valid = true;
    return info;
}

QString dmxFixtureRigPosition(const DocumentObject *object)
{
    const auto *position = typedAttr<AttributeLink>(object, kPosition);
    if (!position || !position->linkedObject())
        return QString();
    return position->linkedObject()->label();
}

QString dmxFixturePurpose(const DocumentObject *object)
{
    const AttributeString *purpose = textAttr(object, kPurpose);
    return purpose ? purpose->value() : QString();
}

QList<double> dmxFixtureWorldXYZ(const DocumentObject *object)
{
    const glm::dvec3 p = worldPosition(object);
    return {p.x, p.y, p.z};
}

// Drops unpatched fixtures, notes overflows, then sorts the rest and sweeps each universe once. A
// row is compared only with the range reaching furthest so far, which is enough to flag each
// fixture that overlaps, though not to list each pair. With A on 1–100, B on 10–20 and C on 15–30,
// B and C are both reported against A, not against each other.
QHash<const DocumentObject *, DmxCollision> computeDmxCollisions(const QList<DocumentObject *> &fixtures)
{
    QHash<const DocumentObject *, DmxCollision> result;
    std::vector<Row> rows;
    rows.reserve(size_t(fixtures.size()));
    for (const DocumentObject *fixture : fixtures) {
        const AttributeInt *universe = intAttr(fixture, kUniverse);
        const AttributeInt *address = intAttr(fixture, kAddress);
        if (!universe || !address)
            continue;
        if (universe->value() < 1 || address->value() < 1)
            continue; // unpatched: nothing to report, whatever its footprint
        Row row{fixture, universe->value(), address->value(), footprintOf(fixture)};
        // Address 509 with footprint 4 ends on 512 and fits; address 510 ends on 513 and is
        // reported.
        if (row.end() > kUniverseSize) {
            DmxCollision &entry = result[fixture];
            entry.overflow = true;
            appendLine(entry, QStringLiteral("Footprint %1 runs past channel 512 (addresses %2\u2013%3)")
                                  .arg(QString::number(row.footprint), QString::number(row.address),
                                       QString::number(row.end())));
        }
        // An overflowing fixture still takes part in the overlap sweep, so it can carry both
        // flags.
        rows.push_back(row);
    }
    QHash<QString, int> labelCount;
    // Only patched fixtures are counted, so a label shared with an unpatched one alone gets no
    // extra number.
    for (const Row &row : rows)
        ++labelCount[row.fixture->label()];
    const auto shared = [&labelCount](const Row &row) { return labelCount.value(row.fixture->label()) > 1; };

    // One sort groups the universes and orders each by address; universes
    // never interact, so each run is swept on its own.
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        if (a.universe != b.universe)
            return a.universe < b.universe;
        if (a.address != b.address)
            return a.address < b.address;
        // The id settles equal addresses, so the messages do not depend on the order of the
        // caller's list.
        return a.fixture->id() < b.fixture->id();
    });

    for (size_t begin = 0; begin < rows.size();) {
        size_t end = begin;
        while (end < rows.size() && rows[end].universe == rows[begin].universe)
            ++end;
        // Points into rows, which is not resized from here on. It starts empty for each universe,
        // so ranges in different universes are never compared.
        const Row *holder = nullptr;
        qint64 furthest = 0;
        for (size_t i = begin; i < end; ++i) {
            const Row &row = rows[i];
            // Ends are inclusive: with furthest at 10, a row starting at 10 overlaps and one
            // starting at 11 does not.
            if (holder && row.address <= furthest) {
                DmxCollision &rowEntry = result[row.fixture];
                rowEntry.overlap = true;
                appendLine(rowEntry, overlapLine(*holder, shared(*holder)));
                // This lookup may insert and so move the hash's entries, which is why rowEntry is
                // finished with before it.
                DmxCollision &holderEntry = result[holder->fixture];
                holderEntry.overlap = true;
                appendLine(holderEntry, overlapLine(row, shared(row)));
            }
            if (row.end() > furthest) {
                holder = &row;
                furthest = row.end();
            }
        }
        begin = end;
    }
    return result;
}

// The range test relies on the route keys Line to Spiral being consecutive in the enum. A new
// route key has to lie between them to reach sortByRoute.
void dmxSortFixtures(QList<DocumentObject *> &fixtures, DmxSortKey key, bool reverse, int quarterTurns, bool mirror)
{
    const int k = int(key);
    if (k >= int(DmxSortKey::Line) && k <= int(DmxSortKey::Spiral))
        sortByRoute(fixtures, key, reverse, quarterTurns, mirror);
    else
        sortByValue(fixtures, key, reverse, quarterTurns, mirror);
}

// Returns a slot for each element, skipped ones included, so index i of the result belongs to
// fixture i. A fixture without both attributes keeps universe 0 and uses up no addresses.
QList<DmxSlot> dmxComputePatchSlots(const QList<DocumentObject *> &fixtures, int startUniverse, int startAddress)
{
    QList<DmxSlot> patchSlots;
    patchSlots.reserve(fixtures.size());
    // 64-bit cursor: footprints are not bounded, and the universe after the
    // largest int must not wrap to a negative one.
    qint64 universe = std::max(startUniverse, 1);
    // Out-of-range starts are pulled in: address 600 becomes 512 and address 0 becomes 1.
    qint64 address = std::clamp(startAddress, 1, kUniverseSize);
    bool exhausted = false;
    for (const DocumentObject *fixture : fixtures) {
        DmxSlot slot;
        if (!exhausted && intAttr(fixture, kUniverse) && intAttr(fixture, kAddress)) {
            const int footprint = footprintOf(fixture);
            // Footprint 4 at 509 gives 513 and stays; at 510 it gives 514 and moves to address 1
            // of the next universe. A footprint above 512 cannot fit anywhere, so at address 1 it
            // is placed as it is instead of moving on for ever.
            if (address > 1 && address + footprint > kUniverseSize + 1) {
                ++universe;
                address = 1;
            }
            // Past the last universe the rest stay as they are, in order,
            // rather than wrapping or filling gaps out of order.
            exhausted = universe > INT_MAX;
            if (!exhausted) {
                slot.universe = int(universe);
                slot.address = int(address);
                address += footprint;
            }
        }
        patchSlots.append(slot);
    }
    return patchSlots;
}

bool dmxPatchSequentially(Document *document, const QList<DocumentObject *> &fixtures, int startUniverse,
                          int startAddress)
{
    if (!document)
        return false;
    const QList<DmxSlot> patchSlots = dmxComputePatchSlots(fixtures, startUniverse, startAddress);
    const bool any = std::any_of(patchSlots.begin(), patchSlots.end(), [](const DmxSlot &s) { return s.universe > 0; });
    if (!any)
        return false;

    TransactionScope transaction(document, QStringLiteral("Patch Fixtures"));
    for (qsizetype i = 0; i < fixtures.size(); ++i) {
        const DmxSlot &target = patchSlots[i];
        if (target.universe <= 0)
            continue;
        // Both lookups are non-null here, because a slot gets a universe above 0 only when the
        // fixture has both attributes.
        intAttr(fixtures[i], kUniverse)->setValue(target.universe);
        intAttr(fixtures[i], kAddress)->setValue(target.address);
    }
    return true;
}

// Collects the attributes first and writes them afterwards. Fixtures without a unit number use up
// no number: from 5, three fixtures with the middle one lacking it become "5" and "6".
bool dmxRenumberUnits(Document *document, const QList<DocumentObject *> &fixtures, int start)
{
    if (!document)
        return false;
    std::vector<AttributeString *> targets;
    targets.reserve(size_t(fixtures.size()));
    for (const DocumentObject *fixture : fixtures) {
        if (AttributeString *unit = textAttr(fixture, kUnitNumber))
            targets.push_back(unit);
    }
    if (targets.empty())
        return false;

    TransactionScope transaction(document, QStringLiteral("Renumber Units"));
    qint64 number = start; // text has no upper bound; counting past INT_MAX must not wrap
    for (AttributeString *unit : targets)
        unit->setValue(QString::number(number++));
    return true;
}

// Works like dmxRenumberUnits, but channels are integers, so the count has an upper end. Fixtures
// beyond it keep their old channel, and the result is still true.
bool dmxNumberChannels(Document *document, const QList<DocumentObject *> &fixtures, int start)
{
    if (!document)
        return false;
    std::vector<AttributeInt *> targets;
    targets.reserve(size_t(fixtures.size()));
    for (const DocumentObject *fixture : fixtures) {
        if (AttributeInt *channel = intAttr(fixture, kChannel))
            targets.push_back(channel);
    }
    if (targets.empty())
        return false;

    TransactionScope transaction(document, QStringLiteral("Number Channels"));
    qint64 number = start;
    for (AttributeInt *channel : targets) {
        // Numbers past the largest int are not written rather than wrapped.
        if (number > INT_MAX)
            break;
        channel->setValue(int(number++));
    }
    return true;
}

} // namespace VRO
