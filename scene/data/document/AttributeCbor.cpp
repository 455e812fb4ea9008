/*
 * Turns stored CBOR items into values, taking common kinds straight from the stream and handing
 * the rest to QCborValue. readCborVariant switches on the item type, calls itself for array
 * elements and uses cborNumber and cborText for floats and strings. A case that breaks out of the
 * switch leads to the general path at the end, so it must not have consumed any input first.
 */
#include "scene/data/document/AttributeCbor.h"

#include <QCborStreamReader>
#include <QCborValue>
#include <QVariantList>

#include <limits>

namespace VRO {

namespace {

// Arrays nested deeper than this are read through a QCborValue.
constexpr int kMaxDirectDepth = 4;

} // namespace

// Leaves the reader on the number even on success; the caller moves on with next().
bool cborNumber(QCborStreamReader &reader, double &out)
{
    switch (reader.type()) {
    case QCborStreamReader::Double:
        out = reader.toDouble();
        return true;
    case QCborStreamReader::Float:
        out = double(reader.toFloat());
        return true;
    case QCborStreamReader::Float16:
        out = double(reader.toFloat16());
        return true;
    case QCborStreamReader::UnsignedInteger:
        // Beyond 9223372036854775807 the value would not fit the signed integer it is read as.
        if (reader.toUnsignedInteger() > quint64(std::numeric_limits<qint64>::max()))
            return false;
        out = double(qint64(reader.toUnsignedInteger()));
        return true;
    default:
        return false;
    }
}

bool cborText(QCborStreamReader &reader, QString &out, bool &ok)
{
    if (!reader.isString())
        return false;
    out.clear();
    auto chunk = reader.readString();
    while (chunk.status == QCborStreamReader::Ok) {
        out += chunk.data;
        chunk = reader.readString();
    }
    // A string may come in several chunks. Reaching EndOfString has already moved the reader past
    // it, so callers must not call next() as well.
    ok = chunk.status == QCborStreamReader::EndOfString;
    return true;
}

QVariant readCborVariant(QCborStreamReader &reader, bool &ok, int depth)
{
    QVariant value;
    switch (reader.type()) {
    case QCborStreamReader::Array: {
        // Depths 0 to 3 are read directly; an array at depth 4 goes whole to QCborValue, which
        // bounds the recursion here.
        if (depth >= kMaxDirectDepth)
            break;
        // A declared length is not trusted for a reservation: the items
        // are counted as they are read.
        QVariantList items;
        if (!reader.enterContainer()) {
            ok = false;
            return {};
        }
        while (reader.lastError() == QCborError::NoError && reader.hasNext()) {
            items.append(readCborVariant(reader, ok, depth + 1));
            if (!ok)
                return {};
        }
        ok = reader.lastError() == QCborError::NoError && reader.leaveContainer();
        return ok ? QVariant(std::move(items)) : QVariant();
    }
    case QCborStreamReader::UnsignedInteger:
        if (reader.toUnsignedInteger() > quint64(std::numeric_limits<qint64>::max()))
            break;
        value = QVariant(qint64(reader.toUnsignedInteger()));
        ok = reader.next();
        return value;
    case QCborStreamReader::Float16:
    case QCborStreamReader::Float:
    case QCborStreamReader::Double: {
        double number = 0.0;
        cborNumber(reader, number);
        value = QVariant(number);
        ok = reader.next();
        return value;
    }
    case QCborStreamReader::SimpleType:
        // Null and undefined are simple types too and take the general path.
        if (!reader.isBool())
            break;
        value = QVariant(reader.toBool());
        ok = reader.next();
        return value;
    case QCborStreamReader::String: {
        QString text;
        cborText(reader, text, ok);
        return QVariant(text);
    }
    default:
        break;
    }
    // Converting a value that failed to parse crashes Qt 6.4: check first.
    const QCborValue general = QCborValue::fromCbor(reader);
    ok = reader.lastError() == QCborError::NoError;
    return ok ? general.toVariant() : QVariant();
}

} // namespace VRO
