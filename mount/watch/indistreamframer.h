#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <memory>

// Cuts the endless INDI stream into its messages and keeps only those about one device and a few
// properties (and the device's messages and deletions); the rest is read past and forgotten. A
// message may be at most MAX_MESSAGE_BYTES long, so a hostile server cannot make it grow.
class IndiStreamFramer final
{
public:
    static constexpr qint64 MAX_MESSAGE_BYTES = 1 << 20;

    IndiStreamFramer(QString device, QSet<QString> properties);

    // Appends each finished message of interest to messages, as well-formed XML of its own.
    // Empty on success; otherwise why the stream cannot be read on, and the framer is spent.
    QString feed(const QByteArray &bytes, QList<QByteArray> &messages);

private:
    bool wanted() const;
    void copy_token();
    void end_message(QList<QByteArray> &messages);

    QString m_device;
    QSet<QString> m_properties;
    QXmlStreamReader m_reader;
    QByteArray m_message;
    std::unique_ptr<QXmlStreamWriter> m_writer; // only while a wanted message is read
    int m_depth = 0;
    qint64 m_added = 0;
    qint64 m_boundary = 0; // bytes added when the last message ended
};
