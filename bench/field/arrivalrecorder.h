#pragma once

#include "servingthread.h"

#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

// A stand-in INDI server on 127.0.0.1 that never answers: it reads every connection at once and
// stamps each complete newSwitchVector on arrival, so that delivery delays can be measured.
// Other messages (getProperties) are counted and otherwise ignored.
class ArrivalRecorder final
{
public:
    using Clock = std::chrono::steady_clock;
    struct Arrival
    {
        Clock::time_point time;
        QByteArray property;  // TELESCOPE_MOTION_WE, ...
        QByteArray switch_on; // the element set On; empty for a stop (all Off)
        bool from_floor = false;
    };
    struct Counts
    {
        int accepted = 0;  // the floor connection left out
        int most_open = 0; // at once, the floor connection left out
        int get_properties = 0;
    };

    ArrivalRecorder();
    ~ArrivalRecorder();
    ArrivalRecorder(const ArrivalRecorder &) = delete;
    ArrivalRecorder &operator=(const ArrivalRecorder &) = delete;

    quint16 port() const { return m_listener.port(); }
    // Connections from this local port carry the floor messages, kept apart from the program's.
    void set_floor_port(quint16 port) { m_floor_port = port; }
    std::vector<Arrival> arrivals();
    Counts counts();

private:
    struct Client
    {
        int fd;
        bool floor;
        QByteArray buffer;
    };

    void serve();
    void accept_client(std::vector<Client> &clients);
    // False once the peer has closed or failed.
    bool read_client(Client &client);
    void take_messages(Client &client, Clock::time_point now);

    ServingThread m_listener{1024, "ArrivalRecorder"};
    std::atomic<quint16> m_floor_port{0};
    std::mutex m_mutex;
    std::vector<Arrival> m_arrivals;
    Counts m_counts;
    int m_open = 0;
};
