#pragma once

#include <QString>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// The thread of one asynchronous connection: runs the jobs posted to it one
// after the other, in the order posted, so that statements, commits and their
// disk syncs never hold the caller's thread up.
class SQLConnectionThread : public QThread {
public:
    using Job = std::function<void()>;

    explicit SQLConnectionThread(const QString& name);
    // Runs what is still posted, then ends.
    ~SQLConnectionThread() override;

    // From any thread; a job posted after finish() is dropped.
    void post(Job job);
    // Runs what is posted so far, then returns once the thread has ended.
    void finish();

    // Blocks the calling job until `ready` holds or the thread is told to
    // stop waiting; the condition is checked under the thread's lock.
    void waitUntil(const std::function<bool()>& ready);
    // Wakes the jobs blocked in waitUntil so that they check again.
    void wake();

protected:
    void run() override;

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_finishing = false;
};
