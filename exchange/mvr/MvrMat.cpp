/*
 * Handles placements held as twelve numbers: three axis rows at indices 0 to 8 and the offset at 9
 * to 11, applied to row vectors. parse and format convert them to and from text, multiply and
 * inverse combine them, and the glm functions carry each row over as a matrix column. The document
 * conversions also turn Y around and scale the offset by ten, and docMatToMvr undoes mvrToDocMat.
 * Nothing is kept between calls.
 */
#include "exchange/mvr/MvrMat.h"

#include <charconv>
#include <cmath>

namespace VRO {

namespace {

// Determinant of the axes alone; the offset plays no part. A negative result means the axes change
// handedness.
double det3(const std::array<double, 12> &m)
{
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6])
           + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

bool isBlank(QChar c)
{
    return c.isSpace();
}

} // namespace

QString MvrMat::formatNumber(double value)
{
    // Rotation residue such as 6.1e-17 becomes a plain 0, and negative zero never shows up as
    // "-0".
    if (!std::isfinite(value) || std::fabs(value) < 1e-12)
        return QStringLiteral("0");
    // to_chars ignores the C locale, unlike printf.
    char buf[40];
    // Twelve digits with sign, point and exponent stay well below 40 characters, so the error code
    // needs no check. Large values use an exponent: 1e15 gives "1e+15".
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 12);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

QString MvrMat::format(const MvrMatrix &matrix)
{
    QString out;
    out.reserve(96);
    for (int g = 0; g < 4; ++g) {
        out.append(QLatin1Char('{'));
        for (int i = 0; i < 3; ++i) {
            if (i)
                out.append(QLatin1Char(','));
            out.append(formatNumber(matrix.m[std::size_t(g * 3 + i)]));
        }
        out.append(QLatin1Char('}'));
    }
    return out;
}

// Numbers are gathered in a local array and copied to out only after the last check, so a failure
// halfway leaves the identity set here.
bool MvrMat::parse(QStringView text, MvrMatrix &out)
{
    out = identity();
    QString compact;
    bool hasBlank = false;
    // Blanks are removed everywhere, even inside a number, and the copy is made only if there is
    // one. compact is declared outside that block because text becomes a view into it.
    for (const QChar c : text) {
        if (isBlank(c)) {
            hasBlank = true;
            break;
        }
    }
    if (hasBlank) {
        compact.reserve(text.size());
        for (const QChar c : text)
            if (!isBlank(c))
                compact.append(c);
        text = compact;
    }
    if (text.isEmpty())
        return false;

    std::array<double, 12> values{};
    bool inGroup = false;
    int inCurrent = 0;
    int total = 0;
    int closed = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c == QLatin1Char('{')) {
            if (inGroup)
                return false;
            inGroup = true;
            inCurrent = 0;
            ++i;
        } else if (c == QLatin1Char('}')) {
            if (!inGroup || inCurrent != 3)
                return false;
            inGroup = false;
            ++closed;
            ++i;
        } else if (c == QLatin1Char(',')) {
            ++i;
        } else {
            if (!inGroup)
                return false;
            qsizetype end = i;
            // The character at i is no delimiter, so end moves at least one step and the outer
            // loop always advances.
            while (end < n && text[end] != QLatin1Char('{') && text[end] != QLatin1Char('}')
                   && text[end] != QLatin1Char(','))
                ++end;
            bool ok = false;
            const double v = text.mid(i, end - i).toDouble(&ok);
            // The total check also guards the array index: a thirteenth number fails here before
            // it is stored.
            if (!ok || !std::isfinite(v) || inCurrent >= 3 || total >= 12)
                return false;
            values[std::size_t(total++)] = v;
            ++inCurrent;
            i = end;
        }
    }
    // Four full groups followed by a lone opening brace pass both counts, and only inGroup catches
    // them.
    if (closed != 4 || total != 12 || inGroup)
        return false;
    out.m = values;
    return true;
}

bool MvrMat::isIdentity(const MvrMatrix &matrix, double tolerance)
{
    const MvrMatrix id;
    // Written as a negated comparison so that NaN, for which every comparison is false, counts as
    // a difference. hasNonTranslation relies on the same form.
    for (std::size_t i = 0; i < 12; ++i)
        if (!(std::fabs(matrix.m[i] - id.m[i]) <= tolerance))
            return false;
    return true;
}

bool MvrMat::hasNonTranslation(const MvrMatrix &matrix, double tolerance)
{
    const MvrMatrix id;
    for (std::size_t i = 0; i < 9; ++i)
        if (!(std::fabs(matrix.m[i] - id.m[i]) <= tolerance))
            return true;
    return false;
}

bool MvrMat::isMirrored(const MvrMatrix &matrix)
{
    return det3(matrix.m) < 0.0;
}

// Each row of b is sent through the axes of a; only the offset row also gets a's offset, since it
// is a point and the axes are directions. With a scaling by 2 and offset 10 along X, and b offset
// by 1, the result is 1 * 2 + 10 = 12.
MvrMatrix MvrMat::multiply(const MvrMatrix &a, const MvrMatrix &b)
{
    const auto &A = a.m;
    const auto &B = b.m;
    MvrMatrix r;
    for (int row = 0; row < 4; ++row) {
        const double x = B[std::size_t(row * 3)], y = B[std::size_t(row * 3 + 1)], z = B[std::size_t(row * 3 + 2)];
        for (int c = 0; c < 3; ++c)
            r.m[std::size_t(row * 3 + c)] = x * A[std::size_t(c)] + y * A[std::size_t(3 + c)] + z * A[std::size_t(6 + c)]
                                            + (row == 3 ? A[std::size_t(9 + c)] : 0.0);
    }
    return r;
}

MvrMatrix MvrMat::inverse(const MvrMatrix &matrix)
{
    const auto &m = matrix.m;
    const double det = det3(m);
    // The determinant grows with the cube of a uniform scale: 0.001 gives 1e-9 and is inverted,
    // 1e-7 gives 1e-21 and counts as singular.
    if (!std::isfinite(det) || std::fabs(det) < 1e-18)
        return identity();
    // Rows u, v, w form R (row-vector convention: p' = p·R + o); R⁻¹ by the
    // adjugate.
    std::array<double, 9> inv{
        (m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
        (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
        (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det,
    };
    MvrMatrix r;
    for (std::size_t i = 0; i < 9; ++i)
        r.m[i] = inv[i];
    // The new offset is the old one sent through the inverse axes and negated, so the old origin
    // lands on zero. Scale 2 with offset 10 gives scale 0.5 with offset -5, which takes 12 back to
    // 1.
    for (std::size_t c = 0; c < 3; ++c)
        r.m[9 + c] = -(m[9] * inv[c] + m[10] * inv[3 + c] + m[11] * inv[6 + c]);
    return r;
}

glm::dmat4 MvrMat::toMat4d(const MvrMatrix &matrix)
{
    const auto &m = matrix.m;
    glm::dmat4 d(1.0);
    for (int c = 0; c < 4; ++c)
        d[c] = glm::dvec4(m[std::size_t(c * 3)], m[std::size_t(c * 3 + 1)], m[std::size_t(c * 3 + 2)], c == 3 ? 1.0 : 0.0);
    return d;
}

// The fourth component of each column is dropped, so only affine matrices survive the trip.
MvrMatrix MvrMat::fromMat4d(const glm::dmat4 &d)
{
    MvrMatrix r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 3; ++row)
            r.m[std::size_t(c * 3 + row)] = d[c][row];
    return r;
}

// Y is flipped on both the input and the output side, so entries with one Y index change sign
// while m[4] is flipped twice and keeps its own. Handedness is therefore unchanged. An offset of
// (100, 200, 300) becomes (1000, -2000, 3000).
glm::dmat4 MvrMat::mvrToDocMat(const MvrMatrix &matrix)
{
    const auto &m = matrix.m;
    glm::dmat4 d(1.0);
    d[0] = glm::dvec4(m[0], -m[1], m[2], 0.0);
    d[1] = glm::dvec4(-m[3], m[4], -m[5], 0.0);
    d[2] = glm::dvec4(m[6], -m[7], m[8], 0.0);
    d[3] = glm::dvec4(10.0 * m[9], -10.0 * m[10], 10.0 * m[11], 1.0);
    return d;
}

// The flip is its own inverse, so the signs match mvrToDocMat and only the offset scale is
// reversed. The two must be changed together.
MvrMatrix MvrMat::docMatToMvr(const glm::dmat4 &d)
{
    MvrMatrix r;
    r.m = {d[0][0], -d[0][1], d[0][2], -d[1][0], d[1][1], -d[1][2],
           d[2][0], -d[2][1], d[2][2], d[3][0] / 10.0, -d[3][1] / 10.0, d[3][2] / 10.0};
    return r;
}

Transform3D MvrMat::mvrToDocTransform(const MvrMatrix &matrix)
{
    // The document's own decomposition is the one its objects are rebuilt
    // with, so use it rather than a second copy.
    return Transform3D::fromMatrix(mvrToDocMat(matrix));
}

} // namespace VRO
