#include "devtools/PythonSelfTest.h"

#include "devtools/CheckReport.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/paperwork/TitleBlockStarter.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/LightingDevice.h"
#include "scripting/Interpreter.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace VRO::devtools {

namespace {

using Scripting::RunOptions;
using Scripting::ScriptManager;
using Scripting::ScriptResult;

// The scripts live in the program's resources, so the self-test needs no
// files beside it.
QString script(const char *name)
{
    QFile file(QStringLiteral(":/selftest-scripts/%1.py").arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

int countObjectsOfType(const Document &document, const QString &type)
{
    int n = 0;
    for (const auto &object : document.objects())
        n += object->typeName() == type ? 1 : 0;
    return n;
}

int lineCount(const Document &document)
{
    return countObjectsOfType(document, QStringLiteral("LineObject"));
}

bool nearlyEqual(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

QString number(double value)
{
    return QString::number(value, 'g', 15);
}

void setNumber(DocumentObject *object, const char *name, double value)
{
    if (Attribute *attribute = object->attributeByName(QLatin1String(name)))
        attribute->fromVariant(value);
}

void echo(const char *name, const ScriptResult &result)
{
    std::printf("  %s output: %s\n", name, result.output.trimmed().toUtf8().constData());
    std::fflush(stdout);
}

void writeScriptFile(const QString &root, const QString &relative, const QByteArray &bytes)
{
    const QString path = root + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

ScriptManager::PluginEntry findPlugin(const QString &name)
{
    for (const ScriptManager::PluginEntry &plugin : ScriptManager::instance().plugins)
        if (plugin.name == name)
            return plugin;
    return {};
}

ScriptResult failedRun()
{
    return {};
}

class SelfTest
{
public:
    explicit SelfTest(CheckReport &report) : m_report(report) {}

    void runnerBasics();
    void console();
    void timeBudget();
    void scriptManager();
    void apiScripts();

private:
    bool check(bool passed, const QString &label) { return m_report.check(passed, label); }
    int undoCount() const { return int(m_document.undoStackNames().size()); }
    ScriptResult hardening(const char *name, const QString &label, const QString &session, const QString &marker,
                           const QString &checkLabel);
    // A plain run with its echo line and check line; on the self-test
    // document unless another is given.
    ScriptResult operations(const char *name, const char *label, const char *echoName, const QString &checkLabel,
                            Document *document = nullptr);
    void viewportCamera();
    void dataTagFieldKeys();
    // Lighting devices of the type "Lighting Device" with its schema; without
    // the type only when evenWithoutType.
    void addFixtures(const QString &labelPattern, int count, const char *attribute, const QList<int> &values,
                     bool evenWithoutType);

    CheckReport &m_report;
    Document m_document;
};

void SelfTest::runnerBasics()
{
    const int u0 = undoCount();
    const ScriptResult added = Scripting::runScript(&m_document, script("add_lines"), QStringLiteral("Python: add lines"));
    echo("script", added);
    check(added.ok, QStringLiteral("script runs ") + added.error);
    check(lineCount(m_document) == 3, QStringLiteral("3 lines created"));
    const QStringList names = m_document.undoStackNames();
    check(names.size() == u0 + 1 && names.last() == QLatin1String("Python: add lines"),
          QStringLiteral("exactly one undo step, named"));
    check(added.output.contains(QLatin1String("lines 3")), QStringLiteral("print() captured"));

    const LineObject *last = nullptr;
    for (const auto &object : m_document.objects())
        if (auto *line = dynamic_cast<const LineObject *>(object.get()))
            last = line;
    if (last) {
        const double x = last->location().x + last->endPoint().x;
        const double y = last->location().y + last->endPoint().y;
        check(nearlyEqual(x, 3000) && nearlyEqual(y, -500),
              QStringLiteral("unit/axis conversion (300 mm, +50 mm) -> (3000, -500) su, got (%1, %2)")
                  .arg(number(x), number(y)));
    }
    m_document.undo();
    check(lineCount(m_document) == 0, QStringLiteral("undo removes all 3"));
    m_document.redo();
    check(lineCount(m_document) == 3, QStringLiteral("redo restores all 3"));

    const int u1 = undoCount();
    const ScriptResult failing = Scripting::runScript(&m_document, script("failing"), QStringLiteral("Python: failing"));
    check(!failing.ok && failing.error.contains(QLatin1String("boom")),
          QStringLiteral("exception reported: ") + failing.error.section(QLatin1Char('\n'), 0, 0));
    check(lineCount(m_document) == 3, QStringLiteral("failed script's objects removed"));
    check(undoCount() == u1, QStringLiteral("failed script adds no undo step"));

    const ScriptResult readOnly = Scripting::runScript(&m_document, script("read_only"), QStringLiteral("Python: read only"));
    check(readOnly.ok, QStringLiteral("read-only script runs ") + readOnly.error);
    check(undoCount() == u1, QStringLiteral("read-only / no-net-change script adds no undo step"));

    const ScriptResult stdlib = Scripting::runScript(&m_document, script("stdlib"), QStringLiteral("Python: stdlib"));
    check(stdlib.ok && stdlib.output.contains(QLatin1String("3.142")), QStringLiteral("stdlib imports ") + stdlib.error);
}

void SelfTest::console()
{
    RunOptions options;
    options.label = QStringLiteral("Python console");
    options.filename = QStringLiteral("<console>");
    options.namespaceKey = QStringLiteral("selftest-console");
    options.echo = true;
    const ScriptResult assign = Scripting::runScript(&m_document, QStringLiteral("answer = 6 * 7"), options);
    const ScriptResult read = Scripting::runScript(&m_document, QStringLiteral("answer + 1"), options);
    check(assign.ok && read.ok && read.output.trimmed() == QLatin1String("43"),
          QStringLiteral("console namespace persists + echoes expressions: ") + read.output.trimmed() + read.error);
    const ScriptResult divide = Scripting::runScript(&m_document, QStringLiteral("x = 1\n1 / 0\n"), options);
    check(!divide.ok && divide.error.contains(QLatin1String("ZeroDivisionError"))
              && divide.error.contains(QLatin1String("<console>")) && !divide.error.contains(QLatin1String("<vro_host>")),
          QStringLiteral("traceback names the user's code, not the host"));
}

void SelfTest::timeBudget()
{
    const int u2 = undoCount();
    RunOptions options;
    options.label = QStringLiteral("Python: runaway");
    options.timeBudgetMs = 300;
    QElapsedTimer clock;
    clock.start();
    const ScriptResult runaway = Scripting::runScript(&m_document, script("runaway"), options);
    const qint64 elapsed = clock.elapsed();
    check(!runaway.ok && runaway.timedOut && clock.elapsed() < 5000,
          QStringLiteral("runaway script stopped by its time budget (%1 ms) ").arg(elapsed) + runaway.error);
    check(lineCount(m_document) == 3 && undoCount() == u2, QStringLiteral("timed-out script rolled back"));
    const ScriptResult after =
        Scripting::runScript(&m_document, QStringLiteral("print('still alive')"), QStringLiteral("Python: after"));
    check(after.ok && after.output.contains(QLatin1String("still alive")),
          QStringLiteral("interpreter usable after an interrupt ") + after.error);
}

void SelfTest::scriptManager()
{
    QTemporaryDir folder;
    const QString root = folder.path();
    writeScriptFile(root, QStringLiteral("modules/shapes.py"),
                    "import vro\n\ndef diagonal(n):\n    return vro.add_line(0, 0, n, n)\n");
    writeScriptFile(root, QStringLiteral("two_lines.py"),
                    "import shapes\nshapes.diagonal(10)\nshapes.diagonal(20)\n"
                    "print('drew', __file__.endswith('two_lines.py'))\n");
    writeScriptFile(root, QStringLiteral("hello/plugin.json"), R"({"name": "Hello", "version": "1.0", "vro_api": "0.1"})");
    writeScriptFile(root, QStringLiteral("hello/__init__.py"),
                    "import vro\nfrom . import helper\n\ndef register():\n"
                    "    vro.register_command('Hello line', helper.draw)\n");
    writeScriptFile(root, QStringLiteral("hello/helper.py"), "import vro\n\ndef draw():\n    vro.add_line(0, 0, 5, 5)\n");
    writeScriptFile(root, QStringLiteral("broken/plugin.json"), R"({"name": "Broken"})");
    writeScriptFile(root, QStringLiteral("broken/__init__.py"), "raise RuntimeError('broken plugin')\n");
    writeScriptFile(root, QStringLiteral("future/plugin.json"), R"({"name": "Future", "vro_api": "9.0"})");
    writeScriptFile(root, QStringLiteral("future/__init__.py"), "\n");

    ScriptManager &manager = ScriptManager::instance();
    manager.scriptsDir = root;
    manager.documentProvider = [this] { return &m_document; };
    manager.startup();

    check(manager.plugins.size() == 3 && findPlugin(QStringLiteral("Hello")).loaded,
          QStringLiteral("plugin with a relative import loads ") + findPlugin(QStringLiteral("Hello")).error);
    const ScriptManager::PluginEntry broken = findPlugin(QStringLiteral("Broken"));
    check(!broken.loaded && broken.error.contains(QLatin1String("broken plugin")),
          QStringLiteral("a raising plugin is isolated and reported"));
    const ScriptManager::PluginEntry future = findPlugin(QStringLiteral("Future"));
    check(!future.loaded && future.error.contains(QLatin1String("needs vro API")),
          QStringLiteral("a plugin needing a newer vro API is refused"));
    check(manager.commands().size() == 1, QStringLiteral("plugin registered one command"));

    const int lines = lineCount(m_document);
    const int u3 = undoCount();
    auto runOnlyCommand = [&manager] {
        const auto commands = manager.commands();
        return commands.size() == 1 ? manager.runCommand(commands.first().id) : failedRun();
    };
    const ScriptResult command = manager.commands().isEmpty() ? failedRun()
                                                              : manager.runCommand(manager.commands().first().id);
    check(command.ok && lineCount(m_document) == lines + 1 && undoCount() == u3 + 1
              && m_document.undoStackNames().last() == QLatin1String("Hello line"),
          QStringLiteral("command runs as one named undo step ") + command.error);

    const ScriptResult loose = manager.scripts.size() == 1 ? manager.runScriptFile(manager.scripts.first().path)
                                                           : failedRun();
    check(loose.ok && lineCount(m_document) == lines + 3 && loose.output.contains(QLatin1String("drew True")),
          QStringLiteral("loose script runs, imports modules/, sees __file__ ") + loose.error);

    writeScriptFile(root, QStringLiteral("hello/helper.py"),
                    "import vro\n\ndef draw():\n    vro.add_line(0, 0, 5, 5)\n    vro.add_line(0, 0, 6, 6)\n");
    manager.reload();
    const ScriptResult reloaded = runOnlyCommand();
    check(reloaded.ok && lineCount(m_document) == lines + 5,
          QStringLiteral("reload picks up an edited plugin module without restart ") + reloaded.error);
    manager.shutdown();
    check(manager.commands().isEmpty(), QStringLiteral("manager shutdown releases commands"));
}

ScriptResult SelfTest::hardening(const char *name, const QString &label, const QString &session, const QString &marker,
                                 const QString &checkLabel)
{
    RunOptions options;
    options.label = label;
    options.namespaceKey = session;
    const ScriptResult result = Scripting::runScript(&m_document, script(name), options);
    if (!checkLabel.isEmpty())
        check(result.ok && result.output.contains(marker), checkLabel + result.error);
    return result;
}

void SelfTest::apiScripts()
{
    // The object API, with the undo steps a named block inside a run makes.
    const int u = undoCount();
    operations("api", "Python: api", "api", QStringLiteral("vro object API script "));
    const QStringList added = m_document.undoStackNames().mid(u);
    check(added == QStringList{QStringLiteral("Python: api"), QStringLiteral("Named step"), QStringLiteral("Python: api")},
          QStringLiteral("doc.transaction() makes its own named undo step; a raising block leaves none: ")
              + added.join(QStringLiteral(", ")));
    const SceneObject *circle = nullptr;
    for (const auto &object : m_document.objects())
        if (object->typeName() == QLatin1String("CircleObject"))
            circle = dynamic_cast<const SceneObject *>(object.get());
    check(circle && nearlyEqual(circle->location().x, 5100) && nearlyEqual(circle->location().y, -2500),
          QStringLiteral("public mm / Y-up converted to su / Y-down at the binding"));

    viewportCamera();

    const ScriptResult docs = Scripting::runScript(&m_document, script("docs"), QStringLiteral("Python: docs"));
    check(docs.ok, QStringLiteral("every public vro symbol has a docstring: ") + docs.output.trimmed());

    operations("rigging", "Python: rigging", "rigging", QStringLiteral("rigging ops layer script "));
    {
        Document fresh;
        operations("transform_align", "Python: transform/align", "transform/align",
                   QStringLiteral("transform + align/distribute ops layer script "), &fresh);
    }
    operations("solid_ops", "Python: solid ops", "solid ops", QStringLiteral("boolean + push/pull ops layer script "));
    operations("sheets", "Python: sheets", "sheets", QStringLiteral("sheet + viewport ops script "));
    operations("tool_api", "Python: tool api", "tool api",
               QStringLiteral("vro.Tool register/unregister + events + preview + fail: "));
    addFixtures(QStringLiteral("SelftestFixture%1"), 3, "footprint", {8, 8, 8}, false);
    operations("lighting_ops", "Python: lighting ops", "lighting", QStringLiteral("lighting + DMX + staging ops script "));
    dataTagFieldKeys();
    operations("data_tags", "Python: data tags", "data tags", QStringLiteral("data tag ops script "));
    operations("proof_tools", "Python: proof tools", "proof tools", QStringLiteral("Line/Circle scripted-tool parity: "));
    operations("proof_truss", "Python: proof tools", "proof tool",
               QStringLiteral("truss/hoist proof-tool support (option/mode/ui): "));
    operations("dimension", "Python: dimension", "dimension", QStringLiteral("dimension ops layer script "));
    operations("inspect", "Python: inspect", "inspect", QStringLiteral("vro.inspect read-only views "));
    operations("text_proof", "Python: text proof tool", "text proof",
               QStringLiteral("Text scripted-tool parity + vro.ui.edit_text: "));
    {
        Document fresh;
        auto *group = fresh.addObject<SceneGroup>();
        group->setLabel(QStringLiteral("T7 Group"));
        for (int i = 0; i < 2; ++i) {
            auto *line = fresh.addObject<LineObject>();
            group->childrenLink().addLink(line);
            line->parentGroupLink().setLink(group);
        }
        operations("t7_cascade", "Python: T7 cascade", "t7",
                   QStringLiteral("composite layer/class cascade (set_layer/set_class children=): "), &fresh);
    }
    operations("t1_hardening", "Python: T1 hardening", "T1",
               QStringLiteral("T1 arg type-check / colour opacity / get-or-create: "));
    operations("t3_help", "Python: t3 help", "t3 help", QStringLiteral("vro.help live API reference: "));
    operations("t4", "Python: t4", "t4", QStringLiteral("create_viewport box + schedule_table + library resolver: "));
    {
        Document fresh;
        operations("t4_sched", "Python: t4-sched", "t4-sched",
                   QStringLiteral("ScheduleTable wrapper (rows/totals/update/size/csv): "), &fresh);
    }
    {
        Document fresh;
        operations("t5_runs", "Python: T5 runs/text_extents/check", "t5",
                   QStringLiteral("T5 runs() + text_extents() + check(): "), &fresh);
    }

    // A failed run gives back the layer it moved an object off and drops
    // the layer and the objects it made.
    const QString t2 = QStringLiteral("t2-rollback");
    const ScriptResult setup = hardening("t2_setup", QStringLiteral("T2 setup"), t2, {}, {});
    check(setup.ok && countObjectsOfType(m_document, QStringLiteral("DesignLayer")) >= 1,
          QStringLiteral("T2 setup: layer + rectangle ") + setup.error);
    const int objects = int(m_document.objects().size());
    const int layers = countObjectsOfType(m_document, QStringLiteral("DesignLayer"));
    const ScriptResult raising = hardening("t2_raising", QStringLiteral("T2 raising"), t2, {}, {});
    check(!raising.ok && raising.error.contains(QLatin1String("T2 boom")),
          QStringLiteral("T2 raising run reports the exception"));
    const int objectsAfter = int(m_document.objects().size());
    check(objectsAfter == objects, QStringLiteral("T2 object count restored (%1 -> %2)").arg(objects).arg(objectsAfter));
    check(countObjectsOfType(m_document, QStringLiteral("DesignLayer")) == layers,
          QStringLiteral("T2 temp layer removed on rollback"));
    hardening("t2_verify", QStringLiteral("T2 verify"), t2, QStringLiteral("T2 rollback ok"),
              QStringLiteral("T2 objects keep a valid layer after rollback: "));

    hardening("t2_canvas", QStringLiteral("T2 canvas"), {}, QStringLiteral("T2 canvas ok"),
              QStringLiteral("T2 canvas= routes for one call and restores: "));
    hardening("t3_consistency", QStringLiteral("T3 consistency"), QStringLiteral("t3-consistency"),
              QStringLiteral("T3 consistency ok"), QStringLiteral("T3 move/move_to + objects(canvas=): "));
    hardening("t4_txn_rollback", QStringLiteral("T4 txn rollback"), QStringLiteral("t4-txn-rollback"),
              QStringLiteral("T4 txn rollback ok"),
              QStringLiteral("T4 layer reassign rolled back inside transaction() keeps prior layer: "));
    addFixtures(QStringLiteral("T5 Fixture"), 1, nullptr, {}, false);
    hardening("t5_additions", QStringLiteral("T5 additions"), {}, QStringLiteral("T5 additions ok"),
              QStringLiteral("T5 material_color / emitted_color / export_pdf: "));
    hardening("t6_query_text", QStringLiteral("T6 query/text"), QStringLiteral("t6-query-text"), QStringLiteral("T6 ok"),
              QStringLiteral("T6 name= glob / size_mm / vro pre-import: "));
    hardening("t7_3d_geometry", QStringLiteral("T7 3D geometry"), QStringLiteral("t7-3d-geometry"),
              QStringLiteral("T7 ok"), QStringLiteral("T7 group / rotate3d / bounds3d: "));
    hardening("t8_viewports", QStringLiteral("T8 viewports"), QStringLiteral("t8-viewports"), QStringLiteral("T8 ok"),
              QStringLiteral("T8 3D create_viewport / frame_size / visibility: "));
    TitleBlockStarter::build(&m_document);
    hardening("t9_sheets_tb", QStringLiteral("T9 sheets/title blocks"), QStringLiteral("t9-sheets-tb"),
              QStringLiteral("T9 ok"), QStringLiteral("T9 sheet.duplicate / title block refresh / layout.part: "));
    hardening("t10_import", QStringLiteral("T10 import"), QStringLiteral("t10-import"), QStringLiteral("T10 ok"),
              QStringLiteral("T10 import_file / source_file: "));
    hardening("t11_render", QStringLiteral("T11 render"), QStringLiteral("t11-render"), QStringLiteral("T11 ok"),
              QStringLiteral("T11 wait_idle / render: "));
}

ScriptResult SelfTest::operations(const char *name, const char *label, const char *echoName, const QString &checkLabel,
                                  Document *document)
{
    const ScriptResult result =
        Scripting::runScript(document ? document : &m_document, script(name), QString::fromUtf8(label));
    echo(echoName, result);
    check(result.ok, checkLabel + result.error);
    return result;
}

void SelfTest::viewportCamera()
{
    auto *viewport = m_document.addObject<Viewport>();
    setNumber(viewport, "CameraYaw", -90.0);
    setNumber(viewport, "CameraPitch", -35.26);
    const ScriptResult run =
        Scripting::runScript(&m_document, script("viewport_camera"), QStringLiteral("Python: viewport camera"));
    const double yaw = viewport->attributeByName(QStringLiteral("CameraYaw"))->toVariant().toDouble();
    check(run.ok && std::abs(yaw - 45.0) <= 1e-9 * 45.0,
          QStringLiteral("Viewport CameraYaw/CameraPitch round-trip in degrees (got %1) ")
                  .arg(QString::number(yaw, 'g'))
              + run.error);
}

void SelfTest::addFixtures(const QString &labelPattern, int count, const char *attribute, const QList<int> &values,
                           bool evenWithoutType)
{
    ObjectType *type = ensureEquipmentObjectType(&m_document, QStringLiteral("Lighting Device"));
    if (!type && !evenWithoutType)
        return;
    for (int i = 0; i < count; ++i) {
        auto *fixture = m_document.addObject<LightingDevice>();
        fixture->setLabel(labelPattern.contains(QLatin1String("%1")) ? labelPattern.arg(i) : labelPattern);
        if (type)
            fixture->applySchemaFromType(type);
        if (attribute && i < values.size())
            if (Attribute *a = fixture->attributeByName(QLatin1String(attribute)))
                a->fromVariant(values[i]);
    }
}

void SelfTest::dataTagFieldKeys()
{
    addFixtures(QStringLiteral("TagFixture%1"), 2, "channel", {101, 102}, true);
    const DocumentObject *first = nullptr;
    for (const auto &object : m_document.objects())
        if (object->label() == QLatin1String("TagFixture0"))
            first = object.get();
    check(first && DataTagFields::rawValue(first, QStringLiteral("Channel")) == QLatin1String("101"),
          QStringLiteral("data tag field resolves case-insensitively (Channel->channel)"));
    check(first && DataTagFields::rawValue(first, QStringLiteral("channel")) == QLatin1String("101"),
          QStringLiteral("data tag field resolves the exact key too"));
}

} // namespace

int runPythonSelfTest()
{
    CheckReport report;
    QString error;
    const bool started = Scripting::initialize(&error);
    report.check(started, QStringLiteral("interpreter starts ") + error);
    if (!started)
        return 1;
    int code = 1;
    {
        SelfTest test(report);
        test.runnerBasics();
        test.console();
        test.timeBudget();
        test.scriptManager();
        test.apiScripts();
        code = report.finish();
        Scripting::shutdown();
    }
    return code;
}

} // namespace VRO::devtools
