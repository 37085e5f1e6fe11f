#pragma once

#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

/// The thread of one `Worker`.
///
/// Workers wind down after their owner is gone, so nobody is left to wait for them. A process-wide list
/// does it instead, when the application object goes or the process exits: it waits for those that are
/// winding down, and halts those whose owner never let go, so that none runs into static destruction.
class WorkerThread : public QThread {
public:
    /// Starts a thread, which the list owns. Any thread.
    static WorkerThread& launch(const char* name);

    /// Runs `task` once, on the exiting thread, after the last worker has ended. Any thread.
    static void atExit(std::function<void()> task);

    /// Says that the worker has been asked to stop. Any thread.
    void windDown() { m_state = State::WindingDown; }
    bool isEnding() const { return m_state != State::Working; }

    /// Leaves the event loop and then deletes `worker`. This thread only.
    void endAndDelete(QObject* worker);

private:
    enum class State { Working, WindingDown, Halted, Vacated };
    struct List;

    static List& list();
    static WorkerThread* nextToEnd();
    static void endAll();

    void run() override;

    std::atomic<State> m_state = State::Working;
    std::unique_ptr<QObject> m_retiredWorker;
};
