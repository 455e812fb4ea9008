/*
 * Builds a mailto link from the search words and hands it to the desktop, dropping a request that
 * follows the last too soon.
 */
#include "app/panels/LibraryAssetRequest.h"

#include "platform/desktop/DesktopServices.h"

#include <QApplication>
#include <QSettings>
#include <QUrl>

namespace VRO {

namespace {

const QString kRequestAddress = QStringLiteral("Library/requestAddress");
const QString kDefaultRequestAddress = QStringLiteral("library@vroquillet.example");

} // namespace

QUrl LibraryAssetRequest::link(const QString &address, const QString &query)
{
    const QByteArray subject = QUrl::toPercentEncoding(QStringLiteral("Missing Asset"));
    // Encoded after the query is filled in, so "A&B" travels as "A%26B".
    const QByteArray body = QUrl::toPercentEncoding(
        QStringLiteral("I searched for \"%1\" in the library but couldn't find what I was expecting. "
                       "I was trying to find: ")
            .arg(query));
    return QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(address, "@+") + "?subject=" + subject +
                                 "&body=" + body,
                             QUrl::StrictMode);
}

bool LibraryAssetRequest::send(const QString &query)
{
    // The clock is invalid until the first request, so that one passes. With a double-click
    // interval of 400 ms, another within 600 ms is dropped without restarting the clock.
    if (clock.isValid() && clock.elapsed() < QApplication::doubleClickInterval() + 200)
        return false;
    clock.restart();
    const QString address = QSettings().value(kRequestAddress, kDefaultRequestAddress).toString();
    DesktopServices::openMailLink(link(address, query));
    return true;
}

} // namespace VRO
