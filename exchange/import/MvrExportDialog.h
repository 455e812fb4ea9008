/*
 * Lets the user choose what an MVR export holds and where it goes. The widgets are the only record
 * of the choices: the getters work their answers out from them at each call, so read them while
 * the dialog still exists.
 */
#pragma once

// The "Export MVR" dialog: output file, scope and the two filters, with the
// counts the file will hold answered from previews made when it opens.

#include "exchange/mvr/MvrExportCollector.h"
#include "scene/data/document/UniqueId.h"
#include "widgets/theme/ThemedDialog.h"

#include <QList>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace VRO {

class Document;
class GeneralSceneDescription;

class MvrExportDialog : public ThemedDialog
{
    Q_OBJECT

public:
    MvrExportDialog(Document *doc, GeneralSceneDescription *space, const QString &suggestedPath,
                    const QList<UniqueId> &selection, QWidget *parent = nullptr);

    static int cacheIndex(bool selectionOnly, bool visibleOnly, bool scenery);

    QString outputPath() const;
    MvrExportOptions options() const;
    int expectedObjectCount() const;
    MvrExportCounts currentCounts() const;

    // Null until buildUi() runs; afterwards the dialog owns them through Qt's parent tree, so they
    // must not be deleted separately.
    QLineEdit *outputEdit = nullptr;
    QPushButton *browseButton = nullptr;
    QComboBox *scopeCombo = nullptr;
    QCheckBox *visibleOnlyCheck = nullptr;
    QCheckBox *sceneryCheck = nullptr;
    QLabel *summaryLabel = nullptr;
    QLabel *warningLabel = nullptr;
    QPushButton *exportButton = nullptr;

public slots:
    void updateSummary();
    void onBrowse();
    void onExport();

public:
    // The style sheets hold fixed colour values, so they have to be rebuilt from the new palette.
    void onThemeChanged() override { applyStyling(); }

private:
    void computePreviews(Document *doc, GeneralSceneDescription *space);
    void buildUi(const QString &suggestedPath);
    void loadLastUsedSettings();
    void saveLastUsedSettings();
    void applyStyling();
    bool selectionScope() const;

    // A copy from construction; later selection changes don't reach an open dialog.
    QList<UniqueId> selection;
    // Two scopes times two states of each filter, indexed by cacheIndex().
    std::array<MvrExportCounts, 8> previews{};
};

} // namespace VRO
