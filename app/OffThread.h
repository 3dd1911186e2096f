#pragma once
#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>
#include <type_traits>
#include <utility>

// Runs work on a pool thread and hands its result to done on owner's thread, from the event
// loop: the caller returns at once, and meanwhile the report poll keeps reading the link and
// the windows keep painting, so a long file operation loses no frame. work must own what it
// uses (it may outlive owner) and touch no widget; done is dropped when owner goes first.
template <typename Work, typename Done> void RunOffThread(QObject* owner, Work work, Done done)
{
    using Result = std::invoke_result_t<Work>;
    auto* watcher = new QFutureWatcher<Result>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner,
                     [watcher, done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         done(watcher->future().takeResult());
                     });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}
