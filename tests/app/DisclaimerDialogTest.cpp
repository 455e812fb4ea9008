/*
 * Runs the modal disclaimer through a table of stored dismissal values and user answers, checking
 * how often it appears and what value the configuration holds afterwards. A polling timer finds
 * the active modal dialog, checks its texts and answers it while the call that shows it is still
 * blocking. Each case first deletes the configuration file, so nothing carries over from the case
 * before.
 */
#include "app/DisclaimerDialog.h"
#include "settings/AppConfig.h"
#include "settings/ConfigFile.h"
#include "support/PrivateHome.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace VRO;

namespace {

// Answers the dialog when it shows: ticks the box or not, then Continue or close.
struct Answer
{
    bool tick = false;
    bool viaContinue = true;
};

int runShowIfNeeded(const Answer &answer)
{
    int shown = 0;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<DisclaimerDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Counts timer ticks that found the dialog, so a result of 1 also means that the first
        // answer closed it.
        ++shown;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Welcome to VRO Quillet"));
        // The texts are joined from several literals: every word keeps its space.
        QStringList texts;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        EXPECT_TRUE(texts.join('\n').contains(QStringLiteral("cheaper hardware than competitors, whilst"))) << texts.join('\n').toStdString();
        if (answer.tick)
            dialog->findChild<QCheckBox *>()->setChecked(true);
        if (answer.viaContinue) {
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                if (button->text() == QLatin1String("Continue"))
                    button->click();
        } else {
            dialog->reject();
        }
    });
    // The timer must run before the call below, which returns only after the lambda has closed the
    // dialog.
    poll.start();
    DisclaimerDialog::showIfNeeded(nullptr);
    return shown;
}

} // namespace

TEST(DisclaimerDialog, ShowsUntilDismissed)
{
    struct Case
    {
        const char *name;
        std::optional<int> stored; // nullopt: no configuration file
        Answer answer;
        bool shows;
        int storedAfter;
    };
    const std::vector<Case> cases = {
        {"no configuration, closed without tick", std::nullopt, {false, false}, true, 0},
        {"no configuration, ticked", std::nullopt, {true, true}, true, 1},
        {"ticked and closed by Escape", std::nullopt, {true, false}, true, 1},
        {"stored zero", 0, {false, true}, true, 0},
        {"stored negative", -3, {false, true}, true, -3},
        {"stored one", 1, {}, false, 1},
        {"stored two", 2, {}, false, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(configFilePath());
        // With nullopt no file is written at all, while a stored 0 gives a file that holds 0.
        if (c.stored) {
            AppConfig config;
            config.dismissedDisclaimerVersion = *c.stored;
            config.save();
        }
        EXPECT_EQ(runShowIfNeeded(c.answer), c.shows ? 1 : 0);
        // Loaded afresh from disk: an unticked Continue over a stored -3 must leave -3 there.
        EXPECT_EQ(AppConfig::load().dismissedDisclaimerVersion, c.storedAfter);
    }
}
