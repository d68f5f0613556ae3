// Typed, range-checked reading of one TOML table of a scenario file. Every
// failure is a ScenarioError naming the file, the line and column of the key or
// value at fault, and the key's dotted path.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Tools/vorel-sim/Toml.h"

#include "Tools/vorel-sim/ScenarioError.h"

namespace vorel::sim {

// How a key's range is shown in an error: in the base the documentation gives it.
enum class Base { kHex, kDecimal };

class TomlFields {
 public:
  // `path` is the table's own dotted path ("" for the document, "clock", "report[2]").
  TomlFields(const toml::table& table, std::string path, const std::string& file);

  // Fails on the first key of the table that is not one of `known`.
  void AllowOnly(std::initializer_list<std::string_view> known) const;

  std::optional<std::int64_t> Integer(std::string_view key, std::int64_t minimum, std::int64_t maximum,
                                      Base shown = Base::kHex) const;
  std::optional<bool> Boolean(std::string_view key) const;
  std::optional<std::string> String(std::string_view key) const;
  // A TOML local date-time (no offset).
  std::optional<toml::date_time> LocalDateTime(std::string_view key) const;
  const toml::table* Table(std::string_view key) const;
  // The fields of the table `key`, named by its dotted path; nullopt when the
  // key is not there.
  std::optional<TomlFields> Section(std::string_view key) const;
  // The table's own entries, for a walk over its keys.
  const toml::table& Entries() const { return table_; }
  // An array of tables ([[key]]).
  const toml::array* TableArray(std::string_view key) const;

  // One of the named strings, as its value.
  template <typename Value>
  std::optional<Value> Choice(std::string_view key,
                              std::initializer_list<std::pair<std::string_view, Value>> choices) const {
    const std::optional<std::string> text = String(key);
    if (!text) {
      return std::nullopt;
    }
    for (const auto& [name, value] : choices) {
      if (*text == name) {
        return value;
      }
    }
    std::string names;
    for (const auto& choice : choices) {
      names += (names.empty() ? "\"" : ", \"") + std::string(choice.first) + "\"";
    }
    FailAtValue(key, "\"" + *text + "\" is not one of " + names);
  }

  // A table whose keys are numbers written as strings ("0x275" or "629"), each
  // mapped to an integer: key numbers up to `keyMaximum`, values up to `valueMaximum`.
  std::map<std::uint32_t, std::uint64_t> NumberedTable(std::string_view key, std::uint32_t keyMaximum,
                                                       std::uint64_t valueMaximum) const;

  [[noreturn]] void FailAtKey(std::string_view key, const std::string& problem) const;
  [[noreturn]] void FailAtValue(std::string_view key, const std::string& problem) const;

  std::string PathOf(std::string_view key) const;

 private:
  const toml::node* Find(std::string_view key) const;
  [[noreturn]] void FailAt(const toml::source_region& where, std::string_view key, const std::string& problem) const;

  const toml::table& table_;
  std::string path_;
  const std::string& file_;
};

// The number a numbered key spells: "0x" and hex digits, or decimal digits.
std::optional<std::uint64_t> ParseNumberedKey(std::string_view text);

}  // namespace vorel::sim
