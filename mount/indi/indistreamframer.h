#pragma once

#include "mount/indi/indivector.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QXmlStreamAttributes>
#include <functional>

// Cuts the endless INDI stream (top-level elements one after another, with no root of their own)
// into its messages, and hands on those of interest, each as well-formed UTF-8 XML on its own or
// as the IndiVector that checking it read.
//
// The cut is made on the bytes. The framer follows tags, quoted attribute values, comments,
// CDATA sections, processing instructions and declarations, and nothing else, so a message it
// does not want is passed over unread, whatever its bytes. A message it wants is decoded leniently
// (a byte that is no part of valid UTF-8, and a character XML forbids, become U+FFFD; or, with
// Decoding::Drop, such bytes are left out) and read on its own, once; one that is still not
// well-formed (a bare "&", an undeclared entity, crossed tags) is skipped whole. Either way the
// reading goes on at the next message: no message of any device can end the stream. Text between
// messages is passed over.
//
// Where a message is broken, the framer picks the stream up again at the first of:
// - the end tag of the message's own element (an INDI message never holds an element of its
//   own name), whatever else is still open;
// - the start tag of an INDI message (a vector, message, delProperty, ...) inside a message;
// - a "<" inside a tag, which starts the next tag: a tag ends at the first ">" outside a quoted
//   value, and a quote opens a value only after "=".
//
// Bounds: a message may be at most MAX_MESSAGE_BYTES long, counted from the end of the last one;
// the framer holds at most one message, and reads each byte a bounded number of times.
class IndiStreamFramer final
{
public:
    static constexpr qint64 MAX_MESSAGE_BYTES = 1 << 20;

    // Whether a message is of interest, told from its start tag: its element name and attributes.
    using Filter = std::function<bool(const QString &tag, const QXmlStreamAttributes &attributes)>;
    // A message of interest passed over as unreadable, told by its start tag, and why.
    using Skipped = std::function<void(const QString &tag, const QXmlStreamAttributes &attributes,
                                       const QString &why)>;

    // How a message's bytes become text.
    enum class Decoding {
        Replace, // as decode_leniently: what cannot be text shows as U+FFFD
        // As decode_answer_text: bytes that are no valid UTF-8, and NULs, are left out, before
        // the stream is cut, so that they cannot end a tag or a value either.
        Drop,
    };

    explicit IndiStreamFramer(Filter wanted, Decoding decoding = Decoding::Replace,
                              Skipped skipped = {});
    // The messages about device: its <message>s, its delProperty and the vectors of properties.
    IndiStreamFramer(const QString &device, const QSet<QString> &properties);

    // Appends each finished message of interest to messages, in the order of the stream.
    // Empty on success; otherwise why the stream cannot be read on (a message longer than
    // MAX_MESSAGE_BYTES), and the framer is spent: every later feed returns the same.
    QString feed(const QByteArray &bytes, QList<QByteArray> &messages);
    // The same, each message as the check that it is well-formed read it.
    QString feed(const QByteArray &bytes, QList<IndiVector> &vectors);

    // Messages passed over as unreadable: one whose start tag or nesting is broken (whoever it
    // was for), and one of interest that is still no XML once decoded.
    quint64 unreadable() const { return m_unreadable; }

    // Bytes as text: UTF-8, each byte that is no part of a valid sequence, and each character
    // that XML 1.0 forbids (NUL and other control characters, U+FFFE, U+FFFF), as U+FFFD; a
    // byte-order mark at the start is dropped.
    static QString decode_leniently(const QByteArray &bytes);

private:
    enum class State {
        Text,        // between tags
        Open,        // after "<"
        Bang,        // after "<!": a comment, a CDATA section or a declaration
        Comment,     // <!-- ... -->
        CData,       // <![CDATA[ ... ]]>
        Declaration, // <!DOCTYPE ...> and the like
        Instruction, // <? ... ?>
        StartName,   // the element name of a start tag
        StartTag,    // the rest of a start tag, outside values
        Value,       // a quoted attribute value
        EndName,     // the element name of an end tag
        EndTag,      // the rest of an end tag
    };

    QString feed_valid(const QByteArray &bytes);
    void step(char byte);
    void open_markup();
    void name_byte(char byte);
    void start_name_done();
    void broken_tag();
    void end_start_tag(bool empty);
    void end_end_tag();
    void end_markup();
    void end_after_run(char byte, char run_byte);
    void begin_message();
    void keep_until(int end);
    void decide();
    void end_message();
    void drop_message();
    void release_message(); // forgets the message and where reading stood in it
    void skip_wanted(const QString &why);
    QString decode(const QByteArray &bytes) const;

    Filter m_wanted;
    Decoding m_decoding;
    QByteArray m_carry; // with Drop: the start of a UTF-8 sequence that the next bytes complete
    Skipped m_skipped;
    QString m_top_tag; // the start tag of a message of interest, for m_skipped
    QXmlStreamAttributes m_top_attributes;
    QList<QByteArray> *m_out = nullptr;     // where the messages go: as bytes,
    QList<IndiVector> *m_vectors = nullptr; // or as read
    const char *m_chunk = nullptr;          // the bytes being fed
    int m_at = 0;                           // the byte being read
    int m_lt_at = -1;                       // the last "<" in this chunk, -1: none yet
    QString m_error;

    State m_state = State::Text;
    int m_depth = 0;           // elements open in the current message
    bool m_in_message = false; // a top-level element has begun
    bool m_decided = false;    // its start tag has been read
    bool m_keep = false;       // its bytes are kept: not decided yet, or wanted
    bool m_broken = false;     // something in it is known to be broken
    int m_copy_from = 0;       // where the kept bytes of this chunk begin
    QByteArray m_message;      // the kept bytes of the message, from earlier chunks and parts
    QByteArray m_top_name;     // the message's element name
    bool m_top_long = false;
    QByteArray m_name;        // the element name of the tag being read
    bool m_name_long = false; // longer than MAX_NAME_BYTES: equal to no other
    char m_quote = 0;
    char m_previous = 0; // in a tag: the last byte outside a value that is not white space
    int m_run = 0;       // "-" or "]" just before, toward the end of a comment or CDATA
    QByteArray m_bang;   // what follows "<!", until it tells a comment or CDATA from the rest
    qint64 m_since_boundary = 0; // bytes since the last message or stray markup ended
    quint64 m_unreadable = 0;
};
