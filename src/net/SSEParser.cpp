/*
 * Turns the bytes of an event stream into SSEEvent values. The line buffer splits incoming chunks
 * into lines, and parseLine collects the pending event's name and data lines; dispatch then
 * appends that event and resets the state. Values after "event:" and "data:" are trimmed of tabs,
 * spaces and Unicode space separators at both ends by reading UTF-8 sequences straight from the
 * bytes, so the line is never decoded as a whole. finish must be called last, so the final
 * unterminated line and any pending event are delivered.
 */
#include "SSEParser.h"

#include <QChar>

#include <cstring>

namespace
{

bool isBlank(char32_t codePoint)
{
    // Tab is tested on its own because it is a control character, outside category
    // Separator_Space, which covers the space and the no-break and wide spaces.
    return codePoint == U'\t' || QChar::category(codePoint) == QChar::Separator_Space;
}

// Decodes the UTF-8 sequence of `length` bytes at `bytes`; 0xFFFD when it is malformed.
char32_t decode(const unsigned char *bytes, qsizetype length)
{
    // Keeps only the payload bits of each byte: for C2 A0 this gives (0x02 << 6) | 0x20 = 0xA0.
    if (length == 2 && (bytes[0] & 0xE0) == 0xC0)
        return (char32_t(bytes[0] & 0x1F) << 6) | (bytes[1] & 0x3F);
    if (length == 3 && (bytes[0] & 0xF0) == 0xE0)
        return (char32_t(bytes[0] & 0x0F) << 12) | (char32_t(bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F);
    if (length == 4 && (bytes[0] & 0xF8) == 0xF0)
        return (char32_t(bytes[0] & 0x07) << 18) | (char32_t(bytes[1] & 0x3F) << 12) |
               (char32_t(bytes[2] & 0x3F) << 6) | (bytes[3] & 0x3F);
    return 0xFFFD;
}

// A continuation byte or an impossible lead (0x80 to 0xBF, 0xF8 to 0xFF) counts as length 1, and
// both callers treat length 1 as not blank.
qsizetype sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

// Length of the blank character starting at `index`, or 0 when the character there is not blank.
qsizetype leadingBlank(QByteArrayView text, qsizetype index)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data()) + index;
    if (bytes[0] < 0x80)
        return bytes[0] == ' ' || bytes[0] == '\t' ? 1 : 0;
    const qsizetype length = sequenceLength(bytes[0]);
    // A stray byte, or a sequence cut short by the end of the text, is not blank, so trimming
    // stops there.
    if (length == 1 || index + length > text.size())
        return 0;
    return isBlank(decode(bytes, length)) ? length : 0;
}

// Length of the blank character ending at `end`, or 0.
qsizetype trailingBlank(QByteArrayView text, qsizetype end)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char last = bytes[end - 1];
    if (last < 0x80)
        return last == ' ' || last == '\t' ? 1 : 0;
    qsizetype start = end - 1;
    // Walks back over at most three continuation bytes to reach the lead. For E3 80 80, start
    // moves from end - 1 to end - 3, the lead announces length 3, and decode gives 0x3000, a
    // blank, so 3 is returned.
    while (start > 0 && end - start < 4 && (bytes[start] & 0xC0) == 0x80)
        --start;
    const qsizetype length = end - start;
    // A lead that does not announce exactly the bytes walked over makes the character count as not
    // blank.
    if (sequenceLength(bytes[start]) != length)
        return 0;
    return isBlank(decode(bytes + start, length)) ? length : 0;
}

// N includes the literal's terminating NUL, so only N - 1 bytes are compared: "data:" has N = 6
// and compares five.
template <qsizetype N> bool hasPrefix(QByteArrayView line, const char (&prefix)[N])
{
    return line.size() >= N - 1 && std::memcmp(line.data(), prefix, N - 1) == 0;
}

} // namespace

const QString &SSEParser::defaultEventName()
{
    static const QString name = QStringLiteral("message");
    return name;
}

QByteArrayView SSEParser::trimBlanks(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // When the text is all blanks, this loop moves begin to end and the trailing loop never runs,
    // so the result is empty.
    while (begin < end) {
        const qsizetype blank = leadingBlank(text, begin);
        if (blank == 0)
            break;
        begin += blank;
    }
    while (end > begin) {
        // Passing text.first(end) makes end the view's end for trailingBlank; the end - blank <
        // begin test keeps a trailing character from reaching into the part already trimmed from
        // the front.
        const qsizetype blank = trailingBlank(text.first(end), end);
        if (blank == 0 || end - blank < begin)
            break;
        end -= blank;
    }
    return text.sliced(begin, end - begin);
}

void SSEParser::feed(QByteArrayView chunk, QList<SSEEvent> &events)
{
    m_lines.feed(chunk, [this, &events](QByteArrayView line) { parseLine(line, events); });
}

void SSEParser::finish(QList<SSEEvent> &events)
{
    m_lines.finish([this, &events](QByteArrayView line) { parseLine(line, events); });
    if (m_pending)
        dispatch(events);
}

void SSEParser::parseLine(QByteArrayView line, QList<SSEEvent> &events)
{
    // A pending event is delivered before the new name applies, so "data: a" followed by "event:
    // b" first yields a "message" event with data "a".
    if (hasPrefix(line, "event:")) {
        if (m_pending)
            dispatch(events);
        setEventName(trimBlanks(line.sliced(6)));
        m_pending = true;
    } else if (hasPrefix(line, "data:")) {
        const QByteArrayView value = trimBlanks(line.sliced(5));
        // Data lines are joined with "\n". m_hasData tells a first empty value apart from no data
        // at all, so "data:" then "data: y" gives "\ny".
        if (m_hasData)
            m_data.append('\n').append(value.data(), value.size());
        else
            m_data = QByteArray(value.data(), value.size());
        m_hasData = true;
        m_pending = true;
    } else if (line.isEmpty() && m_pending) {
        dispatch(events);
    }
}

void SSEParser::dispatch(QList<SSEEvent> &events)
{
    // std::exchange leaves m_data empty for the next event. m_lastName is copied but kept, so the
    // next identical name skips decoding.
    events.append(SSEEvent{m_isNamed ? m_lastName : defaultEventName(), std::exchange(m_data, {})});
    m_isNamed = false;
    m_hasData = false;
    m_pending = false;
}

void SSEParser::setEventName(QByteArrayView name)
{
    // Streams repeat the same few names; reusing the decoded text saves an allocation per event.
    if (name != m_lastNameBytes || m_lastName.isNull()) {
        m_lastNameBytes = name.toByteArray();
        m_lastName = QString::fromUtf8(name);
    }
    m_isNamed = true;
}
