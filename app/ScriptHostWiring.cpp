/*
 * Each callback holds a guarded pointer to the window, so a call that comes after the window is
 * gone yields null, false, a message or no effect instead of reaching a deleted object. The host
 * record is changed in place, and callbacks not set here keep what they held.
 */
#include "app/ScriptHostWiring.h"

#include "app/MainWindow.h"
#include "app/StatusOverlay.h"

#include "scripting/ScriptHost.h"

#include <QPointer>

namespace VRO {

void installScriptHost(MainWindow *window)
{
    Scripting::ScriptHost &host = Scripting::host();
    const QPointer<MainWindow> shown(window);
    host.activeDocument = [shown]() -> Document * { return shown ? shown->document() : nullptr; };
    host.saveDocument = [shown] {
        if (shown)
            shown->onSaveDocument();
    };
    host.saveDocumentAs = [shown](const QString &path) {
        if (!shown)
            return false;
        // Filled by the save when it fails, and shown to the user below.
        QString error;
        if (shown->saveDocumentAs(path, &error))
            return true;
        // The script has ended by now; its author learns of the failure here.
        if (StatusOverlay *overlay = shown->statusOverlay())
            overlay->showError(QObject::tr("save_as: %1").arg(error), 8000);
        return false;
    };
    host.importFileConfigured = [shown](const QString &path, bool interactive, const QMap<QString, QVariant> &options) {
        if (shown)
            shown->scriptImportFileConfigured(path, interactive, options);
    };
    host.exportSheetsPdf = [shown](const std::vector<std::pair<UniqueId, QString>> &sheets, int dpi) {
        if (!shown)
            return QStringLiteral("no paper canvas available");
        // The window takes Qt pairs, so the standard ones are repacked in the same order.
        QList<QPair<UniqueId, QString>> jobs;
        for (const auto &[id, path] : sheets)
            jobs.append({id, path});
        return shown->scriptExportSheetsPdf(jobs, dpi);
    };
    host.waitIdle = [shown] {
        if (shown)
            shown->scriptWaitIdle();
    };
}

void clearScriptHost()
{
    // Replacing the whole record also drops callbacks that were set elsewhere.
    Scripting::setHost({});
}

} // namespace VRO
