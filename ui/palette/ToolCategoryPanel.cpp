/*
 * Keeps a wrapping strip of chips, one per tool set, with the chosen one marked active. A click, a
 * new list of sets and selectToolSet all end in onToolSetClicked, which updates the marks and then
 * emits toolSetSelected.
 */
#include "ui/palette/ToolCategoryPanel.h"

#include "ui/palette/FlowLayout.h"
#include "ui/palette/ToolSetWidget.h"

#include <QVBoxLayout>

namespace VRO {

ToolCategoryPanel::ToolCategoryPanel(QWidget *parent)
    : PanelBase(tr("Tool Categories"), parent)
{
    chipStrip = new QWidget(this);
    new FlowLayout(chipStrip, 4, 4, 4);
    bodyLayout->addWidget(chipStrip, 0);
    bodyLayout->addStretch();
}

void ToolCategoryPanel::setToolSets(const QList<ToolSet *> &sets)
{
    // Deleting a chip also removes its item from the flow layout.
    qDeleteAll(chips);
    chips.clear();
    for (ToolSet *set : sets) {
        if (!set)
            continue;
        auto *chip = new ToolSetWidget(set, chipStrip);
        connect(chip, &QToolButton::clicked, this, [this, chip] { onToolSetClicked(chip); });
        chipStrip->layout()->addWidget(chip);
        chips << chip;
    }
    // A list that is empty or holds only nulls sends no signal.
    if (!chips.isEmpty())
        onToolSetClicked(chips.first());
}

void ToolCategoryPanel::selectToolSet(ToolSet *set)
{
    for (ToolSetWidget *chip : std::as_const(chips))
        if (set && chip->toolSet() == set) {
            onToolSetClicked(chip);
            return;
        }
}

void ToolCategoryPanel::onToolSetClicked(ToolSetWidget *chip)
{
    for (ToolSetWidget *other : std::as_const(chips))
        other->setActive(other == chip);
    // A null chip clears every mark and reports a null set.
    emit toolSetSelected(chip ? chip->toolSet() : nullptr);
}

} // namespace VRO
