/*
 * Declares a dialog whose two knob groups mirror settings held elsewhere: the seed methods copy
 * settings into the inputs, the push methods copy the inputs out, and the slots join these to
 * edits and resets.
 */
#pragma once

#include "render2d/Scene2DRenderer.h"
#include "widgets/theme/ThemedDialog.h"

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;

namespace VRO {

class Document;
class HiddenLineEdgeControls;
class ViewRepaintTarget;

// A non-modal tool window that tunes, live, the plan's depth prepass and the
// 3D view's hidden-line edges. It stores nothing; closing deletes it.
class ProjectionDebugDialog : public ThemedDialog
{
    Q_OBJECT

public:
    ProjectionDebugDialog(Document *document, Scene2DRenderer *renderer, ViewRepaintTarget *canvasPanel,
                          HiddenLineEdgeControls *viewport, QWidget *parent = nullptr);
    ~ProjectionDebugDialog() override;

    void seedKnobInputs(const Scene2DRenderer::ProjectionDepthKnobs &knobs);
    void pushKnobs();
    void seed3DKnobs();
    void push3DKnobs();

public Q_SLOTS:
    void onKnobEdited();
    void onResetKnobs();
    void on3DKnobEdited();
    void onReset3DKnobs();

private:
    // Common end of an edit and a plan reset; the set is passed in so that a reset need not go
    // through the rounded inputs.
    void writeKnobs(const Scene2DRenderer::ProjectionDepthKnobs &knobs);

    Document *m_document = nullptr;
    // Not owned; when null, the plan group still shows values but sends none.
    Scene2DRenderer *m_renderer = nullptr;
    ViewRepaintTarget *m_canvasPanel = nullptr;
    HiddenLineEdgeControls *m_viewport = nullptr;
    QCheckBox *m_depthEnabled = nullptr;
    QDoubleSpinBox *m_strokeBias = nullptr;
    QDoubleSpinBox *m_tieStep = nullptr;
    QDoubleSpinBox *m_bandMin = nullptr;
    QSpinBox *m_tieCycle = nullptr;
    QDoubleSpinBox *m_silhouette = nullptr;
    QDoubleSpinBox *m_creaseFade = nullptr;
    QDoubleSpinBox *m_contour = nullptr;
    QDoubleSpinBox *m_edgeWidth = nullptr;
    QDoubleSpinBox *m_endpointFade = nullptr;
};

} // namespace VRO
