/*
 * Holds the drawing settings and signals their changes. Setters store the value before emitting,
 * so a slot reads the new one.
 */
#include "view3d/HiddenLineArt.h"

#include <QtMath>

#include <cmath>

namespace VRO {

void HiddenLineArt::setRenderMode(int mode)
{
    if ((mode != 0 && mode != 1) || mode == m_renderMode)
        return;
    m_renderMode = mode;
    Q_EMIT artStale();
    Q_EMIT renderModeChanged();
}

void HiddenLineArt::setSilhouetteEdgeThreshold(double threshold)
{
    // A nearly equal value is dropped without a signal, which spares the scene needless updates.
    if (qFuzzyCompare(threshold, m_silhouetteEdgeThreshold))
        return;
    m_silhouetteEdgeThreshold = threshold;
    Q_EMIT silhouetteChanged();
}

void HiddenLineArt::setEdgeWidthPx(double width)
{
    if (qFuzzyCompare(width, m_edgeWidthPx))
        return;
    m_edgeWidthPx = width;
    Q_EMIT silhouetteChanged();
}

void HiddenLineArt::setContourThresholdDeg(double deg)
{
    // Stored unchecked and announced even when unchanged, so each call makes the bake stale.
    m_contourThresholdDeg = deg;
    Q_EMIT artStale();
}

void HiddenLineArt::setCreaseFadeStartDeg(double deg)
{
    m_creaseFadeStartDeg = deg;
    Q_EMIT artStale();
}

void HiddenLineArt::setEndpointFade(double fade)
{
    m_endpointFade = fade;
    Q_EMIT artStale();
}

void HiddenLineArt::setEdgeBiasOverride(double sceneUnits)
{
    // A refused value leaves the earlier bias standing. As negatives are refused, an override once
    // set can be replaced but not taken back here.
    if (!std::isfinite(sceneUnits) || sceneUnits < 0)
        return;
    m_edgeBiasOverride = sceneUnits;
    Q_EMIT artStale();
    Q_EMIT edgeBiasChanged();
}

} // namespace VRO
