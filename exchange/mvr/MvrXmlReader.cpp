/*
 * Parses the scene description XML into an MvrScene in one forward pass, with a recursive descent
 * over the element tree. Each reading step starts on an element's start tag and leaves the reader
 * on its end tag, which lets the caller's loop go on to the next sibling. Limits on item count and
 * nesting are enforced by raising an error on the stream reader itself, so all open loops end and
 * the root routine turns the error into one message. Unusable values are mostly replaced by
 * defaults, skipped or counted, and only structural errors fail the read.
 */
#include "exchange/mvr/MvrXmlReader.h"

#include "exchange/mvr/MvrMat.h"
#include "exchange/mvr/MvrXmlCopy.h"
#include "exchange/mvr/MvrUuid.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <limits>

namespace VRO {

namespace {

// Element names, attribute names and boolean words are all matched through this, without regard to
// case. The size test rules out most names before the slower comparison.
bool is(QStringView name, QLatin1StringView expected)
{
    return name.size() == expected.size() && name.compare(expected, Qt::CaseInsensitive) == 0;
}

// Compares the local name, so a namespace prefix does not matter, and the first match wins. A
// missing attribute gives a null string.
QString attrCI(const QXmlStreamAttributes &attributes, QLatin1StringView name)
{
    for (const QXmlStreamAttribute &a : attributes)
        if (is(a.name(), name))
            return a.value().toString();
    return {};
}

// Accepts whole numbers that were written as decimals: "101.0" gives 101 and "2.5" gives 3. Text
// that is no number gives 0 with ok false. ok is written on every path and must not be null.
int parseIntLoose(QStringView text, bool *ok)
{
    text = text.trimmed();
    bool good = false;
    const int i = text.toInt(&good, 10);
    if (good) {
        *ok = true;
        return i;
    }
    const double d = text.toDouble(&good);
    // The bound keeps the rounded value inside int, where the conversion would otherwise be
    // undefined: "3e9" is refused.
    if (good && std::isfinite(d) && std::fabs(d) < 2e9) {
        *ok = true;
        return int(std::round(d));
    }
    *ok = false;
    return 0;
}

double parseDouble(QStringView text, bool *ok)
{
    bool good = false;
    const double d = text.trimmed().toDouble(&good);
    if (!good || !std::isfinite(d)) {
        *ok = false;
        return 0;
    }
    *ok = true;
    return d;
}

// True for "true", "on", "1" and "yes" in any case; all other text, the empty string included, is
// false.
bool parseBool(QStringView text, bool fallback)
{
    Q_UNUSED(fallback);
    text = text.trimmed();
    return is(text, QLatin1StringView("true")) || is(text, QLatin1StringView("on"))
           || is(text, QLatin1StringView("1")) || is(text, QLatin1StringView("yes"));
}

// Universe.channel or an absolute address; 0 when there is none.
int parseAddress(QStringView t)
{
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    // Without a dot, or with nothing before it, the text is taken as an absolute address: "513"
    // stays 513.
    if (dot <= 0) {
        bool ok = false;
        const int a = parseIntLoose(t, &ok);
        return ok && a >= 0 ? a : 0;
    }
    bool okU = false, okN = false;
    const int u = t.left(dot).toInt(&okU, 10);
    const int n = t.mid(dot + 1).toInt(&okN, 10);
    // Universes and channels count from 1, so "2.1" gives 513 while "0.5" and "1.513" give 0.
    if (!okU || !okN || u < 1 || n < 1 || n > 512)
        return 0;
    // A huge universe would overflow; such an address does not exist.
    const qint64 a = (qint64(u) - 1) * 512 + n;
    // Universe 4194304 with channel 511 still fits, as 2147483647; channel 512 is one too many and
    // gives 0.
    return a <= std::numeric_limits<int>::max() ? int(a) : 0;
}

// What to do with a child element of an object. Keep stands for several elements that are stored
// as raw XML, and Other for names not in the table.
enum class Field {
    Matrix,
    Classing,
    GdtfSpec,
    GdtfMode,
    CastShadow,
    Addresses,
    Keep,
    Overwrites,
    Connections,
    Mappings,
    Sources,
    Projections,
    FixtureId,
    FixtureIdNumeric,
    UnitNumber,
    CustomIdType,
    CustomId,
    ChildList,
    Geometries,
    Focus,
    Position,
    Function,
    ChildPosition,
    Color,
    Gobo,
    ChainLength,
    InvertPan,
    InvertTilt,
    Other,
};

struct FieldName
{
    QLatin1StringView name;
    Field field;
};

// Spelling here is lower case only by habit of the table, as the lookup ignores case. A new
// element needs a row here and a case in readObject; without the row it is skipped as Other.
const FieldName kFields[] = {
    {QLatin1StringView("matrix"), Field::Matrix},
    {QLatin1StringView("classing"), Field::Classing},
    {QLatin1StringView("gdtfspec"), Field::GdtfSpec},
    {QLatin1StringView("gdtfmode"), Field::GdtfMode},
    {QLatin1StringView("castshadow"), Field::CastShadow},
    {QLatin1StringView("addresses"), Field::Addresses},
    {QLatin1StringView("alignments"), Field::Keep},
    {QLatin1StringView("customcommands"), Field::Keep},
    {QLatin1StringView("protocols"), Field::Keep},
    {QLatin1StringView("overwrites"), Field::Overwrites},
    {QLatin1StringView("connections"), Field::Connections},
    {QLatin1StringView("mappings"), Field::Mappings},
    {QLatin1StringView("sources"), Field::Sources},
    {QLatin1StringView("projections"), Field::Projections},
    {QLatin1StringView("fixtureid"), Field::FixtureId},
    {QLatin1StringView("fixtureidnumeric"), Field::FixtureIdNumeric},
    {QLatin1StringView("unitnumber"), Field::UnitNumber},
    {QLatin1StringView("customidtype"), Field::CustomIdType},
    {QLatin1StringView("customid"), Field::CustomId},
    {QLatin1StringView("childlist"), Field::ChildList},
    {QLatin1StringView("geometries"), Field::Geometries},
    {QLatin1StringView("focus"), Field::Focus},
    {QLatin1StringView("position"), Field::Position},
    {QLatin1StringView("function"), Field::Function},
    {QLatin1StringView("childposition"), Field::ChildPosition},
    {QLatin1StringView("color"), Field::Color},
    {QLatin1StringView("gobo"), Field::Gobo},
    {QLatin1StringView("chainlength"), Field::ChainLength},
    {QLatin1StringView("dmxinvertpan"), Field::InvertPan},
    {QLatin1StringView("dmxinverttilt"), Field::InvertTilt},
};

Field fieldOf(QStringView name)
{
    for (const FieldName &f : kFields)
        if (is(name, f.name))
            return f.field;
    return Field::Other;
}

// The position in this array is cast straight to MvrObject::Kind, so the order must match that
// enum.
const QLatin1StringView kKindNames[] = {
    QLatin1StringView("SceneObject"), QLatin1StringView("GroupObject"), QLatin1StringView("FocusPoint"),
    QLatin1StringView("Fixture"),     QLatin1StringView("Truss"),       QLatin1StringView("Support"),
    QLatin1StringView("VideoScreen"), QLatin1StringView("Projector"),
};

// State of one read. It holds references to the bytes, scene and warnings, which must outlive it,
// and it expects a fresh scene because the counters in the scene are added to and then reported.
class Parser
{
public:
    Parser(const QByteArray &xml, MvrScene &scene, QList<MvrReadWarning> &warnings)
        : reader(xml), bytes(xml), scene(scene), warnings(warnings)
    {
    }

    bool run(QString *error);

    QXmlStreamReader reader;
    // Kept beside the reader because run looks at the raw bytes again when no root element was
    // found.
    const QByteArray &bytes;
    MvrScene &scene;
    QList<MvrReadWarning> &warnings;
    // Lives here because the scene marks single layers but has no total for them.
    int transformDroppedLayers = 0;

private:
    // Moves the reader on to the end tag, so attributes of the element must be fetched before this
    // call. Text inside nested elements is left out.
    QString text() { return reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed(); }
    // A matrix that cannot be parsed is only counted, and the read goes on; run turns the count
    // into one warning.
    void readMatrix(MvrMatrix &m)
    {
        if (!MvrMat::parse(text(), m))
            ++scene.badMatrices;
    }
    // Missing and malformed UUIDs both come back empty.
    QString uuidAttr(const QXmlStreamAttributes &a, const char *name)
    {
        return MvrUuid::normalize(attrCI(a, QLatin1StringView(name)));
    }
    void readScene();
    void readAux();
    void readLayers();
    void readUserData();
    bool readGeometry(MvrGeometry &geometry);
    void readGeometryList(QList<MvrGeometry> &list);
    void readChildList(std::vector<MvrObject> &objects);
    void readObject(MvrObject &o);
    void readAddresses(MvrObject &o);
    QString captureCurrent();
    void dropChildren(const QString &name);
    QString xmlError() const;
    bool fail(QString *error, const QString &message)
    {
        if (error)
            *error = message;
        return false;
    }

    // One more item read; false, and the reading stopped, past the limit.
    bool spend()
    {
        // One total covers layers, symbol definitions, classes, positions, objects, geometries,
        // addresses and networks. Exactly kMaxItems are accepted, and the next one stops the read.
        // Callers must leave their loop on false, since the reader is then in its error state.
        if (++m_items <= MvrXmlReader::kMaxItems)
            return true;
        // Lets run tell this stop from broken XML and give a message without a line and column.
        m_tooLarge = true;
        reader.raiseError(QStringLiteral("too many items"));
        return false;
    }

    int m_depth = 0;
    int m_items = 0;
    bool m_tooLarge = false;
};

QString Parser::xmlError() const
{
    return QStringLiteral("The scene description is not valid XML (line %1, column %2: %3).")
        .arg(reader.lineNumber())
        .arg(reader.columnNumber())
        .arg(reader.errorString());
}

// Whether a start tag begins anywhere: tells a truncated element from a
// document without any.
bool hasStartTag(const QByteArray &xml)
{
    // Stops one byte early because the character after '<' decides: '?', '!' and '/' begin
    // declarations, comments or end tags. A lone '<' at the very end does not count.
    for (qsizetype i = 0; i + 1 < xml.size(); ++i) {
        if (xml[i] != '<')
            continue;
        const char c = xml[i + 1];
        if (c != '?' && c != '!' && c != '/')
            return true;
    }
    return false;
}

// Finds and checks the root, reads its children and then sorts out the errors. Warnings are added
// only after all checks have passed, so a failed read gives an error and no warnings, though the
// scene may already hold part of the content.
bool Parser::run(QString *error)
{
    QXmlStreamReader::TokenType token = QXmlStreamReader::NoToken;
    while (!reader.atEnd()) {
        token = reader.readNext();
        if (token == QXmlStreamReader::DTD) {
            // No entity definitions from outside data: nothing to expand.
            reader.raiseError(QStringLiteral("document type declarations are not accepted"));
            break;
        }
        if (token == QXmlStreamReader::StartElement)
            break;
    }
    // Reached with a refused DTD, with broken XML or at the end of the input. Input that merely
    // ends before any start tag, such as a bare XML declaration, is reported as empty, while one
    // cut off inside its first tag is reported as invalid.
    if (token != QXmlStreamReader::StartElement) {
        if (reader.hasError()
            && !(reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && !hasStartTag(bytes)))
            return fail(error, xmlError());
        return fail(error, QStringLiteral("The scene description is empty."));
    }
    if (!is(reader.name(), QLatin1StringView("GeneralSceneDescription")))
        return fail(error, QStringLiteral("The scene description has no GeneralSceneDescription root element."));

    // Fetched before the reader moves on, because the attributes belong to the current start tag.
    // A version number that is missing or unreadable leaves the scene's default in place.
    const QXmlStreamAttributes attrs = reader.attributes();
    bool ok = false;
    const int major = parseIntLoose(attrCI(attrs, QLatin1StringView("verMajor")), &ok);
    if (ok)
        scene.verMajor = major;
    const int minor = parseIntLoose(attrCI(attrs, QLatin1StringView("verMinor")), &ok);
    if (ok)
        scene.verMinor = minor;
    scene.provider = attrCI(attrs, QLatin1StringView("provider"));
    scene.providerVersion = attrCI(attrs, QLatin1StringView("providerVersion"));

    bool seenScene = false;
    // Scene and UserData are siblings and may come in either order.
    while (reader.readNextStartElement()) {
        if (is(reader.name(), QLatin1StringView("Scene"))) {
            seenScene = true;
            readScene();
        } else if (is(reader.name(), QLatin1StringView("UserData"))) {
            readUserData();
        } else {
            reader.skipCurrentElement();
        }
    }
    // The order of these checks matters: passing the item limit also sets the reader's error, and
    // a document broken off before its Scene should be reported as invalid XML, not as lacking the
    // element.
    if (m_tooLarge)
        return fail(error, QStringLiteral("The scene description holds more than %1 layers, objects and other "
                                          "items; it is not read.")
                               .arg(MvrXmlReader::kMaxItems));
    if (reader.hasError())
        return fail(error, xmlError());
    if (!seenScene)
        return fail(error, QStringLiteral("The scene description has no Scene element."));

    if (scene.verMajor > 1)
        warnings.append({MvrReadWarning::NewerVersion, QStringLiteral("This file uses MVR version %1.%2; VRO Quillet reads version 1.x, so some "
                                       "content may be missing.")
                            .arg(scene.verMajor)
                            .arg(scene.verMinor)});
    if (scene.badMatrices > 0)
        warnings.append({MvrReadWarning::BadMatrices, QStringLiteral("%1 position/rotation value(s) could not be read and were placed at the origin "
                                       "with no rotation.")
                            .arg(scene.badMatrices)});
    if (transformDroppedLayers > 0)
        warnings.append({MvrReadWarning::LayerTransformDropped, QStringLiteral("%1 layer(s) had a rotated or offset layer matrix; only the layer height was "
                                       "used.")
                            .arg(transformDroppedLayers)});
    return true;
}

// AUXData and Layers may come in either order, since objects name classes, positions and symbols
// by UUID and nothing is looked up while reading.
void Parser::readScene()
{
    while (reader.readNextStartElement()) {
        if (is(reader.name(), QLatin1StringView("AUXData")))
            readAux();
        else if (is(reader.name(), QLatin1StringView("Layers")))
            readLayers();
        else
            reader.skipCurrentElement();
    }
}

void Parser::readAux()
{
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        const bool item = is(name, QLatin1StringView("Symdef")) || is(name, QLatin1StringView("Class"))
                          || is(name, QLatin1StringView("Position"));
        // Counted before anything is built, so an oversized list stops at the limit.
        if (item && !spend())
            return;
        if (is(name, QLatin1StringView("Symdef"))) {
            MvrSymdef s;
            const QXmlStreamAttributes a = reader.attributes();
            s.uuid = uuidAttr(a, "uuid");
            s.name = attrCI(a, QLatin1StringView("name"));
            // Geometry is accepted both inside a ChildList or Geometries wrapper and directly
            // under the Symdef.
            while (reader.readNextStartElement()) {
                const QStringView child = reader.name();
                if (is(child, QLatin1StringView("ChildList")) || is(child, QLatin1StringView("Geometries"))) {
                    readGeometryList(s.geometries);
                } else if (is(child, QLatin1StringView("Geometry3D")) || is(child, QLatin1StringView("Symbol"))) {
                    MvrGeometry g;
                    if (readGeometry(g))
                        s.geometries.append(g);
                } else {
                    reader.skipCurrentElement();
                }
            }
            // Without a UUID nothing could refer to the definition, so it is left out. Its content
            // had to be read all the same to bring the reader to the end tag.
            if (!s.uuid.isEmpty())
                scene.symdefs.append(s);
        } else if (is(name, QLatin1StringView("Class")) || is(name, QLatin1StringView("Position"))) {
            // Settled before skipCurrentElement, because name is a view of the reader's current
            // element and must not be used once the reader has moved.
            const bool isClass = is(name, QLatin1StringView("Class"));
            const QXmlStreamAttributes a = reader.attributes();
            MvrNamed n{uuidAttr(a, "uuid"), attrCI(a, QLatin1StringView("name"))};
            reader.skipCurrentElement();
            if (!n.uuid.isEmpty())
                (isClass ? scene.classes : scene.positions).append(n);
        } else if (is(name, QLatin1StringView("MappingDefinition"))) {
            reader.skipCurrentElement();
            // Counted by name so that the loss can be reported.
            ++scene.dropped[QStringLiteral("MappingDefinition")];
        } else {
            reader.skipCurrentElement();
        }
    }
}

// Appends each Layer with its whole object tree. A layer without a valid UUID is kept with an
// empty one, unlike classes, positions and symbol definitions.
void Parser::readLayers()
{
    while (reader.readNextStartElement()) {
        if (!is(reader.name(), QLatin1StringView("Layer"))) {
            reader.skipCurrentElement();
            continue;
        }
        if (!spend())
            return;
        MvrLayer layer;
        const QXmlStreamAttributes a = reader.attributes();
        layer.uuid = uuidAttr(a, "uuid");
        layer.name = attrCI(a, QLatin1StringView("name"));
        while (reader.readNextStartElement()) {
            if (is(reader.name(), QLatin1StringView("Matrix"))) {
                MvrMatrix m;
                readMatrix(m);
                // Elements 9 to 11 are the offset, so 11 is the height. An offset of 0, 0, 4500
                // gives elevation 4500 and nothing is lost; 100, 0, 4500 gives the same elevation
                // but marks the layer as having lost part of its transform.
                layer.elevation = m.m[11];
                if (MvrMat::hasNonTranslation(m, 1e-9) || std::fabs(m.m[9]) > 1e-9 || std::fabs(m.m[10]) > 1e-9) {
                    // A second Matrix element must not count the layer twice.
                    if (!layer.transformDropped)
                        ++transformDroppedLayers;
                    layer.transformDropped = true;
                }
            } else if (is(reader.name(), QLatin1StringView("ChildList"))) {
                readChildList(layer.objects);
            } else {
                reader.skipCurrentElement();
            }
        }
        scene.layers.append(std::move(layer));
    }
}

// Keeps this program's own Data elements as XML, joined one after another, and counts every other
// child as dropped.
void Parser::readUserData()
{
    while (reader.readNextStartElement()) {
        if (is(reader.name(), QLatin1StringView("Data"))
            && attrCI(reader.attributes(), QLatin1StringView("provider")).compare(QLatin1StringView("VRO Quillet"),
                                                                                  Qt::CaseInsensitive)
                   == 0) {
            scene.userData.append(captureCurrent().toUtf8());
        } else {
            reader.skipCurrentElement();
            ++scene.dropped[QStringLiteral("UserData")];
        }
    }
}

// True only if the geometry can be used: a model needs a file name and a symbol needs the UUID of
// its definition. On false the element has still been consumed, except past the item limit, where
// the reader is in error anyway.
bool Parser::readGeometry(MvrGeometry &g)
{
    const QStringView name = reader.name();
    const QXmlStreamAttributes a = reader.attributes();
    const bool known = is(name, QLatin1StringView("Geometry3D")) || is(name, QLatin1StringView("Symbol"));
    if (known && !spend())
        return false;
    if (is(name, QLatin1StringView("Geometry3D"))) {
        g.kind = 0;
        g.fileName = attrCI(a, QLatin1StringView("fileName")).trimmed();
    } else if (is(name, QLatin1StringView("Symbol"))) {
        g.kind = 1;
        g.uuid = uuidAttr(a, "uuid");
        g.symdef = uuidAttr(a, "symdef");
    } else {
        // Unknown elements cost no item, but they must be skipped so that the caller's loop does
        // not walk into their children.
        reader.skipCurrentElement();
        return false;
    }
    while (reader.readNextStartElement()) {
        if (is(reader.name(), QLatin1StringView("Matrix")))
            readMatrix(g.matrix);
        else
            reader.skipCurrentElement();
    }
    return g.kind == 0 ? !g.fileName.isEmpty() : !g.symdef.isEmpty();
}

void Parser::readGeometryList(QList<MvrGeometry> &list)
{
    while (reader.readNextStartElement()) {
        MvrGeometry g;
        if (readGeometry(g))
            list.append(g);
    }
}

// Recurses through readObject, one level for each nested ChildList, so the depth limit is what
// bounds the call stack. A layer's own list is entered at depth 0, which allows kMaxDepth lists
// inside one another and refuses the next.
void Parser::readChildList(std::vector<MvrObject> &objects)
{
    if (m_depth >= MvrXmlReader::kMaxDepth) {
        reader.raiseError(
            QStringLiteral("objects are nested more than %1 levels deep").arg(MvrXmlReader::kMaxDepth));
        return;
    }
    ++m_depth;
    while (reader.readNextStartElement()) {
        int kind = -1;
        for (int k = 0; k < 8; ++k) {
            if (is(reader.name(), kKindNames[k])) {
                kind = k;
                break;
            }
        }
        // An element that is none of the eight kinds is skipped with all its children and not
        // counted as dropped.
        if (kind < 0) {
            reader.skipCurrentElement();
            continue;
        }
        // Leaves the loop instead of returning, so that the depth is still counted down.
        if (!spend())
            break;
        MvrObject o;
        o.kind = MvrObject::Kind(kind);
        const QXmlStreamAttributes a = reader.attributes();
        o.uuid = uuidAttr(a, "uuid");
        o.name = attrCI(a, QLatin1StringView("name"));
        o.multipatch = uuidAttr(a, "multipatch");
        // The attributes are read above because this call moves the reader to the object's end
        // tag.
        readObject(o);
        objects.push_back(std::move(o));
    }
    --m_depth;
}

// Fills the object from its child elements, in any order. Each case has to consume its element to
// the end tag. When a simple text field is repeated the last one wins, while addresses, networks,
// geometries, children and kept XML add up.
void Parser::readObject(MvrObject &o)
{
    bool ok = false;
    while (reader.readNextStartElement()) {
        switch (fieldOf(reader.name())) {
        case Field::Matrix:
            readMatrix(o.matrix);
            o.hasMatrix = true;
            break;
        case Field::Classing:
            o.classing = MvrUuid::normalize(text());
            break;
        case Field::GdtfSpec:
            o.gdtfSpec = text();
            break;
        case Field::GdtfMode:
            o.gdtfMode = text();
            break;
        case Field::CastShadow:
            o.hasCastShadow = true;
            o.castShadow = parseBool(text(), false);
            break;
        case Field::Addresses:
            readAddresses(o);
            break;
        case Field::Keep:
            // Fragments from different elements are joined in file order.
            o.extraXml.append(captureCurrent());
            break;
        case Field::Overwrites:
            // The content of this and the next four elements is not kept; only the number of their
            // children is recorded under the element's name.
            dropChildren(QStringLiteral("Overwrites"));
            break;
        case Field::Connections:
            dropChildren(QStringLiteral("Connections"));
            break;
        case Field::Mappings:
            dropChildren(QStringLiteral("Mappings"));
            break;
        case Field::Sources:
            dropChildren(QStringLiteral("Sources"));
            break;
        case Field::Projections:
            dropChildren(QStringLiteral("Projections"));
            break;
        case Field::FixtureId:
            o.fixtureId = text();
            break;
        case Field::FixtureIdNumeric:
            o.fixtureIdNumeric = parseIntLoose(text(), &ok);
            break;
        case Field::UnitNumber:
            // The parse result goes straight into the has flag, so an unreadable number counts as
            // not given and is not mistaken for a real 0.
            o.unitNumber = parseIntLoose(text(), &o.hasUnitNumber);
            break;
        case Field::CustomIdType:
            o.customIdType = parseIntLoose(text(), &o.hasCustomIdType);
            break;
        case Field::CustomId:
            o.customId = parseIntLoose(text(), &o.hasCustomId);
            break;
        case Field::ChildList:
            readChildList(o.children);
            break;
        case Field::Geometries:
            o.hasGeometries = true;
            readGeometryList(o.geometries);
            break;
        case Field::Focus:
            o.focus = MvrUuid::normalize(text());
            break;
        case Field::Position:
            o.position = MvrUuid::normalize(text());
            break;
        case Field::Function:
            o.function = text();
            break;
        case Field::ChildPosition:
            o.childPosition = text();
            break;
        case Field::Color: {
            // Must stay alive as a named string, because the parts below are views into it.
            const QString t = text();
            const QList<QStringView> parts = QStringView(t).split(QLatin1Char(','));
            if (parts.size() != 3)
                break;
            std::array<double, 3> c{};
            bool all = true;
            // The test of all in the loop condition is needed because parseDouble sets it anew
            // each time: in "0.3,x,50" the last part would otherwise turn the failure back into
            // success.
            for (int i = 0; i < 3 && all; ++i)
                c[std::size_t(i)] = parseDouble(parts[i], &all);
            // Stored only as a whole, so a bad colour leaves the object's earlier state untouched.
            if (all) {
                o.hasColor = true;
                o.colorXyY = c;
            }
            break;
        }
        case Field::Gobo:
            // Has to come before text(), which moves past the start tag that carries the
            // attribute. A missing rotation gives 0.
            o.goboRotation = parseDouble(attrCI(reader.attributes(), QLatin1StringView("rotation")), &ok);
            o.gobo = text();
            break;
        case Field::ChainLength:
            o.chainLength = parseDouble(text(), &o.hasChainLength);
            break;
        case Field::InvertPan:
            o.hasInvertPan = true;
            o.invertPan = parseBool(text(), false);
            break;
        case Field::InvertTilt:
            o.hasInvertTilt = true;
            o.invertTilt = parseBool(text(), false);
            break;
        case Field::Other:
            // Without the skip the loop would step into the unknown element and take a nested
            // Matrix or Name-like field for the object's own.
            reader.skipCurrentElement();
            break;
        }
    }
}

void Parser::readAddresses(MvrObject &o)
{
    while (reader.readNextStartElement()) {
        const bool address = is(reader.name(), QLatin1StringView("Address"));
        if ((address || is(reader.name(), QLatin1StringView("Network"))) && !spend())
            return;
        const QXmlStreamAttributes a = reader.attributes();
        if (address) {
            bool ok = false;
            MvrAddress address;
            // A missing or unreadable break gives 0.
            address.dmxBreak = parseIntLoose(attrCI(a, QLatin1StringView("break")), &ok);
            // An unreadable address becomes 0, which stands for none; the entry is still added, so
            // its break is kept.
            address.address = parseAddress(text());
            o.addresses.append(address);
        } else if (is(reader.name(), QLatin1StringView("Network"))) {
            MvrNetwork n;
            n.geometry = attrCI(a, QLatin1StringView("geometry"));
            // The interface attribute stands in when geometry is missing or empty.
            if (n.geometry.isEmpty())
                n.geometry = attrCI(a, QLatin1StringView("interface"));
            n.ipv4 = attrCI(a, QLatin1StringView("ipv4"));
            n.subnetmask = attrCI(a, QLatin1StringView("subnetmask"));
            n.ipv6 = attrCI(a, QLatin1StringView("ipv6"));
            n.hostname = attrCI(a, QLatin1StringView("hostname"));
            const QString dhcp = attrCI(a, QLatin1StringView("dhcp"));
            n.dhcp = !dhcp.isNull() && parseBool(dhcp, false);
            reader.skipCurrentElement();
            o.networks.append(n);
        } else {
            reader.skipCurrentElement();
        }
    }
    if (o.addresses.size() > 1)
        ++scene.multiBreakObjects;
}

// Copies the current element with all its content into a string. No document start is written, so
// the result has no XML declaration and can be placed inside another element. On an XML error the
// text is incomplete, but run then fails the whole read.
QString Parser::captureCurrent()
{
    QString out;
    QXmlStreamWriter w(&out);
    int depth = 0;
    // Starts on the element's start tag.
    do {
        const QXmlStreamReader::TokenType t = reader.tokenType();
        // Tracks the nesting: for an element with one child the depth runs 1, 2, 1, 0, and 0 marks
        // the element's own end tag.
        depth += t == QXmlStreamReader::StartElement ? 1 : t == QXmlStreamReader::EndElement ? -1 : 0;
        mvr_detail::copyXmlToken(reader, w);
        // Tested after the copy, so the end tag is written, and before readNext, so the reader
        // stays on that tag as the calling loops expect.
        if (depth == 0)
            break;
        reader.readNext();
    } while (!reader.atEnd() && !reader.hasError());
    return out;
}

// Counts direct children only; whatever is nested in them goes uncounted.
void Parser::dropChildren(const QString &name)
{
    int count = 0;
    while (reader.readNextStartElement()) {
        ++count;
        reader.skipCurrentElement();
    }
    // The test avoids an entry with count 0, which operator[] would create for an empty element.
    if (count > 0)
        scene.dropped[name] += count;
}

} // namespace

// Replaces whatever the scene held, which also sets its counters to zero. The warnings list is not
// cleared but added to.
bool MvrXmlReader::read(const QByteArray &xml, MvrScene &scene, QList<MvrReadWarning> &warnings, QString *error)
{
    scene = MvrScene();
    Parser parser(xml, scene, warnings);
    return parser.run(error);
}

// For callers that need only the texts: runs the other overload and drops the kind of each
// warning.
bool MvrXmlReader::read(const QByteArray &xml, MvrScene &scene, QList<QString> &warnings, QString *error)
{
    QList<MvrReadWarning> kinded;
    const bool ok = read(xml, scene, kinded, error);
    for (const MvrReadWarning &warning : std::as_const(kinded))
        warnings.append(warning.text);
    return ok;
}

} // namespace VRO
