// The built-in help topics: tools by icon path, panels by their help key,
// concepts by "term:" and a slug.
#include "widgets/help/HelpGlossary.h"

namespace VRO {

namespace {

// One row of the table below, held as pointers to UTF-16 literals. That lets the whole table be
// constexpr, with no QString created until registerGlossaryTopics runs. Rows are filled by
// position and all four members have the same type, so reordering the members would compile and
// put the texts in the wrong places.
struct BuiltIn
{
    // Identifies the topic independently of its title: the row titled Layer has the key
    // term:design-layer. A title can therefore be reworded without touching the key, while
    // changing a key changes what the topic is registered under. The keys in the table are all
    // different.
    const char16_t *key;
    // The heading in its display form, with a capital first letter even where the descriptions use
    // the word in lower case, as with Endpoint and endpoint.
    const char16_t *title;
    // Plain prose with no markup of its own. HelpCard passes the description it is given through
    // HelpGlossary::linkify and then toHtml, so links are added at display time and are not
    // written into the rows.
    const char16_t *description;
    // Holds at most one further wording for the topic, such as class for Object type or axis lock
    // for Axis extension. A second one would need another member or a different representation,
    // since the string is added whole as a single term.
    const char16_t *otherTerm; // empty when none
};

// Rows are registered from top to bottom. The pieces of a description are joined by the compiler,
// so each piece that continues a sentence ends with a space. Long dashes are written as the escape
// 2014, which keeps them independent of the source file's encoding. A row without another term
// still supplies an empty literal, because the loop below converts all four pointers.
constexpr BuiltIn k_topics[] = {
    {u":/icons/tools/design/Line.svg", u"Line",
     u"The Line tool draws a straight segment between two clicks. Each click can use snapping to lock onto an "
     u"endpoint, midpoint or intersection. Chain many segments with the Polyline tool instead.",
     u""},
    {u":/icons/tools/design/Rectangle.svg", u"Rectangle",
     u"The Rectangle tool draws a box from two opposite corners. Like every drawing tool it respects snapping, so a "
     u"corner can lock to an endpoint or an intersection. Reshape it later with the Scale tool.",
     u""},
    {u":/icons/tools/design/Polyline.svg", u"Polyline",
     u"A Polyline is a chain of connected segments drawn click by click; press A to switch a segment between "
     u"straight and arc. Each vertex can snap to an endpoint or midpoint. Unlike a single Line, it stays one object.",
     u""},
    {u":/icons/tools/design/Circle.svg", u"Circle",
     u"The Circle tool draws a circle or ellipse from a centre and radius. Snapping helps you place the centre on an "
     u"endpoint or intersection. Its corner and axis modes change how the shape is defined.",
     u""},
    {u":/icons/tools/design/Arc.svg", u"Arc",
     u"An Arc is a curved segment defined by points such as a start, an end and a point on the curve. Snapping the "
     u"ends onto an endpoint or intersection keeps it flush with neighbouring geometry.",
     u""},
    {u":/icons/tools/drawing/Text.svg", u"Text",
     u"The Text tool places a label you drag to size and then type into. Text sits on the active layer; use the "
     u"Move, Rotate and Scale tools to reposition it.",
     u""},
    {u":/icons/tools/design/Select.svg", u"Select",
     u"The Select tool picks objects, edits their vertices, and moves them when you drag. Marquee right-to-left to "
     u"catch only fully enclosed objects. Edit what you pick in the Attributes panel.",
     u""},
    {u":/icons/tools/drawing/MoveNudge.svg", u"Move",
     u"The Move tool drags picked objects to a new position. Hold Alt to drop a duplicate instead. Snapping pulls "
     u"the geometry onto an endpoint or midpoint for an exact placement.",
     u""},
    {u":/icons/tools/drawing/Rotate.svg", u"Rotate",
     u"The Rotate tool spins picked objects around a pivot. Snapping the pivot and the angle onto an endpoint keeps "
     u"the turn exact. Hold Alt to rotate a duplicate.",
     u""},
    {u":/icons/tools/drawing/Scale.svg", u"Scale",
     u"The Scale tool resizes picked objects about their centre. Drag a handle to grow or shrink; hold Alt to scale "
     u"a duplicate. Combine it with Move and Rotate to place a part precisely.",
     u""},
    {u":/icons/tools/drawing/Mirror.svg", u"Mirror",
     u"The Mirror tool reflects picked objects across an axis you click through. Hold Keep Original to leave the "
     u"source in place and add a reflected copy. Currently 2D only.",
     u""},
    {u"panel-help:dock-snapping", u"Snapping",
     u"Snapping locks the cursor onto meaningful points as you draw: the endpoint and midpoint of an edge, an "
     u"intersection where two lines cross, or an axis extension projected from a point you dwell on. It keeps a "
     u"Line or Polyline meeting its neighbours exactly.",
     u"snap"},
    {u"panel-help:dock-object-attributes", u"Attributes",
     u"The Attributes panel lists the editable properties of the picked object \u2014 its position, size, layer and "
     u"object type. Scrub a value to change it live on the canvas.",
     u"attribute"},
    {u"panel-help:dock-library", u"Library",
     u"The Library holds reusable symbols and textures. Double-click a symbol to place it, or drag a texture onto a "
     u"shape to fill it. Placed symbols live on the active layer.",
     u""},
    {u"panel-help:dock-object-organization", u"Object organization",
     u"Compartmentalising objects into Layers, Object types & Departments.", u""},
    {u"term:endpoint", u"Endpoint",
     u"An endpoint is the very tip of a line or edge \u2014 where it starts or stops. Snapping to endpoints is how "
     u"you make one Line meet another exactly. Compare the midpoint, which sits halfway along the edge.",
     u""},
    {u"term:midpoint", u"Midpoint",
     u"The midpoint is the halfway point along an edge. Snapping to it centres a join between two segments. See "
     u"also the endpoint at each tip and the intersection where edges cross.",
     u""},
    {u"term:intersection", u"Intersection",
     u"An intersection is where two edges from different objects cross. Snapping to it pins a new point exactly on "
     u"the crossing \u2014 one of the snap targets alongside the endpoint and midpoint.",
     u""},
    {u"term:axis-extension", u"Axis extension",
     u"An axis extension is a dashed guide projected horizontally or vertically from a point you briefly dwell on. "
     u"Snapping to it lines a new point up with an existing endpoint without a construction line.",
     u"axis lock"},
    {u"term:design-layer", u"Layer",
     u"A layer is a named group that objects belong to; hiding or locking a layer affects everything on it. Every "
     u"Line, Circle or Text you draw lands on the active layer, managed in the Object organization panel.",
     u"design layer"},
    {u"term:object-type", u"Object type",
     u"An object type (or class) tags objects by what they represent \u2014 a wall, a light, a truss \u2014 so "
     u"they can share data and be filtered together. Set it in the Attributes panel.",
     u"class"},
    {u"term:department", u"Department",
     u"A department is a file-level grouping of objects. Like a Layer it carries its own Visible / Transparent / "
     u"Hidden control, so you can batch-show or hide everything assigned to it at once.",
     u""},
    {u"term:origin", u"Origin",
     u"Every object has an origin \u2014 the local reference point its position, rotation and scale are measured "
     u"from. A Circle's origin is its centre; a Rectangle's is the middle of the box.",
     u"origin transform"},
};

} // namespace

// Copies the table into the glossary it is given and keeps no state of its own. HelpCard resolves
// its links through HelpGlossary::instance(), so that is the glossary that has to receive these
// topics for them to be linked on a card.
void registerGlossaryTopics(HelpGlossary &glossary)
{
    for (const BuiltIn &b : k_topics) {
        // A new topic for each row, because the previous one has been moved from. It also ensures
        // that terms starts without the entry of the row before.
        HelpTopic topic;
        // Without a length argument fromUtf16 reads up to the terminating zero, which the literals
        // supply, and makes a QString with its own copy of the text.
        topic.key = QString::fromUtf16(b.key);
        topic.title = QString::fromUtf16(b.title);
        topic.description = QString::fromUtf16(b.description);
        const QString other = QString::fromUtf16(b.otherTerm);
        // Skips the empty literal so that no empty string ends up among the terms. The Line row
        // adds nothing here, while the Snapping row adds snap.
        if (!other.isEmpty())
            topic.terms << other;
        // Hands the strings over instead of copying them; topic must not be read after this.
        glossary.registerTopic(std::move(topic));
    }
}

} // namespace VRO
