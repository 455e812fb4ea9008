/*
 * Builds a complete title block in a document: six framed parts drawn from boxes, lines and text,
 * and a layout that places them on the sheet. A part is drawn with its top-left corner at (0, 0),
 * moved so that its origin falls on the corner by which the layout anchors it, and passed on as an
 * id string. Drawing, origin and slot rule of a part therefore have to agree. A layout that
 * already has the standard name is returned as it is, so a repeated call builds nothing.
 */
#include "scene/data/paperwork/TitleBlockStarter.h"

#include "scene/data/document/Document.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "scene/data/paperwork/TextScale.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "scene/data/paperwork/TitleBlockParts.h"

#include <array>

namespace VRO::TitleBlockStarter {

namespace {

// Opaque colours with the alpha byte on top, held as signed ints; white is therefore -1.
constexpr int kBlack = int(0xFF000000u);
constexpr int kWhite = int(0xFFFFFFFFu);
constexpr int kAlignLeft = 0;
constexpr int kAlignCentre = 1;
constexpr int kAnchorMiddle = 1;

// Text heights on paper, in scene units, as point sizes.
constexpr double kCaptionSize = 22.0 / TextScale::kPaperSuPerPt;
constexpr double kValueSize = 38.0 / TextScale::kPaperSuPerPt;
constexpr double kTitleSize = 62.0 / TextScale::kPaperSuPerPt;
constexpr double kLogoSize = 90.0 / TextScale::kPaperSuPerPt;

QString sizeText(double points)
{
    // QString::number writes a decimal point whatever the locale, as CSS needs: 12.5 becomes
    // 12.500.
    return QString::number(points, 'f', 3);
}

// One pass over the placeholders, so that a value holding "%1" stays as
// typed.
QString oneLine(const QString &text, double size)
{
    // Escaping keeps an ampersand or angle bracket in the text from being read as markup; braces
    // pass through unchanged, so fields such as {sheet.number} survive.
    return QStringLiteral("<p style=\"margin:0;\"><span style=\"font-size:%1pt;color:#000000;\">%2</span></p>")
        .arg(sizeText(size), text.toHtmlEscaped());
}

QString cell(const QString &caption, double captionSize, const QString &value, double valueSize)
{
    // All four values go in with a single call, as in oneLine; chained calls would treat a %3
    // inside the caption as a placeholder.
    return QStringLiteral("<p style=\"margin:0;\"><span style=\"font-size:%1pt;color:#000000;\">%2</span></p>"
                          "<p style=\"margin:0;\"><span style=\"font-size:%3pt;color:#000000;\">%4</span></p>")
        .arg(sizeText(captionSize), caption.toHtmlEscaped(), sizeText(valueSize), value.toHtmlEscaped());
}

// Draws one part in its box with the corner (0, 0); `finish` moves every
// member so that the part's origin lands on the chosen corner.
class PartBuilder
{
public:
    PartBuilder(Document *document, const QString &name)
        : m_document(document)
        , m_part(document->addObject<Asset>())
    {
        m_part->setName(name);
        markAsTitleBlockPart(m_part);
    }

    // A rectangle is located by its centre, with corners relative to it: 1300 by 400 gives the
    // centre (650, 200) and corners at plus and minus (650, 200). The part functions call this
    // first, so the box precedes lines and text among the members.
    void frame(double width, double height, double strokeWidth)
    {
        auto *box = member<RectangleObject>();
        box->setLocation({width / 2.0, height / 2.0, 0.0});
        box->setCorner1({-width / 2.0, -height / 2.0, 0.0});
        box->setCorner2({width / 2.0, height / 2.0, 0.0});
        box->appearance().strokeColor.setValue(kBlack);
        box->appearance().strokeWidth.setValue(strokeWidth);
        box->appearance().isClosed.setValue(true);
        box->appearance().fillColor.setValue(kWhite);
        box->appearance().fillOpacity.setValue(1.0);
    }

    // start and end are relative to location: (650, 250) with ends at x -650 and 650 draws a line
    // from x 0 to 1300 at y 250.
    void rule(const glm::dvec3 &location, const glm::dvec3 &start, const glm::dvec3 &end, double strokeWidth)
    {
        auto *line = member<LineObject>();
        line->setLocation(location);
        line->setStartPoint(start);
        line->setEndPoint(end);
        line->appearance().strokeColor.setValue(kBlack);
        line->appearance().strokeWidth.setValue(strokeWidth);
    }

    // Here x and y are the top-left corner of the text box, not its centre as in frame. The size
    // is given both in the markup and as the object's own font size, so the two should match.
    void text(double x, double y, double width, double height, const QString &html, double size, int alignment)
    {
        auto *label = member<TextObject>();
        label->setLocation({x, y, 0.0});
        label->setWidth(width);
        label->setHeight(height);
        label->setRichText(html);
        label->setFontSize(size);
        label->setTextColor(kBlack);
        label->setAlignment(alignment);
        label->setVerticalAnchor(kAnchorMiddle);
        label->setDynamic(false);
        label->appearance().strokeWidth.setValue(0.0);
        label->appearance().fillOpacity.setValue(0.0);
    }

    // Moving by (-1300, -400) puts the bottom-right corner of a 1300 by 400 part at (0, 0).
    // Shifting the locations is enough, as corners and end points are relative to them. Call it
    // once, after the last member: a second call would shift everything again.
    Asset *finish(double moveX, double moveY)
    {
        for (DocumentObject *member : m_part->childObjects().linkedObjects())
            if (auto *scene = qobject_cast<SceneObject *>(member)) {
                const glm::dvec3 location = scene->location();
                scene->setLocation({location.x + moveX, location.y + moveY, location.z});
            }
        return m_part;
    }

private:
    template <typename T>
    T *member()
    {
        // The member is tied to the part from both sides, in place of a design layer and object
        // type. finish finds members through childObjects, so an object not added there would not
        // be moved.
        auto *object = m_document->addObject<T>();
        object->designLayerLink().clearLink();
        object->objectTypeLink().clearLink();
        object->parentAssetLink().setLink(m_part);
        m_part->childObjects().addLink(object);
        return object;
    }

    Document *m_document;
    Asset *m_part;
};

// The line at y 250 divides the box: the title takes y 10 to 250, the sheet number 260 to 390. The
// id is returned as a string because that is how a slot names its part.
QString buildSheetTitle(Document *document)
{
    PartBuilder part(document, QStringLiteral("Sheet Title & Number"));
    part.frame(1300, 400, 3);
    part.rule({650, 250, 0}, {-650, 0, 0}, {650, 0, 0}, 2);
    part.text(15, 10, 1270, 240, cell(QStringLiteral("SHEET TITLE"), kCaptionSize, QStringLiteral("{sheet.name}"), kTitleSize),
              kTitleSize, kAlignLeft);
    part.text(15, 260, 1270, 130, oneLine(QStringLiteral("Sheet {sheet.number} of {sheet.count}"), kValueSize),
              kValueSize, kAlignLeft);
    return part.finish(-1300, -400)->id().toString();
}

// "Drawn / Checked" and "Scale & Date": one framed row of two cells.
QString buildTwoCells(Document *document, const QString &name, const QString &leftCaption, const QString &leftValue,
                      const QString &rightCaption, const QString &rightValue)
{
    PartBuilder part(document, name);
    part.frame(1300, 140, 2);
    // The divider at x 650 leaves equal cells: text runs from 12 to 638 on the left and from 662
    // to 1288 on the right.
    part.rule({650, 70, 0}, {0, -70, 0}, {0, 70, 0}, 2);
    part.text(12, 8, 626, 124, cell(leftCaption, kCaptionSize, leftValue, kValueSize), kValueSize, kAlignLeft);
    part.text(662, 8, 626, 124, cell(rightCaption, kCaptionSize, rightValue, kValueSize), kValueSize, kAlignLeft);
    return part.finish(-1300, -140)->id().toString();
}

QString buildRevision(Document *document)
{
    PartBuilder part(document, QStringLiteral("Revision Table"));
    part.frame(1300, 220, 2);
    // The centred text boxes below fill whole cells of this grid, so their positions and sizes
    // must follow if a line moves.
    part.rule({650, 90, 0}, {-650, 0, 0}, {650, 0, 0}, 1.5);
    part.rule({300, 110, 0}, {0, -110, 0}, {0, 110, 0}, 1.5);
    part.rule({760, 110, 0}, {0, -110, 0}, {0, 110, 0}, 1.5);
    part.text(0, 0, 300, 90, oneLine(QStringLiteral("REV"), kCaptionSize), kCaptionSize, kAlignCentre);
    part.text(300, 0, 460, 90, oneLine(QStringLiteral("DATE"), kCaptionSize), kCaptionSize, kAlignCentre);
    part.text(760, 0, 540, 90, oneLine(QStringLiteral("DESCRIPTION"), kCaptionSize), kCaptionSize, kAlignCentre);
    part.text(0, 90, 300, 130, oneLine(QStringLiteral("{revision}"), kValueSize), kValueSize, kAlignCentre);
    part.text(300, 90, 460, 130, oneLine(QStringLiteral("{date}"), kValueSize), kValueSize, kAlignCentre);
    return part.finish(-1300, -220)->id().toString();
}

QString buildCompanyLogo(Document *document)
{
    PartBuilder part(document, QStringLiteral("Company Logo"));
    part.frame(600, 400, 2);
    part.text(0, 110, 600, 160, oneLine(QStringLiteral("LOGO"), kLogoSize), kLogoSize, kAlignCentre);
    part.text(10, 300, 580, 90, oneLine(QStringLiteral("{project.company}"), kValueSize), kValueSize, kAlignCentre);
    // The origin goes to the bottom-left corner, matching the slot LOGO, which is anchored at the
    // sheet's bottom-left.
    return part.finish(0, -400)->id().toString();
}

QString buildProjectInfo(Document *document)
{
    PartBuilder builder(document, QStringLiteral("Project Info"));
    builder.frame(1800, 400, 2);
    builder.rule({900, 200, 0}, {-900, 0, 0}, {900, 0, 0}, 1.5);
    builder.rule({900, 300, 0}, {0, -100, 0}, {0, 100, 0}, 1.5);
    builder.text(15, 8, 1770, 184, cell(QStringLiteral("PROJECT"), kCaptionSize, QStringLiteral("{project.name}"), kTitleSize),
                 kTitleSize, kAlignLeft);
    builder.text(12, 208, 876, 184, cell(QStringLiteral("CLIENT"), kCaptionSize, QStringLiteral("{project.client}"), kValueSize),
                 kValueSize, kAlignLeft);
    builder.text(912, 208, 876, 184, cell(QStringLiteral("VENUE"), kCaptionSize, QStringLiteral("{project.venue}"), kValueSize),
                 kValueSize, kAlignLeft);
    Asset *part = builder.finish(0, -400);
    // The one part that grows: its client/venue row widens with the sheet.
    part->setStretchEnabled(true);
    part->setStretchAxis(0);
    // This x lies in the right-hand cell, between the divider at 900 and the edge at 1800. finish
    // moved the part only vertically, so the drawn x still holds. The stretch settings come after
    // the builder's constructor, where markAsTitleBlockPart resets them.
    part->setStretchLinePosition(1620);
    part->setMinimumSize(1200, 0);
    return part->id().toString();
}

tbl::Ref sheet()
{
    return tbl::Ref{};
}

tbl::Ref slotRef(const QString &id)
{
    return tbl::Ref{1, id};
}

// fx and fy are fractions of the anchor's rectangle, with y downward: (0, 0) is its top-left and
// (1, 1) its bottom-right corner. The part's origin lands on that point.
tbl::Slot anchored(const QString &id, const QString &part, qint32 mode, const tbl::Ref &anchor, double fx, double fy)
{
    tbl::Slot slot;
    slot.id = id;
    slot.part = part;
    slot.rule.mode = mode;
    slot.rule.anchorRef = anchor;
    slot.rule.fx = fx;
    slot.rule.fy = fy;
    return slot;
}

// Parts in slot order: "A", "DC", "SC", "RV", "LOGO", "PI".
QList<tbl::Slot> starterSlots(const std::array<QString, 6> &parts)
{
    // The fill runs from the right edge of LOGO (2) to the left edge of A (0). On a sheet 4200
    // wide, with LOGO taking 0 to 600 and A 2900 to 4200, it is 2300 wide.
    tbl::Slot fill = anchored(QStringLiteral("PI"), parts[5], 2, sheet(), 0, 1);
    fill.rule.fillH = true;
    fill.rule.hStart = slotRef(QStringLiteral("LOGO"));
    fill.rule.hStartE = 2;
    fill.rule.hEnd = slotRef(QStringLiteral("A"));
    fill.rule.hEndE = 0;
    // resolveLayout accepts references to earlier slots only, so A, DC, SC and RV must keep this
    // order and PI must follow both LOGO and A. With fy 0 and origins at the bottom right, the
    // first four stack upward: at heights of 400, 140, 140 and 220 they reach 900 above the
    // sheet's bottom edge.
    return {
        anchored(QStringLiteral("A"), parts[0], 0, sheet(), 1, 1),
        anchored(QStringLiteral("DC"), parts[1], 1, slotRef(QStringLiteral("A")), 1, 0),
        anchored(QStringLiteral("SC"), parts[2], 1, slotRef(QStringLiteral("DC")), 1, 0),
        anchored(QStringLiteral("RV"), parts[3], 1, slotRef(QStringLiteral("SC")), 1, 0),
        anchored(QStringLiteral("LOGO"), parts[4], 0, sheet(), 0, 1),
        fill,
    };
}

} // namespace

// find and build both take the name from here, so changing it leaves layouts under the old name
// unrecognised.
QLatin1String standardLayoutName()
{
    return QLatin1String("Standard");
}

TitleBlockLayout *find(const Document *document)
{
    if (!document)
        return nullptr;
    for (const auto &object : document->objects())
        if (auto *layout = qobject_cast<TitleBlockLayout *>(object.get()); layout && layout->name() == standardLayoutName())
            return layout;
    return nullptr;
}

bool exists(const Document *document)
{
    return find(document) != nullptr;
}

TitleBlockLayout *build(Document *document)
{
    if (!document)
        return nullptr;
    if (TitleBlockLayout *existing = find(document))
        return existing;
    // Nothing built here belongs to the sheet or group the user works in.
    DocumentObject *previousContainer = document->activeContainer();
    // Put back once the layout is created; a return added in between would leave the document
    // without its active container.
    document->setActiveContainer(nullptr);
    // A braced list is evaluated from left to right, so the parts join the document in the order
    // that starterSlots expects by index.
    const std::array<QString, 6> parts = {
        buildSheetTitle(document),
        buildTwoCells(document, QStringLiteral("Drawn / Checked"), QStringLiteral("DRAWN"),
                      QStringLiteral("{project.drawnBy}"), QStringLiteral("CHECKED"),
                      QStringLiteral("{project.checkedBy}")),
        buildTwoCells(document, QStringLiteral("Scale & Date"), QStringLiteral("SCALE"), QStringLiteral("{sheet.scale}"),
                      QStringLiteral("DATE"), QStringLiteral("{date}")),
        buildRevision(document),
        buildCompanyLogo(document),
        buildProjectInfo(document),
    };
    auto *layout = document->addObject<TitleBlockLayout>();
    layout->setName(standardLayoutName());
    layout->setSlots(starterSlots(parts));
    document->setActiveContainer(previousContainer);
    if (ProjectInfo *info = ProjectInfo::findOrCreate(document))
        info->defaultTitleBlockLayout().setLink(layout);
    return layout;
}

TitleBlockLayout *generate(Document *document)
{
    if (!document)
        return nullptr;
    // Checked before the transaction opens, since build would find the layout too late to avoid an
    // empty undo step.
    if (TitleBlockLayout *existing = find(document))
        return existing;
    document->openTransaction(QStringLiteral("Insert Standard Title Block"));
    TitleBlockLayout *layout = build(document);
    document->commitTransaction();
    return layout;
}

} // namespace VRO::TitleBlockStarter
