#pragma once

#include <QString>
#include <QValidator>

class QWidget;

namespace VRO {

// Takes out a "1:" (or "1/") typed in front of the number of a spin box whose
// prefix already reads "1:", moving the cursor with the text; true when
// something was taken.
bool dropTypedRatioStart(QString &text, int &pos, const QString &prefix);

// A spin box for a drawing scale shown as "1:n". Typing the whole ratio over
// the selected number, as one types a scale, gives n, not 1 followed by n.
template <typename Base>
class RatioSpin : public Base
{
public:
    explicit RatioSpin(QWidget *parent = nullptr)
        : Base(parent)
    {
        this->setPrefix(QStringLiteral("1:"));
    }

protected:
    QValidator::State validate(QString &text, int &pos) const override
    {
        dropTypedRatioStart(text, pos, this->prefix());
        return Base::validate(text, pos);
    }
};

} // namespace VRO
