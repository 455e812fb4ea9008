/*
 * Asks for an output path and a drawing unit, and hands both to the caller through outputPath()
 * and unitScale() once the dialog is accepted. The unit row and the folder go through QSettings:
 * the row is restored on construction, the folder is read when browsing, and both are written on a
 * valid export.
 */
#include "app/DxfExportDialog.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace VRO {
namespace {

// One row of the unit list: its label and how many scene units make one DXF unit. Ten scene units
// are a millimetre, so an inch is 25.4 * 10 = 254.
struct DxfUnit
{
    const char *label;
    double scale;
};

// The combo's rows follow this order and the row number is what the settings keep, so inserting or
// moving a row changes what a stored choice means.
constexpr DxfUnit k_dxfUnits[] = {
    {"Millimeters (mm)", 10.0}, {"Centimeters (cm)", 100.0}, {"Meters (m)", 10000.0},
    {"Inches (in)", 254.0},     {"Feet (ft)", 3048.0},
};
constexpr int kUnitCount = int(std::size(k_dxfUnits));

QLabel *formLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("vro-form-label"));
    return label;
}

} // namespace

DxfExportDialog::DxfExportDialog(const QString &initialPath, QWidget *parent)
    : ThemedDialog(parent)
{
    setWindowTitle(tr("Export DXF"));
    setModal(true);
    // Before the settings are loaded, since those select a row in the combo built here.
    buildUi(initialPath);
    loadLastUsedSettings();
}

void DxfExportDialog::buildUi(const QString &initialPath)
{
    auto *form = new QFormLayout;
    form->setContentsMargins(12, 12, 12, 8);
    form->setSpacing(8);

    auto *pathRow = new QWidget(this);
    auto *pathLayout = new QHBoxLayout(pathRow);
    pathLayout->setContentsMargins(0, 0, 0, 0);
    pathLayout->setSpacing(4);
    pathEdit = new QLineEdit(initialPath, pathRow);
    browseButton = new QPushButton(tr("Browse…"), pathRow);
    pathLayout->addWidget(pathEdit, 1);
    pathLayout->addWidget(browseButton, 0);
    form->addRow(formLabel(tr("Output:"), this), pathRow);

    unitCombo = new QComboBox(this);
    for (const DxfUnit &unit : k_dxfUnits)
        unitCombo->addItem(tr(unit.label));
    unitCombo->setCurrentIndex(0);
    form->addRow(formLabel(tr("Drawing units:"), this), unitCombo);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *exportButton = buttons->addButton(tr("Export"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    // Wired to onExport() rather than straight to accept(), so an empty path can keep the dialog
    // open.
    connect(exportButton, &QPushButton::clicked, this, &DxfExportDialog::onExport);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browseButton, &QPushButton::clicked, this, &DxfExportDialog::onBrowse);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Trimmed, so a path of blanks counts as empty.
QString DxfExportDialog::outputPath() const
{
    return pathEdit->text().trimmed();
}

double DxfExportDialog::unitScale() const
{
    const int index = unitCombo->currentIndex();
    return index >= 0 && index < kUnitCount ? k_dxfUnits[index].scale : 10.0;
}

// A stored row outside the list is ignored and the first row stays; a missing or unreadable value
// gives 0, the same row.
void DxfExportDialog::loadLastUsedSettings()
{
    QSettings settings;
    const int index = settings.value(QStringLiteral("Export/dxfUnit"), 0).toInt();
    if (index >= 0 && index < kUnitCount)
        unitCombo->setCurrentIndex(index);
}

void DxfExportDialog::saveLastUsedSettings() const
{
    QSettings settings;
    settings.setValue(QStringLiteral("Export/dxfUnit"), unitCombo->currentIndex());
    const QString path = outputPath();
    // Only the folder is kept, as the starting point for a later browse; it does not fill the path
    // field.
    if (!path.isEmpty())
        settings.setValue(QStringLiteral("Export/dxfLastDir"), QFileInfo(path).absolutePath());
}

void DxfExportDialog::onBrowse()
{
    const QString lastDir = QSettings().value(QStringLiteral("Export/dxfLastDir"), QDir::homePath()).toString();
    const QString current = outputPath();
    // A path already typed wins over the remembered folder.
    const QString start = current.isEmpty() ? lastDir : current;
    const QString picked = QFileDialog::getSaveFileName(this, tr("Export DXF As"), start, tr("DXF files (*.dxf)"));
    // Cancelling the file dialog gives an empty string, which must not wipe the typed path.
    if (!picked.isEmpty())
        pathEdit->setText(picked);
}

// Settings are saved only on the way to accept(), so a cancelled dialog leaves the remembered unit
// and folder alone.
void DxfExportDialog::onExport()
{
    if (outputPath().isEmpty()) {
        VRO::PlainMessageBox::warning(this, tr("Output Required"), tr("Choose where to save the DXF file."));
        pathEdit->setFocus();
        return;
    }
    saveLastUsedSettings();
    accept();
}

} // namespace VRO
