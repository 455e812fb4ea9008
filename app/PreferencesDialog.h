#pragma once

#include "widgets/theme/ThemedDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace VRO {

struct AppConfig;

// Application preferences; nothing is written before OK.
class PreferencesDialog : public ThemedDialog
{
    Q_OBJECT
public:
    PreferencesDialog(AppConfig &config, QWidget *parent);

    QCheckBox *reopenLastFileCheck = nullptr;
    QCheckBox *autoSaveCheck = nullptr;
    QSpinBox *undoStepsSpin = nullptr;
    QComboBox *unitsCombo = nullptr;
    QComboBox *backendCombo = nullptr;
    QLineEdit *workgroupDirEdit = nullptr;
    QCheckBox *mcpEnabledCheck = nullptr;

    // The relay program beside this one, and the text "Copy setup guide"
    // puts on the clipboard for it.
    static QString relayProgramPath();
    static QString setupGuideText(const QString &relayPath);

public slots:
    void onAccepted();

private:
    AppConfig *config = nullptr;
};

} // namespace VRO
