#pragma once

// The request for an asset the library lacks: a mail to the catalogue's
// maintainers, whose address is the setting "Library/requestAddress".
#include <QElapsedTimer>
#include <QString>

class QUrl;

namespace VRO {

class LibraryAssetRequest
{
public:
    // Every part percent-encoded: an address holding "?" or "&" adds no
    // fields of its own to the message.
    static QUrl link(const QString &address, const QString &query);
    // Hands the mail to the desktop; false within a double-click of the
    // last, as a double-click delivers a click and an activation.
    bool send(const QString &query);

private:
    QElapsedTimer clock;
};

} // namespace VRO
