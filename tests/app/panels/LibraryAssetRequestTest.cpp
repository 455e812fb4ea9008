// The request for a missing asset on its own: the mail link a query and an
// address make, hostile ones included, and one mail per click.
#include "app/panels/LibraryAssetRequest.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QSettings>
#include <QUrl>
#include <QUrlQuery>

using namespace VRO;

namespace {

// Checks the mail link built from an address and a query, and then the sending of it on a click.
// The link test needs no state: it takes the built URL apart again and compares each piece with
// what went in. The sending test registers a MailCatcher as the handler for mailto links, so
// opened links land in a list instead of a mail program, and it steers the address through the
// settings.
class MailCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this by the name "open" through the meta-object system, so it must
    // stay a slot with this name that takes one QUrl.
    void open(const QUrl &url) { opened << url; }
};

QString bodyFor(const QString &query)
{
    return QStringLiteral("I searched for \"%1\" in the library but couldn't find what I was expecting. "
                          "I was trying to find: ")
        .arg(query);
}

} // namespace

TEST(LibraryAssetRequest, TheLinkCarriesTheAddressAndQueryAndNothingElse)
{
    struct Row
    {
        const char *label;
        QString address;
        QString query;
    };
    const Row rows[] = {
        {"plain", QStringLiteral("assets@example.org"), QStringLiteral("mover")},
        {"a plus address", QStringLiteral("lib+requests@example.org"), QStringLiteral("spot")},
        {"fields in the address", QStringLiteral("a@b.org?cc=evil@x.org&bcc=y@z.org"), QStringLiteral("wash")},
        {"a fragment in the address", QStringLiteral("a@b.org#frag"), QStringLiteral("wash")},
        {"fields in the query", QStringLiteral("a@b.org"), QStringLiteral("x&cc=evil@x.org&body=other")},
        {"quotes, percent and non-Latin text", QStringLiteral("a@b.org"), QStringLiteral("Caf\u00e9 \"50%\" \u7167\u660e")},
        {"line breaks in the query", QStringLiteral("a@b.org"), QStringLiteral("line\r\nBcc: evil@x.org")},
        {"empty address and query", QString(), QString()},
    };
    for (const Row &row : rows) {
        const QUrl link = LibraryAssetRequest::link(row.address, row.query);
        ASSERT_TRUE(link.isValid()) << row.label;
        EXPECT_EQ(link.scheme(), QStringLiteral("mailto")) << row.label;
        EXPECT_EQ(link.path(QUrl::FullyDecoded), row.address) << row.label;
        EXPECT_TRUE(link.fragment().isEmpty()) << row.label;
        const QUrlQuery fields(link);
        QStringList keys;
        // Keys are gathered in order with repeats kept, so an extra cc or a second body fails the
        // comparison below as much as a missing field does.
        for (const auto &[key, value] : fields.queryItems(QUrl::FullyDecoded))
            keys << key;
        EXPECT_EQ(keys, (QStringList{"subject", "body"})) << row.label;
        EXPECT_EQ(fields.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Missing Asset"))
            << row.label;
        EXPECT_EQ(fields.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), bodyFor(row.query)) << row.label;
    }
}

TEST(LibraryAssetRequest, OneMailPerClickToTheSetAddress)
{
    MailCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
    // With no stored address the first mail has to fall back to the default one, which is checked
    // below.
    QSettings().remove(QStringLiteral("Library/requestAddress"));
    LibraryAssetRequest request;
    EXPECT_TRUE(request.send(QStringLiteral("haze")));
    EXPECT_FALSE(request.send(QStringLiteral("haze"))) << "the activation of the same double-click";
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.front().path(), QStringLiteral("library@vroquillet.example")) << "the default address";

    QSettings().setValue(QStringLiteral("Library/requestAddress"), QStringLiteral("assets@example.org"));
    // Once the interval has passed, the next click sends again.
    bool sent = false;
    // Once a send succeeds, "sent" short-circuits the call, so a further poll of the condition
    // cannot send a third mail.
    ASSERT_TRUE(test::waitUntil([&] { return sent = sent || request.send(QStringLiteral("fog")); },
                                10 * (QApplication::doubleClickInterval() + 200)));
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened.back().path(), QStringLiteral("assets@example.org"));
    // The handler points at the local catcher, so it is unregistered before that object goes out
    // of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QSettings().remove(QStringLiteral("Library/requestAddress"));
}

#include "LibraryAssetRequestTest.moc"
