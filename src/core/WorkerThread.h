#pragma once

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

/// The thread of one `Worker`, or of a few that hand each other work at every turn: a thread each would cost
/// a wake-up for every hand-over.
///
/// Workers wind down after their owner is gone, so nobody is left to wait for them. A process-wide list
/// does it instead, when the application object goes or the process exits: it waits for those that are
/// winding down, and halts those whose owner never let go, so that none runs into static destruction. It
/// waits a few seconds in all for those that a library's call may hold up for good: a thread that is stuck
/// is named in the log and left behind, and the process then ends without destroying its statics.
class WorkerThread : public QThread {
public:
    /// How long the exit waits for a thread.
    enum class Patience {
        /// Its share of a few seconds: it may be caught in a call that never returns, such as a sound
        /// system's that waits for a server which went away.
        Limited,
        /// Until it has ended, for as long as it does its own work, such as finishing a file on a slow disk,
        /// which would be lost if it were cut; that takes nothing from the others' seconds. While it waits
        /// outside the engine (`OutsideWait`), on the host or the network, it has only its share of them.
        UntilItEnds,
    };

    /// Starts a thread, which the list owns. Any thread.
    static WorkerThread& launch(const char* name, Patience patience = Patience::Limited);

    /// Gives up on a thread that has not ended at exit, named by `what`, such as "the audio process": says so
    /// in the log, and has the process end without destroying its statics, which might hang or crash under
    /// the thread as they go. Any thread, while the process exits.
    static void leaveBehind(const QString& what);

    /// Runs `task` once, on the exiting thread, after the last worker has ended or been left behind. The task
    /// must be done by the deadline it is given. Any thread.
    static void atExit(std::function<void(QDeadlineTimer)> task);

    /// At an exit without the application object's end, ends the workers before the static objects that
    /// exist by now are destroyed, such as a library's that its first use has made on a worker. Any thread.
    static void endBeforeLaterStatics();

    /// Takes in one more worker. Any thread, while a worker that lives here is at work.
    WorkerThread& admit();

    /// Says that one of the workers has been asked to stop; the thread winds down with the last. Once for
    /// each worker, from any thread.
    void windDown();

    /// Every worker winds down, or the process is ending. Any thread.
    bool isEnding() const { return m_state != State::Working; }

    /// Deletes `worker`, and leaves the event loop with the last one. This thread only.
    void endAndDelete(QObject* worker);

private:
    enum class State { Working, WindingDown, Halted, Vacated };
    struct List;

    static List& list();
    static WorkerThread* nextToEnd();
    static void endAll();
    /// Waits for the end as the thread's patience says. False when it has not come in time.
    bool endAtExit(QDeadlineTimer& deadline);

    void run() override;

    Patience m_patience = Patience::Limited;
    std::atomic<State> m_state = State::Working;
    std::atomic<int> m_residents = 1;         ///< Workers that live here.
    std::atomic<int> m_working = 1;           ///< Of those, the ones that have not been asked to stop.
    std::atomic<bool> m_isLeftBehind = false; ///< Stuck at exit, and never waited for again.
    std::atomic<int> m_outsideWaits = 0;      ///< `OutsideWait`s that live on this thread.
    std::unique_ptr<QObject> m_retiredWorker; ///< The last one, deleted once the event loop has ended.
};
