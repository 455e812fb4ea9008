// Save and load of generated documents, and the memory a loaded object takes.
#include "storage/DocumentStore.h"
#include "storage/ObjectRowReader.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/UniqueId.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThreadPool>

#include <sqlite3.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace VRO;

namespace {

// Measures what saving, loading and holding a generated document costs, and sets the store beside
// plain SQLite calls on the same rows. Most benches start from a SavedDocument, which writes a
// document from makeDocument into its own temporary folder; they then load that file through
// DocumentStore or read its rows with readRawRows. The two comparison benches hand a bare and a
// store closure to runPairs, which times them in turn through elapsedMs and reports medians.
// Loading may leave work on the global thread pool, so the benches that load repeatedly or measure
// memory wait for the pool before going on.
const bool g_quiet = [] {
    // Set while the global is initialized, before main runs a bench, so that log output does not
    // add to the measured times.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nvro.lifecycle.info=false"));
    return true;
}();

// A mix of plan objects, each with its base and scene attributes set to
// distinct values and linked to a design layer, as a drawing would be.
std::unique_ptr<Document> makeDocument(int count)
{
    registerDocumentTypes();
    auto doc = std::make_unique<Document>();
    // The layer goes in first because its id is what the link attributes below are set to. The
    // document owns it, and the raw pointer stays usable while the document lives. It also makes
    // the document hold one object more than `count`.
    DocumentObject *layer =
        doc->addObject(std::unique_ptr<DocumentObject>(DocumentObjectFactory::create(QStringLiteral("DesignLayer"))));
    static const QString types[] = {QStringLiteral("LineObject"), QStringLiteral("RectangleObject"),
                                    QStringLiteral("CircleObject"), QStringLiteral("TextObject"),
                                    QStringLiteral("PolylineObject"), QStringLiteral("ArcObject")};
    for (int i = 0; i < count; ++i) {
        // The types take turns, so objects 0, 6 and 12 are lines and object 7 is a rectangle.
        std::unique_ptr<DocumentObject> object(DocumentObjectFactory::create(types[i % std::size(types)]));
        for (Attribute *attribute : object->attributes()) {
            // The value follows from the index: object 3 gets 1.625 in its float attributes, and
            // object 100 gets 3 in its integer ones. An attribute of a kind not tested here keeps
            // the value it was created with.
            if (auto *a = dynamic_cast<AttributeFloat *>(attribute))
                a->fromVariant(i * 0.5 + 0.125);
            else if (auto *a = dynamic_cast<AttributeInt *>(attribute))
                a->fromVariant(i % 97);
            else if (auto *a = dynamic_cast<AttributeVector *>(attribute))
                a->setValue({double(i), i * 2.0, 0.0});
            else if (auto *a = dynamic_cast<AttributeLink *>(attribute))
                a->fromVariant(layer->id().toString());
        }
        object->setLabel(QStringLiteral("Object %1").arg(i));
        // Padding to eight digits makes text order equal creation order: object 42 gets k00000042,
        // which sorts before k00000100. Unpadded, k100 would sort before k42.
        object->setSortKey(QStringLiteral("k%1").arg(i, 8, 10, QLatin1Char('0')));
        doc->addObject(std::move(object));
    }
    return doc;
}

// A generated document of `count` objects saved in a folder of its own;
// a failure is reported to the bench, which then stops.
struct SavedDocument
{
    SavedDocument(benchmark::State &state, int count)
        : file(dir.filePath(QStringLiteral("bench.VRO")))
    {
        // The document and the store live only in this constructor, so a bench that uses the saved
        // file starts without them in memory.
        const std::unique_ptr<Document> doc = makeDocument(count);
        DocumentStore store;
        // Save runs only if create succeeded. Callers must test `ok` and return before their
        // timing loop, since the constructor itself cannot stop the bench.
        ok = store.create(file) && store.save(doc.get());
        if (!ok)
            state.SkipWithError("save failed");
    }
    // Must stay declared before `file`, whose initializer calls dir.filePath(); members are
    // initialized in order of declaration. The folder is removed with this object, so whatever
    // uses files in it has to finish first.
    QTemporaryDir dir;
    QString file;
    bool ok = false;
};

long long residentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        // The first two fields of statm are the total and the resident size in pages, so the first
        // is read only to reach the second. With pages of 4096 bytes, 1000 resident pages give
        // 4096000. A failed read gives 0.
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return (long long)resident * sysconf(_SC_PAGESIZE);
}

// The peak resident size since the last resetPeakResident(), from VmHWM.
long long peakResidentBytes()
{
    long long kb = 0;
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        // Reads line by line until the one that matches; the kernel gives the value in kB, hence
        // the factor 1024 below. If no line matches, the result is 0.
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %lld kB", &kb) == 1)
                break;
        std::fclose(f);
    }
    return kb * 1024;
}

void resetPeakResident()
{
    // Writing 5 to clear_refs makes the kernel set the peak back to the current resident size. If
    // the file cannot be opened, the peak goes on counting from earlier work in the process.
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

long long heapInUse()
{
    // Large blocks that malloc maps on their own are counted in hblkhd and not in uordblks, so
    // both are needed for the bytes in use.
    const struct mallinfo2 info = mallinfo2();
    return (long long)(info.uordblks + info.hblkhd);
}

void BM_DocumentSave(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const std::unique_ptr<Document> doc = makeDocument(count);
    DocumentStore store;
    // Created once, outside the loop: the first iteration saves into a new file, and later ones
    // save the same document over what is there.
    if (!store.create(dir.filePath(QStringLiteral("bench.VRO")))) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        if (!store.save(doc.get())) {
            state.SkipWithError(qPrintable(store.lastError()));
            return;
        }
    }
    // The stats are kept in nanoseconds, so dividing by 1e6 gives milliseconds: 2500000 becomes
    // 2.5.
    const auto &s = store.saveStats();
    state.counters["objects"] = double(s.objectCount);
    state.counters["mapBuild_ms"] = double(s.mapBuildNs) / 1e6;
    state.counters["encode_ms"] = double(s.encodeNs) / 1e6;
    state.counters["write_ms"] = double(s.writeNs) / 1e6;
    state.counters["commit_ms"] = double(s.commitNs) / 1e6;
}

void BM_DocumentLoad(benchmark::State &state)
{
    const int count = int(state.range(0));
    const SavedDocument saved(state, count);
    if (!saved.ok)
        return;
    const QString &file = saved.file;
    DocumentStore store;
    // Opening stays outside the loop, so the timed part is load alone, into a new document each
    // time. BM_OpenAgainstBareSqlite times open and load together and passes true as the last
    // flag, so the two results do not cover the same work.
    if (!store.open(file)) {
        state.SkipWithError(qPrintable(store.lastError()));
        return;
    }
    for (auto _ : state) {
        auto doc = std::make_unique<Document>();
        if (!store.load(doc.get(), false, false)) {
            state.SkipWithError(qPrintable(store.lastError()));
            return;
        }
        // Without the explicit reset the document would be destroyed at the end of the loop body,
        // on the clock. Waiting for the pool keeps work left by this iteration from competing with
        // the next load.
        state.PauseTiming();
        doc.reset();
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
    }
    const auto &s = store.loadStats();
    state.counters["objects"] = double(s.objectCount);
    state.counters["sql_ms"] = double(s.sqlNs) / 1e6;
    state.counters["parse_ms"] = double(s.parseNs) / 1e6;
    state.counters["build_ms"] = double(s.buildNs) / 1e6;
    state.counters["create_ms"] = double(s.createNs) / 1e6;
    state.counters["add_ms"] = double(s.addNs) / 1e6;
    state.counters["link_ms"] = double(s.linkNs) / 1e6;
    state.counters["sortkey_ms"] = double(s.sortKeyNs) / 1e6;
}

// Creating objects as a load does, serially, plus the first name look-up
// each one gets when its attributes are filled.
void BM_ObjectCreate(benchmark::State &state)
{
    const int count = int(state.range(0));
    registerDocumentTypes();
    static const QString types[] = {QStringLiteral("LineObject"), QStringLiteral("RectangleObject"),
                                    QStringLiteral("CircleObject"), QStringLiteral("TextObject"),
                                    QStringLiteral("PolylineObject"), QStringLiteral("ArcObject")};
    const QString probe = QStringLiteral("Label");
    std::vector<std::unique_ptr<DocumentObject>> objects;
    // Reserved up front so that growing the vector is not timed; clear() keeps the capacity for
    // later iterations.
    objects.reserve(size_t(count));
    double createNs = 0.0;
    double lookupNs = 0.0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < count; ++i)
            objects.emplace_back(DocumentObjectFactory::create(types[i % std::size(types)]));
        // One timer serves both phases: the time up to here is creation, and the look-up time is
        // the later reading minus this one. At 200 ms here and 260 ms after the look-ups, 60 ms go
        // to the look-ups.
        const qint64 created = timer.nsecsElapsed();
        for (const auto &object : objects)
            benchmark::DoNotOptimize(object->attributeByName(probe));
        createNs += double(created);
        lookupNs += double(timer.nsecsElapsed() - created);
        state.PauseTiming();
        // Every iteration has to start with new objects, or the look-up would no longer be the
        // first one on each.
        objects.clear();
        state.ResumeTiming();
    }
    // The sums cover all iterations, so they are divided by their number: 600 ms over three
    // iterations is reported as 200.
    state.counters["create_ms"] = createNs / 1e6 / double(state.iterations());
    state.counters["firstLookup_ms"] = lookupNs / 1e6 / double(state.iterations());
}

// Memory a loaded document adds, per object: heap in use (the lasting cost)
// and resident size (which also keeps the load's freed working memory).
void BM_DocumentMemoryPerObject(benchmark::State &state)
{
    const int count = int(state.range(0));
    const SavedDocument saved(state, count);
    if (!saved.ok)
        return;
    const QString &file = saved.file;
    for (auto _ : state) {
        DocumentStore store;
        store.open(file);
        // The baseline is taken with the store already open, pool work finished and free heap
        // pages given back, so the differences below come from the load and not from what ran
        // before. The peak is reset after the baseline is read and before the load starts.
        QThreadPool::globalInstance()->waitForDone();
        malloc_trim(0);
        const long long rssBefore = residentBytes();
        const long long heapBefore = heapInUse();
        resetPeakResident();
        auto doc = std::make_unique<Document>();
        store.load(doc.get(), false, true);
        QThreadPool::globalInstance()->waitForDone(); // the row data is freed
        malloc_trim(0);
        const double objects = double(doc->objects().size());
        // The counters are taken while the document is still alive. Its own fixed cost is shared
        // out over the objects too, which matters little at 100000 of them. A later iteration
        // would overwrite these values.
        state.counters["heapBytesPerObject"] = double(heapInUse() - heapBefore) / objects;
        state.counters["rssBytesPerObject"] = double(residentBytes() - rssBefore) / objects;
        state.counters["peakRssBytesPerObject"] = double(peakResidentBytes() - rssBefore) / objects;
        state.counters["fileBytesPerObject"] = double(QFile(file).size()) / objects;
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}

// The floor for load and save: the same rows read or inserted through the
// bare SQLite interface into plain byte buffers, no Qt types, no objects.
struct RawRow
{
    std::string id;
    std::string typeName;
    std::string data;
};

std::vector<RawRow> readRawRows(const QString &file)
{
    std::vector<RawRow> rows;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    // If opening or preparing fails, `stmt` stays null, the first step does not return SQLITE_ROW,
    // and the result is an empty vector. The open comparison relies on this and treats no rows as
    // failure.
    sqlite3_prepare_v2(db, "SELECT id, type_name, data FROM objects", -1, &stmt, nullptr);
    auto text = [stmt](int column) {
        // SQLite returns a null pointer for an empty value, and std::string must not be built from
        // null, hence the fallback. The bytes stay valid only until the next step, so they are
        // copied, with the length taken from SQLite because the data may contain zero bytes.
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        return std::string(bytes ? bytes : "", size_t(sqlite3_column_bytes(stmt, column)));
    };
    while (sqlite3_step(stmt) == SQLITE_ROW)
        rows.push_back({text(0), text(1), text(2)});
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

sqlite3 *createRawTable(const QByteArray &path)
{
    // The caller owns the returned connection and has to close it. The text primary key gives the
    // table an index of its own, so each insert updates both.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(db, "CREATE TABLE objects (  id        TEXT PRIMARY KEY,  type_name TEXT NOT NULL,  data      TEXT NOT NULL)",
                 nullptr, nullptr, nullptr);
    return db;
}

// One transaction replacing the table's rows, as a save does.
void insertRawRows(sqlite3 *db, const std::vector<RawRow> &rows)
{
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // Emptying the table first lets the same rows be inserted again and again; otherwise their ids
    // would break the primary key from the second call on. Everything shares one transaction, so
    // there is one commit and not one per row.
    sqlite3_exec(db, "DELETE FROM objects", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO objects (id, type_name, data) VALUES (?, ?, ?)", -1, &stmt, nullptr);
    for (const RawRow &row : rows) {
        // The statement is prepared once and reused. It must be reset before new values can be
        // bound after a step; on the first row the reset does nothing.
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, row.id.data(), int(row.id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, row.typeName.data(), int(row.typeName.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(stmt, 3, row.data.data(), int(row.data.size()), SQLITE_TRANSIENT);
        sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_RawSqliteRead(benchmark::State &state)
{
    const int count = int(state.range(0));
    const SavedDocument saved(state, count);
    if (!saved.ok)
        return;
    const QString &file = saved.file;
    for (auto _ : state) {
        // Each iteration opens and closes its own connection, and freeing the rows at the end of
        // the body is timed as well.
        const std::vector<RawRow> rows = readRawRows(file);
        benchmark::DoNotOptimize(rows.data());
        state.counters["objects"] = double(rows.size());
    }
}

void BM_RawSqliteInsert(benchmark::State &state)
{
    const int count = int(state.range(0));
    const SavedDocument saved(state, count);
    if (!saved.ok)
        return;
    const QString &source = saved.file;
    const std::vector<RawRow> rows = readRawRows(source);
    // Placed in the saved document's folder, so it is removed along with it. The connection is
    // closed before `saved` goes out of scope.
    const QByteArray target = saved.dir.filePath(QStringLiteral("raw.VRO")).toUtf8();
    sqlite3 *db = createRawTable(target);
    for (auto _ : state) {
        insertRawRows(db, rows);
    }
    sqlite3_close(db);
    state.counters["objects"] = double(rows.size());
}

// Making and filling objects from stored rows on one thread, as each pool
// thread of an open does: the part of an open that decoding costs.
void BM_ObjectFromRow(benchmark::State &state)
{
    const SavedDocument saved(state, int(state.range(0)));
    if (!saved.ok)
        return;
    const std::vector<RawRow> raw = readRawRows(saved.file);
    std::vector<std::pair<QString, QByteArray>> rows;
    rows.reserve(raw.size());
    // The conversion to Qt types is done ahead of the loop, so only objectFromRow and storing its
    // result are timed. The id is left out: each call gets a default UniqueId.
    for (const RawRow &row : raw)
        rows.emplace_back(QString::fromStdString(row.typeName), QByteArray::fromStdString(row.data));
    std::vector<std::unique_ptr<DocumentObject>> objects;
    objects.reserve(rows.size());
    for (auto _ : state) {
        for (const auto &[type, data] : rows)
            objects.push_back(objectFromRow(type, UniqueId(), data));
        state.PauseTiming();
        objects.clear();
        state.ResumeTiming();
    }
    // The rate counts the rows once per iteration, and inverting it turns rows per time into time
    // per row: five iterations over 20000 rows divide the time by 100000.
    state.counters["ns_per_row"] =
        benchmark::Counter(double(rows.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Side by side, alternating, so both halves of a pair see the same load on
// a shared machine: the store against the bare SQLite floor.
constexpr int kPairs = 5;

double median(std::vector<double> values)
{
    // Sorts its own copy, so the caller's values keep their order. The list must not be empty.
    // Five values give the third smallest; an even number gives the upper of the two middle ones.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double loadAverage()
{
    // A result of -1 means the load could not be read, which no real load average can be. The
    // first number in the file is the average over one minute.
    double load = -1.0;
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1.0;
        std::fclose(f);
    }
    return load;
}

// CPU time of every thread of the process so far, in milliseconds.
double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Seconds and microseconds both become milliseconds: 1 s and 250000 µs give 1250. User and
    // system time are added, so time spent in the kernel on file access counts too.
    auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Wall time of one run; its CPU time over all threads goes to `cpuMs`,
// which a loaded machine changes less than the wall time of parallel work.
double elapsedMs(const std::function<bool()> &run, bool *ok, std::vector<double> &cpuMs)
{
    // The CPU reading encloses the timer, so the cost of reading it stays out of the wall time.
    // With work on several threads the CPU time can exceed the wall time: four busy threads over
    // 100 ms use up to 400 ms.
    const double cpuStart = processCpuMs();
    QElapsedTimer timer;
    timer.start();
    *ok = run() && *ok;
    const double wall = double(timer.nsecsElapsed()) / 1e6;
    cpuMs.push_back(processCpuMs() - cpuStart);
    return wall;
}

// Times `bare` and `store` one after the other, kPairs times, and reports
// the medians and the median of the pairs' ratios.
void runPairs(benchmark::State &state, const std::function<bool()> &bare, const std::function<bool()> &store,
              const std::function<void()> &afterStore)
{
    std::vector<double> storeMs;
    std::vector<double> bareMs;
    std::vector<double> ratios;
    std::vector<double> storeCpuMs;
    std::vector<double> bareCpuMs;
    bool ok = true;
    for (auto _ : state) {
        // A failure ends the loop after the current pair, and no medians are then reported. The
        // vectors live outside the benchmark loop, so further iterations would add their pairs to
        // the same lists.
        for (int pair = 0; pair < kPairs && ok; ++pair) {
            bareMs.push_back(elapsedMs(bare, &ok, bareCpuMs));
            storeMs.push_back(elapsedMs(store, &ok, storeCpuMs));
            // Each ratio compares two neighbouring runs, so a slow spell that hits both largely
            // cancels out: 150 ms against 100 and 600 against 400 both give 1.5.
            ratios.push_back(storeMs.back() / bareMs.back());
            // Runs after both measurements are taken, so clean-up is in neither half. The
            // benchmark's own time does include it, along with both halves of every pair; the
            // counters are the figures to compare.
            afterStore();
        }
    }
    if (!ok)
        return;
    state.counters["store_ms"] = median(storeMs);
    state.counters["bare_ms"] = median(bareMs);
    state.counters["ratio"] = median(ratios);
    state.counters["store_cpu_ms"] = median(storeCpuMs);
    state.counters["bare_cpu_ms"] = median(bareCpuMs);
    state.counters["pairs"] = double(ratios.size());
    state.counters["load1"] = loadAverage();
}

// Open with links registered, as the window does, against reading the rows.
void BM_OpenAgainstBareSqlite(benchmark::State &state)
{
    const SavedDocument saved(state, int(state.range(0)));
    if (!saved.ok)
        return;
    // Declared outside the closure so that the loaded document outlives the timed run and is
    // destroyed in the clean-up step below.
    std::unique_ptr<Document> doc;
    const auto bare = [&] {
        const std::vector<RawRow> rows = readRawRows(saved.file);
        benchmark::DoNotOptimize(rows.data());
        return !rows.empty();
    };
    const auto open = [&] {
        doc = std::make_unique<Document>();
        // Local to the closure, so closing the store is part of the timed run, just as readRawRows
        // closes its connection.
        DocumentStore reader;
        if (!reader.open(saved.file) || !reader.load(doc.get(), false, true)) {
            state.SkipWithError(qPrintable(reader.lastError()));
            return false;
        }
        const auto &s = reader.loadStats();
        // Each pair overwrites these, so they describe the last open, while store_ms is a median
        // over all pairs. The parts therefore need not add up to it.
        state.counters["link_ms"] = double(s.linkNs) / 1e6;
        state.counters["parse_ms"] = double(s.parseNs) / 1e6;
        state.counters["build_ms"] = double(s.buildNs) / 1e6;
        state.counters["sql_ms"] = double(s.sqlNs) / 1e6;
        state.counters["create_ms"] = double(s.createNs) / 1e6;
        state.counters["add_ms"] = double(s.addNs) / 1e6;
        state.counters["sortKey_ms"] = double(s.sortKeyNs) / 1e6;
        return true;
    };
    runPairs(state, bare, open, [&] {
        doc.reset();
        QThreadPool::globalInstance()->waitForDone();
    });
}

// A full save of the document against inserting its rows into a bare table.
void BM_SaveAgainstBareSqlite(benchmark::State &state)
{
    const SavedDocument saved(state, int(state.range(0)));
    if (!saved.ok)
        return;
    // Both halves write the same content: the rows come from the saved file, and the document is
    // loaded from that file too. Neither read is timed.
    const std::vector<RawRow> rows = readRawRows(saved.file);
    auto doc = std::make_unique<Document>();
    {
        DocumentStore reader;
        if (!reader.open(saved.file) || !reader.load(doc.get(), false, true)) {
            state.SkipWithError(qPrintable(reader.lastError()));
            return;
        }
    }
    DocumentStore writer;
    if (!writer.create(saved.dir.filePath(QStringLiteral("store.VRO")))) {
        state.SkipWithError("create failed");
        return;
    }
    // The bare table and the store's file are separate but lie in the same folder, so both halves
    // write to the same file system.
    sqlite3 *db = createRawTable(saved.dir.filePath(QStringLiteral("bare.VRO")).toUtf8());
    const auto bare = [&] {
        insertRawRows(db, rows);
        return true;
    };
    // The writer stays open across the pairs, as does the bare connection, so neither half
    // includes opening a file. From the second pair on, both replace content written before.
    const auto save = [&] {
        if (writer.save(doc.get()))
            return true;
        state.SkipWithError(qPrintable(writer.lastError()));
        return false;
    };
    runPairs(state, bare, save, [] {});
    sqlite3_close(db);
}

} // namespace

// A fixed iteration count makes the library call the function once; otherwise it would call it
// again with growing counts to find a suitable one, and repeat the costly setup each time.
BENCHMARK(BM_RawSqliteRead)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawSqliteInsert)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DocumentSave)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DocumentLoad)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ObjectFromRow)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ObjectCreate)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
// One iteration is enough here, because runPairs repeats the work itself and yields kPairs
// measurements of each side.
BENCHMARK(BM_OpenAgainstBareSqlite)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveAgainstBareSqlite)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DocumentMemoryPerObject)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
