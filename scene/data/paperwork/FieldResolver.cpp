/*
 * Turns field keys such as "sheet.number" or "project.client" into the text to show, reading the
 * sheet, project information, file name or object given in a FieldContext. resolve replaces the
 * tokens in a text through resolveToken, which puts a readable field name in place of an empty
 * value unless blanks are asked for. parseToken and tokenText convert between a token's text and
 * its key with options. applyOptions formats a value by such options and is a separate step that
 * resolve does not take. The project information is cached per document, for use on the document's
 * own thread.
 */
#include "scene/data/paperwork/FieldResolver.h"

#include "scene/data/document/AttributeDisplay.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "scene/data/paperwork/Viewport.h"

#include <QDate>
#include <QHash>
#include <QThread>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace VRO {

namespace {

// displayNameForKey looks here before it derives a name from the key's last part. Without its
// entry "file.name" would read just "Name".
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

// The document's project information, remembered per document: finding it
// walks every object, once per token otherwise, and a document without one
// made each project token cost a scan of the whole drawing. Forgotten when
// objects come or go and with the document; other threads look it up.
const ProjectInfo *projectInfoOf(const Document *document)
{
    if (!document)
        return nullptr;
    // The cache below is a plain static hash without a lock, so a call from another thread must
    // not touch it and pays for the full search.
    if (QThread::currentThread() != document->thread())
        return ProjectInfo::find(document);
    struct Known
    {
        const ProjectInfo *info = nullptr;
        // Kept apart from `info` so that a search which found nothing is remembered too; a null
        // pointer alone could not tell "none" from "not looked yet".
        bool valid = false;
    };
    static QHash<const Document *, Known> known;
    auto found = known.find(document);
    if (found == known.end()) {
        found = known.insert(document, Known());
        // Connected once, when the document's entry is first made. The handlers look the entry up
        // by document instead of holding the iterator, which a later insert into the hash can
        // invalidate.
        QObject::connect(document, &Document::objectAdded, [document](DocumentObject *object) {
            if (qobject_cast<ProjectInfo *>(object))
                known[document].valid = false;
        });
        QObject::connect(document, &Document::bulkObjectsAdded, [document] { known[document].valid = false; });
        // Clears the entry whatever was removed, since the cached pointer may be to that very
        // object.
        QObject::connect(document, &Document::objectRemoved, [document] { known[document].valid = false; });
        // The entry has to go with the document: a later document could be created at the same
        // address and would find the old pointer.
        QObject::connect(document, &QObject::destroyed, [document] { known.remove(document); });
    }
    if (!found->valid)
        *found = Known{ProjectInfo::find(document), true};
    return found->info;
}

std::vector<QString> customFieldNames(const Document *document)
{
    const ProjectInfo *info = projectInfoOf(document);
    const auto *names =
        info ? dynamic_cast<const AttributeStringList *>(info->attributeByName(QStringLiteral("CustomFieldNames")))
             : nullptr;
    return names ? names->value() : std::vector<QString>{};
}

QString stringAttribute(const DocumentObject *object, const char *name)
{
    // A null object, a missing attribute and an attribute of another kind all give an empty
    // string, so resolveRaw can pass a null project info straight in.
    const auto *attribute =
        object ? dynamic_cast<const AttributeString *>(object->attributeByName(QLatin1String(name))) : nullptr;
    return attribute ? attribute->value() : QString();
}

QString sheetScale(const Document *document, const PaperProperties *sheet)
{
    for (const auto &object : document->objects()) {
        const auto *space = qobject_cast<const GeneralSceneDescription *>(object.get());
        // qobject_cast also accepts derived classes, so the type name is compared as well to take
        // exactly this class.
        if (!space || space->typeName() != QLatin1String("GeneralSceneDescription"))
            continue;
        const auto *setup = dynamic_cast<const AttributeLink *>(space->attributeByName(QStringLiteral("PaperSetup")));
        if (!setup || setup->linkedObject() != sheet)
            continue;
        // The first viewport in the sheet's space decides the scale; later ones are not looked at.
        for (const DocumentObject *member : space->objectsLink().linkedObjects()) {
            const auto *viewport = qobject_cast<const Viewport *>(member);
            if (!viewport || viewport->typeName() != QLatin1String("Viewport"))
                continue;
            const double s = viewport->sourceScale();
            // Written as a negated comparison so that NaN is caught along with zero and negative
            // scales.
            if (!(s > 0.0))
                return QString();
            // A scale that is whole within rounding error prints without decimals, others with
            // four significant digits: 50 gives "1:50" and 33.3333 gives "1:33.33".
            const double rounded = std::round(s);
            // Written from the double itself: a scale past the 64-bit range
            // has no integer to convert to.
            if (qFuzzyCompare(s, rounded))
                return QStringLiteral("1:%1").arg(QString::number(rounded, 'f', 0));
            return QStringLiteral("1:%1").arg(QString::number(s, 'g', 4));
        }
        // The sheet's space was found but holds no viewport, so searching further spaces is
        // pointless.
        return QString();
    }
    return QString();
}

QString sheetSize(const PaperProperties *sheet)
{
    const int size = sheet->paperSize();
    if (size == PaperProperties::Custom) {
        // Up to four significant digits, without trailing zeros: 420 by 297.5 reads "420 × 297.5
        // mm".
        return QStringLiteral("%1 × %2 mm")
            .arg(QString::number(sheet->widthMm(), 'g', 4), QString::number(sheet->heightMm(), 'g', 4));
    }
    return PaperProperties::sizeLabel(size)
           + (sheet->orientation() == PaperProperties::Landscape ? QStringLiteral(" Landscape")
                                                                 : QStringLiteral(" Portrait"));
}

// Finds the value for a key, compared with exact case. `known` separates a key that means nothing
// here from a valid one whose value is empty, as with "sheet.name" when there is no sheet.
QString resolveRaw(const QString &key, const FieldContext &context, bool *known)
{
    *known = true;
    const Document *document = context.document;
    const PaperProperties *sheet = context.sheet;
    if (key == QLatin1String("sheet.name"))
        return sheet ? sheet->label() : QString();
    if (key == QLatin1String("sheet.number")) {
        if (!sheet || !document)
            return QString();
        // The number is the sheet's place in the document's list, counted from 1, so it changes
        // when the sheets are reordered. The const_cast serves the list's element type; the sheet
        // is not modified.
        const qsizetype at = PaperProperties::all(document).indexOf(const_cast<PaperProperties *>(sheet));
        return at < 0 ? QString() : QString::number(at + 1);
    }
    if (key == QLatin1String("sheet.count"))
        return document ? QString::number(PaperProperties::all(document).size()) : QString();
    if (key == QLatin1String("sheet.size"))
        return sheet ? sheetSize(sheet) : QString();
    if (key == QLatin1String("sheet.scale"))
        return document && sheet ? sheetScale(document, sheet) : QString();
    // Depends on the day and on the system's locale, so the same document can show different text
    // on another machine.
    if (key == QLatin1String("date"))
        return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    if (key == QLatin1String("file.name"))
        return context.fileName;
    // Fetched after the sheet, date and file keys have returned, because none of those needs the
    // project information.
    const ProjectInfo *info = projectInfoOf(document);
    if (key == QLatin1String("revision"))
        return stringAttribute(info, "Revision");
    if (key.startsWith(QLatin1String("project."))) {
        static const std::array<std::pair<const char *, const char *>, 6> standard = {{
            {"name", "ProjectName"},
            {"client", "Client"},
            {"venue", "Venue"},
            {"drawnBy", "DrawnBy"},
            {"checkedBy", "CheckedBy"},
            {"company", "Company"},
        }};
        // Drops the 8 characters of "project.". The standard names are tried first, so they win
        // over a custom field of the same name.
        const QString rest = key.mid(8);
        for (const auto &[sub, attribute] : standard) {
            if (rest == QLatin1String(sub))
                return stringAttribute(info, attribute);
        }
        bool found = false;
        const QString value = info ? info->customFieldValue(rest, &found) : QString();
        *known = found;
        return value;
    }
    if (key.startsWith(QLatin1String("object."))) {
        // Drops the 7 characters of "object."; with nothing after the dot, or with no object in
        // the context, the key counts as unknown.
        const QString field = key.mid(7);
        if (!context.object || field.isEmpty()) {
            *known = false;
            return QString();
        }
        return DataTagFields::rawValue(context.object, field);
    }
    *known = false;
    return QString();
}

QString title(const QString &value)
{
    // Everything is lowered first, then the first letter of each run of letters is raised.
    // Anything that is not a letter ends a run, digits and apostrophes included: "FRONT-OF 2ND"
    // becomes "Front-Of 2Nd".
    QString out = value.toLower();
    bool inRun = false;
    for (QChar &c : out) {
        const bool letter = c.isLetter();
        if (letter && !inRun)
            c = c.toUpper();
        inRun = letter;
    }
    return out;
}

// Unicode's case tables cost more than the rest of a tag text; ASCII text,
// nearly every field value, maps the same by hand.
QString mappedCase(QString text, bool upper)
{
    const auto ascii = [](QChar c) { return c.unicode() < 0x80; };
    // One character outside ASCII sends the whole text to Qt, whose mapping can change the length,
    // as when "ß" becomes "SS"; the loop below swaps characters one for one.
    if (!std::all_of(text.cbegin(), text.cend(), ascii))
        return upper ? text.toUpper() : text.toLower();
    const char16_t from = upper ? u'a' : u'A';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // The 26 letters from `from` on differ from their other case in bit 0x20 alone: 'a' is
        // 0x61 and 'A' is 0x41. Digits and punctuation fall outside the range and stay.
        if (c >= from && c <= from + 25)
            text[i] = QChar(char16_t(c ^ 0x20));
    }
    return text;
}

// Leaves `out` untouched when the text is not a whole number, so a malformed option keeps the
// value it had.
bool readInt(const QString &text, qint32 &out)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (ok)
        out = value;
    return ok;
}

} // namespace

namespace detail {

// Returns where the next style element starts and the position just past its closing tag, so a
// caller can go on from the second number; {-1, -1} means there is none. "a<style>b</style>c"
// gives {1, 17}.
std::pair<qsizetype, qsizetype> nextStyleBlock(QStringView text, qsizetype from)
{
    static const QLatin1String openTag("<style"), closeTag("</style>");
    for (qsizetype at = text.indexOf(openTag, from, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(openTag, at + 1, Qt::CaseInsensitive)) {
        const qsizetype after = at + openTag.size();
        // "<styles>" or "<stylex" is some other element.
        if (after < text.size() && text.at(after) != QLatin1Char('>') && text.at(after) != QLatin1Char('/')
            && !text.at(after).isSpace())
            continue;
        const qsizetype end = text.indexOf(closeTag, after, Qt::CaseInsensitive);
        // Without a closing tag after this one there is none after any later one.
        if (end < 0)
            return {-1, -1};
        return {at, end + closeTag.size()};
    }
    return {-1, -1};
}

} // namespace detail

// Splits at '|': the first part is the key, the others are name=value options.
// "object.Weight|dp=2|case=upper" gives the key "object.Weight", two decimals and letter case 1.
// Parts without '=' and unknown option names are ignored.
ParsedToken FieldResolver::parseToken(QStringView content)
{
    ParsedToken token;
    const QList<QStringView> parts = content.split(QLatin1Char('|'));
    token.key = parts.value(0).trimmed().toString();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QStringView part = parts[i];
        const qsizetype eq = part.indexOf(QLatin1Char('='));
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
            // Unlike the other options, this one is written for whatever value it is given, so a
            // later "units=0" switches off an earlier "units=1".
            o.showUnits = value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        } else if (name == QLatin1String("case")) {
            const int c = value == QLatin1String("upper") ? 1 : value == QLatin1String("lower") ? 2
                        : value == QLatin1String("title") ? 3 : 0;
            // An unrecognised word gives 0 and is ignored, leaving an earlier setting in place.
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

// The reverse of parseToken. Options at their neutral values are left out and the rest follow in a
// fixed order, so equal settings give equal text, such as "object.Weight|dp=2|units=1".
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
    // The range test also guards the array lookup, since index 0 holds a null pointer and there is
    // nothing past 3.
    if (o.letterCase >= 1 && o.letterCase <= 3)
        text += QStringLiteral("|case=") + QLatin1String(cases[o.letterCase]);
    if (o.whenEmpty >= 1 && o.whenEmpty <= 3)
        text += QStringLiteral("|empty=") + QLatin1String(empties[o.whenEmpty]);
    return text;
}

namespace {

// Up to 15 digits, no leading zero, and a minus sign only before a number
// other than zero: the digits QString::number(v, 'f', 0) gives for v.
bool plainWholeNumber(QStringView text)
{
    const qsizetype start = text.startsWith(u'-') ? 1 : 0;
    const qsizetype digits = text.size() - start;
    // Turns away "", "-", "007" and "-0", but accepts a lone "0". A double holds whole numbers of
    // 15 digits exactly, so the text and the number agree.
    if (digits < 1 || digits > 15 || (text[start] == u'0' && (digits > 1 || start == 1)))
        return false;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    }
    return true;
}

} // namespace

QString FieldResolver::applyOptions(const QString &value, const FieldOptions &given, QuantityKind kind)
{
    // An empty value stays empty: padding it would make an unset field look like a number.
    if (value.isEmpty())
        return value;
    // Tokens come from documents: an unbounded precision aborts the number
    // formatter and an unbounded padding allocates gigabytes.
    constexpr qint32 kMaxDigits = 99;
    FieldOptions options = given;
    // Negative decimals are kept, as they mean that no precision was asked for; padding has no
    // such state and is clamped from both sides.
    options.decimals = std::min(options.decimals, kMaxDigits);
    options.leadingZeros = std::clamp(options.leadingZeros, 0, kMaxDigits);
    QString out = value;
    // Reading the number is the costly part of most texts; only quantities
    // and a precision ever reformat it.
    const bool reformats = kind == QuantityKind::Length || kind == QuantityKind::Angle || options.decimals >= 0;
    // Stays false when the value is not read or is not a number, and the text then goes on to
    // padding and letter case as it stands.
    bool number = false;
    const double v = reformats ? textNumber(value, &number) : 0.0;
    // For a plain quantity with two decimals, "12" gains zeros and becomes "12.00", "3.14159" is
    // rounded to "3.14", and "012" is rewritten as "12.00".
    if (number) {
        if (kind == QuantityKind::Length) {
            const SceneUnits *units = SceneUnits::instance();
            // Without a precision in the token, a length takes the default precision of the unit
            // currently in use.
            const int p = options.decimals >= 0 ? options.decimals : SceneUnits::defaultPrecision(units->unit());
            out = options.showUnits ? units->format(v, p) : QString::number(units->suToDisplay(v), 'f', p);
        } else if (kind == QuantityKind::Angle) {
            // Angles arrive in radians and are shown in degrees, with one decimal unless the token
            // says otherwise: 1.5708 becomes "90.0".
            out = QString::number(v * 180.0 / std::numbers::pi, 'f', options.decimals >= 0 ? options.decimals : 1);
            if (options.showUnits)
                out += QChar(0x00B0);
        } else if (options.decimals >= 0) {
            // A whole number already written as the fixed format writes it
            // only gains the zeros after the point.
            if (!plainWholeNumber(value))
                out = QString::number(v, 'f', options.decimals);
            else if (options.decimals > 0)
                out += QLatin1Char('.') + QString(options.decimals, QLatin1Char('0'));
        }
    }
    if (options.leadingZeros > 0 && !out.isEmpty()) {
        // Zeros go between the sign and the digits, and just the digits before the first other
        // character count: with a padding of 3, "-5" becomes "-005" and "7.5" becomes "007.5".
        // Text that does not begin with a number is left alone.
        const qsizetype start = (out.at(0) == QLatin1Char('-') || out.at(0) == QLatin1Char('+')) ? 1 : 0;
        qsizetype count = 0;
        while (start + count < out.size() && out.at(start + count).isDigit())
            ++count;
        if (count >= 1 && count < options.leadingZeros)
            out.insert(start, QString(options.leadingZeros - count, QLatin1Char('0')));
    }
    // Letter case comes last, so it also changes unit text added above.
    switch (options.letterCase) {
    case 1:
        return mappedCase(std::move(out), true);
    case 2:
        return mappedCase(std::move(out), false);
    case 3:
        return title(out);
    default:
        return out;
    }
}

QString FieldResolver::resolveToken(const QString &key, const FieldContext &context, FieldMode mode)
{
    bool known = true;
    const QString value = resolveRaw(key, context, &known);
    if (key == QLatin1String("date") || !value.isEmpty())
        return value;
    // Outside Blank mode the reader sees which field is missing: "sheet.number" without a sheet
    // shows "Sheet Number".
    return mode == FieldMode::Blank ? QString() : displayNameForKey(key, context.document);
}

QString FieldResolver::resolve(const QString &text, const FieldContext &context, FieldMode mode)
{
    // Text without a brace can hold no token and is returned unchanged, without the scan.
    if (!text.contains(QLatin1Char('{')))
        return text;
    QString out;
    out.reserve(text.size());
    forEachFieldToken(
        text, [&](QStringView run) { out += run; },
        [&](QStringView content) { out += resolveToken(content.toString(), context, mode); });
    return out;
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
            // The comparison ignores case, and the name is returned in the spelling stored in the
            // document, not the one used in the key.
            if (name.compare(rest, Qt::CaseInsensitive) == 0)
                return name;
        }
    }
    // Takes what follows the last dot, or the whole key when there is none, since lastIndexOf then
    // gives -1. A key ending in a dot has no tail and is returned whole.
    const QString tail = key.mid(key.lastIndexOf(QLatin1Char('.')) + 1);
    if (tail.isEmpty())
        return key;
    // A tail with a space in it already reads as words, and splitting at capitals would double its
    // gaps.
    if (tail.contains(QLatin1Char(' ')))
        return tail;
    QString out(tail.at(0).toUpper());
    for (qsizetype i = 1; i < tail.size(); ++i) {
        // A space goes before each capital after the first character: "unitNumber" becomes "Unit
        // Number".
        if (tail.at(i).isUpper())
            out += QLatin1Char(' ');
        out += tail.at(i);
    }
    return out;
}

// Lists the fields in groups: sheet, project with the document's custom fields after the standard
// ones, then automatic. Object fields are not among them.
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
        // An empty name would give the bare key "project.", which names no field.
        if (!name.isEmpty())
            out.append({QStringLiteral("project.") + name, name, QStringLiteral("Project")});
    }
    for (const char *key : {"date", "file.name", "revision"})
        add(key, "Automatic");
    return out;
}

} // namespace VRO
