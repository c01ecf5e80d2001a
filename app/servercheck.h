#pragma once

#include <QCoreApplication>
#include <QString>
#include <optional>

class QLineEdit;

// The server's host and port as typed: what is wrong with them, said on the field itself, so that
// nothing is tried with a value that cannot name a server.
class ServerCheck final
{
    Q_DECLARE_TR_FUNCTIONS(ServerCheck)

public:
    // Empty when the text can name a server.
    static QString host_problem(const QString &text);
    static QString port_problem(const QString &text);
    // The port, when the text is one a server can listen on.
    static std::optional<quint16> port(const QString &text);
    // Marks the field with its problem (framed, and told in its tooltip); an empty one clears it.
    static void mark(QLineEdit *field, const QString &problem);
};
