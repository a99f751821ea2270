#include "platform/gststateworker.h"

#include "platform/platformlog.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace zuv {

namespace {

// How long the exit waits for pipelines that are still stopping.
constexpr auto kExitDrainLimit = std::chrono::seconds(3);

// Taken in the application's constructor, so that workers and streaming threads can tell the UI
// thread apart without touching the application object.
std::atomic<Qt::HANDLE> uiThread{nullptr};

void noteUiThread() {
    uiThread = QThread::currentThreadId();
}

bool onUiThread() {
    const Qt::HANDLE ui = uiThread.load();
    return ui && QThread::currentThreadId() == ui;
}

QByteArray describeChange(GstElement *element, const char *target) {
    return QByteArrayLiteral("the state change of ") +
           (GST_OBJECT_NAME(element) ? GST_OBJECT_NAME(element) : "an element") + " to " + target;
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(noteUiThread)

void assertNotUiThread(const char *what) {
    if (!onUiThread())
        return;
    static const bool fatal = qEnvironmentVariableIntValue("ZUVPLAYER_CHECK_ENGINE_THREAD") == 1;
    if (fatal)
        qFatal("%s ran on the UI thread", what);
    qCWarning(lcPlatform) << what << "ran on the UI thread";
}

GstStateChangeReturn setElementState(GstElement *element, GstState state) {
    if (onUiThread())
        assertNotUiThread(describeChange(element, gst_element_state_get_name(state)).constData());
    return gst_element_set_state(element, state);
}

bool syncElementStateWithParent(GstElement *element) {
    if (onUiThread())
        assertNotUiThread(describeChange(element, "its parent's state").constData());
    return gst_element_sync_state_with_parent(element);
}

struct StateWorker::Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> tasks;
    bool closed = false;
    bool finished = false;

    void run() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return closed || !tasks.empty(); });
                if (tasks.empty()) {
                    finished = true;
                    idle.notify_all();
                    return;
                }
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
    }
};

namespace {

// Keeps the threads of destroyed workers until they are done.
class Keeper {
public:
    static Keeper &instance() {
        static Keeper keeper;
        return keeper;
    }

    void adopt(std::shared_ptr<StateWorker::Queue> queue, std::thread thread);

    ~Keeper() { drain(); }

    // Waits, bounded, for every kept thread. Run when the application object goes, before the
    // libraries' own static data is torn down: a plugin loaded during the run (libsrt behind
    // srtsink, say) frees its globals before a static Keeper would, under a pipeline still
    // stopping on one of these threads.
    void drain() {
        std::lock_guard lock(m_mutex);
        const auto deadline = std::chrono::steady_clock::now() + kExitDrainLimit;
        for (auto &[queue, thread] : m_threads) {
            bool done = false;
            {
                std::unique_lock queueLock(queue->mutex);
                done = queue->idle.wait_until(queueLock, deadline,
                                              [&q = *queue] { return q.finished; });
            }
            if (done) {
                thread.join();
            } else {
                std::fputs("zuvplayer: a pipeline was still stopping at exit\n", stderr);
                thread.detach();
            }
        }
        m_threads.clear();
    }

private:
    Keeper() = default;
    std::mutex m_mutex;
    std::vector<std::pair<std::shared_ptr<StateWorker::Queue>, std::thread>> m_threads;
};

void Keeper::adopt(std::shared_ptr<StateWorker::Queue> queue, std::thread thread) {
    std::lock_guard lock(m_mutex);
    // Threads that are done by now go at once.
    for (auto it = m_threads.begin(); it != m_threads.end();) {
        bool done = false;
        {
            std::lock_guard queueLock(it->first->mutex);
            done = it->first->finished;
        }
        if (done) {
            it->second.join();
            it = m_threads.erase(it);
        } else {
            ++it;
        }
    }
    m_threads.emplace_back(std::move(queue), std::move(thread));
}

} // namespace

StateWorker::StateWorker() : m_queue(std::make_shared<Queue>()) {
    // Constructed before any worker thread, so it outlives them all at exit.
    Keeper::instance();
    static std::once_flag drainAtExit;
    std::call_once(drainAtExit, [] { qAddPostRoutine([] { Keeper::instance().drain(); }); });
}

StateWorker::~StateWorker() {
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->closed = true;
    }
    m_queue->wake.notify_all();
    if (m_thread.joinable())
        Keeper::instance().adopt(m_queue, std::move(m_thread));
}

void StateWorker::post(std::function<void()> task) {
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->tasks.push_back(std::move(task));
    }
    m_queue->wake.notify_one();
    if (m_thread.joinable())
        return;
    try {
        m_thread = std::thread([queue = m_queue] { queue->run(); });
    } catch (const std::system_error &e) {
        // No thread to be had: the work is done here, late rather than never.
        qCWarning(lcPlatform) << "graph: no thread for state changes:" << e.what();
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard lock(m_queue->mutex);
            tasks.swap(m_queue->tasks);
        }
        for (auto &pending : tasks)
            pending();
    }
}

} // namespace zuv
