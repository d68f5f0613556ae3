// The module's diagnostics calls as the unit tests see them. In VorelUnitTests the
// linker routes ReportDebugMessage and ReportAssertion here, so a test asserts the
// messages and assertions of a path by their level, format and arguments, or by
// file, line and expression text, in the order they were raised.
//
// A raised assertion returns to the code that raised it, so a test must look: every
// message and assertion a test raised and never read fails that test, when the test
// ends or when it clears them. Reading the messages (Messages, MessageFormats) takes
// in the messages raised so far, reading the assertions (Assertions, AssertionTexts)
// the assertions, Events both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorel::test {

struct RecordedMessage {
  std::uint32_t level = 0;
  std::string format;
  // The arguments as the format names them, each 4 bytes or, for a long p/X/x/d,
  // 8 bytes (low word first), back to back.
  std::vector<std::uint32_t> words;

  // The zero-terminated string whose address is argument word `index`.
  std::string StringArgument(std::size_t index) const;
};

struct RecordedAssertion {
  std::string file;
  std::uint32_t line = 0;
  std::string expression;
};

struct DiagnosticEvent {
  enum class Kind { kMessage, kAssertion } kind;
  RecordedMessage message;
  RecordedAssertion assertion;
};

class RecordedDiagnostics {
 public:
  // Forgets every event; one the test has not read fails it.
  static void Clear();
  static const std::vector<DiagnosticEvent>& Events();
  static std::vector<RecordedMessage> Messages();
  static std::vector<RecordedAssertion> Assertions();
  // The expression texts of the assertions raised, in order.
  static std::vector<std::string> AssertionTexts();
  // The formats of the messages raised, in order.
  static std::vector<std::string> MessageFormats();

  // The events raised so far that no read has taken in, each as a line of text.
  static std::vector<std::string> Unread();
};

}  // namespace vorel::test
