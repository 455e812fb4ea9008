#include "app/GraphicalStart.h"
#include "app/ScriptingUi.h"

#include "app/ActivityMonitor.h"
#include "app/CrashReporting.h"
#include "app/DisclaimerDialog.h"
#include "app/DocumentFlow.h"
#include "app/HangWatchdog.h"
#include "app/MainWindow.h"
#include "app/ObjectStackFollower.h"
#include "app/QuitSignals.h"
#include "app/ReadyMarkers.h"
#include "app/ScriptingUi.h"
#include "app/ShippedTemplates.h"
#include "app/SplashScreen.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "render2d/CanvasShaderWarmup.h"
#include "render2d/Scene2DRenderer.h"
#include "scripting/Interpreter.h"
#include "scripting/ScriptHost.h"
#include "scripting/ScriptManager.h"
#include "settings/AppConfig.h"
#include "storage/DocumentStore.h"
#include "storage/LoadTimeModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

namespace VRO {

namespace {

const QString kLoadingKey = QStringLiteral("FileOpen/loading");
constexpr double kSplashStart = 0.04;
constexpr double kDefaultWindowMs = 1500.0;
constexpr double kDefaultShowMs = 400.0;
// Should the first frame never be painted, the Stack lists the drawing anyway.
constexpr int kStackHoldMs = 6000;
const QString kReadyMarks = QStringLiteral("startup");

// Keeps the splash painted while the event loop does not run yet; user
// input waits.
void splashStep(SplashScreen *splash, double fraction, const QString &text)
{
    splash->setStatus(text);
    splash->setProgress(fraction);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

StartDocument chooseStartDocument(const QStringList &arguments, const QString &examplePath, bool previousOpenCrashed,
                                  QSettings &settings)
{
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments.at(i).endsWith(QLatin1String(".VRO"), Qt::CaseInsensitive))
            return {arguments.at(i), QObject::tr("Opening your drawing\u2026"), true};

    if (!ShippedTemplates::exampleShown() && QFileInfo::exists(examplePath)) {
        const QString copy = ShippedTemplates::makeUserCopy(examplePath, true);
        if (!copy.isEmpty()) {
            ShippedTemplates::markExampleShown();
            return {copy, QObject::tr("Opening the example project\u2026"), false};
        }
    }

    if (previousOpenCrashed) {
        qWarning("[startup] Skipping autoload \u2014 previous open crashed");
        settings.setValue(kLoadingKey, false);
        settings.sync();
        return {};
    }

    const AppConfig config = AppConfig::load();
    if (config.autoloadLastFile && !config.lastFilePath.isEmpty() && QFileInfo::exists(config.lastFilePath))
        return {config.lastFilePath, QObject::tr("Opening your last drawing\u2026"), false};
    return {};
}

SplashFractions splashFractions(double windowMs, double openMs, double showMs)
{
    const double total = std::max(windowMs + openMs + showMs, 1.0);
    return {kSplashStart + 0.96 * windowMs / total, kSplashStart + 0.96 * (windowMs + openMs) / total};
}

SplashFractions splashFractionsFor(const QString &startPath, const std::optional<LoadFeatures> &features)
{
    LoadTimeModel &model = LoadTimeModel::instance();
    const double windowMs = model.scalarMs(QStringLiteral("startup.window"), kDefaultWindowMs);
    const double showMs = model.scalarMs(QStringLiteral("startup.show"), kDefaultShowMs);
    double openMs = 0.0;
    if (!startPath.isEmpty())
        openMs = features ? model.timeline(*features).total() : windowMs;
    return splashFractions(windowMs, openMs, showMs);
}

namespace {

std::optional<LoadFeatures> readLoadFeatures(const QString &startPath)
{
    LoadFeatures features;
    if (startPath.isEmpty() || !DocumentStore::queryLoadFeatures(startPath, &features))
        return std::nullopt;
    return features;
}

} // namespace

SplashFractions estimateSplashFractions(const QString &startPath, std::optional<LoadFeatures> *read)
{
    const std::optional<LoadFeatures> features =
        LoadTimeModel::disabled() ? std::nullopt : readLoadFeatures(startPath);
    if (read && features)
        *read = features;
    return splashFractionsFor(startPath, features);
}

std::future<std::optional<LoadFeatures>> readLoadFeaturesAside(const QString &startPath)
{
    // A large drawing's rows take tens of milliseconds to count.
    return std::async(std::launch::async, [startPath] { return readLoadFeatures(startPath); });
}

std::function<void(double, const QString &)> makeOpenPacingCallback(SplashScreen *splash, double start, double end)
{
    auto repaintTimer = std::make_shared<QElapsedTimer>();
    return [splash, start, end, repaintTimer](double fraction, const QString &text) {
        // The text and progress setters repaint on every change; pacing needs
        // the repaint here alone, so both are set without painting.
        splash->setUpdatesEnabled(false);
        splash->setStatus(text);
        splash->setProgress(start + (end - start) * fraction);
        splash->setUpdatesEnabled(true);
        if (!repaintTimer->isValid() || repaintTimer->elapsed() > 32) {
            repaintTimer->start();
            splash->repaint();
        }
    };
}

std::unique_ptr<CanvasShaderWarmup> startCanvasShaderWarmup()
{
    if (activeRhiBackend() != AppConfig::RhiBackend::Direct3D11)
        return nullptr;
    QList<int> samples{1};
    if (Scene2DRenderer::canvasAntialias() > 1)
        samples << Scene2DRenderer::canvasAntialias();
    return std::make_unique<CanvasShaderWarmup>(samples);
}

int runGraphicalStart(QApplication &app)
{
    {
        const AppConfig config = AppConfig::load();
        setActiveRhiBackend(config.rhiBackend);
        if (activeRhiBackend() == AppConfig::RhiBackend::Direct3D12 && !d3d12BackendAvailable()) {
            qWarning("Vulkan is unavailable on this computer; using OpenGL.");
            setActiveRhiBackend(AppConfig::RhiBackend::Direct3D11);
        }
    }

    auto crashSession = std::make_unique<crash::Session>();
    auto watchdog = std::make_unique<hang::Watchdog>();

    DisclaimerDialog::showIfNeeded(nullptr);

    auto *splash = new SplashScreen(nullptr);
    splash->setReducedMotion(qEnvironmentVariableIntValue("VRO_SPLASH_NO_ANIM") != 0);
    splash->show();
    splash->begin();

    const std::unique_ptr<CanvasShaderWarmup> shaderWarmup = startCanvasShaderWarmup();

    auto settings = std::make_unique<QSettings>();
    const bool previousOpenCrashed = settings->value(kLoadingKey, false).toBool();
    const StartDocument start = chooseStartDocument(QCoreApplication::arguments(), ShippedTemplates::examplePath(),
                                                    previousOpenCrashed, *settings);

    // Without the learned model the counts are not wanted.
    std::future<std::optional<LoadFeatures>> featuresAside;
    if (!LoadTimeModel::disabled())
        featuresAside = readLoadFeaturesAside(start.path);
    splashStep(splash, kSplashStart, QObject::tr("Starting up\u2026"));

    int code = 0;
    {
        // Its end marks the main window's destruction, however that is reached.
        struct ShutdownTrace
        {
            ~ShutdownTrace() { lifecycle::mark(QStringLiteral("shutdown: MainWindow destroyed")); }
        } shutdownTrace;

        // A request to end (from the session, a terminal or `kill`) closes
        // the window as the user would, so the drawings are kept and the
        // automation endpoint is withdrawn. One that comes while the window
        // is still being made waits for the loop that can quit; one during
        // the teardown needs nothing more.
        const auto closeAndQuit = [] {
            // The main window goes first: it saves the layout with its
            // floating panels open and puts them away. Closed before it,
            // each would be saved closed, or refuse and so cancel the quit.
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *main = qobject_cast<MainWindow *>(top); main && main->isVisible())
                    main->close();
            QApplication::closeAllWindows();
            QCoreApplication::quit();
        };
        bool loopRunning = false;
        bool endRequested = false;
        const QuitSignals quitSignals([&](int) {
            endRequested = true;
            if (loopRunning)
                closeAndQuit();
        });

        QElapsedTimer phase;
        phase.start();
        std::optional<MainWindow> window;
        // The window is made in steps with the splash's turns between them,
        // so the program answers while it is built.
        window.emplace(nullptr, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
        QObject::connect(&*window, &MainWindow::ready, splash, [splash, &window] { splash->finish(&*window); });
        if (crash::isActive())
            window->crashTestCallback = [] { crash::sendTestEvent(); };
        // A running script is busy, not hung.
        hang::Watchdog *dog = watchdog.get();
        Scripting::setRunHooks([dog] { dog->suspend(); }, [dog] { dog->resume(); });
        // Plug-ins that load at start-up count towards the window time.
        Scripting::installScriptingUi(&*window);
        const double windowMs = double(phase.elapsed());
        const std::optional<LoadFeatures> startFeatures =
            featuresAside.valid() ? featuresAside.get() : std::nullopt;
        const SplashFractions fractions = splashFractionsFor(start.path, startFeatures);
        splashStep(splash, fractions.windowEnd, QObject::tr("Preparing your workspace\u2026"));

        if (!start.path.isEmpty()) {
            window->loadProgressCallback = makeOpenPacingCallback(splash, fractions.windowEnd, fractions.openEnd);
            window->loadTurnCallback = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
            splashStep(splash, fractions.windowEnd, start.statusText);
            settings->setValue(kLoadingKey, true);
            settings->sync();
            if (startFeatures)
                window->documentFlow()->reuseLoadFeatures(start.path, *startFeatures);
            // The Stack lists the drawing once its first frame is painted, in a
            // step of its own rather than in the open's, the show's and the
            // default layout's (which would list it again).
            if (ObjectStackFollower *stack = window->sidePanels().stackFollower()) {
                stack->hold();
                QObject::connect(window->windowParts().readyMarks, &ReadyMarkers::painted, stack,
                                 [stack](const QString &what) {
                                     if (what == kReadyMarks)
                                         stack->release();
                                 });
                QTimer::singleShot(kStackHoldMs, stack, &ObjectStackFollower::release);
            }
            watchdog->suspend();
            window->openFile(start.path, start.showErrors);
            watchdog->resume();
            settings->setValue(kLoadingKey, false);
            settings->sync();
            window->loadProgressCallback = nullptr;
            window->loadTurnCallback = nullptr;
        }
        splashStep(splash, fractions.openEnd, QObject::tr("Building the view\u2026"));

        phase.restart();
        const QString readyMarks = kReadyMarks;
        window->windowParts().readyMarks->holdWarmupUntilPainted(readyMarks);
        // The plan's first frame shows the drawing with its views made.
        window->windowParts().readyMarks->holdCanvasUntilIdle(readyMarks);
        window->show();
        splash->armFinishFallback(&*window);
        splashStep(splash, 1.0, QObject::tr("Almost ready\u2026"));
        LoadTimeModel::instance().recordScalar(QStringLiteral("startup.window"), windowMs);
        LoadTimeModel::instance().recordScalar(QStringLiteral("startup.show"), double(phase.elapsed()));
        lifecycle::mark(QStringLiteral("startup: window shown"));

        new telemetry::ActivityMonitor(&app);
        window->traceReadyMarkers(readyMarks, true);

        if (endRequested)
            QTimer::singleShot(0, &app, closeAndQuit);
        loopRunning = true;
        code = QApplication::exec();
        loopRunning = false;

        // The hooks reach the watchdog, which goes down below.
        Scripting::setRunHooks({}, {});
        Scripting::ScriptManager::instance().documentProvider = nullptr;
        Scripting::shutdown();
        watchdog->suspend();
        lifecycle::mark(QStringLiteral("shutdown: event loop exited"));
        window.reset();
    }
    settings.reset();
    watchdog.reset();
    crashSession.reset();
    return code;
}

} // namespace VRO
