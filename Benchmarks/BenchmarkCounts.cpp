/*
 * Builds one JSON document of figures for a board and prints the same document as aligned text.
 * MeasureCounts joins file sizes read from disk, section sizes read from the loaded images, and
 * per-stage counters from one emulated boot with four fixed reports. PrintCountsText takes its
 * values from that document alone, so the two are tied by key names and number types.
 */
#include "Benchmarks/BenchmarkCounts.h"

#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Pi/StatusCodeValues.h"
#include "RecordLayout.h"

namespace vorel::bench {

namespace {

using Json = nlohmann::json;
using rendering::ReportRequest;

// Must stay larger than a record can hold, or the last report stops exercising the cut, and below
// 65536 so that it fits the 16-bit Size.
constexpr std::size_t kOversizedPayload = 300;

ReportRequest Sized(std::uint32_t value, std::vector<std::uint8_t> payload) {
  ReportRequest report;
  report.Type = EFI_ERROR_CODE;
  report.Value = value;
  // Read before the move below, which leaves the parameter without its bytes.
  report.Size = static_cast<std::uint16_t>(payload.size());
  report.DataType = VOREL_DATA_TYPE_SIZED;
  report.payload = std::move(payload);
  return report;
}

// The terminator is appended after Sized has set Size, so Size counts the characters alone: "CPU0
// thermal trip" gives Size 17 and a payload of 18 bytes.
ReportRequest Text(std::uint32_t value, const std::string& text) {
  ReportRequest report = Sized(value, std::vector<std::uint8_t>(text.begin(), text.end()));
  report.payload.push_back(0);
  report.DataType = VOREL_DATA_TYPE_TEXT;
  return report;
}

Json StageFigures(const std::string& name, const emulator::StageResult& stage) {
  return {{"stage", name},
          {"stack_bytes", stage.stackDepth},
          {"module_instructions", stage.moduleInstructions},
          {"port_accesses", stage.portAccesses},
          {"instructions", stage.instructions}};
}

// The typical event, its repetition, a text event, and a payload too large for a
// record (cut, with an error message reported from inside the worker).
Json TypicalBootStages(const emulator::PlatformImages& images, const machine::BoardLayout& layout) {
  const std::vector<ReportRequest> reports = {
      Sized(0x801000B1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
      Sized(0x801000B1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
      Text(0x801000C1, "CPU0 thermal trip"),
      Sized(0x801000B2, std::vector<std::uint8_t>(kOversizedPayload, 0x5A)),
  };
  machine::BoardConfiguration configuration;
  configuration.layout = layout;
  configuration.managementController.settings = {{0x275, 2}};  // error and informational messages
  machine::Board board(configuration);
  const auto run = emulator::RunPlatform(board, images, {}, reports);
  // Checked before any figure is built, so a faulted run yields an exception and never a partial
  // list of stages.
  if (run.Faulted()) {
    throw std::runtime_error("the typical boot faulted: " + run.fault->Describe());
  }
  Json stages = Json::array({StageFigures("start-up", run.start)});
  // Results are matched to requests by position, so run.reports must keep the order of reports and
  // be no longer. The first label reads "report 1 (0x801000B1, 10 bytes)".
  for (std::size_t index = 0; index < run.reports.size(); index++) {
    stages.push_back(StageFigures(fmt::format("report {} (0x{:08X}, {} bytes)", index + 1, reports[index].Value,
                                              reports[index].payload.size()),
                                  run.reports[index]));
  }
  return stages;
}

Json ImageFigures(const std::filesystem::path& directory, const emulator::ImageFiles& files) {
  Json sections = Json::array();
  for (const auto& section : files.image.Sections()) {
    sections.push_back({{"name", section.name}, {"raw", section.rawSize}, {"virtual", section.virtualSize}});
  }
  // The image's name doubles as its file name in the directory; file_size throws when that file is
  // absent, which ends the whole measurement.
  return {{"image", files.image.Name()},
          {"file", std::filesystem::file_size(directory / files.image.Name())},
          {"in_memory", files.image.SizeOfImage()},
          {"sections", sections}};
}

// What a board build takes: the module's image, its firmware file and volume.
Json ShippedFiles(const std::filesystem::path& directory) {
  Json files = Json::array();
  for (const char* name : {"VorelEventWorkerPei.efi", "VorelEventWorkerPei.ffs", "VorelEventWorkerPei.fv"}) {
    const std::filesystem::path path = directory / name;
    // A missing file becomes null instead of an error, and the text output shows it as "not
    // built".
    files.push_back({{"file", name},
                     {"bytes", std::filesystem::exists(path) ? Json(std::filesystem::file_size(path)) : Json(nullptr)}});
  }
  return files;
}

}  // namespace

Json MeasureCounts(const sim::ChosenBoard& board, const std::filesystem::path& imageDirectory,
                   const emulator::PlatformImages& images) {
  return {{"board", board.name},
          {"shipped", ShippedFiles(imageDirectory)},
          {"images", {ImageFigures(imageDirectory, images.module), ImageFigures(imageDirectory, images.firmware)}},
          {"stages", TypicalBootStages(images, board.layout)}};
}

// Keys are read with the const operator[], which requires them to exist: a key renamed in the
// functions above must be renamed here too. Extra keys are ignored.
void PrintCountsText(const Json& counts) {
  if (counts["board"] != sim::kDefaultBoard) {
    std::cout << "board " << counts["board"].get<std::string>() << "\n\n";
  }
  std::cout << "shipped files\n";
  for (const Json& file : counts["shipped"]) {
    // The null test comes first because converting null to a number throws.
    std::cout << fmt::format("  {:<26} {}\n", file["file"].get<std::string>(),
                             file["bytes"].is_null() ? std::string("not built")
                                                     : fmt::format("{:>6} bytes", file["bytes"].get<std::uint64_t>()));
  }
  std::cout << "\nimages\n";
  for (const Json& image : counts["images"]) {
    std::cout << fmt::format("  {:<26} file {:>6} bytes, in memory {:>6} bytes\n", image["image"].get<std::string>(),
                             image["file"].get<std::uint64_t>(), image["in_memory"].get<std::uint32_t>());
    for (const Json& section : image["sections"]) {
      std::cout << fmt::format("    {:<8} raw {:>6}  virtual {:>6}\n", section["name"].get<std::string>(),
                               section["raw"].get<std::uint32_t>(), section["virtual"].get<std::uint32_t>());
    }
  }
  // These widths and this column order must match the row format below; the longest label, "report
  // 4 (0x801000B2, 300 bytes)", takes 32 of the 34 columns.
  std::cout << fmt::format("\n{:<34} {:>12} {:>13} {:>13} {:>13}\n", "typical boot, stage", "stack bytes",
                           "module instr.", "port accesses", "all instr.");
  for (const Json& stage : counts["stages"]) {
    std::cout << fmt::format("{:<34} {:>12} {:>13} {:>13} {:>13}\n", stage["stage"].get<std::string>(),
                             stage["stack_bytes"].get<std::uint32_t>(), stage["module_instructions"].get<std::uint64_t>(),
                             stage["port_accesses"].get<std::uint64_t>(), stage["instructions"].get<std::uint64_t>());
  }
}

}  // namespace vorel::bench
