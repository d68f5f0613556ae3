/*
 * Builds the text of a scenario from a seed, section by section, with each choice drawn from one
 * random engine. GenerateScenario passes the same Draw by reference through the section builders,
 * and each draw advances it. Adding, removing or moving a draw therefore changes what later draws
 * give for the same seed. The choices come from small tables or from bounded ranges, where a value
 * listed twice in a table is twice as likely.
 */
#include "Tests/Tool/ScenarioGenerator.h"

#include <array>
#include <cstdio>
#include <random>

#include "Hardware/CmosExtendedBank.h"
#include "RecordLayout.h"

namespace vorel::sim::test {
namespace {

// Draws from one fixed engine by plain arithmetic, so no library's distribution
// changes what a seed gives.
class Draw {
 public:
  explicit Draw(std::uint32_t seed) : engine_(seed) {}
  std::uint32_t Word() { return static_cast<std::uint32_t>(engine_()); }
  // Gives 0 to bound - 1; the bound must not be 0, as it is the divisor.
  std::uint32_t Below(std::uint32_t bound) { return Word() % bound; }
  bool OneIn(std::uint32_t chances) { return Below(chances) == 0; }
  template <typename T, std::size_t N>
  const T& Of(const std::array<T, N>& choices) {
    return choices[Below(N)];
  }

 private:
  // The C++ standard fixes this engine's output sequence for a given seed.
  std::mt19937 engine_;
};

// `digits` is a minimum width, filled with zeros: Hex(8, 2) gives "0x08". Eight digits are the
// most a 32-bit value needs, so the buffer holds any result.
std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%0*X", digits, value);
  return text;
}

constexpr std::array<std::uint32_t, 8> kValues = {0x801000B1, 0x801000B2, 0x801000C1, 0x801000CD,
                                                  0x801000AD, 0x801000A0, 0x801000A6, 0x03050000};
// The three data types, one of them twice, and one the module does not know.
constexpr std::uint32_t kUnknownDataType = 5;
constexpr std::array<std::uint32_t, 5> kDataTypes = {VOREL_DATA_TYPE_SIZED, VOREL_DATA_TYPE_TEXT, VOREL_DATA_TYPE_TABLE_TEXT,
                                                     kUnknownDataType, VOREL_DATA_TYPE_SIZED};
constexpr std::array<const char*, 4> kFormats = {"bcd-24h", "bcd-12h", "binary-24h", "binary-12h"};
constexpr std::array<const char*, 4> kWindows = {"usable", "absent", "no-device", "probe-fails"};
constexpr std::array<std::uint32_t, 7> kPrintLevels = {0, 1, 2, 3, 9, 10, 0x42};
constexpr std::array<std::uint32_t, 4> kAssertActions = {CMOS_ASSERT_ACTION_RETURN, CMOS_ASSERT_ACTION_BREAKPOINT,
                                                         CMOS_ASSERT_ACTION_RETURN, CMOS_ASSERT_ACTION_DEAD_LOOP};
constexpr std::array<const char*, 4> kHandlers = {"present", "present", "absent", "refuses"};
constexpr std::array<std::uint32_t, 4> kUndecodable = {0x08, 0x07, 0x04, 0x32};
constexpr std::uint32_t kPayloadCut = EVENT_RECORD_MAXIMUM_DATA;

std::string Clock(Draw& draw) {
  char time[32];
  // Years run from 1990 to 2109. Days stop at 28, which exists in every month, so no date needs a
  // check against its month.
  std::snprintf(time, sizeof(time), "%04u-%02u-%02uT%02u:%02u:%02u", 1990 + draw.Below(120), 1 + draw.Below(12),
                1 + draw.Below(28), draw.Below(24), draw.Below(60), draw.Below(60));
  std::string text = "[clock]\ntime = " + std::string(time) + "\nformat = \"" + draw.Of(kFormats) + "\"\n";
  text += std::string("valid = ") + (draw.OneIn(6) ? "false" : "true") + "\n";
  if (draw.OneIn(5)) {
    // The override is 0x40 to 0xFF, for one register of the table.
    text += "registers = { \"" + Hex(draw.Of(kUndecodable), 2) + "\" = " + Hex(0x40 + draw.Below(0xC0), 2) + " }\n";
  }
  if (draw.OneIn(12)) {
    text += "update_stuck = true\n";
  } else if (draw.OneIn(3)) {
    // Reached only when the update is not stuck, so the two keys never appear together. One count
    // in four is long, 10000 to 29999; the others are 0 to 39.
    text += "update_in_progress_reads = " + std::to_string(draw.OneIn(4) ? 10000 + draw.Below(20000) : draw.Below(40)) + "\n";
  }
  return text;
}

std::string Controller(Draw& draw) {
  std::string text = "[controller]\nwindow = \"" + std::string(draw.Of(kWindows)) + "\"\n";
  text += "settings = { \"0x275\" = " + std::to_string(draw.Of(kPrintLevels)) + ", \"0x2D\" = " +
          std::to_string(draw.Below(256)) + " }\n";
  text += "settings32 = { \"0x427\" = " + Hex(draw.OneIn(2) ? 0x80000040u : draw.Word(), 8) + " }\n";
  return text;
}

std::string Platform(Draw& draw) {
  std::string text = "[cmos]\nassert_action = " + std::to_string(draw.Of(kAssertActions)) + "\n";
  // The start stays within 24 bits, 0 to 0xFFFFFF, the range the parser accepts.
  text += std::string("[acpi_timer]\nrunning = ") + (draw.OneIn(8) ? "false" : "true") + "\nstart = " +
          Hex(draw.Below(0x1000000), 6) + "\n";
  text += std::string("[firmware]\nstatus_code_handler = \"") + draw.Of(kHandlers) + "\"\nevent_log = \"" +
          (draw.OneIn(8) ? "absent" : "present") + "\"\n";
  text += "[selectors]\nclock_index = " + Hex(draw.Below(256), 2) + "\nextended_bank_index = " + Hex(draw.Below(256), 2) +
          "\npci_address = " + Hex(draw.Word(), 8) + "\nsuper_io_index = " + Hex(draw.Below(256), 2) +
          "\nlogical_device = " + Hex(draw.Below(256), 2) + "\nsettings_page = " + Hex(draw.Below(0x10000), 4) + "\n";
  return text;
}

std::string Report(Draw& draw) {
  std::string text = "[[report]]\nvalue = " + Hex(draw.OneIn(6) ? draw.Word() : draw.Of(kValues), 8) + "\n";
  text += "type = " + Hex(1 + draw.Below(3), 8) + "\n";
  const std::uint32_t dataType = draw.OneIn(10) ? draw.Below(256) : draw.Of(kDataTypes);
  text += "data_type = " + std::to_string(dataType) + "\n";
  // A quarter of the reports have no data. Of the others, one in five has a length on either side
  // of the cut, 226 to 305 bytes for a cut of 228, and the rest have 1 to 24.
  const std::uint32_t length = draw.OneIn(4) ? 0 : draw.OneIn(5) ? kPayloadCut - 2 + draw.Below(80) : 1 + draw.Below(24);
  if (length != 0 && draw.OneIn(2)) {
    std::string textPayload;
    for (std::uint32_t index = 0; index < length; index++) {
      textPayload += static_cast<char>('A' + draw.Below(26));
    }
    // The parser adds a terminating zero to a text, so this payload ends up one byte longer than
    // `length`.
    text += "text = \"" + textPayload + "\"\n";
  } else if (length != 0) {
    text += "payload = \"";
    for (std::uint32_t index = 0; index < length; index++) {
      char byte[4];
      std::snprintf(byte, sizeof(byte), "%02x ", draw.Below(256));
      text += byte;
    }
    // Drops the blank after the last byte; `length` is not 0 here, so there is one.
    text.pop_back();
    text += "\"\n";
  }
  if (draw.OneIn(3)) {
    // One size in three is drawn without regard to the payload, so it can be smaller or larger
    // than the data.
    text += "size = " + std::to_string(draw.OneIn(3) ? draw.Below(400) : length) + "\n";
  }
  if (length == 0 && draw.OneIn(2)) {
    text += "address = 0\n";
  }
  if (draw.OneIn(5)) {
    text += "repeat = " + std::to_string(2 + draw.Below(3)) + "\n";
  }
  return text;
}

}  // namespace

std::string GenerateScenario(std::uint32_t seed) {
  Draw draw(seed);
  // The seed stands in the text itself, so a failing scenario can be generated again.
  std::string text = "# Generated from seed " + std::to_string(seed) + "\n";
  text += Clock(draw) + Controller(draw) + Platform(draw);
  const std::uint32_t reports = 1 + draw.Below(3);
  for (std::uint32_t report = 0; report < reports; report++) {
    text += Report(draw);
  }
  return text;
}

}  // namespace vorel::sim::test
