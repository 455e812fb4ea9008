#pragma once

#include "widgets/theme/ThemedDialog.h"

class QDoubleSpinBox;
class QSlider;

namespace VRO {

class SnapEngine;

// Row of a strength slider and its numeric box.
QWidget *makeRow(QSlider *slider, QDoubleSpinBox *box, QWidget *parent);

// Edits the four snap strengths of one engine; OK writes them at once.
class SnapSensitivityDialog : public ThemedDialog
{
    Q_OBJECT
public:
    SnapSensitivityDialog(SnapEngine *engine, QWidget *parent);

    QSlider *endpointSlider = nullptr;
    QDoubleSpinBox *endpointSpin = nullptr;
    QSlider *intersectionSlider = nullptr;
    QDoubleSpinBox *intersectionSpin = nullptr;
    QSlider *midpointSlider = nullptr;
    QDoubleSpinBox *midpointSpin = nullptr;
    QSlider *onLineSlider = nullptr;
    QDoubleSpinBox *onLineSpin = nullptr;

public slots:
    void onAccepted();
    void onReset();

private:
    SnapEngine *engine = nullptr;
};

} // namespace VRO
