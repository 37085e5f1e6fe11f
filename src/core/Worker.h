#pragma once

#include "ZavCameraError.h"
#include "core/WorkerThread.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

/// An object that lives on a thread of its own, stops without blocking anyone and deletes itself there.
///
/// A worker has one owner, who holds it in a `WorkerPtr`: it is alive until the owner lets go of it, and
/// must not be touched afterwards. Subclass constructors still run on the creating thread; slots and
/// destructors run on the worker's own. The process does not end under a worker: see `WorkerThread`.
class Worker : public QObject {
    Q_OBJECT

public:
    ~Worker() override;

    /// Ends the worker once it has handled what is already queued for it. Call it once, from any thread.
    void stop();

    /// `stop` for the destructor of an owner that listens to this worker and is not a worker itself: Qt
    /// leaks a connection whose receiver goes in the middle of a signal.
    virtual void stopFor(const QObject* owner);

    /// Raises `isStopping` ahead of a `stop` that is sure to come. An owner passes it on to those of its
    /// workers that call the host, so that no call begins after the host has let go. Any thread.
    virtual void windDown();

    /// Raised at once by `stop`, and when the application goes. Long loops must poll it. Any thread.
    bool isStopping() const;

signals:
    void finished();
    void failed(ZavCameraError err = ZavErrorUnknown);

protected:
    /// `name` labels the thread and the log lines; `quitText` is the line that `quit` logs.
    explicit Worker(const char* name, const char* quitText = "quit...");

    /// On a thread of its own, which the exit waits for as `patience` says.
    Worker(const char* name, WorkerThread::Patience patience);

    /// On the thread of `neighbour`, which must be at work, for a worker that it hands something to at every
    /// turn; either may stop first. On a thread of its own when `neighbour` is null.
    Worker(const char* name, Worker* neighbour);

    /// The worker's last act before it is deleted. Overrides end by calling it.
    virtual void quit();

    /// Moves a member, such as a timer, to the worker's thread. For constructors.
    void adopt(QObject& member) { member.moveToThread(thread()); }

    /// Runs `task` on the worker's thread, after what is already queued there.
    template <typename Task>
    void post(Task&& task)
    {
        QMetaObject::invokeMethod(this, std::forward<Task>(task), Qt::QueuedConnection);
    }

private:
    Worker(const char* name, const char* quitText, WorkerThread& thread);

    const char* const m_name;
    const char* const m_quitText;
    WorkerThread& m_thread;
    std::atomic<bool> m_windingDown = false;
    std::mutex m_stopMutex; ///< Keeps the worker and its event loop alive until `stop` has returned.
};

struct WorkerStopper {
    void operator()(Worker* worker) const { worker->stop(); }
};

/// Owns a worker: letting go of it stops it, and returns at once.
template <typename T>
using WorkerPtr = std::unique_ptr<T, WorkerStopper>;

template <typename T, typename... Args>
WorkerPtr<T> makeWorker(Args&&... args)
{
    return WorkerPtr<T>(new T(std::forward<Args>(args)...));
}
