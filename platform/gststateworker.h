#pragma once

#include <gst/gst.h>

#include <functional>
#include <memory>
#include <thread>

namespace zuv {

// Runs one graph's state changes and seeks (a pipeline to NULL, a new one to PAUSED, run,
// pause, a flushing seek) in the order they were posted, on a thread of its own, so that the
// window never waits for a source or a device and a device is free again before the next
// pipeline opens it.
//
// The thread starts with the first task. Destroying the worker never waits: the queue is closed
// and the thread, which finishes what was posted, is handed to a process-wide keeper that joins
// it once done, and at exit waits a bounded time for the ones still running (a source stuck in
// the network is then left behind, with a line on stderr, rather than hanging the exit).
class StateWorker {
public:
    StateWorker();
    ~StateWorker();
    StateWorker(const StateWorker &) = delete;
    StateWorker &operator=(const StateWorker &) = delete;

    void post(std::function<void()> task);

    struct Queue;

private:
    std::shared_ptr<Queue> m_queue;
    std::thread m_thread;
};

// Every state change of the program's elements goes through these, off the UI thread: on a
// state worker, or on a streaming thread that plugs new pads. A call on the UI thread is a
// fault: it logs a warning, and ends the program when ZUVPLAYER_CHECK_ENGINE_THREAD is set
// to 1 (the tests set it), so that a run of the tests proves the window never waits for one.
GstStateChangeReturn setElementState(GstElement *element, GstState state);
bool syncElementStateWithParent(GstElement *element);
void assertNotUiThread(const char *what);

} // namespace zuv
