#pragma once

#include "library/LibraryItem.h"

#include <QList>
#include <QString>

namespace VRO {

// A library search text as terms: plain words search name and tags,
// "type:", "tag:" and "folder:" narrow to one field, quotes keep spaces and
// a leading "-" excludes. Every term must hold; matching is a lower-cased
// substring test.
struct LibraryQuery
{
    struct Term
    {
        QString field; // "type", "tag", "folder" or empty for name and tags
        QString text;  // lower-cased, never empty
        bool negate = false;
    };

    QList<Term> terms;

    static LibraryQuery parse(const QString &text);
    // typeLabel: the registry's label of the item's content type, or empty.
    bool matches(const LibraryItem &item, const QString &typeLabel) const;
};

} // namespace VRO
