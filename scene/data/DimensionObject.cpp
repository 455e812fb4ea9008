/*
 * Registers the settings shared by dimensions: text style, number format, and a reference for each
 * of the two endpoints. It runs before the constructor of a derived dimension, so these attributes
 * come first in registration order and a derived class can still change the starting values. The
 * label is left to subclasses through labelObject.
 */
#include "scene/data/DimensionObject.h"

namespace VRO {

DimensionObject::DimensionObject()
{
    // The strings are the keys used when values are read back from a map. After a rename, a value
    // stored under the old key would be skipped and the attribute would keep its default.
    addAttribute(&m_overrideText, QStringLiteral("OverrideText"));
    addAttribute(&m_fontSize, QStringLiteral("FontSize"));
    addAttribute(&m_fontFamily, QStringLiteral("FontFamily"));
    addAttribute(&m_fontBold, QStringLiteral("FontBold"));
    addAttribute(&m_fontItalic, QStringLiteral("FontItalic"));
    addAttribute(&m_fontUnderline, QStringLiteral("FontUnderline"));
    addAttribute(&m_fontStrikethrough, QStringLiteral("FontStrikethrough"));
    addAttribute(&m_textColor, QStringLiteral("TextColor"));
    addAttribute(&m_alignment, QStringLiteral("Alignment"));
    addAttribute(&m_arrowSize, QStringLiteral("ArrowSize"));
    addAttribute(&m_strokeColor, QStringLiteral("StrokeColor"));
    addAttribute(&m_unit, QStringLiteral("Unit"));
    addAttribute(&m_precision, QStringLiteral("Precision"));
    addAttribute(&m_measurementScale, QStringLiteral("MeasurementScale"));
    addAttribute(&m_rounding, QStringLiteral("Rounding"));
    addAttribute(&m_textPrefix, QStringLiteral("TextPrefix"));
    addAttribute(&m_textSuffix, QStringLiteral("TextSuffix"));
    addAttribute(&m_suppressTrailingZeros, QStringLiteral("SuppressTrailingZeros"));
    addAttribute(&m_textOffset, QStringLiteral("TextOffset"));
    // Each endpoint has the same six attributes, with names that differ only in the digit; a
    // change to one set usually belongs in the other as well.
    addAttribute(&m_endpoint1Viewport, QStringLiteral("Endpoint1Viewport"));
    addAttribute(&m_endpoint1SourceObjectId, QStringLiteral("Endpoint1SourceObjectId"));
    addAttribute(&m_endpoint1SourceInstanceId, QStringLiteral("Endpoint1SourceInstanceId"));
    addAttribute(&m_endpoint1FeatureId, QStringLiteral("Endpoint1FeatureId"));
    addAttribute(&m_endpoint1SourceCoordinate, QStringLiteral("Endpoint1SourceCoordinate"));
    addAttribute(&m_endpoint1Valid, QStringLiteral("Endpoint1Valid"));
    addAttribute(&m_endpoint2Viewport, QStringLiteral("Endpoint2Viewport"));
    addAttribute(&m_endpoint2SourceObjectId, QStringLiteral("Endpoint2SourceObjectId"));
    addAttribute(&m_endpoint2SourceInstanceId, QStringLiteral("Endpoint2SourceInstanceId"));
    addAttribute(&m_endpoint2FeatureId, QStringLiteral("Endpoint2FeatureId"));
    addAttribute(&m_endpoint2SourceCoordinate, QStringLiteral("Endpoint2SourceCoordinate"));
    addAttribute(&m_endpoint2Valid, QStringLiteral("Endpoint2Valid"));
    m_fontSize.setValue(12.0);
    m_textColor.setValue(-1);
    m_arrowSize.setValue(1500.0);
    // The value exceeds the signed range, so the cast stores the same bits as -16777216. Code that
    // reads the colour channels has to treat it as unsigned again.
    m_strokeColor.setValue(int(0xFF000000u));
    m_unit.setValue(-1);
    m_precision.setValue(1);
    m_measurementScale.setValue(1.0);
    // Both endpoints start out valid even though their source identifiers have not been set, so
    // the flag alone does not show that an endpoint is attached to something.
    m_endpoint1Valid.setValue(true);
    m_endpoint2Valid.setValue(true);
}

// The base has no label to offer, so callers holding a DimensionObject must be ready for null.
TextObject *DimensionObject::labelObject() const
{
    return nullptr;
}

} // namespace VRO
