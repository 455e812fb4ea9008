#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace VRO {

// The application's own settings, kept in config.ini. A plain value: whoever
// needs the settings loads a copy; only an explicit save() writes it. Other
// groups of the same file (grid, tools) belong to their owners and are left
// alone.
struct AppConfig
{
    enum class RhiBackend { Direct3D11 = 0, Direct3D12 = 1 };

    // Snapping block: same order and layout as the leading settings of the
    // snap engine, which copies it as a whole.
    bool snappingEnabled = false;
    bool snapEndpoints = true;
    bool snapIntersections = true;
    bool snapMidpoints = true;
    bool snapOnLine = true;
    bool snapAxisExtensions = true; // never stored
    double endpointStrength = 100.0;
    double intersectionStrength = 80.0;
    double midpointStrength = 50.0;
    double onLineStrength = 2.0;

    QString lastFilePath;
    bool autoloadLastFile = true;
    bool autosaveOnClose = true;
    int maxSavedUndoSteps = 100;
    QStringList recentFiles; // newest first, native separators

    bool compressedDwgImport = true;
    RhiBackend rhiBackend = RhiBackend::Direct3D11;
    int dismissedDisclaimerVersion = 0;
    bool mcpServerEnabled = true;

    static constexpr int kMaxRecentFiles = 10;

    // Defaults, then config.ini, then the untitled-folder migration (whose
    // rewritten paths are written back at once).
    static AppConfig load();
    void save() const;

    // Moves path to the front (case-insensitive match), keeps at most 10.
    // Memory only; the list reaches the file with the next save().
    void pushRecentFile(const QString &path);

    static QString untitledTitle(const QDateTime &when);
    static QString untitledDir();
    // The file of an untitled document; creates the folder, not the file.
    static QString untitledScratchPath(const QString &name);
    // Moves untitled documents out of the earlier folder; true when a stored
    // path was rewritten.
    bool migrateLegacyUntitledDir();
};

QString rhiBackendToString(AppConfig::RhiBackend backend);
AppConfig::RhiBackend rhiBackendFromString(const QString &text, AppConfig::RhiBackend fallback);

// The backend canvases and 3D views are created with; set once by the main
// function before the first canvas exists.
AppConfig::RhiBackend activeRhiBackend();
void setActiveRhiBackend(AppConfig::RhiBackend backend);

// Whether the "d3d12" choice can run here (on this platform: whether a Vulkan
// renderer can be created). Probed once per process, from any thread.
bool d3d12BackendAvailable();

} // namespace VRO
