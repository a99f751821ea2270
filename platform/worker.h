#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <type_traits>
#include <utility>

namespace zuv {

// Runs `work` on the shared thread pool and hands its result to `done` on the UI thread once it
// is ready, unless `context` has gone by then. For calls that may take seconds (asking GStreamer
// about a file); `work` must not touch objects of the UI thread. A caller that may ask again
// before the answer comes keeps its own request number and drops older answers.
template <typename Work, typename Done> void runOnWorker(QObject *context, Work work, Done done) {
    using Result = std::invoke_result_t<Work &>;
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start(
        [guard, work = std::move(work), done = std::move(done)]() mutable {
            Result result = work();
            // Delivered through the application object, which outlives every context; the guard
            // is read on the UI thread only.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, result = std::move(result), done = std::move(done)]() mutable {
                    if (guard)
                        done(std::move(result));
                },
                Qt::QueuedConnection);
        });
}

} // namespace zuv
