#pragma once

#include <QString>

// Where the rates in use at the start of control came from, for the window to tell.
struct RateDiscovery
{
    enum class Source {
        Server,      // the device's own rates
        Unreachable, // the standard rates: no connection to the server
        NoAnswer,    // the standard rates: the server did not define them for the device
        DriverOff,   // the device is there, its driver not connected: nothing will move
    };
    Source source = Source::Server;
    QString error; // why the server could not be reached
};
