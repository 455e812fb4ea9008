/*
 * Turns the inside of a field token into a key with options and back again, and finds readable
 * names for keys. Fixed keys get their names from kNames, while custom project fields are read
 * from the document's ProjectInfo on each call. The token list takes its fixed names from the same
 * lookup, so both show a field alike.
 */
#include "paperwork/model/FieldResolver.h"

#include "scene/data/AttributeKinds.h"
#include "scene/data/ProjectInfo.h"

#include <array>
#include <utility>

namespace VRO {

namespace {

// The count is part of the type: a surplus entry does not compile, and a missing one leaves a null
// pair that an empty key would match. knownTokens keeps its own key lists, so a new key must be
// added there too.
const std::array<std::pair<const char *, const char *>, 14> kNames = {{
    {"sheet.name", "Sheet Name"},
    {"sheet.number", "Sheet Number"},
    {"sheet.count", "Sheet Count"},
    {"sheet.size", "Sheet Size"},
    {"sheet.scale", "Scale"},
    {"project.name", "Project Name"},
    {"project.client", "Client"},
    {"project.venue", "Venue"},
    {"project.drawnBy", "Drawn By"},
    {"project.checkedBy", "Checked By"},
    {"project.company", "Company"},
    {"date", "Date"},
    {"file.name", "File Name"},
    {"revision", "Revision"},
}};

// Empty for a null document, one without project info, or an attribute that is absent or of
// another kind, so callers can loop without checks.
std::vector<QString> customFieldNames(const Document *document)
{
    const ProjectInfo *info = document ? ProjectInfo::find(document) : nullptr;
    const auto *names =
        info ? dynamic_cast<const AttributeStringList *>(info->attributeByName(QStringLiteral("CustomFieldNames")))
             : nullptr;
    return names ? names->value() : std::vector<QString>{};
}

// Leaves out untouched when the text is no base-10 integer, so "dp=x" keeps the value already
// there.
bool readInt(const QString &text, qint32 &out)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (ok)
        out = value;
    return ok;
}

} // namespace

ParsedToken FieldResolver::parseToken(QStringView content)
{
    ParsedToken token;
    const QList<QStringView> parts = content.split(QLatin1Char('|'));
    // Splitting empty content still gives one empty part, so "{}" ends up with an empty key, which
    // tokenKeys skips.
    token.key = parts.value(0).trimmed().toString();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QStringView part = parts[i];
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        // Parts without "=" are ignored, and the split is at the first one: "a=b=c" has the value
        // "b=c".
        if (part.isEmpty() || eq < 0)
            continue;
        const QString name = part.left(eq).trimmed().toString();
        const QString value = part.mid(eq + 1).trimmed().toString();
        FieldOptions &o = token.options;
        if (name == QLatin1String("dp")) {
            readInt(value, o.decimals);
        } else if (name == QLatin1String("pad")) {
            readInt(value, o.leadingZeros);
        } else if (name == QLatin1String("units")) {
            // Any other value turns units off, whereas an unknown word for case or empty leaves
            // the earlier choice standing.
            o.showUnits = value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        } else if (name == QLatin1String("case")) {
            const int c = value == QLatin1String("upper") ? 1 : value == QLatin1String("lower") ? 2
                        : value == QLatin1String("title") ? 3 : 0;
            if (c)
                o.letterCase = c;
        } else if (name == QLatin1String("empty")) {
            const int e = value == QLatin1String("dash") ? 1 : value == QLatin1String("line") ? 2
                        : value == QLatin1String("shape") ? 3 : 0;
            if (e)
                o.whenEmpty = e;
        }
    }
    return token;
}

// Options are written in a fixed order whatever order they were typed in: key "x" with decimals 2
// and letterCase 1, the rest unset, gives "x|dp=2|case=upper". The braces are left to the caller,
// and the range checks keep the null entries at index 0 from being read.
QString FieldResolver::tokenText(const ParsedToken &token)
{
    static const char *const cases[4] = {nullptr, "upper", "lower", "title"};
    static const char *const empties[4] = {nullptr, "dash", "line", "shape"};
    const FieldOptions &o = token.options;
    QString text = token.key;
    if (o.decimals >= 0)
        text += QStringLiteral("|dp=%1").arg(o.decimals);
    if (o.showUnits)
        text += QStringLiteral("|units=1");
    if (o.leadingZeros > 0)
        text += QStringLiteral("|pad=%1").arg(o.leadingZeros);
    if (o.letterCase >= 1 && o.letterCase <= 3)
        text += QStringLiteral("|case=") + QLatin1String(cases[o.letterCase]);
    if (o.whenEmpty >= 1 && o.whenEmpty <= 3)
        text += QStringLiteral("|empty=") + QLatin1String(empties[o.whenEmpty]);
    return text;
}

QString FieldResolver::displayNameForKey(const QString &key, const Document *document)
{
    for (const auto &[k, name] : kNames) {
        if (key == QLatin1String(k))
            return QString::fromLatin1(name);
    }
    if (key.startsWith(QLatin1String("project."))) {
        const QString rest = key.mid(8);
        for (const QString &name : customFieldNames(document)) {
            // Case is ignored in the match, but the document's own spelling is returned.
            if (name.compare(rest, Qt::CaseInsensitive) == 0)
                return name;
        }
    }
    // Without a dot lastIndexOf gives -1, so the tail is the whole key; a key ending in a dot has
    // no tail and is returned as it is.
    const QString tail = key.mid(key.lastIndexOf(QLatin1Char('.')) + 1);
    if (tail.isEmpty())
        return key;
    if (tail.contains(QLatin1Char(' ')))
        return tail;
    // Each later capital starts a new word: "x.drawnByName" becomes "Drawn By Name", and
    // "x.fileID" becomes "File I D".
    QString out(tail.at(0).toUpper());
    for (qsizetype i = 1; i < tail.size(); ++i) {
        if (tail.at(i).isUpper())
            out += QLatin1Char(' ');
        out += tail.at(i);
    }
    return out;
}

QList<FieldToken> FieldResolver::knownTokens(const Document *document)
{
    QList<FieldToken> out;
    const auto add = [&](const char *key, const char *group) {
        const QString k = QString::fromLatin1(key);
        out.append({k, displayNameForKey(k, document), QString::fromLatin1(group)});
    };
    for (const char *key : {"sheet.name", "sheet.number", "sheet.count", "sheet.size", "sheet.scale"})
        add(key, "Sheet");
    for (const char *key :
         {"project.name", "project.client", "project.venue", "project.drawnBy", "project.checkedBy", "project.company"})
        add(key, "Project");
    for (const QString &name : customFieldNames(document)) {
        // An empty name would yield the bare key "project.", so it gets no entry.
        if (!name.isEmpty())
            out.append({QStringLiteral("project.") + name, name, QStringLiteral("Project")});
    }
    for (const char *key : {"date", "file.name", "revision"})
        add(key, "Automatic");
    return out;
}

} // namespace VRO
