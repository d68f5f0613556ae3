/*
 * Wraps text in terminal escape sequences when a style asks for colour, and words counted nouns.
 * StyleFor settles the choice once for a stream and Paint only reads it, so a style made for a
 * file or pipe leaves text unchanged.
 */
#include "Tools/vorel-sim/TextStyle.h"

#include <unistd.h>

#include <cstdlib>

namespace vorel::sim {

namespace {

// Select Graphic Rendition sequences: bold, red, yellow, dim, and back to normal.
constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kRed = "\x1b[1;31m";
constexpr std::string_view kYellow = "\x1b[33m";
constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kReset = "\x1b[0m";

std::string_view Sequence(Tone tone) {
  switch (tone) {
    case Tone::kHeading:
      return kBold;
    case Tone::kFault:
      return kRed;
    case Tone::kWarning:
      return kYellow;
    case Tone::kQuiet:
      return kDim;
  }
  return {};
}

}  // namespace

std::string TextStyle::Paint(Tone tone, std::string_view text) const {
  if (!colour) {
    return std::string(text);
  }
  // The reset ends every painted piece, so painting text that already holds a painted part would
  // end the outer tone early.
  return std::string(Sequence(tone)) + std::string(text) + std::string(kReset);
}

TextStyle StyleFor(int stream) {
  const char* noColour = std::getenv("NO_COLOR");
  const bool refused = noColour != nullptr && *noColour != '\0';
  return {.colour = !refused && isatty(stream) == 1};
}

std::string Counted(std::size_t count, std::string_view singular, std::string_view plural) {
  // An irregular plural has to be passed in: 2 with "entry" and "entries" gives "2 entries".
  const std::string many = plural.empty() ? std::string(singular) + "s" : std::string(plural);
  return std::to_string(count) + " " + (count == 1 ? std::string(singular) : many);
}

}  // namespace vorel::sim
