/*
 * Recognises, marks and creates title block parts, using attributes that are looked up by name on
 * the asset. Creation runs inside one transaction and calls the marking step within it, so marking
 * on its own relies on its caller for a transaction.
 */
#include "paperwork/model/TitleBlockParts.h"

#include "scene/data/Asset.h"
#include "scene/data/AttributeKinds.h"
#include "scene/data/Document.h"

namespace VRO {

namespace {

// Kind must be the attribute's actual class: when the name is absent or the kind differs, the
// value is dropped without any report, so a misspelt name goes unnoticed.
template <typename Kind, typename Value>
void setNamed(Asset *asset, const char *name, const Value &value)
{
    if (auto *attribute = dynamic_cast<Kind *>(asset->attributeByName(QString::fromLatin1(name))))
        attribute->setValue(value);
}

} // namespace

bool isTitleBlockPartAsset(const Asset *asset)
{
    const auto *flag =
        asset ? dynamic_cast<const AttributeBool *>(asset->attributeByName(QStringLiteral("IsTitleBlockPart"))) : nullptr;
    return flag && flag->value();
}

void markAsTitleBlockPart(Asset *asset)
{
    if (!asset)
        return;
    setNamed<AttributeBool>(asset, "IsTitleBlockPart", true);
    setNamed<AttributeBool>(asset, "StretchEnabled", false);
    setNamed<AttributeInt>(asset, "StretchAxis", 0);
    setNamed<AttributeFloat>(asset, "StretchLinePosition", 0.0);
    setNamed<AttributeFloat>(asset, "StretchLinePositionV", 0.0);
    setNamed<AttributeFloat>(asset, "MinimumWidth", 0.0);
    setNamed<AttributeFloat>(asset, "MinimumHeight", 0.0);
}

Asset *createEmptyTitleBlockPart(Document *document)
{
    if (!document)
        return nullptr;
    document->openTransaction(QStringLiteral("New Title Block Part"));
    auto *part = document->addObject<Asset>();
    part->setName(QStringLiteral("Title Block Part"));
    markAsTitleBlockPart(part);
    document->commitTransaction();
    return part;
}

} // namespace VRO
