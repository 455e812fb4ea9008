// One object row of arbitrary bytes, read as the open reads it, against the
// same bytes decoded to a map and filled the general way: the two objects
// must hold the same values. The first byte picks the registered type.
#pragma once

#include "scene/data/document/Attribute.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/UniqueId.h"
#include "storage/ObjectRowReader.h"

#include <QByteArray>
#include <QCborValue>
#include <QStringList>

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace VRO::fuzz {

// Types whose older keys the reader renames first: no plain map to compare with.
inline bool renamesKeys(const QString &type)
{
    return type == QLatin1String("Viewport") || type == QLatin1String("DataTag")
           || type == QLatin1String("Annotation");
}

// False, with the first difference printed, where the two fills differ.
inline bool readObjectRow(const uint8_t *data, size_t size)
{
    static const QStringList types = [] {
        registerDocumentTypes();
        return DocumentObjectFactory::registeredTypes();
    }();
    if (size == 0 || types.isEmpty())
        return true;
    const QString &type = types.at(qsizetype(data[0] % uint8_t(std::min<qsizetype>(types.size(), 255))));
    const QByteArray row(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const UniqueId id;
    const std::unique_ptr<DocumentObject> read = objectFromRow(type, id, row);
    if (!read || read->id() != id) {
        std::fprintf(stderr, "no object of %s with its id\n", qPrintable(type));
        return false;
    }
    if (renamesKeys(type))
        return true;
    const std::unique_ptr<DocumentObject> expected(DocumentObjectFactory::createQuietly(type));
    QCborParserError error;
    const QCborValue decoded = QCborValue::fromCbor(row, &error);
    if (!row.startsWith('{') && error.error == QCborError::NoError && decoded.isMap()) {
        QVariantMap props = decoded.toVariant().toMap();
        const QVariantMap times = props.take(QStringLiteral("@ptimes")).toMap();
        expected->materializeDynamicAttributes(props);
        expected->attributesFromVariantMap(props);
        expected->attributeModifiedTimesFromMap(times);
    } else if (row.startsWith('{')) {
        return true; // text rows take the general path alone
    }
    if (read->attributes().size() != expected->attributes().size()) {
        std::fprintf(stderr, "%s: %zu attributes, %zu expected\n", qPrintable(type), read->attributes().size(),
                     expected->attributes().size());
        return false;
    }
    for (size_t i = 0; i < expected->attributes().size(); ++i) {
        const Attribute *want = expected->attributes()[i];
        const Attribute *got = read->attributes()[i];
        // Compared as encoded, so that NaN equals itself and -0 differs from 0.
        if (got->name() != want->name()
            || QCborValue::fromVariant(got->toVariant()).toCbor() != QCborValue::fromVariant(want->toVariant()).toCbor()
            || got->modifiedTime() != want->modifiedTime()) {
            std::fprintf(stderr, "%s.%s differs\n", qPrintable(type), qPrintable(want->name()));
            return false;
        }
    }
    return true;
}

} // namespace VRO::fuzz
