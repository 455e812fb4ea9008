/*
 * Builds the preferences form from the current settings and writes it back when OK is clicked.
 * Until onAccepted runs, edits live in the widgets alone, so Cancel discards them. The values go
 * to three places: AppConfig for files, automation and graphics, SceneUnits for the unit, and
 * QSettings for the workgroup folder. The automation group also shows connection details that were
 * read when the dialog opened, and they do not follow the checkbox.
 */
#include "app/PreferencesDialog.h"

#include "automation/config/McpConfig.h"
#include "scene/data/document/SceneUnits.h"
#include "settings/AppConfig.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace VRO {

namespace {
const QString kWorkgroupKey = QStringLiteral("Library/workgroupDir");
}

// Keeps a pointer to cfg, not a copy, so cfg must outlive the dialog. The widgets made here end up
// as children of the dialog or of its group boxes and are deleted with them.
PreferencesDialog::PreferencesDialog(AppConfig &cfg, QWidget *parent) : ThemedDialog(parent), config(&cfg)
{
    setWindowTitle(tr("Preferences"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto *files = new QGroupBox(tr("Files"), this);
    auto *filesLayout = new QVBoxLayout(files);
    filesLayout->setContentsMargins(12, 12, 12, 12);
    filesLayout->setSpacing(6);
    reopenLastFileCheck = new QCheckBox(tr("Reopen last file on startup"), files);
    reopenLastFileCheck->setChecked(cfg.autoloadLastFile);
    autoSaveCheck = new QCheckBox(tr("Auto-save on close"), files);
    autoSaveCheck->setChecked(cfg.autosaveOnClose);
    auto *undoRow = new QHBoxLayout();
    undoRow->setContentsMargins(0, 0, 0, 0);
    undoRow->setSpacing(6);
    undoStepsSpin = new QSpinBox(files);
    undoStepsSpin->setRange(0, 10000);
    // A stored value out of range is pulled to the nearest end, 20000 to 10000 or -5 to 0, and OK
    // then saves that number.
    undoStepsSpin->setValue(std::clamp(cfg.maxSavedUndoSteps, 0, 10000));
    undoStepsSpin->setToolTip(tr("How many undo steps are stored in the file when it is saved, so they can still be "
                                 "undone after reopening. Fewer steps make saving faster. Your undo history while the "
                                 "file is open is never trimmed by this setting."));
    undoRow->addWidget(new QLabel(tr("Undo steps saved in file"), files));
    undoRow->addWidget(undoStepsSpin);
    undoRow->addStretch();
    filesLayout->addWidget(reopenLastFileCheck);
    filesLayout->addWidget(autoSaveCheck);
    filesLayout->addLayout(undoRow);
    layout->addWidget(files);

    auto *units = new QGroupBox(tr("Units"), this);
    auto *unitsLayout = new QFormLayout(units);
    unitsCombo = new QComboBox(units);
    unitsCombo->addItems(SceneUnits::allUnitNames());
    // The unit's enum value is used as the row, so allUnitNames() must list the names in enum
    // order; onAccepted turns the row back the same way.
    unitsCombo->setCurrentIndex(int(SceneUnits::instance()->unit()));
    unitsCombo->setToolTip(tr("How lengths are shown and how typed move distances are interpreted. Scene geometry is "
                              "unchanged \u2014 this is a display/entry preference only."));
    unitsLayout->addRow(tr("Scene units"), unitsCombo);
    layout->addWidget(units);

    auto *library = new QGroupBox(tr("Library"), this);
    auto *libraryLayout = new QFormLayout(library);
    auto *dirRow = new QHBoxLayout();
    dirRow->setContentsMargins(0, 0, 0, 0);
    dirRow->setSpacing(6);
    workgroupDirEdit = new QLineEdit(QSettings().value(kWorkgroupKey).toString(), library);
    workgroupDirEdit->setPlaceholderText(tr("(none)"));
    workgroupDirEdit->setToolTip(tr("A shared folder of .kwz library files (e.g. on a network drive). It is mounted "
                                    "read-only in the Library browser as \"Workgroup Library\" so a team can share symbols."));
    auto *browse = new QPushButton(tr("Browse\u2026"), library);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, tr("Choose Workgroup Library Folder"),
                                                              workgroupDirEdit->text(), QFileDialog::ShowDirsOnly);
        // Cancelling the folder dialog returns an empty string, which must not wipe the path
        // already entered. To clear it, the user empties the field.
        if (!dir.isEmpty())
            workgroupDirEdit->setText(dir);
    });
    dirRow->addWidget(workgroupDirEdit, 1);
    dirRow->addWidget(browse);
    libraryLayout->addRow(tr("Workgroup library folder"), dirRow);
    layout->addWidget(library);

    auto *automation = new QGroupBox(tr("AI / Automation (MCP)"), this);
    auto *automationLayout = new QVBoxLayout(automation);
    mcpEnabledCheck = new QCheckBox(tr("Enable MCP server (loopback, for AI clients)"), automation);
    mcpEnabledCheck->setChecked(cfg.mcpServerEnabled);
    mcpEnabledCheck->setToolTip(tr("Lets an AI client (e.g. Claude Code) drive this app over the Model Context Protocol "
                                   "on 127.0.0.1, guarded by a per-run token. On by default."));
    automationLayout->addWidget(mcpEnabledCheck);
    bool readOk = false;
    // Read once, before any change made here is saved, so ticking the box does not bring up the
    // URL and token rows while the dialog is open.
    const mcp::McpConfig endpoint = mcp::McpConfig::read(&readOk);
    // The click handler captures field by value, as the local pointer is gone by the time of a
    // click. The widget itself lives as long as its button, both being children of the group box.
    auto addCopyRow = [this, automation, automationLayout](const QString &label, const QString &value) {
        auto *row = new QHBoxLayout();
        row->setSpacing(6);
        row->addWidget(new QLabel(label, automation));
        auto *field = new QLineEdit(value, automation);
        field->setReadOnly(true);
        row->addWidget(field, 1);
        auto *copy = new QPushButton(tr("Copy"), automation);
        connect(copy, &QPushButton::clicked, this, [field] { QGuiApplication::clipboard()->setText(field->text()); });
        row->addWidget(copy);
        automationLayout->addLayout(row);
    };
    // All three are needed: a configuration that reads well can still have the server switched off
    // or hold no token, and the rows would then give a client nothing to connect with.
    if (readOk && endpoint.enabled && !endpoint.token.isEmpty()) {
        addCopyRow(tr("URL"), endpoint.url());
        addCopyRow(tr("Token"), endpoint.token);
    } else {
        auto *off = new QLabel(tr("The server is off. Tick the box, click OK, then reopen Preferences to see the URL "
                                  "and token to give your client."),
                               automation);
        off->setObjectName(QStringLiteral("vro-small-label"));
        off->setWordWrap(true);
        automationLayout->addWidget(off);
    }
    const QString relay = relayProgramPath();
    if (QFileInfo::exists(relay))
        addCopyRow(tr("Stdio command"), QDir::toNativeSeparators(relay));
    auto *guideRow = new QHBoxLayout();
    auto *guide = new QPushButton(tr("Copy setup guide for your AI"), automation);
    guide->setToolTip(tr("Copies step-by-step MCP setup instructions, including this computer's relay path. Paste them "
                         "into Claude, ChatGPT or another assistant and ask it to connect to VRO Quillet."));
    // relay is captured by value because it is a local of the constructor. The guide is put
    // together on each click, not when the dialog opens.
    connect(guide, &QPushButton::clicked, this,
            [relay] { QGuiApplication::clipboard()->setText(setupGuideText(relay)); });
    guideRow->addWidget(guide);
    guideRow->addStretch();
    automationLayout->addLayout(guideRow);
    layout->addWidget(automation);

    auto *advanced = new QGroupBox(tr("Advanced"), this);
    auto *advancedLayout = new QFormLayout(advanced);
    backendCombo = new QComboBox(advanced);
    // The stored choices keep their Direct3D names for the configuration file; on this platform they are
    // drawn through OpenGL and Vulkan, so the user is shown what is really used.
    backendCombo->addItems({tr("OpenGL (default)"), tr("Vulkan")});
    if (!d3d12BackendAvailable()) {
        backendCombo->setItemText(1, tr("Vulkan (unavailable on this computer)"));
        // A combo box has no call to disable one row, so this goes through its default item model.
        // The row is kept rather than removed, as onAccepted goes by index.
        if (auto *model = qobject_cast<QStandardItemModel *>(backendCombo->model()))
            model->item(1)->setEnabled(false);
    }
    // Selecting in code works on a disabled row too, so a stored Vulkan choice still shows on a
    // computer without it and is kept on OK. The enum's values must match the row order.
    backendCombo->setCurrentIndex(int(cfg.rhiBackend));
    backendCombo->setToolTip(tr("GPU rendering backend for the canvas. OpenGL is the default; switching to Vulkan can "
                                "sidestep driver-specific rendering issues (only available where a Vulkan driver is "
                                "installed). Takes effect after restarting the application."));
    advancedLayout->addRow(tr("Graphics backend"), backendCombo);
    auto *note = new QLabel(tr("Graphics backend changes take effect after restart."), advanced);
    note->setObjectName(QStringLiteral("vro-small-label"));
    note->setWordWrap(true);
    advancedLayout->addRow(note);
    layout->addWidget(advanced);

    layout->addStretch();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PreferencesDialog::onAccepted);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString PreferencesDialog::relayProgramPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/plotrelay");
}

QString PreferencesDialog::setupGuideText(const QString &relayPath)
{
    QString guide;
    QFile file(QStringLiteral(":/docs/mcp-setup.md"));
    // If the resource cannot be opened, the guide stays empty and only the introduction with the
    // path is returned.
    if (file.open(QIODevice::ReadOnly))
        guide = QString::fromUtf8(file.readAll());
    const QString native = QDir::toNativeSeparators(relayPath);
    QString doubled = native;
    // A backslash starts an escape in JSON, so C:\Apps\plotrelay has to be written
    // C:\\Apps\\plotrelay. A path with forward slashes comes out the same in both forms.
    doubled.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // Both paths go into one arg() call, so a %2 inside the first is not taken for a placeholder.
    // The guide is appended afterwards, which keeps its own percent signs untouched.
    return tr("Please connect my AI client to VRO Quillet's MCP server by following the guide below.\n\nOn this "
              "computer the relay is:\n  %1\n(written with doubled backslashes for JSON: %2)\n\n---\n\n")
               .arg(native, doubled)
        + guide;
}

void PreferencesDialog::onAccepted()
{
    config->autoloadLastFile = reopenLastFileCheck->isChecked();
    config->autosaveOnClose = autoSaveCheck->isChecked();
    config->maxSavedUndoSteps = undoStepsSpin->value();
    // Row 1 is the Vulkan entry; any other index, including -1 for no selection, falls back to the
    // default.
    config->rhiBackend = backendCombo->currentIndex() == 1 ? AppConfig::RhiBackend::Direct3D12
                                                           : AppConfig::RhiBackend::Direct3D11;
    config->mcpServerEnabled = mcpEnabledCheck->isChecked();
    // Comes after the last change to config, as a field set later would miss this save.
    config->save();
    const int unit = unitsCombo->currentIndex();
    // Guards the cast: -1, for no selection, or a row past 7 leaves the unit unchanged.
    if (unit >= 0 && unit <= 7)
        SceneUnits::instance()->setUnit(SceneUnits::Unit(unit));
    // An emptied field is stored as an empty string, and the constructor then shows the "(none)"
    // placeholder.
    QSettings().setValue(kWorkgroupKey, workgroupDirEdit->text().trimmed());
    accept();
}

} // namespace VRO
