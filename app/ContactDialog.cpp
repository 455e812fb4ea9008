/*
 * Turns the support contacts compiled in through macros into URLs and shows them in a small
 * dialog. The URL builders return an empty QUrl for input they cannot use, and the dialog takes an
 * empty chat link as the sign to disable its button. The dialog opens nothing itself: a click
 * emits openLinkRequested, and whoever is connected to it acts on the link.
 */
#include "app/ContactDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef VRO_SUPPORT_EMAIL
#define VRO_SUPPORT_EMAIL ""
#endif
#ifndef VRO_SUPPORT_PHONE_NATIONAL
#define VRO_SUPPORT_PHONE_NATIONAL ""
#endif
#ifndef VRO_SUPPORT_PHONE_INTERNATIONAL
#define VRO_SUPPORT_PHONE_INTERNATIONAL ""
#endif
#ifndef VRO_SUPPORT_CHAT_LINK
#define VRO_SUPPORT_CHAT_LINK ""
#endif

namespace VRO {

SupportContacts SupportContacts::builtIn()
{
    return {QStringLiteral(VRO_SUPPORT_EMAIL), QStringLiteral(VRO_SUPPORT_PHONE_NATIONAL),
            QStringLiteral(VRO_SUPPORT_PHONE_INTERNATIONAL), QStringLiteral(VRO_SUPPORT_CHAT_LINK)};
}

QUrl SupportContacts::mailUrl() const
{
    const QString address = email.trimmed();
    // One plain address: anything that could add headers or recipients is refused.
    if (address.isEmpty() || address.contains(QLatin1Char('?')) || address.contains(QLatin1Char('&'))
        || address.contains(QLatin1Char(',')) || address.contains(QLatin1Char(' ')) || !address.contains(QLatin1Char('@')))
        return {};
    // arg fills only the lowest-numbered marker, which is %1, so the %20 stays in place as the
    // encoded space of the subject.
    return QUrl(QStringLiteral("mailto:%1?subject=VRO%20Quillet").arg(address));
}

QUrl SupportContacts::chatUrl() const
{
    // The link takes bare digits, so signs and spacing drop out: "+00 12-34" becomes "001234".
    QString digits;
    for (const QChar c : phoneInternational)
        if (c.isDigit())
            digits += c;
    if (digits.isEmpty() || !chatLinkTemplate.contains(QStringLiteral("%1")))
        return {};
    const QUrl url(chatLinkTemplate.arg(digits));
    // Only https passes; a template with another scheme gives the same empty result as a missing
    // number.
    return url.isValid() && url.scheme() == QLatin1String("https") ? url : QUrl();
}

ContactDialog::ContactDialog(const SupportContacts &contacts, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Call me"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(tr("Got a bug or want to talk? I'd be happy to have a chat."), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *row = new QHBoxLayout;
    auto *number = new QLabel(contacts.phoneNational, this);
    number->setObjectName(QStringLiteral("vro-contact-number"));
    number->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(number);
    row->addStretch(1);
    auto *chat = new QPushButton(tr("WhatsApp"), this);
    const QUrl link = contacts.chatUrl();
    chat->setEnabled(!link.isEmpty());
    // link is copied into the handler because the local ends with the constructor, before any
    // click can come.
    connect(chat, &QPushButton::clicked, this, [this, link] { emit openLinkRequested(link); });
    row->addWidget(chat);
    layout->addLayout(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace VRO
