#pragma once

#include "scripting/ScriptRunner.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

namespace VRO {
class Document;
}

namespace VRO::Scripting {

// The process-wide owner of the user's scripts folder: the loose "*.py"
// scripts, the plug-in folders (each with a "plugin.json") and the shared
// "modules" folder; the Scripts-menu commands and the output channel of every
// run it starts.
class ScriptManager : public QObject
{
    Q_OBJECT
public:
    enum class OutputKind { Output = 0, Error = 1, Info = 2, Input = 3 };
    Q_ENUM(OutputKind)

    struct OutputLine
    {
        QString text;
        OutputKind kind = OutputKind::Info;
    };

    struct ScriptEntry
    {
        QString name; // file name without its last suffix
        QString path; // absolute
    };

    struct PluginEntry
    {
        QString id; // the folder name as a Python identifier
        QString name;
        QString version;
        QString description;
        QString folder; // absolute
        QString entry; // the file imported as the plug-in's module
        bool enabled = true;
        bool loaded = false;
        QString error; // empty while the plug-in may load
    };

    struct Command
    {
        QString id;
        QString label;
        QString owner; // the plug-in id, or "session"
    };

    static ScriptManager &instance();

    // VRO_SCRIPTS_DIR when set and not empty, else "VRO Quillet/scripts"
    // under the user's roaming application data folder; cleaned.
    static QString defaultScriptsDir();
    // Every character outside A-Z, a-z, 0-9 and "_" becomes "_"; a "_" goes
    // in front of an empty result or one starting with a digit.
    static QString pythonIdentifier(const QString &text);
    // "major.minor[.anything]" as numbers, a missing minor as 0; (-1, -1)
    // when it is no version.
    static std::pair<int, int> majorMinor(const QString &text);
    // The scripting API version plug-ins are checked against.
    static QString apiVersion();

    // documentProvider() when it is set, else null.
    Document *document() const;

    // Creates the scripts folder and its "modules" folder, scans, loads the
    // enabled plug-ins, emits changed. A folder that cannot be made is
    // reported as an error line.
    void startup();
    // Unless a script runs: unloads everything, rescans, loads again, posts
    // a summary, emits changed.
    void reload();
    // Unloads the plug-ins while the interpreter lives, drops the commands
    // and the plug-in list; the loose scripts stay listed.
    void shutdown();
    // Rebuilds scripts and plugins from the folder: plain, visible "*.py"
    // files (any case) and sub-folders holding "plugin.json", each sorted by
    // name ignoring case.
    void scan();
    // Starts Python if needed and puts the "modules" folder on its path once;
    // false (with the reason posted) when Python cannot start.
    bool ensureRuntime();
    void loadPlugin(PluginEntry &plugin);
    void unloadPlugin(PluginEntry &plugin);
    // Every plug-in unloaded, every command dropped.
    void unloadAll();
    // Remembered across restarts; loads or unloads every plug-in with the id.
    void setPluginEnabled(const QString &id, bool enabled);

    // Appends one line (at most 500 are kept) and emits output; an empty
    // text is ignored.
    void post(const QString &text, OutputKind kind);
    // The label as Info, the output, and the error when the run failed.
    void report(const QString &label, const ScriptResult &result);

    QList<Command> commands() const;
    // Each is one undo step on document() and reports through post.
    ScriptResult runCommand(const QString &id);
    ScriptResult runConsole(const QString &source);
    ScriptResult runScriptFile(const QString &path);

    // Callers may point it elsewhere before startup.
    QString scriptsDir;
    std::function<Document *()> documentProvider;
    QList<ScriptEntry> scripts;
    QList<PluginEntry> plugins;
    QList<OutputLine> outputLines;
    // The plug-in whose load runs; what registers meanwhile belongs to it.
    QString loadingPlugin;
    bool modulesPathAdded = false;

signals:
    void output(const QString &text, VRO::Scripting::ScriptManager::OutputKind kind);
    void changed();

private:
    ScriptManager();
};

} // namespace VRO::Scripting
