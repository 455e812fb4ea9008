/*
 * Times four operations on one document, open, save, reopen and new, and writes a CSV row for each
 * measured one. startPerfLifecycle arms a timer, whose callback runs every pass in sequence and
 * then ends the process. Each operation goes through timedOp, which brackets a body with a clock
 * and counter snapshots and lets a phase filler split the total. The helpers in the bench
 * namespace turn the resulting OpRow into CSV rows, a counters CSV and a printed tree; medians
 * over the measured passes close the run.
 */
#include "devtools/bench/LifecycleBench.h"

#include "platform/files/OutputFile.h"

#include "devtools/bench/BenchSupport.h"
#include "storage/DocumentStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

namespace VRO {

namespace {

// Fixed notation keeps very large or small values out of exponent form, so CSV cells and tree
// columns keep one shape.
QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// 2,500,000 ns gives 2.5 ms.
double msOf(qint64 ns)
{
    return double(ns) * 0.000001;
}

} // namespace

namespace bench {

namespace {

// Passing residualOf is what turns the check on: a plain phase leaves it out and is never marked,
// while a residual line passes the time it is a remainder of.
void phaseLine(QTextStream &out, const char *prefix, const char *label, double value,
               std::optional<double> residualOf = std::nullopt)
{
    out << prefix << QString::fromLatin1(label).leftJustified(11) << fixed(value, 1).rightJustified(8) << " ms";
    if (residualOf && unexplained(value, *residualOf))
        out << "   <-- UNEXPLAINED";
    out << '\n';
}

} // namespace

// The list is taken by value because it is sorted here; the caller's order stays. An even count
// yields the upper of the two middle values, not their mean: 1, 2, 3, 4 gives index 2, so 3. No
// values give 0.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Both limits must be passed, so neither tiny phases nor long ones are flagged for noise. A
// residual of 6 ms is flagged under a parent of 100 ms (limit 5) but not under 200 ms (limit 10).
// The sign is ignored, since phases adding up to more than their parent are just as unexplained.
bool unexplained(double residual, double parent)
{
    return std::abs(residual) > 5.0 && std::abs(residual) > 0.05 * parent;
}

// "run.csv" and "run.CSV" both give "run.counters.csv", and "run" gives the same. The result
// always differs from the input, so the two files cannot share a path.
QString countersPath(const QString &csvPath)
{
    if (csvPath.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return csvPath.chopped(4) + QStringLiteral(".counters.csv");
    return csvPath + QStringLiteral(".counters.csv");
}

// Walks the later snapshot only: a counter new since the first is measured against a default
// value, and one present only in the first is not reported.
Counters counterDelta(const Counters &before, const Counters &after)
{
    Counters changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const lifecycle::CounterValue earlier = before.value(it.key());
        lifecycle::CounterValue change;
        change.count = it->count - earlier.count;
        change.total = it->total - earlier.total;
        // Counters the operation did not touch are dropped, so an empty result means nothing
        // changed, which the printing and CSV code test for.
        if (change.count != 0 || change.total != 0)
            changed.insert(it.key(), change);
    }
    return changed;
}

// The column order is a contract with appendRow, which writes by position: four leading fields, 23
// times and the object count. A column added here needs its value at the same place there.
void writeResultsHeader(QTextStream &out)
{
    out << "test,config,op,repeat,total_ms,store_ms,vpbuild_ms,commit_ms,firstpaint_ms,post_ms,residual_ms,"
           "load_sql_ms,load_parse_ms,load_build_ms,load_link_ms,load_sortkey_ms,load_asset_ms,load_stack_ms,"
           "store_residual_ms,save_delete_ms,save_serialize_ms,save_mapbuild_ms,save_jsonenc_ms,save_write_ms,"
           "save_asset_ms,save_stack_ms,save_commit_ms,objects\n";
}

void appendRow(QFile &csv, const QString &test, const QString &config, const OpRow &row)
{
    QStringList fields{test, config, row.op, QString::number(row.repeat)};
    // Every operation writes all the columns; phases that do not belong to it keep the values
    // OpRow starts with.
    for (double v : {row.totalMs, row.storeMs, row.vpbuildMs, row.commitMs, row.firstpaintMs, row.postMs,
                     row.residualMs, row.loadSqlMs, row.loadParseMs, row.loadBuildMs, row.loadLinkMs,
                     row.loadSortkeyMs, row.loadAssetMs, row.loadStackMs, row.storeResidualMs, row.saveDeleteMs,
                     row.saveSerializeMs, row.saveMapbuildMs, row.saveJsonencMs, row.saveWriteMs, row.saveAssetMs,
                     row.saveStackMs, row.saveCommitMs})
        fields << fixed(v, 3);
    fields << QString::number(row.objects);
    // A failed write is not noticed here. It stays in the file's error state, which runLifecycle
    // checks before closing.
    csv.write((fields.join(QLatin1Char(',')) + QLatin1Char('\n')).toUtf8());
}

void appendCounterRows(QFile &csv, const QString &test, const QString &config, const OpRow &row)
{
    if (row.counters.isEmpty())
        return;
    // The header waits for the first row, so a run without counters adds none, and a file that
    // already has content gets no second one.
    if (csv.size() == 0)
        csv.write("test,config,op,repeat,counter,count,total_ms\n");
    for (auto it = row.counters.cbegin(); it != row.counters.cend(); ++it) {
        const QStringList fields{test,     config, row.op, QString::number(row.repeat),
                                 it.key(), QString::number(it->count), fixed(msOf(it->total), 3)};
        csv.write((fields.join(QLatin1Char(',')) + QLatin1Char('\n')).toUtf8());
    }
}

void printOpTree(QTextStream &out, const OpRow &row)
{
    out << row.op << "  " << fixed(row.totalMs, 1) << " ms";
    if (row.objects > 0)
        out << "  (" << row.objects << " objects)";
    out << '\n';
    // Open and reopen share one layout because both are filled by fillOpenPhases. A "new" row
    // matches neither branch and prints just its head line and counters.
    if (row.op == QLatin1String("open") || row.op == QLatin1String("reopen")) {
        phaseLine(out, "  +- ", "store", row.storeMs);
        const std::pair<const char *, double> load[] = {
            {"sql", row.loadSqlMs},         {"parse", row.loadParseMs}, {"build", row.loadBuildMs},
            {"link", row.loadLinkMs},       {"sortkey", row.loadSortkeyMs}, {"asset", row.loadAssetMs},
            {"stack", row.loadStackMs}};
        for (const auto &[label, value] : load)
            phaseLine(out, "  |    +- ", label, value);
        // Measured against the store time, not the whole operation: this is the part of the load
        // its seven phases leave over.
        phaseLine(out, "  |    -- ", "residual", row.storeResidualMs, row.storeMs);
        const std::pair<const char *, double> view[] = {
            {"vpbuild", row.vpbuildMs}, {"commit", row.commitMs}, {"firstpaint", row.firstpaintMs}, {"post", row.postMs}};
        for (const auto &[label, value] : view)
            phaseLine(out, "  +- ", label, value);
        phaseLine(out, "  -- ", "residual", row.residualMs, row.totalMs);
    } else if (row.op == QLatin1String("save")) {
        phaseLine(out, "  +- ", "delete", row.saveDeleteMs);
        phaseLine(out, "  +- ", "serialize", row.saveSerializeMs);
        phaseLine(out, "  |    +- ", "mapbuild", row.saveMapbuildMs);
        phaseLine(out, "  |    +- ", "jsonenc", row.saveJsonencMs);
        // The encoders run on the pool beside the writes, so their summed CPU
        // time can exceed the serialize wait: a large negative residual here
        // is the overlap, a large positive one time no encoder accounts for.
        phaseLine(out, "  |    -- ", "residual", row.saveSerializeMs - row.saveMapbuildMs - row.saveJsonencMs,
                  row.saveSerializeMs);
        const std::pair<const char *, double> rest[] = {
            {"write", row.saveWriteMs}, {"asset", row.saveAssetMs}, {"stack", row.saveStackMs}, {"commit", row.saveCommitMs}};
        for (const auto &[label, value] : rest)
            phaseLine(out, "  +- ", label, value);
        phaseLine(out, "  -- ", "residual", row.residualMs, row.totalMs);
    }
    if (row.counters.isEmpty())
        return;
    out << "  counters:\n";
    for (auto it = row.counters.cbegin(); it != row.counters.cend(); ++it) {
        out << "    " << it.key().leftJustified(28) << " x" << it->count;
        // A counter with no time prints its count alone. With 3,000,000 ns over a count of 4 the
        // line shows 3.0 ms and 0.75 ms/unit; a zero count skips the division.
        if (it->total != 0) {
            const double ms = msOf(it->total);
            out << "  " << fixed(ms, 1) << " ms";
            if (it->count > 0)
                out << "  (" << fixed(ms / double(it->count), 2) << " ms/unit)";
        }
        out << '\n';
    }
}

} // namespace bench

namespace {

using bench::OpRow;

// Ends the process, so callers go on as if the operation had succeeded and need no error path of
// their own.
[[noreturn]] void fail(const char *operation, const QString &docPath)
{
    std::fprintf(stderr, "perf-lifecycle: %s failed for %s\n", operation, qPrintable(docPath));
    endBenchProcess(70);
}

// Only what was posted for deletion is delivered; no other event runs.
void deliverDeferredDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bench::Counters counterDeltaSince(const bench::Counters &snapshot)
{
    return bench::counterDelta(snapshot, lifecycle::counterSnapshot());
}

// Needs row.totalMs set already, since the residual is what the five phases leave of it.
void fillOpenPhases(OpRow &row, const BenchWindow &window)
{
    const std::array<qint64, 5> t = window.lastOpenTimings();
    row.storeMs = double(t[0]);
    row.vpbuildMs = double(t[1]);
    // The first two timings are taken as milliseconds, the last three are divided down from
    // microseconds: 1500 becomes 1.5 ms.
    row.commitMs = double(t[2]) / 1000.0;
    row.firstpaintMs = double(t[3]) / 1000.0;
    row.postMs = double(t[4]) / 1000.0;
    row.residualMs = row.totalMs - row.storeMs - row.vpbuildMs - row.commitMs - row.firstpaintMs - row.postMs;
    // Without an active store the load phases, object count and store residual stay as they were;
    // the view phases above are still filled.
    const DocumentStore *store = window.activeStore();
    if (!store)
        return;
    const DocumentStore::LoadStats &s = store->loadStats();
    row.loadSqlMs = msOf(s.sqlNs);
    row.loadParseMs = msOf(s.parseNs);
    row.loadBuildMs = msOf(s.buildNs);
    row.loadLinkMs = msOf(s.linkNs);
    row.loadSortkeyMs = msOf(s.sortKeyNs);
    row.loadAssetMs = msOf(s.assetNs);
    row.loadStackMs = msOf(s.stackNs);
    row.objects = s.objectCount;
    row.storeResidualMs = row.storeMs
                          - (row.loadSqlMs + row.loadParseMs + row.loadBuildMs + row.loadLinkMs + row.loadSortkeyMs
                             + row.loadAssetMs + row.loadStackMs);
}

// Like fillOpenPhases, relies on row.totalMs being set first.
void fillSavePhases(OpRow &row, const DocumentStore::SaveStats &s)
{
    row.saveDeleteMs = msOf(s.deleteNs);
    row.saveMapbuildMs = msOf(s.mapBuildNs);
    row.saveJsonencMs = msOf(s.encodeNs);
    row.saveSerializeMs = msOf(s.serializeNs);
    row.saveWriteMs = msOf(s.writeNs);
    row.saveAssetMs = msOf(s.assetNs);
    row.saveStackMs = msOf(s.stackNs);
    row.saveCommitMs = msOf(s.commitNs);
    row.objects = s.objectCount;
    // Map building and encoding are left out of the sum because they are shown as parts of
    // serialize; adding them would count that time twice. For example, 100 ms in total with 10
    // delete, 40 serialize, 30 write, 5 asset, 5 stack and 8 commit leaves 2.
    row.residualMs = row.totalMs
                     - (row.saveDeleteMs + row.saveSerializeMs + row.saveWriteMs + row.saveAssetMs + row.saveStackMs
                        + row.saveCommitMs);
}

// A fresh store starts with no assets, and its save rewrites the file's
// asset tables from them: without these the scratch file would lose every
// embedded asset and the asset phase would time none.
void copyAssets(DocumentStore &into, const DocumentStore *from)
{
    if (!from)
        return;
    for (const AssetMetadata &meta : from->assetStore().allAssets())
        into.assetStore().adopt(from->assetStore(), meta.id);
    for (const QString &viewport : from->assetStore().viewportRenderIds())
        if (const ViewportRenderRecord *record = from->assetStore().viewportRender(viewport))
            into.assetStore().setViewportRender(viewport, *record);
}

// The document stays open in its tab after a new document parks it, and
// opening it again would only bring that tab back: it is closed so that
// every open loads.
void closeDocumentTab(const BenchWindow &window, const QString &docPath)
{
    // A negative index means the document has no tab, so there is nothing to close. A tab that
    // refuses to close ends the run, because the next open would then time no load.
    const int index = window.sessionIndexForPath(docPath);
    if (index >= 0 && !window.closeSession(index))
        fail("open", docPath);
}

// Snapshots lie outside the timed span: the counters' own cost is in no phase.
template <class Body, class Phases>
OpRow timedOp(const char *op, int repeat, Body body, Phases phases)
{
    OpRow row;
    row.op = QString::fromLatin1(op);
    row.repeat = repeat;
    const bench::Counters snapshot = lifecycle::counterSnapshot();
    QElapsedTimer timer;
    timer.start();
    body();
    // The total is read before the phase filler runs, both to keep the filler's work out of it and
    // because the filler computes its residual from it.
    row.totalMs = msOf(timer.nsecsElapsed());
    phases(row);
    row.counters = counterDeltaSince(snapshot);
    return row;
}

// Runs on the event loop's thread from start to end and leaves only by ending the process, with 0,
// 70 for a failed operation or 73 for a CSV that cannot be opened or written.
[[noreturn]] void runLifecycle(const BenchWindow &window, const LifecycleOptions &options)
{
    const QString test = bench::testName(options.docPath);
    const QString &config = options.config;
    const QFileInfo csvInfo(options.csvPath);
    const QString scratchPath = csvInfo.absolutePath() + QStringLiteral("/lifecycle-save-scratch.VRO");
    // Made before anything is opened, since both the results and the scratch document go into this
    // directory.
    QDir().mkpath(csvInfo.absolutePath());

    // Both files are looked at before either is made: a run refused for one
    // leaves no new other behind.
    const QString countersFile = bench::countersPath(options.csvPath);
    // Does not return, which is why the file pointers below are used without a further check.
    const auto cannotOpen = [](const char *what, const QString &path) {
        std::fprintf(stderr, "perf-lifecycle: cannot open %sCSV %s\n", what, qPrintable(path));
        endBenchProcess(73);
    };
    if (!files::outputRefusal(options.csvPath).isEmpty())
        cannotOpen("", options.csvPath);
    if (!files::outputRefusal(countersFile).isEmpty())
        cannotOpen("counters ", countersFile);
    const std::unique_ptr<QFile> results = bench::openCsv(options.csvPath, bench::writeResultsHeader);
    if (!results)
        cannotOpen("", options.csvPath);
    // No header writer is passed: appendCounterRows writes that header itself with the first row.
    const std::unique_ptr<QFile> countersCsv = bench::openCsv(countersFile, {});
    if (!countersCsv)
        cannotOpen("counters ", countersFile);

    QList<double> opens, saves, reopens, news;
    QTextStream out(stdout);

    // With a warmup of 2 and 3 repeats, r runs from 0 to 4 and repeat from -1 to 3; measuring
    // starts at r = 2, which is repeat 1.
    for (int r = 0; r < options.warmup + options.repeats; ++r) {
        const bool measured = r >= options.warmup;
        const int repeat = r - options.warmup + 1;

        window.newDocument();
        closeDocumentTab(window, options.docPath);
        // Delivered before the clock starts, so tearing down the previous pass's document is not
        // charged to this open. The calls after the other operations keep their leftovers apart
        // likewise.
        deliverDeferredDeletions();

        const OpRow open = timedOp("open", repeat, [&] {
            if (!window.openFile(options.docPath))
                fail("open", options.docPath);
        }, [&](OpRow &row) { fillOpenPhases(row, window); });
        deliverDeferredDeletions();

        OpRow save;
        {
            // The save goes through a separate store into the scratch file, so the document being
            // measured is not written. Creating the store and copying assets stay outside the
            // timed span.
            auto store = std::make_unique<DocumentStore>();
            if (!store->create(scratchPath))
                fail("save-open", options.docPath);
            copyAssets(*store, window.activeStore());
            save = timedOp("save", repeat, [&] {
                if (!store->save(window.document()))
                    fail("save", options.docPath);
            }, [&](OpRow &row) { fillSavePhases(row, store->saveStats()); });
            store->close();
            // The save row is appended here, ahead of the others, so within a repeat the CSV order
            // is save, open, reopen, new, while the tree prints open first. Readers should go by
            // the op column.
            if (measured) {
                bench::appendRow(*results, test, config, save);
                saves << save.totalMs;
            }
        }

        const OpRow reopen = timedOp("reopen", repeat, [&] {
            // Closing the tab is part of reopening: the reopen loads again.
            if (!window.closeSession(window.activeSession()) || !window.openFile(options.docPath))
                fail("reopen", options.docPath);
        }, [&](OpRow &row) { fillOpenPhases(row, window); });
        deliverDeferredDeletions();

        // There are no phases to fill, so only the total and the counters are meaningful. The
        // reopened document is still in its tab afterwards; the next pass closes it.
        const OpRow fresh = timedOp("new", repeat, [&] { window.newDocument(); }, [](OpRow &) {});
        deliverDeferredDeletions();

        // A warmup pass does all the same work but leaves no rows, medians or tree.
        if (!measured)
            continue;
        bench::appendRow(*results, test, config, open);
        bench::appendRow(*results, test, config, reopen);
        bench::appendRow(*results, test, config, fresh);
        opens << open.totalMs;
        reopens << reopen.totalMs;
        news << fresh.totalMs;
        // Flushed every repeat because a later failure ends the process at once; finished repeats
        // are then already handed to the file.
        results->flush();
        const OpRow *inOrder[] = {&open, &save, &reopen, &fresh};
        for (const OpRow *row : inOrder)
            bench::appendCounterRows(*countersCsv, test, config, *row);
        countersCsv->flush();
        out << "--- lifecycle tree [" << test << "] " << config << " repeat " << repeat << " ---\n";
        for (const OpRow *row : inOrder)
            bench::printOpTree(out, *row);
        out.flush();
    }

    // The rows are the bench's lasting result: one that did not reach its
    // file fails the run (closing forgets an earlier failed write).
    const std::pair<QFile *, QString> written[] = {{results.get(), options.csvPath}, {countersCsv.get(), countersFile}};
    for (const auto &[csv, name] : written) {
        // The error state is read first, so an earlier failed write counts even when the last
        // flush succeeds.
        const bool reached = csv->error() == QFileDevice::NoError && csv->flush();
        csv->close();
        if (!reached) {
            std::fprintf(stderr, "perf-lifecycle: cannot write CSV %s\n", qPrintable(name));
            endBenchProcess(73);
        }
    }
    const double open = bench::median(opens);
    const double reopen = bench::median(reopens);
    out << "perf-lifecycle [" << test << "] " << config << " (median of " << options.repeats << "):\n";
    out << "  open   " << QString::number(open, 'f', 1) << " ms\n";
    out << "  save   " << QString::number(bench::median(saves), 'f', 1) << " ms\n";
    // A reopen is an open plus closing the tab, so the difference of the medians estimates the
    // closing: 120 against 100 ms prints 20.0. Noise can make it negative.
    out << "  reopen " << QString::number(reopen, 'f', 1) << QStringLiteral(" ms  (teardown \u2248 ")
        << QString::number(reopen - open, 'f', 1) << " ms)\n";
    out << "  new    " << QString::number(bench::median(news), 'f', 1) << " ms\n";
    out.flush();
    endBenchProcess(0);
}

} // namespace

// Returns at once; the run starts from the event loop, which must therefore be running.
void startPerfLifecycle(const BenchWindow &window, const LifecycleOptions &options)
{
    LifecycleOptions copy = options;
    if (copy.config.isEmpty())
        copy.config = QStringLiteral("baseline");
    // The callback holds its own copies of window and options, as the caller's may be gone by
    // then. With the widget as context, the run is dropped if the widget is destroyed first.
    QTimer::singleShot(100, Qt::PreciseTimer, window.widget, [window, copy] { runLifecycle(window, copy); });
}

} // namespace VRO
