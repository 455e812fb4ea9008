/*
 * Runs the DMX patching, numbering, collision and sorting functions on a small document built in
 * memory, and checks each result against values worked out by hand. The steps build on one
 * another: the patch left by the redo feeds the collision checks, and the channel numbers and plan
 * positions set midway are used further on, so moving a step changes what later ones see. Direct
 * attribute writes prepare a state, and undo is expected to take back just the latest patch or
 * numbering operation.
 */
#include "devtools/DmxPatchSelfTest.h"

#include "devtools/CheckReport.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/DmxPatch.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/LightingDevice.h"

#include <cstdio>
#include <memory>

namespace VRO::devtools {

namespace {

// Attribute access by name, silent when the attribute is missing, so a
// fixture without it fails its checks instead of stopping the test. These
// writes make no undo entry.
int intOf(const DocumentObject *object, const char *name)
{
    const auto *a = dynamic_cast<const AttributeInt *>(object->attributeByName(QString::fromLatin1(name)));
    return a ? a->value() : 0;
}

QString textOf(const DocumentObject *object, const char *name)
{
    const auto *a = dynamic_cast<const AttributeString *>(object->attributeByName(QString::fromLatin1(name)));
    return a ? a->value() : QString();
}

void setInt(DocumentObject *object, const char *name, int value)
{
    if (auto *a = dynamic_cast<AttributeInt *>(object->attributeByName(QString::fromLatin1(name))))
        a->setValue(value);
}

void setText(DocumentObject *object, const char *name, const QString &value)
{
    if (auto *a = dynamic_cast<AttributeString *>(object->attributeByName(QString::fromLatin1(name))))
        a->setValue(value);
}

void setPlan(DocumentObject *object, double x, double y)
{
    if (auto *a = dynamic_cast<AttributeVector *>(object->attributeByName(QStringLiteral("Location"))))
        a->setValue(glm::dvec3(x, y, 0.0));
}

// Compares only universe and address, so at(a, 1, 500) holds when the fixture starts at channel
// 500 of universe 1. The valid flag is not looked at.
bool at(const DocumentObject *object, int universe, int address)
{
    const DmxPatchInfo info = dmxPatchInfo(object);
    return info.universe == universe && info.address == address;
}

// Readable patch data alone is not enough: a new fixture has it with universe and address 0, and
// counts as unpatched.
bool patched(const DocumentObject *object)
{
    const DmxPatchInfo info = dmxPatchInfo(object);
    return info.valid && info.universe >= 1 && info.address >= 1;
}

using Fixtures = QList<DocumentObject *>;

// Takes the list by value, so the in-place sort leaves the caller's order as it was and each check
// can start from the same list.
Fixtures sorted(Fixtures list, DmxSortKey key, bool descending)
{
    dmxSortFixtures(list, key, descending, 0, false);
    return list;
}

DmxCollision collisionOf(const QHash<const DocumentObject *, DmxCollision> &map, const DocumentObject *object)
{
    // A fixture without an entry in the map reads as a default-constructed DmxCollision.
    return map.value(object);
}

} // namespace

int runDmxPatchTest()
{
    auto document = std::make_unique<Document>(nullptr);
    const ObjectType *type = ensureEquipmentObjectType(document.get(), QStringLiteral("Lighting Device"));
    // The one early exit: without the seed type the fixtures would lack the attributes that the
    // checks read.
    if (!type) {
        std::fputs("FAIL: no Lighting Device seed type\n", stdout);
        std::fflush(stdout);
        return 1;
    }

    // The footprint is written after the schema is applied, because setInt drops a write to an
    // attribute that is not there yet. A footprint of 0 keeps what the type supplies. The document
    // owns the fixture; the pointer is only borrowed.
    auto makeFixture = [&](const QString &label, int footprint, bool labelled = true) {
        auto *fixture = document->addObject<LightingDevice>();
        if (labelled)
            setText(fixture, "Label", label);
        fixture->applySchemaFromType(type);
        if (footprint > 0)
            setInt(fixture, "footprint", footprint);
        return static_cast<DocumentObject *>(fixture);
    };

    CheckReport report;
    DocumentObject *a = makeFixture(QStringLiteral("A"), 12);
    DocumentObject *b = makeFixture(QStringLiteral("B"), 8);
    DocumentObject *c = makeFixture(QStringLiteral("C"), 510);
    const Fixtures list{a, b, c};

    report.check(dmxPatchInfo(a).valid && !patched(a),
                 QStringLiteral("seed bag materialises; default = unpatched (universe/address 0)"));

    // A ends at 500 + 12 - 1 = 511. B would start at 512 and end at 519, so it moves to 2/1 and
    // ends at 8. C would start at 9 and end at 518, so it moves to 3/1.
    report.check(dmxPatchSequentially(document.get(), list, 1, 500), QStringLiteral("patch op ran"));
    report.check(at(a, 1, 500), QStringLiteral("A at 1/500 (spans 500-511, fits)"));
    report.check(at(b, 2, 1), QStringLiteral("B rolls to 2/1 (512+8-1 would pass 512)"));
    report.check(at(c, 3, 1), QStringLiteral("C rolls to 3/1 (footprint 510 would pass 512)"));

    document->undo();
    report.check(!patched(a) && !patched(b) && !patched(c),
                 QStringLiteral("one undo step restores all three fixtures to unpatched"));
    // Puts the patch back, since the collision checks below rely on A in universe 1 and C at 3/1.
    document->redo();
    report.check(at(c, 3, 1), QStringLiteral("redo re-applies"));

    // B now covers 100 to 107 in universe 3, inside C's 1 to 510. A is alone in universe 1 and
    // must show neither flag.
    setInt(b, "universe", 3);
    setInt(b, "address", 100);
    auto collisions = computeDmxCollisions(list);
    report.check(collisionOf(collisions, b).overlap && collisionOf(collisions, c).overlap,
                 QStringLiteral("overlap detected on both B and C (universe 3)"));
    report.check(!collisionOf(collisions, a).overlap && !collisionOf(collisions, a).overflow,
                 QStringLiteral("A unaffected"));

    // 505 + 12 - 1 = 516 runs past 512, yet no other fixture is in universe 1, so only the
    // overflow flag may be set.
    setInt(a, "address", 505);
    collisions = computeDmxCollisions(list);
    report.check(collisionOf(collisions, a).overflow, QStringLiteral("past-512 overflow detected on A"));
    report.check(!collisionOf(collisions, a).overlap, QStringLiteral("overflow alone is not an overlap"));

    report.check(dmxRenumberUnits(document.get(), list, 101), QStringLiteral("renumber op ran"));
    report.check(textOf(a, "unitNumber") == QLatin1String("101") && textOf(b, "unitNumber") == QLatin1String("102")
                     && textOf(c, "unitNumber") == QLatin1String("103"),
                 QStringLiteral("units renumbered 101/102/103"));
    document->undo();
    report.check(textOf(a, "unitNumber").isEmpty(), QStringLiteral("one undo step reverts the renumber"));

    report.check(dmxNumberChannels(document.get(), list, 1), QStringLiteral("channel op ran"));
    report.check(intOf(a, "channel") == 1 && intOf(b, "channel") == 2 && intOf(c, "channel") == 3,
                 QStringLiteral("channels numbered 1/2/3"));

    // The x values give an order, C, A, B, that differs from the list order, so an unsorted list
    // cannot pass.
    setPlan(a, 20, 0);
    setPlan(b, 30, 0);
    setPlan(c, 10, 0);
    const Fixtures byX = sorted(list, DmxSortKey::PositionX, false);
    report.check(byX == Fixtures{c, a, b}, QStringLiteral("sort by Position X ascending = C, A, B (left to right)"));
    dmxNumberChannels(document.get(), byX, 1);
    report.check(intOf(c, "channel") == 1 && intOf(a, "channel") == 2 && intOf(b, "channel") == 3,
                 QStringLiteral("channels follow the X sort order (C=1, A=2, B=3)"));
    // Takes the channels back to A=1, B=2, C=3 from the earlier numbering, which was not undone.
    document->undo();
    const Fixtures byXDown = sorted(list, DmxSortKey::PositionX, true);
    report.check(byXDown.size() == 3 && byXDown[0] == b && byXDown[2] == c,
                 QStringLiteral("sort by Position X descending = B first, C last"));

    setText(a, "purpose", QStringLiteral("Front Wash"));
    setText(b, "purpose", QStringLiteral("Back Light"));
    const Fixtures byPurpose = sorted(list, DmxSortKey::Purpose, false);
    report.check(byPurpose == Fixtures{b, a, c},
                 QStringLiteral("sort by Purpose = Back Light, Front Wash, then empty (C) last"));
    dmxPatchSequentially(document.get(), byPurpose, 1, 1);
    // B has 8 channels and takes 1 to 8, so A has to start at 9.
    report.check(dmxPatchInfo(b).address == 1 && dmxPatchInfo(a).address == dmxPatchInfo(b).footprint + 1,
                 QStringLiteral("patch addresses follow the Purpose sort order (B then A)"));
    document->undo();
    const Fixtures byPurposeDown = sorted(list, DmxSortKey::Purpose, true);
    report.check(byPurposeDown.size() == 3 && byPurposeDown[2] == c,
                 QStringLiteral("empty Purpose (C) still sorts last when descending"));

    // Two rows of three, 10 apart in x and 15 apart in y.
    Fixtures grid;
    // f0 to f2 form the row at y = 0 and f3 to f5 the row at y = 15, each from left to right.
    const double places[6][2] = {{0, 0}, {10, 0}, {20, 0}, {0, 15}, {10, 15}, {20, 15}};
    for (int i = 0; i < 6; ++i) {
        DocumentObject *f = makeFixture(QStringLiteral("G%1").arg(i), 1);
        setPlan(f, places[i][0], places[i][1]);
        grid << f;
    }
    auto firstThree = [](const Fixtures &l) { return l.mid(0, 3); };
    auto lastThree = [](const Fixtures &l) { return l.mid(3, 3); };
    const Fixtures &f = grid;
    // Groups by column: x = 0 gives f0 and f3, x = 10 gives f1 and f4, x = 20 gives f2 and f5.
    report.check(sorted(grid, DmxSortKey::Line, false) == Fixtures{f[0], f[3], f[1], f[4], f[2], f[5]},
                 QStringLiteral("Line sort: ascending X groups (f0,f3,f1,f4,f2,f5)"));
    const Fixtures serpentine = sorted(grid, DmxSortKey::Serpentine, false);
    report.check(firstThree(serpentine) == Fixtures{f[0], f[1], f[2]},
                 QStringLiteral("Serpentine sort: row 0 is f0,f1,f2 (L to R)"));
    report.check(lastThree(serpentine) == Fixtures{f[5], f[4], f[3]},
                 QStringLiteral("Serpentine sort: row 1 is f5,f4,f3 (R to L)"));
    const Fixtures loopBack = sorted(grid, DmxSortKey::LoopBack, false);
    report.check(firstThree(loopBack) == Fixtures{f[0], f[1], f[2]},
                 QStringLiteral("LoopBack sort: row 0 is f0,f1,f2 (L to R)"));
    report.check(lastThree(loopBack) == Fixtures{f[3], f[4], f[5]},
                 QStringLiteral("LoopBack sort: row 1 is f3,f4,f5 (L to R)"));
    // Descending turns the whole route round, not each row: f0, f1, f2, f5, f4, f3 becomes f3, f4,
    // f5, f2, f1, f0.
    const Fixtures serpentineDown = sorted(grid, DmxSortKey::Serpentine, true);
    report.check(serpentineDown.size() == 6 && serpentineDown.first() == f[3] && serpentineDown.last() == f[0],
                 QStringLiteral("Serpentine descending: reversed route (f3 first, f0 last)"));

    // Around the centroid (50, 50); plan y points down, so N lies above it.
    DocumentObject *n = makeFixture(QString(), 0, false);
    DocumentObject *e = makeFixture(QString(), 0, false);
    DocumentObject *s = makeFixture(QString(), 0, false);
    DocumentObject *w = makeFixture(QString(), 0, false);
    // The centroid is the mean of the four points: x is (50 + 60 + 50 + 40) / 4 = 50, and y is (40
    // + 50 + 60 + 50) / 4 = 50.
    setPlan(n, 50, 40);
    setPlan(e, 60, 50);
    setPlan(s, 50, 60);
    setPlan(w, 40, 50);
    report.check(sorted({n, e, s, w}, DmxSortKey::Circle, false) == Fixtures{n, e, s, w},
                 QStringLiteral("Circle sort: N, E, S, W in CCW angular order from centroid"));

    // The verdict is written and flushed before the document is torn down, so it is out even if
    // the teardown crashes. After the reset, the fixture pointers in the lists above must not be
    // used.
    const int code = report.finish();
    document.reset();
    return code;
}

} // namespace VRO::devtools
