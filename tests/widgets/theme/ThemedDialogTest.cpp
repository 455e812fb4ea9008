/*
 * Shows ThemedDialog subclasses while the theme and tint change, and checks what is painted and
 * when. Colours are read from grabbed pixels, the order of hook and repaint from a log the dialog
 * writes itself, and the overall look from a reference image per theme. Changes go through the
 * process-wide ThemeManager, so each test starts from a known theme and ends on Light.
 */
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedDialog.h"

#include "ui/UiTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace VRO;

namespace {

void resetTheme(std::string_view name)
{
    ThemeManager::instance().setPaperworkTint(false);
    ThemeManager::instance().setTheme(name);
}

class PlainDialog : public ThemedDialog
{
};

// Records hook and paint calls in one list, so their order can be compared as well as their
// number.
class CountingDialog : public ThemedDialog
{
public:
    QStringList events;

protected:
    void onThemeChanged() override { events.append(QStringLiteral("theme")); }
    void paintEvent(QPaintEvent *event) override
    {
        events.append(QStringLiteral("paint"));
        ThemedDialog::paintEvent(event);
    }
};

// Grabbing renders the widget at once, without waiting for the event loop; the pixel sits one in
// from the corner, clear of child widgets in the bare dialog used here.
QColor cornerColour(QWidget *widget)
{
    return QColor(widget->grab().toImage().pixel(1, 1));
}

} // namespace

TEST(UiThemedDialog, PaintsBackgroundOfEveryThemeAndTint)
{
    resetTheme("Light");
    PlainDialog dialog;
    dialog.resize(60, 40);
    dialog.show();
    EXPECT_EQ(cornerColour(&dialog), UiTheme::k_themes[1].background);
    ThemeManager::instance().setTheme("Dark");
    EXPECT_EQ(cornerColour(&dialog), UiTheme::k_themes[0].background);
    // The tint alone does not reach the application's palette or sheet, so the new colour shows
    // that the dialog paints from the manager's current palette.
    ThemeManager::instance().setPaperworkTint(true);
    EXPECT_EQ(cornerColour(&dialog), QColor(0x16171d));
    resetTheme("Light");
}

TEST(UiThemedDialog, HookRunsOncePerChangeBeforeRepaint)
{
    resetTheme("Light");
    CountingDialog dialog;
    dialog.resize(60, 40);
    dialog.show();
    // Uses up the paints caused by show(), so the log then holds just what the theme change
    // brings.
    QCoreApplication::processEvents();
    dialog.events.clear();

    ThemeManager::instance().setTheme("Dark");
    ThemeManager::instance().setTheme("Dark");
    // Read before events are processed: the hook has run inside setTheme, the repeated call added
    // nothing, and the repaint is still waiting.
    EXPECT_EQ(dialog.events, QStringList{QStringLiteral("theme")});
    QCoreApplication::processEvents();
    ASSERT_GE(dialog.events.size(), 2);
    EXPECT_EQ(dialog.events.count(QStringLiteral("theme")), 1);
    EXPECT_EQ(dialog.events.at(1), QStringLiteral("paint"));

    // A destroyed dialog is no longer called.
    {
        CountingDialog shortLived;
    }
    ThemeManager::instance().setTheme("Light");
    EXPECT_EQ(dialog.events.count(QStringLiteral("theme")), 2);
}

TEST(UiThemedDialog, GrabMatchesReferenceInBothThemes)
{
    for (const UiTheme::Palette &p : UiTheme::k_themes) {
        resetTheme(p.name);
        PlainDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *header = new QLabel(QStringLiteral("Section"), &dialog);
        header->setObjectName(QStringLiteral("vro-section-header"));
        auto *label = new QLabel(QStringLiteral("Name"), &dialog);
        label->setObjectName(QStringLiteral("vro-form-label"));
        auto *edit = new QLineEdit(QStringLiteral("Layer 1"), &dialog);
        auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setObjectName(QStringLiteral("vro-primary"));
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
        for (QWidget *w : std::initializer_list<QWidget *>{header, label, edit, ok, cancel})
            layout->addWidget(w);
        dialog.setFixedSize(200, 170);
        // No focused field: a blinking caret would make grabs differ.
        dialog.setFocusPolicy(Qt::StrongFocus);
        dialog.show();
        dialog.setFocus();
        QCoreApplication::processEvents();
        // fromLatin1 on data() reads up to a null character, so the theme name has to be
        // null-terminated; the Dark pass asks for themed-dialog-Dark.
        EXPECT_TRUE(matchesReference(&dialog, QStringLiteral("themed-dialog-") + QString::fromLatin1(p.name.data())));
    }
    resetTheme("Light");
}
