#include "scripting/ScriptManager.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace VRO::Scripting {

namespace {
constexpr qsizetype kMaxOutputLines = 500;
}

ScriptManager::ScriptManager()
    : scriptsDir(defaultScriptsDir())
{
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
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::cleanPath(base + QStringLiteral("/VRO Quillet/scripts"));
}

void ScriptManager::startup()
{
    const QString modules = scriptsDir + QStringLiteral("/modules");
    if (scriptsDir.isEmpty() || !QDir().mkpath(modules))
        post(tr("The scripts folder %1 could not be created.").arg(QDir::toNativeSeparators(scriptsDir)),
             OutputKind::Error);
    scan();
    emit changed();
}

void ScriptManager::shutdown()
{
    // Plug-ins and commands arrive with the interpreter; nothing is loaded
    // yet, and the loose scripts stay listed.
}

void ScriptManager::scan()
{
    scripts.clear();
    QDir dir(scriptsDir);
    if (scriptsDir.isEmpty() || !dir.exists())
        return;
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.py")}, QDir::Files | QDir::NoDotAndDotDot,
                          QDir::Name | QDir::IgnoreCase);
    // Without QDir::CaseSensitive the pattern ignores case; without
    // QDir::Hidden hidden files stay out.
    for (const QFileInfo &file : files)
        scripts.append({file.completeBaseName(), file.absoluteFilePath()});
}

void ScriptManager::post(const QString &text, OutputKind kind)
{
    if (text.isEmpty())
        return;
    outputLines.append({text, kind});
    while (outputLines.size() > kMaxOutputLines)
        outputLines.removeFirst();
    emit output(text, kind);
}

} // namespace VRO::Scripting
