#pragma once

#include <QString>

#include <array>

namespace VRO {

struct LoadFeatures;

// The stages of opening a document, in the order they run.
enum class OpenPhase : int {
    ReadingDocument = 0,
    ReadingObjects = 1,
    RebuildingObjects = 2,
    LinkingObjects = 3,
    RebuildingGeometry = 4,
    BuildingViews = 5,
    Drawing = 6,
};

constexpr int kOpenPhaseCount = 7;

// Expected duration of each open phase in milliseconds, indexed by phase.
struct OpenTimeline
{
    std::array<double, kOpenPhaseCount> ms{};

    double total() const;
    // Overall progress in [0, 1] when phase is x (0..1) done.
    double fractionAt(OpenPhase phase, double x) const;
};

// Predicts the open phases of a file from its features with one linear model
// per phase, and refines the weights after every open from the measured
// times (normalised least mean squares), keeping them in the user's settings.
// Also keeps a few learned single durations ("scalars") for the start-up.
class LoadTimeModel
{
public:
    static constexpr int kWeightCount = 5;

    // Weights start from the seed and are then read from the settings.
    LoadTimeModel();

    static LoadTimeModel &instance();
    // VRO_NO_LEARNED_PROGRESS set to a non-zero integer; read once per process.
    static bool disabled();

    OpenTimeline timeline(const LoadFeatures &features) const;
    void record(const LoadFeatures &features, const std::array<double, kOpenPhaseCount> &measuredMs);

    void load();
    void save() const;

    double scalarMs(const QString &name, double defaultMs) const;
    void recordScalar(const QString &name, double ms);

private:
    double predict(int phase, const LoadFeatures &features) const;

    std::array<std::array<double, kWeightCount>, kOpenPhaseCount> m_weights{};
};

} // namespace VRO
