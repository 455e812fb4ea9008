#pragma once

// MVR's UUID text: 36 characters, upper-case hex, 8-4-4-4-12, no braces; the
// empty string stands for no UUID.

#include <QString>
#include <QUuid>

namespace VRO {

class UniqueId;

class MvrUuid
{
public:
    static QString fromQUuid(const QUuid &uuid);
    // Any common spelling (braces, hyphens, blanks, either case); empty for
    // anything else and for the nil UUID.
    static QString normalize(const QString &text);
    static QString createRandom();
    static QString fromUniqueId(const UniqueId &id);
    // Name-based (version 5) under our fixed namespace: stable everywhere.
    static QString derived(const QString &key, const QString &name);
};

} // namespace VRO
