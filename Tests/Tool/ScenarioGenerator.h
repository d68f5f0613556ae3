// Scenarios drawn at random within the documented limits, from a seed: the same
// seed gives the same scenario text on every machine. Each draws the clock (time,
// format, validity, undecodable registers, update-in-progress reads or a stuck
// update flag), the controller (window mode, print level, settings), the
// assertion action, the timer, the firmware's faults, the selectors earlier
// firmware left, and one to three reports (table values and others, every data
// type, sizes around the payload's and the 228-byte cut, payloads and texts).
#pragma once

#include <cstdint>
#include <string>

namespace vorel::sim::test {

std::string GenerateScenario(std::uint32_t seed);

}  // namespace vorel::sim::test
