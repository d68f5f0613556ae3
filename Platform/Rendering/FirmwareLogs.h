// The firmware's two logs read back by a host, for both runners alike: the event
// log (each record Log received) and the listener's diagnostic log (each debug
// message and assertion record), read from the reporting machine's memory at the
// address of the log's storage (this process's own memory natively, guest memory
// in the emulator), and the diagnostics decoded into messages and assertions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Rendering/DiagnosticText.h"

namespace vorel::rendering {

// One record a log kept: its kind (the kind Log was given, or the diagnostic
// log's DIAGNOSTIC_LOG_KIND_...) and exactly the bytes received.
struct LoggedRecord {
  std::uint32_t kind = 0;
  std::vector<std::uint8_t> bytes;

  bool operator==(const LoggedRecord&) const = default;
};

struct Message {
  std::uint32_t level = 0;
  std::string format;
  // The format with its arguments filled in, as the platform's listener reads it.
  std::string text;

  bool operator==(const Message&) const = default;
};

// The messages and assertions that reached the platform's listener, in order.
struct Diagnostics {
  enum class Kind { kMessage, kAssertion };

  std::vector<Message> messages;
  std::vector<AssertionText> assertions;
  // Which of the two came when: the n-th kMessage is messages[n], and so on.
  std::vector<Kind> arrival;

  bool operator==(const Diagnostics&) const = default;
};

// The records the event log (EVENT_LOG_STORAGE at `storage`) holds, in order.
std::vector<LoggedRecord> ReadEventLog(std::uint32_t storage, const MemoryReader& memory);

// The records the diagnostic log (DIAGNOSTIC_LOG at `storage`) holds, in order,
// and how many it dropped once it was full.
std::vector<LoggedRecord> ReadDiagnosticLog(std::uint32_t storage, const MemoryReader& memory);
std::uint32_t DiagnosticsDropped(std::uint32_t storage, const MemoryReader& memory);

// The diagnostic log's records as messages and assertions; `memory` reads the
// strings that %a and the like point at. A record of another kind is left out.
Diagnostics DecodeDiagnostics(const std::vector<LoggedRecord>& records, const MemoryReader& memory);

// The assertion reported last, if any: the one a fault or a dead loop followed.
std::optional<AssertionText> LastAssertion(const Diagnostics& diagnostics);

}  // namespace vorel::rendering
