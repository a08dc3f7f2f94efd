// The symbols header and the resource files it names stay equal: every string, description,
// parameter and drop-down entry of res/ has its symbol in kelvo_symbols.h with the same id, and
// every symbol of the header names one of them.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kelvo_symbols.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Root of the resource tree that every test here reads from; KELVO_SOURCE_DIR has to expand to a
// path string, so the build must define it.
const fs::path kRes = fs::path(KELVO_SOURCE_DIR) / "res";

// With exceptions turned off, a file that does not parse comes back as a discarded value instead
// of throwing, and the callers' is_object() checks then name the file. A file that fails to open
// only records a failure here; the empty stream then parses to that same discarded value.
json ReadJson(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return json::parse(in, nullptr, /*allow_exceptions=*/false);
}

// symbol -> id, as the header lists them.
using SymbolTable = std::map<std::string, long long>;
// (description symbol, item symbol) -> id.
using ParameterTable = std::map<std::pair<std::string, std::string>, long long>;

// Each KELVO_*_SYMBOLS list is an X-macro that calls the row macro once per row, and #symbol turns
// the token into its name. emplace keeps the first id when a symbol repeats, so repeats are caught
// only by TheHeaderNamesEverySymbolOnce.
SymbolTable HeaderStrings() {
  SymbolTable table;
#define KELVO_ROW(symbol, id) table.emplace(#symbol, id);
  KELVO_STRING_SYMBOLS(KELVO_ROW)
#undef KELVO_ROW
  return table;
}

SymbolTable HeaderDescriptions() {
  SymbolTable table;
#define KELVO_ROW(symbol, id) table.emplace(#symbol, id);
  KELVO_DESCRIPTION_SYMBOLS(KELVO_ROW)
#undef KELVO_ROW
  return table;
}

// Keyed by (description, item) so that one item symbol under two descriptions becomes two rows;
// for example, (KELVO_LIGHT, BRIGHTNESS) and (KELVO_LAMP, BRIGHTNESS) do not collide.
ParameterTable HeaderParameters() {
  ParameterTable table;
#define KELVO_ROW(description, symbol, id) \
  table.emplace(std::pair<std::string, std::string>(#description, #symbol), id);
  KELVO_DESCRIPTION_PARAMETER_SYMBOLS(KELVO_ROW)
#undef KELVO_ROW
  return table;
}

SymbolTable HeaderDialogs() {
  SymbolTable table;
#define KELVO_ROW(symbol, id) table.emplace(#symbol, id);
  KELVO_DIALOG_SYMBOLS(KELVO_ROW)
#undef KELVO_ROW
  return table;
}

// Gadgets are keyed by their dialog in the same way as parameters are keyed by their description.
ParameterTable HeaderGadgets() {
  ParameterTable table;
#define KELVO_ROW(dialog, symbol, id) table.emplace(std::pair<std::string, std::string>(#dialog, #symbol), id);
  KELVO_DIALOG_GADGET_SYMBOLS(KELVO_ROW)
#undef KELVO_ROW
  return table;
}

// The header's lists name each symbol once, so each becomes one constant.
TEST(ResourceSymbols, TheHeaderNamesEverySymbolOnce) {
  // One map counts across all five lists, so a name that appears once as a string and once as a
  // description also counts 2 and fails. Parameter and gadget rows count only their item symbol,
  // so the same item symbol under two descriptions fails here as well.
  std::map<std::string, int> uses;
#define KELVO_ROW(symbol, id) ++uses[#symbol];
#define KELVO_PARAMETER_ROW(description, symbol, id) ++uses[#symbol];
  KELVO_STRING_SYMBOLS(KELVO_ROW)
  KELVO_DESCRIPTION_SYMBOLS(KELVO_ROW)
  KELVO_DESCRIPTION_PARAMETER_SYMBOLS(KELVO_PARAMETER_ROW)
  KELVO_DIALOG_SYMBOLS(KELVO_ROW)
  KELVO_DIALOG_GADGET_SYMBOLS(KELVO_PARAMETER_ROW)
#undef KELVO_ROW
#undef KELVO_PARAMETER_ROW
  for (const auto& [symbol, count] : uses) EXPECT_EQ(count, 1) << symbol;
}

TEST(ResourceSymbols, TheStringTableAndTheHeaderHoldTheSameSymbolsAndIds) {
  SymbolTable files;
  // Directory order is unspecified; it only decides which of two duplicate symbols is reported. A
  // missing folder makes directory_iterator throw.
  for (const auto& file : fs::directory_iterator(kRes / "strings_en-US")) {
    if (file.path().extension() != ".json") continue;
    const json doc = ReadJson(file.path());
    ASSERT_TRUE(doc.is_object()) << file.path();
    // Each key is the id written in decimal, for example "1005" gives 1005; a key that is not a
    // number makes std::stoll throw and ends the test.
    for (const auto& [key, entry] : doc.items()) {
      ASSERT_TRUE(entry.contains("symbol") && entry["symbol"].is_string()) << key;
      EXPECT_TRUE(files.emplace(entry["symbol"].get<std::string>(), std::stoll(key)).second)
          << "symbol used twice: " << entry["symbol"];
    }
  }
  // Without this, an empty or misplaced folder would make both comparisons below pass with nothing
  // compared.
  ASSERT_FALSE(files.empty());
  const SymbolTable header = HeaderStrings();
  for (const auto& [symbol, id] : files) {
    const auto it = header.find(symbol);
    if (it == header.end()) {
      ADD_FAILURE() << symbol << " (" << id << ") is in the string table but not in kelvo_symbols.h";
    } else {
      EXPECT_EQ(it->second, id) << symbol;
    }
  }
  // Reverse direction: a header symbol with no string entry fails here, whatever its id.
  for (const auto& [symbol, id] : header) {
    EXPECT_TRUE(files.count(symbol) != 0)
        << symbol << " (" << id << ") is in kelvo_symbols.h but not in the string table";
  }
}

TEST(ResourceSymbols, TheDescriptionsAndTheHeaderHoldTheSameSymbolsAndIds) {
  SymbolTable descriptions;
  ParameterTable parameters;
  std::vector<fs::path> files;
  for (const auto& file : fs::directory_iterator(kRes / "description")) {
    if (file.path().extension() == ".json") files.push_back(file.path());
  }
  ASSERT_FALSE(files.empty());
  // A missing symbol records a failure and yields an empty string, so the walk goes on and reports
  // every unnamed item, not just the first.
  const auto symbolOf = [](const json& item, const fs::path& file) {
    const bool named = item.contains("symbol") && item["symbol"].is_string();
    EXPECT_TRUE(named) << file << ": an item without a symbol: " << item.dump();
    return named ? item["symbol"].get<std::string>() : std::string();
  };
  for (const fs::path& file : files) {
    const json doc = ReadJson(file);
    // An ASSERT inside the loop ends the whole test at the first file that is not an object with
    // an id.
    ASSERT_TRUE(doc.is_object() && doc.contains("id")) << file;
    const std::string description = symbolOf(doc, file);
    // The header's comment promises the file's name from the symbol.
    std::string lower = description;
    // Converting through unsigned char keeps tolower defined for bytes above 127. For example, a
    // description symbol Kelvo_Light must sit in kelvo_light.json.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(file.stem().string(), lower) << file;
    descriptions.emplace(description, doc["id"].get<long long>());
    // Parameters and their cycle entries are both keyed under the file's description symbol, so a
    // cycle entry that reuses a parameter's symbol in the same description is reported as used
    // twice.
    const auto add = [&](const json& item) {
      const std::pair<std::string, std::string> key(description, symbolOf(item, file));
      EXPECT_TRUE(parameters.emplace(key, item["id"].get<long long>()).second) << "symbol used twice: " << key.second;
    };
    // value() with a default array lets a description without parameters, or a parameter without
    // cycle, contribute nothing.
    for (const json& parameter : doc.value("parameters", json::array())) {
      add(parameter);
      for (const json& entry : parameter.value("cycle", json::array())) add(entry);
    }
  }
  // Comparing the whole maps checks symbols and ids in both directions at once.
  EXPECT_EQ(descriptions, HeaderDescriptions());

  const ParameterTable header = HeaderParameters();
  for (const auto& [key, id] : parameters) {
    const auto it = header.find(key);
    if (it == header.end()) {
      ADD_FAILURE() << key.first << " " << key.second << " (" << id
                    << ") is in a description but not in kelvo_symbols.h";
    } else {
      EXPECT_EQ(it->second, id) << key.second;
    }
  }
  for (const auto& [key, id] : header) {
    EXPECT_TRUE(parameters.count(key) != 0)
        << key.first << " " << key.second << " (" << id << ") is in kelvo_symbols.h but not in its description";
  }
}

// The dialogs folder is optional; without it both tables stay empty and the header's dialog and
// gadget lists must be empty too.
TEST(ResourceSymbols, TheDialogsAndTheHeaderHoldTheSameSymbolsAndIds) {
  SymbolTable dialogs;
  ParameterTable gadgets;
  std::error_code ec;
  // The error_code overload returns false for a missing or unreadable path instead of throwing.
  if (fs::is_directory(kRes / "dialogs", ec)) {
    for (const auto& file : fs::directory_iterator(kRes / "dialogs")) {
      if (file.path().extension() != ".json") continue;
      const json doc = ReadJson(file.path());
      ASSERT_TRUE(doc.is_object() && doc.contains("id") && doc.contains("symbol")) << file.path();
      const std::string dialog = doc["symbol"].get<std::string>();
      std::string lower = dialog;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(file.path().stem().string(), lower) << file.path();
      dialogs.emplace(dialog, doc["id"].get<long long>());
      for (const json& gadget : doc.value("gadgets", json::array())) {
        ASSERT_TRUE(gadget.contains("symbol") && gadget["symbol"].is_string()) << file.path() << ": " << gadget.dump();
        const std::string symbol = gadget["symbol"].get<std::string>();
        const long long id = gadget["id"].get<long long>();
        EXPECT_TRUE(gadgets.emplace(std::pair(dialog, symbol), id).second) << "symbol used twice: " << symbol;
      }
    }
  }
  EXPECT_EQ(dialogs, HeaderDialogs());
  EXPECT_EQ(gadgets, HeaderGadgets());
}

}  // namespace
