/*
 * Gives the dimension kinds a common set of stored attributes and the interface that each kind
 * fills in. measuredValue yields the bare number, measurementText is the string for it, and the
 * two child methods deal with the generated geometry. The attributes are protected so that a kind
 * can set its own defaults in its constructor, as the radius kind does with m_textPrefix.
 */
#pragma once

#include "scene/data/CompositeObject.h"

namespace VRO {

class Document;
class TextObject;

// Abstract base of the dimensions: the label text settings, measurement
// formatting and endpoint attachments that every kind shares. The kinds
// draw themselves as generated children.
class DimensionObject : public CompositeObject
{
    Q_OBJECT

public:
    DimensionObject();

    // Pure methods keep this class abstract: a kind must override each of them before it can be
    // created with new.
    virtual double measuredValue() const = 0;
    virtual QString measurementText() const = 0;
    virtual TextObject *labelObject() const;
    virtual void regenerateChildren() = 0;
    virtual void buildChildren(Document *document) = 0;

protected:
    AttributeString m_overrideText;
    AttributeFloat m_fontSize;
    AttributeString m_fontFamily;
    AttributeBool m_fontBold;
    AttributeBool m_fontItalic;
    AttributeBool m_fontUnderline;
    AttributeBool m_fontStrikethrough;
    AttributeInt m_textColor;
    AttributeInt m_alignment;
    AttributeFloat m_arrowSize;
    AttributeInt m_strokeColor;
    AttributeInt m_unit;
    AttributeInt m_precision;
    AttributeFloat m_measurementScale;
    AttributeFloat m_rounding;
    AttributeString m_textPrefix;
    AttributeString m_textSuffix;
    AttributeBool m_suppressTrailingZeros;
    AttributeVector m_textOffset;
    // The two endpoints are parallel sets of six fields, so a field added to one needs its twin in
    // the other.
    AttributeLink m_endpoint1Viewport;
    AttributeString m_endpoint1SourceObjectId;
    AttributeString m_endpoint1SourceInstanceId;
    AttributeString m_endpoint1FeatureId;
    AttributeVector m_endpoint1SourceCoordinate;
    AttributeBool m_endpoint1Valid;
    AttributeLink m_endpoint2Viewport;
    AttributeString m_endpoint2SourceObjectId;
    AttributeString m_endpoint2SourceInstanceId;
    AttributeString m_endpoint2FeatureId;
    AttributeVector m_endpoint2SourceCoordinate;
    AttributeBool m_endpoint2Valid;
};

} // namespace VRO
