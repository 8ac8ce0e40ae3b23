/*
 * Callers append jobs to a deque and the loop in run() takes them from its front, both under one
 * mutex. The same condition variable announces new jobs, the end of the thread and changes that
 * waitUntil looks for, hence notify_all throughout. Once m_finishing is set, post drops its job,
 * yet run returns only when the deque is empty.
 */
#include "storage/sql/SQLConnectionThread.h"

SQLConnectionThread::SQLConnectionThread(const QString& name)
{
    setObjectName(name);
}

SQLConnectionThread::~SQLConnectionThread()
{
    finish();
}

void SQLConnectionThread::post(Job job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_finishing)
            return;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_all();
}

void SQLConnectionThread::finish()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finishing = true;
    }
    m_wake.notify_all();
    if (isRunning())
        wait();
    // Never started: what was posted still runs, here.
    std::deque<Job> left;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        left.swap(m_jobs);
    }
    for (Job& job : left)
        job();
}

void SQLConnectionThread::waitUntil(const std::function<bool()>& ready)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait(lock, ready);
}

void SQLConnectionThread::wake()
{
    {
        // Taken so that a waiter between its check and its sleep cannot miss the change.
        std::lock_guard<std::mutex> lock(m_mutex);
    }
    m_wake.notify_all();
}

void SQLConnectionThread::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_jobs.empty() || m_finishing; });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Called with the lock released: the mutex is not recursive, so a job that calls post or
        // waitUntil would otherwise deadlock.
        job();
    }
}
