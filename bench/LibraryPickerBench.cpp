// The library picker's cost per keystroke over a large library: every
// candidate is tested against the pills and the query, and the grid is
// filled anew.
#include "library/LibraryContentRegistry.h"
#include "library/LibraryPickerDialog.h"
#include "library/LibrarySource.h"

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <QHash>
#include <QLineEdit>
#include <QListWidget>

namespace {

// One folder per 100 items, a few content types, names of a few words.
class PickerSource : public VRO::LibrarySource
{
public:
    explicit PickerSource(int count)
    {
        const QStringList types{QStringLiteral("2d-object"), QStringLiteral("3d-object"),
                                QStringLiteral("2d3d-object"), QStringLiteral("title-block-part")};
        for (int i = 0; i < count; ++i) {
            VRO::LibraryItem item;
            item.id = QString::number(i);
            item.sourceId = sourceId();
            item.contentType = types.at(i % types.size());
            item.name = QStringLiteral("Maker %1 Spot %2 Mk%3").arg(i % 37).arg(i).arg(i % 5);
            item.folder = QStringLiteral("Maker %1").arg(i / 100);
            item.tags = {QStringLiteral("tag%1").arg(i % 11)};
            byFolder[item.folder].append(item);
            folderList.removeAll(item.folder);
            folderList.append(item.folder);
        }
    }
    QString sourceId() const override { return QStringLiteral("bench"); }
    QString displayName() const override { return sourceId(); }
    QStringList folders() const override { return folderList; }
    QList<VRO::LibraryItem> items(const QString &folder) const override { return byFolder.value(folder); }

private:
    QStringList folderList;
    QHash<QString, QList<VRO::LibraryItem>> byFolder;
};

// Keystrokes that keep most candidates, few, and none; and one that
// clears the field (every candidate shown).
void BM_LibraryPickerKeystroke(benchmark::State &state)
{
    ensureBenchApplication();
    VRO::LibraryContentRegistry::instance().ensureBuiltins();
    PickerSource source(int(state.range(0)));
    VRO::LibraryPickerDialog picker({&source}, QStringLiteral("asset"), QStringLiteral("Pick"), nullptr);
    if (state.range(1))
        picker.enableTypeFilter(QString());
    const QStringList queries{QStringLiteral("spot"), QStringLiteral("spot 1234"), QStringLiteral("nothing"),
                              QString(), QStringLiteral("tag:tag3")};
    int next = 0;
    qint64 shown = 0;
    for (auto _ : state) {
        picker.searchField()->setText(queries[next++ % queries.size()]);
        shown += picker.grid()->count();
    }
    state.counters["tiles"] = benchmark::Counter(double(shown), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LibraryPickerKeystroke)->Args({20000, 0})->Args({20000, 1})->Unit(benchmark::kMillisecond);

} // namespace
