// One event record as the readable output shows it: how Log was called, each
// header field by name, the payload as text where it reads as text, and every
// byte in hex. The run's report and `vorel-sim decode` both print records so.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/Rendering/EventRecordView.h"
#include "Tools/vorel-sim/SimulationResult.h"
#include "Tools/vorel-sim/TextStyle.h"

namespace vorel::sim {

using rendering::EventHeaderView;
using rendering::EventRecordView;
using rendering::EventStamp;
using rendering::ReadEventRecord;

using TextOut = std::back_insert_iterator<std::string>;

// The heading line, then the fields and the bytes.
void WriteRecordText(TextOut out, std::string_view heading, std::span<const std::uint8_t> bytes,
                     const TextStyle& style);

// "record N: Log(kind K, S bytes)": the call that handed the record to the log.
std::string LogCallHeading(std::size_t number, std::uint32_t kind, std::size_t size);

// Rows of 16 bytes in hex, each after its offset.
void WriteHexRows(TextOut out, std::span<const std::uint8_t> bytes, std::string_view indent);

// The payload quoted, each byte that is not printable ASCII as \0 or \xNN, cut
// after `limit` bytes with the cut said in words.
std::string QuotedPreview(std::span<const std::uint8_t> bytes, std::size_t limit);

// The payload as text, when it is printable ASCII up to an optional run of
// terminating zeros; nothing otherwise.
std::optional<std::string> PayloadText(std::span<const std::uint8_t> payload);

// "14 18 03 0E 09 1A  2024-03-14 09:26", or "(zero)" after the digits.
std::string StampText(const EventStamp& stamp);

// The data type of a report, in words.
std::string DataTypeName(std::uint8_t dataType);

}  // namespace vorel::sim
