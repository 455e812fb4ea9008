// Tooltips over names that a document, a library, a file or a script gives.
#include "widgets/theme/PlainToolTip.h"

#include "tests/support/FifoReaderWatch.h"
#include "tests/support/ShownTooltip.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>

using namespace VRO;

TEST(PlainToolTip, NamesShowAsTheyStandAndNoFileTheyNameIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("named.png"));
    // The list mixes plain names, tags that name the pipe through src, background and CSS url(),
    // entities already written out, and markup after a line break.
    const QString names[] = {
        QStringLiteral("Chair"),
        "<img src=\"" + pipe + "\">Chair",
        "<img src=" + pipe + ">",
        "<table background=\"" + pipe + "\"><tr><td>t</td></tr></table>",
        "<p style=\"background-image:url(" + pipe + ")\">c</p>",
        QStringLiteral("<b>bold</b> & <i>italic</i>"),
        QStringLiteral("a &lt;b&gt; name"),
        QStringLiteral("<!DOCTYPE html><html><body>x</body></html>"),
        "  <img src=\"" + pipe + "\">\nType: Symbol    Source: Table\nTags: <b>, &amp;",
        QStringLiteral("Plain first line\n<img src=\"later\"> stays as written"),
        QStringLiteral("<unknown-tag>x"),
    };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        test::FifoReaderWatch watch(pipe);
        ASSERT_TRUE(watch.made());
        const QString tip = plainToolTip(name);
        EXPECT_EQ(test::shownTooltip(tip), name);
        // A QLabel starts in AutoText, so sizing it lays the tip out and would load a picture
        // named by live markup.
        QLabel label(tip);
        label.adjustSize();
        EXPECT_FALSE(watch.opened());
        // Qt::mightBeRichText makes the plain or rich choice for AutoText. Chair is plain to it,
        // so that tip must come back unchanged, without escapes that would then show as text.
        if (!Qt::mightBeRichText(name))
            EXPECT_EQ(tip, name) << "text Qt shows as it stands is left as it is";
    }
}
