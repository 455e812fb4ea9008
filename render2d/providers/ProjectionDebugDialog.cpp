/*
 * Binds two groups of debug inputs to live settings: one to the renderer's plan depth knobs, the
 * other to the 3D viewport's edge controls. The constructor builds the inputs, connects them and
 * then seeds them from the current settings. An edit runs from an input's signal through
 * onKnobEdited() or on3DKnobEdited() to a push method, which reads the whole group and sends it
 * on, followed by a repaint or a rebuild. Seeding and resetting write the inputs with signals
 * blocked, so showing a value does not send it back. A null renderer, canvas or viewport turns the
 * calls on it off.
 */
#include "render2d/providers/ProjectionDebugDialog.h"

#include "render2d/providers/ViewSourceInterfaces.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace VRO {

namespace {

constexpr int kInputWidth = 110;

// The input is made without a parent; the layout it is added to hands it to the group box, which
// then owns it. The same goes for the button from resetButton().
QDoubleSpinBox *makeSpin(double minimum, double maximum, double step, int decimals)
{
    auto *spin = new QDoubleSpinBox;
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    spin->setDecimals(decimals);
    spin->setFixedWidth(kInputWidth);
    return spin;
}

QDoubleSpinBox *makeDegSpin(double minimum, double maximum, double step)
{
    QDoubleSpinBox *spin = makeSpin(minimum, maximum, step, 1);
    spin->setSuffix(QStringLiteral(" \u00B0"));
    return spin;
}

// Shows a value without the input reporting it as an edit.
template <typename Input, typename Value>
void showQuietly(Input *input, Value value)
{
    // The blocker restores the signals when it goes out of scope, so just this one setValue() is
    // silent. Without it, seeding several inputs would push after the first change and send the
    // old values of the rest.
    const QSignalBlocker blocker(input);
    input->setValue(value);
}

QPushButton *resetButton()
{
    return new QPushButton(QStringLiteral("Reset to Defaults"));
}

} // namespace

// The renderer, canvas and viewport are borrowed, not owned, and must outlive the dialog.
ProjectionDebugDialog::ProjectionDebugDialog(Document *document, Scene2DRenderer *renderer,
                                             ViewRepaintTarget *canvasPanel, HiddenLineEdgeControls *viewport,
                                             QWidget *parent)
    : ThemedDialog(parent)
    , m_document(document)
    , m_renderer(renderer)
    , m_canvasPanel(canvasPanel)
    , m_viewport(viewport)
{
    setWindowTitle(QStringLiteral("Projection Debug Tools"));
    setModal(false);
    setMinimumWidth(420);
    // Closing destroys the dialog, so it has to be allocated with new, and a bare pointer to it is
    // no longer valid after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);

    auto *plan = new QGroupBox(QStringLiteral("2D Projected Plan \u2014 Depth-Bias Knobs"));
    auto *planLayout = new QVBoxLayout(plan);
    auto *description = new QLabel(QStringLiteral("Live-tunes the hidden-line depth prepass for the 2D plan projection."));
    description->setWordWrap(true);
    description->setObjectName(QStringLiteral("vro-small-label"));
    planLayout->addWidget(description);
    auto *planForm = new QFormLayout;
    planForm->setVerticalSpacing(8);
    m_depthEnabled = new QCheckBox(QStringLiteral("Depth prepass enabled"));
    // The starting values are set before any signal is connected, so they push nothing; they stay
    // on show when there is no renderer to seed from.
    m_depthEnabled->setChecked(true);
    m_strokeBias = makeSpin(0.0, 1.0, 0.0001, 6);
    m_strokeBias->setValue(0.0003);
    m_tieStep = makeSpin(0.0, 1.0, 0.0001, 6);
    m_tieStep->setValue(0.001);
    m_bandMin = makeSpin(0.00001, 1.0, 0.0001, 6);
    m_bandMin->setValue(0.001953125);
    m_tieCycle = new QSpinBox;
    m_tieCycle->setRange(1, 999);
    m_tieCycle->setFixedWidth(kInputWidth);
    m_tieCycle->setValue(8);
    planForm->addRow(m_depthEnabled);
    planForm->addRow(QStringLiteral("Stroke bias:"), m_strokeBias);
    planForm->addRow(QStringLiteral("Tie step:"), m_tieStep);
    planForm->addRow(QStringLiteral("Band min:"), m_bandMin);
    planForm->addRow(QStringLiteral("Tie cycle:"), m_tieCycle);
    planLayout->addLayout(planForm);
    QPushButton *planReset = resetButton();
    planLayout->addWidget(planReset);
    layout->addWidget(plan);

    auto *edges = new QGroupBox(QStringLiteral("3D Hidden-Line \u2014 Edge Controls"));
    auto *edgeLayout = new QVBoxLayout(edges);
    auto *edgeForm = new QFormLayout;
    edgeForm->setVerticalSpacing(8);
    m_silhouette = makeSpin(1.0, 500.0, 5.0, 1);
    // The starting values of this group appear again in onReset3DKnobs(); change both places
    // together.
    m_silhouette->setValue(1.0);
    m_silhouette->setToolTip(QStringLiteral("Sobel depth-edge sensitivity. Lower = detects shallower depth jumps (more "
                                            "outlines). Higher = only sharp depth cliffs."));
    m_creaseFade = makeDegSpin(0.0, 45.0, 1.0);
    m_creaseFade->setValue(5.0);
    m_creaseFade->setToolTip(QStringLiteral("Dihedral angle below which crease edges are invisible. The opacity ramp "
                                            "starts here and reaches full at the contour threshold."));
    m_contour = makeDegSpin(30.0, 170.0, 5.0);
    m_contour->setValue(85.0);
    m_contour->setToolTip(QStringLiteral(
        "Dihedral angle at/above which edges are full-weight contours. Below this they're faded creases."));
    m_edgeWidth = makeSpin(0.5, 10.0, 0.5, 1);
    m_edgeWidth->setSuffix(QStringLiteral(" px"));
    m_edgeWidth->setValue(1.0);
    m_edgeWidth->setToolTip(QStringLiteral("Contour/crease edge width in screen pixels. Edges are camera-facing "
                                           "billboard quads that stay this width regardless of zoom."));
    m_endpointFade = makeSpin(0.0, 1.0, 0.05, 2);
    m_endpointFade->setValue(0.15);
    m_endpointFade->setToolTip(QStringLiteral("Alpha multiplier for dangling segment endpoints (connected to only one "
                                              "visible edge). 0 = invisible, 1 = no fade."));
    edgeForm->addRow(QStringLiteral("Silhouette threshold:"), m_silhouette);
    edgeForm->addRow(QStringLiteral("Crease fade start:"), m_creaseFade);
    edgeForm->addRow(QStringLiteral("Contour threshold:"), m_contour);
    edgeForm->addRow(QStringLiteral("Edge width:"), m_edgeWidth);
    edgeForm->addRow(QStringLiteral("Endpoint fade:"), m_endpointFade);
    edgeLayout->addLayout(edgeForm);
    QPushButton *edgeReset = resetButton();
    edgeLayout->addWidget(edgeReset);
    layout->addWidget(edges);

    // The handlers take no argument: the value carried by the signal is dropped, since a push
    // reads the whole group again.
    connect(m_depthEnabled, &QCheckBox::toggled, this, &ProjectionDebugDialog::onKnobEdited);
    for (QDoubleSpinBox *spin : {m_strokeBias, m_tieStep, m_bandMin})
        connect(spin, &QDoubleSpinBox::valueChanged, this, &ProjectionDebugDialog::onKnobEdited);
    connect(m_tieCycle, &QSpinBox::valueChanged, this, &ProjectionDebugDialog::onKnobEdited);
    connect(planReset, &QPushButton::clicked, this, &ProjectionDebugDialog::onResetKnobs);
    for (QDoubleSpinBox *spin : {m_silhouette, m_creaseFade, m_contour, m_edgeWidth, m_endpointFade})
        connect(spin, &QDoubleSpinBox::valueChanged, this, &ProjectionDebugDialog::on3DKnobEdited);
    connect(edgeReset, &QPushButton::clicked, this, &ProjectionDebugDialog::onReset3DKnobs);

    // Seeding needs the inputs to exist, and it is quiet, so opening the window alters no setting.
    if (m_renderer)
        seedKnobInputs(m_renderer->projectionDepthKnobs());
    seed3DKnobs();
}

ProjectionDebugDialog::~ProjectionDebugDialog() = default;

// A value outside an input's range is shown as the nearest limit, while the renderer keeps its own
// until the next edit or reset.
void ProjectionDebugDialog::seedKnobInputs(const Scene2DRenderer::ProjectionDepthKnobs &knobs)
{
    {
        // showQuietly() calls setValue(), which a check box lacks, so the blocker is written out
        // here.
        const QSignalBlocker blocker(m_depthEnabled);
        m_depthEnabled->setChecked(knobs.depthEnabled);
    }
    showQuietly(m_strokeBias, double(knobs.strokeBias));
    showQuietly(m_tieStep, double(knobs.tieStep));
    showQuietly(m_bandMin, double(knobs.bandMin));
    showQuietly(m_tieCycle, knobs.tieCycle);
}

// Sends the set as displayed, rounding included: after an edit of any plan knob, a band minimum of
// 1/512 goes out as 0.001953 rather than 0.001953125.
void ProjectionDebugDialog::pushKnobs()
{
    if (!m_renderer)
        return;
    Scene2DRenderer::ProjectionDepthKnobs knobs;
    knobs.depthEnabled = m_depthEnabled->isChecked();
    const float bias = float(m_strokeBias->value());
    const float step = float(m_tieStep->value());
    // The inputs already stop at these limits; the checks hold them again after the narrowing to
    // float.
    knobs.strokeBias = bias > 0.0f ? bias : 0.0f;
    knobs.tieStep = step > 0.0f ? step : 0.0f;
    knobs.bandMin = std::clamp(float(m_bandMin->value()), 1e-5f, 1.0f);
    knobs.tieCycle = std::max(1, m_tieCycle->value());
    writeKnobs(knobs);
}

void ProjectionDebugDialog::writeKnobs(const Scene2DRenderer::ProjectionDepthKnobs &knobs)
{
    if (!m_renderer)
        return;
    // Marks the projection batch for a rebuild as well.
    m_renderer->setProjectionDepthKnobs(knobs);
    // The repaint is asked for after the knobs are stored, so that the new frame is drawn with
    // them.
    if (m_canvasPanel)
        m_canvasPanel->repaintViewport();
}

void ProjectionDebugDialog::onKnobEdited()
{
    pushKnobs();
}

void ProjectionDebugDialog::onResetKnobs()
{
    // Written as they are: the six-decimal inputs would round 1/512.
    const Scene2DRenderer::ProjectionDepthKnobs defaults;
    seedKnobInputs(defaults);
    writeKnobs(defaults);
}

void ProjectionDebugDialog::seed3DKnobs()
{
    if (!m_viewport)
        return;
    showQuietly(m_silhouette, m_viewport->silhouetteEdgeThreshold());
    showQuietly(m_creaseFade, m_viewport->creaseFadeStartDeg());
    showQuietly(m_contour, m_viewport->contourThresholdDeg());
    showQuietly(m_edgeWidth, m_viewport->edgeWidthPx());
    showQuietly(m_endpointFade, m_viewport->endpointFade());
}

// One rebuild follows the five setters, so it works from a complete set instead of a mixture of
// old and new values.
void ProjectionDebugDialog::push3DKnobs()
{
    if (!m_viewport)
        return;
    m_viewport->setSilhouetteEdgeThreshold(m_silhouette->value());
    m_viewport->setCreaseFadeStartDeg(m_creaseFade->value());
    m_viewport->setContourThresholdDeg(m_contour->value());
    m_viewport->setEdgeWidthPx(m_edgeWidth->value());
    m_viewport->setEndpointFade(m_endpointFade->value());
    m_viewport->forceRebuildNow();
}

void ProjectionDebugDialog::on3DKnobEdited()
{
    push3DKnobs();
}

void ProjectionDebugDialog::onReset3DKnobs()
{
    if (!m_viewport)
        return;
    // Quiet writes leave a single push at the end. With signals on, each input that changed would
    // push and rebuild by itself, up to five times, with some values not yet reset.
    showQuietly(m_silhouette, 1.0);
    showQuietly(m_creaseFade, 5.0);
    showQuietly(m_contour, 85.0);
    showQuietly(m_edgeWidth, 1.0);
    showQuietly(m_endpointFade, 0.15);
    push3DKnobs();
}

} // namespace VRO
