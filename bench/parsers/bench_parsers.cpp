// Worst-case cost of the parsers that read what others wrote: the slew-rate
// definition from a server, the mount watch's stream, config.ini from disk, and
// the attribute quoting of a device name. Each input is built at four sizes, the last one past what
// a server answer may hold; a linear parser doubles its time from one size to the next, so the last
// column should stay near 2.
#include "mount/discovery/devicelistquery.h"
#include "mount/discovery/mountsettingsquery.h"
#include "mount/indi/indinames.h"
#include "mount/indi/indistreamframer.h"
#include "mount/indi/xmlattribute.h"
#include "settings/inifile.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int MIB = 1024 * 1024;
// The fastest of a few runs: the machine is shared, and other work only adds.
constexpr int RUNS = 5;

using Build = std::function<QByteArray(int size)>;
using Parse = std::function<void(const QByteArray &)>;

// One row of the output: the name to print and the function that makes its input, called anew for
// each size.
struct Case
{
    const char *name;
    Build build;
};

// Repeats unit up to size bytes between head and tail.
QByteArray fill(const QByteArray &head, const QByteArray &unit, const QByteArray &tail, int size)
{
    QByteArray bytes = head;
    bytes.reserve(size + tail.size());
    // Adds whole units only, so the result stays within size, short of it by less than one unit,
    // unless head and tail alone are longer. With a unit of 6 bytes, no head or tail and a size of
    // 262144, 43690 units give 262140 bytes.
    while (bytes.size() + unit.size() + tail.size() <= size)
        bytes += unit;
    return bytes + tail;
}

// The device "D" and the property are the ones main() asks MountSettingsQuery::read for, so the
// definition is not passed over for its name.
const QByteArray OPEN = "<defSwitchVector device=\"D\" name=\"TELESCOPE_SLEW_RATE\">";
const QByteArray CLOSE = "</defSwitchVector>";

// Leaves the attribute's quote open in the head and closes it in the tail, so the filler becomes
// one long value: label and "L" give label="LLL...".
QByteArray with_long_attribute(const QByteArray &attribute, const QByteArray &filler, int size)
{
    const QByteArray tail = "\">On</defSwitch>" + CLOSE;
    return fill(OPEN + "<defSwitch name=\"A\" " + attribute + "=\"", filler, tail, size);
}

const std::vector<Case> DEFINITIONS = {
    {"many switches",
     [](int size) {
         // At 256 KiB this makes 5823 switches of 45 bytes each.
         return fill(OPEN, "<defSwitch name=\"n\" label=\"l\">Off</defSwitch>", CLOSE, size);
     }},
    {"deep nesting",
     [](int size) {
         // Opening tags only: the reader gives up at the end, after the whole depth.
         return fill(OPEN, "<x>", CLOSE, size);
     }},
    {"long label", [](int size) { return with_long_attribute("label", "L", size); }},
    {"long name", [](int size) { return with_long_attribute("name", "N", size); }},
    {"many entities", [](int size) { return with_long_attribute("label", "&amp;", size); }},
    {"invalid UTF-8",
     [](int size) { return fill(OPEN + "<defSwitch name=\"A\">", "\xff\xc3", CLOSE, size); }},
    {"NUL bytes", [](int size) { return fill(QByteArray(), QByteArray(1, '\0'), OPEN, size); }},
    {"openings without the name",
     [](int size) { return fill(QByteArray(), "<defSwitchVector ", CLOSE, size); }},
    {"openings without a closing tag",
     [](int size) { return fill(QByteArray(), OPEN, QByteArray(), size); }},
};

// The device name goes in unescaped, so that "M>" puts a ">" inside a quoted value, where it does
// not end the tag.
QByteArray motion_definition(const QByteArray &device)
{
    return "<defSwitchVector device=\"" + device +
           "\" name=\"TELESCOPE_MOTION_NS\"><defSwitch name=\"A\">Off</defSwitch>" + CLOSE;
}

const std::vector<Case> DEVICE_LISTS = {
    {"many distinct mounts",
     [](int size) {
         QByteArray bytes;
         // Stops once size is reached, so unlike fill() it may go past it by a part of one
         // definition. The number makes each name distinct: M0, M1, M2.
         for (int i = 0; bytes.size() < size; ++i)
             bytes += motion_definition("M" + QByteArray::number(i));
         return bytes;
     }},
    {"many mounts, long names alike",
     [](int size) {
         QByteArray bytes;
         // The names differ only after 200 equal bytes, which makes comparing two of the same
         // length as dear as possible.
         for (int i = 0; bytes.size() < size; ++i)
             bytes += motion_definition(QByteArray(200, 'M') + QByteArray::number(i));
         return bytes;
     }},
    {"one mount defined again and again",
     [](int size) { return fill(QByteArray(), motion_definition("M"), QByteArray(), size); }},
    {"tags with quoted \">\"",
     [](int size) { return fill(QByteArray(), motion_definition("M>"), QByteArray(), size); }},
    {"openings without a closing \">\"",
     [](int size) { return fill(QByteArray(), "<defSwitchVector ", QByteArray(), size); }},
    {"unclosed comment",
     [](int size) { return fill("<!--", motion_definition("M"), QByteArray(), size); }},
};

// The watch's stream, where the framer keeps the messages about device "D"'s motion.
QByteArray motion_message(const QByteArray &device, const QByteArray &text)
{
    // The text goes in unescaped too, so a case can break the XML with "&" or an opening tag, or
    // the encoding with a lone byte.
    return "<setSwitchVector device=\"" + device +
           "\" name=\"TELESCOPE_MOTION_WE\" state=\"Busy\"><oneSwitch name=\"MOTION_WEST\">" +
           text + "</oneSwitch></setSwitchVector>\n";
}

// The framer in frame_stream() is set up for device "D", so messages about "E" are the ones passed
// over.
const std::vector<Case> STREAMS = {
    {"messages kept",
     [](int size) { return fill(QByteArray(), motion_message("D", "On"), QByteArray(), size); }},
    {"messages passed over",
     [](int size) { return fill(QByteArray(), motion_message("E", "On"), QByteArray(), size); }},
    {"kept messages that are no XML",
     [](int size) { return fill(QByteArray(), motion_message("D", "&"), QByteArray(), size); }},
    {"kept messages in Latin-1",
     [](int size) {
         // The byte b0 is the degree sign in Latin-1, but on its own it is not valid UTF-8.
         return fill(QByteArray(), motion_message("D", "12\xb0"), QByteArray(), size);
     }},
    {"messages begun inside messages",
     [](int size) {
         return fill(QByteArray(), "<setSwitchVector device=\"D\" name=\"TELESCOPE_MOTION_WE\">",
                     QByteArray(), size);
     }},
    {"values never closed",
     [](int size) { return fill(QByteArray(), "<message device=\"D\" message=\"x", {}, size); }},
    {"deep nesting (to the limit)",
     [](int size) { return fill(motion_message("D", "<x>"), "<x>", QByteArray(), size); }},
    {"unclosed comment (to the limit)",
     [](int size) { return fill("<!--", motion_message("D", "On"), QByteArray(), size); }},
};

// As the watch reads: chunks of 64 KiB.
void frame_stream(const QByteArray &bytes)
{
    // A new framer for each run, so that nothing buffered in one run carries over into the next.
    IndiStreamFramer framer(QStringLiteral("D"), {QStringLiteral("TELESCOPE_MOTION_WE")});
    QList<QByteArray> messages;
    // The cuts fall anywhere, also inside a tag, so the framer has to join messages across chunks.
    // An input of 2 MiB takes 32 chunks.
    for (int at = 0; at < bytes.size(); at += 64 * 1024) {
        // A non-empty answer ends the run. What follows in the input then costs nothing, so such a
        // case can show a ratio below 2.
        if (!framer.feed(bytes.mid(at, 64 * 1024), messages).isEmpty())
            break;
        // Without this the list would hold the messages of all chunks so far.
        messages.clear();
    }
}

const std::vector<Case> INI_FILES = {
    {"continuation lines",
     [](int size) { return fill("[Settings]\ndevice_name = a\n", "  b\n", QByteArray(), size); }},
    {"long key, continuation lines",
     [](int size) {
         // Key and continuation lines both grow with size: at 2 MiB the key has 1 MiB and 262140
         // lines follow it. A parser that copied the key for each line would show a ratio near 4,
         // not 2.
         return fill("[Settings]\n" + QByteArray(size / 2, 'k') + " = a\n", "  b\n", {}, size);
     }},
    {"long section, many keys",
     [](int size) { return fill("[" + QByteArray(size / 2, 's') + "]\n", "k=v\n", {}, size); }},
    {"many keys", [](int size) { return fill("[Settings]\n", "k = v\n", QByteArray(), size); }},
    {"many sections", [](int size) { return fill(QByteArray(), "[s]\n", QByteArray(), size); }},
    {"one long line", [](int size) { return fill("[Settings]\ndevice_name = ", "x", "\n", size); }},
    {"invalid UTF-8 lines",
     [](int size) { return fill("[Settings]\n", "k = \xff\n", QByteArray(), size); }},
    {"blank lines", [](int size) { return fill("[Settings]\n", "\n", QByteArray(), size); }},
};

// Inputs for the quoting: characters with a meaning in XML, control characters that XML 1.0 does
// not allow, and plain text to compare them with.
const std::vector<Case> DEVICE_NAMES = {
    {"escaped characters", [](int size) { return fill(QByteArray(), "&<>\"'\n", {}, size); }},
    {"forbidden characters", [](int size) { return fill(QByteArray(), "\x01\x1f", {}, size); }},
    {"plain text", [](int size) { return fill(QByteArray(), "a", {}, size); }},
};

// Times only the parser: the input is already built when the clock starts.
double fastest_ms(const Parse &parse, const QByteArray &input)
{
    std::vector<double> samples;
    for (int run = 0; run < RUNS; ++run) {
        const auto start = std::chrono::steady_clock::now();
        parse(input);
        samples.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    return *std::min_element(samples.begin(), samples.end());
}

// The parsers whose name holds this text; all when empty (the first argument).
QString only;

// Prints one line per case, with the fastest time at each size and the ratio of the last two.
void run_cases(const char *parser, const std::vector<Case> &cases, const Parse &parse)
{
    // The match is case-sensitive. "Query" runs both MountSettingsQuery::read and
    // DeviceListQuery::mounts_in.
    if (!QString::fromLatin1(parser).contains(only))
        return;
    std::printf("%s\n", parser);
    for (const Case &c : cases) {
        double previous = 0;
        double last = 0;
        std::printf("  %-32s", c.name);
        // The column titles in main() are written out by hand and have to follow these sizes.
        for (int size : {MIB / 4, MIB / 2, MIB, 2 * MIB}) {
            // After the loop previous holds the time for 1 MiB and last the one for 2 MiB: 4.0 ms
            // and 8.1 ms print as x2.0.
            previous = last;
            last = fastest_ms(parse, c.build(size));
            std::printf(" %9.1f ms", last);
        }
        // A time of zero for 1 MiB would leave nothing to divide by, so x0.0 stands for no ratio.
        std::printf("   x%.1f\n", previous > 0 ? last / previous : 0.0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        only = QString::fromLocal8Bit(argv[1]);
    std::printf("%-34s %12s %12s %12s %12s   2MiB/1MiB\n", "input", "256 KiB", "512 KiB", "1 MiB",
                "2 MiB");
    run_cases("MountSettingsQuery::read", DEFINITIONS, [](const QByteArray &bytes) {
        MountSettingsQuery::read(bytes, QStringLiteral("D"),
                                 {IndiNames::SLEW_RATE, IndiNames::TRACK_STATE});
    });
    run_cases("DeviceListQuery::mounts_in", DEVICE_LISTS,
              [](const QByteArray &bytes) { DeviceListQuery::mounts_in(bytes); });
    run_cases("IndiStreamFramer::feed", STREAMS, frame_stream);
    run_cases("IniFile::parse", INI_FILES, [](const QByteArray &bytes) { IniFile::parse(bytes); });
    // The conversion from UTF-8 is timed along with the quoting.
    run_cases("quote_xml_attribute", DEVICE_NAMES,
              [](const QByteArray &bytes) { quote_xml_attribute(QString::fromUtf8(bytes)); });
    return 0;
}
