/*
 * Holds the dialogs that create or edit a design layer and a department, both built on the same
 * base. The constructors fill the fields from the given item, or with defaults and a free name
 * when it is null, and hand onAccepted() to finishLayout() as the accept handler. onAccepted()
 * first settles the name, which comes back empty when it was refused, then reads the widgets and
 * passes two callbacks to runItemStep(): one that makes the item and one that writes its fields.
 * Whether `edited` is null decides between making and editing throughout.
 */
#include "ui/organisation/NewDesignLayerDialog.h"

#include "scene/data/document/Document.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "ui/organisation/NewDepartmentDialog.h"
#include "widgets/editors/RatioSpin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>

#include <cmath>
#include <iterator>

namespace VRO {

namespace {

// The list shows the presets in array order with "Custom" after them, so a row below this index is
// also an index into k_scalePresets. With the 11 presets, rows 0 to 10 are presets and row 11 is
// "Custom".
constexpr int kCustomIndex = int(std::size(k_scalePresets));
constexpr int kMaxScale = 1000000;

// The denominator a stored scale opens with: below 1 (or not a number) is
// full size, larger ones round half away from zero and stop at the box's top.
int openingScale(double stored)
{
    // Written as a negated test because every comparison with NaN is false: `stored < 1.0` would
    // let NaN through to lround().
    if (!(stored >= 1.0))
        return 1;
    // Clamped before rounding, so a huge value or infinity never reaches the conversion to int.
    if (stored >= kMaxScale)
        return kMaxScale;
    // 2.5 opens as 3, and 24.6 as 25, which then matches a preset.
    return int(std::lround(stored));
}

} // namespace

NewDesignLayerDialog::NewDesignLayerDialog(Document *document, DesignLayer *layer, QWidget *parent)
    : OrganisationItemDialog(layer ? tr("Edit Design Layer") : tr("New Design Layer"),
                             layer ? layer->name()
                                   : firstFreeName(tr("New Design Layer"),
                                                   organisationNames(document, QStringLiteral("DesignLayer"))),
                             layer ? layer->description() : QString(), layer ? layer->visibility() : 1.0, parent)
    , doc(document)
    , edited(layer)
{
    lockCheck = new QCheckBox(this);
    lockCheck->setChecked(layer && layer->isLocked());

    auto *scaleRow = new QWidget(this);
    auto *rowLayout = new QHBoxLayout(scaleRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(6);
    scaleCombo = new QComboBox(scaleRow);
    for (int preset : k_scalePresets)
        scaleCombo->addItem(QStringLiteral("1:%1").arg(preset));
    scaleCombo->addItem(tr("Custom"));
    customScale = new RatioSpin<QSpinBox>(scaleRow);
    // The range goes in before any value, since a spin box clamps to its current range and starts
    // with 0 to 99; a scale of 400 would otherwise be cut.
    customScale->setRange(1, kMaxScale);
    customScale->setSingleStep(1);
    customScale->setValue(1);
    customScale->hide();
    rowLayout->addWidget(scaleCombo, 1);
    rowLayout->addWidget(customScale, 0);

    // A scale of 100 is found at preset index 6 and selects that row. A scale of 75 is not in the
    // list, so "Custom" is selected and the box shows 75.
    const int scale = openingScale(layer ? layer->designLayerScale() : 1.0);
    const auto *preset = std::find(std::begin(k_scalePresets), std::end(k_scalePresets), scale);
    if (preset != std::end(k_scalePresets)) {
        scaleCombo->setCurrentIndex(int(preset - std::begin(k_scalePresets)));
    } else {
        scaleCombo->setCurrentIndex(kCustomIndex);
        customScale->setValue(scale);
        customScale->setVisible(true);
    }
    // Connected after the opening choice, which is why the branch above has to show the box
    // itself.
    connect(scaleCombo, &QComboBox::currentIndexChanged, customScale,
            [this](int index) { customScale->setVisible(index == kCustomIndex); });

    form()->addRow(tr("Name:"), nameField());
    form()->addRow(tr("Description:"), descriptionField());
    form()->addRow(tr("Visibility:"), visibilitySelector());
    form()->addRow(tr("Locked:"), lockCheck);
    form()->addRow(tr("Design Layer Scale:"), scaleRow);
    finishLayout([this] { onAccepted(); });
}

void NewDesignLayerDialog::onAccepted()
{
    // An empty result means the name was refused; the dialog then stays open with nothing changed.
    const QString name = uniqueTrimmedName(
        doc, QStringLiteral("DesignLayer"), edited, tr("Please enter a name for the design layer."),
        tr("A design layer named \"%1\" already exists. Please choose a different name."));
    if (name.isEmpty())
        return;
    const double visibility = visibilitySelector()->value();
    const bool locked = lockCheck->isChecked();
    const int index = scaleCombo->currentIndex();
    // "Custom" takes the number in the box; any preset row takes its denominator from the array,
    // whatever the hidden box still holds.
    const double scale = index >= kCustomIndex ? double(customScale->value()) : double(k_scalePresets[index]);
    made = static_cast<DesignLayer *>(runItemStep(
        doc, edited ? tr("Edit Design Layer") : tr("New Design Layer"), edited,
        [&] { return doc->addDesignLayer(name); },
        [&](DocumentObject *object) {
            auto *layer = dynamic_cast<DesignLayer *>(object);
            if (!layer)
                return false;
            // A new layer already got its name from addDesignLayer(), so only an edited one is
            // renamed here.
            if (edited)
                layer->setName(name);
            layer->setDescription(descriptionField()->text());
            layer->setVisibility(visibility);
            layer->setLocked(locked);
            layer->setDesignLayerScale(scale);
            return true;
        }));
    accept();
}

NewDepartmentDialog::NewDepartmentDialog(Document *document, Department *department, QWidget *parent)
    : OrganisationItemDialog(department ? tr("Edit Department") : tr("New Department"),
                             department ? department->name()
                                        : firstFreeName(tr("New Department"),
                                                        organisationNames(document, QStringLiteral("Department"))),
                             department ? department->description() : QString(),
                             department ? department->visibility() : 1.0, parent)
    , doc(document)
    , edited(department)
{
    form()->addRow(tr("Name:"), nameField());
    form()->addRow(tr("Description:"), descriptionField());
    form()->addRow(tr("Visibility:"), visibilitySelector());
    finishLayout([this] { onAccepted(); });
}

// Same course as for a design layer, without the lock and the scale: name check first, then one
// step that makes or reuses the department and writes its fields.
void NewDepartmentDialog::onAccepted()
{
    const QString name = uniqueTrimmedName(
        doc, QStringLiteral("Department"), edited, tr("Please enter a name for the department."),
        tr("A department named \"%1\" already exists. Please choose a different name."));
    if (name.isEmpty())
        return;
    const double visibility = visibilitySelector()->value();
    made = static_cast<Department *>(runItemStep(
        doc, edited ? tr("Edit Department") : tr("New Department"), edited,
        [&] { return doc->addDepartment(name); },
        [&](DocumentObject *object) {
            auto *department = dynamic_cast<Department *>(object);
            if (!department)
                return false;
            if (edited)
                department->setName(name);
            department->setDescription(descriptionField()->text());
            department->setVisibility(visibility);
            return true;
        }));
    accept();
}

} // namespace VRO
