/*
 * Checks that workers stop without blocking their owner, leave no thread or descriptor behind and
 * let the process end. Stage is a bare Worker that counts itself in alive, which the tests poll
 * because destruction happens later, on the worker's own thread. Gates and promises hold a worker
 * at a known point while the test acts. The last test covers NewestOnly, which hands on only the
 * latest of the values that queued up.
 */
#include "core/Worker.h"
#include "core/NewestOnly.h"

#include "support/Process.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QThread>

#include <gmock/gmock.h>

#include <atomic>
#include <future>

#include <unistd.h>

namespace {

// Stages constructed and not yet destroyed. It is atomic because they are destroyed on their own
// threads.
std::atomic<int> alive = 0;

class Stage : public Worker {
public:
    // A stage owns the next one, which is let go only after this stage's destructor body has run.
    explicit Stage(WorkerPtr<Stage> next = nullptr, Worker* neighbour = nullptr)
        : Worker("Stage", neighbour)
        , m_next(std::move(next))
    {
        ++alive;
    }

    ~Stage() override
    {
        EXPECT_EQ(QThread::currentThread(), thread());
        --alive;
    }

    using Worker::post;

private:
    WorkerPtr<Stage> m_next;
};

} // namespace

TEST(Worker, StopsWithoutBlockingAndFinishesWhatWasQueued)
{
    std::promise<void> gate;
    std::atomic<bool> ranLast = false;

    auto stage = makeWorker<Stage>();
    // Keeps the worker busy until the gate opens, so reset() below has to return while work is
    // still queued.
    stage->post([opened = gate.get_future().share()] { opened.wait(); });
    stage->post([&ranLast, self = stage.get()] { ranLast = self->isStopping(); });
    stage.reset();

    // The worker outlives its pointer for as long as the gate is shut.
    EXPECT_EQ(alive, 1);
    gate.set_value();
    ASSERT_TRUE(waitUntil([] { return alive == 0; }));
    EXPECT_TRUE(ranLast);
}

TEST(Worker, LeavesNothingBehindWhenStoppedStraightAway)
{
    const int threads = threadCount();
    const int descriptors = fileDescriptorCount();

    // Both stages of a pair are let go at the end of the statement, perhaps before their threads
    // have done anything.
    for (int i = 0; i < 200; ++i)
        makeWorker<Stage>(makeWorker<Stage>());

    EXPECT_TRUE(waitUntil(
        [&] { return alive == 0 && threadCount() == threads && fileDescriptorCount() == descriptors; }));
}

TEST(Worker, LeavesNothingBehindWhenItGoesWhileAnotherSignalsToIt)
{
    // The slot holds a copy, so a use count back at 1 shows that the connection and its lambda are
    // gone.
    const auto heldBySlots = std::make_shared<int>();
    const auto sender = makeWorker<Stage>();
    for (int round = 0; round < 100; ++round) {
        auto receiver = makeWorker<Stage>();
        QObject::connect(sender.get(), &Worker::failed, receiver.get(), [heldBySlots] {});
        receiver.reset();
        // Keeps signalling while the receiver goes, and stops once the slot has been destroyed or
        // after 10000 signals.
        for (int signal = 0; signal < 10000 && heldBySlots.use_count() > 1; ++signal)
            emit sender->failed();
        ASSERT_TRUE(waitUntil([&] { return heldBySlots.use_count() == 1; })) << round;
    }
}

TEST(Worker, SharesItsThreadWithANeighbourAndEitherMayStopFirst)
{
    for (const bool neighbourFirst : {false, true}) {
        const int threads = threadCount();
        auto first = makeWorker<Stage>();
        auto neighbour = makeWorker<Stage>(nullptr, first.get());
        EXPECT_EQ(neighbour->thread(), first->thread());

        // The ties hold references, so the resets below act on first and neighbour themselves.
        auto [goes, stays] = neighbourFirst ? std::tie(neighbour, first) : std::tie(first, neighbour);
        goes.reset();
        ASSERT_TRUE(waitUntil([] { return alive == 1; })) << neighbourFirst;
        std::promise<bool> stopping;
        stays->post([&stopping, self = stays.get()] { stopping.set_value(self->isStopping()); });
        auto stillAtWork = stopping.get_future();
        // The limit turns a thread that ended with its neighbour into a failure instead of a hang.
        ASSERT_EQ(stillAtWork.wait_for(10s), std::future_status::ready) << neighbourFirst;
        EXPECT_FALSE(stillAtWork.get()) << neighbourFirst;

        stays.reset();
        EXPECT_TRUE(waitUntil([&] { return alive == 0 && threadCount() <= threads; })) << neighbourFirst;
    }
}

TEST(Worker, TheProcessWaitsForThoseWindingDownAndHaltsTheRest)
{
    const auto exitUnderWorkers = [] {
        static std::atomic<bool> halted = false;
        // Turns the exit code 2 into 0 if the slow stage and its owner are gone and only the
        // forgotten one is left, halted. Exit handlers run in reverse order, so whatever is
        // registered after this one has run before it.
        std::atexit([] { std::_Exit(alive == 1 && halted ? 0 : 1); });

        auto slow = makeWorker<Stage>();
        slow->post([] { QThread::msleep(200); });
        makeWorker<Stage>(std::move(slow));

        std::promise<void> running;
        Stage* const forgotten = makeWorker<Stage>().release();
        forgotten->post([&running, forgotten] {
            running.set_value();
            while (!forgotten->isStopping())
                QThread::msleep(1);
            halted = true;
        });
        // Without this wait the process might exit before the forgotten stage has begun its task.
        running.get_future().wait();
        std::exit(2);
    };
    EXPECT_EXIT(exitUnderWorkers(), testing::ExitedWithCode(0), "");
}

TEST(Worker, TheProcessEndsWithinSecondsUnderAWorkerThatIsStuckForGood)
{
    const auto exitUnderAStuckWorker = [] {
        static std::promise<void> never;
        // The pointer is dropped at once, so this worker is stopping but never gets past its task.
        makeWorker<Stage>()->post([] { never.get_future().wait(); });
        makeWorker<Stage>().release()->post([] {});

        // Whatever happens, the parent hears of it within the limit.
        alarm(10);
        std::exit(0);
    };
    EXPECT_EXIT(exitUnderAStuckWorker(), testing::ExitedWithCode(0), "Stage.*left behind");
}

TEST(NewestOnly, SkipsWhatQueuedUpWhileItWasBusy)
{
    QObject owner;
    std::vector<int> handled;
    // Declared ahead of the input because the handler calls it, and filled in afterwards because
    // it needs the input.
    std::function<void(int)> arrive;
    NewestOnly<int> input(owner, [&](int value) {
        handled.push_back(value);
        if (value == 1) {
            for (const int late : {2, 3, 4})
                arrive(late);
        }
    });
    arrive = [&](int value) {
        // Queued, so that 2, 3 and 4 arrive through the event loop after the handler of 1 has
        // returned, not from inside it.
        QMetaObject::invokeMethod(
            &owner, [&input, value] { input.offer(value); }, Qt::QueuedConnection);
    };

    arrive(1);
    ASSERT_TRUE(waitUntil([&] { return handled.size() >= 2; }));
    EXPECT_THAT(handled, testing::ElementsAre(1, 4));
}
