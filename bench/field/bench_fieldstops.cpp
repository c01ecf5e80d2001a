// How fast the real program's moves and stops reach the server on a poor link (netem on the
// loopback), against a floor measured in the same run: the same stop written on one connection
// kept open, with TCP_NODELAY. A uinput mouse drives the program; a recorder that never answers
// stands in for the server and stamps each message as it arrives. Needs root, uinput and
// sch_netem: run it in the VM,
//   scripts/vm/run-in-vm.sh -- build/bench/field/bench_fieldstops [cycles] [netem args...]
#include "arrivalrecorder.h"
#include "loopbacksocket.h"
#include "mount/indi/indinames.h"
#include "mount/indi/indiwriter.h"
#include "virtualdevice.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <limits>
#include <linux/input.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = ArrivalRecorder::Clock;
using Arrival = ArrivalRecorder::Arrival;
using std::chrono::milliseconds;

const QString DEVICE = QStringLiteral("Telescope Simulator");
const QByteArray WE = IndiNames::MOTION_WE.toUtf8();
const QByteArray NS = IndiNames::MOTION_NS.toUtf8();
constexpr milliseconds HOLD(400);
constexpr milliseconds FLOOR_AFTER_RELEASE(50);
// Past the program's double-click time (350 ms), so that every press is a move west.
constexpr int PAUSE_MIN_MS = 400;
constexpr int PAUSE_MAX_MS = 600;
// Stop retries and floor retransmissions may still be on their way when the cycles end.
constexpr milliseconds SETTLE(3000);
constexpr int FLOOR_SETTLE_MS = 10000;

struct Cycle
{
    // Windows open before the write: the program may answer before the bench reads the clock.
    Clock::time_point before_press, press, before_release, release, next_press;
};

struct Condition
{
    QString label;
    QString netem; // empty: a clean link, no qdisc
};

bool tc(const QString &arguments)
{
    return QProcess::execute(QStringLiteral("tc"), arguments.split(QLatin1Char(' '))) == 0;
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

QByteArray stop_message()
{
    return IndiWriter::new_switch_vector(
               DEVICE, IndiNames::MOTION_WE,
               {{QStringLiteral("MOTION_WEST"), false}, {QStringLiteral("MOTION_EAST"), false}})
        .toUtf8();
}

// The floor's connection: bound first, so that the recorder can tell it apart by its port.
int open_floor(ArrivalRecorder &recorder)
{
    quint16 port = 0;
    const int fd = bind_loopback(-1, port);
    if (fd < 0)
        return -1;
    recorder.set_floor_port(port);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(recorder.port());
    const int one = 1;
    if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one)) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The real program as the field tests start it, its console kept in folder/console.txt.
bool start_program(QProcess &program, const QTemporaryDir &folder, quint16 port,
                   const QString &mouse)
{
    QFile config(folder.filePath(QStringLiteral("config.ini")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(QStringLiteral("[Settings]\ndevice_name = %1\nexternal_mouse_path = %2\n\n")
                     .arg(DEVICE, mouse)
                     .toUtf8());
    config.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MIRVALO_TEST_PORT"), QString::number(port));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Its console lines are counted by their Hungarian words, whatever the caller's language.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("LANGUAGE"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder.path());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setStandardOutputFile(folder.filePath(QStringLiteral("console.txt")));
    program.start(QStringLiteral(DRIVEN_MIRVALO), QStringList());
    return program.waitForStarted(10000);
}

template <typename Predicate> bool wait_until(Predicate done, int timeout_ms)
{
    const Clock::time_point deadline = Clock::now() + milliseconds(timeout_ms);
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(20));
    }
    return true;
}

// Control has started once the mouse is grabbed and the program asked for its properties; the
// discovery that nobody answers gives up after 3 s, so a little more is waited for.
bool wait_for_control(const VirtualDevice &mouse, ArrivalRecorder &recorder)
{
    const bool grabbed = wait_until([&] { return mouse.grabbed(); }, 60000);
    wait_until([&] { return recorder.counts().get_properties > 0; }, 10000);
    std::this_thread::sleep_for(milliseconds(1000));
    return grabbed;
}

std::vector<Cycle> run_cycles(VirtualDevice &mouse, int floor_fd, int cycles,
                              std::vector<Clock::time_point> &floor_writes)
{
    const QByteArray floor_message = stop_message();
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause(PAUSE_MIN_MS, PAUSE_MAX_MS);
    std::vector<Cycle> done;
    for (int i = 0; i < cycles; ++i) {
        Cycle cycle{};
        cycle.before_press = Clock::now();
        mouse.press(BTN_LEFT);
        cycle.press = Clock::now();
        std::this_thread::sleep_until(cycle.press + HOLD);
        cycle.before_release = Clock::now();
        mouse.release(BTN_LEFT);
        cycle.release = Clock::now();
        std::this_thread::sleep_until(cycle.release + FLOOR_AFTER_RELEASE);
        floor_writes.push_back(Clock::now());
        (void)!::send(floor_fd, floor_message.constData(), size_t(floor_message.size()),
                      MSG_NOSIGNAL);
        std::this_thread::sleep_until(cycle.release + milliseconds(pause(random)));
        done.push_back(cycle);
    }
    return done;
}

size_t floor_count(const std::vector<Arrival> &arrivals)
{
    return size_t(std::count_if(arrivals.cbegin(), arrivals.cend(),
                                [](const Arrival &arrival) { return arrival.from_floor; }));
}

// The program's messages on property: moves when switch_on is set, stops otherwise.
int program_count(const std::vector<Arrival> &arrivals, const QByteArray &property, bool moves)
{
    return int(std::count_if(arrivals.cbegin(), arrivals.cend(), [&](const Arrival &arrival) {
        return !arrival.from_floor && arrival.property == property &&
               arrival.switch_on.isEmpty() != moves;
    }));
}

// The first of the program's messages on property in [from, to) that is a stop, or that sets
// switch_on.
std::optional<Clock::time_point> first_arrival(const std::vector<Arrival> &arrivals,
                                               const QByteArray &property,
                                               const QByteArray &switch_on, Clock::time_point from,
                                               Clock::time_point to)
{
    for (const Arrival &arrival : arrivals) {
        if (!arrival.from_floor && arrival.time >= from && arrival.time < to &&
            arrival.property == property && arrival.switch_on == switch_on)
            return arrival.time;
    }
    return std::nullopt;
}

// Whether the program's last WE message before the time set the mount moving.
bool moving_at(const std::vector<Arrival> &arrivals, Clock::time_point time)
{
    bool moving = false;
    for (const Arrival &arrival : arrivals) {
        if (!arrival.from_floor && arrival.time < time && arrival.property == WE)
            moving = !arrival.switch_on.isEmpty();
    }
    return moving;
}

double last_program_arrival(const std::vector<Arrival> &arrivals, Clock::time_point release)
{
    Clock::time_point last = release;
    for (const Arrival &arrival : arrivals) {
        if (!arrival.from_floor)
            last = std::max(last, arrival.time);
    }
    return ms(last - release);
}

// Every sample counts: one that came only after its cycle is a sample like any other, and one that
// never came counts as endless.
struct Delays
{
    std::vector<double> values;
    int late = 0;
    int missing = 0;
    void add(const std::optional<Clock::time_point> &arrival, Clock::time_point from)
    {
        values.push_back(arrival ? ms(*arrival - from) : std::numeric_limits<double>::infinity());
        missing += arrival ? 0 : 1;
    }
    void add_late(const std::optional<Clock::time_point> &arrival, Clock::time_point from)
    {
        add(arrival, from);
        late += arrival ? 1 : 0;
    }
    size_t in_time() const { return values.size() - size_t(late + missing); }
};

void print_delays(const char *name, const Delays &delays)
{
    std::printf("  %-22s p50 %7.1f  p90 %7.1f  p99 %7.1f  max %7.1f ms  (%zu in time, %d late, %d "
                "missing)\n",
                name, percentile(delays.values, 0.5), percentile(delays.values, 0.9),
                percentile(delays.values, 0.99), percentile(delays.values, 1.0), delays.in_time(),
                delays.late, delays.missing);
}

// The first stop of property after the release: within its cycle, or else late, after it.
void add_stop(Delays &delays, const std::vector<Arrival> &arrivals, const QByteArray &property,
              const Cycle &cycle, Clock::time_point end)
{
    const auto in_cycle =
        first_arrival(arrivals, property, {}, cycle.before_release, cycle.next_press);
    if (in_cycle)
        delays.add(in_cycle, cycle.release);
    else
        delays.add_late(first_arrival(arrivals, property, {}, cycle.next_press, end),
                        cycle.release);
}

Delays floor_delays(const std::vector<Arrival> &arrivals,
                    const std::vector<Clock::time_point> &writes)
{
    // One connection keeps the order: the n-th floor arrival is the n-th write.
    Delays delays;
    size_t n = 0;
    for (const Arrival &arrival : arrivals) {
        if (arrival.from_floor && n < writes.size())
            delays.values.push_back(ms(arrival.time - writes[n++]));
    }
    for (; n < writes.size(); ++n)
        delays.add(std::nullopt, writes[n]);
    return delays;
}

int count_socket_errors(const QTemporaryDir &folder, QByteArray &first)
{
    QFile console(folder.filePath(QStringLiteral("console.txt")));
    if (!console.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    for (const QByteArray &line : console.readAll().split('\n')) {
        if (!line.contains("INDI Socket hiba"))
            continue;
        if (count++ == 0)
            first = line;
    }
    return count;
}

// The cycles of the slowest west-east stops, with their other figures: a stop late with its move
// points at the program, one late alone at the link.
void print_slowest(const std::vector<Cycle> &cycles, const Delays &stops, const Delays &ns_stops,
                   const Delays &moves)
{
    std::vector<size_t> order(cycles.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return stops.values[a] > stops.values[b]; });
    std::printf("  slowest stops (cycle: WE stop, NS stop, move ms):");
    for (size_t i = 0; i < std::min<size_t>(5, order.size()); ++i)
        std::printf(" %zu: %.0f, %.0f, %.0f;", order[i], stops.values[order[i]],
                    ns_stops.values[order[i]], moves.values[order[i]]);
    std::printf("\n");
}

void report(const Condition &condition, const std::vector<Cycle> &cycles,
            const std::vector<Arrival> &arrivals, const std::vector<Clock::time_point> &writes,
            const ArrivalRecorder::Counts &counts, Clock::time_point end)
{
    Delays moves, stops, ns_stops;
    int late_moves = 0, left_moving = 0;
    for (const Cycle &cycle : cycles) {
        const auto move =
            first_arrival(arrivals, WE, "MOTION_WEST", cycle.before_press, cycle.next_press);
        moves.add(move, cycle.press);
        late_moves += move && *move > cycle.release ? 1 : 0;
        add_stop(stops, arrivals, WE, cycle, end);
        add_stop(ns_stops, arrivals, NS, cycle, end);
        left_moving += moving_at(arrivals, cycle.next_press) ? 1 : 0;
    }
    const Delays floor = floor_delays(arrivals, writes);
    std::printf("%s: %zu cycles\n", qPrintable(condition.label), cycles.size());
    print_slowest(cycles, stops, ns_stops, moves);
    std::printf("  moves delivered %zu, missing %d, arrived after their release %d\n",
                moves.in_time(), moves.missing, late_moves);
    std::printf("  stops (WE) at the server within their cycle: %zu of %zu; cycles whose last "
                "west-east message at the server was a move %d\n",
                stops.in_time(), cycles.size(), left_moving);
    print_delays("stop WE (release->rx)", stops);
    print_delays("stop NS (release->rx)", ns_stops);
    print_delays("move (press->rx)", moves);
    print_delays("floor (write->rx)", floor);
    const double stop_p50 = percentile(stops.values, 0.5),
                 stop_p99 = percentile(stops.values, 0.99);
    const double floor_p50 = percentile(floor.values, 0.5);
    const double floor_p99 = percentile(floor.values, 0.99);
    std::printf("  stop p99 / floor p99 = %.2f; stop p99 <= 0.5 x floor p99: %s; stop p50 <= "
                "floor p50 + 5 ms: %s\n",
                floor_p99 > 0 ? stop_p99 / floor_p99 : 0.0,
                stop_p99 <= 0.5 * floor_p99 ? "yes" : "NO",
                stop_p50 <= floor_p50 + 5 ? "yes" : "NO");
    std::printf("  program messages received: WE moves %d, WE stops %d, NS stops %d\n",
                program_count(arrivals, WE, true), program_count(arrivals, WE, false),
                program_count(arrivals, NS, false));
    std::printf("  program's last message %.0f ms after the last release (a backlog shows here)\n",
                last_program_arrival(arrivals, cycles.back().release));
    std::printf("  program connections accepted %d (%.1f per cycle), most open at once %d\n",
                counts.accepted, double(counts.accepted) / double(cycles.size()), counts.most_open);
}

// Starts the program on a fresh recorder under the condition's link, runs the cycles, prints.
bool run_condition(const Condition &condition, int cycle_count)
{
    if (!condition.netem.isEmpty() &&
        !tc(QStringLiteral("qdisc add dev lo root netem ") + condition.netem)) {
        std::printf("%s: skipped, tc/netem not available (run it in the VM as root)\n",
                    qPrintable(condition.label));
        return false;
    }
    ArrivalRecorder recorder;
    VirtualDevice mouse;
    QTemporaryDir folder;
    QProcess program;
    bool ran = false;
    if (mouse.create(VirtualDevice::mouse()) != 0 || !folder.isValid()) {
        std::printf("%s: could not make the uinput mouse\n", qPrintable(condition.label));
    } else if (!start_program(program, folder, recorder.port(), mouse.devnode())) {
        std::printf("%s: could not start %s\n", qPrintable(condition.label), DRIVEN_MIRVALO);
    } else if (!wait_for_control(mouse, recorder)) {
        std::printf("%s: the program never took the mouse\n", qPrintable(condition.label));
    } else {
        const int floor_fd = open_floor(recorder);
        std::vector<Clock::time_point> writes;
        std::vector<Cycle> cycles = run_cycles(mouse, floor_fd, cycle_count, writes);
        std::this_thread::sleep_for(SETTLE);
        wait_until([&] { return floor_count(recorder.arrivals()) >= writes.size(); },
                   FLOOR_SETTLE_MS);
        const Clock::time_point end = Clock::now();
        for (size_t i = 0; i < cycles.size(); ++i)
            cycles[i].next_press = i + 1 < cycles.size() ? cycles[i + 1].before_press : end;
        report(condition, cycles, recorder.arrivals(), writes, recorder.counts(), end);
        ::close(floor_fd);
        ran = true;
    }
    // SIGTERM: the program stops the mount itself on the way out.
    program.terminate();
    if (!program.waitForFinished(30000))
        program.kill();
    program.waitForFinished(5000);
    QByteArray first;
    const int errors = count_socket_errors(folder, first);
    std::printf("  console lines with \"INDI Socket hiba\": %d%s%s\n", errors,
                first.isEmpty() ? "" : "; first: ", first.constData());
    if (!condition.netem.isEmpty())
        tc(QStringLiteral("qdisc del dev lo root"));
    return ran;
}

std::vector<Condition> conditions_from(int argc, char *argv[])
{
    if (argc > 2) {
        QStringList netem;
        for (int i = 2; i < argc; ++i)
            netem << QString::fromLocal8Bit(argv[i]);
        return {{netem.join(QLatin1Char(' ')), netem.join(QLatin1Char(' '))}};
    }
    return {{QStringLiteral("clean"), {}},
            {QStringLiteral("loss 5% delay 10ms"), QStringLiteral("loss 5% delay 10ms")},
            {QStringLiteral("loss 20%"), QStringLiteral("loss 20%")}};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int access = VirtualDevice::uinput_access();
    if (access < 0) {
        std::printf("cannot open /dev/uinput (run it in the VM as root)\n");
        return 1;
    }
    const int cycles = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    for (const Condition &condition : conditions_from(argc, argv)) {
        run_condition(condition, cycles);
        std::fflush(stdout);
    }
    return 0;
}
