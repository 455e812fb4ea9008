#pragma once

#include "exchange/importscheme/ImportScheme.h"
#include "widgets/theme/ThemedDialog.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;

namespace VRO {

// "Import": what a scan found and one editor per offered option, between
// the scan and the apply of an import.
class ImportReviewDialog : public ThemedDialog
{
    Q_OBJECT
public:
    struct OptionWidget
    {
        ImportOption option;
        QComboBox *combo = nullptr;
        QCheckBox *check = nullptr;
    };

    ImportReviewDialog(const QString &path, const ImportReport &report, const QList<ImportOption> &options,
                       QWidget *parent = nullptr);

    // The chosen value by option key; a later option of the same key wins.
    ImportParams selectedParams() const;

    // The "Contents:" line of a report, empty when it has no categories.
    static QString contentsText(const QList<ImportCategory> &categories);

private:
    QList<OptionWidget> optionWidgets;
};

} // namespace VRO
