#pragma once

#include "scene/data/document/CompositeObject.h"

#include <initializer_list>

namespace VRO {

class Document;
class LineObject;
class PolylineObject;
class TextObject;

// Abstract base of the dimensions: the label text settings, measurement
// formatting and endpoint attachments that every kind shares. The kinds
// draw themselves as generated children.
class DimensionObject : public CompositeObject
{
    Q_OBJECT

public:
    DimensionObject();

    // Refreshes the endpoint Valid flags, then rewrites the children.
    void recompute() override;
    QList<EditableAttribute> editableAttributes() const override;

    virtual double measuredValue() const = 0;
    virtual QString measurementText() const = 0;
    virtual TextObject *labelObject() const;
    virtual void regenerateChildren() = 0;
    virtual void buildChildren(Document *document) = 0;

    // "OverrideText" when set, else the measurement.
    QString displayText() const;
    // Prefix, number in the dimension's unit (no unit suffix) and suffix.
    QString formatMeasurement(double value) const;
    // World plan position of the label, or of the dimension without one.
    QPointF textHandleWorld() const;

    // Writers of the generated children; points are in the dimension's local
    // frame, and a null child is left alone.
    void setLine(LineObject *line, const QPointF &a, const QPointF &b) const;
    // points[0] is the tip.
    void setArrow(PolylineObject *arrow, const QPointF *points) const;
    void setLabel(TextObject *label, const QPointF &anchor, double angle) const;

    const QString &overrideText() const { return m_overrideText.value(); }
    void setOverrideText(const QString &text) { m_overrideText.setValue(text); }
    double fontSize() const { return m_fontSize.value(); }
    void setFontSize(double size) { m_fontSize.setValue(size); }
    double arrowSize() const { return m_arrowSize.value(); }
    void setArrowSize(double size) { m_arrowSize.setValue(size); }
    int strokeColor() const { return m_strokeColor.value(); }
    void setStrokeColor(int argb) { m_strokeColor.setValue(argb); }
    int unit() const { return m_unit.value(); }
    void setUnit(int unit) { m_unit.setValue(unit); }
    int precision() const { return m_precision.value(); }
    void setPrecision(int precision) { m_precision.setValue(precision); }
    void setMeasurementScale(double scale) { m_measurementScale.setValue(scale); }
    void setRounding(double step) { m_rounding.setValue(step); }
    const QString &textPrefix() const { return m_textPrefix.value(); }
    void setTextPrefix(const QString &prefix) { m_textPrefix.setValue(prefix); }
    void setTextSuffix(const QString &suffix) { m_textSuffix.setValue(suffix); }
    void setSuppressTrailingZeros(bool on) { m_suppressTrailingZeros.setValue(on); }
    const glm::dvec3 &textOffset() const { return m_textOffset.value(); }
    void setTextOffset(const glm::dvec3 &offset) { m_textOffset.setValue(offset); }
    bool endpoint1Valid() const { return m_endpoint1Valid.value(); }
    bool endpoint2Valid() const { return m_endpoint2Valid.value(); }
    AttributeLink &endpoint1ViewportLink() { return m_endpoint1Viewport; }
    AttributeLink &endpoint2ViewportLink() { return m_endpoint2Viewport; }
    void setEndpoint1SourceObjectId(const QString &id) { m_endpoint1SourceObjectId.setValue(id); }
    void setEndpoint2SourceObjectId(const QString &id) { m_endpoint2SourceObjectId.setValue(id); }

protected:
    // An arrowhead `size` long with its tip at `tip`, pointing along `angle`.
    void setArrowHead(PolylineObject *arrow, const QPointF &tip, double angle, double size) const;
    // On a copy made by duplicate(): points the links, in child order, at the
    // copied children (a link without one is cleared), then rewrites them.
    void adoptCopiedChildren(std::initializer_list<AttributeLink *> links);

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
    // Set while regenerateChildren runs; a nested request returns at once.
    bool m_regenerating = false;
};

} // namespace VRO
