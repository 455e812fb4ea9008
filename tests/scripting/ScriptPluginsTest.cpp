// The script manager's plug-ins, commands, console input and script files.
#include "scripting/GuardedRun.h"
#include "scripting/Interpreter.h"
#include "scripting/ScriptHost.h"
#include "scripting/ScriptManager.h"

#include "scene/data/document/Document.h"

#include "ScriptFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace py = pybind11;
using namespace VRO;
using namespace VRO::Scripting;
using Kind = ScriptManager::OutputKind;

namespace {

// The manager is a singleton and the Python interpreter and QSettings outlive a test as well, so
// this fixture resets all three around each case. GoogleTest builds a new fixture object per test,
// which gives every case its own folder and its own document. Tests drive the manager through its
// public state: they write files below scriptsDir, call startup, scan or reload, then read
// plugins, commands and outputLines.
class Plugins : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        // The list of switched-off plug-ins is stored in the settings and survives a restart, so a
        // list left by an earlier case would keep plug-ins of the same id from loading here.
        QSettings().remove(QStringLiteral("scripting/disabledPlugins"));
        ScriptManager &m = manager();
        // The manager is shut down while the interpreter still exists, and the interpreter is
        // closed after it. Loading may have left Python callables behind, and those have to be let
        // go before Python ends.
        m.shutdown();
        // Each case starts Python afresh, with its own scripts folder.
        Scripting::shutdown();
        // This flag sits in the singleton and would stay true across the interpreter restart,
        // although the new interpreter has not seen this case's folder yet.
        m.modulesPathAdded = false;
        m.scriptsDir = m_temp.filePath(QStringLiteral("scripts"));
        m.scripts.clear();
        m.outputLines.clear();
        // The lambda captures this fixture, so the manager must not keep it longer than the
        // fixture lives; TearDown clears it.
        m.documentProvider = [this] { return &doc; };
    }
    void TearDown() override
    {
        // Plug-ins are shut down first, while doc and the temporary folder still exist, since the
        // members are destroyed after TearDown returns.
        manager().shutdown();
        manager().documentProvider = nullptr;
    }
    static ScriptManager &manager() { return ScriptManager::instance(); }
    QString dir(const QString &relative) const { return manager().scriptsDir + QLatin1Char('/') + relative; }
    // Returns a pointer into manager().plugins, or null when no entry has the id. Look it up again
    // after the list is rebuilt. Where two folders share an id, the first entry in list order is
    // returned.
    const ScriptManager::PluginEntry *plugin(const QString &id) const
    {
        for (const ScriptManager::PluginEntry &entry : manager().plugins)
            if (entry.id == id)
                return &entry;
        return nullptr;
    }
    // Picks the lines of one kind in the order they were posted, so a comparison with a whole list
    // also proves that nothing else of that kind was posted.
    QStringList posted(Kind kind) const
    {
        QStringList lines;
        for (const ScriptManager::OutputLine &line : manager().outputLines)
            if (line.kind == kind)
                lines << line.text;
        return lines;
    }
    // Evaluates an expression directly through runScript, without a document and without the
    // manager's console. The result is Python's repr, so an empty list comes back as the text [].
    // The check is EXPECT because GoogleTest's ASSERT macros need a function that returns void.
    QString pythonText(const QString &expression)
    {
        RunOptions options;
        options.echo = true;
        options.returnRepr = true;
        const ScriptResult result = runScript(nullptr, expression, options);
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        return result.valueRepr;
    }

    QTemporaryDir m_temp;
    Document doc;
};

TEST(ScriptManagerNames, IdentifiersAndVersions)
{
    // Each character outside ASCII letters, digits and the underscore becomes one underscore, so
    // the two letters ö and ß give Gr__e. A leading digit gets an underscore in front, and empty
    // text becomes a single underscore so that the result is still an identifier.
    const std::vector<std::pair<QString, QString>> ids = {
        {QStringLiteral("My Tools"), QStringLiteral("My_Tools")}, {QStringLiteral("3d-rig"), QStringLiteral("_3d_rig")},
        {QStringLiteral("Größe"), QStringLiteral("Gr__e")},       {QString(), QStringLiteral("_")},
        {QStringLiteral("ok_1"), QStringLiteral("ok_1")},        {QStringLiteral("a.b"), QStringLiteral("a_b")},
    };
    for (const auto &[text, id] : ids)
        EXPECT_EQ(ScriptManager::pythonIdentifier(text), id) << text.toStdString();

    // A missing minor counts as 0, and whatever follows the second dot is ignored, so 0.2.x is
    // still {0, 2}. A minor that is present but empty or not a number spoils the whole version, as
    // do a sign, a leading space or a number too large for int. 2147483647 is the largest int and
    // still passes.
    const std::vector<std::pair<QString, std::pair<int, int>>> versions = {
        {QStringLiteral("0.2.0"), {0, 2}}, {QStringLiteral("1"), {1, 0}},     {QStringLiteral("0.2.x"), {0, 2}},
        {QStringLiteral("x.1"), {-1, -1}}, {QStringLiteral("1.x"), {-1, -1}}, {QString(), {-1, -1}},
        {QStringLiteral("1."), {-1, -1}},  {QStringLiteral("-1.2"), {-1, -1}}, {QStringLiteral(" 1.2"), {-1, -1}},
        {QStringLiteral("99999999999.1"), {-1, -1}}, {QStringLiteral("2147483647.0"), {2147483647, 0}},
    };
    for (const auto &[text, expected] : versions)
        EXPECT_EQ(ScriptManager::majorMinor(text), expected) << text.toStdString();
}

TEST_F(Plugins, ScanReadsDamagedAndHostileManifests)
{
    // One plug-in folder and what scan should make of it. An empty id means the folder must not be
    // listed at all; otherwise id, name, entry and error are compared exactly, and an empty error
    // means the plug-in may load.
    struct Case
    {
        QString folder;
        std::optional<QByteArray> manifest; // none: no plugin.json at all
        QStringList files;
        QString id;
        QString name;
        QString entry;
        QString error;
    };
    const QString invalid = QStringLiteral("plugin.json is not a valid JSON object");
    const QString init = QStringLiteral("__init__.py");
    // Wrongly typed fields fall back to defaults, name to the folder name and entry to
    // __init__.py, while text that is not a JSON object is an error. The huge row is well-formed
    // JSON with a name of 2 << 20 = 2097152 bytes, yet it is refused too. The binary row passes
    // its length, 4, because the text starts with a zero byte. Against 0.2.0, the API versions 0.1
    // and 0.2.9 pass but 0.3 does not, as the patch number is not compared. A version error takes
    // precedence over an entry file that is not there.
    const std::vector<Case> cases = {
        {"hello", QByteArray(R"({"name": "Hello", "version": "1.2", "description": "d"})"), {init}, "hello", "Hello", init, {}},
        {"truncated", QByteArray("{\"name\": "), {init}, "truncated", "truncated", init, invalid},
        {"array", QByteArray("[]"), {init}, "array", "array", init, invalid},
        {"null", QByteArray("null"), {init}, "null", "null", init, invalid},
        {"empty", QByteArray(), {init}, "empty", "empty", init, invalid},
        {"binary", QByteArray("\x00\xff\xfe{", 4), {init}, "binary", "binary", init, invalid},
        {"huge", QByteArray("{\"name\": \"") + QByteArray(2 << 20, 'x') + "\"}", {init}, "huge", "huge", init, invalid},
        {"wrong types", QByteArray(R"({"name": 5, "entry": [], "vro_api": 0.2, "version": {}})"), {init}, "wrong_types",
         "wrong types", init, {}},
        {"api newer", QByteArray(R"({"vro_api": "9.0"})"), {init}, "api_newer", "api newer", init,
         "needs vro API 9.0, this app has 0.2.0"},
        {"api minor newer", QByteArray(R"({"vro_api": "0.3"})"), {init}, "api_minor_newer", "api minor newer", init,
         "needs vro API 0.3, this app has 0.2.0"},
        {"api older", QByteArray(R"({"vro_api": "0.1"})"), {init}, "api_older", "api older", init, {}},
        {"api patch", QByteArray(R"({"vro_api": "0.2.9"})"), {init}, "api_patch", "api patch", init, {}},
        {"api text", QByteArray(R"({"vro_api": "abc"})"), {init}, "api_text", "api text", init, "vro_api \"abc\" is not a version"},
        {"no entry", QByteArray(R"({"entry": "main.py"})"), {init}, "no_entry", "no entry", "main.py",
         "entry file main.py not found"},
        {"no entry old api", QByteArray(R"({"entry": "main.py", "vro_api": "1.0"})"), {}, "no_entry_old_api",
         "no entry old api", "main.py", "needs vro API 1.0, this app has 0.2.0"},
        {"sub entry", QByteArray(R"({"entry": "src/main.py"})"), {"src/main.py"}, "sub_entry", "sub entry", "src/main.py", {}},
        {"3d-rig", QByteArray("{}"), {init}, "_3d_rig", "3d-rig", init, {}},
        {"no manifest", std::nullopt, {init}, {}, {}, {}, {}},
        {".hidden", QByteArray("{}"), {init}, {}, {}, {}, {}},
    };
    // All folders are written before the single scan, so the test also shows that one damaged
    // plug-in does not stop the others from being listed.
    for (const Case &c : cases) {
        if (c.manifest)
            writeFile(dir(c.folder + QStringLiteral("/plugin.json")), *c.manifest);
        for (const QString &file : c.files)
            writeFile(dir(c.folder + QLatin1Char('/') + file), "X = 1\n");
    }
    // plugin.json that is a folder, or a pipe that would block a reader.
    QDir().mkpath(dir(QStringLiteral("folder manifest/plugin.json")));
    // mkfifo does not create parent folders, so the plug-in folder has to exist first.
    QDir().mkpath(dir(QStringLiteral("pipe")));
    ASSERT_EQ(::mkfifo(dir(QStringLiteral("pipe/plugin.json")).toLocal8Bit().constData(), 0600), 0);

    manager().scan();
    for (const Case &c : cases) {
        const ScriptManager::PluginEntry *entry = nullptr;
        // Entries are matched by absolute folder, not by id, because rows that expect no plug-in
        // have no id to search for.
        for (const ScriptManager::PluginEntry &e : manager().plugins)
            if (e.folder == QFileInfo(dir(c.folder)).absoluteFilePath())
                entry = &e;
        if (c.id.isEmpty()) {
            EXPECT_EQ(entry, nullptr) << c.folder.toStdString() << " is not a plug-in";
            continue;
        }
        ASSERT_NE(entry, nullptr) << c.folder.toStdString();
        EXPECT_EQ(entry->id, c.id) << c.folder.toStdString();
        EXPECT_EQ(entry->name, c.name) << c.folder.toStdString();
        EXPECT_EQ(entry->entry, c.entry) << c.folder.toStdString();
        EXPECT_EQ(entry->error, c.error) << c.folder.toStdString();
        // Scanning reads manifests but loads nothing, and a manifest error does not switch the
        // plug-in off: enabled stays true beside a filled error.
        EXPECT_TRUE(entry->enabled && !entry->loaded) << c.folder.toStdString();
    }
    // These two folders have no row in the table. Both must give the same error as broken JSON,
    // and the pipe must do so without the scan hanging.
    for (const char *id : {"folder_manifest", "pipe"}) {
        ASSERT_NE(plugin(QString::fromLatin1(id)), nullptr) << id;
        EXPECT_EQ(plugin(QString::fromLatin1(id))->error, invalid) << id;
    }
    EXPECT_EQ(plugin(QStringLiteral("hello"))->version, QStringLiteral("1.2"));
    // Sorted by folder name ignoring case.
    EXPECT_EQ(manager().plugins.first().id, QStringLiteral("_3d_rig"));
}

TEST_F(Plugins, LoadCommandDisableAndRestart)
{
    writeFile(dir(QStringLiteral("hello/plugin.json")), R"({"name": "Hello"})");
    writeFile(dir(QStringLiteral("hello/__init__.py")),
              "import vro\n"
              "def draw():\n"
              "    print('drawing')\n"
              "    vro.add_line(0, 0, 100, 0)\n"
              "def register():\n"
              "    vro.register_command('Hello line', draw)\n"
              "def unregister():\n"
              "    print('goodbye')\n");
    // Both ids are a_b: switching one off switches both.
    for (const char *folder : {"a b", "a-b"}) {
        writeFile(dir(QString::fromLatin1(folder) + QStringLiteral("/plugin.json")), "{}");
        writeFile(dir(QString::fromLatin1(folder) + QStringLiteral("/__init__.py")), "X = 1\n");
    }
    // startup scans the folder and loads what is enabled, in contrast to scan alone, which leaves
    // loaded false.
    manager().startup();
    ASSERT_NE(plugin(QStringLiteral("hello")), nullptr);
    EXPECT_TRUE(plugin(QStringLiteral("hello"))->loaded) << plugin(QStringLiteral("hello"))->error.toStdString();
    EXPECT_TRUE(posted(Kind::Info).contains(QStringLiteral("Loaded plugin Hello")));
    // The two a_b plug-ins have no register function; they load without adding a command.
    ASSERT_EQ(manager().commands().size(), 1);
    // A copy is kept because the command is removed from the registry further down, while its id
    // is still needed to show that it is unknown.
    const ScriptManager::Command command = manager().commands().first();
    // The id is the owner, a dot and the label turned into an identifier: hello and "Hello line"
    // give hello.Hello_line.
    EXPECT_EQ(command.id, QStringLiteral("hello.Hello_line"));
    EXPECT_EQ(command.label, QStringLiteral("Hello line"));
    EXPECT_EQ(command.owner, QStringLiteral("hello"));

    manager().outputLines.clear();
    // The run posts the label as an Info line before the printed text, and the label also names
    // the undo step that holds the added line.
    const ScriptResult drawn = manager().runCommand(command.id);
    EXPECT_TRUE(drawn.ok) << drawn.error.toStdString();
    EXPECT_EQ(doc.undoStackNames(), QStringList{"Hello line"});
    ASSERT_EQ(manager().outputLines.size(), 2);
    EXPECT_EQ(manager().outputLines.at(0).text, QStringLiteral("Hello line"));
    EXPECT_EQ(manager().outputLines.at(0).kind, Kind::Info);
    EXPECT_EQ(manager().outputLines.at(1).text, QStringLiteral("drawing\n"));

    // No document: the callable is not called.
    manager().documentProvider = [] { return nullptr; };
    manager().outputLines.clear();
    EXPECT_EQ(manager().runCommand(command.id).error, QStringLiteral("No document is open."));
    EXPECT_EQ(posted(Kind::Error), QStringList{"No document is open."});
    EXPECT_TRUE(posted(Kind::Output).isEmpty());
    manager().documentProvider = [this] { return &doc; };

    manager().outputLines.clear();
    // Switching off calls the plug-in's unregister. That function just prints, so the command's
    // disappearance shows that the manager drops a plug-in's commands by itself.
    manager().setPluginEnabled(QStringLiteral("hello"), false);
    EXPECT_FALSE(plugin(QStringLiteral("hello"))->loaded);
    EXPECT_EQ(posted(Kind::Output), QStringList{"goodbye\n"}) << "unregister ran";
    EXPECT_TRUE(manager().commands().isEmpty());
    EXPECT_EQ(manager().runCommand(command.id).error, QStringLiteral("Unknown command hello.Hello_line"));
    // The package and its submodules must leave sys.modules, otherwise a later import would return
    // the old module objects without reading the files.
    EXPECT_EQ(pythonText(QStringLiteral("[m for m in __import__('sys').modules if m.startswith('vro_plugins.hello')]")),
              QStringLiteral("[]"));
    manager().setPluginEnabled(QStringLiteral("a_b"), false);
    // Ids are stored in the order they were switched off, and the two folders sharing a_b take up
    // one entry.
    EXPECT_EQ(QSettings().value(QStringLiteral("scripting/disabledPlugins")).toStringList(), (QStringList{"hello", "a_b"}));

    // A restart keeps them off.
    manager().shutdown();
    // Python is closed here so that the isInitialized check below tells whether this startup
    // opened it again.
    Scripting::shutdown();
    manager().startup();
    int disabled = 0;
    for (const ScriptManager::PluginEntry &entry : manager().plugins) {
        EXPECT_EQ(entry.enabled, entry.id != QStringLiteral("hello") && entry.id != QStringLiteral("a_b")) << entry.id.toStdString();
        EXPECT_FALSE(entry.loaded) << entry.id.toStdString();
        disabled += !entry.enabled;
    }
    // Three entries for two stored ids: hello, plus both folders whose id is a_b.
    EXPECT_EQ(disabled, 3);
    EXPECT_FALSE(isInitialized()) << "nothing enabled, so Python did not start";

    // Enabling loads at once, which here also has to start Python, and the command is registered
    // again without another startup.
    manager().setPluginEnabled(QStringLiteral("hello"), true);
    EXPECT_TRUE(plugin(QStringLiteral("hello"))->loaded);
    EXPECT_EQ(manager().commands().size(), 1);
}

TEST_F(Plugins, AFailingLoadLeavesNothingBehind)
{
    writeFile(dir(QStringLiteral("Broken/plugin.json")), "{}");
    // The relative import gives the package a submodule, so the cleanup has to remove
    // vro_plugins.Broken.helper as well as the package itself.
    writeFile(dir(QStringLiteral("Broken/helper.py")), "VALUE = 1\n");
    writeFile(dir(QStringLiteral("Broken/__init__.py")),
              "import vro\nfrom . import helper\n"
              "def register():\n"
              "    vro.register_command('Half done', lambda: None)\n"
              "    print('registering')\n"
              "    raise RuntimeError('rig table missing')\n");
    writeFile(dir(QStringLiteral("Fine/plugin.json")), "{}");
    writeFile(dir(QStringLiteral("Fine/__init__.py")), "X = 1\n");
    manager().startup();
    // register fails after it has added a command and printed. The command and the modules must be
    // undone, while the printed text and the error are still posted.
    const ScriptManager::PluginEntry *broken = plugin(QStringLiteral("Broken"));
    ASSERT_NE(broken, nullptr);
    EXPECT_FALSE(broken->loaded);
    EXPECT_TRUE(broken->error.contains(QStringLiteral("RuntimeError: rig table missing"))) << broken->error.toStdString();
    EXPECT_TRUE(plugin(QStringLiteral("Fine"))->loaded) << "other plug-ins load normally";
    EXPECT_TRUE(manager().commands().isEmpty()) << "what it registered before failing is gone";
    EXPECT_EQ(pythonText(QStringLiteral("sorted(m for m in __import__('sys').modules if m.startswith('vro_plugins.Broken'))")),
              QStringLiteral("[]"));
    const QStringList info = posted(Kind::Info);
    EXPECT_TRUE(info.contains(QStringLiteral("Plugin Broken failed to load")));
    EXPECT_TRUE(posted(Kind::Output).contains(QStringLiteral("registering\n")));
    EXPECT_TRUE(posted(Kind::Error).contains(broken->error));

    manager().outputLines.clear();
    // Broken is still enabled and keeps its load error. Enabling it again posts one line that
    // repeats this error instead of a second run's traceback.
    manager().setPluginEnabled(QStringLiteral("Broken"), true);
    EXPECT_EQ(posted(Kind::Error), QStringList{QStringLiteral("Plugin Broken skipped: ") + broken->error});
}

TEST_F(Plugins, ReloadReadsEditedFilesAndKeepsTheConsole)
{
    writeFile(dir(QStringLiteral("rig/plugin.json")), "{}");
    writeFile(dir(QStringLiteral("rig/helper.py")), "LABEL = 'First'\n");
    writeFile(dir(QStringLiteral("rig/__init__.py")),
              "import vro\nfrom . import helper\n"
              "def register():\n"
              "    vro.register_command(helper.LABEL, lambda: None)\n");
    writeFile(dir(QStringLiteral("loose.py")), "pass\n");
    writeFile(dir(QStringLiteral("off/plugin.json")), "{}");
    writeFile(dir(QStringLiteral("off/__init__.py")), "X = 1\n");
    writeFile(dir(QStringLiteral("bad/plugin.json")), "[");
    manager().startup();
    manager().setPluginEnabled(QStringLiteral("off"), false);
    ASSERT_EQ(manager().commands().size(), 1);
    EXPECT_EQ(manager().commands().first().label, QStringLiteral("First"));
    EXPECT_TRUE(manager().runConsole(QStringLiteral("remembered = 'yes'")).ok);
    // Commands registered from the console belong to the session and not to a plug-in; reload
    // removes them, while console variables such as remembered survive.
    EXPECT_TRUE(manager().runConsole(QStringLiteral("vro.register_command('Console cmd', lambda: None)")).ok);

    // Python's default bytecode cache compares the source's modification time in whole seconds and
    // its size. 'Second' is one byte longer than 'First', so a stale cache cannot match even when
    // both writes fall within the same second. Keep the lengths different when changing these
    // labels.
    writeFile(dir(QStringLiteral("rig/helper.py")), "LABEL = 'Second'\n");
    manager().outputLines.clear();
    QSignalSpy changed(&manager(), &ScriptManager::changed);
    manager().reload();
    ASSERT_EQ(manager().commands().size(), 1) << "session commands go too";
    EXPECT_EQ(manager().commands().first().label, QStringLiteral("Second"));
    // The count covers every listed plug-in, loaded or not: rig, the switched-off one and the one
    // with the broken manifest make 3. The one script is loose.py.
    EXPECT_TRUE(posted(Kind::Info).contains(QStringLiteral("Scripts reloaded: 1 script(s), 3 plugin(s).")));
    EXPECT_GE(changed.count(), 1);
    const ScriptResult kept = manager().runConsole(QStringLiteral("remembered"));
    EXPECT_EQ(kept.output, QStringLiteral("'yes'\n"));

    // While a script runs, reload does nothing and says nothing.
    manager().outputLines.clear();
    const int before = manager().commands().size();
    // runGuarded stands for a script in progress, and the callback calls reload from inside it.
    // Unloading modules at that point would pull them from under the running code, so the call
    // must leave both commands and output untouched.
    const ScriptResult inRun = detail::runGuarded(nullptr, RunOptions(), [](py::dict &) { ScriptManager::instance().reload(); });
    EXPECT_TRUE(inRun.ok);
    EXPECT_TRUE(manager().outputLines.isEmpty());
    EXPECT_EQ(manager().commands().size(), before);
}

TEST_F(Plugins, CommandRegistry)
{
    manager().startup();
    QSignalSpy changed(&manager(), &ScriptManager::changed);
    // Both "3D view" commands get the id session._3D_view, so the second replaces the first. The
    // empty label becomes session._. That makes three change signals but two commands.
    const ScriptResult result = manager().runConsole(QStringLiteral(
        "calls = []\n"
        "a = vro.register_command('3D view', lambda: calls.append('first'))\n"
        "b = vro.register_command('3D view', lambda: calls.append('second'))\n"
        "e = vro.register_command('', lambda: None)\n"
        "print(a, b, e)"));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.output, QStringLiteral("session._3D_view session._3D_view session._\n"));
    EXPECT_EQ(changed.count(), 3);
    ASSERT_EQ(manager().commands().size(), 2);
    // Running the shared id and then printing calls proves which callable was kept: the list holds
    // 'second' alone.
    EXPECT_TRUE(manager().runCommand(QStringLiteral("session._3D_view")).ok);
    EXPECT_EQ(manager().runConsole(QStringLiteral("calls")).output, QStringLiteral("['second']\n"));

    changed.clear();
    // Unregistering an unknown id returns False and sends no change signal; a known one returns
    // True and sends exactly one.
    EXPECT_EQ(manager().runConsole(QStringLiteral("vro.unregister_command('session.none')")).output, QStringLiteral("False\n"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(manager().runConsole(QStringLiteral("vro.unregister_command('session._')")).output, QStringLiteral("True\n"));
    EXPECT_EQ(changed.count(), 1);

    // A command may unregister itself while it runs; a raising one stays.
    manager().runConsole(QStringLiteral("vro.register_command('Once', lambda: vro.unregister_command('session.Once'))\n"
                                        "vro.register_command('Fails', lambda: 1 / 0)"));
    // The callable removes its own registry entry while it is being called, so the manager must
    // keep it alive until the call returns.
    EXPECT_TRUE(manager().runCommand(QStringLiteral("session.Once")).ok);
    const ScriptResult failed = manager().runCommand(QStringLiteral("session.Fails"));
    EXPECT_TRUE(failed.error.endsWith(QStringLiteral("ZeroDivisionError: division by zero\n"))) << failed.error.toStdString();
    QStringList ids;
    for (const ScriptManager::Command &c : manager().commands())
        ids << c.id;
    // Commands are listed by id and not by time of registration: F sorts before the underscore,
    // although the 3D view was registered first. Once and session._ are gone, and Fails stays in
    // spite of its error.
    EXPECT_EQ(ids, (QStringList{"session.Fails", "session._3D_view"}));

    manager().outputLines.clear();
    EXPECT_EQ(manager().runCommand(QStringLiteral("nope.x")).error, QStringLiteral("Unknown command nope.x"));
    EXPECT_EQ(posted(Kind::Error), QStringList{"Unknown command nope.x"});
}

TEST_F(Plugins, ConsoleInputIsOneUndoStepEach)
{
    manager().startup();
    manager().outputLines.clear();
    // An assignment posts its input line and nothing else, while an expression also posts its
    // value, which makes 1 + 2 = 3 lines. Neither touches the document, so no undo step appears.
    EXPECT_TRUE(manager().runConsole(QStringLiteral("x = 41")).ok);
    const ScriptResult shown = manager().runConsole(QStringLiteral("x + 1"));
    EXPECT_EQ(shown.output, QStringLiteral("42\n"));
    ASSERT_EQ(manager().outputLines.size(), 3);
    EXPECT_EQ(manager().outputLines.at(0).kind, Kind::Input);
    EXPECT_EQ(manager().outputLines.at(1).text, QStringLiteral("x + 1"));
    EXPECT_EQ(manager().outputLines.at(1).kind, Kind::Input);
    EXPECT_EQ(manager().outputLines.at(2).text, QStringLiteral("42\n"));
    EXPECT_EQ(manager().outputLines.at(2).kind, Kind::Output);
    EXPECT_TRUE(doc.undoStackNames().isEmpty());

    manager().runConsole(QStringLiteral("vro.add_line(0, 0, 1, 1)"));
    // Two statements entered together share one undo step, so three added lines give two steps.
    manager().runConsole(QStringLiteral("vro.add_line(0, 0, 2, 2)\nvro.add_line(0, 0, 3, 3)"));
    EXPECT_EQ(doc.undoStackNames(), (QStringList{"Python console", "Python console"}));
    // The line added before the exception is rolled back with the failed input. The document keeps
    // 1 + 2 = 3 objects, not 4.
    const ScriptResult failed = manager().runConsole(QStringLiteral("vro.add_line(0, 0, 4, 4)\nraise ValueError('no')"));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(posted(Kind::Error).last(), failed.error);
    EXPECT_EQ(doc.objects().size(), 3u);

    manager().documentProvider = nullptr;
    EXPECT_EQ(manager().runConsole(QStringLiteral("x")).error, QStringLiteral("No document is open."));
}

TEST_F(Plugins, ScriptFiles)
{
    manager().startup();
    // This module is written after startup and can still be imported by its bare name, because the
    // modules folder is on Python's search path.
    writeFile(dir(QStringLiteral("modules/shared_rig.py")), "def size():\n    return 100\n");
    // The script uses vro without importing it, so the run has to provide that name. __file__ lets
    // the script print the path it was run from.
    writeFile(dir(QStringLiteral("two_lines.py")),
              "import shared_rig\n"
              "vro.add_line(0, 0, shared_rig.size(), 0)\n"
              "vro.add_line(0, 0, 0, shared_rig.size())\n"
              "print(__file__)\n");
    manager().outputLines.clear();
    const ScriptResult ran = manager().runScriptFile(dir(QStringLiteral("two_lines.py")));
    EXPECT_TRUE(ran.ok) << ran.error.toStdString();
    // The whole file is one undo step, named after the file without its extension, even though it
    // adds two objects.
    EXPECT_EQ(doc.undoStackNames(), QStringList{"Script: two_lines"});
    EXPECT_EQ(doc.objects().size(), 2u);
    EXPECT_EQ(ran.output, QFileInfo(dir(QStringLiteral("two_lines.py"))).absoluteFilePath() + QLatin1Char('\n'));
    EXPECT_EQ(posted(Kind::Info), QStringList{"Run two_lines"});

    // Unreadable paths never start Python.
    Scripting::shutdown();
    QDir().mkpath(dir(QStringLiteral("folder.py")));
    ASSERT_EQ(::mkfifo(dir(QStringLiteral("pipe.py")).toLocal8Bit().constData(), 0600), 0);
    writeFile(dir(QStringLiteral("locked.py")), "pass\n");
    // Empty permissions make the file unreadable for its owner, which tests an existing regular
    // file that cannot be opened.
    QFile::setPermissions(dir(QStringLiteral("locked.py")), QFileDevice::Permissions{});
    const bool root = ::geteuid() == 0; // root reads any file
    struct Case
    {
        QString path;
        QString name;
    };
    // The empty path is a valid call too: its name is empty, so the Info line is "Run " and the
    // error is "Cannot read ", both with nothing after the space.
    std::vector<Case> cases = {
        {dir(QStringLiteral("missing.py")), QStringLiteral("missing")},
        {dir(QStringLiteral("folder.py")), QStringLiteral("folder")},
        {dir(QStringLiteral("pipe.py")), QStringLiteral("pipe")},
        {QString(), QString()},
    };
    if (!root)
        cases.push_back({dir(QStringLiteral("locked.py")), QStringLiteral("locked")});
    for (const Case &c : cases) {
        manager().outputLines.clear();
        // The run line is posted even when reading fails, so the error in the output can be
        // matched to a script. The pipe must be refused without waiting for a writer.
        const ScriptResult result = manager().runScriptFile(c.path);
        EXPECT_EQ(result.error, QStringLiteral("Cannot read %1").arg(c.path)) << c.path.toStdString();
        EXPECT_EQ(posted(Kind::Info), QStringList{QStringLiteral("Run %1").arg(c.name)}) << c.path.toStdString();
        EXPECT_EQ(posted(Kind::Error), QStringList{result.error}) << c.path.toStdString();
        EXPECT_FALSE(isInitialized()) << c.path.toStdString();
    }

    // This file is readable, so the error now comes from the absent document. That check also has
    // to happen before Python starts, as the last line confirms.
    manager().documentProvider = nullptr;
    manager().outputLines.clear();
    EXPECT_EQ(manager().runScriptFile(dir(QStringLiteral("two_lines.py"))).error, QStringLiteral("No document is open."));
    EXPECT_EQ(posted(Kind::Info), QStringList{"Run two_lines"});
    EXPECT_FALSE(isInitialized());
}

TEST_F(Plugins, ReportAndShutdownWithoutPython)
{
    ScriptResult silent;
    // Empty parts are skipped: no label and an empty result post nothing, whereas a label, output
    // and an error below give one line each, 3 in total.
    manager().report(QString(), silent);
    EXPECT_TRUE(manager().outputLines.isEmpty());
    silent.output = QStringLiteral("printed");
    silent.error = QStringLiteral("failed");
    manager().report(QStringLiteral("Label"), silent);
    EXPECT_EQ(manager().outputLines.size(), 3);

    Scripting::shutdown();
    writeFile(dir(QStringLiteral("p/plugin.json")), "{}");
    writeFile(dir(QStringLiteral("p/__init__.py")), "X = 1\n");
    // scan fills the plug-in list without loading, so shutdown meets entries while no interpreter
    // exists. It must clear them without starting Python just to unload.
    manager().scan();
    manager().shutdown();
    EXPECT_FALSE(isInitialized());
    EXPECT_TRUE(manager().plugins.isEmpty());
    EXPECT_TRUE(manager().commands().isEmpty());
}

} // namespace
