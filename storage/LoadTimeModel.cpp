/*
 * Turns a file's features into expected milliseconds per phase, and a position within a phase into
 * an overall fraction. The constructor loads the weights from QSettings, timeline() multiplies
 * them with the features, and record() corrects them by measured times and writes the whole table
 * back. Scalars bypass that table and go to the settings on each call. With learning disabled,
 * nothing is recorded and callers get fixed or default times.
 */
#include "storage/LoadTimeModel.h"

#include "storage/DocumentStore.h"

#include <QSettings>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace VRO {
namespace {

using WeightRow = std::array<double, LoadTimeModel::kWeightCount>;

// Starting weights for a machine that has not opened anything yet:
// constant, data size, objects, text objects, 3D objects.
constexpr std::array<WeightRow, kOpenPhaseCount> kSeed = {{
    {4.0, 8.0, 0.3, 0.0, 0.0},
    {2.0, 22.0, 0.8, 0.0, 0.0},
    {2.0, 5.0, 3.5, 1.0, 1.5},
    {1.0, 0.0, 1.2, 0.0, 0.0},
    {4.0, 4.0, 0.8, 0.0, 3.0},
    {4.0, 0.0, 4.5, 8.0, 3.0},
    {8.0, 0.0, 1.5, 2.5, 1.5},
}};

// Used instead of predictions when learning is switched off; sums to 100.
constexpr std::array<double, kOpenPhaseCount> kFixedTimeline = {9, 20, 17, 7, 7, 28, 12};

// Share of the gap between prediction and measurement that one recording closes.
constexpr double kLearningRate = 0.35;

const QString kGroup = QStringLiteral("LoadTimeModel");

// Phase first, then feature: "w2_3" is the text object weight of RebuildingObjects. Stored weights
// are found by these numbers, so reordering phases or features would give them to the wrong ones.
QString weightKey(int phase, int index)
{
    return QStringLiteral("w%1_%2").arg(phase).arg(index);
}

QString scalarKey(const QString &name)
{
    return QStringLiteral("scalar_") + name;
}

// A value that is not a number reads as 0; "nan" and "inf" are texts that
// toDouble takes for numbers, but no weight or duration.
double storedNumber(const QSettings &settings, const QString &key, double fallback)
{
    const double value = settings.value(key, fallback).toDouble();
    return std::isfinite(value) ? value : 0.0;
}

// The order must match the columns of kSeed. The leading 1.0 makes the first weight a constant
// cost.
WeightRow featureRow(const LoadFeatures &f)
{
    return {1.0, f.dataMegabytes, f.objectThousands, f.textObjectThousands, f.objects3DThousands};
}

} // namespace

double OpenTimeline::total() const
{
    double sum = 0.0;
    for (double d : ms)
        sum += d;
    return sum;
}

double OpenTimeline::fractionAt(OpenPhase phase, double x) const
{
    const int p = static_cast<int>(phase);
    if (p < 0)
        return 0.0;
    if (p >= kOpenPhaseCount)
        return 1.0;
    x = qBound(0.0, x, 1.0);
    const double sum = total();
    // Too little time to share out by duration, so each phase counts the same; this also avoids
    // dividing by zero.
    if (sum <= 1.0)
        return (p + x) / kOpenPhaseCount;
    double done = 0.0;
    for (int i = 0; i < p; ++i)
        done += ms[i];
    // With the fixed timeline, phase 2 half done gives (9 + 20 + 0.5 * 17) / 100 = 0.375.
    done += x * ms[p];
    return qBound(0.0, done / sum, 1.0);
}

LoadTimeModel::LoadTimeModel()
{
    load();
}

LoadTimeModel &LoadTimeModel::instance()
{
    // Deliberately never destroyed: callers may still ask during shutdown.
    static LoadTimeModel *model = new LoadTimeModel;
    return *model;
}

bool LoadTimeModel::disabled()
{
    static const bool off = qEnvironmentVariableIntValue("VRO_NO_LEARNED_PROGRESS") != 0;
    return off;
}

double LoadTimeModel::predict(int phase, const LoadFeatures &features) const
{
    const WeightRow x = featureRow(features);
    double sum = 0.0;
    for (int j = 0; j < kWeightCount; ++j)
        sum += m_weights[phase][j] * x[j];
    return sum;
}

OpenTimeline LoadTimeModel::timeline(const LoadFeatures &features) const
{
    OpenTimeline result;
    if (disabled()) {
        result.ms = kFixedTimeline;
        return result;
    }
    // Stored weights may be negative, and a negative duration would make the progress run
    // backwards.
    for (int i = 0; i < kOpenPhaseCount; ++i)
        result.ms[i] = std::max(0.0, predict(i, features));
    return result;
}

void LoadTimeModel::record(const LoadFeatures &features,
                           const std::array<double, kOpenPhaseCount> &measuredMs)
{
    if (disabled())
        return;
    const WeightRow x = featureRow(features);
    double norm = 0.0;
    for (double v : x)
        norm += v * v;
    for (int i = 0; i < kOpenPhaseCount; ++i) {
        const double y = measuredMs[i];
        // Written as a negation so that NaN is skipped as well; a phase without a time keeps its
        // weights.
        if (!(y > 0.0))
            continue;
        // The constant feature keeps norm at 1 or more. With all other features 0, a prediction of
        // 4 and a measured 14 give g = 3.5, and the constant weight goes from 4 to 7.5.
        const double g = (y - predict(i, features)) * kLearningRate / norm;
        for (int j = 0; j < kWeightCount; ++j) {
            double &w = m_weights[i][j];
            w += g * x[j];
            // No feature may make an open faster; NaN ends up as 0 too.
            if (!(w > 0.0))
                w = 0.0;
        }
    }
    save();
}

void LoadTimeModel::load()
{
    QSettings settings;
    settings.beginGroup(kGroup);
    for (int i = 0; i < kOpenPhaseCount; ++i) {
        for (int j = 0; j < kWeightCount; ++j)
            m_weights[i][j] = storedNumber(settings, weightKey(i, j), kSeed[i][j]);
    }
}

void LoadTimeModel::save() const
{
    QSettings settings;
    settings.beginGroup(kGroup);
    for (int i = 0; i < kOpenPhaseCount; ++i) {
        for (int j = 0; j < kWeightCount; ++j)
            settings.setValue(weightKey(i, j), m_weights[i][j]);
    }
}

double LoadTimeModel::scalarMs(const QString &name, double defaultMs) const
{
    if (disabled())
        return defaultMs;
    QSettings settings;
    settings.beginGroup(kGroup);
    return storedNumber(settings, scalarKey(name), defaultMs);
}

void LoadTimeModel::recordScalar(const QString &name, double ms)
{
    if (disabled() || !(ms > 0.0))
        return;
    QSettings settings;
    settings.beginGroup(kGroup);
    // The first measurement falls back to itself and is stored whole. Later ones blend in: 100
    // stored and 200 measured give 135.
    const double old = storedNumber(settings, scalarKey(name), ms);
    settings.setValue(scalarKey(name), old + (ms - old) * kLearningRate);
}

} // namespace VRO
