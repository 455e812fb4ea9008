#pragma once

#include "widgets/theme/ThemedDialog.h"

#include <QStringList>

#include <functional>

class QFormLayout;
class QLineEdit;
class QPushButton;

namespace VRO {

class Document;
class DocumentObject;

// Three eye buttons choosing 1, 0.5 or 0. A value set elsewhere that is none
// of the three marks no button and is kept until a button is clicked.
class VisibilitySelector : public QWidget
{
    Q_OBJECT

public:
    explicit VisibilitySelector(double value, QWidget *parent = nullptr);

    double value() const { return current; }
    QPushButton *button(int index) const { return buttons[index]; }
    bool isMarked(int index) const;

private:
    void restyle();

    double current = 1.0;
    QPushButton *buttons[3] = {};
};

// The frame the organisation create/edit dialogs share: a name field whose
// text is selected on show, a description field, the visibility selector,
// the form and the OK/Cancel box.
class OrganisationItemDialog : public ThemedDialog
{
    Q_OBJECT

public:
    QLineEdit *nameField() const { return nameEdit; }
    QLineEdit *descriptionField() const { return descriptionEdit; }
    VisibilitySelector *visibilitySelector() const { return visibility; }

protected:
    OrganisationItemDialog(const QString &title, const QString &name, const QString &description,
                           double visibilityValue, QWidget *parent);

    QFormLayout *form() const { return formLayout; }
    // Puts the form and the button box under each other; OK runs `accepted`.
    void finishLayout(const std::function<void()> &accepted);
    // A warning box; the name field gets the focus (and its text selected).
    void refuseName(const QString &title, const QString &text, bool selectName);
    // The trimmed name, or empty after refusing a blank one or one another
    // object of `typeName` (`self` left out) already has, compared exactly.
    QString uniqueTrimmedName(const Document *document, const QString &typeName, const DocumentObject *self,
                              const QString &emptyText, const QString &duplicateText);
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *nameEdit = nullptr;
    QLineEdit *descriptionEdit = nullptr;
    VisibilitySelector *visibility = nullptr;
    QFormLayout *formLayout = nullptr;
};

// A warning box over `dialog`, then the focus in `field` (its text selected).
void refuseTypedName(QWidget *dialog, QLineEdit *field, const QString &title, const QString &text, bool selectText);
// One undo step named `label`: `edited`, or what `create` makes, filled by
// `write` (false when the object is not of the kind wanted). A step that
// ends with nothing is rolled back, whatever `create` made on the way.
DocumentObject *runItemStep(Document *document, const QString &label, DocumentObject *edited,
                            const std::function<DocumentObject *()> &create,
                            const std::function<bool(DocumentObject *)> &write);
// The dialogs' form: margins 12, 12, 12, 4 and spacing 8.
QFormLayout *makeOrganisationForm();
// "Name:" values of every object of the given type name.
QStringList organisationNames(const Document *document, const QString &typeName);
// `base` when free, else "base n" for the lowest free n from 1.
QString firstFreeName(const QString &base, const QStringList &taken);

} // namespace VRO
