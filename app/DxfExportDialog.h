// "Export DXF": where to write the file and which drawing unit one DXF unit
// stands for. Remembers both in the per-user settings; exports nothing itself.
#pragma once

#include "widgets/theme/ThemedDialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace VRO {

class DxfExportDialog : public ThemedDialog
{
    Q_OBJECT

public:
    explicit DxfExportDialog(const QString &initialPath, QWidget *parent = nullptr);

    QString outputPath() const;
    // Scene units per drawing unit; millimetres when no row is current.
    double unitScale() const;

public slots:
    void onBrowse();
    void onExport();

private:
    void buildUi(const QString &initialPath);
    void loadLastUsedSettings();
    void saveLastUsedSettings() const;

    QLineEdit *pathEdit = nullptr;
    QPushButton *browseButton = nullptr;
    QComboBox *unitCombo = nullptr;
};

} // namespace VRO
