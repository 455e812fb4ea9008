/*
 * Edits the display unit, custom size and margins of one sheet directly, with no OK step.
 * refreshFromObject() copies the sheet into the widgets, and the widgets' change signals write
 * single values back, each in its own transaction. The updating flag separates the two directions:
 * while it is set, the change handlers return without writing.
 */
#include "paperwork/ui/PageSetupDialog.h"

#include "paperwork/ui/ProjectInfoDialog.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/paperwork/PaperProperties.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace VRO {

namespace {

// One length field of the form. The label and the undo step name are source texts that go through
// tr() when used, while the attribute is the name looked up on the sheet.
struct LengthRow
{
    const char *label;
    const char *attribute;
    const char *step;
    double maximum;
    bool refreshAfter;  // margins come back through the sheet's change signal
};

// The position in this table is the index used everywhere: spins[i] edits kLengths[i], and
// updateEnabledState() counts on rows 0 and 1 being the custom width and height. Reordering the
// rows means changing that method and the order promised for spin().
constexpr LengthRow kLengths[6] = {
    {QT_TRANSLATE_NOOP("VRO::PageSetupDialog", "Custom width"), "CustomWidth",
     QT_TRANSLATE_NOOP("VRO::PageSetupDialog", "Custom Width"), 10000.0, true},
    {QT_TRANSLATE_NOOP("VRO::PageSetupDialog", "Custom height"), "CustomHeight",
     QT_TRANSLATE_NOOP("VRO::PageSetupDialog", "Custom Height"), 10000.0, true},
    {QT_TRANSLATE_NOOP("VRO::PageSetupDialog", "Margin left"), "MarginLeft",
     QT_TRANSLATE_NOOP("VRO::PageSetupDialog", "Margin"), 1000.0, false},
    {QT_TRANSLATE_NOOP("VRO::PageSetupDialog", "Margin top"), "MarginTop",
     QT_TRANSLATE_NOOP("VRO::PageSetupDialog", "Margin"), 1000.0, false},
    {QT_TRANSLATE_NOOP("VRO::PageSetupDialog", "Margin right"), "MarginRight",
     QT_TRANSLATE_NOOP("VRO::PageSetupDialog", "Margin"), 1000.0, false},
    {QT_TRANSLATE_NOOP("VRO::PageSetupDialog", "Margin bottom"), "MarginBottom",
     QT_TRANSLATE_NOOP("VRO::PageSetupDialog", "Margin"), 1000.0, false},
};

QDoubleSpinBox *makeMmSpin(QWidget *parent, double maximum)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setRange(0.0, maximum);
    spin->setDecimals(1);
    spin->setSingleStep(1.0);
    spin->setSuffix(QStringLiteral(" mm"));
    // The value is reported when editing ends, not at each keystroke. Otherwise typing 250 would
    // write 2, 25 and 250 as three undo steps.
    spin->setKeyboardTracking(false);
    return spin;
}

// A missing attribute, or one of another kind, counts as 0, the millimetre entry of the unit box.
int unitOf(const PaperProperties *sheet)
{
    const auto *unit = dynamic_cast<const AttributeInt *>(sheet->attributeByName(QStringLiteral("Unit")));
    return unit ? unit->value() : 0;
}

double lengthOf(const PaperProperties *sheet, const char *attribute)
{
    const auto *value = dynamic_cast<const AttributeFloat *>(sheet->attributeByName(QString::fromLatin1(attribute)));
    return value ? value->value() : 0.0;
}

} // namespace

PageSetupDialog::PageSetupDialog(Document *document, PaperProperties *paper, QWidget *parent)
    : ThemedDialog(parent)
    , doc(document)
    , sheet(paper)
{
    setWindowTitle(tr("Page Setup"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    unitBox = new QComboBox(this);
    unitBox->addItems({tr("Millimetres"), tr("Centimetres"), tr("Inches")});
    form->addRow(tr("Display unit"), unitBox);
    for (std::size_t i = 0; i < spins.size(); ++i) {
        spins[i] = makeMmSpin(this, kLengths[i].maximum);
        form->addRow(tr(kLengths[i].label), spins[i]);
        connect(spins[i], &QDoubleSpinBox::valueChanged, this,
                [this, i](double value) { writeLength(int(i), value); });
    }
    sizeLabel = new QLabel(this);
    sizeLabel->setObjectName(QStringLiteral("vro-small-label"));
    form->addRow(tr("Sheet"), sizeLabel);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *info = buttons->addButton(tr("Project Info\u2026"), QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(info, &QPushButton::clicked, this, [this] { ProjectInfoDialog::edit(doc, this); });
    connect(unitBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when the box has no current entry, and that must not reach the
        // attribute.
        if (updating || !doc || !sheet || index < 0)
            return;
        if (auto *unit = dynamic_cast<AttributeInt *>(sheet->attributeByName(QStringLiteral("Unit")));
            unit && unit->value() != index) {
            doc->openTransaction(tr("Paper Unit"));
            unit->setValue(index);
            doc->commitTransaction();
        }
        // The size line is written in the chosen unit, so it has to be built again after the
        // switch.
        refreshFromObject();
    });
    if (sheet)
        connect(sheet, &DocumentObject::objectChanged, this, [this] {
            if (!updating)
                refreshFromObject();
        });
    refreshFromObject();
}

// Does nothing while the widgets are being filled. An unchanged value opens no transaction, so it
// leaves no empty undo step. The two custom size rows refresh the dialog in any case, because the
// size line depends on them.
void PageSetupDialog::writeLength(int index, double value)
{
    if (updating || !doc || !sheet)
        return;
    const LengthRow &row = kLengths[index];
    auto *target = dynamic_cast<AttributeFloat *>(sheet->attributeByName(QString::fromLatin1(row.attribute)));
    if (target && target->value() != value) {
        doc->openTransaction(tr(row.step));
        target->setValue(value);
        doc->commitTransaction();
    }
    if (row.refreshAfter)
        refreshFromObject();
}

QString PageSetupDialog::sizeLine() const
{
    return sizeLabel->text();
}

void PageSetupDialog::refreshFromObject()
{
    if (!sheet)
        return;
    // setValue() emits valueChanged, and the spin boxes round to one decimal. A stored 12.34 shows
    // as 12.3; without this flag the 12.3 would be written back just by opening the dialog.
    updating = true;
    unitBox->setCurrentIndex(std::clamp(unitOf(sheet), 0, 2));
    for (std::size_t i = 0; i < spins.size(); ++i)
        spins[i]->setValue(lengthOf(sheet, kLengths[i].attribute));
    updating = false;
    updateEnabledState();

    // The factor converts millimetres to the display unit for this line; the spin boxes stay in
    // millimetres. A width of 210 mm reads 210.0 mm, 21.0 cm or 8.3 in.
    double factor = 1.0;
    QString unit = QStringLiteral("mm");
    switch (unitOf(sheet)) {
    case 1:
        factor = 0.1;
        unit = QStringLiteral("cm");
        break;
    case 2:
        factor = 0.03937007874015748;
        unit = QStringLiteral("in");
        break;
    default:
        break;
    }
    sizeLabel->setText(QStringLiteral("%1 \u00d7 %2 %3")
                           .arg(sheet->widthMm() * factor, 0, 'f', 1)
                           .arg(sheet->heightMm() * factor, 0, 'f', 1)
                           .arg(unit));
}

// Custom width and height can be edited just while the sheet's paper size is Custom; the margins
// are left alone.
void PageSetupDialog::updateEnabledState()
{
    const bool custom = sheet && sheet->paperSize() == PaperProperties::Custom;
    spins[0]->setEnabled(custom);
    spins[1]->setEnabled(custom);
}

} // namespace VRO
