/*
 * Asks for a scale factor, entered directly or as the ratio of two distances, and for what it
 * applies to. Input changes lead to refreshFactor, which stores the result in factor, shows it and
 * enables the OK button only for a usable value. updateEnabledFields keeps just the fields of the
 * chosen mode editable. The scope and text options are read straight from their widgets.
 */
#include "tools/RescaleDialog.h"

#include "scene/data/document/SceneUnits.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace VRO {

// A positive referenceSu fills in the old distance; otherwise both distance fields just show
// examples.
RescaleDialog::RescaleDialog(double referenceSu, bool hasSelection, QWidget *parent)
    : ThemedDialog(parent)
{
    setWindowTitle(tr("Rescale"));
    setModal(true);

    m_byDistance = new QRadioButton(tr("By reference distance"), this);
    m_byFactor = new QRadioButton(tr("By scale factor"), this);
    // Radio buttons with the same parent exclude each other by default. The separate groups for
    // mode and scope keep a choice in one from clearing the other.
    auto *modes = new QButtonGroup(this);
    modes->addButton(m_byDistance);
    modes->addButton(m_byFactor);
    m_byDistance->setChecked(true);

    m_oldEdit = new QLineEdit(this);
    m_newEdit = new QLineEdit(this);
    if (referenceSu > 0.0) {
        const QString text = SceneUnits::instance()->format(referenceSu);
        m_oldEdit->setText(text);
        // The new distance only gets a placeholder, so it counts as empty and OK stays disabled
        // until something is entered.
        m_newEdit->setPlaceholderText(text);
    } else {
        m_oldEdit->setPlaceholderText(tr("e.g. 1000 mm"));
        m_newEdit->setPlaceholderText(tr("e.g. 900 mm"));
    }
    m_factorEdit = new QLineEdit(this);
    m_factorEdit->setPlaceholderText(tr("e.g. 2 or 0.5"));
    m_factorLabel = new QLabel(this);
    m_factorLabel->setObjectName(QStringLiteral("vro-small-label"));

    m_whole = new QRadioButton(tr("Entire document"), this);
    m_selection = new QRadioButton(tr("Selected objects only"), this);
    auto *scopes = new QButtonGroup(this);
    scopes->addButton(m_whole);
    scopes->addButton(m_selection);
    m_whole->setChecked(true);
    if (!hasSelection) {
        m_selection->setEnabled(false);
        m_selection->setToolTip(tr("Nothing is selected."));
    }
    m_scaleText = new QCheckBox(tr("Scale text size"), this);
    m_scaleText->setChecked(true);
    m_scaleText->setToolTip(tr("On: text scales with everything else.\nOff: text positions rescale but their size is "
                               "preserved."));

    auto *layout = new QVBoxLayout(this);
    auto *amount = new QFormLayout;
    amount->setContentsMargins(12, 12, 12, 4);
    amount->setSpacing(8);
    amount->addRow(m_byDistance);
    amount->addRow(tr("Old distance:"), m_oldEdit);
    amount->addRow(tr("New distance:"), m_newEdit);
    amount->addRow(m_byFactor);
    amount->addRow(tr("Factor:"), m_factorEdit);
    amount->addRow(tr("Scale factor:"), m_factorLabel);
    layout->addLayout(amount);
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("vro-h-separator"));
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    auto *scope = new QFormLayout;
    scope->setContentsMargins(12, 4, 12, 4);
    scope->setSpacing(8);
    scope->addRow(new QLabel(tr("Apply to:"), this));
    scope->addRow(m_whole);
    scope->addRow(m_selection);
    scope->addRow(m_scaleText);
    layout->addLayout(scope);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(tr("Rescale"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The two modes exclude each other, so this signal fires on a switch in either direction and
    // one connection is enough.
    connect(m_byDistance, &QRadioButton::toggled, this, [this] {
        updateEnabledFields();
        refreshFactor();
    });
    connect(m_oldEdit, &QLineEdit::textChanged, this, &RescaleDialog::refreshFactor);
    connect(m_newEdit, &QLineEdit::textChanged, this, &RescaleDialog::refreshFactor);
    // textEdited reports typing but not setText, so filling the field from code wouldn't switch
    // the mode.
    connect(m_factorEdit, &QLineEdit::textEdited, this, [this] {
        if (!m_byFactor->isChecked())
            m_byFactor->setChecked(true);
        refreshFactor();
    });
    // The initial values were set before the signals were connected, so the first state has to be
    // worked out here. It needs the label and the OK button to exist.
    updateEnabledFields();
    refreshFactor();
}

bool RescaleDialog::wholeDocument() const
{
    return m_whole->isChecked();
}

bool RescaleDialog::scaleTextSizes() const
{
    return m_scaleText->isChecked();
}

// A disabled field keeps its text, so switching back brings the earlier entry into use again.
void RescaleDialog::updateEnabledFields()
{
    const bool byDistance = m_byDistance->isChecked();
    m_oldEdit->setEnabled(byDistance);
    m_newEdit->setEnabled(byDistance);
    m_factorEdit->setEnabled(!byDistance);
}

// Works from the active mode alone, so leftover text in the other mode's fields has no effect.
void RescaleDialog::refreshFactor()
{
    double value = 0.0;
    bool valid = false;
    if (m_byDistance->isChecked()) {
        double oldSu = 0.0;
        double newSu = 0.0;
        const SceneUnits *units = SceneUnits::instance();
        if (units->parse(m_oldEdit->text(), oldSu) && units->parse(m_newEdit->text(), newSu) && oldSu > 0.0
            && newSu > 0.0) {
            // Old 1000 and new 900 give 0.9. The ratio of two valid distances can still overflow
            // to infinity or underflow to zero, hence the check that follows.
            value = newSu / oldSu;
            valid = std::isfinite(value) && value > 0.0;
        }
    } else {
        bool ok = false;
        value = m_factorEdit->text().trimmed().toDouble(&ok);
        // toDouble reads "inf" and "nan" too: only finite positives count.
        valid = ok && std::isfinite(value) && value > 0.0 && value <= std::numeric_limits<double>::max();
    }
    // 0.0 stands for no usable factor, so an earlier valid value never lingers.
    factor = valid ? value : 0.0;
    // The label rounds to six significant digits while factor keeps full precision: 1/3 shows as
    // 0.333333.
    m_factorLabel->setText(valid ? QStringLiteral("\u00D7 %1").arg(value, 0, 'g', 6) : QStringLiteral("\u2014"));
    m_ok->setEnabled(valid);
}

void RescaleDialog::showEvent(QShowEvent *event)
{
    ThemedDialog::showEvent(event);
    // Starts at the first distance still to be entered: the old one if it is empty, otherwise the
    // new one.
    QLineEdit *focus = m_oldEdit->text().isEmpty() ? m_oldEdit : m_newEdit;
    focus->setFocus();
    focus->selectAll();
}

} // namespace VRO
