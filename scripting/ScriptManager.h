#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace VRO::Scripting {

// The process-wide owner of the user's scripts folder: the loose "*.py"
// scripts in it and the shared "modules" folder.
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

    static ScriptManager &instance();

    // VRO_SCRIPTS_DIR when set and not empty, else "VRO Quillet/scripts"
    // under the user's roaming application data folder; cleaned.
    static QString defaultScriptsDir();

    // Creates the scripts folder and its "modules" folder, scans, emits
    // changed. A folder that cannot be made is reported as an error line.
    void startup();
    // Drops what the last start-up loaded; the loose scripts stay listed.
    void shutdown();
    // Rebuilds scripts from the folder: plain, visible files directly in it
    // named "*.py" (any case), sorted by name ignoring case.
    void scan();
    // Appends one line (at most 500 are kept) and emits output; an empty
    // text is ignored.
    void post(const QString &text, OutputKind kind);

    // Callers may point it elsewhere before startup.
    QString scriptsDir;
    QList<ScriptEntry> scripts;
    QList<OutputLine> outputLines;

signals:
    void output(const QString &text, VRO::Scripting::ScriptManager::OutputKind kind);
    void changed();

private:
    ScriptManager();
};

} // namespace VRO::Scripting
