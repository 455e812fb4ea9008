/*
 * Collects the declarations of plain class selectors from style sheets and hands them back for an
 * element's class attribute. Each sheet is stripped of comments and then scanned from brace to
 * brace, without a full CSS parser. Rules and the count of characters read carry over from sheet
 * to sheet, so the size limit covers all sheets together.
 */
#include "exchange/svg/SvgClassRules.h"

#include <QStringList>

namespace VRO {

namespace {

// ASCII only; a digit may not come first. A name with other characters or escapes makes
// simpleClass reject the selector.
bool isNameChar(QChar c, bool first)
{
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_' || u == u'-')
        return true;
    return !first && u >= u'0' && u <= u'9';
}

// ".name" alone, or an empty view.
QStringView simpleClass(QStringView selector)
{
    // " .a " gives "a", while ".a.b", ".a:hover" and "rect.a" give nothing. The result is a view
    // into the caller's text.
    selector = selector.trimmed();
    if (selector.size() < 2 || selector.front() != u'.')
        return {};
    const QStringView name = selector.mid(1);
    for (qsizetype i = 0; i < name.size(); ++i)
        if (!isNameChar(name[i], i == 0))
            return {};
    return name;
}

QString withoutComments(QStringView sheet)
{
    QString out;
    out.reserve(sheet.size());
    qsizetype at = 0;
    while (at < sheet.size()) {
        const qsizetype open = sheet.indexOf(u"/*", at);
        if (open < 0) {
            out += sheet.mid(at);
            break;
        }
        out += sheet.mid(at, open - at);
        const qsizetype close = sheet.indexOf(u"*/", open + 2);
        // A comment without its end runs to the end of the sheet.
        if (close < 0)
            break;
        // The space keeps the words on both sides of a comment apart.
        out += u' ';
        at = close + 2;
    }
    return out;
}

} // namespace

void SvgClassRules::addSheet(QStringView sheet)
{
    const qsizetype room = kMaxSheetChars - m_charsRead;
    if (room <= 0)
        return;
    // A rule cut in two here has lost its closing brace and is dropped by the loop below.
    if (sheet.size() > room)
        sheet = sheet.left(room);
    m_charsRead += sheet.size();
    const QString text = withoutComments(sheet);
    const QStringView all(text);
    qsizetype at = 0;
    while (at < all.size()) {
        const qsizetype open = all.indexOf(u'{', at);
        if (open < 0)
            break;
        const qsizetype close = all.indexOf(u'}', open + 1);
        if (close < 0)
            break;
        // The selectors start after the last rule's end, stray braces included.
        const QStringView head = all.mid(at, open - at);
        const qsizetype lastEnd = head.lastIndexOf(u'}');
        const QStringView selectors = lastEnd >= 0 ? head.mid(lastEnd + 1) : head;
        const QStringView body = all.mid(open + 1, close - open - 1);
        at = close + 1;
        // An opening brace inside the body means a nested block, as in a media rule, not a list of
        // declarations.
        if (body.contains(u'{'))
            continue;
        for (QStringView selector : selectors.split(u',')) {
            const QStringView name = simpleClass(selector);
            if (name.isEmpty())
                continue;
            auto found = m_rules.find(name.toString());
            if (found == m_rules.end()) {
                // At the limit new names are passed over, but names already known still gain
                // declarations.
                if (m_rules.size() >= kMaxClasses)
                    continue;
                found = m_rules.insert(name.toString(), QString());
            }
            found.value() += body;
            // The added semicolon separates rules whose last declaration has none: "fill:red" and
            // "stroke:blue" join as "fill:red;stroke:blue;".
            found.value() += u';';
        }
    }
}

// Names are matched with their case and split at any white space; a class named twice adds its
// text twice.
QString SvgClassRules::declarationsFor(QStringView classAttribute) const
{
    QString declarations;
    if (m_rules.isEmpty())
        return declarations;
    qsizetype at = 0;
    while (at < classAttribute.size()) {
        while (at < classAttribute.size() && classAttribute[at].isSpace())
            ++at;
        qsizetype end = at;
        while (end < classAttribute.size() && !classAttribute[end].isSpace())
            ++end;
        if (end > at) {
            const auto found = m_rules.constFind(classAttribute.mid(at, end - at).toString());
            if (found != m_rules.constEnd())
                declarations += found.value();
        }
        at = end;
    }
    return declarations;
}

} // namespace VRO
