#pragma once

// Rich text that names a file in each place Qt's rich text reads one from:
// an image, the backgrounds of a paragraph, the body and a table cell, and a
// linked style sheet. For suites that show no layout of outside text reads
// what it names.

#include <QString>

#include <vector>

namespace VRO::test {

struct FileNamingHtml
{
    const char *what;
    QString html;
};

inline std::vector<FileNamingHtml> htmlNamingFile(const QString &path)
{
    return {
        {"a paragraph background", "<p style=\"background-image:url(" + path + ")\">c</p>"},
        {"a body background", "<body background=\"" + path + "\">b</body>"},
        {"a cell background", "<table><tr><td background=\"" + path + "\">t</td></tr></table>"},
        {"an image", "<p>a<img src=\"" + path + "\">z</p>"},
        {"a style sheet", "<html><head><link rel=\"stylesheet\" href=\"" + path + "\"></head><body>s</body></html>"},
    };
}

} // namespace VRO::test
