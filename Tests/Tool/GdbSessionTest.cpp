// vorel-sim --gdb driven by Debian's gdb in batch mode (and lldb's gdb-remote
// client when it is installed), as a user debugs the real image: every
// session listens on a free loopback port and every program is bounded in time.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <arpa/inet.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Tests/Tool/BackgroundProgram.h"
#include "Tests/Tool/EmulatedSimTest.h"
#include "Tests/Tool/ProgramRun.h"
#include "Tests/Tool/RepositorySource.h"

namespace vorel::sim::test {
namespace {

using Json = nlohmann::json;
using std::chrono::seconds;

// The start limit bounds the wait for the listening message, the session limit each wait for a
// debugger or for the simulator to end.
constexpr seconds kStartLimit{30};
constexpr seconds kSessionLimit{120};
// The text after this prefix on the error stream is the address the session's debugger connects
// to.
constexpr const char* kListening = "vorel-sim: gdb: waiting for a debugger on ";
constexpr const char* kRecordSource = "Universal/VorelEventWorker/Pei/VorelEventRecord.cpp";

std::string ReadBytesAsHex(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream hex;
  // get() returns an int, so a 0xFF byte stays distinct from EOF. Digits are lower case and two to
  // a byte, 0x0A giving "0a", to match the strings in the JSON document.
  for (int byte = file.get(); byte != EOF; byte = file.get()) {
    static const char kDigits[] = "0123456789abcdef";
    hex << kDigits[byte >> 4] << kDigits[byte & 0xF];
  }
  return hex.str();
}

// A test starts the simulator with StartSession, drives it to its end or detaches with Gdb or
// another client, and then collects its output with Wait. Plain gives the same run without a
// debugger for comparison.
class GdbSessionTest : public EmulatedSimTest {
 protected:
  void SetUp() override {
    EmulatedSimTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so it has to be asked for here
    // before gdb is looked up. When gdb is missing, Needed marks the skip itself and the test body
    // does not run.
    if (!IsSkipped()) {
      gdb_ = Needed("gdb");
    }
  }

  // vorel-sim with `arguments`, serving on a free loopback port; `address_`
  // is where it listens.
  std::unique_ptr<BackgroundProgram> StartSession(std::vector<std::string> arguments) {
    // Port 0 lets the system pick a free port, so parallel tests do not collide; the port chosen
    // is read back from the listening message.
    arguments.insert(arguments.end(), {"--gdb", "0"});
    auto program = std::make_unique<BackgroundProgram>(sim_, arguments);
    const auto address = program->WaitForError(kListening, kStartLimit);
    EXPECT_TRUE(address) << "vorel-sim did not start listening";
    // An ASSERT cannot be used in a function that returns a value, so a failed start is recorded
    // and the test goes on. The stand-by address keeps the string well formed for the clients that
    // split it at its colon.
    address_ = address.value_or("127.0.0.1:1");
    return program;
  }

  // gdb in batch mode, wherever the test runs finding the sources in the tree:
  // connected, with the images' symbols loaded by the one command a user
  // types, then `commands`.
  ProgramRun Gdb(const std::vector<std::string>& commands) {
    // The commands run in the order given: the source directory first, then the connection, then
    // the symbols, which need the connected target. -nx keeps a user's own gdb start-up files from
    // changing the session.
    std::vector<std::string> arguments{"-batch", "-nx", "-ex", std::string("directory ") + VOREL_SOURCE_ROOT,
                                       "-ex", "target remote " + address_, "-ex", "sharedlibrary"};
    for (const std::string& command : commands) {
      arguments.insert(arguments.end(), {"-ex", command});
    }
    // Dereferencing is valid here because SetUp skips the test when gdb was not found.
    return RunBounded(*gdb_, arguments, kSessionLimit);
  }

  ProgramRun Plain(const std::vector<std::string>& arguments) { return RunProgram(sim_, arguments); }

  std::optional<std::string> gdb_;
  // Each StartSession overwrites this, so a test with several sessions has to connect to one
  // before it starts the next.
  std::string address_;
};

TEST_F(GdbSessionTest, BreakAtLogEventRecordStepAndReadTheRecordItBuilds) {
  // gdb writes this file itself, so the path is absolute and carries the process id to keep
  // concurrent runs apart.
  const std::filesystem::path dumped =
      std::filesystem::temp_directory_path() / ("vorel-gdb-record-" + std::to_string(getpid()));
  // Line numbers are looked up by the text of the source, so the test follows the statements when
  // lines are added above them.
  const int head = LineOf(kRecordSource, "extern \"C\" EFI_STATUS EFIAPI LogEventRecord (");
  const int last = LineOf(kRecordSource, "return HandOffRecord (&Record, Definition->RecordTag, Result);");
  const int handOff = LineOf(kRecordSource, "EventLog->Log (EVENT_LOG_RECORD_KIND_EVENT");
  const int headerLength = LineOf(kRecordSource, "Header->Length          = sizeof (EVENT_HEADER);");

  auto sim = StartSession({"--json", "--trace-io"});
  // gdb does not reuse breakpoint numbers after "delete", so the three breakpoints are 1, 2 and 3
  // in the checks below. The dump's end is the record's start plus Length plus the tag, because
  // Length does not count the tag: a Length of 32 with a two-byte tag dumps 34 bytes. The final
  // "delete" lets the last "continue" run to the end.
  const ProgramRun gdb = Gdb({
      "break LogEventRecord",
      "continue",
      "info args",
      "next",
      // The record is complete where it is handed to the log; the caller's
      // frame holds it.
      "break VorelEventRecord.cpp:" + std::to_string(handOff),
      "continue",
      "up",
      "dump binary memory " + dumped.string() + " &Record (char*)&Record + Record.Header.Length + sizeof (Record.RecordTag)",
      // A breakpoint in code that has run, and so is translated, stops the next record.
      "delete",
      "break VorelEventRecord.cpp:" + std::to_string(headerLength),
      "continue",
      "print OccurrenceCount",
      "delete",
      "continue",
  });
  // The simulator is waited for after gdb has returned, when the last "continue" has already let
  // it finish.
  const ProgramRun run = sim->Wait(kSessionLimit);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const Json document = Json::parse(run.out);
  const Json& first = document["reports"][0];
  const std::string at = " at " + std::string(kRecordSource) + ":";

  // Stopped in LogEventRecord's body (inlined into its caller, the line is the
  // first statement the optimiser kept), and `next` goes on to a later line.
  std::smatch hit;
  // The first group is the line of the stop. The lazy middle part passes over the output of "info
  // args" up to the next line that starts with a number and a tab, which is how gdb shows the line
  // "next" reached; that is the second group.
  ASSERT_TRUE(std::regex_search(gdb.out, hit,
                                std::regex("Breakpoint 1, LogEventRecord \\([^\n]*\\) at " + std::string(kRecordSource) +
                                           ":([0-9]+)\n[0-9]+\t[^\n]*\n(?:[^\n]*\n)*?([0-9]+)\t")))
      << gdb.out;
  const int stopped = std::stoi(hit[1]);
  const int stepped = std::stoi(hit[2]);
  EXPECT_GT(stopped, head);
  EXPECT_LT(stopped, last);
  EXPECT_GT(stepped, stopped) << "next";
  EXPECT_LE(stepped, last) << "next";
  // gdb prints the argument in decimal, so the document's number is compared as decimal text:
  // 0x801000B1 would read 2148532401.
  EXPECT_NE(gdb.out.find("\nValue = " + std::to_string(first["value"].get<std::uint32_t>()) + "\n"), std::string::npos)
      << gdb.out;
  EXPECT_NE(gdb.out.find("Breakpoint 2, "), std::string::npos) << gdb.out;
  EXPECT_NE(gdb.out.find("Breakpoint 3, LogEventRecord ("), std::string::npos) << gdb.out;
  EXPECT_NE(gdb.out.find(at + std::to_string(headerLength) + "\n"), std::string::npos) << gdb.out;
  EXPECT_NE(gdb.out.find("[Inferior 1 (Remote target) exited normally]"), std::string::npos) << gdb.out;

  EXPECT_EQ(ReadBytesAsHex(dumped), first["records"][0]["bytes"].get<std::string>())
      << "the record in guest memory is the record the log received";
  std::filesystem::remove(dumped);

  // Stopped, the machine and virtual time stood still: the run is the run
  // without a debugger, to every port access and its time.
  const ProgramRun plain = Plain({"--json", "--trace-io"});
  // The parsed documents are compared whole, so one access more, or one at another time, fails the
  // test.
  EXPECT_EQ(Json::parse(plain.out), document);
}

TEST_F(GdbSessionTest, AMemoryWriteReachesTheRecordTheLogReceives) {
  const std::filesystem::path dumped =
      std::filesystem::temp_directory_path() / ("vorel-gdb-written-" + std::to_string(getpid()));
  const int handOff = LineOf(kRecordSource, "EventLog->Log (EVENT_LOG_RECORD_KIND_EVENT");
  auto sim = StartSession({"--json"});
  // The writes come before the dump and go through the caller's frame, which "up" selects, because
  // the record is a variable of that frame. The log is called after the stop, so it receives the
  // changed bytes.
  const ProgramRun gdb = Gdb({
      "break VorelEventRecord.cpp:" + std::to_string(handOff),
      "continue",
      "up",
      "set var Record.Payload[0] = 0x5a",
      "set var Record.Header.Count = 7",
      "dump binary memory " + dumped.string() + " &Record (char*)&Record + Record.Header.Length + sizeof (Record.RecordTag)",
      "delete",
      "continue",
  });
  const ProgramRun run = sim->Wait(kSessionLimit);
  ASSERT_EQ(run.exitStatus, 0) << run.err << gdb.out << gdb.err;
  const std::string logged = Json::parse(run.out)["reports"][0]["records"][0]["bytes"];
  // The same record from a run without a debugger shows what the log receives when nothing is
  // written.
  const std::string unchanged = Json::parse(Plain({"--json"}).out)["reports"][0]["records"][0]["bytes"];
  EXPECT_EQ(ReadBytesAsHex(dumped), logged);
  // The comparison above would also hold if both writes had been lost, since dump and log would
  // then agree on the original bytes; this rules that out.
  EXPECT_NE(logged, unchanged);
  std::filesystem::remove(dumped);
}

TEST_F(GdbSessionTest, ASessionWithoutBreakpointsGivesTheSameResults) {
  auto sim = StartSession({});
  // The register is read before "continue", so the symbol gdb prints beside eip is that of the
  // very first stop.
  const ProgramRun gdb = Gdb({"info registers eip", "continue"});
  const ProgramRun run = sim->Wait(kSessionLimit);
  const ProgramRun plain = Plain({});
  EXPECT_EQ(run.exitStatus, plain.exitStatus);
  EXPECT_EQ(run.out, plain.out);
  EXPECT_NE(gdb.out.find("<PeimEntryPoint"), std::string::npos) << "the first stop is the module's entry: " << gdb.out;
  EXPECT_NE(gdb.out.find("exited normally"), std::string::npos) << gdb.out;
}

TEST_F(GdbSessionTest, GuestFaultsStopWithTheirSignalWhereTheyHappen) {
  struct Case {
    const char* scenario;
    const char* signal;
    const char* where;
  };
  // The two faults reach gdb as different signals: the unmapped read as SIGSEGV, the dead loop as
  // SIGABRT.
  const Case cases[] = {
      {"fault-unmapped-address.toml", "Program received signal SIGSEGV", "at Library/MemoryOps/MemoryOps.cpp:"},
      {"fault-dead-loop.toml", "Program received signal SIGABRT", "at Library/DiagnosticRecordsLib/AssertionAction.cpp:"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.scenario);
    auto sim = StartSession({ShippedScenario(each.scenario)});
    // The first "continue" runs to the fault, "bt 2" shows the two innermost frames, and the
    // second "continue" lets the simulator report the fault and exit.
    const ProgramRun gdb = Gdb({"continue", "bt 2", "continue"});
    const ProgramRun run = sim->Wait(kSessionLimit);
    EXPECT_NE(gdb.out.find(each.signal), std::string::npos) << gdb.out;
    EXPECT_NE(gdb.out.find(each.where), std::string::npos) << gdb.out;
    // gdb prints an exit code in octal with at least two digits, so status 1 appears as 01.
    EXPECT_NE(gdb.out.find("exited with code 01"), std::string::npos) << gdb.out;
    const ProgramRun plain = Plain({ShippedScenario(each.scenario)});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, plain.out);
  }
}

TEST_F(GdbSessionTest, KillEndsTheRunAndDetachLetsItFinish) {
  auto killed = StartSession({});
  // Killed at the first stop, the run has no result to print: standard output stays empty and the
  // reason goes to the error stream.
  Gdb({"kill"});
  const ProgramRun afterKill = killed->Wait(kSessionLimit);
  EXPECT_EQ(afterKill.exitStatus, 1);
  EXPECT_TRUE(afterKill.out.empty()) << afterKill.out;
  EXPECT_NE(afterKill.err.find("vorel-sim: gdb: the debugger killed the run"), std::string::npos) << afterKill.err;

  auto detached = StartSession({});
  // The breakpoint is set but never continued to. Had it stayed in the guest after the detach, the
  // run could not have finished with the plain run's output.
  Gdb({"break LogEventRecord", "detach"});
  const ProgramRun afterDetach = detached->Wait(kSessionLimit);
  EXPECT_EQ(afterDetach.exitStatus, 0);
  EXPECT_EQ(afterDetach.out, Plain({}).out);
  EXPECT_NE(afterDetach.err.find("vorel-sim: gdb: the debugger detached; the run goes on without the debugger"),
            std::string::npos)
      << afterDetach.err;
}

// A debugger's side of the protocol by hand, for what gdb's batch mode cannot
// do: bad bytes, a drop, an interrupt while the machine runs.
class RawDebugger {
 public:
  explicit RawDebugger(const std::string& address) : socket_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1))));
    inet_pton(AF_INET, address.substr(0, address.rfind(':')).c_str(), &peer.sin_addr);
    // With a receive limit of 30 seconds a silent peer makes read return an error, which ends the
    // loops in ReceivePacket instead of hanging the test.
    const timeval limit{30, 0};
    setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // A constructor cannot return the outcome, so it is kept for Connected, which a test asks
    // before it sends.
    connected_ = connect(socket_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
  }
  // Closing the socket is also how a test drops the connection: the object's scope decides when.
  ~RawDebugger() { close(socket_); }

  bool Connected() const { return connected_; }
  // The bytes go out as given, with no framing or checksum added, so a test can send malformed
  // packets as easily as good ones.
  void Send(const std::string& bytes) { EXPECT_EQ(write(socket_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  // The payload of the next packet, acknowledgements skipped; empty on a timeout.
  std::string ReceivePacket() {
    // Reading stops after the two checksum digits, so the next call begins at the following
    // packet. The digits are consumed but not compared, and a timeout also fails the count check
    // on them.
    std::string payload;
    char byte = 0;
    while (read(socket_, &byte, 1) == 1 && byte != '$') {
    }
    while (read(socket_, &byte, 1) == 1 && byte != '#') {
      payload.push_back(byte);
    }
    char checksum[2];
    EXPECT_EQ(read(socket_, checksum, 2), 2);
    return payload;
  }

 private:
  int socket_;
  bool connected_ = false;
};

// The exchange is written out byte by byte. A packet is $payload#checksum, the checksum being the
// sum of the payload's bytes modulo 256 in two hex digits: "c" is 0x63, hence "$c#63". A leading
// "+" acknowledges the packet received before.
TEST_F(GdbSessionTest, AnInterruptStopsTheRunningMachineWhichGoesOnUnchanged) {
  const std::string scenario = ShippedScenario("fault-runaway.toml");
  auto sim = StartSession({scenario});
  RawDebugger debugger(address_);
  ASSERT_TRUE(debugger.Connected());
  debugger.Send("+$?#3f");
  // The number after T is the signal in hex: 05 is SIGTRAP for the initial stop, and 02 below is
  // the interrupt.
  EXPECT_EQ(debugger.ReceivePacket(), "T05thread:1;");
  debugger.Send("+$c#63");
  // The interrupt is a single byte outside any packet, with no checksum. No reply is awaited after
  // "c", because a running machine sends none until it stops.
  debugger.Send("\x03");
  EXPECT_EQ(debugger.ReceivePacket(), "T02thread:1;") << "SIGINT";
  debugger.Send("+$D#44");
  EXPECT_EQ(debugger.ReceivePacket(), "OK");
  debugger.Send("+");
  const ProgramRun run = sim->Wait(kSessionLimit);
  const ProgramRun plain = Plain({scenario});
  EXPECT_EQ(run.exitStatus, plain.exitStatus);
  EXPECT_EQ(run.out, plain.out) << "stopped wherever it was, the machine lost no virtual time";
  EXPECT_NE(run.err.find("vorel-sim: gdb: the debugger detached"), std::string::npos) << run.err;
}

// Connects to `address` ("127.0.0.1:PORT"), sends `bytes` and closes.
void SendAndClose(const std::string& address, const std::string& bytes) {
  // The socket closes when this object goes out of scope, right after the send. A failed ASSERT
  // leaves this helper alone, and the caller goes on to wait for the simulator.
  RawDebugger debugger(address);
  ASSERT_TRUE(debugger.Connected());
  if (!bytes.empty()) {
    debugger.Send(bytes);
  }
}

TEST_F(GdbSessionTest, ABadPacketOrADroppedConnectionEndsTheSessionAndTheRunGoesOn) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  // "G", the first byte of the web request, is 0x47 and starts no packet. The payload "g" sums to
  // 0x67, so the checksum 00 is wrong each of the three times it is sent.
  const Case cases[] = {
      {"dropped", "", "vorel-sim: gdb: the debugger closed the connection; the run goes on without the debugger"},
      {"not the protocol", "GET / HTTP/1.0\r\n\r\n",
       "vorel-sim: gdb: bad packet: byte 0x47 outside a packet; the run goes on without the debugger"},
      {"bad checksums", "$g#00$g#00$g#00", "vorel-sim: gdb: bad packet: wrong checksum on 'g'"},
  };
  // The three cases run the same default boot, so one plain run serves as the reference for them.
  const std::string plain = Plain({}).out;
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    auto sim = StartSession({});
    SendAndClose(address_, each.bytes);
    const ProgramRun run = sim->Wait(kSessionLimit);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, plain);
    EXPECT_NE(run.err.find(each.message), std::string::npos) << run.err;
  }
}

TEST_F(GdbSessionTest, AWrongAddressIsACommandLineError) {
  // 70000 lies above 65535, the highest port; "localhost:" has no port after its colon; "http" is
  // a service name, not a number.
  for (const char* address : {"70000", "localhost:", "127.0.0.1:http"}) {
    const ProgramRun run = Plain({"--gdb", address});
    EXPECT_EQ(run.exitStatus, 2) << address;
    EXPECT_NE(run.err.find("vorel-sim: --gdb: '" + std::string(address) + "' is not [HOST:]PORT"), std::string::npos)
        << run.err;
  }
}

TEST_F(GdbSessionTest, LldbsGdbRemoteClientAttachesAndReadsRegisters) {
  // This is looked up in the test and not in SetUp, so a machine without lldb skips this test
  // alone.
  const auto lldb = Needed("lldb-14");
  if (!lldb) {
    return;
  }
  auto sim = StartSession({});
  const ProgramRun session = RunBounded(
      *lldb, {"--batch", "--no-lldbinit", "-o", "gdb-remote " + address_, "-o", "register read eip esp", "-o", "kill"},
      kSessionLimit);
  // The result is not checked, because the session ends in "kill"; the wait makes sure the
  // simulator has ended before the test does.
  sim->Wait(kSessionLimit);
  // The two leading zeros put eip below 0x01000000, where an address such as 0x00203053 lies; for
  // esp it is enough that a value is printed.
  EXPECT_NE(session.out.find("eip = 0x00"), std::string::npos) << session.out << session.err;
  EXPECT_NE(session.out.find("esp = 0x"), std::string::npos) << session.out << session.err;
}

}  // namespace
}  // namespace vorel::sim::test
