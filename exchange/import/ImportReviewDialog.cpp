/*
 * Shows what a scan found and lets the user choose how to import it. The constructor turns the
 * report into plain form rows and adds one editor for each visible option, remembering the pair in
 * optionWidgets. Accepting or cancelling only closes the dialog; the caller then reads
 * selectedParams, which walks the same optionWidgets and returns the values by key. An option that
 * is not visible therefore gives no entry, and whoever applies the params needs a default for it.
 */
#include "exchange/import/ImportReviewDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace VRO {

namespace {

// The widest a wrapped value label may grow, in pixels.
constexpr int kMaxValueWidth = 520;

// Names and values come from the file: shown as they stand, so markup in
// them is never rendered and never loads the files it names.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

} // namespace

ImportReviewDialog::ImportReviewDialog(const QString &path, const ImportReport &report,
                                       const QList<ImportOption> &options, QWidget *parent)
    : ThemedDialog(parent)
{
    setWindowTitle(tr("Import"));
    setMinimumWidth(460);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(16, 16, 16, 16);

    auto *form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(tr("File:"), plainLabel(QFileInfo(path).fileName(), this));
    if (!report.format.isEmpty())
        form->addRow(tr("Format:"), plainLabel(report.format, this));
    // A long value (a fixture's fourteen mode names) wraps instead of widening
    // the dialog past the screen.
    for (const auto &detail : report.details) {
        auto *value = plainLabel(detail.second, this);
        value->setWordWrap(true);
        value->setMaximumWidth(kMaxValueWidth);
        form->addRow(detail.first + QLatin1Char(':'), value);
    }
    if (!report.categories.isEmpty()) {
        auto *contents = plainLabel(contentsText(report.categories), this);
        contents->setWordWrap(true);
        contents->setMaximumWidth(kMaxValueWidth);
        form->addRow(tr("Contents:"), contents);
    }
    for (const ImportOption &option : options) {
        if (!option.visible)
            continue;
        OptionWidget row{option, nullptr, nullptr};
        if (option.kind == ImportOption::Choice) {
            auto *combo = new QComboBox(this);
            // Labels and values are paired by index, so only the length both lists share is used:
            // three labels and two values give two items, and neither list is read past its end.
            const qsizetype items = std::min(option.choiceLabels.size(), option.choiceValues.size());
            for (qsizetype i = 0; i < items; ++i)
                combo->addItem(option.choiceLabels.at(i), option.choiceValues.at(i));
            // An index outside the items is ignored, and the combo stays on its first item, which
            // QComboBox selects by itself when it is filled.
            if (option.defaultIndex >= 0 && option.defaultIndex < items)
                combo->setCurrentIndex(option.defaultIndex);
            if (!option.toolTip.isEmpty())
                combo->setToolTip(option.toolTip);
            form->addRow(option.label + QLatin1Char(':'), combo);
            row.combo = combo;
        } else {
            auto *check = new QCheckBox(option.label, this);
            check->setChecked(option.defaultOn);
            if (!option.toolTip.isEmpty())
                check->setToolTip(option.toolTip);
            // The check box carries its own text, so the form's label column stays empty for it.
            form->addRow(QString(), check);
            row.check = check;
        }
        // The row keeps its own copy of the option, so selectedParams can use the key after the
        // caller's list is gone.
        optionWidgets.append(row);
    }
    layout->addLayout(form);

    layout->addWidget(new QLabel(tr("Warnings:"), this));
    auto *warnings = new QPlainTextEdit(this);
    warnings->setObjectName(QStringLiteral("importWarnings"));
    warnings->setReadOnly(true);
    warnings->setFixedHeight(100);
    warnings->setPlainText(report.warnings.isEmpty() ? tr("No warnings.") : report.warnings.join(QLatin1Char('\n')));
    layout->addWidget(warnings);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *importButton = buttons->addButton(tr("Import"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    // Import is wired from the button itself, while Cancel goes through the box's rejected signal.
    // Connecting the box's accepted signal as well would call accept twice for one click.
    connect(importButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString ImportReviewDialog::contentsText(const QList<ImportCategory> &categories)
{
    QStringList entries;
    for (const ImportCategory &category : categories) {
        // The singular is used for a count of exactly one, and only if the category has one: 1
        // gives "1 Layer", 3 gives "3 Layers", and 0 gives "0 Layers". The label is filled in
        // last, so a percent sign in it is not taken for a placeholder.
        QString entry = QStringLiteral("%1 %2").arg(category.count).arg(
            category.count == 1 && !category.singular.isEmpty() ? category.singular : category.label);
        if (category.skipped > 0)
            entry += QStringLiteral(" (%1 skipped)").arg(category.skipped);
        entries.append(entry);
    }
    return entries.join(QStringLiteral("  \u00B7  "));
}

ImportParams ImportReviewDialog::selectedParams() const
{
    ImportParams params;
    for (const OptionWidget &row : optionWidgets) {
        // The combo returns the value stored with the chosen item, not its label. A combo without
        // items returns an invalid QVariant, and the key is still inserted.
        if (row.combo)
            params.insert(row.option.key, row.combo->currentData());
        else if (row.check)
            params.insert(row.option.key, row.check->isChecked());
    }
    return params;
}

} // namespace VRO
