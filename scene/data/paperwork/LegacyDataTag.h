#pragma once

namespace VRO {

class Asset;
class DataTag;
class Document;

// Turns single-field tags into their graphic equivalents. Stateless.
class LegacyDataTag
{
public:
    // A new graphic tag style "Data Tag — <field>" whose one text shows the
    // tag's field in the tag's format, type and leader colour. Creates a
    // new style on every call; joins the caller's transaction and gives
    // null without a document or without an open transaction.
    static Asset *styleFor(Document *document, const DataTag &tag);
};

} // namespace VRO
