#pragma once

#include "widgets/theme/ThemedDialog.h"

class QCheckBox;

namespace VRO {

// The welcome note of the beta, shown at start until "Don't show this
// again" was ticked once.
class DisclaimerDialog : public ThemedDialog
{
    Q_OBJECT
public:
    explicit DisclaimerDialog(QWidget *parent = nullptr);

    bool dontShowAgain() const;

    // Loads the configuration; runs the dialog unless it was dismissed and
    // stores the tick. Returns when the dialog is closed.
    static void showIfNeeded(QWidget *parent);

private:
    QCheckBox *m_dontShow = nullptr;
};

} // namespace VRO
