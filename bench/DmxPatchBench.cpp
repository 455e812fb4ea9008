// DMX collision check, patch slots, sequential patch and route ordering over
// rigs of thousands of fixtures carrying the lighting device schema, and the
// DMX Patch and Schedule docks that show such rigs.
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/DmxPatch.h"
#include "scene/data/organisation/EquipmentSchemaCatalog.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/LightingDevice.h"
#include "ui/dmx/DmxPatchPanel.h"
#include "ui/schedule/SchedulePanel.h"

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSpinBox>
#include <QTableWidget>

#include <memory>

using namespace VRO;

namespace {

const bool g_quiet = [] {
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nvro.lifecycle.info=false"));
    return true;
}();

class BenchFixture : public SceneObject
{
public:
    QString typeName() const override { return QStringLiteral("BenchFixture"); }
};

void setInt(DocumentObject *object, const QString &name, int value)
{
    static_cast<AttributeInt *>(object->attributeByName(name))->setValue(value);
}

struct Rig
{
    std::unique_ptr<Document> doc = std::make_unique<Document>();
    QList<DocumentObject *> fixtures;
};

// Fixtures of 1 to 40 channels on a 40 x n/40 grid, patched in sequence;
// with `clash`, every tenth fixture is moved onto its neighbour's address.
Rig makeRig(int count, bool clash)
{
    Rig rig;
    const std::vector<AttributeDefinition> schema =
        equipmentSeedCatalog().resolvedSchema(QStringLiteral("Lighting Device"));
    rig.fixtures.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto *f = static_cast<SceneObject *>(rig.doc->addObject(std::make_unique<BenchFixture>()));
        f->applySchema(schema);
        f->setLabel(QStringLiteral("F%1").arg(i));
        f->setLocation(glm::dvec3((i % 40) * 500.0, (i / 40) * 700.0, 6000.0));
        setInt(f, QStringLiteral("footprint"), 1 + (i * 7) % 40);
        rig.fixtures.append(f);
    }
    const QList<DmxSlot> patch = dmxComputePatchSlots(rig.fixtures, 1, 1);
    for (int i = 0; i < count; ++i) {
        const DmxSlot &s = patch[i];
        const DmxSlot &use = clash && i % 10 == 9 ? patch[i - 1] : s;
        setInt(rig.fixtures[i], QStringLiteral("universe"), use.universe);
        setInt(rig.fixtures[i], QStringLiteral("address"), use.address);
    }
    return rig;
}

// 625 to 20 000 fixtures, doubling, through the 5 000 of a large rig.
void rigSizes(benchmark::internal::Benchmark *b)
{
    for (int n = 625; n <= 20000; n *= 2)
        b->Arg(n);
}

void BM_DmxCollisions(benchmark::State &state)
{
    const Rig rig = makeRig(int(state.range(0)), true);
    std::size_t found = 0;
    for (auto _ : state) {
        const auto result = computeDmxCollisions(rig.fixtures);
        found = std::size_t(result.size());
        benchmark::DoNotOptimize(result);
    }
    state.counters["entries"] = double(found);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DmxCollisions)->Apply(rigSizes)->Unit(benchmark::kMillisecond)->Complexity();

// Worst case for the messages: every fixture on one address of one universe.
void BM_DmxCollisionsAllOnOneAddress(benchmark::State &state)
{
    Rig rig = makeRig(int(state.range(0)), false);
    for (DocumentObject *f : std::as_const(rig.fixtures)) {
        setInt(f, QStringLiteral("universe"), 1);
        setInt(f, QStringLiteral("address"), 1);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(computeDmxCollisions(rig.fixtures));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DmxCollisionsAllOnOneAddress)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_DmxComputePatchSlots(benchmark::State &state)
{
    const Rig rig = makeRig(int(state.range(0)), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(dmxComputePatchSlots(rig.fixtures, 1, 1));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DmxComputePatchSlots)->Apply(rigSizes)->Unit(benchmark::kMillisecond)->Complexity();

// One undo step that rewrites every fixture's universe and address.
void BM_DmxPatchSequentially(benchmark::State &state)
{
    Rig rig = makeRig(int(state.range(0)), false);
    int start = 0;
    for (auto _ : state) {
        start = start == 1 ? 2 : 1; // alternate so that every value changes
        benchmark::DoNotOptimize(dmxPatchSequentially(rig.doc.get(), rig.fixtures, start, start));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DmxPatchSequentially)->Apply(rigSizes)->Unit(benchmark::kMillisecond)->Complexity();

void BM_DmxSortSerpentine(benchmark::State &state)
{
    const Rig rig = makeRig(int(state.range(0)), false);
    for (auto _ : state) {
        QList<DocumentObject *> list = rig.fixtures;
        dmxSortFixtures(list, DmxSortKey::Serpentine, false, 1, true);
        benchmark::DoNotOptimize(list);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DmxSortSerpentine)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

// --- the DMX Patch and Schedule docks over large rigs

namespace {

// The docks keep their fields in the settings file: the bench's goes to a
// private folder.
QApplication &widgetApp()
{
    ensureBenchApplication();
    return *qApp;
}

// Lighting devices of the catalogue's type, patched as makeRig patches.
std::unique_ptr<Document> makeDeviceRig(int count, QList<DocumentObject *> *devices = nullptr)
{
    registerDocumentTypes();
    auto doc = std::make_unique<Document>();
    doc->openTransaction(QStringLiteral("Rig"));
    ObjectType *type = ensureEquipmentObjectType(doc.get(), QStringLiteral("Lighting Device"));
    QList<DocumentObject *> made;
    for (int i = 0; i < count; ++i) {
        auto *d = doc->addObject<LightingDevice>(nullptr, type);
        d->applySchemaFromType(type);
        d->setLabel(QStringLiteral("F%1").arg(i));
        d->setLocation(glm::dvec3((i % 40) * 500.0, (i / 40) * 700.0, 6000.0));
        setInt(d, QStringLiteral("footprint"), 1 + (i * 7) % 40);
        setInt(d, QStringLiteral("channel"), i + 1);
        made << d;
    }
    const QList<DmxSlot> patch = dmxComputePatchSlots(made, 1, 1);
    for (int i = 0; i < count; ++i) {
        setInt(made[i], QStringLiteral("universe"), patch[i].universe);
        setInt(made[i], QStringLiteral("address"), patch[i].address);
    }
    doc->commitTransaction();
    if (devices)
        *devices = made;
    return doc;
}

// Every row built, sorted along the route and washed: what showing the dock costs.
void BM_DmxPanelFullRebuild(benchmark::State &state)
{
    widgetApp();
    const std::unique_ptr<Document> doc = makeDeviceRig(int(state.range(0)));
    DmxPatchPanel panel;
    panel.setDocument(doc.get());
    for (auto _ : state) {
        panel.rebuild();
        panel.flushCollisions();
    }
    state.counters["rows"] = panel.rowCount();
}
BENCHMARK(BM_DmxPanelFullRebuild)->Arg(5000)->Unit(benchmark::kMillisecond);

// A shown rig with its washes done, and the device the benches move.
struct PanelRig
{
    explicit PanelRig(int count)
    {
        doc = makeDeviceRig(count, &devices);
        panel.setDocument(doc.get());
        panel.rebuild();
        // Both previews pending, as after the user edited both rows of fields.
        panel.universeBox()->setValue(2);
        panel.startBox()->setValue(2);
        panel.flushCollisions();
        moved = devices[devices.size() / 2];
        home = static_cast<AttributeInt *>(moved->attributeByName(QStringLiteral("address")))->value();
    }
    // Moves the device one address and back, turn about.
    void nudge()
    {
        flip ^= 1;
        setInt(moved, QStringLiteral("address"), home + flip);
    }

    // First, so that the application stands before the panel is made.
    QApplication &app = widgetApp();
    QList<DocumentObject *> devices;
    std::unique_ptr<Document> doc;
    DmxPatchPanel panel;
    DocumentObject *moved = nullptr;
    int home = 0;
    int flip = 0;
};

// One device moved to another address: its row re-synced and its universe
// re-checked, without the table's re-sort and ghost refresh of the next turn.
void BM_DmxPanelAddressRecheck(benchmark::State &state)
{
    PanelRig rig(int(state.range(0)));
    for (auto _ : state) {
        rig.nudge();
        rig.panel.flushCollisions();
    }
    state.counters["universesChecked"] = double(rig.panel.checkedUniverses());
}
BENCHMARK(BM_DmxPanelAddressRecheck)->Arg(5000)->Unit(benchmark::kMillisecond);

// The same change with the whole event-loop turn it causes: re-sort along the
// route, canvas preview and the ghosts of both pending previews.
void BM_DmxPanelAddressChangeTurn(benchmark::State &state)
{
    PanelRig rig(int(state.range(0)));
    for (auto _ : state) {
        rig.nudge();
        while (!rig.panel.isIdle())
            QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_DmxPanelAddressChangeTurn)->Arg(5000)->Unit(benchmark::kMillisecond);

// The Instrument Schedule over a rig: evaluation and table fill.
void BM_SchedulePanelRebuild(benchmark::State &state)
{
    widgetApp();
    const std::unique_ptr<Document> doc = makeDeviceRig(int(state.range(0)));
    SchedulePanel panel;
    panel.setDocument(doc.get());
    for (auto _ : state)
        panel.rebuild();
    state.counters["rows"] = panel.table()->rowCount();
}
BENCHMARK(BM_SchedulePanelRebuild)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
