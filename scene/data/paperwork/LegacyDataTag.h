#pragma once

namespace VRO {

class Asset;
class DataTag;
class DataTagInstance;
class Document;
class TextObject;
struct LeaderSpec;

// Turns single-field tags into their graphic equivalents. Stateless.
class LegacyDataTag
{
public:
    // A new graphic tag style "Data Tag — <field>" whose one text shows the
    // tag's field in the tag's format, type and leader colour. Creates a
    // new style on every call; joins the caller's transaction and gives
    // null without a document or without an open transaction.
    static Asset *styleFor(Document *document, const DataTag &tag);
    // Whether convert can carry the tag over exactly: a text that is not
    // overridden, or an override without formatting.
    static bool canConvertLosslessly(const DataTag &tag);
    // Replaces the tag by a placed tag of a new style from styleFor, a plain
    // override becoming a field override; inside the caller's transaction.
    // Null, creating nothing, without a document, transaction or tag, or
    // when the override carries formatting the new tag cannot show.
    static DataTagInstance *convert(Document *document, DataTag *tag);

    // What a graphic style takes over from a single-field tag: its type and
    // its format as one paragraph with the field's token; and its leader's
    // object end and (opaque) colour.
    static void copyTextInto(const DataTag &tag, TextObject &text);
    static void copyLeaderInto(const DataTag &tag, LeaderSpec &leader);
};

} // namespace VRO
