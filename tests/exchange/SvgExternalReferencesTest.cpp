// The copy of an SVG drawing that Qt's renderer may see: what names a file or
// any other outside resource is gone, references inside the drawing and
// inline data stay, and what is not XML gives nothing.
#include "SvgHostileDocuments.h"

#include "exchange/svg/SvgExternalReferences.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

using namespace VRO;

namespace {

// The root declares the xlink prefix for the rows that use it; an undeclared prefix would be an
// XML error and the result would be empty.
QByteArray svg(const QByteArray &body)
{
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>" + body + "</svg>";
}

} // namespace

TEST(SvgExternalReferences, OutsideReferencesGoAndInsideOnesStay)
{
    struct Row
    {
        const char *what;
        QByteArray bytes;
        // Pieces that have to appear somewhere in the result, not the whole of it. The copy is
        // written anew, so attributes given in single quotes are expected in double quotes.
        QList<QByteArray> kept;
    };
    // An outside url() becomes none, also when its bracket is never closed, while "#" targets stay
    // in whatever case url is written. An import rule is renamed to @ignored, so 'other.css'
    // remains as mere text. The entity row expects its text filled in, as the declaration goes
    // away with the document type.
    const Row rows[] = {
        {"image in a gradient", svg("<linearGradient id='g'><image xlink:href='/secret/a.png'/></linearGradient>"),
         {"<linearGradient id=\"g\"><image/></linearGradient>"}},
        {"SVG 2 href and a file URL", svg("<image href='file:///secret/b.png'/><use href=' /secret/c.svg#x'/>"),
         {"<image/>", "<use/>"}},
        {"any prefix", svg("<image xmlns:l='http://www.w3.org/1999/xlink' l:href='/secret/d.png'/>"), {"<image"}},
        {"fragment and inline data", svg("<use xlink:href='#s'/><image xlink:href='data:image/png;base64,AAAA'/>"),
         {"xlink:href=\"#s\"", "xlink:href=\"data:image/png;base64,AAAA\""}},
        {"paint and style attribute",
         svg("<rect fill='url(/secret/e.svg#g)' stroke='URL(#g)' style='fill: url(\"/secret/f\"); "
             "stroke: url( \"#h\" )'/>"),
         {"fill=\"none\"", "stroke=\"URL(#g)\"", "style=\"fill: none; stroke: url( &quot;#h&quot; )\""}},
        {"unterminated url", svg("<rect fill='url(/secret/g'/>"), {"fill=\"none\""}},
        {"style sheet", svg("<style>@import url(/secret/h.css); @IMPORT 'other.css'; rect{fill:url(#g)}</style>"),
         {"<style>@ignored none; @ignored 'other.css'; rect{fill:url(#g)}</style>"}},
        {"style sheet in CDATA", svg("<style><![CDATA[rect{fill:url(/secret/j)}]]></style>"),
         {"<![CDATA[rect{fill:none}]]>"}},
        {"markup as a style sheet's CDATA text",
         svg("<style><![CDATA[rect{fill:red}<!DOCTYPE svg [<!ENTITY a 'b'>]><?xml-stylesheet href='x'?>]]></style>"),
         {"<style>rect{fill:red}&lt;!DOCTYPE svg [&lt;!ENTITY a 'b'&gt;]&gt;&lt;?xml-stylesheet href='x'?&gt;</style>"}},
        {"style sheet link and document type",
         "<?xml-stylesheet type='text/css' href='/secret/k.css'?><!DOCTYPE svg [<!ENTITY e 'text'>]>"
             + svg("<text>&e;</text>"),
         {"<text>text</text>"}},
        {"namespaces and attributes", svg("<g id='a' transform='scale(2)'><rect width='1' height='2'/></g>"),
         {"xmlns=\"http://www.w3.org/2000/svg\"", "xmlns:xlink=\"http://www.w3.org/1999/xlink\"",
          "<g id=\"a\" transform=\"scale(2)\"><rect width=\"1\" height=\"2\"/></g>"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const QByteArray out = svgWithoutExternalReferences(row.bytes);
        // An empty result would pass the three searches below without proving anything. The
        // assertion ends the whole test, so later rows do not run after a failure here.
        ASSERT_FALSE(out.isEmpty());
        EXPECT_FALSE(out.contains("/secret/")) << out.toStdString();
        // This and the next search look at raw bytes and would also hit such text inside a CDATA
        // section. The style sheet row with markup in it therefore expects escaped text.
        EXPECT_FALSE(out.contains("<?xml-stylesheet")) << out.toStdString();
        EXPECT_FALSE(out.contains("<!DOCTYPE")) << out.toStdString();
        for (const QByteArray &kept : row.kept)
            EXPECT_TRUE(out.contains(kept)) << kept.toStdString() << " in " << out.toStdString();
        // Nothing is left to remove.
        EXPECT_EQ(svgWithoutExternalReferences(out), out);
    }
}

TEST(SvgExternalReferences, WhatIsNotXmlGivesNothing)
{
    // Cutting 3 bytes leaves "</s" at the end, so the error shows only after the drawing has been
    // read. What was copied until then must be thrown away, not returned as a partial drawing.
    const QByteArray rows[] = {
        "",
        "\x00\x01garbage",
        svg("<rect width='1'/>").chopped(3),
        svg("<rect width='1'></g>"),
        test::entityExpansionBomb(),
    };
    for (const QByteArray &bytes : rows) {
        SCOPED_TRACE(bytes.left(60).toStdString());
        EXPECT_TRUE(svgWithoutExternalReferences(bytes).isEmpty());
    }
}
