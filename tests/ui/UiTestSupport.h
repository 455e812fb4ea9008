#pragma once

// Shared helpers of the theme and widget suites: the application identity
// (settings land in the test run's private folders), a stable font, and the
// comparison of widget grabs with reference images.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QListWidget>
#include <QStringList>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// The texts of a list's rows, in order.
inline QStringList listTexts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Settings of the program's own organisation and application, and a font
// that exists on every build machine so grabs are stable.
inline void useProgramIdentityAndFont()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(9);
    font.setHintingPreference(QFont::PreferNoHinting);
    QApplication::setFont(font);
}

class UiEnvironment : public testing::Environment
{
public:
    void SetUp() override { useProgramIdentityAndFont(); }
};

inline const testing::Environment *const g_uiEnvironment = testing::AddGlobalTestEnvironment(new UiEnvironment);

// Compares the widget's grab with tests/data/ui/<name>.png: same size, and
// at most 1% of pixels differing by more than 24 in any channel. With
// VRO_WRITE_REFERENCE=1 the grab is written as the new reference instead.
inline testing::AssertionResult matchesReference(QWidget *widget, const QString &name)
{
    const QImage actual = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QString path = QStringLiteral(VRO_TEST_DATA_DIR "/ui/") + name + QStringLiteral(".png");
    if (qEnvironmentVariableIntValue("VRO_WRITE_REFERENCE") == 1) {
        QDir().mkpath(QStringLiteral(VRO_TEST_DATA_DIR "/ui"));
        if (!actual.save(path))
            return testing::AssertionFailure() << "cannot write " << path.toStdString();
        return testing::AssertionSuccess();
    }
    QImage expected(path);
    if (expected.isNull())
        return testing::AssertionFailure() << "missing reference " << path.toStdString();
    expected = expected.convertToFormat(QImage::Format_ARGB32);
    if (expected.size() != actual.size())
        return testing::AssertionFailure() << name.toStdString() << ": size " << actual.width() << "x"
                                           << actual.height() << ", reference " << expected.width() << "x"
                                           << expected.height();
    qint64 differing = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(e)), std::abs(qGreen(a) - qGreen(e)),
                                    std::abs(qBlue(a) - qBlue(e)), std::abs(qAlpha(a) - qAlpha(e))});
            if (d > 24)
                ++differing;
        }
    }
    const qint64 allowed = qint64(actual.width()) * actual.height() / 100;
    if (differing > allowed) {
        actual.save(QDir::tempPath() + QStringLiteral("/") + name + QStringLiteral("-actual.png"));
        return testing::AssertionFailure() << name.toStdString() << ": " << differing << " pixels differ (allowed "
                                           << allowed << "); grab saved in " << QDir::tempPath().toStdString();
    }
    return testing::AssertionSuccess();
}
