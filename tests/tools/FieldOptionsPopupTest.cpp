/*
 * Drives the field options popup the way a user would and checks the token text it sends back. A
 * small fixture parses a token, builds the popup from it and collects each text the popup emits.
 * The tests then set the popup's own combo, spin and check boxes and compare the result with a
 * full expected token. The last test moves to geometry: it shows the popup at points near the
 * screen's edges and reads back where it landed.
 */
#include "tools/FieldOptionsPopup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// The connection captures this, so a Popup has to stay where it was built. The lambda writes into
// emitted while popup is alive.
struct Popup
{
    explicit Popup(const char *content, QuantityKind kind = QuantityKind::None)
        : popup(FieldResolver::parseToken(QString::fromUtf8(content)), kind)
    {
        QObject::connect(&popup, &FieldOptionsPopup::tokenEdited, &popup, [this](const QString &t) { emitted << t; });
    }
    FieldOptionsPopup popup;
    QStringList emitted;
};

} // namespace

TEST(FieldOptionsPopupTest, OutOfRangeOptionsAreClampedOnTheFirstChange)
{
    struct Case
    {
        const char *content;
        std::function<void(FieldOptionsPopup &)> change;
        const char *emitted;
    };
    // Each change touches one control, yet the whole token is rewritten. With "k|dp=9" only the
    // case combo moves, and the emitted text also carries dp lowered to 6; pad=12 comes back as 8
    // in the same way. Setting an option to its default drops it from the token, so decimals at -1
    // turns "k|dp=2" into "k".
    const Case cases[] = {
        {"k|dp=9", [](FieldOptionsPopup &p) { p.caseCombo->setCurrentIndex(1); }, "k|dp=6|case=upper"},
        {"k|pad=12", [](FieldOptionsPopup &p) { p.caseCombo->setCurrentIndex(2); }, "k|pad=8|case=lower"},
        {"k|dp=2", [](FieldOptionsPopup &p) { p.decimalsBox->setValue(-1); }, "k"},
        {"k|case=upper", [](FieldOptionsPopup &p) { p.caseCombo->setCurrentIndex(0); }, "k"},
        {"k|empty=dash", [](FieldOptionsPopup &p) { p.emptyCombo->setCurrentIndex(0); }, "k"},
        {"k", [](FieldOptionsPopup &p) { p.emptyCombo->setCurrentIndex(3); }, "k|empty=shape"},
        {"k|units=1", [](FieldOptionsPopup &p) { p.leadingZerosBox->setValue(3); }, "k|units=1|pad=3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        Popup p(c.content);
        EXPECT_TRUE(p.emitted.isEmpty()) << "building emits nothing";
        // The default kind is None, which gets no units box. The units=1 case still has to keep
        // that option, though no control shows it.
        EXPECT_EQ(p.popup.unitsCheck, nullptr);
        c.change(p.popup);
        // One change must give one token. The assert also stops the test before first() could run
        // on an empty list.
        ASSERT_EQ(p.emitted.size(), 1);
        EXPECT_EQ(p.emitted.first(), QString::fromUtf8(c.emitted));
    }
    Popup automatic("k");
    EXPECT_EQ(automatic.popup.decimalsBox->text(), QStringLiteral("Auto"));
    EXPECT_EQ(automatic.popup.objectName(), QStringLiteral("vro-field-options-popup"));
}

TEST(FieldOptionsPopupTest, UnitsFollowTheCheckBoxForLengthsAndAngles)
{
    for (const QuantityKind kind : {QuantityKind::Length, QuantityKind::Angle}) {
        Popup p("k|dp=1", kind);
        ASSERT_NE(p.popup.unitsCheck, nullptr);
        EXPECT_FALSE(p.popup.unitsCheck->isChecked());
        // The box starts unchecked because the token has no units option, so this is a real change
        // and emits. Unchecking removes the option again rather than writing units=0.
        p.popup.unitsCheck->setChecked(true);
        EXPECT_EQ(p.emitted.last(), QStringLiteral("k|dp=1|units=1"));
        p.popup.unitsCheck->setChecked(false);
        EXPECT_EQ(p.emitted.last(), QStringLiteral("k|dp=1"));
    }
}

TEST(FieldOptionsPopupTest, ShownInsideTheScreenNearItsEdges)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    Popup p("k");
    // Inside the area the point is taken as it is; the platform may add a
    // frame offset of its own, measured here.
    const QPoint inside = area.topLeft() + QPoint(5, 7);
    p.popup.showAt(inside);
    const QPoint frame = p.popup.pos() - inside;
    p.popup.close();
    struct Case
    {
        const char *name;
        QPoint at;
        QPoint expected;
    };
    // Read after the first showing, so the expected corners use the size the popup had on screen.
    const QSize size = p.popup.size();
    const Case cases[] = {
        {"bottom right", area.bottomRight(), {area.right() - size.width(), area.bottom() - size.height()}},
        {"off every screen: taken as it is", area.bottomRight() + QPoint(500, 500),
         area.bottomRight() + QPoint(500, 500)},
        {"right edge only", {area.right(), area.top() + 20}, {area.right() - size.width(), area.top() + 20}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        p.popup.showAt(c.at);
        // Taking off the measured frame offset leaves the point the popup chose. At the bottom
        // right that is the corner less the full width and height; at the right edge only x moves
        // and y stays at top + 20.
        EXPECT_EQ(p.popup.pos() - frame, c.expected);
        p.popup.close();
    }
}
