/*
 * Drives a GdbSession with a scripted debugger on one side and a fake machine on the other. Many
 * tests go through Serve, which queues the whole conversation in advance, runs one ServeStop and
 * returns the decoded replies with the resume action; the fake machine is then inspected for side
 * effects. Tests about acknowledgements, interrupts or the end of a session build the connection
 * by hand, because there the exact bytes matter.
 */
#include "Platform/Debugger/GdbSession.h"

#include <gtest/gtest.h>

#include "Tests/Debugger/ScriptedDebugger.h"

namespace vorel::test {
namespace {

using debugger::GdbSession;
using debugger::I386Register;
using debugger::ResumeAction;
using debugger::StopEvent;
using debugger::StopKind;

const StopEvent kStarted{StopKind::kStarted};

// A session at the first stop that serves `packets` and then sees `resume`.
struct Served {
  std::vector<std::string> replies;
  ResumeAction action;
};

Served Serve(FakeMachine& machine, const std::vector<std::string>& packets, const std::string& resume = "c",
             const StopEvent& stop = kStarted) {
  ScriptedConnection connection;
  for (const std::string& packet : packets) {
    // Each '+' acknowledges the reply before it, so the script holds one more than there are
    // packets. At a kStarted stop no report goes out and the first '+' is skipped; at a
    // breakpoint, step or signal stop it acknowledges the report.
    connection.Send("+");
    connection.SendPacket(packet);
  }
  connection.Send("+");
  connection.SendPacket(resume);
  GdbSession session(connection, machine);
  const ResumeAction action = session.ServeStop(stop);
  return {connection.Replies(), action};
}

TEST(GdbSession, OffersItsFeaturesAndReportsTheFirstStopWhenAsked) {
  FakeMachine machine;
  // The session stays silent at kStarted until the '?', so replies and packets match one to one.
  // PacketSize is hexadecimal: 4000 is the 16384-byte limit of the packet channel.
  const Served served = Serve(machine, {"qSupported:multiprocess+;swbreak+", "?", "qAttached", "qC", "vMustReplyEmpty"});
  EXPECT_EQ(served.replies, (std::vector<std::string>{
                                "PacketSize=4000;qXfer:features:read+;qXfer:libraries:read+;QStartNoAckMode+;swbreak+",
                                "T05thread:1;", "1", "QC1", ""}));
  EXPECT_EQ(served.action, ResumeAction::kContinue);
}

TEST(GdbSession, ServesTheTargetDescriptionInParts) {
  FakeMachine machine;
  const std::string& description = debugger::I386TargetDescription();
  std::vector<std::string> requests;
  // The loop asks for one part more than needed: a description of 0x900 bytes is requested at 0,
  // 0x400, 0x800 and 0xc00, the last of these past the end.
  for (std::size_t offset = 0; offset < description.size() + 0x400; offset += 0x400) {
    char request[64];
    std::snprintf(request, sizeof request, "qXfer:features:read:target.xml:%zx,400", offset);
    requests.push_back(request);
  }
  const Served served = Serve(machine, requests);
  std::string joined;
  for (std::size_t index = 0; index < served.replies.size(); ++index) {
    // Two replies carry 'l': the one that reaches the end and the extra one after it, which adds
    // no text. With four replies these are indexes 2 and 3.
    const bool last = index + 2 >= served.replies.size();
    ASSERT_EQ(served.replies[index].substr(0, 1), last ? "l" : "m") << "part " << index;
    joined += served.replies[index].substr(1);
  }
  EXPECT_EQ(joined, description);
  EXPECT_NE(description.find("<feature name=\"org.gnu.gdb.i386.core\">"), std::string::npos);
  EXPECT_NE(description.find("<reg name=\"eip\" bitsize=\"32\" type=\"code_ptr\" regnum=\"8\"/>"), std::string::npos);
  EXPECT_NE(description.find("<reg name=\"st7\" bitsize=\"80\" type=\"i387_ext\" regnum=\"23\"/>"), std::string::npos);
  EXPECT_NE(description.find("<reg name=\"fop\" bitsize=\"32\" type=\"int\" regnum=\"31\" group=\"float\"/>"),
            std::string::npos);
}

TEST(GdbSession, RegistersGoInTheDescriptionsOrderAndSizes) {
  FakeMachine machine;
  machine.registers.Set(I386Register::kEax, 0x11223344);
  machine.registers.Set(I386Register::kEip, 0x00201000);
  machine.registers.Set(I386Register::kGs, 0x10);
  machine.registers.Set(I386Register::kFop, 0xABCD);
  // Register numbers are hexadecimal, so p1f is number 31 and p20 is 32, one past the end. Values
  // travel in little-endian byte order: 78563412 sets eip to 0x12345678. The refused P0 must leave
  // eax unchanged.
  const Served served = Serve(machine, {"g", "p8", "p1f", "p20", "P8=78563412", "P0=1122", "Pz=00"});
  ASSERT_EQ(served.replies.size(), 7u);
  const std::string& all = served.replies[0];
  ASSERT_EQ(all.size(), 2 * debugger::I386RegisterFile::kSize);
  EXPECT_EQ(all.substr(0, 8), "44332211");
  EXPECT_EQ(all.substr(8 * 8, 8), "00102000");    // eip, the 9th register
  EXPECT_EQ(all.substr(15 * 8, 8), "10000000");   // gs
  EXPECT_EQ(all.substr(all.size() - 8), "cdab0000");  // fop, after 8 x87 registers of 10 bytes
  EXPECT_EQ(served.replies[1], "00102000");
  EXPECT_EQ(served.replies[2], "cdab0000");
  EXPECT_EQ(served.replies[3], "E01");  // no register 32
  EXPECT_EQ(served.replies[4], "OK");
  EXPECT_EQ(served.replies[5], "E01");  // two bytes for a four-byte register
  EXPECT_EQ(served.replies[6], "E01");
  EXPECT_EQ(machine.registers.Get(I386Register::kEip), 0x12345678u);
  EXPECT_EQ(machine.registers.Get(I386Register::kEax), 0x11223344u);
}

TEST(GdbSession, WritesAllRegistersAtOnce) {
  FakeMachine machine;
  debugger::I386RegisterFile wanted;
  wanted.Set(I386Register::kEsp, 0x0009FFF0);
  wanted.Set(I386Register::kFctrl, 0x037F);
  // G00 carries a single byte, too short for the register file. It must be refused without
  // disturbing what the first packet wrote.
  const Served served =
      Serve(machine, {"G" + debugger::ToHex(wanted.All()), "G00"});
  EXPECT_EQ(served.replies, (std::vector<std::string>{"OK", "E01"}));
  EXPECT_EQ(machine.registers, wanted);
}

TEST(GdbSession, ReadsAndWritesMemoryAndRefusesWhatIsNotMapped) {
  FakeMachine machine;
  // Mapped memory runs from 0x1000 to 0x103f and byte n holds 0xA0 + n, so m103c,4 reads the last
  // four bytes and m103d,4 ends one byte too far. Malformed requests, or data that does not match
  // the length as in M1000,2:be, get E01; well-formed ones outside the memory get E14.
  const Served served = Serve(machine, {"m1000,4", "m103c,4", "m103d,4", "mfff,1", "m1000", "mzz,1",
                                        "M1002,2:beef", "M1000,2:be", "X1004,2:#!", "M1040,1:00"});
  EXPECT_EQ(served.replies, (std::vector<std::string>{"a0a1a2a3", "dcdddedf", "E14", "E14", "E01", "E01", "OK",
                                                      "E01", "OK", "E14"}));
  EXPECT_EQ(machine.memory[2], 0xBE);
  EXPECT_EQ(machine.memory[3], 0xEF);
  EXPECT_EQ(machine.memory[4], '#');  // framed escaped, as '}' 0x03
  EXPECT_EQ(machine.memory[5], '!');
}

TEST(GdbSession, SoftwareBreakpointsGoToTheTargetOtherKindsAreNotOffered) {
  FakeMachine machine;
  // The second z0 for 201000 finds nothing to remove, so the fake returns false and the answer is
  // E14. The empty replies to Z1 and Z2 tell the debugger that those kinds are not supported,
  // which is different from an error.
  const Served served =
      Serve(machine, {"Z0,201000,1", "Z0,201010,1", "z0,201000,1", "z0,201000,1", "Z1,201000,1", "Z2,1000,4", "Z0,x,1"});
  EXPECT_EQ(served.replies, (std::vector<std::string>{"OK", "OK", "OK", "E14", "", "", "E01"}));
  EXPECT_EQ(machine.breakpoints, (std::set<std::uint32_t>{0x201010}));
}

TEST(GdbSession, ContinueAndStepResumeTheMachineOptionallyFromAnAddress) {
  struct Case {
    const char* packet;
    ResumeAction action;
    std::uint32_t eip;
  };
  // An address after c or s, or after the semicolon that follows the signal number, replaces eip;
  // otherwise eip keeps 0x1234. The signal number 05 changes neither the action nor eip.
  const Case cases[] = {
      {"c", ResumeAction::kContinue, 0x1234},        {"s", ResumeAction::kStep, 0x1234},
      {"c201000", ResumeAction::kContinue, 0x201000}, {"s201004", ResumeAction::kStep, 0x201004},
      {"C05", ResumeAction::kContinue, 0x1234},      {"S05;201008", ResumeAction::kStep, 0x201008},
  };
  for (const Case& each : cases) {
    FakeMachine machine;
    machine.registers.Set(I386Register::kEip, 0x1234);
    const Served served = Serve(machine, {}, each.packet);
    EXPECT_TRUE(served.replies.empty()) << each.packet;
    EXPECT_EQ(served.action, each.action) << each.packet;
    EXPECT_EQ(machine.registers.Get(I386Register::kEip), each.eip) << each.packet;
  }
}

TEST(GdbSession, EachStopIsReportedWithItsReason) {
  struct Case {
    const char* name;
    StopEvent stop;
    std::string reply;
  };
  // The two digits after T are the signal in hexadecimal: a segmentation fault is 11, hence 0b.
  // Breakpoint and step both report 05, and swbreak tells them apart.
  const Case cases[] = {
      {"breakpoint", {StopKind::kBreakpoint}, "T05thread:1;swbreak:;"},
      {"step", {StopKind::kStep}, "T05thread:1;"},
      {"unmapped access", {StopKind::kSignal, debugger::GdbSignal::kSegmentationFault}, "T0bthread:1;"},
      {"dead loop", {StopKind::kSignal, debugger::GdbSignal::kAbort}, "T06thread:1;"},
      {"interrupt", {StopKind::kSignal, debugger::GdbSignal::kInterrupt}, "T02thread:1;"},
  };
  for (const Case& each : cases) {
    FakeMachine machine;
    // The report appears twice because ServeStop sends it unasked for these stops and the '?'
    // repeats it.
    const Served served = Serve(machine, {"?"}, "c", each.stop);
    EXPECT_EQ(served.replies, (std::vector<std::string>{each.reply, each.reply})) << each.name;
  }
}

TEST(GdbSession, TheEndOfTheRunIsReportedAndEndsTheSession) {
  FakeMachine machine;
  ScriptedConnection connection;
  // One acknowledgement is enough: after the exit report the session waits for no command and
  // returns kDetach. Exit code 1 becomes W01.
  connection.Send("+");
  GdbSession session(connection, machine);
  EXPECT_EQ(session.ServeStop({StopKind::kExited, debugger::GdbSignal::kNone, 1}), ResumeAction::kDetach);
  EXPECT_EQ(connection.Replies(), (std::vector<std::string>{"W01"}));
  EXPECT_TRUE(session.Ended());
  EXPECT_EQ(session.EndReason(), "the run ended");
}

TEST(GdbSession, DetachAndKillEndTheSessionAndLaterStopsAreNotServed) {
  for (const std::string packet : {"D", "k", "vKill;1"}) {
    FakeMachine machine;
    ScriptedConnection connection;
    connection.Send("+");
    connection.SendPacket(packet);
    connection.Send("+");
    GdbSession session(connection, machine);
    const ResumeAction expected = packet == "D" ? ResumeAction::kDetach : ResumeAction::kKill;
    EXPECT_EQ(session.ServeStop(kStarted), expected) << packet;
    EXPECT_TRUE(session.Ended()) << packet;
    EXPECT_EQ(session.EndReason(), packet == "D" ? "the debugger detached" : "the debugger killed the run");
    const std::vector<std::string> replies = connection.Replies();
    ASSERT_EQ(replies.size(), 1u) << packet;
    EXPECT_EQ(replies[0], packet == "k" ? "X09" : "OK") << packet;
    // A session that has ended repeats its final action and writes nothing more.
    const std::size_t written = connection.Output().size();
    EXPECT_EQ(session.ServeStop({StopKind::kBreakpoint}), expected) << packet;
    EXPECT_EQ(connection.Output().size(), written) << packet;
  }
}

TEST(GdbSession, ADroppedConnectionOrABadPacketEndsTheSessionWithItsReason) {
  FakeMachine machine;
  ScriptedConnection dropped;
  // The only '+' comes before the packet, so nothing acknowledges the register reply and the input
  // ends while the session waits.
  dropped.Send("+");
  dropped.SendPacket("g");
  GdbSession closed(dropped, machine);
  EXPECT_EQ(closed.ServeStop(kStarted), ResumeAction::kDetach);
  EXPECT_EQ(closed.EndReason(), "the debugger closed the connection");

  ScriptedConnection garbage;
  garbage.Send("GET / HTTP/1.0\r\n");
  GdbSession refused(garbage, machine);
  EXPECT_EQ(refused.ServeStop(kStarted), ResumeAction::kDetach);
  EXPECT_EQ(refused.EndReason(), "bad packet: byte 0x47 outside a packet");
  EXPECT_TRUE(garbage.Output().empty());
}

TEST(GdbSession, WhileTheMachineRunsOnlyTheInterruptIsTaken) {
  FakeMachine machine;
  ScriptedConnection quiet;
  GdbSession idle(quiet, machine);
  // ReadByte would return nullopt here, which elsewhere means a closed connection, so the poll
  // must tell missing input from a close by HasInput.
  EXPECT_FALSE(idle.InterruptRequested()) << "nothing sent";
  EXPECT_FALSE(idle.Ended()) << "no input is not a closed connection";

  ScriptedConnection interrupting;
  interrupting.Send("+\x03");
  GdbSession interrupted(interrupting, machine);
  EXPECT_TRUE(interrupted.InterruptRequested());
  EXPECT_FALSE(interrupted.Ended());

  ScriptedConnection chatty;
  // The packet is well formed, yet its opening '$' (0x24) ends the session, since commands are
  // taken at a stop and not during a run.
  chatty.SendPacket("g");
  GdbSession refused(chatty, machine);
  EXPECT_FALSE(refused.InterruptRequested());
  EXPECT_TRUE(refused.Ended());
  EXPECT_EQ(refused.EndReason(), "bad packet: byte 0x24 while the machine runs");
}

TEST(GdbSession, WithoutAcknowledgementsNeitherSideSendsThem) {
  FakeMachine machine;
  ScriptedConnection connection;
  // The switch itself still follows the old rules: the request is acknowledged, and its OK waits
  // for the '+' queued next. From m1000,1 on neither side sends one.
  connection.SendPacket("QStartNoAckMode");
  connection.Send("+");
  connection.SendPacket("m1000,1");
  connection.SendPacket("c");
  GdbSession session(connection, machine);
  EXPECT_EQ(session.ServeStop(kStarted), ResumeAction::kContinue);
  EXPECT_EQ(connection.Output(), "+$OK#9a$a0#91");
}

TEST(GdbSession, LibrariesAndMonitorCommandsComeFromTheTarget) {
  FakeMachine machine;
  machine.libraryList = "<library-list><library name=\"m.efi\"><section address=\"0x201000\"/></library></library-list>";
  // The first request covers the whole list and gets 'l'; the second takes 8 bytes from offset 16
  // and gets 'm' because more text follows. qRcmd carries command and answer as hex, so zz cannot
  // be decoded.
  const Served served =
      Serve(machine, {"qXfer:libraries:read::0,1000", "qXfer:libraries:read::10,8", "qXfer:exec-file:read::0,10",
                      "qRcmd," + debugger::TextToHex("symbols"), "qRcmd,zz"});
  ASSERT_EQ(served.replies.size(), 5u);
  EXPECT_EQ(served.replies[0], "l" + machine.libraryList);
  EXPECT_EQ(served.replies[1], "m" + machine.libraryList.substr(0x10, 8));
  EXPECT_EQ(served.replies[2], "E01");
  EXPECT_EQ(served.replies[3], debugger::TextToHex("monitor saw 'symbols'\n"));
  EXPECT_EQ(served.replies[4], "E01");
}

}  // namespace
}  // namespace vorel::test
