// unitsim and netlab together: real datagrams between the computer and units of a simulated
// LAN, inside network namespaces that netlab makes and takes down. Skipped where none can be
// made.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ExitCodes.h"
#include "LanLog.h"
#include "LogLine.h"
#include "NetnsGuard.h"
#include "Options.h"
#include "ShownText.h"
#include "TestFiles.h"

namespace quernet::test {
namespace {

namespace fs = std::filesystem;
using quernet::cli::JsonLine;
using namespace std::string_literals;

// Runs netlab, unitsim and the LAN probe as child processes and judges them by exit status, output
// and the units' log. The fixture makes a directory for each test and asks netlab which kind of
// namespace it can make; the answer sets the mode and the computer's address, which later helpers
// read. A test builds an argument vector with Netlab and Probe, gives it to Run, then compares the
// output or searches the log. The log goes with the directory at TearDown, so it must be read
// inside the test. Outside root mode units answer from loopback, so expected senders go through
// From.
std::size_t Count(const std::string& text, const std::string& fragment) {
    std::size_t count = 0;
    // The search goes on one character after each hit, so overlapping occurrences count as well:
    // "aa" is found twice in "aaa".
    for (std::size_t at = text.find(fragment); at != std::string::npos;
         at = text.find(fragment, at + 1)) {
        ++count;
    }
    return count;
}

/// A program run with its output and errors going to files.
class Child {
  public:
    // Returns in the parent right after the fork, while the program is still starting. execv does
    // not look through PATH, so the first argument has to be a path, as in /bin/sh.
    Child(const std::vector<std::string>& argv, const fs::path& out, const fs::path& err) {
        pid_ = fork();
        if (pid_ == 0) {
            // Run uses the same two file names for every program of a test. Without the truncation
            // a short output would keep the tail of a longer one before it.
            const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Descriptors 1 and 2 stay open over execv, so the program writes to the files without
            // knowing of them.
            dup2(outFd, STDOUT_FILENO);
            dup2(errFd, STDERR_FILENO);
            std::vector<char*> args;
            args.reserve(argv.size() + 1);
            for (const std::string& arg : argv) {
                // execv takes pointers to non-const characters but does not write through them.
                // They point into argv, which lives until the new program replaces this process.
                args.push_back(const_cast<char*>(arg.c_str()));
            }
            // execv finds the end of the vector by this null pointer.
            args.push_back(nullptr);
            execv(args[0], args.data());
            // Reached only if execv failed. _exit ends the copy without flushing output buffers
            // inherited from the test program or running its exit handlers; 127 is what a shell
            // gives for a command it cannot find.
            _exit(127);
        }
    }

    /// The exit status, or 128 + the signal that ended it.
    int Wait() {
        int status = 0;
        // Blocks until the program ends and reaps it, so Wait belongs once at the end of a Child's
        // life.
        waitpid(pid_, &status, 0);
        // SIGTERM is 15, so a program ended by it gives 143. A program that exits with 143 by
        // itself gives the same number.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Only sends the signal. Call it before Wait, since a reaped process ID can be given to
    // another process, and call Wait after it to learn how the program ended.
    void Signal(int signal) { kill(pid_, signal); }

  private:
    // The program's process ID in the parent. In the forked copy it is 0, which is how the
    // constructor tells the two apart.
    pid_t pid_ = -1;
};

// What Run brings back: the status as Child::Wait codes it, and both outputs whole, read after the
// program ended.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// GoogleTest makes a new object of this class for each test, so everything but the static counter
// starts afresh.
class LanTest : public testing::Test {
  protected:
    // A skip in here also keeps the test body from running, so the bodies can rely on mode and
    // computer being set.
    void SetUp() override {
        // The process ID keeps apart test programs that run at the same time, the counter the
        // tests within one of them.
        dir = fs::temp_directory_path() /
              ("lan_test." + std::to_string(getpid()) + '.' + std::to_string(++runs_));
        fs::create_directories(dir);
        const Outcome check = Run({NETLAB_PATH, "--check"});
        if (check.status != 0) {
            GTEST_SKIP() << "no network namespace can be made here: " << check.err;
        }
        // The first line that the check prints is the mode. The code compares it with "root" and
        // treats anything else as a user namespace.
        mode = check.out.substr(0, check.out.find('\n'));
        // In root mode the computer has an interface of its own with this address; otherwise
        // computer and units share loopback.
        computer = mode == "root" ? "10.0.0.1" : "127.0.0.1";
    }

    // GoogleTest calls this after a skip or a fatal assertion too, so the directory goes in those
    // cases as well.
    void TearDown() override { fs::remove_all(dir); }

    // Waits for the program to end before it reads the files. The next Run in the same test
    // overwrites them, so the outcome holds copies of the texts.
    Outcome Run(const std::vector<std::string>& argv) {
        Child child(argv, dir / "out", dir / "err");
        const int status = child.Wait();
        return {status, ReadFile(dir / "out"), ReadFile(dir / "err")};
    }

    /// A unit file of one line, for --host.
    std::string UnitFile(const std::string& spec) {
        const fs::path path = dir / ("units" + std::to_string(++files_));
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before a program is told its path.
        std::ofstream(path) << spec << '\n';
        return path.string();
    }

    // Names this test's namespaces apart from those of other tests and other test programs: the
    // third test of process 1234 gets lt1234_3.
    std::string Prefix() const {
        return "lt" + std::to_string(getpid()) + '_' + std::to_string(runs_);
    }

    /// netlab with this test's prefix and log, `lan` (hosts and options), then `command`.
    std::vector<std::string> Netlab(std::vector<std::string> lan,
                                    const std::vector<std::string>& command) const {
        std::vector<std::string> argv = {NETLAB_PATH,
                                         "--unitsim",
                                         UNITSIM_PATH,
                                         "--prefix",
                                         Prefix(),
                                         "--log",
                                         (dir / "units.log").string()};
        // What comes before the "--" is for netlab, what follows it is the command to run on the
        // computer. An entry such as "--units FILE" stays a single argument, blank included, and
        // follows the --host it goes with.
        argv.insert(argv.end(), lan.begin(), lan.end());
        argv.emplace_back("--");
        argv.insert(argv.end(), command.begin(), command.end());
        return argv;
    }

    // Takes the steps by value to put the program and its source address in front. The address is
    // read from computer at the time of the call, so a test that changes computer has to do so
    // first.
    std::vector<std::string> Probe(std::vector<std::string> steps) const {
        steps.insert(steps.begin(), {LAN_PROBE_PATH, "--from", computer});
        return steps;
    }

    // Reads the file anew at each call, which lets a test poll it while the units are still
    // writing.
    std::string Log() const { return ReadFile(dir / "units.log"); }

    /// The entries of the log whose "event" is `event`.
    std::vector<nlohmann::json> Events(const std::string& event) const {
        // The entries keep the order of the log, so a test may index them.
        std::vector<nlohmann::json> events;
        std::istringstream log(Log());
        for (std::string line; std::getline(log, line);) {
            nlohmann::json entry = LogEntry(line);
            if (LogText(entry, "event") == event) {
                events.push_back(std::move(entry));
            }
        }
        return events;
    }

    // Run is not const, hence the cast. It overwrites the out and err files, but outcomes taken
    // earlier hold their own texts.
    bool NamespacesLeft() const {
        const Outcome list = const_cast<LanTest*>(this)->Run({"/usr/sbin/ip", "netns", "list"});
        // The dash ends the run number: lt9_1- is not found in lt9_10-h1, so run 1 does not take
        // the namespaces of run 10 for its own.
        return list.out.find(Prefix() + '-') != std::string::npos;
    }

    static std::string Received(const std::string& from, const std::string& bytes) {
        return JsonLine({{"from", from}, {"bytes", cli::Latin1ToUtf8(bytes)}}) + '\n';
    }

    // The line the probe prints for a "mark" step. Set between Received lines in an expected
    // output, it pins what came before that step and what after.
    static std::string Mark(const std::string& text) { return JsonLine({{"mark", text}}) + '\n'; }

    /// Where a unit's reply comes from: its host, or loopback when every unit lives there.
    std::string From(const std::string& host) const { return mode == "root" ? host : "127.0.0.1"; }

    // Holds the outputs, unit files and log of this test.
    fs::path dir;
    std::string mode;
    std::string computer;

  private:
    // Static because each test has its own fixture object; a plain member would start at 0 again
    // and give every test the same directory and prefix.
    static inline int runs_ = 0;
    // Need not be static, since the directory it numbers files in is new for each test.
    int files_ = 0;
};

TEST_F(LanTest, UnitInForeignSubnetAnswersTheProbe) {
    const std::string units = UnitFile("id=00A0B0 ip=192.168.7.20 gw=192.168.7.1 name=Workshop");
    const Outcome run = Run(Netlab({"--host", "192.168.7.20/24", "--units " + units},
                                   Probe({"send", "0 1 ", "listen", "1000"})));
    ASSERT_EQ(run.status, 0) << run.err;
    // The three addresses are padded to 15 characters and a blank; after the name come a zero
    // byte, the interface index and another zero byte. The s suffix keeps the zero bytes: as a
    // plain C string the text would end at "Workshop".
    EXPECT_EQ(run.out,
              Received(From("192.168.7.20"),
                       "00A0B0 0 192.168.7.20    255.255.255.0   192.168.7.1     Workshop\0 0\0"s));
    // The closing quote is left out of the fragment because a port follows the address in the log.
    EXPECT_NE(Log().find(R"("event":"probe","from":")" + computer), std::string::npos) << Log();
}

TEST_F(LanTest, Command5TakesEffectAfterTheRestart) {
    const std::string units = UnitFile("id=0A1B2C ip=192.168.1.10 gw=192.168.1.1 name=Lab");
    // Commands carry octets padded to two digits; the unit is expected to show the same addresses
    // without the padding.
    const std::string command = "0A1B2C 5 0 192.168.01.20 255.255.00.00 192.168.01.01";
    const Outcome run =
        // The restart is timed from when the unit reads the command, which a loaded machine
        // may delay: the probe after it waits long enough past the restart to be answered.
        Run(Netlab(
            {"--host", "10.0.0.10/24", "--units " + units, "--sim-args", "--restart-ms 500"},
            Probe({"send", command, "send", "0 1 ", "mark", "restarting", "listen", "200", "sleep",
                   "1200", "send", "0 1 ", "mark", "restarted", "listen", "1000"})));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              Mark("restarting") + Mark("restarted") +
                  Received(From("10.0.0.10"),
                           "0A1B2C 0 192.168.1.20    255.255.0.0     192.168.1.1     Lab\0 0\0"s));
    // The fragment ends with a comma, since the log line has more fields after the restart time.
    EXPECT_NE(Log().find(R"({"event":"applied","unit":"0A1B2C","command":5,"interface":0,)"
                         R"("dhcp":0,"ip":"192.168.1.20","mask":"255.255.0.0","gw":"192.168.1.1",)"
                         R"("restart_ms":500,)"),
              std::string::npos)
        << Log();
}

TEST_F(LanTest, Command6WithoutTheTrailerTokenIsRejected) {
    const std::string units =
        UnitFile("id=0A1B2C ip=192.168.1.10 gw=192.168.1.1 ip2=10.0.1.10 name=Lab");
    // A well-formed command 6 except for its last word, so the token alone can be the cause of the
    // rejection.
    const std::string command = "0A1B2C 6 10.00.01.20 255.255.255.00 QN2X";
    const Outcome run = Run(Netlab({"--host", "10.0.0.10/24", "--units " + units},
                                   Probe({"send", command, "send", "0 1 ", "listen", "1000"})));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string unchanged =
        "0A1B2C 0 10.0.1.10       255.255.255.0   0.0.0.0         Lab\0 1\0"s;
    // Searched for and not compared whole, because the first interface of the unit answers the
    // probe too.
    EXPECT_NE(run.out.find(Received(From("10.0.0.10"), unchanged)), std::string::npos) << run.out;
    const std::string rejected = JsonLine({{"event", "rejected"},
                                           {"unit", "0A1B2C"},
                                           {"reason", "wrong trailer token"},
                                           {"bytes", command}});
    // The expected object loses its closing brace and gets a comma, because the line in the log
    // goes on with further fields.
    EXPECT_NE(Log().find(rejected.substr(0, rejected.size() - 1) + ','), std::string::npos)
        << Log();
}

TEST_F(LanTest, SmallUnitsLoseWhatABurstOfCommandsOverfills) {
    // Fifty units that take 100 ms for each datagram and hold eight: the burst of one command
    // for each is heard by all of them, so a unit whose command comes ninth or later finds its
    // queue full of commands for others, however busy this machine is.
    constexpr int UNITS = 50;
    // The script runs the probe with all its steps, then looks at the log up to 600 times, 0.05 s
    // apart, until 50 commands are in it. It has to hold on because the LAN goes when the command
    // ends. The word "sh" after the script becomes $0, so that "$@" starts with the probe's path.
    std::vector<std::string> script = {"/bin/sh",
                                       "-c",
                                       "\"$@\" || exit; for i in $(seq 600); do "
                                       "[ $(grep -c '\"event\":\"command\"' \"$NETLAB_LOG\") -ge " +
                                           std::to_string(UNITS) +
                                           " ] && exit 0; sleep 0.05; done; exit 1",
                                       "sh",
                                       LAN_PROBE_PATH,
                                       "--from",
                                       computer};
    std::set<std::string> ids;
    for (int k = 0; k < UNITS; ++k) {
        char id[7];
        // Six digits and the closing zero fill the seven bytes: the last of the fifty is 0x100000
        // + 49, written 100031. The IDs have to be those that --count gives the units, or nothing
        // would match below.
        std::snprintf(id, sizeof id, "%06X", 0x100000 + k);
        ids.insert(id);
        script.insert(script.end(), {"send", std::string(id) + " 5 1"});
    }
    const Outcome run = Run(Netlab(
        {"--host", "10.0.0.20/24", "--count 50 --unit-queue 8 --unit-service-us 100000"}, script));
    ASSERT_EQ(run.status, 0) << run.err;
    // Multisets keep repeats, so a command that was applied twice shows up as a count of 2.
    std::multiset<std::string> applied;
    std::multiset<std::string> dropped;
    for (const nlohmann::json& entry : Events("applied")) {
        applied.insert(LogText(entry, "unit"));
    }
    for (const nlohmann::json& entry : Events("dropped-busy")) {
        dropped.insert(LogText(entry, "unit"));
        // A dropped-busy entry is about the unit's own command; commands for others that found the
        // queue full are logged as dropped-overheard.
        EXPECT_EQ(LogText(entry, "bytes"), LogText(entry, "unit") + " 5 1");
        EXPECT_EQ(LogText(entry, "queue"), "8");
    }
    // A lower bound only: if the burst is slow to arrive, units take in some datagrams meanwhile
    // and more than eight commands find room.
    EXPECT_GE(applied.size(), 8U) << "the first eight find room";
    EXPECT_GE(dropped.size(), 1U) << Log();
    for (const std::string& id : ids) {
        // Each command ends in one of the two ways and in no other, so none is lost without a log
        // entry.
        EXPECT_EQ(applied.count(id) + dropped.count(id), 1U) << id;
    }
    EXPECT_FALSE(Events("dropped-overheard").empty());
}

TEST_F(LanTest, ReceiveBufferHoldsACommandForEveryInterfaceOfEveryUnit) {
    if (mode != "root") {
        GTEST_SKIP() << "a buffer past net.core.rmem_max needs root";
    }
    const Outcome run = Run(Netlab({"--host", "10.0.0.20/24", "--count 20000"}, {"/bin/true"}));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<nlohmann::json> ready = Events("ready");
    // One --host gives one simulator and with it one entry.
    ASSERT_EQ(ready.size(), 1U);
    // For 20,000 units at 4 KiB each this is 81,920,000 bytes.
    EXPECT_EQ(LogText(ready[0], "rcvbuf"), std::to_string(sim::ReceiveBufferFor(20'000)));
}

TEST_F(LanTest, WebPageNamesTheUnitWhoseAddressWasOpened) {
    const std::string units = UnitFile(
        "id=0A1B2C ip=10.0.0.20 name=<Lab> & \"bench\"\nid=3C4D5E ip=10.0.0.99 name=Other");
    const std::string host = From("10.0.0.20");
    // A page, a connection that asks nothing, a method the server does not take.
    const char* script =
        "exec 3<>/dev/tcp/$0/80 && printf 'GET / HTTP/1.0\\r\\n\\r\\n' >&3 && cat <&3 && "
        "exec 3<&- && exec 3<>/dev/tcp/$0/80 && exec 3<&- && "
        "exec 3<>/dev/tcp/$0/80 && printf 'BREW / HTTP/1.1\\r\\n\\r\\n' >&3 && cat <&3";
    const Outcome run = Run(Netlab({"--host", "10.0.0.20/24", "--units " + units + " --http"},
                                   {"/bin/bash", "-c", script, host}));
    ASSERT_EQ(run.status, 0) << run.err;
    // The status line is 15 characters and its line end 2.
    EXPECT_EQ(run.out.substr(0, 17), "HTTP/1.1 200 OK\r\n") << run.out;
    EXPECT_NE(run.out.find("<td>0A1B2C</td><td>&lt;Lab&gt; &amp; &quot;bench&quot;</td>"
                           "<td>10.0.0.20</td>"),
              std::string::npos)
        << run.out;
    // Every unit listens on loopback in a user namespace: no unit has that address.
    EXPECT_EQ(run.out.find("3C4D5E") != std::string::npos, mode != "root") << run.out;
    EXPECT_NE(run.out.find("HTTP/1.1 405 Method Not Allowed\r\n"), std::string::npos) << run.out;

    const std::vector<nlohmann::json> served = Events("http");
    // One entry for each connection, the one that asked nothing included.
    ASSERT_EQ(served.size(), 3U) << Log();
    // Compared up to the colon, because the port after it is different in each run.
    EXPECT_EQ(LogText(served[0], "from").substr(0, computer.size() + 1), computer + ':');
    EXPECT_EQ(LogText(served[0], "to"), host + ":80");
    EXPECT_EQ(LogText(served[0], "request"), "GET / HTTP/1.0");
    EXPECT_EQ(LogText(served[0], "status"), "200");
    // A list in the log is compared as its JSON text. Outside root mode the opened address belongs
    // to no unit, and the page names them all.
    EXPECT_EQ(LogText(served[0], "units"),
              mode == "root" ? R"(["0A1B2C"])" : R"(["0A1B2C","3C4D5E"])");
    // Stands for no answer at all: the connection was closed before a request came.
    EXPECT_EQ(LogText(served[1], "status"), "0");
    EXPECT_EQ(LogText(served[2], "request"), "BREW / HTTP/1.1");
    EXPECT_EQ(LogText(served[2], "status"), "405");
}

TEST_F(LanTest, TwoComputerInterfacesOnOneSegmentReachTheSameUnit) {
    if (mode != "root") {
        GTEST_SKIP() << "needs ip netns (root) for several computer interfaces";
    }
    const std::string units = UnitFile("id=0A1B2C ip=10.0.0.10 name=Lab");
    // Left open after --from, because the loop in the script adds a different source address each
    // time.
    const std::string probe = std::string(LAN_PROBE_PATH) + " --from";
    const Outcome run =
        Run(Netlab({"--computers", "2", "--host", "10.0.0.10/24", "--units " + units},
                   {"/bin/sh", "-c",
                    "echo $NETLAB_COMPUTER_ADDRS; for a in $NETLAB_COMPUTER_ADDRS; do " + probe +
                        " $a send '0 1 ' listen 1000; done"}));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string reply = Received(
        "10.0.0.10", "0A1B2C 0 10.0.0.10       255.255.255.0   0.0.0.0         Lab\0 0\0"s);
    // The echo shows both addresses in interface order; then the same reply comes twice, once for
    // the probe from each address.
    EXPECT_EQ(run.out, "10.0.0.1 10.0.0.2\n" + reply + reply);
}

// The conditions of a field computer that netlab builds into the computer's namespace: what the
// command there sees of its interfaces, addresses and settings, and what they do to datagrams.
struct FieldLan {
    // Also the last part of the test's name, so it may hold only letters and digits.
    const char* name;
    // The arguments for netlab. The word UNIT stands for a unit file that the test writes when it
    // runs.
    std::vector<std::string> lan;
    const char* script;  // run by sh on the computer; $PROBE is "lan_probe --from"
    // The whole output of the script, compared exactly.
    const char* out;
};

// GoogleTest finds this by the type's namespace and prints the name in its messages in place of
// the raw bytes of the struct.
void PrintTo(const FieldLan& row, std::ostream* os) {
    *os << row.name;
}

// Adds the table row to the fixture, so the rows have the same directory, prefix and helpers as
// the tests above.
class LanFieldTest : public LanTest, public testing::WithParamInterface<FieldLan> {};

TEST_P(LanFieldTest, ComputerSeesTheConditionsItWasGiven) {
    if (mode != "root") {
        GTEST_SKIP() << "field conditions need ip netns (root)";
    }
    const FieldLan& row = GetParam();
    // A copy, since the row is constant. UNIT is replaced only here because the rows are made
    // before any test has a directory to write the file in.
    std::vector<std::string> lan = row.lan;
    for (std::string& arg : lan) {
        if (arg == "UNIT") {
            arg = "--units " + UnitFile("id=0A1B2C ip=10.0.0.10 name=Lab");
        }
    }
    // The scripts use $PROBE without quotes so that the shell splits it into the path and --from;
    // the path must therefore hold no blanks.
    const std::string probe = "PROBE='" + std::string(LAN_PROBE_PATH) + " --from'; ";

    const Outcome run = Run(Netlab(lan, {"/bin/sh", "-c", probe + row.script}));

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, row.out);
    EXPECT_FALSE(NamespacesLeft());
}

// The first command keeps name and flags of each link and drops its number and peer: "2: eth0@if3:
// <UP> mtu" becomes "eth0 <UP>". The second prints the interface, its address and the two words
// after it, which are the scope or, on a tunnel, the peer.
constexpr const char* LINKS_AND_ADDRESSES =
    "ip -o link | sed -E 's/^[0-9]+: ([^:@]+)(@[^:]*)?: (<[^>]*>).*/\\1 \\3/'; "
    "ip -o -4 addr | awk '{print $2, $4, $5, $6}'";

// In the first row eth1 has no address and so is missing from the second half, while eth2 is down
// but keeps its address. In the second, the aliases .201 and .202 follow eth0's own address and
// come before those of eth1. The fourth reads the settings in two namespaces, so a value meant for
// one that reached the other would show. The last row needs "|| true": grep -c prints 0 but exits
// with 1 when nothing matches, and the test expects status 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, LanFieldTest,
    testing::Values(
        FieldLan{"PortsWithoutAddressDownWithoutCarrierAndTun",
                 {"--computer", "10.0.0.1/24", "--computer", "none@2", "--computer",
                  "10.0.3.1/24@3,down", "--computer", "10.0.4.1/24@4,no-carrier", "--tun",
                  "10.8.0.2:10.8.0.1"},
                 LINKS_AND_ADDRESSES,
                 "lo <LOOPBACK,UP,LOWER_UP>\n"
                 "eth0 <BROADCAST,MULTICAST,UP,LOWER_UP>\n"
                 "eth1 <BROADCAST,MULTICAST,UP,LOWER_UP>\n"
                 "eth2 <BROADCAST,MULTICAST>\n"
                 "eth3 <NO-CARRIER,BROADCAST,MULTICAST,UP>\n"
                 "tun0 <NO-CARRIER,POINTOPOINT,MULTICAST,NOARP,UP>\n"
                 "lo 127.0.0.1/8 scope host\n"
                 "eth0 10.0.0.1/24 scope global\n"
                 "eth2 10.0.3.1/24 scope global\n"
                 "eth3 10.0.4.1/24 scope global\n"
                 "tun0 10.8.0.2 peer 10.8.0.1/32\n"},
        FieldLan{"AliasesAfterTheirInterfacesAddress",
                 {"--computers", "2", "--aliases", "2", "--address", "10.0.7.1/24@eth1"},
                 "echo $NETLAB_COMPUTER_ADDRS; ip -o -4 addr show dev eth0 | awk '{print $4}'",
                 "10.0.0.1 10.0.0.201 10.0.0.202 10.0.0.2 10.0.7.1\n"
                 "10.0.0.1/24\n10.0.0.201/24\n10.0.0.202/24\n"},
        FieldLan{"OutputDroppedOnOneInterfaceIsRefusedThere",
                 {"--computer", "10.0.9.1/24@9", "--computer", "10.0.0.1/24", "--drop-output",
                  "eth0", "--host", "10.0.0.10/24", "UNIT"},
                 "$PROBE 10.0.9.1 send '0 1 ' 2>&1; echo $?; "
                 "$PROBE 10.0.0.1 send '0 1 ' listen 400 | grep -c 0A1B2C",
                 "lan_probe: sendto: Operation not permitted\n1\n1\n"},
        FieldLan{"RpFilterPerNamespaceAndInterface",
                 {"--rp-filter", "1", "--rp-filter", "2@pc/eth0", "--rp-filter", "2@h1", "--host",
                  "10.0.0.10/24", "UNIT"},
                 "cd /proc/sys/net/ipv4/conf; cat all/rp_filter eth0/rp_filter lo/rp_filter; "
                 "ip netns exec $NETLAB_PREFIX-h1 sh -c 'cd /proc/sys/net/ipv4/conf; "
                 "cat all/rp_filter eth0/rp_filter'",
                 "1\n2\n1\n2\n2\n"},
        FieldLan{"StrictRpFilterHidesAUnitInAForeignSubnet",
                 {"--rp-filter", "1", "--host", "192.168.7.20/24", "UNIT"},
                 "$PROBE 10.0.0.1 send '0 1 ' listen 600 | grep -c 0A1B2C || true",
                 "0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LanTest, NftablesRuleSetIsLoadedOnTheComputer) {
    if (mode != "root") {
        GTEST_SKIP() << "field conditions need ip netns (root)";
    }
    const fs::path rules = dir / "rules.nft";
    std::ofstream(rules)
        << "table inet field {\n"
           "    chain input { type filter hook input priority filter; policy drop; }\n"
           "}\n";
    // The command only lists the chain, inside the computer's namespace, so finding the policy
    // there shows that the file was loaded in that place.
    const Outcome run = Run(Netlab({"--nft", rules.string()},
                                   {"/usr/sbin/nft", "list", "chain", "inet", "field", "input"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("policy drop;"), std::string::npos) << run.out;
}

TEST_F(LanTest, FieldConditionsWithoutIpNetnsAreRefused) {
    // Asks for user mode by name, because the check in SetUp may have settled on root.
    if (Run({NETLAB_PATH, "--mode", "user", "--check"}).status != 0) {
        GTEST_SKIP() << "no private user namespace can be made here";
    }
    // The first entry spells out its type; from bare braces alone the loop could not deduce one.
    for (const std::vector<std::string>& condition : {std::vector<std::string>{"--aliases", "2"},
                                                      {"--computer", "none@2"},
                                                      {"--drop-output", "eth0"}}) {
        std::vector<std::string> lan{"--mode", "user"};
        lan.insert(lan.end(), condition.begin(), condition.end());
        const Outcome run = Run(Netlab(lan, {"/bin/true"}));
        // Both are checked because the status alone would also fit a machine where no namespace
        // can be made.
        EXPECT_EQ(run.status, EXIT_NO_NAMESPACE) << condition.front() << ": " << run.err;
        EXPECT_NE(run.err.find("need ip netns"), std::string::npos) << run.err;
    }
}

TEST_F(LanTest, TypicalLanInAUserNamespaceAnswersOnLoopback) {
    if (Run({NETLAB_PATH, "--mode", "user", "--check"}).status != 0) {
        GTEST_SKIP() << "no private user namespace can be made here";
    }
    computer = "127.0.0.1";
    const Outcome run =
        Run(Netlab({"--mode", "user", "--typical"}, Probe({"send", "0 1 ", "listen", "1000"})));
    ASSERT_EQ(run.status, 0) << run.err;
    // The count pins the total; the search for each ID below would not notice a reply too many.
    EXPECT_EQ(Count(run.out, "\n"), 5U) << run.out;
    for (const char* id : {"0A1B2C", "3C4D5E", "5E6F70", "00A0B0"}) {
        EXPECT_NE(run.out.find(R"("bytes":")" + std::string(id)), std::string::npos) << id;
    }
}

TEST_F(LanTest, ExitStatusIsTheCommandsAndTheLanGoes) {
    // A status that none of the other tests expects, so it can only have come from the command.
    const Outcome run = Run(Netlab({"--typical"}, {"/bin/sh", "-c", "exit 7"}));
    EXPECT_EQ(run.status, 7) << run.err;
    EXPECT_FALSE(NamespacesLeft());
}

TEST_F(LanTest, SigtermTakesTheLanDown) {
    // Started as a Child and not through Run, which would block until the sleep is over. Its
    // outputs get names of their own beside those of Run.
    Child netlab(Netlab({"--typical"}, {"/bin/sleep", "60"}), dir / "netlab.out",
                 dir / "netlab.err");
    // Wait for the LAN to be up: every unitsim has logged that it listens.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The typical LAN has four simulators, each with one entry. The deadline lets the test go on
    // to the signal and fail there if one of them does not come up.
    while (Count(Log(), R"("event":"ready")") < 4 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    netlab.Signal(SIGTERM);
    // The same number comes out whether netlab exits with 143 or is ended by the signal itself.
    EXPECT_EQ(netlab.Wait(), 128 + 15);
    EXPECT_FALSE(NamespacesLeft());
}

TEST(UnitsimTest, RefusesInTheMachinesOwnNamespace) {
    // In a private namespace unitsim has no reason to refuse, so there would be no exit to check.
    if (quernet::InPrivateNetworkNamespace()) {
        GTEST_SKIP() << "this test runs in a private namespace already";
    }
    const fs::path dir =
        fs::temp_directory_path() / ("unitsim_refusal." + std::to_string(getpid()));
    fs::create_directories(dir);
    Child unitsim({UNITSIM_PATH, "--unit", "id=0A1B2C ip=10.0.0.10 name=Lab"}, dir / "log",
                  dir / "err");
    EXPECT_EQ(unitsim.Wait(), EXIT_NO_NAMESPACE);
    EXPECT_EQ(ReadFile(dir / "log"), "");  // not even "ready": no socket was opened
    EXPECT_NE(ReadFile(dir / "err").find("refusing to run"), std::string::npos);
    // Reached even after a failed check, since the checks above are EXPECT and do not leave the
    // test.
    fs::remove_all(dir);
}

// netlab reads its exit statuses from the header the C++ programs use; a status it could not read
// would end it before it looks at its arguments.
TEST(NetlabTest, BadArgumentsEndWithTheSharedUsageStatus) {
    const fs::path dir = fs::temp_directory_path() / ("netlab_usage." + std::to_string(getpid()));
    fs::create_directories(dir);
    Child netlab({NETLAB_PATH, "--no-such-option"}, dir / "out", dir / "err");
    // Needs no namespace and hence no fixture: the option is refused before any LAN is made.
    EXPECT_EQ(netlab.Wait(), EXIT_USAGE);
    EXPECT_NE(ReadFile(dir / "err").find("unknown option --no-such-option"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quernet::test
