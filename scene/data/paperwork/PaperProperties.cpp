#include "scene/data/paperwork/PaperProperties.h"

#include "scene/data/document/Document.h"

namespace VRO {

PaperProperties::PaperProperties()
{
    addAttribute(&m_paperSize, QStringLiteral("PaperSize"));
    addAttribute(&m_orientation, QStringLiteral("Orientation"));
    addAttribute(&m_unit, QStringLiteral("Unit"));
    addAttribute(&m_customWidth, QStringLiteral("CustomWidth"));
    addAttribute(&m_customHeight, QStringLiteral("CustomHeight"));
    addAttribute(&m_marginLeft, QStringLiteral("MarginLeft"));
    addAttribute(&m_marginTop, QStringLiteral("MarginTop"));
    addAttribute(&m_marginRight, QStringLiteral("MarginRight"));
    addAttribute(&m_marginBottom, QStringLiteral("MarginBottom"));
    addAttribute(&m_titleBlockLayout, QStringLiteral("TitleBlockLayout"));
    // A3 landscape with 10 mm margins.
    m_label.setValue(QStringLiteral("Sheet 1"));
    m_paperSize.setValue(1);
    m_orientation.setValue(1);
    m_customWidth.setValue(297.0);
    m_customHeight.setValue(210.0);
    m_marginLeft.setValue(10.0);
    m_marginTop.setValue(10.0);
    m_marginRight.setValue(10.0);
    m_marginBottom.setValue(10.0);
}

QString PaperProperties::typeName() const
{
    return QStringLiteral("PaperProperties");
}

void PaperProperties::sizeDimensionsMm(int size, double &width, double &height)
{
    static constexpr double kPortrait[9][2] = {{210.0, 297.0},   {297.0, 420.0}, {420.0, 594.0},
                                               {594.0, 841.0},   {841.0, 1189.0}, {215.9, 279.4},
                                               {215.9, 355.6},   {279.4, 431.8}, {0.0, 0.0}};
    if (size < 0 || size > Custom)
        return;
    width = kPortrait[size][0];
    height = kPortrait[size][1];
}

QString PaperProperties::sizeLabel(int size)
{
    static const char *const kNames[Custom] = {"A4", "A3", "A2", "A1", "A0", "Letter", "Legal", "Tabloid"};
    return QString::fromLatin1(size >= 0 && size < Custom ? kNames[size] : "Custom");
}

double PaperProperties::widthMm() const
{
    if (m_paperSize.value() == Custom)
        return m_customWidth.value();
    double width = 0.0, height = 0.0;
    sizeDimensionsMm(m_paperSize.value(), width, height);
    return m_orientation.value() == Landscape ? height : width;
}

double PaperProperties::heightMm() const
{
    if (m_paperSize.value() == Custom)
        return m_customHeight.value();
    double width = 0.0, height = 0.0;
    sizeDimensionsMm(m_paperSize.value(), width, height);
    return m_orientation.value() == Landscape ? width : height;
}

PaperProperties *PaperProperties::find(const Document *document)
{
    if (!document)
        return nullptr;
    for (const auto &object : document->objects()) {
        if (object->typeName() == QLatin1String("PaperProperties"))
            return qobject_cast<PaperProperties *>(object.get());
    }
    return nullptr;
}

QList<PaperProperties *> PaperProperties::all(const Document *document)
{
    QList<PaperProperties *> sheets;
    if (!document)
        return sheets;
    for (const auto &object : document->objects()) {
        if (object->typeName() != QLatin1String("PaperProperties"))
            continue;
        if (auto *sheet = qobject_cast<PaperProperties *>(object.get()))
            sheets.append(sheet);
    }
    return sheets;
}

} // namespace VRO
