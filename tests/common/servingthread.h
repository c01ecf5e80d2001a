#pragma once

#include <QtGlobal>
#include <functional>
#include <thread>

// A listening TCP socket on 127.0.0.1 and the thread that serves it, with a pipe that tells the
// thread to end: what each stand-in server of the tests and benchmarks is made of. Throws when
// the socket cannot listen.
class ServingThread final
{
public:
    ServingThread(int backlog, const char *owner);
    // Ends the thread (stop()) and closes everything.
    ~ServingThread();
    ServingThread(const ServingThread &) = delete;
    ServingThread &operator=(const ServingThread &) = delete;

    void start(std::function<void()> serve);
    // Makes stop_fd() readable and waits for the thread to end; the owner calls it before its
    // own members go, which the thread may still use.
    void stop();
    int listen_fd() const { return m_listen_fd; }
    // Readable once the thread is to end.
    int stop_fd() const { return m_stop_pipe[0]; }
    quint16 port() const { return m_port; }

private:
    int m_listen_fd = -1;
    int m_stop_pipe[2] = {-1, -1};
    quint16 m_port = 0;
    std::thread m_thread;
};
