#pragma once

#include <QDialog>
#include <QUrl>

namespace VRO {

// The product's support contacts, from the build settings.
struct SupportContacts
{
    QString email;
    QString phoneNational;
    QString phoneInternational;
    // The chat service's link; "%1" stands for the international number's
    // digits.
    QString chatLinkTemplate;

    static SupportContacts builtIn();
    // "mailto:<email>?subject=VRO%20Quillet"; empty without an address.
    QUrl mailUrl() const;
    // The chat link for the international number; empty when either is
    // missing or the number holds no digits.
    QUrl chatUrl() const;
};

// "Call me": the support telephone number and a button that opens a chat.
class ContactDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ContactDialog(const SupportContacts &contacts, QWidget *parent = nullptr);

Q_SIGNALS:
    // The chat button asks for this link to be opened.
    void openLinkRequested(const QUrl &url);
};

} // namespace VRO
