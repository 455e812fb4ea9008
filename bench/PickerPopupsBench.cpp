// Costs of the library pickers over large libraries: opening (listing every
// item, and for trusses parsing each stored profile), ranking alone and
// re-ranking on one keystroke; and the tool search over a workbench.
#include "library/LibrarySource.h"
#include "ui/pickers/FixturePickerPopup.h"
#include "ui/pickers/TrussPickerPopup.h"
#include "tools/ToolSet.h"
#include "tools/Workbench.h"
#include "ui/palette/ToolSearchPopup.h"

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <QLineEdit>

namespace {

// One folder per 100 items, names of a few words each.
class BenchSource : public VRO::LibrarySource
{
public:
    // Each item goes into both the flat listing and its folder's list. The maker in the name and
    // the one in the folder are counted separately: item 250 is "Maker 28 Spot 250 Mk0" in folder
    // "Maker 2".
    BenchSource(int count, const QString &type)
    {
        for (int i = 0; i < count; ++i) {
            VRO::LibraryItem item;
            item.id = QString::number(i);
            item.sourceId = sourceId();
            item.contentType = type;
            item.name = QStringLiteral("Maker %1 Spot %2 Mk%3").arg(i % 37).arg(i).arg(i % 5);
            item.folder = QStringLiteral("Maker %1").arg(i / 100);
            listing.append(item);
            byFolder[item.folder].append(item);
        }
    }
    QString sourceId() const override { return QStringLiteral("bench"); }
    QString displayName() const override { return sourceId(); }
    QStringList folders() const override
    {
        QStringList list;
        // Rounds up, so a part-filled last folder is listed too: 250 items give three folders,
        // none give an empty list. The 100 and the folder name must match the constructor's, or
        // items() finds nothing under the name and returns an empty list.
        for (int i = 0; i * 100 < listing.size(); ++i)
            list << QStringLiteral("Maker %1").arg(i);
        return list;
    }
    // Indexed by folder, as the real sources are: the bench measures the
    // picker, not a scan of the whole listing per folder.
    QList<VRO::LibraryItem> items(const QString &folder) const override { return byFolder.value(folder); }
    bool canImport() const override { return true; }
    QString rawGeometryJson(const QString &) const override
    {
        // Every id gets the same profile, so the parsing cost per truss does not vary with the
        // item.
        return QStringLiteral(R"({"kind":"truss-profile","name":"F34","width":290,"height":290,"length":2000})");
    }

private:
    QList<VRO::LibraryItem> listing;
    QHash<QString, QList<VRO::LibraryItem>> byFolder;
};

void BM_FixturePickerOpen(benchmark::State &state)
{
    ensureBenchApplication();
    // Declared before the picker, which is handed its address, so the source is destroyed after
    // it.
    BenchSource source(int(state.range(0)), QStringLiteral("Lighting Device"));
    VRO::FixturePickerPopup picker;
    // One picker is opened again and again, so whatever it keeps between openings is part of what
    // is measured. Hiding it is timed as well.
    for (auto _ : state) {
        picker.openWith({&source}, nullptr);
        picker.hide();
    }
}
BENCHMARK(BM_FixturePickerOpen)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TrussPickerOpen(benchmark::State &state)
{
    ensureBenchApplication();
    BenchSource source(int(state.range(0)), QStringLiteral("Straight Truss"));
    VRO::TrussPickerPopup picker;
    for (auto _ : state) {
        picker.openWith({&source}, nullptr);
        picker.hide();
    }
}
BENCHMARK(BM_TrussPickerOpen)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_FixturePickerKeystroke(benchmark::State &state)
{
    ensureBenchApplication();
    BenchSource source(int(state.range(0)), QStringLiteral("Lighting Device"));
    VRO::FixturePickerPopup picker;
    // Opened once ahead of the loop, so listing the library is not part of the keystroke's time.
    picker.openWith({&source}, nullptr);
    // "spot" is in every name, "mk3" in one of five and "zzz" in none, so long, short and empty
    // results are mixed. Neighbouring queries differ, also from last back to first, which matters
    // because a line edit signals a change only when its text really changes.
    const QStringList queries = {QStringLiteral("spot"), QStringLiteral("spot 12"), QStringLiteral("mk3"),
                                 QStringLiteral("zzz")};
    int next = 0;
    for (auto _ : state)
        picker.searchField->setText(queries[next++ % queries.size()]);
}
BENCHMARK(BM_FixturePickerKeystroke)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The ranking a keystroke runs, without the rows it rebuilds.
void BM_FixturePickerRank(benchmark::State &state)
{
    ensureBenchApplication();
    BenchSource source(int(state.range(0)), QStringLiteral("Lighting Device"));
    VRO::FixturePickerPopup picker;
    picker.openWith({&source}, nullptr);
    // The index is built from the opened picker's entries before timing starts; the loop pays for
    // ranking alone.
    const VRO::PickerPopupBase::RankIndex index = VRO::PickerPopupBase::rankIndexFor(picker.entries());
    const QStringList queries = {QStringLiteral("spot"), QStringLiteral("spot 12"), QStringLiteral("mk3"),
                                 QStringLiteral("zzz")};
    int next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(VRO::PickerPopupBase::rank(index, queries[next++ % queries.size()]));
}
BENCHMARK(BM_FixturePickerRank)->Arg(10000)->Unit(benchmark::kMillisecond);

// One keystroke of Find Tool over every tool of the design workbench.
void BM_ToolSearchKeystroke(benchmark::State &state)
{
    ensureBenchApplication();
    VRO::DesignWorkbench workbench;
    // The entries hold bare pointers to the workbench's sets and tools, so the workbench is
    // declared first and outlives both them and the popup.
    QList<VRO::ToolSearchPopup::Entry> entries;
    for (VRO::ToolSet *set : workbench.toolSets())
        for (VRO::Tool *tool : set->tools())
            entries.append({set, tool, set->name()});
    VRO::ToolSearchPopup popup;
    popup.openWith(entries, nullptr);
    const QStringList queries = {QStringLiteral("r"), QStringLiteral("rect"), QStringLiteral("trs"),
                                 QStringLiteral("zzz")};
    int next = 0;
    for (auto _ : state)
        popup.searchField->setText(queries[next++ % queries.size()]);
    // Reported beside the time, since the number of tools follows the workbench and is not an
    // argument of the benchmark.
    state.counters["tools"] = double(entries.size());
}
BENCHMARK(BM_ToolSearchKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
