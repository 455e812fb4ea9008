#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <array>

namespace VRO {

// The fonts of the user-interface text roles, each the application font with
// a fixed size step and weight. A snapshot: later changes of the application
// font reach the roles only through the next rebuild.
class FontManager : public QObject
{
    Q_OBJECT

public:
    enum Role : int {
        Display = 0,
        DockTitle = 1,
        SectionHeader = 2,
        Body = 3,
        FormLabel = 4,
        Control = 5,
        Mono = 6,
        Caption = 7,
    };
    static constexpr int k_roleCount = 8;

    static FontManager *instance();

    // A role outside 0..7 gives the application font of this moment.
    QFont font(int role) const;
    QString baseFamily() const { return m_baseFamily; }
    void setBaseFamily(const QString &family);
    void rebuild();

    // Size step in the signed low 32 bits, weight in the high 32 bits.
    static qint64 roleToken(int role);
    static int roleStep(int role);
    static int roleWeight(int role);

signals:
    void fontsChanged();

private:
    FontManager();

    QString m_baseFamily;
    std::array<QFont, k_roleCount> m_fonts;
};

} // namespace VRO
