// The JSON document's shape is a contract (docs/json-output.md): a whole result
// written out and compared with the whole document it must give, key order
// included, and the cases where parts are absent.
#include <gtest/gtest.h>

#include "Tools/vorel-sim/JsonReport.h"

namespace vorel::sim {
namespace {

// The position in the list is the register's number, 0x00 to 0x0D; the century is kept apart and
// appears in the document as register 0x32. Only the seconds vary, so 53, 54 and 55 show which of
// the three snapshots landed under which key.
ClockRegisters Clock(std::uint8_t seconds) {
  ClockRegisters clock;
  clock.timeAndControl = {seconds, 0, 0x26, 0, 0x09, 0, 0x05, 0x14, 0x03, 0x24, 0x26, 0x02, 0x00, 0x80};
  clock.century = 0x20;
  return clock;
}

// The shared starting point of the document tests: each call builds a new value, so a test can
// clear or replace parts without affecting another. Fields are filled with distinct values where a
// mix-up between two keys would otherwise go unseen.
SimulationResult FaultedRun() {
  SimulationResult result;
  result.runner = "emulated";
  result.scenario = "Scenarios/x.toml";
  // Status 0 is written as the name EFI_SUCCESS, not as a number.
  result.start.status = 0;
  result.start.registered = true;
  result.start.clockBefore = Clock(0x53);
  result.start.clockAfter = Clock(0x54);
  result.start.diagnostics.messages = {{0x40, "%a\n", "Entry\n"}};
  result.start.diagnostics.arrival = {Diagnostics::Kind::kMessage};
  // An event's second field is an index into the list its kind names, here the first message. A
  // result event has no list, so the document gives it the stage's status in place of an index.
  result.start.events = {{StageEvent::Kind::kMessage, 0, 1000000}, {StageEvent::Kind::kResult, 0, 2000000}};
  ReportResult report;
  report.report = 2;
  report.repetition = 1;
  report.repetitions = 1;
  // Numbers are written in decimal: 0x801000B1 becomes 2148532401.
  report.value = 0x801000B1;
  report.type = 2;
  report.dataType = 3;
  report.size = 0;
  report.address = 0x107238;
  // Four bytes hold the tag but not a whole header. The tag is little-endian, BF 01 giving 0x01BF
  // or 447, and the header and payload decode to null.
  report.records = {{1, {0xBF, 0x01, 0x00, 0x0A}}};
  report.diagnostics.assertions = {{"Universal/A.cpp", 204, "Size > 0"}};
  report.diagnostics.arrival = {Diagnostics::Kind::kAssertion};
  // The assertion came before the record; the fault left no result.
  report.events = {{StageEvent::Kind::kAssertion, 0, 3000000}, {StageEvent::Kind::kRecord, 0, 4000000}};
  result.reports = {report};
  result.clockAtEnd = Clock(0x55);
  // The values stand in the order of the keys under "machine": 0x32 is the clock index 50, 0x0B
  // the logical device 11, 0x13 the settings page 19. The last four bytes are written in memory
  // order, "efbeadde", not as one number.
  result.machineAtEnd = MachineState{0x32, 0x00, 0x80000000, 0x00, 0x0B, 0x13, {0xEF, 0xBE, 0xAD, 0xDE}};
  Fault fault;
  fault.kind = "dead-loop";
  fault.description = "dead loop";
  fault.image = "VorelEventWorkerPei.efi";
  fault.symbol = "CpuDeadLoopPause";
  fault.offset = 0;
  // The address appears in the document as 2109523, both here and under the eip register.
  fault.address = 0x203053;
  fault.instruction = "pause";
  fault.registers = {{"eax", 1}, {"eip", 0x203053}};
  fault.assertion = AssertionText{"Universal/A.cpp", 204, "Size > 0"};
  result.fault = fault;
  result.breakpoints = 3;
  result.stackDepth = 1516;
  return result;
}

TEST(JsonReport, WholeDocumentOfAFaultedRun) {
  const char* const kExpected = R"({
  "runner": "emulated",
  "scenario": "Scenarios/x.toml",
  "start": {
    "status": "EFI_SUCCESS",
    "registered": true,
    "clock_before": {"0x00": "53", "0x01": "00", "0x02": "26", "0x03": "00", "0x04": "09", "0x05": "00",
                     "0x06": "05", "0x07": "14", "0x08": "03", "0x09": "24", "0x0a": "26", "0x0b": "02",
                     "0x0c": "00", "0x0d": "80", "0x32": "20"},
    "clock_after": {"0x00": "54", "0x01": "00", "0x02": "26", "0x03": "00", "0x04": "09", "0x05": "00",
                    "0x06": "05", "0x07": "14", "0x08": "03", "0x09": "24", "0x0a": "26", "0x0b": "02",
                    "0x0c": "00", "0x0d": "80", "0x32": "20"},
    "messages": [{"level": 64, "format": "%a\n", "text": "Entry\n"}],
    "assertions": [],
    "events": [{"picoseconds": 1000000, "kind": "message", "index": 0},
               {"picoseconds": 2000000, "kind": "result", "status": "EFI_SUCCESS"}]
  },
  "reports": [{
    "report": 2, "repetition": 1, "value": 2148532401, "type": 2, "data_type": 3, "size": 0,
    "address": 1077816, "result": null,
    "records": [{"kind": 1, "size": 4, "bytes": "bf01000a", "decoded": {"tag": 447, "header": null, "payload": null}}],
    "messages": [],
    "assertions": [{"file": "Universal/A.cpp", "line": 204, "expression": "Size > 0"}],
    "events": [{"picoseconds": 3000000, "kind": "assertion", "index": 0},
               {"picoseconds": 4000000, "kind": "record", "index": 0}]
  }],
  "clock": {"0x00": "55", "0x01": "00", "0x02": "26", "0x03": "00", "0x04": "09", "0x05": "00",
            "0x06": "05", "0x07": "14", "0x08": "03", "0x09": "24", "0x0a": "26", "0x0b": "02",
            "0x0c": "00", "0x0d": "80", "0x32": "20"},
  "machine": {"clock_index": 50, "extended_bank_index": 0, "pci_address": 2147483648, "super_io_index": 0,
              "logical_device": 11, "settings_page": 19, "probe_location": "efbeadde"},
  "fault": {
    "kind": "dead-loop", "description": "dead loop", "image": "VorelEventWorkerPei.efi",
    "symbol": "CpuDeadLoopPause", "offset": 0, "address": 2109523, "instruction": "pause",
    "registers": {"eax": 1, "eip": 2109523},
    "assertion": {"file": "Universal/A.cpp", "line": 204, "expression": "Size > 0"}
  },
  "breakpoints": 3,
  "stack_depth": 1516
})";
  // An ordered document keeps the keys as they are written above; the default json type would sort
  // them and hide a change of order.
  const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(kExpected);
  EXPECT_EQ(ToJson(FaultedRun()), expected) << ToJson(FaultedRun()).dump(2);
  // The text is compared as well as the value, which fixes the indentation of two spaces and the
  // newline at the end.
  EXPECT_EQ(WriteJson(FaultedRun()), expected.dump(2) + "\n") << "keys in the documented order";
}

// Two kinds of absence are told apart: a fault, depth or status the run does not have keeps its
// key with null, while a trace nobody asked for has no key at all.
TEST(JsonReport, AbsentPartsAreNullOrLeftOut) {
  SimulationResult result = FaultedRun();
  result.fault.reset();
  result.stackDepth.reset();
  result.start.status.reset();
  const nlohmann::ordered_json document = ToJson(result);
  EXPECT_TRUE(document["fault"].is_null());
  EXPECT_TRUE(document["stack_depth"].is_null());
  EXPECT_TRUE(document["start"]["status"].is_null());
  EXPECT_FALSE(document.contains("io")) << "the trace appears only when it was asked for";

  EXPECT_FALSE(document["start"].contains("io"));

  // A machine without virtual time: the events stay, in order, with null times.
  for (StageEvent& event : result.reports[0].events) {
    event.picoseconds.reset();
  }
  // Without times the order of the list is all that says what came first, so the assertion still
  // has to stand before the record.
  EXPECT_EQ(ToJson(result)["reports"][0]["events"], nlohmann::ordered_json::parse(R"([
    {"picoseconds": null, "kind": "assertion", "index": 0},
    {"picoseconds": null, "kind": "record", "index": 0}])"));
  EXPECT_FALSE(document["reports"][0].contains("io"));

  // The flag decides whether the key appears, not whether there are entries: all lists are empty
  // here and still come out as arrays for the run, the start and the report.
  result.ioTraced = true;
  EXPECT_EQ(ToJson(result)["io"], nlohmann::ordered_json::array()) << "asked for, even when empty";
  EXPECT_EQ(ToJson(result)["start"]["io"], nlohmann::ordered_json::array());
  EXPECT_EQ(ToJson(result)["reports"][0]["io"], nlohmann::ordered_json::array());
}

TEST(JsonReport, TraceEntries) {
  SimulationResult result = FaultedRun();
  result.ioTraced = true;
  // The fields are time, space, address, width, whether it is a write, value and target. The
  // second entry has no target name, and the document supplies one from its space: "settings
  // window" here, "port" for port 0x80 below.
  result.start.io = {{1000000, "port", 0x74, 1, false, 0x00, "clock index"},
                     {2000000, "window", 0x0FED002D, 4, true, 0xDEADBEEF, ""}};
  result.reports[0].io = {{3000000, "port", 0xCFC, 4, false, 0xFE000000, "PCI data"},
                          {4000000, "port", 0x80, 1, true, 0x55, ""}};
  const nlohmann::ordered_json start = nlohmann::ordered_json::parse(R"([
    {"picoseconds": 1000000, "space": "port", "address": 116, "width": 1, "direction": "read", "value": 0,
     "target": "clock index"},
    {"picoseconds": 2000000, "space": "window", "address": 267190317, "width": 4, "direction": "write",
     "value": 3735928559, "target": "settings window"}])");
  const nlohmann::ordered_json report = nlohmann::ordered_json::parse(R"([
    {"picoseconds": 3000000, "space": "port", "address": 3324, "width": 4, "direction": "read", "value": 4261412864,
     "target": "PCI data"},
    {"picoseconds": 4000000, "space": "port", "address": 128, "width": 1, "direction": "write", "value": 85,
     "target": "port"}])");
  const nlohmann::ordered_json document = ToJson(result);
  EXPECT_EQ(document["start"]["io"], start) << "each stage holds its own accesses";
  EXPECT_EQ(document["reports"][0]["io"], report);
  // The expected whole list is the start's entries followed by the report's, which is also their
  // order in time.
  nlohmann::ordered_json all = start;
  all.insert(all.end(), report.begin(), report.end());
  EXPECT_EQ(document["io"], all) << "and the whole run's list holds them all, in order";
}

// A whole record, and the text of a payload only where it reads as text.
TEST(JsonReport, RecordsDecodedBesideTheirBytes) {
  // Tag 0x01BF, Length 32, value 0x801000B1, marker 1, severity 0x0F, class 8,
  // code 1, first time zero, last time 2024-03-14 09:26, count 1, payload "OK\0\0".
  const std::vector<std::uint8_t> bytes{0xBF, 0x01, 0x20, 0x00, 0xB1, 0x00, 0x10, 0x80, 0x01, 0x0F, 0x08,
                                        0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x18,
                                        0x03, 0x0E, 0x09, 0x1A, 0x01, 0x00, 0x00, 0x00, 'O',  'K',  0x00, 0x00};
  // Length counts what follows the two-byte tag: 32 bytes are 28 of header and 4 of payload, 34
  // with the tag. Multi-byte fields are little-endian, so B1 00 10 80 reads 0x801000B1. The hex
  // keeps the zeros at the payload's end and the text drops them.
  EXPECT_EQ(DecodedRecord(bytes), nlohmann::ordered_json::parse(R"({"tag": 447,
    "header": {"length": 32, "value": 2148532401, "marker": 1, "severity": 15, "class": 8, "code": 1,
               "first_time": {"century": 0, "year": 0, "month": 0, "day": 0, "hour": 0, "minute": 0},
               "last_time": {"century": 20, "year": 24, "month": 3, "day": 14, "hour": 9, "minute": 26},
               "count": 1},
    "payload": {"size": 4, "hex": "4f4b0000", "text": "OK"}})"));

  struct TextCase {
    const char* name;
    std::vector<std::uint8_t> payload;
    bool text;
  };
  // Text needs at least one character, printable ASCII throughout, with nothing but zeros after
  // the first zero. The last case is valid UTF-8 and still not text, because 0xC3 and 0xA9 lie
  // beyond ASCII.
  const TextCase cases[] = {
      {"PrintableWithItsZero", {'A', 'B', 0}, true},
      {"PrintableWithoutZero", {'A', 'B'}, true},
      {"ByteAfterTheZero", {'A', 0, 'B'}, false},
      {"ControlByte", {'A', 0x02, 'B', 0}, false},
      {"ZerosAlone", {0, 0}, false},
      {"BeyondAscii", {'c', 'a', 'f', 0xC3, 0xA9, 0}, false},
  };
  for (const TextCase& textCase : cases) {
    // The first 30 bytes are the tag and the header, so each case's payload starts where the
    // original one did. Length stays 32 whatever the payload's size.
    std::vector<std::uint8_t> record(bytes.begin(), bytes.begin() + 30);
    record.insert(record.end(), textCase.payload.begin(), textCase.payload.end());
    // The text key is there in either case: a string when the payload reads as text, and some
    // other value when it does not.
    EXPECT_EQ(DecodedRecord(record)["payload"]["text"].is_string(), textCase.text) << textCase.name;
  }
}

TEST(JsonReport, TextThatIsNotUtf8IsWrittenReplaced) {
  SimulationResult result = FaultedRun();
  // 0xE9 opens a three-byte UTF-8 sequence, and the newline after it cannot continue one. The
  // library's dump throws on such text by default, so writing has to ask for replacement, or one
  // odd guest message would cost the whole document.
  result.start.diagnostics.messages = {{0x40, "%a\n", "caf\xE9\n"}};
  const std::string written = WriteJson(result);
  EXPECT_NE(written.find("caf\ufffd"), std::string::npos) << written;
}

TEST(JsonReport, StatusWithoutANameIsItsHexValue) {
  SimulationResult result = FaultedRun();
  // The value becomes a string of 0x and eight upper-case digits, so the result stays a string
  // whether or not the status has a name.
  result.reports[0].result = 0x8000FFFF;
  EXPECT_EQ(ToJson(result)["reports"][0]["result"], "0x8000FFFF");
}

}  // namespace
}  // namespace vorel::sim
