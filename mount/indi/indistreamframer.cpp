/*
 * Cuts a byte stream into INDI messages with a state machine whose state outlasts a feed, so a
 * chunk may end anywhere, even inside a tag. Each feed sets the destination and runs feed_valid,
 * which skips plain text and gives the other bytes to step. When a message's own start tag ends,
 * decide asks the filter whether to keep it; end_message then checks a kept one with
 * IndiVector::read and hands it on. Bytes are copied in runs: m_copy_from marks what keep_until
 * has yet to add to m_message.
 */
#include "mount/indi/indistreamframer.h"

#include "mount/indi/answertext.h"
#include "mount/indi/indinames.h"

#include <QXmlStreamReader>
#include <cstring>
#include <utility>

namespace {

// INDI's element names are short; a longer name is compared equal to none.
constexpr int MAX_NAME_BYTES = 256;
// A kept buffer larger than this is given back once its message is done.
constexpr int KEPT_CAPACITY = 64 * 1024;

// The elements that stand at the top of the stream, one per message, in both directions. Plain
// data: the watch may still read while the process exits, after function-local statics are gone.
constexpr const char *MESSAGE_TAGS[] = {
    "getProperties", "defTextVector", "defNumberVector", "defSwitchVector", "defLightVector",
    "defBLOBVector", "setTextVector", "setNumberVector", "setSwitchVector", "setLightVector",
    "setBLOBVector", "newTextVector", "newNumberVector", "newSwitchVector", "newBLOBVector",
    "message",       "delProperty",   "enableBLOB",      "pingRequest",     "pingReply",
};

// Asked only about start tags inside a message. At the top level an element of whatever name
// begins a message, so that an unknown one is still passed over as a unit.
bool is_message_tag(const QByteArray &name)
{
    for (const char *tag : MESSAGE_TAGS)
        if (name == tag)
            return true;
    return false;
}

// XML's own four white-space characters; the C library's isspace would also take vertical tab and
// form feed, and depends on the locale.
bool is_space(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

} // namespace

IndiStreamFramer::IndiStreamFramer(Filter wanted, Decoding decoding, Skipped skipped)
    : m_wanted(std::move(wanted)), m_decoding(decoding), m_skipped(std::move(skipped))
{
}

// The filter captures copies, as it is called long after the constructor's arguments may be gone.
IndiStreamFramer::IndiStreamFramer(const QString &device, const QSet<QString> &properties)
    : IndiStreamFramer(
          [device, properties](const QString &tag, const QXmlStreamAttributes &attributes) {
              if (attributes.value(QLatin1String("device")) != device)
                  return false;
              return tag == IndiNames::MESSAGE || tag == IndiNames::DEL_PROPERTY ||
                     properties.contains(attributes.value(QLatin1String("name")).toString());
          })
{
}

QString IndiStreamFramer::decode_leniently(const QByteArray &bytes)
{
    // Qt's decoder already turns each byte of a broken sequence into U+FFFD, and makes no lone
    // surrogates; with the size given, it goes on past a NUL.
    QString text = QString::fromUtf8(bytes.constData(), bytes.size());
    for (QChar &c : text) {
        const ushort code = c.unicode();
        // Such characters are valid UTF-8 but would make the XML reader reject the whole message:
        // 0x1B becomes U+FFFD, while a tab (0x09) stays.
        if ((code < 0x20 && code != 0x09 && code != 0x0A && code != 0x0D) || code == 0xFFFE ||
            code == 0xFFFF)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

QString IndiStreamFramer::decode(const QByteArray &bytes) const
{
    return m_decoding == Decoding::Drop ? QString::fromUtf8(bytes) : decode_leniently(bytes);
}

QString IndiStreamFramer::feed(const QByteArray &bytes, QList<QByteArray> &messages)
{
    m_out = &messages;
    m_vectors = nullptr;
    // valid_utf8 gives a temporary that lives until feed_valid returns, which is as long as
    // m_chunk points into it.
    return feed_valid(m_decoding == Decoding::Drop ? valid_utf8(bytes, m_carry) : bytes);
}

QString IndiStreamFramer::feed(const QByteArray &bytes, QList<IndiVector> &vectors)
{
    m_out = nullptr;
    m_vectors = &vectors;
    return feed_valid(m_decoding == Decoding::Drop ? valid_utf8(bytes, m_carry) : bytes);
}

QString IndiStreamFramer::feed_valid(const QByteArray &bytes)
{
    if (!m_error.isEmpty())
        return m_error;
    m_chunk = bytes.constData();
    m_copy_from = 0;
    // A "<" from an earlier chunk has no position in this one; -1 tells begin_message to write it
    // anew.
    m_lt_at = -1;
    const int size = bytes.size();
    for (int at = 0; at < size;) {
        if (m_state == State::Text) {
            // Text is passed over whole, up to the next tag.
            const void *lt = std::memchr(m_chunk + at, '<', size_t(size - at));
            const int next = lt ? int(static_cast<const char *>(lt) - m_chunk) : size;
            m_since_boundary += next - at;
            at = next;
            if (m_since_boundary > MAX_MESSAGE_BYTES || at == size)
                break;
        }
        // Counted before the step, so that a step that ends a message can set the count to 0. A
        // message of exactly 1048576 bytes passes; one byte more without an end is the error.
        if (++m_since_boundary > MAX_MESSAGE_BYTES)
            break;
        m_at = at++;
        step(m_chunk[m_at]);
    }
    if (m_since_boundary > MAX_MESSAGE_BYTES) {
        m_error = QStringLiteral("a message from the server is longer than %1 bytes")
                      .arg(MAX_MESSAGE_BYTES);
        m_in_message = false;
        m_message = QByteArray();
    } else if (m_in_message) {
        // The chunk belongs to the caller, so the open message's part of it must be copied before
        // returning.
        keep_until(size);
    }
    m_out = nullptr;
    m_vectors = nullptr;
    m_chunk = nullptr;
    return m_error;
}

void IndiStreamFramer::step(char byte)
{
    switch (m_state) {
    case State::Text:
        if (byte == '<')
            open_markup();
        break;
    case State::Open:
        if (byte == '!') {
            m_bang.clear();
            m_state = State::Bang;
        } else if (byte == '?') {
            m_previous = 0;
            m_state = State::Instruction;
        } else if (byte == '/') {
            m_name.clear();
            m_name_long = false;
            m_state = State::EndName;
        } else if (byte == '<') {
            // The "<" before opened no tag.
            m_broken = m_broken || m_in_message;
            open_markup();
        } else if (is_space(byte) || byte == '>') {
            m_broken = m_broken || m_in_message;
            m_state = State::Text;
        } else {
            if (!m_in_message)
                begin_message();
            m_name.clear();
            m_name_long = false;
            name_byte(byte);
            m_state = State::StartName;
        }
        break;
    case State::Bang:
        if (byte == '<') {
            m_broken = m_broken || m_in_message;
            open_markup();
            break;
        }
        // Grows only while it is a prefix of "--" or "[CDATA[", so it holds at most 7 bytes.
        m_bang.append(byte);
        if (m_bang == "--") {
            // The opening dashes do not count toward the end, so "<!-->" leaves the comment open.
            m_run = 0;
            m_state = State::Comment;
        } else if (m_bang == "[CDATA[") {
            m_run = 0;
            m_state = State::CData;
        } else if (!QByteArrayLiteral("--").startsWith(m_bang) &&
                   !QByteArrayLiteral("[CDATA[").startsWith(m_bang)) {
            m_state = State::Declaration;
            // The byte that rules out a comment and CDATA may itself be the end, as in "<!>".
            if (byte == '>')
                end_markup();
        }
        break;
    case State::Comment:
        end_after_run(byte, '-');
        break;
    case State::CData:
        end_after_run(byte, ']');
        break;
    case State::Instruction:
        if (byte == '>' && m_previous == '?')
            end_markup();
        else
            m_previous = byte;
        break;
    case State::Declaration:
        if (byte == '>')
            end_markup();
        break;
    case State::StartName:
        if (byte == '<') {
            broken_tag();
        } else if (is_space(byte) || byte == '/' || byte == '>') {
            // Remembers a slash right after the name, so that the ">" of "<a/>" is seen to end an
            // empty element.
            m_previous = byte == '/' ? byte : 0;
            m_state = State::StartTag;
            // Must run before end_start_tag: a nested message tag begins a new message here, and
            // the ">" then has to count as the end of that message's own start tag.
            start_name_done();
            if (byte == '>')
                end_start_tag(false);
        } else {
            name_byte(byte);
        }
        break;
    case State::StartTag:
        if (byte == '<') {
            broken_tag();
        } else if (byte == '>') {
            end_start_tag(m_previous == '/');
        } else if ((byte == '"' || byte == '\'') && m_previous == '=') {
            m_quote = byte;
            m_state = State::Value;
        } else if (!is_space(byte)) {
            // White space leaves m_previous alone, so the quote in a = "v" still follows a "=".
            m_previous = byte;
        }
        break;
    case State::Value:
        if (byte == '<') {
            // XML allows no "<" in a value: the quote was a stray one, and the tag is broken.
            broken_tag();
        } else if (byte == m_quote) {
            // Replaces the "=" from before the value; otherwise a stray second quote, as in
            // b="x"", would open another value.
            m_previous = byte;
            m_state = State::StartTag;
        }
        break;
    case State::EndName:
        if (byte == '<')
            broken_tag();
        else if (byte == '>')
            end_end_tag();
        else if (is_space(byte))
            m_state = State::EndTag;
        else
            name_byte(byte);
        break;
    case State::EndTag:
        if (byte == '<')
            broken_tag();
        else if (byte == '>')
            end_end_tag();
        else if (!is_space(byte))
            m_broken = m_broken || m_in_message;
        break;
    }
}

void IndiStreamFramer::open_markup()
{
    m_lt_at = m_at;
    m_state = State::Open;
}

// Past 256 bytes only the flag is set; without it, two names that share their first 256 bytes
// would compare equal.
void IndiStreamFramer::name_byte(char byte)
{
    if (m_name.size() < MAX_NAME_BYTES)
        m_name.append(byte);
    else
        m_name_long = true;
}

void IndiStreamFramer::start_name_done()
{
    if (!m_decided) {
        // The message's own start tag.
        m_top_name = m_name;
        m_top_long = m_name_long;
        return;
    }
    if (m_name_long || !is_message_tag(m_name))
        return;
    // A message begins inside another: the one before is broken, the new one goes on from here,
    // its "<" and name (perhaps of the chunk before) written again.
    drop_message();
    begin_message();
    m_message = '<' + m_name;
    m_copy_from = m_at;
    m_top_name = m_name;
    m_top_long = false;
    // Counts the rewritten part and the byte now being read: "<message" is 8 bytes, and the space
    // or ">" after it makes 9.
    m_since_boundary = m_message.size() + 1;
}

void IndiStreamFramer::broken_tag()
{
    if (m_in_message && !m_decided) {
        // The message's own start tag is broken: nothing of the message can be read.
        drop_message();
        // The "<" that broke the tag is already the first byte of what comes next.
        m_since_boundary = 1;
    } else {
        m_broken = m_broken || m_in_message;
    }
    open_markup();
}

void IndiStreamFramer::end_start_tag(bool empty)
{
    m_state = State::Text;
    if (!m_decided) {
        // decide reads m_message, so the start tag must be in it up to its ">".
        keep_until(m_at + 1);
        decide();
        if (empty)
            end_message();
        else
            m_depth = 1;
    } else if (!empty) {
        // An empty element opens and closes at once. In <a><b/><c></c></a> the depth goes 1, 1, 2,
        // 1.
        ++m_depth;
    }
}

void IndiStreamFramer::end_end_tag()
{
    m_state = State::Text;
    if (!m_in_message) {
        // A stray end tag between messages.
        m_since_boundary = 0;
    } else if (!m_name_long && !m_top_long && m_name == m_top_name) {
        // With depth 2, as in <a><b></a>, the inner element was never closed: the message ends
        // here all the same, but as broken.
        m_broken = m_broken || m_depth != 1;
        end_message();
    } else if (--m_depth == 0) {
        // Reached under another name than the message's own, or an overlong one; whether the names
        // match is left to IndiVector::read.
        end_message();
    }
}

// A comment ends at "-->", a CDATA section at "]]>": a '>' after two or more of run_byte.
void IndiStreamFramer::end_after_run(char byte, char run_byte)
{
    // More than two also end it: "--->" closes a comment.
    if (byte == '>' && m_run >= 2)
        end_markup();
    else
        m_run = byte == run_byte ? m_run + 1 : 0;
}

void IndiStreamFramer::end_markup()
{
    m_state = State::Text;
    if (!m_in_message)
        m_since_boundary = 0;
}

void IndiStreamFramer::begin_message()
{
    m_in_message = true;
    m_decided = false;
    // Kept on trial, since the filter can be asked only once the start tag is complete.
    m_keep = true;
    m_broken = false;
    m_depth = 0;
    m_message.clear();
    // The message begins at its "<", which may have come with the chunk before.
    if (m_lt_at >= 0) {
        m_copy_from = m_lt_at;
    } else {
        m_message = QByteArrayLiteral("<");
        m_copy_from = m_at;
    }
}

void IndiStreamFramer::keep_until(int end)
{
    if (m_keep && end > m_copy_from)
        m_message.append(m_chunk + m_copy_from, end - m_copy_from);
    // Moves on even when nothing is kept, so that a byte is neither added twice nor picked up
    // late.
    m_copy_from = end;
}

void IndiStreamFramer::decide()
{
    m_decided = true;
    QString tag = decode(m_message);
    // The start tag read on its own, as an empty element.
    if (!tag.endsWith(QLatin1String("/>")))
        tag.insert(tag.size() - 1, QLatin1Char('/'));
    QXmlStreamReader xml(tag);
    if (xml.readNextStartElement()) {
        m_keep = m_wanted(xml.name().toString(), xml.attributes());
        if (m_keep && m_skipped) {
            m_top_tag = xml.name().toString();
            m_top_attributes = xml.attributes();
        }
    } else {
        m_keep = false;
        m_broken = true;
    }
    if (!m_keep)
        m_message.clear();
}

void IndiStreamFramer::end_message()
{
    keep_until(m_at + 1);
    if (m_keep && m_broken) {
        // Known broken from its tags: not worth reading.
        skip_wanted(QString());
    } else if (m_keep) {
        // The decoded text is what gets checked and, for byte output, encoded again, so the
        // receiver gets the replaced characters and not the raw bytes.
        const QString text = decode(m_message);
        QString error;
        IndiVector vector = IndiVector::read(text, error);
        if (!error.isEmpty())
            skip_wanted(error);
        else if (m_vectors)
            m_vectors->append(std::move(vector));
        else
            m_out->append(text.toUtf8());
    } else if (m_broken) {
        ++m_unreadable;
    }
    release_message();
    m_since_boundary = 0;
}

// Only a message already decided and wanted is reported to m_skipped. Before that its tag and
// attributes are unknown, so it is just counted.
void IndiStreamFramer::drop_message()
{
    if (m_in_message && m_keep && m_decided)
        skip_wanted(QStringLiteral("cut off by the next message"));
    else if (m_in_message)
        ++m_unreadable;
    release_message();
}

void IndiStreamFramer::skip_wanted(const QString &why)
{
    ++m_unreadable;
    if (m_skipped)
        m_skipped(m_top_tag, m_top_attributes,
                  why.isEmpty() ? QStringLiteral("its tags are not well-formed") : why);
}

void IndiStreamFramer::release_message()
{
    m_in_message = false;
    m_keep = false;
    m_decided = false;
    m_depth = 0;
    if (m_message.capacity() > KEPT_CAPACITY)
        m_message = QByteArray();
    else
        m_message.clear();
}
