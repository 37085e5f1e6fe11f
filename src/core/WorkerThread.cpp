#include "core/WorkerThread.h"

#include "core/OutsideWait.h"
#include "platform/ProcessExit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace {

/// How long the process waits for all its workers at exit. A worker may be caught for good in a library's
/// call, such as a sound system's that waits for a server which went away; the process must end all the same.
constexpr qint64 kExitPatienceMs = 4000;
/// Each thread gets as long at least, since one that is stuck would otherwise leave none for the rest.
constexpr qint64 kLeastPatienceMs = 100;
/// The most that a thread's own work may hold up an exit: ample for a lesson's file on a slow disk, and still
/// an end for one that waits on a file that is not what it seems, such as a pipe.
constexpr qint64 kMostOwnWorkMs = 60'000;
/// How often the exit looks at whether a thread that it waits for works or waits outside the engine.
constexpr unsigned long kOwnWorkPollMs = 20;

/// The count of `OutsideWait`s of the calling thread, when it is a worker's.
thread_local std::atomic<int>* outsideWaits = nullptr;

} // namespace

struct WorkerThread::List {
    std::mutex mutex;
    std::vector<std::unique_ptr<WorkerThread>> threads; ///< Oldest first.
    std::vector<std::function<void(QDeadlineTimer)>> exitTasks;
    bool hooked = false; ///< Whether the application object will call `endAll`.
    bool ending = false; ///< `endAll` is waiting for threads, so none may be deleted.

    void hookIntoExit()
    {
        // The second hook is for a host that calls exit() or never destroys its application object.
        [[maybe_unused]] static const int hookedOnce = std::atexit(endAll);
        if (!std::exchange(hooked, true))
            qAddPostRoutine(endAll);
    }

    void deleteVacatedThreads()
    {
        if (!ending)
            std::erase_if(threads,
                          [](auto& thread) { return thread->m_state == State::Vacated && thread->wait(0); });
    }
};

WorkerThread::List& WorkerThread::list()
{
    static auto* const list = new List;
    return *list;
}

WorkerThread& WorkerThread::launch(const char* name, Patience patience)
{
    auto thread = std::make_unique<WorkerThread>();
    thread->setObjectName(name);
    thread->m_patience = patience;
    thread->moveToThread(nullptr); // The launching thread may end long before this object is deleted.
    thread->start();

    const std::lock_guard lock(list().mutex);
    list().hookIntoExit();
    list().deleteVacatedThreads();
    return *list().threads.emplace_back(std::move(thread));
}

void WorkerThread::endBeforeLaterStatics()
{
    std::atexit(endAll);
}

void WorkerThread::atExit(std::function<void(QDeadlineTimer)> task)
{
    const std::lock_guard lock(list().mutex);
    list().hookIntoExit();
    list().exitTasks.push_back(std::move(task));
}

WorkerThread& WorkerThread::admit()
{
    ++m_residents;
    ++m_working;
    return *this;
}

void WorkerThread::windDown()
{
    if (--m_working == 0) {
        State working = State::Working;
        m_state.compare_exchange_strong(working, State::WindingDown);
    }
}

void WorkerThread::endAndDelete(QObject* worker)
{
    if (--m_residents > 0) {
        // Once the event that stops it is over. What is queued for it meanwhile finds it stopping.
        worker->deleteLater();
        return;
    }
    m_retiredWorker.reset(worker);
    quit();
}

void WorkerThread::run()
{
    outsideWaits = &m_outsideWaits;
    exec();
    if (m_retiredWorker) {
        m_retiredWorker.reset();
        m_state = State::Vacated;
    }
}

/// Those that wind down come first: they may still need, and will then stop, the workers that they own.
WorkerThread* WorkerThread::nextToEnd()
{
    const std::lock_guard lock(list().mutex);
    list().ending = true;

    WorkerThread* oldestAtWork = nullptr;
    for (const auto& thread : list().threads) {
        if (thread.get() == currentThread() || thread->wait(0) || thread->m_isLeftBehind)
            continue;
        if (thread->isEnding())
            return thread.get();
        if (!oldestAtWork)
            oldestAtWork = thread.get();
    }
    return oldestAtWork;
}

void WorkerThread::endAll()
{
    QDeadlineTimer deadline(kExitPatienceMs);
    while (WorkerThread* thread = nextToEnd()) {
        // A halted worker is not deleted, for its owner may yet call it.
        if (State working = State::Working; thread->m_state.compare_exchange_strong(working, State::Halted))
            thread->quit();
        if (!thread->endAtExit(deadline)) {
            thread->m_isLeftBehind = true;
            leaveBehind("the thread " + thread->objectName());
        }
    }

    std::unique_lock lock(list().mutex);
    list().hooked = false;
    list().ending = false;
    list().deleteVacatedThreads();
    const auto tasks = std::exchange(list().exitTasks, {});
    lock.unlock();

    for (const auto& task : tasks)
        task(QDeadlineTimer(std::max(deadline.remainingTime(), kLeastPatienceMs)));
}

bool WorkerThread::endAtExit(QDeadlineTimer& deadline)
{
    if (m_patience == Patience::Limited)
        return wait(std::max(deadline.remainingTime(), kLeastPatienceMs));

    // The others keep the seconds that its own work takes, since a sound system that holds one of them up
    // may need them. What it waits for outside the engine takes from them.
    const QDeadlineTimer ownWork(kMostOwnWorkMs);
    const qint64 remainingMs = deadline.remainingTime();
    const qint64 shareMs = std::max(remainingMs, kLeastPatienceMs);
    qint64 outsideMs = 0;
    while (!wait(kOwnWorkPollMs)) {
        if (m_outsideWaits > 0)
            outsideMs += kOwnWorkPollMs;
        if (outsideMs >= shareMs || ownWork.hasExpired())
            return false;
    }
    deadline.setRemainingTime(std::max(remainingMs - outsideMs, qint64{0}));
    return true;
}

void WorkerThread::leaveBehind(const QString& what)
{
    qWarning().noquote() << what << "has not ended in time, so it is left behind";
    skipStaticDestructionAtExit();
}

OutsideWait::OutsideWait()
{
    if (outsideWaits)
        ++*outsideWaits;
}

OutsideWait::~OutsideWait()
{
    if (outsideWaits)
        --*outsideWaits;
}
