/*
 * Serialises a scene in one forward pass over a stream writer, so nothing already written can be
 * changed and elements must be requested in their final order. write() sets a Writer on a local
 * byte array, and scene() emits the header, user data, auxiliary data and then the layers. For an
 * object, object() picks an order table by kind and hands its slots one by one to child(), which
 * decides whether a slot yields an element. child() calls object() again for nested objects, so
 * the output follows the tree depth first.
 */
#include "exchange/mvr/MvrXmlWriter.h"

#include "exchange/mvr/MvrMat.h"
#include "exchange/mvr/MvrUuid.h"
#include "exchange/mvr/MvrXmlCopy.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace VRO {

namespace {

using Kind = MvrObject::Kind;

// The child elements an object element may carry.
enum class Child {
    // A value is a slot in the order tables below, not a promise of output: child() tests kind and
    // content for each slot. A new value needs a case in child() and a place in each table whose
    // kinds may carry it.
    Matrix,
    Classing,
    GdtfSpec,
    GdtfMode,
    Focus,
    CastShadow,
    InvertPan,
    InvertTilt,
    Position,
    Function,
    ChildPosition,
    Geometries,
    FixtureId,
    FixtureIdNumeric,
    UnitNumber,
    ChainLength,
    Addresses,
    Fragment,
    CustomIdType,
    CustomId,
    Color,
    Gobo,
    Projections,
    ChildList,
};

// Fixtures, scene objects, groups and focus points take this order. The
// schema's types for trusses, supports, video screens and projectors are
// strict sequences in another order, so they get orders of their own.
constexpr Child kDefaultOrder[] = {
    Child::Matrix,       Child::Classing,  Child::GdtfSpec,      Child::GdtfMode,   Child::Focus,
    Child::CastShadow,   Child::InvertPan, Child::InvertTilt,    Child::Position,   Child::Function,
    Child::ChildPosition, Child::Geometries, Child::FixtureId,   Child::FixtureIdNumeric, Child::UnitNumber,
    Child::ChainLength,  Child::Addresses, Child::Fragment,      Child::CustomIdType, Child::CustomId,
    Child::Color,        Child::Gobo,      Child::Projections,   Child::ChildList,
};
// Here GdtfSpec comes after Function and the child list stands ahead of the ids; the default order
// has both the other way round.
constexpr Child kTrussOrder[] = {
    Child::Matrix,    Child::Classing,     Child::Position,   Child::Geometries, Child::Function,
    Child::GdtfSpec,  Child::GdtfMode,     Child::CastShadow, Child::Addresses,  Child::Fragment,
    Child::ChildPosition, Child::ChildList, Child::FixtureId, Child::FixtureIdNumeric, Child::UnitNumber,
    Child::CustomIdType, Child::CustomId,
};
constexpr Child kSupportOrder[] = {
    Child::Matrix,     Child::Classing,  Child::Position,  Child::Geometries, Child::Function,
    Child::ChainLength, Child::GdtfSpec, Child::GdtfMode,  Child::CastShadow, Child::Addresses,
    Child::Fragment,   Child::FixtureId, Child::FixtureIdNumeric, Child::UnitNumber, Child::CustomIdType,
    Child::CustomId,   Child::ChildList,
};
constexpr Child kVideoScreenOrder[] = {
    Child::Matrix,    Child::Classing,   Child::Geometries, Child::Function,  Child::GdtfSpec,
    Child::GdtfMode,  Child::CastShadow, Child::Addresses,  Child::Fragment,  Child::ChildList,
    Child::FixtureId, Child::FixtureIdNumeric, Child::UnitNumber, Child::CustomIdType, Child::CustomId,
};
constexpr Child kProjectorOrder[] = {
    Child::Matrix,    Child::Classing,   Child::Geometries, Child::Projections, Child::GdtfSpec,
    Child::GdtfMode,  Child::CastShadow, Child::Addresses,  Child::Fragment,    Child::ChildList,
    Child::FixtureId, Child::FixtureIdNumeric, Child::UnitNumber, Child::CustomIdType, Child::CustomId,
};

// Ids and the references to them both pass through here, so they still match in the output. Where
// normalize() yields nothing, the text is kept in upper case rather than dropped: if it rejects
// truss-a, object and reference alike become TRUSS-A.
QString uuidOut(const QString &text)
{
    const QString n = MvrUuid::normalize(text);
    return n.isEmpty() ? text.toUpper() : n;
}

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// Tests the raw bytes before decoding. An empty array counts as blank, while a non-breaking space
// in UTF-8 counts as content since its bytes are not in the list.
bool isBlankAscii(const QByteArray &bytes)
{
    for (const char c : bytes)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v')
            return false;
    return true;
}

// Serves one document: the constructor opens the buffer and scene() is called once. The byte array
// is borrowed, so it must outlive the Writer.
class Writer
{
public:
    explicit Writer(QByteArray *out) : m_buffer(out)
    {
        m_buffer.open(QIODevice::WriteOnly);
        m_xml.setDevice(&m_buffer);
        m_xml.setAutoFormatting(true);
        m_xml.setAutoFormattingIndent(2);
    }

    void scene(const MvrScene &scene);

private:
    void matrix(const MvrMatrix &m) { m_xml.writeTextElement(QStringLiteral("Matrix"), MvrMat::format(m)); }
    void geometry(const MvrGeometry &g);
    void named(const char *element, const MvrNamed &n);
    void object(const MvrObject &o);
    void child(const MvrObject &o, Kind kind, Child p);
    void copyFragment(const QString &text);

    // Declared ahead of m_xml so that it is destroyed after it, as the stream writer keeps a
    // pointer to this device.
    QBuffer m_buffer;
    QXmlStreamWriter m_xml;
};

void Writer::scene(const MvrScene &scene)
{
    m_xml.writeStartDocument(QStringLiteral("1.0"));
    m_xml.writeStartElement(QStringLiteral("GeneralSceneDescription"));
    m_xml.writeAttribute(QStringLiteral("verMajor"), QStringLiteral("1"));
    m_xml.writeAttribute(QStringLiteral("verMinor"), QStringLiteral("6"));
    m_xml.writeAttribute(QStringLiteral("provider"),
                         scene.provider.isEmpty() ? QStringLiteral("VRO Quillet") : scene.provider);
    m_xml.writeAttribute(QStringLiteral("providerVersion"), scene.providerVersion);

    // Blank user data leaves out the whole element. Data that copyFragment() rejects still leaves
    // an empty UserData element, because the start tag is written before the check runs.
    if (!isBlankAscii(scene.userData)) {
        m_xml.writeStartElement(QStringLiteral("UserData"));
        copyFragment(QString::fromUtf8(scene.userData));
        m_xml.writeEndElement();
    }

    m_xml.writeStartElement(QStringLiteral("Scene"));
    if (!scene.classes.isEmpty() || !scene.positions.isEmpty() || !scene.symdefs.isEmpty()) {
        // Classes, symbol definitions, positions: the schema's sequence.
        m_xml.writeStartElement(QStringLiteral("AUXData"));
        for (const MvrNamed &c : scene.classes)
            named("Class", c);
        for (const MvrSymdef &s : scene.symdefs) {
            m_xml.writeStartElement(QStringLiteral("Symdef"));
            m_xml.writeAttribute(QStringLiteral("uuid"), uuidOut(s.uuid));
            m_xml.writeAttribute(QStringLiteral("name"), s.name);
            m_xml.writeStartElement(QStringLiteral("ChildList"));
            for (const MvrGeometry &g : s.geometries)
                geometry(g);
            m_xml.writeEndElement();
            m_xml.writeEndElement();
        }
        for (const MvrNamed &p : scene.positions)
            named("Position", p);
        m_xml.writeEndElement();
    }

    m_xml.writeStartElement(QStringLiteral("Layers"));
    for (const MvrLayer &layer : scene.layers) {
        m_xml.writeStartElement(QStringLiteral("Layer"));
        m_xml.writeAttribute(QStringLiteral("uuid"), uuidOut(layer.uuid));
        m_xml.writeAttribute(QStringLiteral("name"), layer.name);
        // Only the elevation goes into the layer's matrix: the rotation part is identity and x and
        // y are zero. An elevation of 2500 gives {1,0,0}{0,1,0}{0,0,1}{0,0,2500}.
        m_xml.writeTextElement(QStringLiteral("Matrix"), QStringLiteral("{1,0,0}{0,1,0}{0,0,1}{0,0,")
                                                             + MvrMat::formatNumber(layer.elevation)
                                                             + QLatin1Char('}'));
        // Unlike an object's child list, a layer's is written even when it is empty.
        m_xml.writeStartElement(QStringLiteral("ChildList"));
        for (const MvrObject &o : layer.objects)
            object(o);
        m_xml.writeEndElement();
        m_xml.writeEndElement();
    }
    m_xml.writeEndElement(); // Layers
    m_xml.writeEndElement(); // Scene
    m_xml.writeEndElement(); // GeneralSceneDescription
    m_xml.writeEndDocument();
}

void Writer::named(const char *element, const MvrNamed &n)
{
    m_xml.writeEmptyElement(QString::fromLatin1(element));
    m_xml.writeAttribute(QStringLiteral("uuid"), uuidOut(n.uuid));
    m_xml.writeAttribute(QStringLiteral("name"), n.name);
}

void Writer::geometry(const MvrGeometry &g)
{
    // A matrix within 1e-9 of identity is left out, and then the element has no content. This must
    // be settled before the attributes, since it chooses between an open element and an empty one.
    // Only the open form gets a writeEndElement() below; after the empty form that call would
    // close the parent.
    const bool withMatrix = !MvrMat::isIdentity(g.matrix, 1e-9);
    const QString name = g.kind == 1 ? QStringLiteral("Symbol") : QStringLiteral("Geometry3D");
    if (withMatrix)
        m_xml.writeStartElement(name);
    else
        m_xml.writeEmptyElement(name);
    if (g.kind == 1) {
        m_xml.writeAttribute(QStringLiteral("uuid"), uuidOut(g.uuid));
        m_xml.writeAttribute(QStringLiteral("symdef"), uuidOut(g.symdef));
    } else {
        m_xml.writeAttribute(QStringLiteral("fileName"), g.fileName);
    }
    if (withMatrix) {
        matrix(g.matrix);
        m_xml.writeEndElement();
    }
}

void Writer::object(const MvrObject &o)
{
    const int k = int(o.kind);
    // A kind outside 0 to 7, for example 9, is written as a scene object. The replaced value goes
    // to child() as an argument, which must be used there instead of o.kind.
    const Kind kind = k >= 0 && k < 8 ? o.kind : Kind::SceneObject;
    const bool groupOrFocus = kind == Kind::GroupObject || kind == Kind::FocusPoint;

    m_xml.writeStartElement(mvrKindElementName(kind));
    m_xml.writeAttribute(QStringLiteral("uuid"), uuidOut(o.uuid));
    m_xml.writeAttribute(QStringLiteral("name"), o.name);
    if (!groupOrFocus && !o.multipatch.isEmpty())
        m_xml.writeAttribute(QStringLiteral("multipatch"), uuidOut(o.multipatch));

    auto run = [&](const auto &order) {
        for (const Child p : order)
            child(o, kind, p);
    };
    switch (kind) {
    case Kind::Truss:
        run(kTrussOrder);
        break;
    case Kind::Support:
        run(kSupportOrder);
        break;
    case Kind::VideoScreen:
        run(kVideoScreenOrder);
        break;
    case Kind::Projector:
        run(kProjectorOrder);
        break;
    default:
        run(kDefaultOrder);
        break;
    }
    m_xml.writeEndElement();
}

void Writer::child(const MvrObject &o, Kind kind, Child p)
{
    const bool groupOrFocus = kind == Kind::GroupObject || kind == Kind::FocusPoint;
    const bool fixture = kind == Kind::Fixture;
    // An object with a multipatch reference writes none of its own fixture or custom ids. The unit
    // number is not tied to this flag, so it can still appear.
    const bool ownIds = !groupOrFocus && o.multipatch.isEmpty();
    auto text = [this](const char *name, const QString &value) {
        // An element without content is closed in the short form, as the
        // stream writer does for elements, but not for empty text.
        if (value.isEmpty())
            m_xml.writeEmptyElement(QString::fromLatin1(name));
        else
            m_xml.writeTextElement(QString::fromLatin1(name), value);
    };

    switch (p) {
    case Child::Matrix:
        matrix(o.matrix);
        break;
    case Child::Classing:
        if (!o.classing.isEmpty())
            text("Classing", uuidOut(o.classing));
        break;
    case Child::GdtfSpec:
        if (!groupOrFocus && !o.gdtfSpec.isEmpty())
            text("GDTFSpec", o.gdtfSpec);
        break;
    case Child::GdtfMode:
        // A spec brings a mode element even when the mode is empty: spec a.gdtf without a mode
        // gives an empty GDTFMode. A mode without a spec is kept too.
        if (!groupOrFocus && (!o.gdtfSpec.isEmpty() || !o.gdtfMode.isEmpty()))
            text("GDTFMode", o.gdtfMode);
        break;
    case Child::Focus:
        if (fixture && !o.focus.isEmpty())
            text("Focus", uuidOut(o.focus));
        break;
    case Child::CastShadow:
        // The has flag separates a value of false from no value at all: false is written out, an
        // unset field is not. The two DMX invert flags work the same way.
        if (!groupOrFocus && o.hasCastShadow)
            text("CastShadow", boolText(o.castShadow));
        break;
    case Child::InvertPan:
        if (fixture && o.hasInvertPan)
            text("DMXInvertPan", boolText(o.invertPan));
        break;
    case Child::InvertTilt:
        if (fixture && o.hasInvertTilt)
            text("DMXInvertTilt", boolText(o.invertTilt));
        break;
    case Child::Position:
        if ((fixture || kind == Kind::Truss || kind == Kind::Support) && !o.position.isEmpty())
            text("Position", uuidOut(o.position));
        break;
    case Child::Function:
        if ((fixture || kind == Kind::Truss || kind == Kind::Support || kind == Kind::VideoScreen)
            && !o.function.isEmpty())
            text("Function", o.function);
        break;
    case Child::ChildPosition:
        if ((fixture || kind == Kind::Truss) && !o.childPosition.isEmpty())
            text("ChildPosition", o.childPosition);
        break;
    case Child::Geometries:
        // Fixtures and groups never get this element. The other kinds, focus points included, get
        // it even when they have no geometries.
        if (!fixture && kind != Kind::GroupObject) {
            if (o.geometries.isEmpty()) {
                m_xml.writeEmptyElement(QStringLiteral("Geometries"));
            } else {
                m_xml.writeStartElement(QStringLiteral("Geometries"));
                for (const MvrGeometry &g : o.geometries)
                    geometry(g);
                m_xml.writeEndElement();
            }
        }
        break;
    case Child::FixtureId:
        if (ownIds)
            text("FixtureID", o.fixtureId);
        break;
    case Child::FixtureIdNumeric:
        if (ownIds)
            text("FixtureIDNumeric", QString::number(o.fixtureIdNumeric));
        break;
    case Child::UnitNumber:
        // A fixture gets a unit number in any case, with 0 for an unset one. Other kinds write it
        // only if set, groups and focus points not at all.
        if (fixture)
            text("UnitNumber", QString::number(o.hasUnitNumber ? o.unitNumber : 0));
        else if (!groupOrFocus && o.hasUnitNumber)
            text("UnitNumber", QString::number(o.unitNumber));
        break;
    case Child::ChainLength:
        if (kind == Kind::Support)
            text("ChainLength", MvrMat::formatNumber(o.hasChainLength ? o.chainLength : 0.0));
        break;
    case Child::Addresses: {
        if (groupOrFocus)
            break;
        // Looks ahead so that no empty Addresses element is opened. Addresses of 0 or less do not
        // count: a single address 0 without networks writes nothing at all.
        bool any = !o.networks.isEmpty();
        for (const MvrAddress &a : o.addresses)
            any = any || a.address > 0;
        if (!any)
            break;
        m_xml.writeStartElement(QStringLiteral("Addresses"));
        for (const MvrAddress &a : o.addresses) {
            // Skipped entries do not renumber the rest, as the break is stored per entry: address
            // 0 on break 0 and address 12 on break 1 give one element with break 1 and text 12.
            if (a.address <= 0)
                continue;
            m_xml.writeStartElement(QStringLiteral("Address"));
            m_xml.writeAttribute(QStringLiteral("break"), QString::number(a.dmxBreak));
            m_xml.writeCharacters(QString::number(a.address));
            m_xml.writeEndElement();
        }
        // The last Network tag is still open on return, and the writeEndElement() below ends it
        // before closing Addresses.
        MvrXmlWriter::writeNetworks(m_xml, o.networks);
        m_xml.writeEndElement();
        break;
    }
    case Child::Fragment:
        if (!groupOrFocus)
            copyFragment(o.extraXml);
        break;
    case Child::CustomIdType:
        if (ownIds && o.hasCustomIdType)
            text("CustomIdType", QString::number(o.customIdType));
        break;
    case Child::CustomId:
        if (ownIds && o.hasCustomId)
            text("CustomId", QString::number(o.customId));
        break;
    case Child::Color:
        if (fixture && o.hasColor)
            text("Color", MvrMat::formatNumber(o.colorXyY[0]) + QLatin1Char(',') + MvrMat::formatNumber(o.colorXyY[1])
                              + QLatin1Char(',') + MvrMat::formatNumber(o.colorXyY[2]));
        break;
    case Child::Gobo:
        // Built by hand because text() cannot add attributes. A rotation without a gobo name is
        // not written, and a rotation of 0 leaves the attribute out.
        if (fixture && !o.gobo.isEmpty()) {
            m_xml.writeStartElement(QStringLiteral("Gobo"));
            if (o.goboRotation != 0.0)
                m_xml.writeAttribute(QStringLiteral("rotation"), MvrMat::formatNumber(o.goboRotation));
            m_xml.writeCharacters(o.gobo);
            m_xml.writeEndElement();
        }
        break;
    case Child::Projections:
        if (kind == Kind::Projector)
            m_xml.writeEmptyElement(QStringLiteral("Projections"));
        break;
    case Child::ChildList:
        if (kind != Kind::FocusPoint && !o.children.empty()) {
            m_xml.writeStartElement(QStringLiteral("ChildList"));
            for (const MvrObject &c : o.children)
                object(c);
            m_xml.writeEndElement();
        }
        break;
    }
}

// Copies kept XML token by token into the output. The fragment may have several top-level
// elements, but a document has only one root, so a wrapper goes around it first. Two passes are
// needed: the first reads to the end without writing, because the stream writer could not take
// back a half-copied fragment whose error shows up late.
void Writer::copyFragment(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    const QString wrapped = QStringLiteral("<vrofrag>") + text + QStringLiteral("</vrofrag>");
    {
        // A fragment that is not well-formed must not reach the file at all.
        // Nor may one bring its own entity definitions.
        QXmlStreamReader check(wrapped);
        while (!check.atEnd())
            if (check.readNext() == QXmlStreamReader::DTD)
                return;
        if (check.hasError())
            return;
    }
    QXmlStreamReader r(wrapped);
    // Depth 1 is the wrapper. For an element A with text x, the wrapper's start takes depth to 1
    // and is skipped, A starts at 2 and is copied, x is copied at 2, A ends at 1 and is copied,
    // and the wrapper's end reaches 0 and is skipped.
    int depth = 0;
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType t = r.readNext();
        // The wrapper itself and text between the fragment's top-level
        // elements stay out.
        if (t == QXmlStreamReader::StartElement && ++depth == 1)
            continue;
        if (t == QXmlStreamReader::EndElement && --depth == 0)
            continue;
        if (t == QXmlStreamReader::Characters && depth <= 1)
            continue;
        mvr_detail::copyXmlToken(r, m_xml);
    }
}

} // namespace

QByteArray MvrXmlWriter::write(const MvrScene &scene)
{
    QByteArray out;
    {
        // The inner scope destroys the Writer, and with it the buffer that points at out, before
        // out is returned.
        Writer w(&out);
        w.scene(scene);
    }
    return out;
}

void MvrXmlWriter::writeNetworks(QXmlStreamWriter &xml, const QList<MvrNetwork> &networks)
{
    for (const MvrNetwork &n : networks) {
        xml.writeEmptyElement(QStringLiteral("Network"));
        // geometry is written even when empty, the other attributes only with a value. dhcp
        // appears only as true, so false shows as a missing attribute.
        xml.writeAttribute(QStringLiteral("geometry"), n.geometry);
        if (!n.ipv4.isEmpty())
            xml.writeAttribute(QStringLiteral("ipv4"), n.ipv4);
        if (!n.subnetmask.isEmpty())
            xml.writeAttribute(QStringLiteral("subnetmask"), n.subnetmask);
        if (!n.ipv6.isEmpty())
            xml.writeAttribute(QStringLiteral("ipv6"), n.ipv6);
        if (n.dhcp)
            xml.writeAttribute(QStringLiteral("dhcp"), QStringLiteral("true"));
        if (!n.hostname.isEmpty())
            xml.writeAttribute(QStringLiteral("hostname"), n.hostname);
    }
}

} // namespace VRO
