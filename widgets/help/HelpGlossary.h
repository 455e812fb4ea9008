#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace VRO {

// One help subject: a tool (keyed by its icon path), a dock panel
// ("panel-help:" and its object name) or a concept ("term:" and a slug).
struct HelpTopic
{
    QString key;
    QString title;
    QString description; // plain text
    QString sceneKey;    // empty: the demo is registered under key
    QString iconPath;    // empty: the caller's own icon
    QStringList terms;   // mentions that link here; the title comes first
};

// The registry of help topics and the finder of their mentions in texts.
// GUI thread only: linkify rebuilds its term index lazily.
class HelpGlossary
{
public:
    struct Run
    {
        QString text;
        QString key; // empty for plain text
    };

    static HelpGlossary &instance();

    // An empty glossary, for tests; instance() carries the built-in topics.
    enum class Empty { Tag };
    explicit HelpGlossary(Empty) {}

    void registerTopic(HelpTopic topic);
    // Exact, case-sensitive; null when unknown. Do not keep the pointer past
    // a registration.
    const HelpTopic *topic(const QString &key) const;
    // The text cut into plain runs and runs that mention a topic: at word
    // starts, longest term first, each topic once, never currentKey's own.
    QList<Run> linkify(const QString &text, const QString &currentKey) const;

    // Runs as rich text: escaped, line feeds as lineBreak, mentions as
    // "topic:" anchors.
    static QString toHtml(const QList<Run> &runs, const QString &lineBreak);
    // The topic key of a "topic:" href; empty for any other href.
    static QString topicKeyOfHref(const QString &href);

private:
    HelpGlossary();
    void ensureIndex() const;

    QHash<QString, HelpTopic> m_topics;
    mutable QHash<QString, QString> m_termIndex;
    mutable QStringList m_termsLongestFirst;
    mutable bool m_indexStale = true;
};

// The 23 built-in topics; called once by the glossary's construction.
void registerGlossaryTopics(HelpGlossary &glossary);

} // namespace VRO
