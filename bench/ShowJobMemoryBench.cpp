// The memory of a working run with a small show, as a designer makes it in
// the window: a rig of GDTF fixtures on trusses, a venue drawing, numbering
// and patch, a plan sheet at 1:50 with tags and a schedule, a sheet with a 3D
// viewport, PDF export of both, a save, MVR export and import, a save; then
// the drawing is closed and opened again, and the 3D view and both sheets are
// visited. Reports the peak resident memory of each half, the saved file's
// size and what its sheet viewports store at each save. BM_HandShowJobMemory
// does the same with the sheets a designer's hand job makes: four A2 sheets
// at 1:50 (plan with tags and schedule, isometric, two elevations), each
// exported to PDF on its own; then, as in the window, Auto Sheets is run and
// kept, every sheet is shown and rendered, and the tag style editor is
// opened on the plan's style and closed again; then the plan Auto Sheets
// made gets tags and a schedule, and each of its four sheets is exported to
// PDF on its own (the peak after each of these steps is reported).
//
// Needs an X server (DISPLAY) and VRO_BENCH_GDTF_DIR, a folder of .gdtf
// archives (the fixtures cycle through them); VRO_BENCH_VENUE names a DXF
// drawing to import as the venue (none without it); VRO_BENCH_OUT names a
// folder to keep the saved show in (show.VRO).
//
// BM_ReopenedShowMemory works on a show a designer made in the window
// (VRO_BENCH_SHOW, copied first): reopened, the 3D view raised, every sheet
// visited, the PDF of every sheet exported, saved, and every PDF exported
// again. Reports its peak, what stays resident, how long each export of
// every sheet took and what the saved file and its viewports hold;
// VRO_BENCH_OUT names a folder to keep the PDFs in.
#include "BenchMainWindow.h"
#include "BenchStatus.h"
#include "app/MainWindow.h"
#include "app/PaperRoom.h"
#include "app/ScriptingUi.h"
#include "app/ToolWindows.h"
#include "devtools/fixtures/RigFixtureGen.h"
#include "exchange/mvr/MvrExporter.h"
#include "library/AssetEditorWindow.h"
#include "paperwork/autosheets/AutoSheetsSession.h"
#include "platform/turns/FreeElsewhere.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/Viewport.h"
#include "scripting/Interpreter.h"
#include "scripting/ScriptHost.h"
#include "scripting/ScriptManager.h"
#include "storage/DocumentStore.h"
#include "storage/Sqlite.h"
#include "tools/Workbench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

using namespace VRO;

namespace {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_showjob";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("VRO_NO_LEARNED_PROGRESS", "1");
        // As the program starts.
        keepLargeBlocksMapped();
        // Never destroyed: its clean-up would run after Qt's own statics went.
        new QApplication(argc, argv);
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nvro.lifecycle.info=false"));
        registerDocumentTypes();
    }
}

void settle(int ms = 200)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Shown with the scripting host the program gives its window.
bool showWithScripting(MainWindow &window)
{
    Scripting::installScriptingUi(&window);
    return showUntilReady(window, 20000);
}

// Runs a script in the window as Scripts > Run Script File does; the error
// text when it failed.
QString runScript(const QString &folder, const QString &name, const QString &source)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(source.toUtf8()) < 0)
        return QStringLiteral("cannot write ") + path;
    file.close();
    const Scripting::ScriptResult result = Scripting::ScriptManager::instance().runScriptFile(path);
    // Imports and saves a script asks for run after it.
    settle();
    return result.ok ? QString() : result.error;
}

QString waitIdle(const QString &folder)
{
    return runScript(folder, QStringLiteral("idle.py"), QStringLiteral("import vro\nvro.app.wait_idle()\n"));
}

PaperProperties *sheetNamed(Document *document, const QString &name)
{
    for (const auto &object : document->objects())
        if (auto *space = qobject_cast<GeneralSceneDescription *>(object.get()); space && space->isSheet())
            if (space->label() == name)
                if (auto *paper = qobject_cast<PaperProperties *>(space->paperSetupLink().linkedObject()))
                    return paper;
    return nullptr;
}

GeneralSceneDescription *designSpace(Document *document)
{
    for (const auto &object : document->objects())
        if (auto *space = qobject_cast<GeneralSceneDescription *>(object.get()); space && !space->isSheet())
            return space;
    return nullptr;
}

// `render`: each viewport of a sheet is rendered as its Render button does,
// whatever its size, once the sheet shows.
bool visitSheet(MainWindow &window, const QString &folder, PaperProperties *sheet, bool render)
{
    window.showPaperSheet(sheet);
    settle(500);
    if (render)
        for (const auto &object : window.document()->objects())
            if (auto *viewport = qobject_cast<Viewport *>(object.get()))
                Q_EMIT viewport->manualRenderRequested();
    return waitIdle(folder).isEmpty();
}

bool visitSheets(MainWindow &window, const QString &folder, const QStringList &names, bool render)
{
    window.setWorkbench(window.paperworkWorkbench);
    for (const QString &name : names) {
        PaperProperties *sheet = sheetNamed(window.document(), name);
        if (!sheet || !visitSheet(window, folder, sheet, render))
            return false;
    }
    window.setWorkbench(window.designWorkbench);
    return true;
}

// What the saved file's sheet viewports hold: their stored pictures and
// their scope snapshots, in bytes.
void measureViewports(const QString &file, Document *document, benchmark::State &state, const std::string &prefix)
{
    double pictures = 0, snapshots = 0, snapshots3D = 0, viewports = 0, stored = 0;
    Sqlite db;
    if (db.open(file, Sqlite::OpenMode::ReadOnly)) {
        Stmt query(db, QStringLiteral("SELECT length(png) FROM viewport_renders"));
        while (query.isPrepared() && query.step() == 0)
        {
            pictures += double(query.columnInt64(0));
            ++stored;
        }
    }
    for (const auto &object : document->objects())
        if (const auto *viewport = qobject_cast<const Viewport *>(object.get()); viewport && ++viewports)
            if (const auto *text = viewport->attributeByName(QStringLiteral("CompletedScopeSnapshot"))) {
                const double bytes = double(text->toVariant().toString().toUtf8().size());
                snapshots += bytes;
                if (viewport->sourceKind().compare(QLatin1String("3d"), Qt::CaseInsensitive) == 0)
                    snapshots3D += bytes;
            }
    state.counters[prefix + "renders_kb"] = pictures / 1024.0;
    state.counters[prefix + "renders"] = stored;
    state.counters[prefix + "snapshots_kb"] = snapshots / 1024.0;
    state.counters[prefix + "snapshots_3d_kb"] = snapshots3D / 1024.0;
    state.counters["viewports"] = viewports;
}

// Python goes before the window it reaches, as at the program's end.
void closeWithScripting(std::unique_ptr<MainWindow> &window)
{
    Scripting::setRunHooks({}, {});
    Scripting::ScriptManager::instance().documentProvider = nullptr;
    Scripting::shutdown();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The plan sheet both jobs make, named by PLAN_NAME and sized by PLAN_SIZE,
// after numbering and patch: a 1:50 viewport of the rig, its channel tags
// and the instrument schedule.
const char *kPlanSheet = R"(import vro, os
doc = vro.doc()
fixtures = vro.ops.lighting.fixtures()
vro.ops.lighting.number_channels(1)
vro.ops.lighting.patch(1, 1)
plan = doc.add_sheet(PLAN_NAME, size=PLAN_SIZE)
vp = vro.ops.paperwork.create_viewport(bounds=fixtures, sheet=plan, scale=50, margin=1000)
style = vro.ops.paperwork.data_tag_style('Channel', attribute='Channel', format='CH {value}', size=10)
with doc.on_canvas(plan):
    vro.ops.paperwork.tag_all(style, fixtures, viewport=vp)
    vro.ops.paperwork.schedule_table(preset='instrument_schedule', at=(20, -20))
)";

const QString kMakeSheets = QStringLiteral("PLAN_NAME, PLAN_SIZE = 'Plan', 'A1'\n") + QString::fromUtf8(kPlanSheet)
    + QStringLiteral("views = doc.add_sheet('Views', size='A3')\n"
                     "vro.ops.paperwork.create_viewport(bounds=fixtures, sheet=views, view='iso', scale=50, "
                     "margin=1000)\n");

const char *kExport = R"(import vro, os
doc = vro.doc()
out = os.environ['VRO_JOB_DIR']
doc.sheet('Plan').export_pdf(os.path.join(out, 'plan.pdf'))
doc.sheet('Views').export_pdf(os.path.join(out, 'views.pdf'))
)";

// The designer's hand job: four A2 sheets at 1:50 as Auto Sheets lays them
// out (the plan with its tags and schedule, the isometric and two
// elevations), each exported to PDF on its own.
const QString kMakeHandSheets =
    QStringLiteral("PLAN_NAME, PLAN_SIZE = 'Overall Plan', 'A2'\n") + QString::fromUtf8(kPlanSheet)
    + QStringLiteral("for name, view in (('Isometric', 'iso'), ('Front Elevation', 'front'), "
                     "('Side Elevation', 'left')):\n"
                     "    sheet = doc.add_sheet(name, size='A2')\n"
                     "    vro.ops.paperwork.create_viewport(bounds=fixtures, sheet=sheet, view=view, scale=50, "
                     "margin=1000)\n");

const char *kHandExport = R"(import vro, os
doc = vro.doc()
out = os.environ['VRO_JOB_DIR']
for name in ('Overall Plan', 'Isometric', 'Front Elevation', 'Side Elevation'):
    doc.sheet(name).export_pdf(os.path.join(out, name + '.pdf'))
)";

// What the designer does on the plan Auto Sheets made: a tag style of
// their own, Tag All through its viewport and the instrument schedule.
const char *kAutoTags = R"(import vro
doc = vro.doc()
plan = [s for s in doc.sheets if s.name == 'Overall Plan'][-1]
fixtures = vro.ops.lighting.fixtures()
style = vro.ops.paperwork.data_tag_style('Unit', attribute='Channel', format='U {value}', size=8)
with doc.on_canvas(plan):
    vro.ops.paperwork.tag_all(style, fixtures, viewport=plan.viewports[0])
    vro.ops.paperwork.schedule_table(preset='instrument_schedule', at=(20, -20))
)";

// Then each of Auto Sheets' sheets (the last of its name) exported on its
// own, as its File > Export > PDF does.
const char *const kAutoExported[] = {"Overall Plan", "Isometric", "Front Elevation", "Left Elevation"};
const char *kAutoExport = R"(import vro, os
doc = vro.doc()
sheet = [s for s in doc.sheets if s.name == '%1'][-1]
sheet.export_pdf(os.path.join(os.environ['VRO_JOB_DIR'], 'auto %1.pdf'))
)";

struct ShowJob
{
    QString makeSheets;
    QStringList sheets;
    const char *exportPdfs;
    // Auto Sheets, every sheet and the tag style editor, as the window's user.
    bool windowSteps = false;
};

void runShowJob(benchmark::State &state, const ShowJob &job);
QList<PaperProperties *> allSheets(Document *document);

// Auto Sheets as its button starts it, kept as its Accept keeps it.
bool keepAutoSheets(MainWindow &window)
{
    window.onAutoSheetsRequested();
    AutoSheetsSession *session = window.windowParts().paperRoom->autoSheetsPreview();
    if (!session)
        return false;
    session->accept();
    return true;
}

// The editor the library opens on a tag style, shown until its canvas drew,
// then closed as its Done button closes it.
bool openAndCloseTagEditor(MainWindow &window, const QString &folder)
{
    Asset *style = nullptr;
    for (const auto &object : window.document()->objects())
        if (auto *asset = qobject_cast<Asset *>(object.get()); asset && DataTagStyle::isGraphic(asset))
            style = asset;
    if (!style)
        return false;
    window.openAssetEditorWindow(style);
    AssetEditorWindow *editor = window.windowParts().toolWindows->assetEditor();
    if (!editor)
        return false;
    settle(1000);
    waitIdle(folder);
    editor->close();
    settle(500);
    return waitIdle(folder).isEmpty();
}

// Every sheet of the document shown and rendered, as `visitSheets`.
bool visitAllSheets(MainWindow &window, const QString &folder)
{
    const QList<PaperProperties *> sheets = allSheets(window.document());
    window.setWorkbench(window.paperworkWorkbench);
    for (PaperProperties *sheet : sheets)
        if (!visitSheet(window, folder, sheet, true))
            return false;
    window.setWorkbench(window.designWorkbench);
    return !sheets.isEmpty();
}

void BM_ShowJobMemory(benchmark::State &state)
{
    runShowJob(state, {kMakeSheets, {QStringLiteral("Plan"), QStringLiteral("Views")}, kExport});
}
BENCHMARK(BM_ShowJobMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HandShowJobMemory(benchmark::State &state)
{
    runShowJob(state, {kMakeHandSheets,
                       {QStringLiteral("Overall Plan"), QStringLiteral("Isometric"), QStringLiteral("Front Elevation"),
                        QStringLiteral("Side Elevation")},
                       kHandExport, true});
}
BENCHMARK(BM_HandShowJobMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void runShowJob(benchmark::State &state, const ShowJob &job)
{
    ensureApplication();
    const QString gdtfDir = qEnvironmentVariable("VRO_BENCH_GDTF_DIR");
    if (qEnvironmentVariableIsEmpty("DISPLAY") || gdtfDir.isEmpty()) {
        state.SkipWithError("needs DISPLAY and VRO_BENCH_GDTF_DIR");
        return;
    }
    QTemporaryDir dir;
    qputenv("VRO_JOB_DIR", dir.path().toUtf8());
    const QString rig = dir.filePath(QStringLiteral("rig.VRO"));
    const QString show = dir.filePath(QStringLiteral("show.VRO"));
    {
        Document document;
        if (runPerfRigFixtureGen(&document, rig, 0, 30, gdtfDir, {QStringLiteral("*")}) != 0) {
            state.SkipWithError("could not make the rig");
            return;
        }
    }
    double workPeak = 0, reopenPeak = 0, fileMb = 0;
    for (auto _ : state) {
        auto window = std::make_unique<MainWindow>();
        window->benchMode = true;
        if (!showWithScripting(*window) || !window->openFile(rig, false)) {
            state.SkipWithError("open failed");
            return;
        }
        window->flushPostOpenInit();
        resetPeak();
        const auto fail = [&](const QString &what, const QString &error) {
            state.SkipWithError((what + QStringLiteral(": ") + error).toStdString().c_str());
        };
        if (const QString venue = qEnvironmentVariable("VRO_BENCH_VENUE"); !venue.isEmpty()) {
            if (const QString error = runScript(dir.path(), QStringLiteral("venue.py"),
                                                QStringLiteral("import vro\nvro.doc().import_file(%1)\n")
                                                    .arg(QStringLiteral("r'") + venue + QStringLiteral("'")));
                !error.isEmpty())
                return fail(QStringLiteral("venue"), error);
            waitIdle(dir.path());
        }
        if (const QString error = runScript(dir.path(), QStringLiteral("sheets.py"), job.makeSheets);
            !error.isEmpty())
            return fail(QStringLiteral("sheets"), error);
        if (!visitSheets(*window, dir.path(), job.sheets, true))
            return fail(QStringLiteral("visit"), QStringLiteral("no sheets"));
        if (job.windowSteps) {
            state.counters["scripted_sheets_mb"] = statusMegabytes("VmHWM:");
            window->setWorkbench(window->paperworkWorkbench);
            if (!keepAutoSheets(*window))
                return fail(QStringLiteral("auto sheets"), QStringLiteral("no preview"));
            waitIdle(dir.path());
            state.counters["auto_sheets_mb"] = statusMegabytes("VmHWM:");
            if (!visitAllSheets(*window, dir.path()))
                return fail(QStringLiteral("auto sheets visit"), QStringLiteral("no sheets"));
            state.counters["every_sheet_mb"] = statusMegabytes("VmHWM:");
            if (!openAndCloseTagEditor(*window, dir.path()))
                return fail(QStringLiteral("tag editor"), QStringLiteral("no style"));
            state.counters["tag_editor_mb"] = statusMegabytes("VmHWM:");
            // What stays resident once the editor is closed.
            state.counters["tag_editor_held_mb"] = statusMegabytes("VmRSS:");
            if (const QString error = runScript(dir.path(), QStringLiteral("auto_tags.py"), QString::fromUtf8(kAutoTags));
                !error.isEmpty())
                return fail(QStringLiteral("auto tags"), error);
            state.counters["auto_tags_mb"] = statusMegabytes("VmHWM:");
            for (const char *name : kAutoExported)
                if (const QString error = runScript(dir.path(), QStringLiteral("auto_pdf.py"),
                                                    QString::fromUtf8(kAutoExport).arg(QString::fromUtf8(name)));
                    !error.isEmpty())
                    return fail(QStringLiteral("auto pdf"), error);
            state.counters["auto_pdfs_mb"] = statusMegabytes("VmHWM:");
            state.counters["auto_pdfs_held_mb"] = statusMegabytes("VmRSS:");
        }
        if (const QString error = runScript(dir.path(), QStringLiteral("export.py"), QString::fromUtf8(job.exportPdfs));
            !error.isEmpty())
            return fail(QStringLiteral("export"), error);
        // Saved as a user saves before the exchange, renders and all.
        QString error;
        if (!window->saveDocumentAs(show, &error))
            return fail(QStringLiteral("save"), error);
        measureViewports(show, window->document(), state, "rendered_");
        state.counters["rendered_file_mb"] = double(QFileInfo(show).size()) / (1024.0 * 1024.0);
        const QString mvr = dir.filePath(QStringLiteral("show.mvr"));
        DocumentStore *store = window->sessions().activeStore();
        const MvrExportResult exported = MvrExporter::exportToMvr(window->document(), designSpace(window->document()),
                                                                  store ? &store->assetStore() : nullptr, mvr, {});
        if (!exported.ok)
            return fail(QStringLiteral("mvr export"), exported.error);
        if (const QString error = runScript(dir.path(), QStringLiteral("mvr.py"),
                                            QStringLiteral("import vro\nvro.doc().import_file(r'%1')\n").arg(mvr));
            !error.isEmpty())
            return fail(QStringLiteral("mvr import"), error);
        waitIdle(dir.path());
        if (!window->saveDocumentAs(show, &error))
            return fail(QStringLiteral("save"), error);
        workPeak = statusMegabytes("VmHWM:");
        // The show made, for BM_ReopenedShowMemory to reopen.
        if (const QString out = qEnvironmentVariable("VRO_BENCH_OUT"); !out.isEmpty()) {
            const QString kept = QDir(out).filePath(QStringLiteral("show.VRO"));
            QFile::remove(kept);
            QFile::copy(show, kept);
        }
        double pdfBytes = 0;
        for (const QFileInfo &pdf : QDir(dir.path()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
            pdfBytes += double(pdf.size());
        state.counters["pdf_kb"] = pdfBytes / 1024.0;
        fileMb = double(QFileInfo(show).size()) / (1024.0 * 1024.0);
        measureViewports(show, window->document(), state, "");
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();

        resetPeak();
        window = std::make_unique<MainWindow>();
        window->benchMode = true;
        if (!showWithScripting(*window) || !window->openFile(show, false))
            return fail(QStringLiteral("reopen"), QStringLiteral("open failed"));
        window->flushPostOpenInit();
        window->raise3DDock();
        settle(1000);
        if (!visitSheets(*window, dir.path(), job.sheets, false))
            return fail(QStringLiteral("reopen visit"), QStringLiteral("no sheets"));
        reopenPeak = statusMegabytes("VmHWM:");
        closeWithScripting(window);
    }
    state.counters["work_peak_mb"] = workPeak;
    state.counters["reopen_peak_mb"] = reopenPeak;
    state.counters["file_mb"] = fileMb;
}

QList<PaperProperties *> allSheets(Document *document)
{
    QList<PaperProperties *> sheets;
    for (const auto &object : document->objects())
        if (auto *space = qobject_cast<GeneralSceneDescription *>(object.get()); space && space->isSheet())
            if (auto *paper = qobject_cast<PaperProperties *>(space->paperSetupLink().linkedObject()))
                sheets.append(paper);
    return sheets;
}

void BM_ReopenedShowMemory(benchmark::State &state)
{
    ensureApplication();
    const QString original = qEnvironmentVariable("VRO_BENCH_SHOW");
    if (qEnvironmentVariableIsEmpty("DISPLAY") || original.isEmpty()) {
        state.SkipWithError("needs DISPLAY and VRO_BENCH_SHOW");
        return;
    }
    QTemporaryDir dir;
    // VRO_BENCH_OUT keeps the PDFs to look at.
    const QString out = qEnvironmentVariable("VRO_BENCH_OUT", dir.path());
    qputenv("VRO_JOB_DIR", out.toUtf8());
    const QString show = dir.filePath(QStringLiteral("show.VRO"));
    for (auto _ : state) {
        QFile::remove(show);
        if (!QFile::copy(original, show) || !QFile::setPermissions(show, QFile::ReadOwner | QFile::WriteOwner)) {
            state.SkipWithError("cannot copy the show");
            return;
        }
        resetPeak();
        auto window = std::make_unique<MainWindow>();
        window->benchMode = true;
        if (!showWithScripting(*window) || !window->openFile(show, false)) {
            state.SkipWithError("open failed");
            return;
        }
        window->flushPostOpenInit();
        window->raise3DDock();
        settle(1000);
        state.counters["after_3d_mb"] = statusMegabytes("VmHWM:");
        window->setWorkbench(window->paperworkWorkbench);
        const QList<PaperProperties *> sheets = allSheets(window->document());
        for (PaperProperties *sheet : sheets) {
            window->showPaperSheet(sheet);
            settle(500);
            waitIdle(dir.path());
        }
        state.counters["after_sheets_mb"] = statusMegabytes("VmHWM:");
        const QString exportAll = QStringLiteral("import vro, os\n"
                                                 "out = os.environ['VRO_JOB_DIR']\n"
                                                 "for i, s in enumerate(vro.doc().sheets):\n"
                                                 "    s.export_pdf(os.path.join(out, 'sheet-%d.pdf' % i))\n");
        QElapsedTimer exporting;
        exporting.start();
        if (const QString error = runScript(dir.path(), QStringLiteral("export.py"), exportAll); !error.isEmpty()) {
            state.SkipWithError(("export: " + error).toStdString().c_str());
            return;
        }
        state.counters["export_ms"] = double(exporting.elapsed());
        QString error;
        if (!window->saveDocumentAs(show, &error)) {
            state.SkipWithError(("save: " + error).toStdString().c_str());
            return;
        }
        state.counters["peak_mb"] = statusMegabytes("VmHWM:");
        // What stays resident once the PDFs are made; then every sheet
        // exported again, as a designer does after a last change.
        state.counters["exported_held_mb"] = statusMegabytes("VmRSS:");
        exporting.restart();
        if (const QString error = runScript(dir.path(), QStringLiteral("export.py"), exportAll); !error.isEmpty()) {
            state.SkipWithError(("second export: " + error).toStdString().c_str());
            return;
        }
        state.counters["second_export_ms"] = double(exporting.elapsed());
        state.counters["second_export_peak_mb"] = statusMegabytes("VmHWM:");
        state.counters["file_mb"] = double(QFileInfo(show).size()) / (1024.0 * 1024.0);
        state.counters["sheets"] = double(sheets.size());
        measureViewports(show, window->document(), state, "");
        closeWithScripting(window);
    }
}
BENCHMARK(BM_ReopenedShowMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
