// Message boxes that show what a file, a document or a server says.
#include "widgets/theme/PlainMessageBox.h"

#include "tests/support/FifoReaderWatch.h"
#include "tests/support/ModalAnswer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace VRO;

namespace {

using Show = std::function<QMessageBox::StandardButton(const QString &)>;

// The defaults differ from what the cases expect (AutoText, NoIcon, empty text), so a box that was
// never read cannot pass for a correct one.
struct Seen
{
    bool shown = false;
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Shows the box, reads it, then presses `press` (or Escape when null).
QMessageBox::StandardButton showAndAnswer(const Show &show, const QString &text, QMessageBox::StandardButton press,
                                          Seen &seen)
{
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    // show() blocks in the box's own modal loop, so the reading and the key press happen in the
    // first callback while the second is still waiting; answer is set when the box closes.
    seen.shown = test::answerModal<QMessageBox>(
        [&](QMessageBox *box) {
            seen.format = box->textFormat();
            seen.text = box->text();
            seen.icon = box->icon();
            // NoButton, or a button the box does not have, gives a null pointer and falls through
            // to Escape.
            if (QAbstractButton *button = press == QMessageBox::NoButton ? nullptr : box->button(press))
                button->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        },
        [&] { answer = show(text); });
    return answer;
}

} // namespace

// A name or an error can hold what looks like markup: the box shows it as it
// stands and reads no picture it names, whichever kind of box it is; its
// buttons answer as QMessageBox's own functions do.
TEST(PlainMessageBox, ShowsTheTextAsItStandsAndAnswersLikeQMessageBox)
{
    // Declared outside the loop so that the directory outlives each watch on the path inside it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("named.png"));
    // As AutoText this string would count as rich text, and the img tag would make Qt open the
    // path in pipe.
    const QString text = QStringLiteral("<b>Could not read</b> <img src=\"%1\"> x.VRO").arg(pipe);
    struct Case
    {
        const char *what;
        Show show;
        QMessageBox::Icon icon;
        // The two differ where Escape is used: press is NoButton and the question must return No.
        QMessageBox::StandardButton press, answer;
    };
    const Case cases[] = {
        {"information, Ok", [](const QString &t) { return PlainMessageBox::information(nullptr, "T", t); },
         QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok},
        {"warning, Ok", [](const QString &t) { return PlainMessageBox::warning(nullptr, "T", t); }, QMessageBox::Warning,
         QMessageBox::Ok, QMessageBox::Ok},
        {"critical, Ok", [](const QString &t) { return PlainMessageBox::critical(nullptr, "T", t); },
         QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok},
        {"question, No", [](const QString &t) { return PlainMessageBox::question(nullptr, "T", t); },
         QMessageBox::Question, QMessageBox::No, QMessageBox::No},
        {"question, Escape is the No button", [](const QString &t) { return PlainMessageBox::question(nullptr, "T", t); },
         QMessageBox::Question, QMessageBox::NoButton, QMessageBox::No},
        {"warning with Save and Cancel, Cancel",
         [](const QString &t) {
             // Save is the default button here while Cancel is pressed, so an answer taken from
             // the default would fail.
             return PlainMessageBox::warning(nullptr, "T", t, QMessageBox::Save | QMessageBox::Cancel,
                                             QMessageBox::Save);
         },
         QMessageBox::Warning, QMessageBox::Cancel, QMessageBox::Cancel},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh watch per case ties an opened pipe to the box that caused it.
        test::FifoReaderWatch watch(pipe);
        ASSERT_TRUE(watch.made());
        Seen seen;
        EXPECT_EQ(showAndAnswer(c.show, text, c.press, seen), c.answer);
        // The fields below are filled by the callback, so they mean something only when the box
        // was shown.
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.text, text);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_FALSE(watch.opened());
    }
}
