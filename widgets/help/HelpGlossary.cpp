/*
 * Keeps help topics by key and finds where a text mentions them. Registering a topic marks the
 * term index stale, and the next linkify rebuilds it before it scans, so callers need no refresh
 * call. The scan yields plain and linked runs; toHtml turns a linked run's key into a "topic:"
 * href, and topicKeyOfHref takes the key back out when the link is used.
 */
#include "widgets/help/HelpGlossary.h"

#include <QSet>

#include <algorithm>

namespace VRO {

namespace {

// toHtml spells the same prefix out in its anchor, so both must change together or hrefs no longer
// lead back to a key.
const QString k_topicScheme = QStringLiteral("topic:");

// The underscore counts as part of a word, so the term "beam" is not found inside "beam_angle".
bool isWordChar(char32_t c)
{
    return QChar::isLetterOrNumber(c) || c == U'_';
}

// The character that starts at i, a surrogate pair read as one, so a letter
// beyond the basic plane counts as the letter it is.
char32_t charAt(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    return c.unicode();
}

// The character that ends just before i.
char32_t charBefore(const QString &text, qsizetype i)
{
    // Needs i of at least 1; linkify tests p > 0 before it calls this.
    const QChar c = text.at(i - 1);
    if (c.isLowSurrogate() && i >= 2 && text.at(i - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(i - 2), c);
    return c.unicode();
}

bool isAsciiLetter(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// Characters a mention of length `length` at `end` covers, or 0 when the
// text goes on with a word character; a plain plural "s" is taken along.
qsizetype acceptedLength(const QString &text, qsizetype end, qsizetype length)
{
    // With the term "lamp", "lamps." gives 5, "lamp-post" gives 4, and both "lampshade" and
    // "lamp2" give 0.
    if (end == text.size())
        return length;
    const char32_t c = charAt(text, end);
    if (isAsciiLetter(c)) {
        const bool plural = (c == U's' || c == U'S') && (end + 1 == text.size() || !isWordChar(charAt(text, end + 1)));
        return plural ? length + 1 : 0;
    }
    return isWordChar(c) ? 0 : length;
}

} // namespace

HelpGlossary::HelpGlossary()
{
    // Topics go in through the reference passed here. Calling instance() from there would re-enter
    // the static's unfinished initialisation, which is undefined behaviour.
    registerGlossaryTopics(*this);
}

HelpGlossary &HelpGlossary::instance()
{
    static HelpGlossary s_instance;
    return s_instance;
}

void HelpGlossary::registerTopic(HelpTopic topic)
{
    // An empty key marks plain text in a run, so a topic without a key could never be linked.
    if (topic.key.isEmpty())
        return;
    if (!topic.title.isEmpty() && !topic.terms.contains(topic.title, Qt::CaseInsensitive))
        topic.terms.prepend(topic.title);
    // Copied first, because topic is moved from in the next call. A key that is already registered
    // gets its topic replaced.
    const QString key = topic.key;
    m_topics.insert(key, std::move(topic));
    m_indexStale = true;
}

const HelpTopic *HelpGlossary::topic(const QString &key) const
{
    const auto found = m_topics.constFind(key);
    return found == m_topics.cend() ? nullptr : &*found;
}

void HelpGlossary::ensureIndex() const
{
    if (!m_indexStale)
        return;
    m_termIndex.clear();
    m_termsLongestFirst.clear();
    for (const HelpTopic &topic : m_topics) {
        for (const QString &term : topic.terms) {
            const QString normal = term.trimmed().toLower();
            // A term belongs to the first topic that claims it. QHash promises no iteration order,
            // so registering earlier does not decide the owner.
            if (normal.isEmpty() || m_termIndex.contains(normal))
                continue;
            m_termIndex.insert(normal, topic.key);
            m_termsLongestFirst.append(normal);
        }
    }
    // Longer terms must be tried first, or "light" would take the match from "light source".
    std::stable_sort(m_termsLongestFirst.begin(), m_termsLongestFirst.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    m_indexStale = false;
}

QList<HelpGlossary::Run> HelpGlossary::linkify(const QString &text, const QString &currentKey) const
{
    ensureIndex();
    QList<Run> runs;
    QSet<QString> linked;
    const qsizetype n = text.size();
    qsizetype p = 0;
    qsizetype plainStart = 0;
    while (p < n) {
        // A mention starts on a word character with none before it. Stepping by one unit may land
        // inside a surrogate pair, but half a pair is no letter, so nothing starts there.
        if ((p > 0 && isWordChar(charBefore(text, p))) || !isWordChar(charAt(text, p))) {
            ++p;
            continue;
        }
        qsizetype linkLength = 0;
        QString key;
        for (const QString &term : m_termsLongestFirst) {
            const qsizetype length = term.size();
            if (length == 0 || p + length > n
                || QStringView(text).mid(p, length).compare(term, Qt::CaseInsensitive) != 0)
                continue;
            const qsizetype covered = acceptedLength(text, p + length, length);
            if (covered == 0)
                continue;
            const QString owner = m_termIndex.value(term);
            // Skipping here does not skip the words: on the card for "moving light", the scan
            // still reaches "light" at its own word start and may link it to another topic.
            if (owner.isEmpty() || owner == currentKey || linked.contains(owner))
                continue;
            linkLength = covered;
            key = owner;
            break;
        }
        if (linkLength == 0) {
            ++p;
            continue;
        }
        // In "Set the gobo now" a match on "gobo" at 8 first flushes "Set the ", then plainStart
        // becomes 12. Joined in order, the runs give back the whole text.
        if (plainStart < p)
            runs.append({text.mid(plainStart, p - plainStart), {}});
        runs.append({text.mid(p, linkLength), key});
        linked.insert(key);
        p += linkLength;
        plainStart = p;
    }
    if (plainStart < n)
        runs.append({text.mid(plainStart), {}});
    return runs;
}

QString HelpGlossary::toHtml(const QList<Run> &runs, const QString &lineBreak)
{
    QString html;
    for (const Run &run : runs) {
        // Escaped before the breaks go in, so the text never becomes mark-up.
        const QString text = run.text.toHtmlEscaped().replace(QLatin1Char('\n'), lineBreak);
        if (run.key.isEmpty())
            html += text;
        else
            html += QStringLiteral("<a href=\"topic:%1\">%2</a>").arg(run.key.toHtmlEscaped(), text);
    }
    return html;
}

QString HelpGlossary::topicKeyOfHref(const QString &href)
{
    return href.startsWith(k_topicScheme) ? href.mid(k_topicScheme.size()) : QString();
}

} // namespace VRO
