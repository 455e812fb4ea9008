/*
 * Builds and runs the modal form that edits four snap strengths of one engine. Each strength is
 * copied into a slider and a numeric box that mirror each other, and the engine stays as it was
 * until OK copies the boxes back, so Cancel only closes. The engine is read in the constructor and
 * written on OK without a null check, so it must exist and outlive the dialog.
 */
#include "tools/snapping/SnapSensitivityDialog.h"

#include "tools/SnapEngine.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace VRO {

namespace {

// The slider counts tenths because it holds integers: a strength of 5 is slider position 50, and 1
// to 2000 covers the box's 0.1 to 200. Values are set before the connections exist, so filling the
// pair triggers neither handler. Both widgets clamp, so a strength of 300 shows as 200 and OK
// would write 200.
void makePair(QWidget *parent, double strength, QSlider *&slider, QDoubleSpinBox *&box)
{
    slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(1, 2000);
    slider->setValue(int(strength * 10));
    box = new QDoubleSpinBox(parent);
    box->setRange(0.1, 200);
    box->setSingleStep(0.1);
    box->setDecimals(1);
    box->setFixedWidth(70);
    box->setValue(strength);
    // Blocking the receiver's signals stops the two handlers from calling each other in turn.
    QObject::connect(slider, &QSlider::valueChanged, box, [box](int v) {
        const QSignalBlocker block(box);
        box->setValue(v / 10.0);
    });
    QObject::connect(box, &QDoubleSpinBox::valueChanged, slider, [slider](double d) {
        const QSignalBlocker block(slider);
        slider->setValue(int(d * 10));
    });
}

} // namespace

QWidget *makeRow(QSlider *slider, QDoubleSpinBox *box, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(slider, 1);
    layout->addWidget(box, 0);
    return row;
}

SnapSensitivityDialog::SnapSensitivityDialog(SnapEngine *snapEngine, QWidget *parent)
    : ThemedDialog(parent), engine(snapEngine)
{
    setWindowTitle(tr("Snap Sensitivity"));
    setModal(true);
    makePair(this, engine->endpointStrength, endpointSlider, endpointSpin);
    makePair(this, engine->intersectionStrength, intersectionSlider, intersectionSpin);
    makePair(this, engine->midpointStrength, midpointSlider, midpointSpin);
    makePair(this, engine->onLineStrength, onLineSlider, onLineSpin);

    auto *form = new QFormLayout();
    form->setContentsMargins(12, 12, 12, 4);
    form->setSpacing(8);
    form->addRow(tr("Endpoints:"), makeRow(endpointSlider, endpointSpin, this));
    form->addRow(tr("Intersections:"), makeRow(intersectionSlider, intersectionSpin, this));
    form->addRow(tr("Midpoints:"), makeRow(midpointSlider, midpointSpin, this));
    form->addRow(tr("On Line:"), makeRow(onLineSlider, onLineSpin, this));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // A button of the reset role emits neither accepted nor rejected, so the dialog stays open
    // after it.
    QPushButton *reset = buttons->addButton(tr("Reset Defaults"), QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &SnapSensitivityDialog::onAccepted);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(reset, &QPushButton::clicked, this, &SnapSensitivityDialog::onReset);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Setting the boxes is enough, because each moves its slider through the connection from makePair:
// 80 puts the slider at 800. The engine is not written here.
void SnapSensitivityDialog::onReset()
{
    endpointSpin->setValue(100);
    intersectionSpin->setValue(80);
    midpointSpin->setValue(100);
    onLineSpin->setValue(5);
}

void SnapSensitivityDialog::onAccepted()
{
    engine->endpointStrength = endpointSpin->value();
    engine->intersectionStrength = intersectionSpin->value();
    engine->midpointStrength = midpointSpin->value();
    engine->onLineStrength = onLineSpin->value();
    accept();
}

} // namespace VRO
