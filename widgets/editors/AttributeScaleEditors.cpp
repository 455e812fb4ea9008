// Drawing scale and render resolution editors of the attribute rows.
#include "widgets/editors/AttributeRowParts.h"
#include "widgets/editors/MultiSpin.h"
#include "widgets/editors/UiMetrics.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace VRO::rowparts {

namespace {

// Provides the drawing scale combo box, with its text conversion, and the render resolution row. A
// scale is stored as the plain number N and shown as "1:N"; typed text goes through parseScale, a
// picked item supplies its number as item data, and both end in one write lambda. The resolution
// row writes its number in the same guarded way, and also asks the targets whether their values
// are acceptable, showing a warning and a Render button when one is not.
constexpr std::array<double, 14> k_commonScales = {1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000, 2000, 5000};

const QRegularExpression &scalePattern()
{
    // Group 1 captures N, and the prefix before it must be exactly 1: "50", "1:50" and "1 / 50"
    // all yield 50, while "2:50", "-5" and "5." do not match. Being static, the pattern is built
    // once.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(?:1\\s*[:/]\\s*)?([0-9]*\\.?[0-9]+)\\s*$"));
    return pattern;
}

} // namespace

QString formatScale(double n)
{
    const double nearest = std::round(n);
    // The tolerance hides rounding noise: 99.9999995 gives "1:100", while 2.5 gives "1:2.50".
    if (std::abs(n - nearest) < 1e-6)
        return QStringLiteral("1:%1").arg(nearest, 0, 'f', 0); // no integer type holds every whole scale
    return QStringLiteral("1:%1").arg(n, 0, 'f', 2);
}

bool parseScale(const QString &text, double &n)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QRegularExpressionMatch match = scalePattern().match(trimmed);
    if (!match.hasMatch())
        return false;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    // The pattern lets "0" and endlessly long digit strings through, so zero and overflow are
    // rejected here. The caller's n is left untouched on every failure.
    if (!ok || !(value > 0) || !std::isfinite(value))
        return false;
    n = value;
    return true;
}

void addScaleBox(QWidget *row, QHBoxLayout *layout, const Targets &targets)
{
    auto *box = new QComboBox(row);
    box->setEditable(true);
    // Otherwise Enter would add typed text as a new item without the numeric item data that the
    // lookups below read.
    box->setInsertPolicy(QComboBox::NoInsert);
    for (double scale : k_commonScales)
        box->addItem(formatScale(scale), scale);
    box->setFixedWidth(UiMetrics::chars(box, 14));
    box->setStyleSheet(comboStyle());
    QLineEdit *edit = box->lineEdit();

    const auto refresh = [box, edit, targets] {
        const QSignalBlocker blocker(box);
        const QSignalBlocker editBlocker(edit);
        if (targets.mixed()) {
            edit->setPlaceholderText(k_multipleValues);
            box->setCurrentIndex(-1);
            box->setEditText(QString());
        } else {
            edit->setPlaceholderText(QString());
            const double value = targets.leadValue().toDouble();
            int found = -1;
            // Items are matched by number, not by text, so 100.0000005 still selects "1:100".
            for (int i = 0; i < box->count() && found < 0; ++i)
                if (std::abs(box->itemData(i).toDouble() - value) < 1e-6)
                    found = i;
            if (found >= 0) {
                box->setCurrentIndex(found);
                // Selecting the index already current leaves typed text in place.
                box->setEditText(box->itemText(found));
            } else {
                // No common scale matches: no item may look selected.
                box->setCurrentIndex(-1);
                box->setEditText(formatScale(value));
            }
        }
        edit->setModified(false);
    };
    refresh();
    connectRefreshUnlessFocused(edit, targets, refresh);

    const QString label = targets.lead().label;
    // Shared by typing and picking. An unchanged scale only has its text tidied: "1/50" over a
    // stored 50 becomes "1:50" with no undo step. After a real write the text is set here too,
    // because the subscribed refresh is skipped while the edit has focus.
    const auto write = [box, edit, targets, label](double n) {
        if (!targets.mixed() && std::abs(n - targets.leadValue().toDouble()) < 1e-9) {
            box->setEditText(formatScale(n));
            edit->setModified(false);
            return;
        }
        edit->setPlaceholderText(QString());
        targets.applyDouble(label, n);
        box->setEditText(formatScale(n));
        edit->setModified(false);
    };
    QObject::connect(edit, &QLineEdit::editingFinished, box, [edit, write, refresh] {
        // Qt reports editingFinished on every focus-out; re-reading text the
        // user did not touch would store the rounded display value.
        if (!edit->isModified())
            return;
        double n = 0.0;
        if (parseScale(edit->text(), n))
            write(n);
        else
            refresh();
    });
    QObject::connect(box, &QComboBox::activated, box, [box, targets, write](int index) {
        const double n = box->itemData(index).toDouble();
        // An item without data reads as 0 and is dropped, as N must be above 0.
        if (n <= 0 || (!targets.mixed() && std::abs(n - targets.leadValue().toDouble()) < 1e-9))
            return;
        write(n);
    });
    layout->addWidget(box, 0);
}

void addRenderDpiRow(QWidget *row, QHBoxLayout *layout, const Targets &targets)
{
    auto *box = new MultiSpin<QDoubleSpinBox>(row);
    box->setRange(1, 100000);
    box->setDecimals(0);
    box->setSuffix(QStringLiteral(" DPI"));
    box->setKeyboardTracking(false);
    box->setFixedWidth(UiMetrics::chars(box, 14));
    auto *render = new QPushButton(QStringLiteral("Render"), row);
    auto *warning = new QLabel(row);
    warning->setWordWrap(true);
    warning->setObjectName(QStringLiteral("vro-small-label"));

    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(box);
    line->addWidget(render);
    line->addStretch();
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addLayout(line);
    column->addWidget(warning);
    layout->addLayout(column, 1);

    const auto refresh = [box, render, warning, targets] {
        // Only the number is held back during typing; the warning and button below still follow
        // the model, which is why this row uses connectRefresh and tests focus itself.
        if (!box->hasFocus()) {
            if (targets.mixed())
                markSpinMultiple(box);
            else
                setSpinValue(box, targets.leadValue().toDouble());
        }
        bool acceptable = true;
        QString message;
        // Every target is tested with its own value, not the lead's, and one failure is enough to
        // show the warning. If the second and third of three targets fail, the second's message is
        // shown, provided it has a valueWarning.
        for (const EditableAttribute &editable : targets.editables) {
            if (!editable.valueAcceptable || !editable.attribute)
                continue;
            const double value = editable.attribute->toVariant().toDouble();
            if (editable.valueAcceptable(value))
                continue;
            acceptable = false;
            if (message.isEmpty() && editable.valueWarning)
                message = editable.valueWarning(value);
        }
        render->setVisible(!acceptable);
        warning->setVisible(!acceptable);
        if (!acceptable)
            warning->setText(message);
    };
    refresh();
    connectRefresh(row, targets, refresh);
    const QString label = targets.lead().label;
    QObject::connect(box, &QDoubleSpinBox::valueChanged, box, [box, targets, label](double x) {
        const double d = std::abs(x - targets.leadValue().toDouble());
        // Written as a negated "less than" so that a NaN difference counts as a change.
        if (targets.mixed() || !(d < 1e-9)) {
            box->setSpecialValueText(QString());
            targets.applyDouble(label, x);
        }
    });
    QObject::connect(render, &QPushButton::clicked, row, [targets] {
        for (const EditableAttribute &editable : targets.editables)
            if (editable.action)
                editable.action();
    });
}

} // namespace VRO::rowparts
