// Numeric editors of the attribute rows: integers, numbers, angles, lengths.
#include "scene/data/document/SceneUnits.h"
#include "widgets/editors/AttributeRowParts.h"
#include "widgets/editors/MultiSpin.h"
#include "widgets/editors/UiMetrics.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <memory>

namespace VRO::rowparts {

namespace {

// Builds the spin box, slider and line edit rows for numeric attributes and writes user input back
// to the targets. In each builder a refresh lambda copies the model value into the widgets; it
// runs once directly, then again on model changes, while signal handlers carry edits the other
// way. Spin box handlers compare with the lead value first, so an unchanged value opens no
// transaction, but mixed targets are written regardless. Angles are stored in radians and shown in
// degrees.
bool differs(double a, double b)
{
    const double d = std::abs(a - b);
    // NaN fails every ordered comparison, so without the isnan test a stored NaN would count as
    // equal and a typed number could not replace it.
    return std::isnan(d) || d >= 1e-9;
}

} // namespace

void addIntBox(QWidget *row, QHBoxLayout *layout, const Targets &targets)
{
    auto *box = new MultiSpin<QSpinBox>(row);
    box->setRange(-1000000, 1000000);
    // With tracking off, typing 250 reports one value on Enter or focus loss, not 2, 25 and 250 as
    // separate undo steps.
    box->setKeyboardTracking(false);
    box->setFixedWidth(UiMetrics::chars(box, 14));
    const auto refresh = [box, targets] {
        if (targets.mixed())
            markSpinMultiple(box);
        else
            setSpinValue(box, targets.leadValue().toInt());
    };
    refresh();
    connectRefreshUnlessFocused(box, targets, refresh);
    const QString label = targets.lead().label;
    QObject::connect(box, &QSpinBox::valueChanged, box, [box, targets, label](int v) {
        // Mixed targets are written even when v equals the lead's value, since the others may hold
        // something else.
        if (targets.mixed() || v != targets.leadValue().toInt()) {
            box->setSpecialValueText(QString());
            targets.applyInt(label, v);
        }
    });
    layout->addWidget(box, 0);
}

void addNumberBox(QWidget *row, QHBoxLayout *layout, const Targets &targets)
{
    const EditableAttribute &lead = targets.lead();
    const bool angle = lead.hint == EditorHint::Angle;
    const double scale = angle ? k_degreesPerRadian : 1.0;
    auto *box = new MultiSpin<QDoubleSpinBox>(row);
    box->setDecimals(2);
    // Limits are in stored units and may come in either order: an angle with limits pi and 0 gets
    // a box range of 0 to 180.
    if (lead.hasRange)
        box->setRange(std::min(lead.minimum, lead.maximum) * scale, std::max(lead.minimum, lead.maximum) * scale);
    else
        box->setRange(-1000000, 1000000);
    box->setKeyboardTracking(false);
    box->setFixedWidth(UiMetrics::chars(box, 14));
    const auto refresh = [box, targets, scale] {
        if (targets.mixed())
            markSpinMultiple(box);
        else
            setSpinValue(box, targets.leadValue().toDouble() * scale);
    };
    refresh();
    connectRefreshUnlessFocused(box, targets, refresh);
    const QString label = lead.label;
    QObject::connect(box, &QDoubleSpinBox::valueChanged, box, [box, targets, label, angle](double x) {
        if (angle)
            x *= k_radiansPerDegree;
        if (targets.mixed() || differs(x, targets.leadValue().toDouble())) {
            box->setSpecialValueText(QString());
            targets.applyDouble(label, x);
        }
    });
    layout->addWidget(box, 0);
}

void addAngleSlider(QWidget *row, QHBoxLayout *layout, const Targets &targets)
{
    const EditableAttribute &lead = targets.lead();
    double lower = -270.0, upper = 270.0;
    if (lead.hasRange) {
        const double a = lead.minimum * k_degreesPerRadian, b = lead.maximum * k_degreesPerRadian;
        lower = std::min(a, b);
        upper = std::max(a, b);
    }
    auto *slider = new QSlider(Qt::Horizontal, row);
    // QSlider holds integers, so it counts tenths of a degree: the default limits of 270 either
    // way become -2700 and 2700.
    slider->setRange(int(std::floor(10 * lower)), int(std::ceil(10 * upper)));
    layout->addWidget(slider, 1);
    auto *box = new MultiSpin<QDoubleSpinBox>(row);
    box->setRange(lower, upper);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral("°"));
    box->setKeyboardTracking(false);
    box->setFixedWidth(UiMetrics::chars(box, 8));
    layout->addWidget(box, 0);

    const auto refresh = [slider, box, targets] {
        const double degrees = targets.leadValue().toDouble() * k_degreesPerRadian;
        {
            // Unblocked, a mere refresh would run the valueChanged handler below and store the
            // rounded position: 1 rad is 57.2958 degrees, slider 573, and 57.3 degrees would go to
            // the targets.
            const QSignalBlocker blocker(slider);
            slider->setValue(int(std::lround(10 * degrees)));
        }
        if (targets.mixed())
            markSpinMultiple(box);
        else
            setSpinValue(box, degrees);
    };
    refresh();
    // Two widgets share this refresh, so focus in either one has to hold it back.
    connectRefresh(slider, targets, [slider, box, refresh] {
        if (!box->hasFocus() && !slider->hasFocus())
            refresh();
    });

    const QString label = lead.label;
    // One transaction from press to release makes a whole drag one undo step.
    auto dragOpen = std::make_shared<bool>(false);
    // The flag is shared by the three slider handlers and tells a drag from a key or wheel step.
    // It stays false when the document is gone, so release then commits nothing.
    QObject::connect(slider, &QSlider::sliderPressed, slider, [targets, label, dragOpen] {
        if (!targets.document)
            return;
        targets.document->openTransaction(QStringLiteral("Set ") + label);
        *dragOpen = true;
    });
    QObject::connect(slider, &QSlider::valueChanged, slider, [box, targets, label, dragOpen](int v) {
        const double d = v / 10.0;
        setSpinValue(box, d);
        if (!targets.document)
            return;
        // Writes without a transaction of its own, unlike Targets::apply, so that many slider
        // moves can land in the one opened on press.
        const auto writeAll = [&targets, d] {
            for (const EditableAttribute &editable : targets.editables)
                writeDouble(editable, d * k_radiansPerDegree);
        };
        if (*dragOpen) {
            // Another edit may have committed the drag's step; keep recording.
            if (!targets.document->hasActiveTransaction())
                targets.document->openTransaction(QStringLiteral("Set ") + label);
            writeAll();
        } else {
            // Outside a drag no release will follow, so each change opens and commits its own
            // step.
            targets.document->openTransaction(QStringLiteral("Set ") + label);
            writeAll();
            targets.document->commitTransaction();
        }
    });
    QObject::connect(slider, &QSlider::sliderReleased, slider, [targets, dragOpen] {
        if (targets.document && *dragOpen)
            targets.document->commitTransaction();
        *dragOpen = false;
    });
    QObject::connect(box, &QDoubleSpinBox::valueChanged, box, [slider, box, targets, label](double d) {
        const double r = d * k_radiansPerDegree;
        if (targets.mixed() || differs(r, targets.leadValue().toDouble())) {
            {
                // The slider follows a typed angle silently, 45.0 giving 450; otherwise its
                // handler would write the same edit in an extra transaction before applyDouble.
                const QSignalBlocker blocker(slider);
                slider->setValue(int(std::lround(10 * d)));
            }
            box->setSpecialValueText(QString());
            targets.applyDouble(label, r);
        }
    });
}

void addLengthField(QWidget *row, QHBoxLayout *layout, const Targets &targets)
{
    auto *field = new QLineEdit(row);
    field->setFixedWidth(UiMetrics::chars(field, 14));
    const auto refresh = [field, targets] {
        showInLineEdit(field, targets.mixed(), SceneUnits::instance()->format(targets.leadValue().toDouble()));
    };
    refresh();
    connectRefreshUnlessFocused(field, targets, refresh);
    const QString label = targets.lead().label;
    QObject::connect(field, &QLineEdit::editingFinished, field, [field, targets, label, refresh] {
        // Qt reports editingFinished on every focus-out; re-reading text the
        // user did not touch would store the rounded display value.
        if (!field->isModified())
            return;
        double su = 0.0;
        if (SceneUnits::instance()->parse(field->text(), su))
            targets.applyDouble(label, su);
        // Called directly because Enter leaves the focus in the field, where the subscribed
        // refresh is skipped. It restores the stored value after unparsable text and clears the
        // modified flag, so the later focus-out does not write again.
        refresh();
    });
    // A change of display units alters the text but not the attribute, so the target subscription
    // alone would not cover it.
    QObject::connect(SceneUnits::instance(), &SceneUnits::changed, field, [field, refresh] {
        if (!field->hasFocus())
            refresh();
    });
    layout->addWidget(field, 0);
}

} // namespace VRO::rowparts
