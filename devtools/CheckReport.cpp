/*
 * Writes one line per check as soon as it is known, remembers whether any failed, and turns that
 * into the closing line and exit code.
 */
#include "devtools/CheckReport.h"

#include "devtools/HeadlessExports.h"

#include <QLocale>

namespace VRO::devtools {

bool CheckReport::check(bool passed, const QString &label)
{
    // Joined as UTF-8 bytes and written raw, so a percent sign in a label is plain text.
    const QByteArray line = (passed ? QByteArrayLiteral("ok   ") : QByteArrayLiteral("FAIL ")) + label.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), m_out);
    // Each line is out before the next step runs, also when one crashes.
    std::fflush(m_out);
    if (!passed)
        m_allPassed = false;
    return passed;
}

int CheckReport::finish()
{
    std::fputs(m_allPassed ? "PASS\n" : "FAIL\n", m_out);
    std::fflush(m_out);
    return m_allPassed ? 0 : 1;
}

bool CheckLines::check(bool passed, const QString &text)
{
    if (!passed)
        ++m_failures;
    // Both values go in through one arg call, so a "%1" inside the check text is not replaced.
    headless::emitLine(QStringLiteral("  [%1] %2").arg(passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"), text));
    return passed;
}

int CheckLines::finish() const
{
    headless::emitLine(m_failures == 0 ? m_name + QStringLiteral(": OK")
                                       : QStringLiteral("%1: %2 FAILURE(S)").arg(m_name).arg(m_failures));
    return m_failures == 0 ? 0 : 1;
}

QString checkNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace VRO::devtools
