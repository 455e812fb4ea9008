/*
 * Runs crash reporting for the lifetime of a Session. The constructor configures and starts the
 * Sentry library, then puts messageHandler in front of the Qt handler already installed; messages
 * are recorded as breadcrumbs when serious enough and passed on to the earlier handler if there is
 * one. s_active ties the parts together: it is set only after the library has started, and the
 * breadcrumbs, the test event and the destructor's shutdown all depend on it.
 */
#include "app/CrashReporting.h"
#include "app/SentryConfig.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <cstdio>
#include <cstring>

namespace VRO::crash {
namespace {

bool s_active = false;
QtMessageHandler s_prevHandler = nullptr;

const QString &homeFolder()
{
    static const QString home = QDir::homePath();
    return home;
}

const QString &nativeHomeFolder()
{
    static const QString home = QDir::toNativeSeparators(QDir::homePath());
    return home;
}

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const char *level = nullptr;
    switch (type) {
    case QtWarningMsg: level = "warning"; break;
    case QtCriticalMsg: level = "error"; break;
    case QtFatalMsg: level = "fatal"; break;
    default: break;
    }
    if (s_active && level) {
        // Only this copy is shortened; the earlier handler receives the message unchanged.
        QString text = message;
        if (!homeFolder().isEmpty()) {
            // The native spelling goes first; where it equals the slash form, the second pass
            // finds nothing left to replace. With a home of /home/u, "/home/u/a.txt" is recorded
            // as "~/a.txt".
            text.replace(nativeHomeFolder(), QStringLiteral("~"), Qt::CaseInsensitive);
            text.replace(homeFolder(), QStringLiteral("~"), Qt::CaseInsensitive);
        }
        sentry_value_t crumb = sentry_value_new_breadcrumb("default", text.toUtf8().constData());
        sentry_value_set_by_key(crumb, "level", sentry_value_new_string(level));
        if (context.category)
            sentry_value_set_by_key(crumb, "category", sentry_value_new_string(context.category));
        sentry_add_breadcrumb(crumb);
    }
    if (s_prevHandler)
        s_prevHandler(type, context, message);
}

void libraryLogger(sentry_level_t level, const char *format, va_list args, void *)
{
    // Printing straight to stderr keeps the library's own output out of messageHandler, which
    // would call back into the library.
    const QByteArray line = formatLibraryLogLine(level, format, args);
    if (!line.isEmpty())
        std::fprintf(stderr, "%s\n", line.constData());
}

void captureTestEvent()
{
    sentry_value_t event =
        sentry_value_new_message_event(SENTRY_LEVEL_INFO, "custom", "It works! (VRO Quillet Sentry test event)");
    sentry_capture_event(event);
    qInfo("[sentry] test event sent.");
}

} // namespace

QByteArray formatLibraryLogLine(sentry_level_t level, const char *format, va_list args)
{
    char text[1024];
    if (std::vsnprintf(text, sizeof text, format, args) < 0)
        return {};
    if (std::strstr(text, "Cannot set handler stack guarantee"))
        return {};
    const char *name = "DEBUG";
    switch (level) {
    case SENTRY_LEVEL_INFO: name = "INFO"; break;
    case SENTRY_LEVEL_WARNING: name = "WARN"; break;
    case SENTRY_LEVEL_ERROR: name = "ERROR"; break;
    case SENTRY_LEVEL_FATAL: name = "FATAL"; break;
    default: break;
    }
    // A warning with the text "low space" gives "[sentry] WARN low space"; a level not listed
    // above prints as DEBUG.
    return QByteArray("[sentry] ") + name + ' ' + text;
}

Session::Session()
{
    if (!sentrycfg::isConfigured()) {
        qInfo("[sentry] DSN not configured — crash reporting disabled (paste your DSN into SentryConfig; "
              "see SENTRY_SETUP.md).");
        return;
    }
    const QByteArray dsn = sentrycfg::dsn().toUtf8();
    const QString database = QDir::toNativeSeparators(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/crashpad-db"));
    const QByteArray release = sentrycfg::release().toUtf8();
    const QByteArray environment = sentrycfg::environment().toUtf8();

    // No handler program on this platform: the handler runs in process.
    sentry_options_t *options = sentry_options_new();
    sentry_options_set_dsn(options, dsn.constData());
    sentry_options_set_database_path(options, QFile::encodeName(database).constData());
    sentry_options_set_release(options, release.constData());
    sentry_options_set_environment(options, environment.constData());
    sentry_options_set_debug(options, sentrycfg::debugEnabled() ? 1 : 0);
    sentry_options_set_logger(options, libraryLogger, nullptr);
    // sentry_init takes ownership of the options even when it fails, so the early return frees
    // nothing.
    if (sentry_init(options) != 0) {
        qWarning("[sentry] sentry_init failed — crash reporting disabled.");
        return;
    }

    // The previous handler stays in place until here, so the messages of a failed start do not
    // reach messageHandler.
    s_active = true;
    s_prevHandler = qInstallMessageHandler(messageHandler);
    qInfo("[sentry] crash reporting initialised (env=%s, release=%s).", environment.constData(),
          release.constData());

    // Set only after a successful start, so child processes do not inherit the settings of a
    // session that is not running.
    qputenv("VRO_SENTRY_DSN", dsn);
    qputenv("VRO_SENTRY_DB", database.toLocal8Bit());
    qputenv("VRO_SENTRY_RELEASE", release);
    qputenv("VRO_SENTRY_ENV", environment);

    if (qEnvironmentVariableIsSet("VRO_SENTRY_TEST")) {
        qInfo("[sentry] VRO_SENTRY_TEST set — sending a test event.");
        captureTestEvent();
    }
}

Session::~Session()
{
    if (!s_active)
        return;
    // Even a null previous handler is put back: it restores Qt's own, where
    // keeping ours would forward messages nowhere.
    qInstallMessageHandler(s_prevHandler);
    // Our handler is already out by now, so a message logged during the close adds no breadcrumb.
    sentry_close();
    s_active = false;
}

bool isActive()
{
    return s_active;
}

void sendTestEvent()
{
    if (s_active)
        captureTestEvent();
}

} // namespace VRO::crash
