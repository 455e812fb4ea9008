#pragma once

// Small PDF files written by hand, so that page sizes, page counts and
// damaged page trees can be chosen exactly.
#include <QByteArray>
#include <QList>
#include <QString>

namespace VRO::test {

struct PdfTestPage
{
    QString mediaBox;     // e.g. "0 0 595 842"
    bool missing = false; // the page tree points at an object that is not there
};

// A PDF whose page tree lists the pages in order. `claimedCount` replaces
// the tree's page count when not negative.
inline QByteArray makePdf(const QList<PdfTestPage> &pages, int claimedCount = -1)
{
    QList<QByteArray> objects; // object n + 1 at index n
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    QByteArray kids;
    const int firstPage = 3;
    for (int i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(firstPage + i) + " 0 R ";
    const int count = claimedCount >= 0 ? claimedCount : int(pages.size());
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>";
    for (const PdfTestPage &page : pages) {
        if (page.missing)
            objects << QByteArray(); // left out of the file
        else
            objects << "<< /Type /Page /Parent 2 0 R /MediaBox [" + page.mediaBox.toLatin1() + "] >>";
    }
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << (objects[i].isEmpty() ? -1 : out.size());
        if (!objects[i].isEmpty())
            out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets) {
        if (offset < 0)
            out += "0000000000 65535 f \n";
        else
            out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace VRO::test
