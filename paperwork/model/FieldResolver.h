#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace VRO {

class Document;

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

// Field tokens: "{key|name=value|...}". So far the parts the text editor
// needs: splitting, writing back and the insertable list.
class FieldResolver
{
public:
    static ParsedToken parseToken(QStringView content);
    static QString tokenText(const ParsedToken &token);
    static QString displayNameForKey(const QString &key, const Document *document);
    static QList<FieldToken> knownTokens(const Document *document);
};

} // namespace VRO
