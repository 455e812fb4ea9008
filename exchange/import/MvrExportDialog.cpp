/*
 * Runs the MVR export dialog, which counts the outcome of the setting combinations once on opening
 * and then answers each change from those counts. The constructor's order matters: buildUi needs
 * the selection, loading the settings and styling need the widgets, and the summary comes last so
 * that it shows the restored choices. Accepting the dialog stores the settings but writes no MVR
 * file; outputPath() and options() hand the choices on.
 */
#include "exchange/import/MvrExportDialog.h"

#include "exchange/import/LastDirectoryManager.h"
#include "exchange/mvr/MvrExporter.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QApplication>
#include <QCheckBox>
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
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace VRO {

namespace {

const QString kScopeKey = QStringLiteral("Export/mvrScope");
const QString kVisibleKey = QStringLiteral("Export/mvrVisibleOnly");
const QString kSceneryKey = QStringLiteral("Export/mvrScenery");
const QString kLastDirKey = QStringLiteral("Export/mvrLastDir");

// Tries the folder in the application settings first, then the one the shared directory manager
// remembers, then the home folder, so the result is usable on a first run too.
QString startFolder()
{
    QString folder = QSettings().value(kLastDirKey).toString();
    if (folder.isEmpty())
        folder = LastDirectoryManager::instance().dir(LastDirKey::kExportMvr);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder;
}

// Writes all four channels as 0 to 255, so half-transparent red becomes "rgba(255,0,0,128)". This
// keeps the alpha that a plain "#rrggbb" name would drop.
QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace

MvrExportDialog::MvrExportDialog(Document *doc, GeneralSceneDescription *space, const QString &suggestedPath,
                                 const QList<UniqueId> &selectionIds, QWidget *parent)
    : ThemedDialog(parent), selection(selectionIds)
{
    setWindowTitle(tr("Export MVR"));
    setModal(true);
    computePreviews(doc, space);
    buildUi(suggestedPath);
    loadLastUsedSettings();
    applyStyling();
    updateSummary();
}

// Packs the three choices into the bits of an index from 0 to 7: selection with scenery but
// without the visibility filter is 4 + 0 + 1 = 5. Slots 0 to 3 thus hold the whole design and 4 to
// 7 the selection.
int MvrExportDialog::cacheIndex(bool selectionOnly, bool visibleOnly, bool scenery)
{
    return (selectionOnly ? 4 : 0) + (visibleOnly ? 2 : 0) + (scenery ? 1 : 0);
}

// Without a document or a scene the previews keep their initial values. The counting happens here,
// before the dialog shows, so that updateSummary() only has to look a result up.
void MvrExportDialog::computePreviews(Document *doc, GeneralSceneDescription *space)
{
    if (!doc || !space)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::array<MvrExportCounts, 4> whole = MvrExporter::previewCombos(doc, space, MvrExportOptions{});
    // Copied by position, so previewCombos() has to return its four counts in the order of
    // cacheIndex()'s low two bits: no filter, scenery, visible only, both.
    std::copy(whole.begin(), whole.end(), previews.begin());
    if (!selection.isEmpty()) {
        MvrExportOptions scoped;
        scoped.selectionOnly = true;
        scoped.selection = selection;
        const std::array<MvrExportCounts, 4> picked = MvrExporter::previewCombos(doc, space, scoped);
        // With an empty selection slots 4 to 7 are never filled; selectionScope() then answers
        // false, so they are never read.
        std::copy(picked.begin(), picked.end(), previews.begin() + 4);
    }
    QApplication::restoreOverrideCursor();
}

void MvrExportDialog::buildUi(const QString &suggestedPath)
{
    auto *form = new QFormLayout;
    form->setContentsMargins(12, 12, 12, 8);
    form->setSpacing(8);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);

    QString initial = suggestedPath;
    // A suggested path wins over the remembered folder.
    if (initial.isEmpty())
        initial = QDir(startFolder()).filePath(QStringLiteral("Untitled.mvr"));

    auto *row = new QWidget(this);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(4);
    outputEdit = new QLineEdit(QDir::toNativeSeparators(initial), row);
    browseButton = new QPushButton(tr("Browse\u2026"), row);
    // Push buttons in a dialog are auto-default unless told otherwise; turning this off leaves the
    // Enter key to Export.
    browseButton->setAutoDefault(false);
    browseButton->setFocusPolicy(Qt::NoFocus);
    rowLayout->addWidget(outputEdit, 1);
    rowLayout->addWidget(browseButton);
    auto *outputLabel = new QLabel(tr("Output:"), this);
    outputLabel->setObjectName(QStringLiteral("vro-form-label"));
    form->addRow(outputLabel, row);

    scopeCombo = new QComboBox(this);
    scopeCombo->addItem(tr("Whole design"));
    scopeCombo->addItem(tr("Selected objects only (%1)").arg(selection.size()));
    // The entry is greyed out, not removed, so index 1 means the selection whether or not there is
    // one. Code can still set a disabled index, hence the further checks for an empty selection.
    if (selection.isEmpty())
        if (auto *model = qobject_cast<QStandardItemModel *>(scopeCombo->model()))
            if (QStandardItem *item = model->item(1))
                item->setEnabled(false);
    scopeCombo->setCurrentIndex(0);
    auto *scopeLabel = new QLabel(tr("Export:"), this);
    scopeLabel->setObjectName(QStringLiteral("vro-form-label"));
    form->addRow(scopeLabel, scopeCombo);

    visibleOnlyCheck = new QCheckBox(tr("Only visible layers and classes"), this);
    visibleOnlyCheck->setChecked(true);
    visibleOnlyCheck->setToolTip(tr("Leave out objects on hidden design layers and in hidden departments."));
    form->addRow(visibleOnlyCheck);
    sceneryCheck = new QCheckBox(tr("Include 3D scenery (stage, set, venue models)"), this);
    sceneryCheck->setChecked(true);
    sceneryCheck->setToolTip(tr("Turn off for a console-only file. Consoles only need fixtures, trusses and "
                                "positions, and the file stays small."));
    form->addRow(sceneryCheck);

    summaryLabel = new QLabel(this);
    summaryLabel->setObjectName(QStringLiteral("vro-mvr-export-summary"));
    summaryLabel->setWordWrap(true);
    form->addRow(summaryLabel);
    warningLabel = new QLabel(this);
    warningLabel->setObjectName(QStringLiteral("vro-mvr-export-warning"));
    warningLabel->setWordWrap(true);
    // Hidden until updateSummary() finds fixtures to warn about.
    warningLabel->hide();
    form->addRow(warningLabel);

    auto *buttons = new QDialogButtonBox(this);
    exportButton = buttons->addButton(tr("Export"), QDialogButtonBox::AcceptRole);
    exportButton->setDefault(true);
    exportButton->setFocusPolicy(Qt::NoFocus);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setAutoDefault(false);
    cancel->setFocusPolicy(Qt::NoFocus);

    // Export goes through onExport() and not straight to accept(), so an empty path can keep the
    // dialog open.
    connect(exportButton, &QPushButton::clicked, this, &MvrExportDialog::onExport);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browseButton, &QPushButton::clicked, this, &MvrExportDialog::onBrowse);
    // Connected only once all widgets exist, because updateSummary() uses the labels and the
    // Export button without null checks, and loading the settings can already fire these signals.
    connect(scopeCombo, &QComboBox::currentIndexChanged, this, &MvrExportDialog::updateSummary);
    connect(visibleOnlyCheck, &QCheckBox::toggled, this, &MvrExportDialog::updateSummary);
    connect(sceneryCheck, &QCheckBox::toggled, this, &MvrExportDialog::updateSummary);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void MvrExportDialog::loadLastUsedSettings()
{
    QSettings settings;
    // A stored selection scope is restored only if something is selected now; otherwise, or with
    // no stored value, the whole design is chosen.
    scopeCombo->setCurrentIndex(settings.value(kScopeKey).toInt() == 1 && !selection.isEmpty() ? 1 : 0);
    visibleOnlyCheck->setChecked(settings.value(kVisibleKey, true).toBool());
    sceneryCheck->setChecked(settings.value(kSceneryKey, true).toBool());
}

void MvrExportDialog::saveLastUsedSettings()
{
    QSettings settings;
    settings.setValue(kScopeKey, scopeCombo->currentIndex());
    settings.setValue(kVisibleKey, visibleOnlyCheck->isChecked());
    settings.setValue(kSceneryKey, sceneryCheck->isChecked());
    const QString path = outputPath();
    // The folder goes to both stores startFolder() reads, so they agree after an export. An empty
    // path leaves the remembered folder alone.
    if (!path.isEmpty()) {
        const QString folder = QFileInfo(path).absolutePath();
        settings.setValue(kLastDirKey, folder);
        LastDirectoryManager::instance().setDir(LastDirKey::kExportMvr, folder);
    }
}

void MvrExportDialog::applyStyling()
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    // The selectors match the object names set in buildUi(); renaming a label there without
    // changing it here would lose its colour.
    if (summaryLabel)
        summaryLabel->setStyleSheet(
            QStringLiteral("QLabel#vro-mvr-export-summary { color: %1; }").arg(rgba(palette.foregroundMuted)));
    if (warningLabel)
        warningLabel->setStyleSheet(
            QStringLiteral("QLabel#vro-mvr-export-warning { color: %1; }").arg(rgba(palette.warning)));
}

// The one test of scope that both the counts and the export options use, so the summary and the
// export can't disagree about it.
bool MvrExportDialog::selectionScope() const
{
    return scopeCombo && scopeCombo->currentIndex() == 1 && !selection.isEmpty();
}

// Selection, visible only and no scenery reads slot 4 + 2 + 0 = 6. A check box not yet built
// counts as checked, the same default as in the settings.
MvrExportCounts MvrExportDialog::currentCounts() const
{
    const bool visible = !visibleOnlyCheck || visibleOnlyCheck->isChecked();
    const bool scenery = !sceneryCheck || sceneryCheck->isChecked();
    return previews[size_t(cacheIndex(selectionScope(), visible, scenery))];
}

int MvrExportDialog::expectedObjectCount() const
{
    return currentCounts().elements();
}

// "show" and "show.v2" become "show.mvr" and "show.v2.mvr", while "show.MVR" stays as typed. Blank
// input stays empty instead of turning into ".mvr", so callers can tell that no path was given.
QString MvrExportDialog::outputPath() const
{
    QString path = QDir::fromNativeSeparators(outputEdit ? outputEdit->text().trimmed() : QString());
    if (!path.isEmpty() && QFileInfo(path).suffix().compare(QLatin1String("mvr"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".mvr");
    return path;
}

// Reads the widgets by the same rules as currentCounts(); change both together, or the summary
// will promise something other than what is exported. The ids are filled in only for the selection
// scope.
MvrExportOptions MvrExportDialog::options() const
{
    MvrExportOptions o;
    o.selectionOnly = selectionScope();
    if (o.selectionOnly)
        o.selection = selection;
    o.visibleOnly = !visibleOnlyCheck || visibleOnlyCheck->isChecked();
    o.scenery = !sceneryCheck || sceneryCheck->isChecked();
    return o;
}

void MvrExportDialog::updateSummary()
{
    const MvrExportCounts c = currentCounts();
    QStringList parts = mvrCountParts(c);
    const bool empty = c.elements() == 0;
    if (empty) {
        summaryLabel->setText(tr("Nothing to export with these settings."));
    } else {
        if (c.fixtureTypes > 0)
            parts << (c.fixtureTypes == 1 ? tr("1 fixture type included")
                                          : tr("%1 fixture types included").arg(c.fixtureTypes));
        summaryLabel->setText(tr("Will export ") + parts.join(QStringLiteral(" \u00b7 ")));
    }
    // Follows every change, so Export comes back as soon as a setting yields something to write.
    exportButton->setEnabled(!empty);
    const int n = c.withoutGdtf;
    // Hides a warning left from earlier settings, for instance when the scope moves to a selection
    // whose fixtures all have a type.
    if (n <= 0) {
        warningLabel->hide();
        return;
    }
    warningLabel->setText(n == 1 ? tr("1 fixture has no fixture type (GDTF). It'll export as a plain 3D object, so a "
                                      "console won't patch it.")
                                 : tr("%1 fixtures have no fixture type (GDTF). They'll export as plain 3D objects, "
                                      "so a console won't patch them.")
                                       .arg(n));
    warningLabel->show();
}

void MvrExportDialog::onBrowse()
{
    const QString current = outputEdit->text().trimmed();
    QString file = QFileDialog::getSaveFileName(this, tr("Export MVR As"), current.isEmpty() ? startFolder() : current,
                                                tr("My Virtual Rig (*.mvr)"));
    // A cancelled file dialog returns an empty name, and the typed path stays.
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().compare(QLatin1String("mvr"), Qt::CaseInsensitive) != 0)
        file += QStringLiteral(".mvr");
    outputEdit->setText(QDir::toNativeSeparators(file));
}

void MvrExportDialog::onExport()
{
    // Tests the raw text, which is blank exactly when outputPath() would be empty.
    if (outputEdit->text().trimmed().isEmpty()) {
        VRO::PlainMessageBox::warning(this, tr("Output Required"), tr("Choose where to save the MVR file."), QMessageBox::Ok);
        outputEdit->setFocus();
        return;
    }
    // Saved only on this path, so cancelling the dialog leaves the last used settings as they
    // were.
    saveLastUsedSettings();
    accept();
}

} // namespace VRO
