#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <memory>
#include <optional>

class QApplication;
class QSettings;

namespace VRO {

class CanvasShaderWarmup;
struct LoadFeatures;
class SplashScreen;

// The document the graphical start opens, and how.
struct StartDocument
{
    QString path; // empty: nothing
    QString statusText;
    bool showErrors = false; // only for a file named on the command line
};

// First rule that yields a path: a ".VRO" argument, the example on first run
// (copied into the user's documents), nothing after a crashed start-up open
// (the flag is cleared), the configured last file.
StartDocument chooseStartDocument(const QStringList &arguments, const QString &examplePath, bool previousOpenCrashed,
                                  QSettings &settings);

struct SplashFractions
{
    double windowEnd = 0.0;
    double openEnd = 0.0;
};

// From the expected window, open and show times in milliseconds.
SplashFractions splashFractions(double windowMs, double openMs, double showMs);
// The same from the learned start-up durations and the start document;
// `read`, when given, receives what was read of the document's rows.
SplashFractions estimateSplashFractions(const QString &startPath, std::optional<LoadFeatures> *read = nullptr);
// The same from `features` read before (empty: the file's rows could not be
// read, or the learned model is off) for the start document `startPath`.
SplashFractions splashFractionsFor(const QString &startPath, const std::optional<LoadFeatures> &features);

// Reads the row counts of the document at `startPath` on a thread of its own,
// so that the window is built meanwhile; the result is empty for no path or a
// file that is not a readable drawing.
std::future<std::optional<LoadFeatures>> readLoadFeaturesAside(const QString &startPath);

// The splash progress hook for the start-up open: maps the open's fraction
// onto start..end and repaints the splash at most once per 32 ms, without
// processing events.
std::function<void(double, const QString &)> makeOpenPacingCallback(SplashScreen *splash, double start, double end);

// Its threads compile the canvas's shaders while the window is being built;
// OpenGL only, which the default setting draws with; null otherwise. Started
// once the first window is up: showing it connects to the session bus, which
// may fork a helper, and a fork while these threads allocate can leave the
// child stuck on an allocator lock (seen in sanitized builds).
std::unique_ptr<CanvasShaderWarmup> startCanvasShaderWarmup();

// The whole graphical run after the prologue; returns the event loop's code.
int runGraphicalStart(QApplication &app);

} // namespace VRO
