/*
 * Draws a title block through thirteen child objects whose place in the child list tells their
 * role: 0 is the frame, 1 to 4 the dividers, 5 to 12 the cell labels. buildChildren creates them
 * once in that order; regenerateChildren, also run by each recompute, finds them by index and
 * rewrites their geometry, style and text from the block's attributes. The text comes from
 * fields() by way of cellValue. The flag m_rewriting is up during a rewrite and turns away calls
 * that arrive meanwhile.
 */
#include "scene/data/paperwork/TitleBlock.h"

#include "scene/data/document/Document.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/TextScale.h"

#include <array>

namespace VRO {

TitleBlock::TitleBlock()
{
    addAttribute(&m_projectName, QStringLiteral("ProjectName"));
    addAttribute(&m_sheetTitle, QStringLiteral("SheetTitle"));
    addAttribute(&m_sheetNumber, QStringLiteral("SheetNumber"));
    addAttribute(&m_revision, QStringLiteral("Revision"));
    addAttribute(&m_scaleText, QStringLiteral("ScaleText"));
    addAttribute(&m_dateText, QStringLiteral("DateText"));
    addAttribute(&m_drawnBy, QStringLiteral("DrawnBy"));
    addAttribute(&m_checkedBy, QStringLiteral("CheckedBy"));
    addAttribute(&m_sheetLink, QStringLiteral("SheetLink"));
    addAttribute(&m_linkSheetName, QStringLiteral("LinkSheetName"));
    addAttribute(&m_textHeight, QStringLiteral("TextHeight"));
    addAttribute(&m_fontFamily, QStringLiteral("FontFamily"));
    addAttribute(&m_textColor, QStringLiteral("TextColor"));
    addAttribute(&m_lineColor, QStringLiteral("LineColor"));
    addAttribute(&m_backgroundColor, QStringLiteral("BackgroundColor"));
    m_label.setValue(QStringLiteral("Title Block"));
    m_linkSheetName.setValue(true);
    m_textHeight.setValue(35.0);
    // Colours are held as signed ints, hence the cast; -1 is the same 32 bits as 0xFFFFFFFF.
    m_textColor.setValue(int(0xFF000000u));
    m_lineColor.setValue(int(0xFF000000u));
    m_backgroundColor.setValue(-1);
}

QString TitleBlock::typeName() const
{
    return QStringLiteral("TitleBlock");
}

namespace {

// One frame, four dividers and eight labels. kCells has to match the length of fields(), which is
// indexed up to kCells - 1.
constexpr int kChildCount = 13;
constexpr int kCells = 8;

EditableAttribute row(const char *label, Attribute *attribute, int hint = EditorHint::Auto)
{
    EditableAttribute r;
    r.label = QString::fromLatin1(label);
    r.attribute = attribute;
    r.hint = hint;
    return r;
}

} // namespace

void TitleBlock::recompute()
{
    CompositeObject::recompute();
    regenerateChildren();
}

QList<EditableAttribute> TitleBlock::editableAttributes() const
{
    // The rows hold pointers through which an editor changes the attributes, so this const method
    // has to cast its own constness away.
    auto *self = const_cast<TitleBlock *>(this);
    return {row("Project", &self->m_projectName),
            row("Title", &self->m_sheetTitle),
            row("Drawing No.", &self->m_sheetNumber),
            row("Revision", &self->m_revision),
            row("Scale", &self->m_scaleText),
            row("Date", &self->m_dateText),
            row("Drawn By", &self->m_drawnBy),
            row("Checked By", &self->m_checkedBy),
            row("Link Sheet Name", &self->m_linkSheetName),
            row("Text Height", &self->m_textHeight, EditorHint::Length),
            row("Font", &self->m_fontFamily, EditorHint::FontFamily),
            row("Text Colour", &self->m_textColor, EditorHint::Colour),
            row("Line Colour", &self->m_lineColor, EditorHint::Colour),
            row("Background", &self->m_backgroundColor, EditorHint::Colour)};
}

QList<QPair<QString, const AttributeString *>> TitleBlock::fields() const
{
    // The order is the cell index. cellValue relies on the title being entry 1, and
    // regenerateChildren pairs entry i with child 5 + i.
    return {{QStringLiteral("PROJECT"), &m_projectName}, {QStringLiteral("TITLE"), &m_sheetTitle},
            {QStringLiteral("DRAWING No."), &m_sheetNumber}, {QStringLiteral("REVISION"), &m_revision},
            {QStringLiteral("SCALE"), &m_scaleText},          {QStringLiteral("DATE"), &m_dateText},
            {QStringLiteral("DRAWN BY"), &m_drawnBy},         {QStringLiteral("CHECKED BY"), &m_checkedBy}};
}

QString TitleBlock::cellValue(int index) const
{
    // Checked before fields().at(), which must not be given an index out of range.
    if (index < 0 || index >= kCells)
        return QString();
    // The linked sheet's label replaces the typed title while linking is on; without a linked
    // object the typed title shows.
    if (index == 1 && m_linkSheetName.value() && m_sheetLink.linkedObject())
        return m_sheetLink.linkedObject()->label();
    return fields().at(index).second->value();
}

void TitleBlock::buildChildren(Document *doc)
{
    if (!doc || !childrenLink().ids().empty())
        return;
    DocumentObject *layer = designLayerLink().linkedObject();
    DocumentObject *type = objectTypeLink().linkedObject();
    std::array<SceneObject *, kChildCount> made{};
    // The order of creation is the order in which regenerateChildren looks the children up; a new
    // child must not shift these indexes without changing them there too.
    made[0] = doc->addObject<RectangleObject>(layer, type);
    for (int k = 1; k <= 4; ++k)
        made[k] = doc->addObject<LineObject>(layer, type);
    for (int k = 5; k < kChildCount; ++k) {
        auto *text = doc->addObject<TextObject>(layer, type);
        // The labels show text alone: no outline, and a fill that is fully transparent.
        text->appearance().strokeWidth.setValue(0.0);
        text->appearance().fillOpacity.setValue(0.0);
        made[k] = text;
    }
    for (SceneObject *child : made)
        addChild(child);
    regenerateChildren();
}

void TitleBlock::regenerateChildren()
{
    if (m_rewriting)
        return;
    const std::vector<DocumentObject *> &children = childrenLink().linkedObjects();
    // Another count means the children are not the set that buildChildren makes, or that it is
    // still adding them, and the fixed indexes below would not hold.
    if (children.size() != size_t(kChildCount))
        return;
    auto *frame = qobject_cast<RectangleObject *>(children[0]);
    if (!frame)
        return;
    // Raised after the checks above, so an early return cannot leave it set and block later
    // rewrites.
    m_rewriting = true;

    // The text height drives the whole layout. With the default 35, a row is e = 84 high, a column
    // d = 490 wide and the padding p = 14; a height of zero or less is treated as 35.
    const double a = m_textHeight.value() > 0.0 ? m_textHeight.value() : 35.0;
    const double e = 2.4 * a;
    const double d = 14.0 * a;
    const double p = 0.4 * a;
    const int lineColor = m_lineColor.value();

    // The frame sits at its centre with corners on either side: for 35 the centre is (490, 168)
    // and the block spans 980 by 336, which is two columns by four rows.
    frame->setLocation({14.0 * a, 4.8 * a, 0.0});
    frame->setCorner1({-14.0 * a, -4.8 * a, 0.0});
    frame->setCorner2({14.0 * a, 4.8 * a, 0.0});
    frame->appearance().isClosed.setValue(true);
    frame->appearance().strokeColor.setValue(lineColor);
    frame->appearance().strokeWidth.setValue(4.0);
    frame->appearance().fillColor.setValue(m_backgroundColor.value());
    frame->appearance().fillOpacity.setValue(1.0);

    const auto divider = [&](int index, const glm::dvec3 &location, const glm::dvec3 &start, const glm::dvec3 &end) {
        auto *line = qobject_cast<LineObject *>(children[size_t(index)]);
        if (!line)
            return;
        line->setLocation(location);
        line->setStartPoint(start);
        line->setEndPoint(end);
        line->appearance().strokeColor.setValue(lineColor);
        line->appearance().strokeWidth.setValue(3.0);
    };
    // Horizontal lines between the four rows, at y = 84, 168 and 252 for a height of 35.
    for (int k = 1; k <= 3; ++k)
        divider(k, {14.0 * a, k * e, 0.0}, {-14.0 * a, 0.0, 0.0}, {14.0 * a, 0.0, 0.0});
    // The vertical line between the columns, at x = 490 over the full height of 336.
    divider(4, {14.0 * a, 4.8 * a, 0.0}, {0.0, -4.8 * a, 0.0}, {0.0, 4.8 * a, 0.0});

    // Turns the height from scene units into points. A height of 35 is 35 / (254 / 72), about 9.92
    // pt, on paper, but about 0.14 pt at the design scale; captions are 0.62 of that.
    const double t = a / TextScale::suPerPt(this);
    const double caption = 0.62 * t;
    const auto cells = fields();
    for (int i = 0; i < kCells; ++i) {
        auto *label = qobject_cast<TextObject *>(children[size_t(5 + i)]);
        if (!label)
            continue;
        // For a height of 35, cell 5 lies in column 1 and row 2, so its label starts at (504, 182)
        // and measures 462 by 56.
        label->setLocation({(i % 2) * d + p, (i / 2) * e + p, 0.0});
        label->setWidth(d - 2.0 * p);
        label->setHeight(e - 2.0 * p);
        // Captions and values are escaped because they go into HTML. The four arguments are filled
        // in by one arg() call, so a "%1" typed into a value is not taken for a placeholder.
        label->setRichText(QStringLiteral("<p style=\"margin:0;\"><span style=\"font-size:%1pt;\">%2</span></p>"
                                          "<p style=\"margin:0;\"><span style=\"font-size:%3pt;\">%4</span></p>")
                               .arg(QString::number(caption, 'f', 3), cells[i].first.toHtmlEscaped(),
                                    QString::number(t, 'f', 3), cellValue(i).toHtmlEscaped()));
        label->setFontSize(t);
        label->setFontFamily(m_fontFamily.value());
        label->setTextColor(m_textColor.value());
        label->setAlignment(0);
        label->setVerticalAnchor(0);
        label->setDynamic(false);
    }
    m_rewriting = false;
}

} // namespace VRO
