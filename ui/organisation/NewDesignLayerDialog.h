#pragma once

#include "ui/organisation/OrganisationItemDialog.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace VRO {

class DesignLayer;

// Denominators N of the design layer scales 1:N offered in the list.
inline constexpr int k_scalePresets[] = {1, 2, 5, 10, 25, 50, 100, 200, 250, 500, 1000};

// Creates a design layer (no layer given) or edits one, in one undo step.
class NewDesignLayerDialog : public OrganisationItemDialog
{
    Q_OBJECT

public:
    NewDesignLayerDialog(Document *document, DesignLayer *layer, QWidget *parent = nullptr);

    DesignLayer *resultLayer() const { return made; }
    QCheckBox *lockBox() const { return lockCheck; }
    QComboBox *scaleList() const { return scaleCombo; }
    QSpinBox *customScaleBox() const { return customScale; }

public slots:
    void onAccepted();

private:
    Document *doc = nullptr;
    DesignLayer *edited = nullptr;
    DesignLayer *made = nullptr;
    QCheckBox *lockCheck = nullptr;
    QComboBox *scaleCombo = nullptr;
    QSpinBox *customScale = nullptr;
};

} // namespace VRO
