/*
 * Turns a few lengths, colours and a unit choice into a drawn scale bar made of child objects.
 * buildChildren creates a fixed pool of rectangles, texts and lines once, and regenerateChildren
 * finds them again purely by position in the child list. Setters only store values; recompute
 * carries them over to the children. Slots that the current lengths don't need are collapsed to
 * zero size instead of deleted, so the pool keeps its count and order.
 */
#include "scene/data/drawing/ScaleBar.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/EditableRows.h"
#include "scene/data/document/NumberTextHelpers.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/TextScale.h"

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

constexpr double kDefaultTotalLength = 50000.0;
constexpr double kDefaultMajorInterval = 10000.0;
constexpr double kDefaultBarHeight = 100.0;
constexpr double kDefaultTextHeight = 50.0;

// A length that is missing, not positive or not finite counts as the default.
double positiveOr(double value, double fallback)
{
    // NaN already fails the comparison; infinity passes it, hence the second test.
    return value > 0.0 && std::isfinite(value) ? value : fallback;
}

QString labelNumber(double value)
{
    return stripTrailingZeros(QString::number(value, 'f', 3));
}

} // namespace

ScaleBar::ScaleBar()
{
    addAttribute(&m_totalLength, QStringLiteral("TotalLength"));
    addAttribute(&m_majorInterval, QStringLiteral("MajorInterval"));
    addAttribute(&m_minorInterval, QStringLiteral("MinorInterval"));
    addAttribute(&m_unitFormat, QStringLiteral("UnitFormat"));
    addAttribute(&m_barHeight, QStringLiteral("BarHeight"));
    addAttribute(&m_textHeight, QStringLiteral("TextHeight"));
    addAttribute(&m_fontFamily, QStringLiteral("FontFamily"));
    addAttribute(&m_primaryColor, QStringLiteral("PrimaryColor"));
    addAttribute(&m_secondaryColor, QStringLiteral("SecondaryColor"));
    addAttribute(&m_lineColor, QStringLiteral("LineColor"));
    addAttribute(&m_textColor, QStringLiteral("TextColor"));
    m_label.setValue(QStringLiteral("Scale Bar"));
    m_totalLength.setValue(kDefaultTotalLength);
    m_majorInterval.setValue(kDefaultMajorInterval);
    m_minorInterval.setValue(1000.0);
    m_unitFormat.setValue(QStringLiteral("Metric"));
    m_barHeight.setValue(kDefaultBarHeight);
    m_textHeight.setValue(kDefaultTextHeight);
    m_primaryColor.setValue(int(0xff000000u));
    // Colours are held in signed ints: -1 is the bit pattern 0xffffffff, and the unsigned black
    // literals need a cast.
    m_secondaryColor.setValue(-1);
    m_lineColor.setValue(int(0xff000000u));
    m_textColor.setValue(int(0xff000000u));
}

QString ScaleBar::typeName() const
{
    return QStringLiteral("ScaleBar");
}

void ScaleBar::recompute()
{
    CompositeObject::recompute();
    regenerateChildren();
}

QList<EditableAttribute> ScaleBar::editableAttributes() const
{
    QList<EditableAttribute> rows;
    rows.reserve(11);
    const EditableRowAppender row(rows);
    row("Total Length", m_totalLength, EditorHint::Length);
    row("Major Interval", m_majorInterval, EditorHint::Length);
    row("Minor Interval", m_minorInterval, EditorHint::Length);
    // regenerateChildren compares against the exact text "Imperial"; a different string, including
    // an empty one, counts as metric.
    row("Format", m_unitFormat, EditorHint::Choice).choices = {QStringLiteral("Metric"), QStringLiteral("Imperial")};
    row("Bar Height", m_barHeight, EditorHint::Length);
    row("Text Height", m_textHeight, EditorHint::Length);
    row("Font", m_fontFamily, EditorHint::FontFamily);
    row("Primary Colour", m_primaryColor, EditorHint::Colour);
    row("Secondary Colour", m_secondaryColor, EditorHint::Colour);
    row("Line Colour", m_lineColor, EditorHint::Colour);
    row("Text Colour", m_textColor, EditorHint::Colour);
    return rows;
}

// The order of the three loops fixes the slot layout: rectangles from 0, texts from 20, lines from
// 41. regenerateChildren indexes by these offsets, so a reordering here must be matched there. The
// children take over the layer and object type the scale bar has at this moment.
void ScaleBar::buildChildren(Document *document)
{
    if (!document || m_children.size() > 0)
        return;
    DocumentObject *layer = m_designLayer.linkedObject();
    DocumentObject *type = m_objectType.linkedObject();
    for (int i = 0; i < kSegmentSlots; ++i)
        addChild(document->addObject<RectangleObject>(layer, type));
    for (int i = 0; i < kLabelSlots; ++i) {
        auto *text = document->addObject<TextObject>(layer, type);
        // Regeneration leaves the stroke and fill of labels alone, so the text box is made
        // invisible here, once.
        text->appearance().strokeWidth.setValue(0.0);
        text->appearance().fillOpacity.setValue(0.0);
        addChild(text);
    }
    for (int i = 0; i < kTickSlots; ++i)
        addChild(document->addObject<LineObject>(layer, type));
    regenerateChildren();
}

void ScaleBar::regenerateChildren()
{
    // The flag stops a nested call, set off by a listener to the writes below, from recursing. The
    // count test keeps a partly built pool from being indexed past its end.
    if (m_regenerating || m_children.size() != kChildCount)
        return;
    // Past this point the function must run through to the reset at its end. A return in between
    // would leave the flag set and block later regenerations, which is why the loops skip a bad
    // slot with continue.
    m_regenerating = true;
    // Copied: the writes below signal changes, and a listener may touch the list.
    const std::vector<DocumentObject *> children = m_children.linkedObjects();

    const double total = positiveOr(m_totalLength.value(), kDefaultTotalLength);
    const double major = positiveOr(m_majorInterval.value(), kDefaultMajorInterval);
    const double barHeight = positiveOr(m_barHeight.value(), kDefaultBarHeight);
    const double textHeight = positiveOr(m_textHeight.value(), kDefaultTextHeight);
    // Taken as it is, without a default: a zero, negative or NaN interval means no ticks.
    const double minor = m_minorInterval.value();

    const auto system = m_unitFormat.value() == QLatin1String("Imperial") ? SceneUnits::Feet : SceneUnits::Metres;
    // The unit is picked once from the total length, so the numbers along the bar share it and a
    // single suffix on the last label is enough.
    const SceneUnits::Unit labelUnit = SceneUnits::instance()->autoScaledUnit(total, system);
    const QString suffix = SceneUnits::unitSuffix(labelUnit);

    // Counted in doubles first: a huge length over a tiny interval must not
    // overflow the conversion.
    const double segmentsNeeded = std::ceil(total / major);
    const int segments = segmentsNeeded > kSegmentSlots ? kSegmentSlots : int(segmentsNeeded);
    // One label more than segments, for the boundary at zero. A total of 25000 with a major
    // interval of 10000 needs ceil(2.5) = 3 segments and 4 labels.
    const int labels = segments + 1;

    for (int i = 0; i < kSegmentSlots; ++i) {
        auto *segment = qobject_cast<RectangleObject *>(children[i]);
        if (!segment)
            continue;
        Appearance2D &look = segment->appearance();
        if (i < segments) {
            const double x0 = i * major;
            // The last segment may be shorter: with a total of 25000 and a major interval of 10000
            // it runs from 20000 to 25000, so half is 2500 and its centre lies at 22500.
            const double x1 = std::min(total, (i + 1) * major);
            const double half = (x1 - x0) / 2.0;
            // Centre as location and symmetric corners are the rectangle's normal form. The bar's
            // lower edge lies on y = 0.
            segment->setLocation(glm::dvec3((x0 + x1) / 2.0, barHeight / 2.0, 0.0));
            segment->setCorner1(glm::dvec3(-half, -barHeight / 2.0, 0.0));
            segment->setCorner2(glm::dvec3(half, barHeight / 2.0, 0.0));
            look.isClosed.setValue(true);
            look.strokeColor.setValue(m_lineColor.value());
            look.strokeWidth.setValue(2.0);
            look.fillColor.setValue(i % 2 == 0 ? m_primaryColor.value() : m_secondaryColor.value());
            look.fillOpacity.setValue(1.0);
        } else {
            // A slot used by an earlier, longer bar may still hold a size and a fill, so both are
            // cleared.
            segment->setCorner1(glm::dvec3(0.0));
            segment->setCorner2(glm::dvec3(0.0));
            look.strokeWidth.setValue(0.0);
            look.fillOpacity.setValue(0.0);
        }
    }

    // At 0.9 of the interval neighbouring label boxes keep a gap; the floor of three text heights
    // gives the numbers room on short intervals. With the defaults the width is max(9000, 150) =
    // 9000.
    const double labelWidth = std::max(0.9 * major, 3.0 * textHeight);
    const double fontSize = textHeight / TextScale::suPerPt(this);
    for (int j = 0; j < kLabelSlots; ++j) {
        auto *label = qobject_cast<TextObject *>(children[kSegmentSlots + j]);
        if (!label)
            continue;
        if (j < labels) {
            const double value = std::min(j * major, total);
            QString text = labelNumber(SceneUnits::suToDisplay(value, labelUnit));
            if (j == segments) {
                text += QLatin1Char(' ');
                text += suffix;
            }
            // Shifting left by half the width centres the box on its boundary: the label for 10000
            // starts at 5500 when it is 9000 wide.
            label->setLocation(glm::dvec3(value - labelWidth / 2.0, barHeight + 0.3 * textHeight, 0.0));
            label->setWidth(labelWidth);
            label->setHeight(1.4 * textHeight);
            // The text is placed inside markup, so it is escaped to keep its characters literal.
            label->setRichText(QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>"));
            label->setFontSize(fontSize);
            label->setFontFamily(m_fontFamily.value());
            label->setTextColor(m_textColor.value());
            label->setAlignment(1);
            label->setVerticalAnchor(0);
            label->setDynamic(false);
        } else {
            label->setRichText(QString());
            label->setWidth(0.0);
            label->setHeight(0.0);
            label->setLocation(glm::dvec3(0.0));
        }
    }

    int ticks = 0;
    if (minor > 0.0 && minor < major) {
        const double perInterval = std::round(major / minor);
        // The tick that would fall on the major boundary is left out: 10000 / 1000 gives 10 parts
        // and 9 ticks. The cap is applied while still in doubles, so a tiny minor interval cannot
        // overflow the int.
        if (perInterval != 0.0)
            ticks = int(std::min(perInterval - 1.0, double(kTickSlots)));
    }
    const double firstInterval = std::min(total, major);
    for (int j = 0; j < kTickSlots; ++j) {
        auto *tick = qobject_cast<LineObject *>(children[kSegmentSlots + kLabelSlots + j]);
        if (!tick)
            continue;
        const double x = (j + 1) * minor;
        // The second test matters when the total is shorter than one interval: for a total of 2500
        // and a minor interval of 1000, ticks at 1000 and 2000 show and the rest collapse.
        if (j < ticks && x < firstInterval) {
            // Location and end points add up to a line from -barHeight / 2 to 0, so ticks hang
            // below the bar.
            tick->setLocation(glm::dvec3(x, -barHeight / 4.0, 0.0));
            tick->setStartPoint(glm::dvec3(0.0, -barHeight / 4.0, 0.0));
            tick->setEndPoint(glm::dvec3(0.0, barHeight / 4.0, 0.0));
            tick->appearance().strokeColor.setValue(m_lineColor.value());
            tick->appearance().strokeWidth.setValue(1.5);
        } else {
            tick->setLocation(glm::dvec3(0.0));
            tick->setStartPoint(glm::dvec3(0.0));
            tick->setEndPoint(glm::dvec3(0.0));
            tick->appearance().strokeWidth.setValue(0.0);
        }
    }

    m_regenerating = false;
}

} // namespace VRO
