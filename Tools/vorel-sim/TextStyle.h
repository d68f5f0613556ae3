// How the readable output marks its parts: plain, or with terminal colours when
// standard output is a terminal and NO_COLOR is not set.
#pragma once

#include <string>
#include <string_view>

namespace vorel::sim {

enum class Tone { kHeading, kFault, kWarning, kQuiet };

struct TextStyle {
  bool colour = false;

  // `text` marked with the tone's colour, or as it is.
  std::string Paint(Tone tone, std::string_view text) const;
};

// Colour when `stream` (a file descriptor) is a terminal and NO_COLOR is unset or empty.
TextStyle StyleFor(int stream);

// "1 record", "2 records", "0 records".
std::string Counted(std::size_t count, std::string_view singular, std::string_view plural = {});

}  // namespace vorel::sim
