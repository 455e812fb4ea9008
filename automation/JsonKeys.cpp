#include "automation/JsonKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <vector>

namespace VRO::mcp {

namespace {

struct Level
{
    bool object = false;
    bool expectingKey = false;
    QSet<QString> keys;
};

// The index just past the string that opens at start (a '"'), or the text's
// end when it never closes.
qsizetype stringEnd(const QByteArray &text, qsizetype start)
{
    for (qsizetype i = start + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return text.size();
}

QString decodedName(const QByteArray &quoted)
{
    const QByteArray inner = quoted.mid(1, quoted.size() - 2);
    if (!inner.contains('\\'))
        return QString::fromUtf8(inner);
    // Escapes are decoded by the same reader that decoded the message.
    return QJsonDocument::fromJson("[" + quoted + "]").array().at(0).toString();
}

} // namespace

std::optional<QString> firstRepeatedKey(const QByteArray &json)
{
    // A stack of its own rather than recursion: the depth is the sender's.
    std::vector<Level> levels;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') {
            const qsizetype end = stringEnd(json, i);
            if (!levels.empty() && levels.back().object && levels.back().expectingKey) {
                Level &level = levels.back();
                const QString name = decodedName(json.mid(i, end - i));
                if (level.keys.contains(name))
                    return name;
                level.keys.insert(name);
                level.expectingKey = false;
            }
            i = end - 1;
        } else if (c == '{' || c == '[') {
            Level level;
            level.object = c == '{';
            level.expectingKey = level.object;
            levels.push_back(std::move(level));
        } else if (c == '}' || c == ']') {
            if (!levels.empty())
                levels.pop_back();
        } else if (c == ',') {
            if (!levels.empty() && levels.back().object)
                levels.back().expectingKey = true;
        }
    }
    return std::nullopt;
}

} // namespace VRO::mcp
