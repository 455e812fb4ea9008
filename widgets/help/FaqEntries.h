#pragma once

#include <QList>
#include <QString>

namespace VRO {

// One question of the built-in FAQ. The answer is plain text: a line break
// separates lines, an empty line paragraphs, bullet lines start with "• ".
struct FaqEntry
{
    QString question;
    QString answer;
};

// The built-in FAQ, in display order; every call returns the same list.
const QList<FaqEntry> &faqEntries();

} // namespace VRO
