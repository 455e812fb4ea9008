#pragma once

#include "widgets/theme/ThemedDialog.h"

#include <array>

class QComboBox;
class QDoubleSpinBox;
class QLabel;

namespace VRO {

class Document;
class PaperProperties;

// Display unit, custom size and margins of one sheet. Every committed
// change is its own undo step; closing undoes nothing.
class PageSetupDialog : public ThemedDialog
{
    Q_OBJECT
public:
    PageSetupDialog(Document *document, PaperProperties *sheet, QWidget *parent = nullptr);

    QComboBox *unitCombo() const { return unitBox; }
    // Custom width, custom height, margin left, top, right, bottom.
    QDoubleSpinBox *spin(int index) const { return spins.at(std::size_t(index)); }
    QString sizeLine() const;

    void refreshFromObject();

private:
    void updateEnabledState();
    void writeLength(int index, double value);

    Document *doc = nullptr;
    PaperProperties *sheet = nullptr;
    bool updating = false;
    QComboBox *unitBox = nullptr;
    std::array<QDoubleSpinBox *, 6> spins{};
    QLabel *sizeLabel = nullptr;
};

} // namespace VRO
