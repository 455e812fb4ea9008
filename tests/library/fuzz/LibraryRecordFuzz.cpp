// libFuzzer target: arbitrary text as a library record, through the bounded
// decoder, the nesting scanner, settings and every definition-only import,
// each in a transaction that is rolled back.
#include "library/codec/LibraryAssetCodec.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/organisation/Asset.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        VRO::registerDocumentTypes();
        return true;
    }();
    (void)registered;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    VRO::LibraryAssetCodec::nestingDepth(bytes, VRO::LibraryAssetCodec::kMaxRecordDepth);
    VRO::LibraryAssetCodec::parseRecord(text);

    static VRO::Document document;
    document.openTransaction(QStringLiteral("fuzz"));
    auto *asset = document.addObject<VRO::Asset>();
    VRO::LibraryAssetCodec::applyAssetSettings(asset, text);
    for (const char *type : {"title-block", "title-block-part", "data-tag-style"})
        VRO::LibraryAssetCodec::importDefinition(&document, QLatin1String(type), QStringLiteral("fuzz"), text,
                                                 QStringLiteral("item"), QString());
    document.rollbackTransaction();
    return 0;
}
