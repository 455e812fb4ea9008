/*
 * Builds the common part of the create and edit dialogs for organisation items, with the helpers
 * that check names and write the result as one undo step. A subclass constructs the base, adds its
 * rows to the form and then calls finishLayout, which installs the layout and the buttons. On OK
 * the subclass's callback runs; it can get a checked name from uniqueTrimmedName and pass its
 * writes to runItemStep. The remaining free functions work on names without needing a dialog.
 */
#include "ui/organisation/OrganisationItemDialog.h"

#include "scene/data/document/Document.h"
#include "widgets/theme/PlainMessageBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace VRO {

namespace {

// Pairs a button's icon with the visibility it stands for. The position in the table is also the
// button index, so the table and the button array must keep the same length and order.
struct VisOption
{
    const char *icon;
    double value;
};
constexpr VisOption k_visOptions[] = {
    {":/icons/ui/EyeOpen.svg", 1.0},
    {":/icons/ui/EyeHalf.svg", 0.5},
    {":/icons/ui/VisOff.svg", 0.0},
};

} // namespace

// A value outside the table, such as 0.3, is stored as it is and leaves the three buttons
// unmarked.
VisibilitySelector::VisibilitySelector(double value, QWidget *parent)
    : QWidget(parent)
    , current(value)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new QPushButton(this);
        buttons[i]->setFixedSize(24, 24);
        row->addWidget(buttons[i]);
        // The index is captured by value because the loop variable is gone by the time a click
        // arrives.
        connect(buttons[i], &QPushButton::clicked, this, [this, i] {
            current = k_visOptions[i].value;
            restyle();
        });
    }
    row->addStretch();
    // Has to come after the loop, since restyle() touches all three buttons.
    restyle();
}

bool VisibilitySelector::isMarked(int index) const
{
    // Compares with a tolerance so that a stored 0.499 still marks the half-open eye, while 0.45
    // marks nothing.
    return std::abs(current - k_visOptions[index].value) < 0.01;
}

void VisibilitySelector::restyle()
{
    // %1 is the border colour, %2 the icon path and %3 the background. Only the border and the
    // background depend on the mark.
    static const QString sheet = QStringLiteral(
        "QPushButton { border: 1px solid %1; padding: 2px; image: url(%2); background: %3; }"
        "QPushButton:hover { background: rgba(255,255,255,40); }");
    for (int i = 0; i < 3; ++i) {
        const bool marked = isMarked(i);
        buttons[i]->setStyleSheet(sheet.arg(marked ? QStringLiteral("rgba(200,200,200,200)")
                                                   : QStringLiteral("rgba(100,100,100,100)"),
                                            QLatin1String(k_visOptions[i].icon),
                                            marked ? QStringLiteral("rgba(255,255,255,30)")
                                                   : QStringLiteral("transparent")));
    }
}

OrganisationItemDialog::OrganisationItemDialog(const QString &title, const QString &name,
                                               const QString &description, double visibilityValue,
                                               QWidget *parent)
    : ThemedDialog(parent)
{
    setWindowTitle(title);
    setModal(true);
    nameEdit = new QLineEdit(name, this);
    descriptionEdit = new QLineEdit(description, this);
    visibility = new VisibilitySelector(visibilityValue, this);
    // The form has no parent yet; finishLayout puts it into the dialog's layout, which takes it
    // over.
    formLayout = makeOrganisationForm();
}

void OrganisationItemDialog::finishLayout(const std::function<void()> &accepted)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK is wired to the callback and not to QDialog::accept, so the callback itself must close
    // the dialog. That lets it refuse the input and leave the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, accepted);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(formLayout);
    layout->addWidget(buttons);
}

void OrganisationItemDialog::refuseName(const QString &title, const QString &text, bool selectName)
{
    refuseTypedName(this, nameEdit, title, text, selectName);
}

QString OrganisationItemDialog::uniqueTrimmedName(const Document *document, const QString &typeName,
                                                  const DocumentObject *self, const QString &emptyText,
                                                  const QString &duplicateText)
{
    // Only the typed text is trimmed; stored names are compared as they are.
    const QString name = nameEdit->text().trimmed();
    if (name.isEmpty()) {
        refuseName(tr("Name Required"), emptyText, false);
        return {};
    }
    const QString nameKey = QStringLiteral("Name");
    for (const auto &object : document->objects()) {
        // Skipping the edited object lets it keep its own name. Objects of another type may share
        // the name.
        if (object.get() == self || object->typeName() != typeName)
            continue;
        if (const Attribute *stored = object->attributeByName(nameKey); stored && stored->toVariant().toString() == name) {
            refuseName(tr("Name Already In Use"), duplicateText.arg(name), true);
            return {};
        }
    }
    return name;
}

void OrganisationItemDialog::showEvent(QShowEvent *event)
{
    // The base class handles the event first; focus and selection follow, so typing replaces the
    // suggested name at once.
    ThemedDialog::showEvent(event);
    nameEdit->setFocus(Qt::OtherFocusReason);
    nameEdit->selectAll();
}

void refuseTypedName(QWidget *dialog, QLineEdit *field, const QString &title, const QString &text, bool selectText)
{
    VRO::PlainMessageBox::warning(dialog, title, text, QMessageBox::Ok);
    // The focus is set after the warning call, so that it ends up in the field to be corrected.
    field->setFocus(Qt::OtherFocusReason);
    if (selectText)
        field->selectAll();
}

DocumentObject *runItemStep(Document *document, const QString &label, DocumentObject *edited,
                            const std::function<DocumentObject *()> &create,
                            const std::function<bool(DocumentObject *)> &write)
{
    document->openTransaction(label);
    // The object is created inside the open transaction, so a rollback covers its creation as well
    // as what was written to it. When an object is being edited, create is not called.
    DocumentObject *item = edited ? edited : create();
    if (!item || !write(item)) {
        document->rollbackTransaction();
        return nullptr;
    }
    document->commitTransaction();
    return item;
}

QFormLayout *makeOrganisationForm()
{
    auto *form = new QFormLayout;
    form->setContentsMargins(12, 12, 12, 4);
    form->setSpacing(8);
    return form;
}

QStringList organisationNames(const Document *document, const QString &typeName)
{
    QStringList names;
    if (!document)
        return names;
    const QString nameKey = QStringLiteral("Name");
    for (const auto &object : document->objects())
        if (object->typeName() == typeName)
            if (const Attribute *name = object->attributeByName(nameKey))
                names << name->toVariant().toString();
    return names;
}

QString firstFreeName(const QString &base, const QStringList &taken)
{
    if (!taken.contains(base))
        return base;
    // With "Layer" and "Layer 1" taken, n = 1 is refused and "Layer 2" is returned. The loop ends
    // because the list of taken names is finite.
    for (int n = 1;; ++n) {
        const QString candidate = base + QLatin1Char(' ') + QString::number(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

} // namespace VRO
