/*
 * Implements the concrete attribute kinds: how each value is stored as a QVariant, read back from
 * one or straight from CBOR, copied and changed. A setter returns early when nothing changes, and
 * otherwise makes the change between aboutToSetValue() and hasSetValue(). The CBOR readers take
 * the common item forms themselves and hand the rest to the general QVariant route, which must
 * give the same value. Links are loaded as ids and resolved to pointers later, and the document's
 * dependency graph counts one reference for each registered link, so code that drops a resolved
 * pointer also has to settle its reference.
 */
#include "scene/data/document/AttributeKinds.h"

#include "scene/data/document/AttributeCbor.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"

#include <QCborStreamReader>
#include <QDateTime>
#include <QVariantList>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace VRO {

namespace {

// A stored number that no int can hold (too large, NaN, infinite) reads as
// 0 instead of an undefined conversion.
int storedInt(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // Rounds to the nearest whole number, halves away from zero: 2.6 gives 3 and -2.5 gives
        // -3. The range is tested after rounding, so 2147483647.4 still fits while 2147483647.5
        // gives 0.
        const double number = std::round(value.toDouble());
        if (!std::isfinite(number) || number < double(std::numeric_limits<int>::min())
            || number > double(std::numeric_limits<int>::max()))
            return 0;
        return int(number);
    }
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        // An unsigned value beyond the qint64 range can come out of toLongLong() as a negative
        // one, 2^64 - 1 as -1, and pass the first two tests; the unsigned comparison catches it.
        if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()
            || (value.typeId() == QMetaType::ULongLong && value.toULongLong() > quint64(std::numeric_limits<int>::max())))
            return 0;
        return int(number);
    }
    default:
        return value.toInt();
    }
}


// Qt 6 reads a text as a list of its characters; a text is no list here.
QVariantList asList(const QVariant &value)
{
    const int type = value.metaType().id();
    if (type == QMetaType::QString || type == QMetaType::QByteArray)
        return {};
    return value.toList();
}

QVariantList vectorToList(const glm::dvec3 &v)
{
    return QVariantList{v.x, v.y, v.z};
}

// Exact comparison without a tolerance. NaN equals nothing, itself included, so a list that holds
// one counts as changed whenever it is set.
bool sameVectors(const std::vector<glm::dvec3> &a, const std::vector<glm::dvec3> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i].x == b[i].x && a[i].y == b[i].y && a[i].z == b[i].z))
            return false;
    return true;
}

bool sameVector(const glm::dvec3 &a, const glm::dvec3 &b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Compares components, not rotations: q and -q turn a body alike but count as different here.
bool sameQuat(const glm::dquat &a, const glm::dquat &b)
{
    return a.w == b.w && a.x == b.x && a.y == b.y && a.z == b.z;
}

bool sameDoubles(const std::vector<double> &a, const std::vector<double> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

// The document whose graph a link may change: only for a document object
// that is in a document.
Document *graphDocument(const Attribute &attribute, DocumentObject *&owner)
{
    owner = attribute.owningObject();
    // The owner is filled in even when the result is null, so callers use it only after testing
    // the document.
    return owner ? owner->document() : nullptr;
}

quint32 nowSeconds()
{
    return quint32(QDateTime::currentSecsSinceEpoch());
}


// Stored values are read straight from their CBOR items below. Each typed
// read takes the plain forms the writer makes and leaves every other item to
// readCborVariant() and the kind's QVariant conversion, so both give alike.

// A number item as storedInt() takes its decoded value; false, with the
// reader untouched, for other items.
bool cborInt(QCborStreamReader &reader, int &out)
{
    switch (reader.type()) {
    case QCborStreamReader::UnsignedInteger:
        // Larger values do not fit the qint64 that storedInt() is given here, so they are left for
        // the general route.
        if (reader.toUnsignedInteger() > quint64(std::numeric_limits<qint64>::max()))
            return false;
        out = storedInt(QVariant(qint64(reader.toUnsignedInteger())));
        return true;
    case QCborStreamReader::NegativeInteger: {
        // Holds the magnitude; 0 stands for 2^64.
        const quint64 magnitude = quint64(reader.toNegativeInteger());
        // Admits 2^31, the magnitude of the lowest int; anything larger goes the general way.
        if (magnitude == 0 || magnitude > quint64(1) << 31)
            return false;
        // Negated as qint64, since 2^31 itself does not fit an int: a magnitude of 5 gives -5, and
        // 2^31 gives the lowest int.
        out = int(-qint64(magnitude));
        return true;
    }
    case QCborStreamReader::Double:
    case QCborStreamReader::Float:
    case QCborStreamReader::Float16: {
        double number = 0.0;
        cborNumber(reader, number);
        // Passing through storedInt() keeps this equal to fromVariant(): 2.6 gives 3 and 1e12
        // gives 0.
        out = storedInt(QVariant(number));
        return true;
    }
    default:
        return false;
    }
}

// A text item naming an id, parsed as UniqueId::fromString() parses it,
// without making a QString; false, with the reader untouched, for other
// items. Ids are short ASCII: any other text turns `ok` false, like damage,
// so the row is read the general way.
bool cborId(QCborStreamReader &reader, UniqueId &out, bool &ok)
{
    if (!reader.isString())
        return false;
    // A UUID text with braces and hyphens takes 38 characters, so a normal id fits with room to
    // spare.
    constexpr qsizetype kMaxId = 64;
    char text[kMaxId];
    qsizetype size = 0;
    // A CBOR text may come in several chunks, so they are gathered until EndOfString. Reading that
    // far also moves the reader past the item, which is why callers do not call next() as they do
    // after cborInt().
    for (;;) {
        const qsizetype chunk = reader.currentStringChunkSize();
        // Tested before the read, so that the chunks together cannot outgrow the buffer. Returning
        // true with ok false means the item was taken but is no use.
        if (chunk < 0 || size + chunk > kMaxId) {
            ok = false;
            return true;
        }
        const auto result = reader.readStringChunk(text + size, kMaxId - size);
        if (result.status == QCborStreamReader::EndOfString)
            break;
        if (result.status != QCborStreamReader::Ok) {
            ok = false;
            return true;
        }
        size += result.data;
    }
    // Latin-1 and UTF-8 agree only for ASCII, and the bytes are viewed as Latin-1 below.
    if (!std::all_of(text, text + size, [](char c) { return uchar(c) < 0x80; })) {
        ok = false;
        return true;
    }
    out = UniqueId(QUuid::fromString(QLatin1StringView(text, size)));
    return true;
}

// Reads the array item under the reader at `depth`: `element(reader, ok)`
// takes the items it knows and returns false for the rest, which
// `general(value)` takes decoded. False on damage.
template <typename Element, typename General>
bool readCborArray(QCborStreamReader &reader, int depth, Element element, General general)
{
    if (!reader.enterContainer())
        return false;
    while (reader.lastError() == QCborError::NoError && reader.hasNext()) {
        bool ok = true;
        // An element callback that returns true must have moved the reader past the item or
        // cleared ok. One that returns false must have left the reader alone, because
        // readCborVariant() starts on the same item.
        if (!element(reader, ok)) {
            const QVariant value = readCborVariant(reader, ok, depth + 1);
            if (ok)
                general(value);
        }
        // Leaves without leaveContainer(), so after damage the reader still stands inside the
        // array and the caller has to give up on it.
        if (!ok)
            return false;
    }
    return reader.lastError() == QCborError::NoError && reader.leaveContainer();
}

// Room for the array under the reader, as far as its stated length can be
// believed: the rest grows as read.
template <typename T>
void reserveForArray(const QCborStreamReader &reader, std::vector<T> &values)
{
    // Caps the reservation at 65536 items. A header that claims 2^40 points thus reserves 65536 of
    // them, 1.5 MiB at 24 bytes each, before a single one is read.
    constexpr quint64 kMostReserved = quint64(1) << 16;
    if (reader.isArray() && reader.isLengthKnown())
        values.reserve(size_t(std::min<quint64>(reader.length(), kMostReserved)));
}

// Values read are held to the end of the document: without the growth's
// slack, which a vector read item by item keeps.
template <typename T>
bool fitRead(bool ok, std::vector<T> &values)
{
    if (values.capacity() > values.size())
        values.shrink_to_fit();
    // Passes the result of the read through. The read is an argument of this call, so it has
    // finished by the time the body looks at the vector.
    return ok;
}

// An array item of numbers into `values`: `read` takes the number items it
// knows, `convert` the others decoded. False on damage.
template <typename T, typename Read, typename Convert>
bool readCborNumbers(QCborStreamReader &reader, std::vector<T> &values, Read read, Convert convert)
{
    // Cleared before reading, so after damage the vector holds the items read up to that point and
    // none of the old ones.
    values.clear();
    reserveForArray(reader, values);
    return fitRead(readCborArray(
        reader, 0,
        [&](QCborStreamReader &r, bool &ok) {
            T number{};
            if (!read(r, number))
                return false;
            values.push_back(number);
            // cborInt() and cborNumber() leave the reader on the item, so it is moved on here; a
            // failure to do so ends the array as damage.
            ok = r.next();
            return true;
        },
        [&](const QVariant &value) { values.push_back(convert(value)); }), values);
}

// An array item of texts, each handed to `take` as QVariant::toString()
// gives it decoded. False on damage.
template <typename Take>
bool readCborTexts(QCborStreamReader &reader, Take take)
{
    return readCborArray(
        reader, 0,
        [&](QCborStreamReader &r, bool &ok) {
            QString text;
            // No next() after a text: cborText() has moved the reader on by itself.
            if (!cborText(r, text, ok))
                return false;
            take(std::move(text));
            return true;
        },
        [&](const QVariant &value) { take(value.toString()); });
}

// Up to the first three numbers of an array item, as asList() and
// toDouble() take it decoded; `count` is its length.
bool readCborTriple(QCborStreamReader &reader, int depth, glm::dvec3 &out, qsizetype &count)
{
    count = 0;
    return readCborArray(
        reader, depth,
        [&](QCborStreamReader &r, bool &ok) {
            double number = 0.0;
            if (!cborNumber(r, number))
                return false;
            // Items past the third are counted but not kept, so [1, 2, 3, 4] gives (1, 2, 3) with
            // a count of 4. For [1, 2] the count is 2, which tells the caller that the vector is
            // incomplete.
            if (count < 3)
                out[int(count)] = number;
            ++count;
            ok = r.next();
            return true;
        },
        [&](const QVariant &value) {
            if (count < 3)
                out[int(count)] = value.toDouble();
            ++count;
        });
}

} // namespace

// The type name is the class name turned into text, so renaming a class also changes what
// typeName() returns.
#define VRO_ATTRIBUTE_BASICS(Kind)                                 \
    QString Kind::typeName() const { return QStringLiteral(#Kind); }

// --- scalars

VRO_ATTRIBUTE_BASICS(AttributeInt)
QVariant AttributeInt::toVariant() const { return QVariant(m_value); }
// The fromVariant() methods here assign without aboutToSetValue() and hasSetValue(); loading a
// value is not treated as an edit.
void AttributeInt::fromVariant(const QVariant &value) { m_value = storedInt(value); }
bool AttributeInt::readCbor(QCborStreamReader &reader)
{
    // When cborInt() refuses an item the reader has not moved, so the base class can read the same
    // item from its start.
    if (!cborInt(reader, m_value))
        return Attribute::readCbor(reader);
    return reader.next();
}
// The caller owns the new object. Only the value is carried over by this method.
Attribute *AttributeInt::clone() const
{
    auto *copy = new AttributeInt;
    copy->m_value = m_value;
    return copy;
}
void AttributeInt::setValue(int value)
{
    // The test comes first so that setting an equal value triggers neither call. After it the
    // order matters: aboutToSetValue() runs while the old value is still in place, hasSetValue()
    // once the new one is.
    if (value == m_value)
        return;
    aboutToSetValue();
    m_value = value;
    hasSetValue();
}

VRO_ATTRIBUTE_BASICS(AttributeFloat)
QVariant AttributeFloat::toVariant() const { return QVariant(m_value); }
void AttributeFloat::fromVariant(const QVariant &value) { m_value = value.toDouble(); }
bool AttributeFloat::readCbor(QCborStreamReader &reader)
{
    if (!cborNumber(reader, m_value))
        return Attribute::readCbor(reader);
    return reader.next();
}
Attribute *AttributeFloat::clone() const
{
    auto *copy = new AttributeFloat;
    copy->m_value = m_value;
    return copy;
}
void AttributeFloat::setValue(double value)
{
    // By the rules of floating point, NaN over NaN counts as a change, while -0.0 over 0.0 does
    // not.
    if (value == m_value)
        return;
    aboutToSetValue();
    m_value = value;
    hasSetValue();
}

VRO_ATTRIBUTE_BASICS(AttributeBool)
QVariant AttributeBool::toVariant() const { return QVariant(m_value); }
void AttributeBool::fromVariant(const QVariant &value) { m_value = value.toBool(); }
bool AttributeBool::readCbor(QCborStreamReader &reader)
{
    if (!reader.isBool())
        return Attribute::readCbor(reader);
    m_value = reader.toBool();
    return reader.next();
}
Attribute *AttributeBool::clone() const
{
    auto *copy = new AttributeBool;
    copy->m_value = m_value;
    return copy;
}
void AttributeBool::setValue(bool value)
{
    if (value == m_value)
        return;
    aboutToSetValue();
    m_value = value;
    hasSetValue();
}

VRO_ATTRIBUTE_BASICS(AttributeString)
QVariant AttributeString::toVariant() const { return QVariant(m_value); }
void AttributeString::fromVariant(const QVariant &value) { m_value = value.toString(); }
namespace {

// The texts this thread read last, by hash: the rows of a rig repeat the same
// short texts (a model's asset id, its format) in every fixture, and each
// read alike shares one string instead of holding its own copy.
void shareReadText(QString &text)
{
    constexpr qsizetype kLongest = 64;
    constexpr size_t kKept = 256; // a power of two
    if (text.isEmpty() || text.size() > kLongest)
        return;
    // One table per thread, so no lock is needed. Its strings stay until they are replaced or the
    // thread ends.
    thread_local std::array<QString, kKept> kept;
    // The mask keeps the low 8 bits of the hash: 1000 & 255 gives slot 232. This works only while
    // kKept is a power of two.
    QString &slot = kept[qHash(text) & (kKept - 1)];
    // Assigning the kept QString makes both share one buffer. Two texts that fall in the same slot
    // replace each other, which costs some sharing but never gives a wrong text.
    if (slot == text)
        text = slot;
    else
        slot = text;
}

} // namespace

bool AttributeString::readCbor(QCborStreamReader &reader)
{
    bool ok = true;
    if (!cborText(reader, m_value, ok))
        return Attribute::readCbor(reader);
    // A text cut short by damage is not put in the table.
    if (ok)
        shareReadText(m_value);
    return ok;
}
Attribute *AttributeString::clone() const
{
    auto *copy = new AttributeString;
    copy->m_value = m_value;
    return copy;
}
void AttributeString::setValue(const QString &value)
{
    // A null and an empty QString compare equal, so replacing one with the other is no change.
    if (value.size() == m_value.size() && value == m_value)
        return;
    aboutToSetValue();
    m_value = value;
    hasSetValue();
}

// --- lists

VRO_ATTRIBUTE_BASICS(AttributeFloatList)
QVariant AttributeFloatList::toVariant() const
{
    QVariantList list;
    list.reserve(qsizetype(m_value.size()));
    for (double v : m_value)
        list.append(v);
    return list;
}
void AttributeFloatList::fromVariant(const QVariant &value)
{
    // A value that is no list comes back empty and clears the numbers, unlike
    // AttributeVector::fromVariant(), which keeps its old value.
    const QVariantList list = asList(value);
    m_value.clear();
    m_value.reserve(size_t(list.size()));
    for (const QVariant &v : list)
        m_value.push_back(v.toDouble());
}
bool AttributeFloatList::readCbor(QCborStreamReader &reader)
{
    if (!reader.isArray())
        return Attribute::readCbor(reader);
    return readCborNumbers(reader, m_value, cborNumber, [](const QVariant &value) { return value.toDouble(); });
}
Attribute *AttributeFloatList::clone() const
{
    auto *copy = new AttributeFloatList;
    copy->m_value = m_value;
    return copy;
}
void AttributeFloatList::setValue(const std::vector<double> &value)
{
    if (sameDoubles(value, m_value))
        return;
    aboutToSetValue();
    m_value = value;
    hasSetValue();
}

VRO_ATTRIBUTE_BASICS(AttributeIntList)
QVariant AttributeIntList::toVariant() const
{
    QVariantList list;
    list.reserve(qsizetype(m_value.size()));
    for (int v : m_value)
        list.append(v);
    return list;
}
void AttributeIntList::fromVariant(const QVariant &value)
{
    const QVariantList list = asList(value);
    m_value.clear();
    m_value.reserve(size_t(list.size()));
    // An element that does not fit becomes 0 and is not dropped, so the others keep their places:
    // [1.6, 1e12, 3] gives [2, 0, 3].
    for (const QVariant &v : list)
        m_value.push_back(storedInt(v));
}
bool AttributeIntList::readCbor(QCborStreamReader &reader)
{
    if (!reader.isArray())
        return Attribute::readCbor(reader);
    // storedInt() converts the items cborInt() refuses, the same function fromVariant() uses, so
    // both routes agree element by element.
    return readCborNumbers(reader, m_value, cborInt, storedInt);
}
Attribute *AttributeIntList::clone() const
{
    auto *copy = new AttributeIntList;
    copy->m_value = m_value;
    return copy;
}
void AttributeIntList::setValue(const std::vector<int> &value)
{
    if (value == m_value)
        return;
    aboutToSetValue();
    m_value = value;
    hasSetValue();
}

VRO_ATTRIBUTE_BASICS(AttributeStringList)
QVariant AttributeStringList::toVariant() const
{
    QVariantList list;
    list.reserve(qsizetype(m_value.size()));
    for (const QString &v : m_value)
        list.append(v);
    return list;
}
void AttributeStringList::fromVariant(const QVariant &value)
{
    const QVariantList list = asList(value);
    m_value.clear();
    m_value.reserve(size_t(list.size()));
    for (const QVariant &v : list)
        m_value.push_back(v.toString());
}
bool AttributeStringList::readCbor(QCborStreamReader &reader)
{
    if (!reader.isArray())
        return Attribute::readCbor(reader);
    m_value.clear();
    return readCborTexts(reader, [this](QString text) { m_value.push_back(std::move(text)); });
}
Attribute *AttributeStringList::clone() const
{
    auto *copy = new AttributeStringList;
    copy->m_value = m_value;
    return copy;
}
void AttributeStringList::setValue(const std::vector<QString> &value)
{
    if (value == m_value)
        return;
    aboutToSetValue();
    m_value = value;
    hasSetValue();
}

// --- vectors

VRO_ATTRIBUTE_BASICS(AttributeVector)
QVariant AttributeVector::toVariant() const { return vectorToList(m_value); }
void AttributeVector::fromVariant(const QVariant &value)
{
    const QVariantList list = asList(value);
    // Too short a list leaves the old vector in place; entries past the third are ignored.
    if (list.size() < 3)
        return;
    m_value = glm::dvec3(list.at(0).toDouble(), list.at(1).toDouble(), list.at(2).toDouble());
}
bool AttributeVector::readCbor(QCborStreamReader &reader)
{
    if (!reader.isArray())
        return Attribute::readCbor(reader);
    // Read into a local first, so that damage halfway through cannot leave a mix of old and new
    // coordinates in m_value.
    glm::dvec3 value(0.0);
    qsizetype count = 0;
    if (!readCborTriple(reader, 0, value, count))
        return false;
    if (count >= 3)
        m_value = value;
    return true;
}
Attribute *AttributeVector::clone() const
{
    auto *copy = new AttributeVector;
    copy->m_value = m_value;
    return copy;
}
void AttributeVector::setValue(const glm::dvec3 &value)
{
    if (sameVector(value, m_value))
        return;
    aboutToSetValue();
    m_value = value;
    hasSetValue();
}

VRO_ATTRIBUTE_BASICS(AttributeVectorList)
QVariant AttributeVectorList::toVariant() const
{
    const std::vector<glm::dvec3> &points = value();
    QVariantList list;
    list.reserve(qsizetype(points.size()));
    for (const glm::dvec3 &v : points)
        list.append(QVariant(vectorToList(v)));
    return list;
}
void AttributeVectorList::fromVariant(const QVariant &value)
{
    const QVariantList list = asList(value);
    std::vector<glm::dvec3> points;
    points.reserve(size_t(list.size()));
    for (const QVariant &element : list) {
        const QVariantList entries = asList(element);
        // An element with fewer than three entries is dropped, so the result may be shorter than
        // the list: [[1, 2, 3], [4, 5]] gives one point.
        if (entries.size() >= 3)
            points.emplace_back(entries.at(0).toDouble(), entries.at(1).toDouble(), entries.at(2).toDouble());
    }
    // The points are built in a local vector and handed over whole, because m_value holds what
    // shared_points::intern() returns and is not filled item by item.
    m_value = shared_points::intern(std::move(points));
}
bool AttributeVectorList::readCbor(QCborStreamReader &reader)
{
    if (!reader.isArray())
        return Attribute::readCbor(reader);
    std::vector<glm::dvec3> points;
    reserveForArray(reader, points);
    const bool ok = fitRead(readCborArray(
        reader, 0,
        [&points](QCborStreamReader &r, bool &ok) {
            if (!r.isArray())
                return false;
            glm::dvec3 point(0.0);
            qsizetype count = 0;
            // Depth 1, as this array lies inside the outer one read at depth 0.
            ok = readCborTriple(r, 1, point, count);
            if (ok && count >= 3)
                points.push_back(point);
            return true;
        },
        [&points](const QVariant &value) {
            const QVariantList entries = asList(value);
            if (entries.size() >= 3)
                points.emplace_back(entries.at(0).toDouble(), entries.at(1).toDouble(), entries.at(2).toDouble());
        }), points);
    // Also runs after damage: the points read so far are stored, and the false result tells the
    // caller not to rely on them.
    m_value = shared_points::intern(std::move(points));
    return ok;
}
Attribute *AttributeVectorList::clone() const
{
    auto *copy = new AttributeVectorList;
    copy->m_value = m_value;
    return copy;
}
void AttributeVectorList::setValue(const std::vector<glm::dvec3> &value)
{
    if (sameVectors(value, this->value()))
        return;
    aboutToSetValue();
    // Copies explicitly, because the argument is a const reference and intern() is given a vector
    // it may take over.
    m_value = shared_points::intern(std::vector<glm::dvec3>(value));
    hasSetValue();
}

// --- placement

VRO_ATTRIBUTE_BASICS(AttributePlacement)
QVariant AttributePlacement::toVariant() const
{
    QVariantMap map;
    map.insert(QStringLiteral("position"), vectorToList(m_position));
    // The order is w, x, y, z. fromVariant() hands the entries to the glm::dquat constructor in
    // this same order, so the two must change together.
    map.insert(QStringLiteral("rotation"), QVariantList{m_rotation.w, m_rotation.x, m_rotation.y, m_rotation.z});
    return map;
}
void AttributePlacement::fromVariant(const QVariant &value)
{
    // Position and rotation are read independently: a missing or short entry leaves that half as
    // it was and still lets the other be set.
    const QVariantMap map = value.toMap();
    const QVariantList position = asList(map.value(QStringLiteral("position")));
    if (position.size() >= 3)
        m_position = glm::dvec3(position.at(0).toDouble(), position.at(1).toDouble(), position.at(2).toDouble());
    const QVariantList rotation = asList(map.value(QStringLiteral("rotation")));
    if (rotation.size() >= 4)
        m_rotation = glm::dquat(rotation.at(0).toDouble(), rotation.at(1).toDouble(), rotation.at(2).toDouble(),
                                rotation.at(3).toDouble());
}
Attribute *AttributePlacement::clone() const
{
    auto *copy = new AttributePlacement;
    copy->m_position = m_position;
    copy->m_rotation = m_rotation;
    return copy;
}
glm::dmat4 AttributePlacement::toMatrix() const
{
    glm::dmat4 m(glm::mat3_cast(m_rotation));
    // glm matrices are column-major, so m[3] is the fourth column, the translation. A point is
    // therefore rotated first and moved afterwards.
    m[3] = glm::dvec4(m_position, 1.0);
    return m;
}
void AttributePlacement::setPosition(const glm::dvec3 &position)
{
    if (sameVector(position, m_position))
        return;
    aboutToSetValue();
    m_position = position;
    hasSetValue();
}
void AttributePlacement::setRotation(const glm::dquat &rotation)
{
    if (sameQuat(rotation, m_rotation))
        return;
    aboutToSetValue();
    m_rotation = rotation;
    hasSetValue();
}
// Sets both halves between one pair of calls, so moving and turning at once counts as a single
// change; setPosition() followed by setRotation() would make two.
void AttributePlacement::setPlacement(const glm::dvec3 &position, const glm::dquat &rotation)
{
    if (sameVector(position, m_position) && sameQuat(rotation, m_rotation))
        return;
    aboutToSetValue();
    m_position = position;
    m_rotation = rotation;
    hasSetValue();
}

// --- link

VRO_ATTRIBUTE_BASICS(AttributeLink)
QVariant AttributeLink::toVariant() const { return QVariant(m_id.toString()); }
void AttributeLink::fromVariant(const QVariant &value)
{
    // A resolved pointer stands for one counted reference in the graph.
    DocumentObject *owner = nullptr;
    if (m_object)
        if (Document *document = graphDocument(*this, owner))
            document->dependencyGraph().removeDependency(owner->id(), m_object->id());
    // Only the id is known after this. The pointer stays null until resolveLinks() or
    // resolveLinkPointers() finds the object.
    m_id = UniqueId::fromString(value.toString());
    m_object = nullptr;
}
bool AttributeLink::readCbor(QCborStreamReader &reader)
{
    // A resolved link is let go of through fromVariant(), which tells the graph.
    bool ok = true;
    // The order of the test matters: with a resolved link cborId() is not called, so m_id is not
    // overwritten and the reader still stands on the item for the base class.
    if (m_object || !cborId(reader, m_id, ok))
        return Attribute::readCbor(reader);
    return ok;
}
Attribute *AttributeLink::clone() const
{
    auto *copy = new AttributeLink;
    // The pointer is copied without adding a reference to the graph. resolveLinks() returns early
    // for such a copy, so its reference is added through registerLinkDependencies().
    copy->m_object = m_object;
    copy->m_id = m_id;
    return copy;
}
void AttributeLink::resolveLinks(Document *document)
{
    // Only a newly found pointer adds its reference; one already resolved
    // is counted already.
    if (m_object)
        return;
    // The pointer has to be found first, because the registration skips a link whose m_object is
    // null.
    resolveLinkPointers(document);
    registerLinkDependencies(document);
}
void AttributeLink::resolveLinkPointers(Document *document)
{
    if (!m_object && !m_id.isNull() && document)
        m_object = document->objectById(m_id);
}
void AttributeLink::registerLinkDependencies(Document *document)
{
    if (!document || !m_object)
        return;
    if (DocumentObject *owner = owningObject())
        registerLinkDependenciesOf(document, owner->id());
}
void AttributeLink::registerLinkDependenciesOf(Document *document, const UniqueId &owner)
{
    // Each call adds another reference, so call this once per resolved link.
    if (document && m_object)
        document->dependencyGraph().addDependency(owner, m_id);
}
void AttributeLink::appendLinkTargets(std::vector<UniqueId> &targets) const
{
    if (m_object)
        targets.push_back(m_id);
}
void AttributeLink::setLink(DocumentObject *object)
{
    if (object == m_object)
        return;
    aboutToSetValue();
    DocumentObject *owner = nullptr;
    if (Document *document = graphDocument(*this, owner)) {
        // The old reference is dropped while m_object still names the old target; both steps need
        // the owner's id, so they happen only inside a document.
        if (m_object)
            document->dependencyGraph().removeDependency(owner->id(), m_object->id());
        if (object)
            document->dependencyGraph().addDependency(owner->id(), object->id());
    }
    m_object = object;
    m_id = object ? object->id() : UniqueId::createNull();
    hasSetValue();
}
void AttributeLink::clearLink()
{
    // A link that is not resolved has a null pointer, so it returns here and keeps its id.
    if (!m_object)
        return;
    aboutToSetValue();
    DocumentObject *owner = nullptr;
    if (Document *document = graphDocument(*this, owner))
        document->dependencyGraph().removeDependency(owner->id(), m_object->id());
    m_object = nullptr;
    m_id = UniqueId::createNull();
    hasSetValue();
}

// --- link list

VRO_ATTRIBUTE_BASICS(AttributeLinkList)
QVariant AttributeLinkList::toVariant() const
{
    QVariantList list;
    list.reserve(qsizetype(m_ids.size()));
    for (const UniqueId &id : m_ids)
        list.append(id.toString());
    return list;
}
void AttributeLinkList::fromVariant(const QVariant &value)
{
    DocumentObject *owner = nullptr;
    // The references are released before the lists are cleared, since the pointers are needed to
    // name them. Null entries were never counted and are skipped.
    if (Document *document = graphDocument(*this, owner))
        for (DocumentObject *object : m_objects)
            if (object)
                document->dependencyGraph().removeDependency(owner->id(), object->id());
    m_ids.clear();
    m_objects.clear();
    const QVariantList list = asList(value);
    // From here until the next resolve, m_ids is filled and m_objects is empty, so other methods
    // must not take the two to be equally long.
    m_ids.reserve(size_t(list.size()));
    for (const QVariant &element : list)
        m_ids.push_back(UniqueId::fromString(element.toString()));
    recount();
}
bool AttributeLinkList::readCbor(QCborStreamReader &reader)
{
    // Resolved entries are let go of through fromVariant(), which tells the graph.
    DocumentObject *owner = nullptr;
    // The direct read is taken only with no entries in m_objects and no owner inside a document,
    // so there is no reference in the graph to release.
    if (!reader.isArray() || !m_objects.empty() || graphDocument(*this, owner))
        return Attribute::readCbor(reader);
    m_ids.clear();
    const bool ok = readCborArray(
        reader, 0,
        [this](QCborStreamReader &r, bool &ok) {
            UniqueId id = UniqueId::createNull();
            if (!cborId(r, id, ok))
                return false;
            m_ids.push_back(id);
            return true;
        },
        [this](const QVariant &value) { m_ids.push_back(UniqueId::fromString(value.toString())); });
    // Done even after damage, so that the counts match whatever ids were read.
    recount();
    return ok;
}
Attribute *AttributeLinkList::clone() const
{
    auto *copy = new AttributeLinkList;
    copy->m_ids = m_ids;
    copy->m_objects = m_objects;
    // The count map sits behind a unique_ptr and cannot be copied, so it is rebuilt from the
    // copied ids.
    copy->recount();
    return copy;
}
void AttributeLinkList::resolveLinks(Document *document)
{
    // Entries resolved before are counted already; only those found now add
    // their reference. Undo and redo re-resolve whole lists (a space's
    // members) once per object they bring back, so resolved entries are not
    // looked up again.
    if (!document)
        return;
    DocumentObject *owner = owningObject();
    // Pads with null and keeps what is there: with three ids and one resolved pointer, the last
    // two entries become null and are the only ones looked up.
    m_objects.resize(m_ids.size(), nullptr);
    for (size_t i = 0; i < m_ids.size(); ++i) {
        if (m_objects[i])
            continue;
        m_objects[i] = document->objectById(m_ids[i]);
        if (m_objects[i] && owner)
            document->dependencyGraph().addDependency(owner->id(), m_ids[i]);
    }
}
void AttributeLinkList::resolveLinkPointers(Document *document)
{
    // Rebuilt from the ids alone: a pointer kept from before (a copy made in
    // another document) could name an object this document does not hold.
    m_objects.assign(m_ids.size(), nullptr);
    if (!document)
        return;
    for (size_t i = 0; i < m_ids.size(); ++i)
        m_objects[i] = document->objectById(m_ids[i]);
}
void AttributeLinkList::registerLinkDependencies(Document *document)
{
    if (DocumentObject *owner = owningObject())
        registerLinkDependenciesOf(document, owner->id());
}
void AttributeLinkList::registerLinkDependenciesOf(Document *document, const UniqueId &owner)
{
    if (!document)
        return;
    // The pointer list may be shorter than the id list before resolving, so only the part both
    // have is visited.
    const size_t n = std::min(m_ids.size(), m_objects.size());
    for (size_t i = 0; i < n; ++i)
        if (m_objects[i])
            document->dependencyGraph().addDependency(owner, m_ids[i]);
}
void AttributeLinkList::appendLinkTargets(std::vector<UniqueId> &targets) const
{
    const size_t n = std::min(m_ids.size(), m_objects.size());
    for (size_t i = 0; i < n; ++i)
        if (m_objects[i])
            targets.push_back(m_ids[i]);
}
void AttributeLinkList::addLink(DocumentObject *object)
{
    if (!object)
        return;
    // Duplicates are not filtered: adding an object twice stores two entries and adds two
    // references, and removeLink() takes them away one at a time.
    aboutToSetValue();
    DocumentObject *owner = nullptr;
    if (Document *document = graphDocument(*this, owner))
        document->dependencyGraph().addDependency(owner->id(), object->id());
    m_objects.push_back(object);
    m_ids.push_back(object->id());
    // Must follow the push_back above: if the list has just outgrown kCountedFrom, countIn()
    // builds the map from m_ids, which has to hold the new id already.
    countIn(object->id());
    hasSetValue();
}
// Many links at once: one record and one signal for the whole batch.
void AttributeLinkList::addLinks(std::span<DocumentObject *const> objects)
{
    // Ids are gathered before anything is changed, so a batch with nothing but null pointers
    // returns without recording a change.
    std::vector<UniqueId> added;
    added.reserve(objects.size());
    for (DocumentObject *object : objects)
        if (object)
            added.push_back(object->id());
    if (added.empty())
        return;
    aboutToSetValue();
    DocumentObject *owner = nullptr;
    if (Document *document = graphDocument(*this, owner))
        document->dependencyGraph().addDependencies(owner->id(), added);
    m_objects.reserve(m_objects.size() + added.size());
    for (DocumentObject *object : objects)
        if (object)
            m_objects.push_back(object);
    m_ids.insert(m_ids.end(), added.begin(), added.end());
    // An existing map only needs the new ids. Without one, recount() looks at the grown list and
    // builds a map if it is now long enough.
    if (m_counts)
        for (const UniqueId &id : added)
            ++(*m_counts)[id];
    else
        recount();
    hasSetValue();
}
void AttributeLinkList::removeLinkWithoutNotify(DocumentObject *object)
{
    if (!object)
        return;
    // Recorded and stamped as a change even when the object is not listed.
    aboutToSetValue();
    setModifiedTime(nowSeconds());
    // Finds the first entry only; a second link to the same object stays, along with its own
    // reference.
    auto it = std::find(m_objects.begin(), m_objects.end(), object);
    if (it == m_objects.end())
        return; // the graph counts this list's references: none to drop
    DocumentObject *owner = nullptr;
    if (Document *document = graphDocument(*this, owner))
        document->dependencyGraph().removeDependency(owner->id(), object->id());
    const size_t index = size_t(it - m_objects.begin());
    m_objects.erase(it);
    if (index < m_ids.size()) {
        // The count is lowered before the erase, because afterwards the same index would name the
        // next id.
        countOut(m_ids[index]);
        m_ids.erase(m_ids.begin() + std::ptrdiff_t(index));
    }
}
void AttributeLinkList::removeLink(DocumentObject *object)
{
    if (!object)
        return;
    // The notification follows in any case, also when the object was not listed.
    removeLinkWithoutNotify(object);
    hasSetValue();
}
void AttributeLinkList::clearLinks()
{
    if (m_objects.empty() && m_ids.empty())
        return;
    aboutToSetValue();
    DocumentObject *owner = nullptr;
    // One reference is dropped per resolved entry, so an object listed twice is released twice.
    if (Document *document = graphDocument(*this, owner))
        for (DocumentObject *object : m_objects)
            if (object)
                document->dependencyGraph().removeDependency(owner->id(), object->id());
    m_objects.clear();
    m_ids.clear();
    m_counts.reset();
    hasSetValue();
}
int AttributeLinkList::removeAllLinksTo(DocumentObject *object)
{
    // Unlike removeLink(), returns without recording a change when the object is not listed.
    if (!object || std::find(m_objects.begin(), m_objects.end(), object) == m_objects.end())
        return 0;
    aboutToSetValue();
    // Gives both lists the same length, since the loop below indexes them together.
    m_objects.resize(m_ids.size(), nullptr);
    DocumentObject *owner = nullptr;
    Document *document = graphDocument(*this, owner);
    size_t kept = 0;
    // Closes the gaps in place, with kept trailing i. Removing A from [A, B, A, C] moves B to 0
    // and C to 1 and ends with kept at 2, so 4 - 2 = 2 entries were removed.
    for (size_t i = 0; i < m_objects.size(); ++i) {
        if (m_objects[i] != object) {
            m_objects[kept] = m_objects[i];
            m_ids[kept] = m_ids[i];
            ++kept;
            continue;
        }
        if (document)
            document->dependencyGraph().removeDependency(owner->id(), object->id());
        // m_ids[i] is still intact here, as kept never runs ahead of i.
        countOut(m_ids[i]);
    }
    const int removed = int(m_objects.size() - kept);
    m_objects.resize(kept);
    m_ids.resize(kept);
    hasSetValue();
    return removed;
}
bool AttributeLinkList::contains(const UniqueId &id) const
{
    // Long lists answer from the map in constant time on average, short ones by a scan. Both look
    // at ids, so entries not yet resolved are found too.
    if (m_counts)
        return m_counts->count(id) != 0;
    return std::find(m_ids.cbegin(), m_ids.cend(), id) != m_ids.cend();
}
// The id must already be in m_ids: without a map, recount() takes its numbers from there.
void AttributeLinkList::countIn(const UniqueId &id)
{
    if (m_counts)
        ++(*m_counts)[id];
    else if (m_ids.size() > kCountedFrom)
        recount();
}
void AttributeLinkList::countOut(const UniqueId &id)
{
    // A map stays in use when removals shrink the list to kCountedFrom or below; recount() or
    // clearLinks() drops it.
    if (!m_counts)
        return;
    const auto count = m_counts->find(id);
    // An id that reaches zero has to leave the map, because contains() tests for the key and not
    // for its number. With two entries for one id, the first removal leaves 1 and the id is still
    // contained.
    if (count != m_counts->end() && --count->second <= 0)
        m_counts->erase(count);
}
void AttributeLinkList::recount()
{
    // Up to kCountedFrom ids the list goes without a map, and contains() scans it.
    if (m_ids.size() <= kCountedFrom) {
        m_counts.reset();
        return;
    }
    m_counts = std::make_unique<std::unordered_map<UniqueId, int>>();
    m_counts->reserve(m_ids.size());
    for (const UniqueId &id : m_ids)
        ++(*m_counts)[id];
}
// Forgets the pointer but keeps the id, so a later resolveLinks() can find the object again and
// add its reference. The graph is not touched here, and no change is recorded.
void AttributeLinkList::unresolve(const DocumentObject *object)
{
    for (DocumentObject *&entry : m_objects)
        if (entry == object)
            entry = nullptr;
}

} // namespace VRO
