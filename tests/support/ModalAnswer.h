#pragma once

// Answers the next modal dialog of type T that `open` runs: polls for it
// every 10 ms (up to about 5 s) and hands it to `answer`, which closes it.
// True when such a dialog showed. `answerPopup` does the same for a popup,
// such as a context menu run with exec().

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace VRO::test {

template<typename T>
bool answerFound(const std::function<QWidget *()> &find, const std::function<void(T *)> &answer,
                 const std::function<void()> &open)
{
    bool seen = false;
    QTimer poll;
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *widget = qobject_cast<T *>(find());
        if (!widget) {
            if (++tries > 500)
                poll.stop();
            return;
        }
        poll.stop();
        seen = true;
        answer(widget);
    });
    poll.start(10);
    open();
    return seen;
}

template<typename T>
bool answerModal(const std::function<void(T *)> &answer, const std::function<void()> &open)
{
    return answerFound<T>([] { return QApplication::activeModalWidget(); }, answer, open);
}

template<typename T>
bool answerPopup(const std::function<void(T *)> &answer, const std::function<void()> &open)
{
    return answerFound<T>([] { return QApplication::activePopupWidget(); }, answer, open);
}

} // namespace VRO::test
