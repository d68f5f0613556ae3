/*
 * Reads one parsed table key by key and turns its entries into checked C++ values. A key that is
 * not there gives nullopt, a null pointer or an empty map, so the caller decides what absence
 * means, while a wrong type or range ends in FailAt, which throws. Section makes a reader for a
 * nested table with a longer path, and NumberedTable builds on it and on Integer. A reader holds
 * references to its table and file name, so both must outlive it.
 */
#include "Tools/vorel-sim/TomlFields.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vorel::sim {

namespace {

constexpr int kHexBase = 16;
constexpr int kDecimalBase = 10;

std::string TypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a floating-point number";
    case toml::node_type::boolean:
      return "a boolean";
    case toml::node_type::date:
      return "a local date";
    case toml::node_type::time:
      return "a local time";
    case toml::node_type::date_time:
      return "a date-time";
    case toml::node_type::none:
      break;
  }
  return "nothing";
}

std::string Hex(std::uint64_t value) {
  // Room for the prefix, the 16 digits a 64-bit value can need, and a zero. Only the digits are
  // raised to upper case, so 255 gives 0xFF.
  char text[2 + kHexBase + 1] = "0x";
  const auto end = std::to_chars(text + 2, text + sizeof(text) - 1, value, kHexBase).ptr;
  std::transform(text + 2, end, text + 2, [](char digit) { return static_cast<char>(std::toupper(digit)); });
  return std::string(text, end);
}

// A negative value is shown in decimal even when hex is asked for, so a range can read "-1 to
// 0x10".
std::string Shown(std::int64_t value, Base base) {
  return value >= 0 && base == Base::kHex ? Hex(static_cast<std::uint64_t>(value)) : std::to_string(value);
}

}  // namespace

std::optional<std::uint64_t> ParseNumberedKey(std::string_view text) {
  int base = kDecimalBase;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = kHexBase;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // For an unsigned value from_chars takes no sign and no blanks, and it stops at the first
  // character it cannot use, so the end check is what refuses "12ab". A lone "0x" is empty once
  // its prefix is cut, and a number wider than 64 bits comes back as an error.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

TomlFields::TomlFields(const toml::table& table, std::string path, const std::string& file)
    : table_(table), path_(std::move(path)), file_(file) {}

std::string TomlFields::PathOf(std::string_view key) const {
  // Only letters, digits, "_" and "-" may stand unquoted; a key such as a.b is quoted so that its
  // dot does not read as a step in the path. The cast is needed because isalnum is undefined for
  // negative char values.
  const bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
  const std::string name = bare ? std::string(key) : "\"" + std::string(key) + "\"";
  return path_.empty() ? name : path_ + "." + name;
}

void TomlFields::FailAt(const toml::source_region& where, std::string_view key, const std::string& problem) const {
  throw ScenarioError(file_, where.begin.line, where.begin.column, key.empty() ? path_ : PathOf(key), problem);
}

void TomlFields::FailAtKey(std::string_view key, const std::string& problem) const {
  const auto found = table_.find(key);
  // A key that is not in the table has no position of its own, so the error points at the table
  // instead.
  FailAt(found != table_.end() ? found->first.source() : table_.source(), key, problem);
}

void TomlFields::FailAtValue(std::string_view key, const std::string& problem) const {
  const toml::node* node = Find(key);
  FailAt(node != nullptr ? node->source() : table_.source(), key, problem);
}

void TomlFields::AllowOnly(std::initializer_list<std::string_view> known) const {
  for (const auto& [key, node] : table_) {
    if (std::find(known.begin(), known.end(), key.str()) == known.end()) {
      // The accepted names are gathered only on failure; for "a" and "b" the message ends with
      // "(known here: a, b)".
      std::string names;
      for (const std::string_view name : known) {
        names += (names.empty() ? "" : ", ") + std::string(name);
      }
      FailAt(key.source(), key.str(), "unknown key" + (names.empty() ? std::string() : " (known here: " + names + ")"));
    }
  }
}

const toml::node* TomlFields::Find(std::string_view key) const { return table_.get(key); }

std::optional<std::int64_t> TomlFields::Integer(std::string_view key, std::int64_t minimum, std::int64_t maximum,
                                                Base shown) const {
  const toml::node* node = Find(key);
  if (node == nullptr) {
    return std::nullopt;
  }
  // Nothing is converted: 3.0 is a floating-point node and fails here, even though its value is
  // whole.
  const auto* integer = node->as_integer();
  if (integer == nullptr) {
    FailAtValue(key, "expected an integer, found " + TypeName(*node));
  }
  const std::int64_t value = integer->get();
  // Both bounds are allowed values.
  if (value < minimum || value > maximum) {
    FailAtValue(key, Shown(value, shown) + " is out of range (" + Shown(minimum, shown) + " to " +
                         Shown(maximum, shown) + ")");
  }
  return value;
}

std::optional<bool> TomlFields::Boolean(std::string_view key) const {
  const toml::node* node = Find(key);
  if (node == nullptr) {
    return std::nullopt;
  }
  const auto* boolean = node->as_boolean();
  if (boolean == nullptr) {
    FailAtValue(key, "expected a boolean, found " + TypeName(*node));
  }
  return boolean->get();
}

std::optional<std::string> TomlFields::String(std::string_view key) const {
  const toml::node* node = Find(key);
  if (node == nullptr) {
    return std::nullopt;
  }
  const auto* string = node->as_string();
  if (string == nullptr) {
    FailAtValue(key, "expected a string, found " + TypeName(*node));
  }
  return string->get();
}

std::optional<toml::date_time> TomlFields::LocalDateTime(std::string_view key) const {
  const toml::node* node = Find(key);
  if (node == nullptr) {
    return std::nullopt;
  }
  const auto* dateTime = node->as_date_time();
  if (dateTime == nullptr) {
    FailAtValue(key, "expected a local date-time such as 2024-03-14T09:26:53, found " + TypeName(*node));
  }
  // The library uses one node type for date-times with and without an offset, so
  // 2024-03-14T09:26:53Z passes the type check above and is refused here.
  if (dateTime->get().offset) {
    FailAtValue(key, "expected a local date-time, without a time zone offset");
  }
  return dateTime->get();
}

const toml::table* TomlFields::Table(std::string_view key) const {
  const toml::node* node = Find(key);
  if (node == nullptr) {
    return nullptr;
  }
  if (!node->is_table()) {
    FailAtValue(key, "expected a table, found " + TypeName(*node));
  }
  return node->as_table();
}

std::optional<TomlFields> TomlFields::Section(std::string_view key) const {
  const toml::table* table = Table(key);
  if (table == nullptr) {
    return std::nullopt;
  }
  // The path grows by one step: section "b" of table "a" names its keys "a.b.key" in errors.
  return TomlFields(*table, PathOf(key), file_);
}

const toml::array* TomlFields::TableArray(std::string_view key) const {
  const toml::node* node = Find(key);
  if (node == nullptr) {
    return nullptr;
  }
  // An empty array does not count as an array of tables, so "key = []" fails here as well.
  if (!node->is_array_of_tables()) {
    FailAtValue(key, "expected an array of tables ([[" + std::string(key) + "]]), found " + TypeName(*node));
  }
  return node->as_array();
}

std::map<std::uint32_t, std::uint64_t> TomlFields::NumberedTable(std::string_view key, std::uint32_t keyMaximum,
                                                                 std::uint64_t valueMaximum) const {
  std::map<std::uint32_t, std::uint64_t> entries;
  const std::optional<TomlFields> fields = Section(key);
  if (!fields) {
    return entries;
  }
  for (const auto& [entryKey, node] : fields->Entries()) {
    const std::optional<std::uint64_t> number = ParseNumberedKey(entryKey.str());
    if (!number) {
      fields->FailAtKey(entryKey.str(), "expected a number such as \"0x275\" as the key");
    }
    // Compared while still 64 bits wide: the narrowing cast below would turn 0x100000000 into 0
    // and let it through.
    if (*number > keyMaximum) {
      fields->FailAtKey(entryKey.str(), Hex(*number) + " is out of range (0x0 to " + Hex(keyMaximum) + ")");
    }
    // The key comes from the walk over this same table, so Integer finds it and the optional holds
    // a value whenever the call returns.
    const std::int64_t value = *fields->Integer(entryKey.str(), 0, static_cast<std::int64_t>(valueMaximum));
    // TOML sees "0x10" and "16" as different keys, but both spell 16. The map refuses the second,
    // which is reported rather than dropped.
    if (!entries.emplace(static_cast<std::uint32_t>(*number), static_cast<std::uint64_t>(value)).second) {
      fields->FailAtKey(entryKey.str(), "names " + Hex(*number) + " a second time");
    }
  }
  return entries;
}

}  // namespace vorel::sim
