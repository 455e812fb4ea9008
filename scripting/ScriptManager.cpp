/*
 * Finds the scripts and plug-ins in the scripts folder, loads and unloads the plug-ins, and runs
 * commands, console input and script files. scan() rebuilds the lists from disk, then loadPlugin
 * takes each entry through a guarded run and records the outcome in it. The plug-in id links the
 * disabled setting, the Python side and the commands and tools to be removed at unload. Commands,
 * console input and files need an open document, and their results reach listeners through post.
 */
#include "scripting/ScriptManager.h"
#include "scripting/PythonTool.h"

#include "scripting/Commands.h"
#include "scripting/GuardedRun.h"
#include "scripting/Interpreter.h"
#include "scripting/InterpreterDetail.h"
#include "scripting/ScriptHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <optional>

namespace py = pybind11;

namespace VRO::Scripting {

namespace {
constexpr qsizetype kMaxOutputLines = 500;
// A manifest is a few lines; anything this big is not one.
constexpr qint64 kMaxManifestBytes = 1 << 20;
const QString kDisabledKey = QStringLiteral("scripting/disabledPlugins");
const QString kApiVersion = QStringLiteral("0.2.0");

// The setting lists what is switched off, so a plug-in folder seen for the first time starts
// enabled.
QStringList disabledPlugins()
{
    return QSettings().value(kDisabledKey).toStringList();
}

// The manifest's object, or nothing when it is no readable JSON object. Only
// a plain file is opened: a pipe or device named plugin.json would block.
std::optional<QJsonObject> readManifest(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxManifestBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The read has its own bound because the file can grow after the size check. Text that does
    // not parse gives a null document, which isObject turns down.
    const QJsonDocument json = QJsonDocument::fromJson(file.read(kMaxManifestBytes + 1));
    if (!json.isObject())
        return std::nullopt;
    return json.object();
}

// A key's value when it is a JSON string; any other type counts as absent.
QString manifestText(const QJsonObject &manifest, const char *key)
{
    const QJsonValue value = manifest.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// A number too large for int makes toInt fail, so it is refused like "1a" or an empty part.
std::optional<int> versionPart(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // toInt takes a sign and surrounding spaces; a version part is digits.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!ok || !digits.match(text).hasMatch())
        return std::nullopt;
    return value;
}

// The error a plug-in gets at scan time, empty when it may load.
QString manifestError(const ScriptManager::PluginEntry &entry, const QString &needed)
{
    // A manifest without vro_api, or with one that is no JSON string, arrives here as an empty
    // text and skips the version check.
    if (!needed.isEmpty()) {
        const auto need = ScriptManager::majorMinor(needed);
        const auto have = ScriptManager::majorMinor(kApiVersion);
        if (need.first < 0)
            return QStringLiteral("vro_api \"%1\" is not a version").arg(needed);
        // The major numbers must be equal and the app's minor at least the requested one. With the
        // app at 0.2.0, requests for 0.1 and 0.2.9 pass, while 0.3 and 1.0 are refused.
        if (need.first != have.first || have.second < need.second)
            return QStringLiteral("needs vro API %1, this app has %2").arg(needed, kApiVersion);
    }
    if (!QFileInfo::exists(QDir(entry.folder).filePath(entry.entry)))
        return QStringLiteral("entry file %1 not found").arg(entry.entry);
    return QString();
}

} // namespace

ScriptManager::ScriptManager()
    : scriptsDir(defaultScriptsDir())
{
    // Registered under the qualified name the output signal uses, so the enum can travel through
    // queued connections.
    qRegisterMetaType<OutputKind>("VRO::Scripting::ScriptManager::OutputKind");
}

ScriptManager &ScriptManager::instance()
{
    // Lives to the end of the process: plug-ins and menus may still call it
    // while statics go down.
    static ScriptManager *manager = new ScriptManager;
    return *manager;
}

QString ScriptManager::defaultScriptsDir()
{
    const QString fromEnvironment = qEnvironmentVariable("VRO_SCRIPTS_DIR");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);
    QString base = qEnvironmentVariable("APPDATA");
    // APPDATA is normally set only on Windows; elsewhere the generic data location takes its
    // place.
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::cleanPath(base + QStringLiteral("/VRO Quillet/scripts"));
}

// For example "my-plugin" becomes "my_plugin" and "2d tools" becomes "_2d_tools". The mapping is
// not unique: "a-b" and "a b" both give "a_b", so an id can stand for more than one folder.
QString ScriptManager::pythonIdentifier(const QString &text)
{
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_]"));
    QString id = text;
    id.replace(other, QStringLiteral("_"));
    if (id.isEmpty() || id.front().isDigit())
        id.prepend(QLatin1Char('_'));
    return id;
}

// "0.2.0" gives (0, 2) and "3" gives (3, 0). "1." fails because its minor part is present but
// empty, while "1.2.beta" gives (1, 2), since parts after the second are not looked at.
std::pair<int, int> ScriptManager::majorMinor(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    const std::optional<int> major = versionPart(parts.value(0));
    if (!major)
        return {-1, -1};
    if (parts.size() < 2)
        return {*major, 0};
    const std::optional<int> minor = versionPart(parts.at(1));
    if (!minor)
        return {-1, -1};
    return {*major, *minor};
}

QString ScriptManager::apiVersion()
{
    return kApiVersion;
}

Document *ScriptManager::document() const
{
    return documentProvider ? documentProvider() : nullptr;
}

void ScriptManager::startup()
{
    const QString modules = scriptsDir + QStringLiteral("/modules");
    // Making "modules" creates the scripts folder above it as well. A failure is only posted:
    // scan() then leaves the lists empty if the folder is missing, and changed is still emitted.
    if (scriptsDir.isEmpty() || !QDir().mkpath(modules))
        post(tr("The scripts folder %1 could not be created.").arg(QDir::toNativeSeparators(scriptsDir)),
             OutputKind::Error);
    scan();
    for (PluginEntry &plugin : plugins)
        loadPlugin(plugin);
    emit changed();
}

void ScriptManager::reload()
{
    // scan() clears plugins, while loadPlugin and unloadPlugin hold a reference into that list as
    // the plug-in's code runs. Reloading at that moment would leave them writing to a destroyed
    // entry.
    if (isRunning())
        return;
    unloadAll();
    scan();
    for (PluginEntry &plugin : plugins)
        loadPlugin(plugin);
    // The counts are of what scan() found, so disabled and failed plug-ins are included.
    post(QStringLiteral("Scripts reloaded: %1 script(s), %2 plugin(s).").arg(scripts.size()).arg(plugins.size()),
         OutputKind::Info);
    emit changed();
}

void ScriptManager::shutdown()
{
    if (isInitialized())
        unloadAll();
    // Done even when Python never started; only the unloading above needs a live interpreter.
    commands::destroy();
    plugins.clear();
}

// New entries start with loaded false, so loaded plug-ins must be unloaded before a rescan.
// Otherwise unloadPlugin would skip them and loadPlugin would load them a second time.
void ScriptManager::scan()
{
    scripts.clear();
    plugins.clear();
    QDir dir(scriptsDir);
    // The empty path needs its own test because QDir takes it as the current directory, which
    // would then be scanned.
    if (scriptsDir.isEmpty() || !dir.exists())
        return;
    const QStringList disabled = disabledPlugins();
    // Without QDir::CaseSensitive the pattern ignores case; without
    // QDir::Hidden hidden entries stay out.
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.py")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files)
        scripts.append({file.completeBaseName(), file.absoluteFilePath()});

    const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &folder : folders) {
        const QString manifestPath = QDir(folder.absoluteFilePath()).filePath(QStringLiteral("plugin.json"));
        // This also keeps the shared "modules" folder out of the list as long as it holds no
        // manifest.
        if (!QFileInfo::exists(manifestPath))
            continue;
        PluginEntry entry;
        entry.id = pythonIdentifier(folder.fileName());
        entry.name = folder.fileName();
        entry.folder = folder.absoluteFilePath();
        entry.entry = QStringLiteral("__init__.py");
        if (const std::optional<QJsonObject> manifest = readManifest(manifestPath)) {
            if (const QString name = manifestText(*manifest, "name"); !name.isEmpty())
                entry.name = name;
            entry.version = manifestText(*manifest, "version");
            entry.description = manifestText(*manifest, "description");
            if (const QString file = manifestText(*manifest, "entry"); !file.isEmpty())
                entry.entry = file;
            // Comes after the entry name has been read, because manifestError checks that this
            // very file exists.
            entry.error = manifestError(entry, manifestText(*manifest, "vro_api"));
        } else {
            // The entry is still listed, so loadPlugin can post why the plug-in was skipped.
            entry.error = QStringLiteral("plugin.json is not a valid JSON object");
        }
        entry.enabled = !disabled.contains(entry.id);
        plugins.append(entry);
    }
}

bool ScriptManager::ensureRuntime()
{
    // Taken before initialize(), after which the answer would no longer tell whether this call
    // started Python. A new interpreter needs the path added even if modulesPathAdded is still
    // true from an earlier one.
    const bool fresh = !isInitialized();
    QString error;
    if (!initialize(&error)) {
        post(QStringLiteral("Python could not start: ") + error, OutputKind::Error);
        return false;
    }
    if (!modulesPathAdded || fresh) {
        try {
            const std::string modules = QDir::toNativeSeparators(scriptsDir + QStringLiteral("/modules")).toStdString();
            detail::host().attr("add_path")(modules);
            modulesPathAdded = true;
        } catch (const std::exception &e) {
            // A failure here does not stop scripts from running. The flag stays as it was, so on a
            // first failure the next call tries again.
            post(QString::fromUtf8(e.what()), OutputKind::Error);
        }
    }
    return true;
}

void ScriptManager::loadPlugin(PluginEntry &plugin)
{
    if (plugin.loaded || !plugin.enabled)
        return;
    // An error from an earlier failed load counts too. Switching the plug-in off and on does not
    // retry it; a rescan does, as it builds a fresh entry.
    if (!plugin.error.isEmpty()) {
        post(QStringLiteral("Plugin %1 skipped: %2").arg(plugin.name, plugin.error), OutputKind::Error);
        return;
    }
    if (!ensureRuntime())
        return;
    // Must be set before the plug-in's code runs and cleared afterwards, or registrations would be
    // credited to the wrong owner.
    loadingPlugin = plugin.id;
    RunOptions options;
    options.filename = QDir(plugin.folder).filePath(plugin.entry);
    const std::string id = plugin.id.toStdString();
    const std::string folder = QDir::toNativeSeparators(plugin.folder).toStdString();
    const std::string entry = plugin.entry.toStdString();
    const ScriptResult result = detail::runGuarded(nullptr, options, [&](py::dict &) {
        detail::host().attr("load_plugin")(id, folder, entry);
    });
    loadingPlugin.clear();
    plugin.loaded = result.ok;
    if (result.ok) {
        report(QStringLiteral("Loaded plugin %1").arg(plugin.name), result);
        return;
    }
    plugin.error = result.error;
    // The code may have registered commands or tools before it failed, so whatever it left behind
    // is removed here.
    commands::removeOwner(plugin.id);
    tools::removeForPlugin(plugin.id);
    report(QStringLiteral("Plugin %1 failed to load").arg(plugin.name), result);
}

void ScriptManager::unloadPlugin(PluginEntry &plugin)
{
    if (!plugin.loaded)
        return;
    const std::string id = plugin.id.toStdString();
    const ScriptResult result = detail::runGuarded(nullptr, RunOptions(), [&](py::dict &) {
        detail::host().attr("unload_plugin")(id);
    });
    // Done whatever the result, so a plug-in whose unloading raises an error still loses its
    // commands and tools.
    plugin.loaded = false;
    commands::removeOwner(plugin.id);
    tools::removeForPlugin(plugin.id);
    if (!result.ok || !result.output.isEmpty())
        report(QStringLiteral("Unloaded plugin %1").arg(plugin.name), result);
}

void ScriptManager::unloadAll()
{
    for (PluginEntry &plugin : plugins)
        unloadPlugin(plugin);
    // Unloading removes only what belongs to loaded plug-ins; this drops the remaining commands,
    // such as those owned by "session".
    commands::clear();
    tools::clearAll(true);
}

void ScriptManager::setPluginEnabled(const QString &id, bool enabled)
{
    QStringList disabled = disabledPlugins();
    // Removing first keeps the id in the list at most once, however often the plug-in is disabled.
    disabled.removeAll(id);
    if (!enabled)
        disabled.append(id);
    QSettings().setValue(kDisabledKey, disabled);
    // The loop does not stop at the first match, because several folders can share an id.
    for (PluginEntry &plugin : plugins) {
        if (plugin.id != id)
            continue;
        plugin.enabled = enabled;
        if (enabled)
            loadPlugin(plugin);
        else
            unloadPlugin(plugin);
    }
    emit changed();
}

void ScriptManager::post(const QString &text, OutputKind kind)
{
    if (text.isEmpty())
        return;
    outputLines.append({text, kind});
    // The oldest entries go first. A text with several lines counts as one entry. Trimming comes
    // before the signal, so a directly connected slot that reads outputLines finds the new entry
    // and a list within the limit.
    while (outputLines.size() > kMaxOutputLines)
        outputLines.removeFirst();
    emit output(text, kind);
}

void ScriptManager::report(const QString &label, const ScriptResult &result)
{
    post(label, OutputKind::Info);
    // post ignores empty text, so a silent, successful run adds just its label.
    post(result.output, OutputKind::Output);
    if (!result.ok)
        post(result.error, OutputKind::Error);
}

QList<ScriptManager::Command> ScriptManager::commands() const
{
    return commands::all();
}

ScriptResult ScriptManager::runCommand(const QString &id)
{
    ScriptResult result;
    std::optional<commands::Record> record = commands::find(id);
    if (!record) {
        result.error = QStringLiteral("Unknown command %1").arg(id);
        post(result.error, OutputKind::Error);
        return result;
    }
    Document *doc = document();
    if (!doc) {
        result.error = QStringLiteral("No document is open.");
        post(result.error, OutputKind::Error);
        return result;
    }
    RunOptions options;
    options.label = record->label;
    // The run keeps its own copy: the command may unregister itself.
    result = detail::runGuarded(doc, options, [&record](py::dict &) { record->fn(); });
    // The label is posted after the run, so anything the command itself posts while running
    // appears above it.
    report(record->label, result);
    record.reset();
    return result;
}

ScriptResult ScriptManager::runConsole(const QString &source)
{
    ScriptResult result;
    Document *doc = document();
    if (!doc) {
        result.error = QStringLiteral("No document is open.");
        post(result.error, OutputKind::Error);
        return result;
    }
    if (!ensureRuntime()) {
        result.error = QStringLiteral("Python could not start.");
        // Nothing is posted here, since ensureRuntime has already given the reason.
        return result;
    }
    // Posted before the run so that the input stands above its own output.
    post(source, OutputKind::Input);
    RunOptions options;
    options.label = QStringLiteral("Python console");
    options.filename = QStringLiteral("<console>");
    options.namespaceKey = QStringLiteral("console");
    options.echo = true;
    result = runScript(doc, source, options);
    post(result.output, OutputKind::Output);
    if (!result.ok)
        post(result.error, OutputKind::Error);
    return result;
}

ScriptResult ScriptManager::runScriptFile(const QString &path)
{
    ScriptResult result;
    const QFileInfo info(path);
    const QString label = QStringLiteral("Run %1").arg(info.completeBaseName());
    QFile file(path);
    // Only a plain file: a pipe or a device would block the window.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Cannot read %1").arg(path);
        report(label, result);
        return result;
    }
    Document *doc = document();
    if (!doc) {
        result.error = QStringLiteral("No document is open.");
        report(label, result);
        return result;
    }
    if (!ensureRuntime()) {
        result.error = QStringLiteral("Python could not start.");
        return result;
    }
    // Bytes that are not valid UTF-8 become replacement characters rather than stopping the run
    // here.
    const QString source = QString::fromUtf8(file.readAll());
    RunOptions options;
    // This label goes to the run itself; the "Run ..." text above only heads the report.
    options.label = QStringLiteral("Script: %1").arg(info.completeBaseName());
    options.filename = info.absoluteFilePath();
    result = runScript(doc, source, options);
    report(label, result);
    return result;
}

} // namespace VRO::Scripting
