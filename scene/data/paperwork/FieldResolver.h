#pragma once

#include "scene/data/document/AttributeDefinition.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <utility>

namespace VRO {

class Document;
class DocumentObject;
class PaperProperties;

// How one field token formats its value.
struct FieldOptions
{
    qint32 decimals = -1;
    bool showUnits = false;
    qint32 leadingZeros = 0;
    qint32 letterCase = 0;
    qint32 whenEmpty = 0;
};

// A token's content split into its key and options.
struct ParsedToken
{
    QString key;
    FieldOptions options;
};

// One insertable token.
struct FieldToken
{
    QString key;
    QString label;
    QString group;
};

// What a field may read; nothing is owned and every member may be empty.
struct FieldContext
{
    const Document *document = nullptr;
    const PaperProperties *sheet = nullptr;
    QString fileName;
    const DocumentObject *object = nullptr;
};

// What a key without a value turns into: its display name, or nothing.
enum class FieldMode : int { Placeholder = 0, Blank = 1 };

// Field tokens: "{key|name=value|...}" resolved against the project, the
// sheet, the file, the date and an object.
class FieldResolver
{
public:
    static ParsedToken parseToken(QStringView content);
    static QString tokenText(const ParsedToken &token);
    // Number formatting, then leading zeros, then letter case; an empty value
    // comes back as it is.
    static QString applyOptions(const QString &value, const FieldOptions &options, QuantityKind kind);
    // The key is the whole token content; options are not split off.
    static QString resolveToken(const QString &key, const FieldContext &context, FieldMode mode);
    // Every "{...}" of the text replaced by resolveToken of its content.
    static QString resolve(const QString &text, const FieldContext &context, FieldMode mode);
    static QString displayNameForKey(const QString &key, const Document *document);
    static QList<FieldToken> knownTokens(const Document *document);
};

namespace detail {
// Where the next closed "<style...>...</style>" block at or after `from`
// starts and ends (end one past "</style>"); start -1 when there is none.
std::pair<qsizetype, qsizetype> nextStyleBlock(QStringView text, qsizetype from);
} // namespace detail

// Walks a text as every field token reader does: a "{" closed by the first
// "}" after it is a token (its content may be empty or hold "{"); a "{"
// without one is ordinary text. Rich text keeps CSS in "<style>" blocks,
// whose braces are no tokens: a closed block is ordinary text as a whole.
// Plain text (`richText` false) has no such blocks.
// `plain(QStringView)` gets the runs between tokens, `token(QStringView)`
// each token's content.
template <typename Plain, typename Token>
void forEachFieldToken(QStringView text, Plain plain, Token token, bool richText = true)
{
    qsizetype i = 0;
    std::pair<qsizetype, qsizetype> style{richText ? -2 : -1, -1};
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), i);
        if (open >= 0 && style.first != -1 && style.first < i)
            style = detail::nextStyleBlock(text, i);
        if (open >= 0 && style.first >= 0 && style.first < open) {
            plain(text.mid(i, style.second - i));
            i = style.second;
            continue;
        }
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0) {
            plain(text.mid(i));
            return;
        }
        if (open > i)
            plain(text.mid(i, open - i));
        token(text.mid(open + 1, close - open - 1));
        i = close + 1;
    }
}

} // namespace VRO
