#pragma once
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

// Once the next modal dialog shows (from the click that runs it): runs step on it, then
// closes it with result.
inline void AnswerNextModal(int result, std::function<void(QDialog&)> step = {})
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, result, step] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            if (step)
                step(*dlg);
            dlg->done(result);
        }
    });
    timer->start();
}
