/*
 * Collects the messages and assertions a test raises and fails the test on any it does not look
 * at. The wrap functions at the end append one event for each call to a shared list, with a flag
 * beside it that starts as unread. The accessors set the flags of the kind they hand out, and a
 * listener on the test run clears both lists before a test and reports the flags still unset after
 * it. Nothing here takes a lock, so the diagnostics and the reads must come from one thread at a
 * time.
 */
#include "Tests/Support/RecordedDiagnostics.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <sstream>
#include <string_view>

#include "DiagnosticRecords.h"
#include "Platform/Rendering/FormatDirective.h"

namespace vorel::test {

namespace {

// Grows together with read: the two have the same length at all times, and an index means the same
// event in both.
std::vector<DiagnosticEvent> events;
std::vector<bool> read;  // per event: a test has read it

// Marks by kind and not by event, so one look at the messages covers every message raised so far,
// while the assertions stay unread.
void MarkRead(DiagnosticEvent::Kind kind) {
  for (std::size_t index = 0; index < events.size(); index++) {
    if (events[index].kind == kind) {
      read[index] = true;
    }
  }
}

std::string Describe(const DiagnosticEvent& event) {
  std::ostringstream text;
  if (event.kind == DiagnosticEvent::Kind::kMessage) {
    text << "message, level 0x" << std::hex << event.message.level << ": \"" << event.message.format << "\"";
  } else {
    text << "assertion " << event.assertion.file << ":" << event.assertion.line << ": " << event.assertion.expression;
  }
  return text.str();
}

void FailOnUnread(const char* when) {
  for (const std::string& line : RecordedDiagnostics::Unread()) {
    ADD_FAILURE() << "a diagnostic the test did not expect (" << when << "): " << line;
  }
}

// Starts every test with nothing recorded and fails it at its end on anything it left unread.
class UnreadDiagnosticsCheck : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    events.clear();
    read.clear();
  }
  // Unread only looks, so this check does not depend on the state it reports.
  void OnTestEnd(const ::testing::TestInfo&) override { FailOnUnread("left unread at the end of the test"); }
};

// The initialiser runs before main, which is how the listener gets in place without a call from
// any test. The listener list owns the object from then on.
[[maybe_unused]] const bool kCheckInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new UnreadDiagnosticsCheck);
  return true;
}();

// Pulls the arguments a format names, by the sizes debug message records use,
// with the renderer's own scan of each directive: a '*' takes a word, a
// conversion 4 or 8 bytes, as one or two words (low word first).
std::vector<std::uint32_t> TakeArguments(const char* format, va_list arguments) {
  const std::string_view text(format);
  std::vector<std::uint32_t> words;
  for (std::size_t at = 0; at < text.size(); at++) {
    if (text[at] != '%') {
      continue;
    }
    rendering::FormatDirective directive;
    // The callback runs for a '*' and hands the word back as signed, so a negative width keeps its
    // sign. The scan returns a position in the text, and the loop's own step moves past it; a
    // position at the end means there is no directive left to take an argument for.
    at = rendering::ScanDirective(text, at, directive, [&words, &arguments] {
      words.push_back(va_arg(arguments, std::uint32_t));
      return static_cast<std::int32_t>(words.back());
    });
    if (at == text.size()) {
      break;
    }
    const std::size_t size = rendering::DirectiveArgumentSize(directive);
    // A size of 8 takes two words and a size of 0 takes none, so the later arguments stay in step
    // with their directives.
    for (std::size_t taken = 0; taken < size; taken += DEBUG_ARGUMENT_WORD_SIZE) {
      words.push_back(va_arg(arguments, std::uint32_t));
    }
  }
  return words;
}

}  // namespace

// Only the address was recorded, so the string must still exist when the test asks. A zero word
// gives an empty string, and an index past the last word throws from at().
std::string RecordedMessage::StringArgument(std::size_t index) const {
  const auto* text = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(words.at(index)));
  return text == nullptr ? std::string() : std::string(text);
}

// The failures must be reported before the lists are emptied, since they are described from the
// events.
void RecordedDiagnostics::Clear() {
  FailOnUnread("cleared unread");
  events.clear();
  read.clear();
}

// Returns the live list, not a copy: a diagnostic raised later shows up in it but counts as unread
// until the next call.
const std::vector<DiagnosticEvent>& RecordedDiagnostics::Events() {
  MarkRead(DiagnosticEvent::Kind::kMessage);
  MarkRead(DiagnosticEvent::Kind::kAssertion);
  return events;
}

std::vector<RecordedMessage> RecordedDiagnostics::Messages() {
  MarkRead(DiagnosticEvent::Kind::kMessage);
  std::vector<RecordedMessage> messages;
  for (const DiagnosticEvent& event : events) {
    if (event.kind == DiagnosticEvent::Kind::kMessage) {
      messages.push_back(event.message);
    }
  }
  return messages;
}

std::vector<RecordedAssertion> RecordedDiagnostics::Assertions() {
  MarkRead(DiagnosticEvent::Kind::kAssertion);
  std::vector<RecordedAssertion> assertions;
  for (const DiagnosticEvent& event : events) {
    if (event.kind == DiagnosticEvent::Kind::kAssertion) {
      assertions.push_back(event.assertion);
    }
  }
  return assertions;
}

std::vector<std::string> RecordedDiagnostics::AssertionTexts() {
  std::vector<std::string> texts;
  for (const RecordedAssertion& assertion : Assertions()) {
    texts.push_back(assertion.expression);
  }
  return texts;
}

std::vector<std::string> RecordedDiagnostics::MessageFormats() {
  std::vector<std::string> formats;
  for (const RecordedMessage& message : Messages()) {
    formats.push_back(message.format);
  }
  return formats;
}

std::vector<std::string> RecordedDiagnostics::Unread() {
  std::vector<std::string> lines;
  for (std::size_t index = 0; index < events.size(); index++) {
    if (!read[index]) {
      lines.push_back(Describe(events[index]));
    }
  }
  return lines;
}

}  // namespace vorel::test

using vorel::test::DiagnosticEvent;

extern "C" {

void __wrap_ReportDebugMessage(std::uint32_t errorLevel, const char* format, ...) {
  DiagnosticEvent event{DiagnosticEvent::Kind::kMessage, {}, {}};
  event.message.level = errorLevel;
  // A null format is kept as an empty one, with no argument words, because there is nothing to
  // tell how many to take.
  event.message.format = format == nullptr ? "" : format;
  if (format != nullptr) {
    va_list arguments;
    va_start(arguments, format);
    event.message.words = vorel::test::TakeArguments(format, arguments);
    va_end(arguments);
  }
  vorel::test::events.push_back(event);
  vorel::test::read.push_back(false);
}

void __wrap_ReportAssertion(const char* fileName, std::uint32_t lineNumber, const char* description) {
  DiagnosticEvent event{DiagnosticEvent::Kind::kAssertion, {}, {}};
  event.assertion = {fileName, lineNumber, description};
  vorel::test::events.push_back(event);
  vorel::test::read.push_back(false);
}

}
