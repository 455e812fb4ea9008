#pragma once

// Answers the next modal dialog of type T that `open` runs: polls for it
// every 10 ms (up to about 5 s) and hands it to `answer`, which closes it.
// True when such a dialog showed.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace VRO::test {

template<typename T>
bool answerModal(const std::function<void(T *)> &answer, const std::function<void()> &open)
{
    bool seen = false;
    QTimer poll;
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog) {
            if (++tries > 500)
                poll.stop();
            return;
        }
        poll.stop();
        seen = true;
        answer(dialog);
    });
    poll.start(10);
    open();
    return seen;
}

} // namespace VRO::test
