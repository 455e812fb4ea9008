#pragma once

#include <QObject>

namespace VRO {

// How the 3D view draws: shaded or hidden line, and the hidden-line art's
// settings. It says when what was baked no longer holds (artStale) and
// which changes the scene alone follows.
class HiddenLineArt : public QObject
{
    Q_OBJECT

public:
    // How far hidden-line edges are pulled towards the eye, in scene units,
    // so that they win the depth test against their own faces.
    static constexpr double kDefaultEdgeBias = 0.5;

    using QObject::QObject;

    // 0 shaded, 1 hidden line; other values are ignored.
    void setRenderMode(int mode);
    int renderMode() const { return m_renderMode; }
    bool hiddenLine() const { return m_renderMode == 1; }

    // Both only notify the scene; neither makes the bake stale.
    void setSilhouetteEdgeThreshold(double threshold);
    void setEdgeWidthPx(double width);
    double silhouetteEdgeThreshold() const { return m_silhouetteEdgeThreshold; }
    double edgeWidthPx() const { return m_edgeWidthPx; }

    void setContourThresholdDeg(double deg);
    void setCreaseFadeStartDeg(double deg);
    void setEndpointFade(double fade);
    double contourThresholdDeg() const { return m_contourThresholdDeg; }
    double creaseFadeStartDeg() const { return m_creaseFadeStartDeg; }
    double endpointFade() const { return m_endpointFade; }

    // A negative or non-finite bias is refused; the default stays.
    void setEdgeBiasOverride(double sceneUnits);
    double edgeBias() const { return m_edgeBiasOverride >= 0 ? m_edgeBiasOverride : kDefaultEdgeBias; }

Q_SIGNALS:
    // What was baked with the old settings is to be baked again; told
    // before the change's own signal.
    void artStale();
    void renderModeChanged();
    void edgeBiasChanged();
    void silhouetteChanged();

private:
    int m_renderMode = 1;
    double m_contourThresholdDeg = 85.0;
    double m_creaseFadeStartDeg = 5.0;
    double m_endpointFade = 0.15;
    double m_edgeBiasOverride = -1.0;
    double m_silhouetteEdgeThreshold = 1.0;
    double m_edgeWidthPx = 1.0;
};

} // namespace VRO
