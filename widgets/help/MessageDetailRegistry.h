#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace VRO {

// What a status message means and what to do about it. All empty means
// nothing is registered for the message.
struct MessageDetail {
    QString title;
    QString explanation;
    QStringList steps;
    QString howToMedia;
};

// Details by message id (exact, case-sensitive), with the built-in ones.
class MessageDetailRegistry
{
public:
    static MessageDetailRegistry &instance();

    MessageDetail detail(const QString &id) const;
    bool hasDetail(const QString &id) const;
    // An empty id is ignored; an existing id is replaced.
    void registerDetail(const QString &id, MessageDetail detail);

private:
    MessageDetailRegistry();
    void seedBuiltins();

    QHash<QString, MessageDetail> m_details;
};

} // namespace VRO
