#pragma once

#include "widgets/theme/ThemedDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace VRO {

// Asks by how much to rescale (a reference distance, old and new, or a typed
// factor), what (the whole document or the selection) and whether text sizes
// scale too. OK is enabled only while the input gives a factor above 0.
class RescaleDialog : public ThemedDialog
{
    Q_OBJECT

public:
    // referenceSu: a picked distance in scene units, 0 or less for none.
    RescaleDialog(double referenceSu, bool hasSelection, QWidget *parent = nullptr);

    bool wholeDocument() const;
    bool scaleTextSizes() const;

    // The current factor; 0 while the input is invalid.
    double factor = 0.0;

    QRadioButton *byDistanceButton() const { return m_byDistance; }
    QRadioButton *byFactorButton() const { return m_byFactor; }
    QRadioButton *selectionButton() const { return m_selection; }
    QLineEdit *oldDistanceEdit() const { return m_oldEdit; }
    QLineEdit *newDistanceEdit() const { return m_newEdit; }
    QLineEdit *factorEdit() const { return m_factorEdit; }
    QLabel *factorLabel() const { return m_factorLabel; }
    QCheckBox *scaleTextBox() const { return m_scaleText; }
    QPushButton *okButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshFactor();
    void updateEnabledFields();

    QRadioButton *m_byDistance = nullptr;
    QRadioButton *m_byFactor = nullptr;
    QLineEdit *m_oldEdit = nullptr;
    QLineEdit *m_newEdit = nullptr;
    QLineEdit *m_factorEdit = nullptr;
    QLabel *m_factorLabel = nullptr;
    QRadioButton *m_whole = nullptr;
    QRadioButton *m_selection = nullptr;
    QCheckBox *m_scaleText = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace VRO
