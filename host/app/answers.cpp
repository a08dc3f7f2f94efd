// The answers file: how the scripted user answers the dialogs and message boxes of a run.
//
//   {
//     "dialogs":  [ {"button": "ok" | "cancel" | <gadget id>,
//                    "values": [ {"gadget": <id>, "value": true | 12 | 2.5 | "text"} ... ]} ... ],
//                    ({"press": <id>} among the values presses a button in the middle of the uses)
//     "messages": [ "ok" | "cancel" | "yes" | "no" ... ]
//   }
//
// Dialogs and message boxes take their answers in the order they open; once the answers run out,
// a dialog is confirmed with OK and a message box gets its default (OK, or No for a question).
#include <fstream>
#include <nlohmann/json.hpp>

#include "host/dialog.h"
#include "host/testing.h"
#include "standin.h"

namespace standin {
namespace {

using Json = nlohmann::json;

bool Fail(std::string& error, std::string why) {
  error = std::move(why);
  return false;
}

bool ButtonOf(const Json& j, host::Int32& button) {
  if (j.is_string()) {
    const std::string& name = j.get_ref<const std::string&>();
    if (name != "ok" && name != "cancel") return false;
    button = name == "ok" ? host::DIALOG_OK : host::DIALOG_CANCEL;
    return true;
  }
  if (j.is_number_integer()) {
    const auto id = j.get<long long>();
    if (id < INT32_MIN || id > INT32_MAX) return false;
    button = static_cast<host::Int32>(id);
    return true;
  }
  return false;
}

bool ValueOf(const Json& j, host::Value& value) {
  if (j.is_boolean()) {
    value = host::Value(j.get<bool>());
  } else if (j.is_number_integer()) {
    const auto v = j.get<long long>();
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = host::Value(static_cast<host::Int32>(v));
  } else if (j.is_number()) {
    value = host::Value(j.get<double>());
  } else if (j.is_string()) {
    value = host::Value(host::String(j.get<std::string>()));
  } else {
    return false;
  }
  return true;
}

bool DialogOf(const Json& j, host::test::DialogAnswer& answer, std::string& error) {
  if (!j.is_object()) return Fail(error, "a dialog answer is not an object");
  if (const auto it = j.find("button"); it != j.end() && !ButtonOf(*it, answer.button)) {
    return Fail(error, "a dialog button is neither \"ok\", \"cancel\" nor a gadget id");
  }
  if (const auto it = j.find("values"); it != j.end()) {
    if (!it->is_array()) return Fail(error, "\"values\" is not a list");
    for (const Json& v : *it) {
      if (v.is_object() && v.contains("press")) {
        host::Int32 pressed = 0;
        if (v.size() != 1 || !v["press"].is_number_integer() || !ButtonOf(v["press"], pressed)) {
          return Fail(error, "a dialog \"press\" needs a gadget id and nothing else");
        }
        answer.values.emplace_back(pressed, host::Value());
        continue;
      }
      const auto gadget = v.is_object() ? v.find("gadget") : v.end();
      const auto given = v.is_object() ? v.find("value") : v.end();
      host::Value value;
      host::Int32 id = 0;
      if (gadget == v.end() || !ButtonOf(*gadget, id) || !gadget->is_number_integer() ||
          given == v.end() || !ValueOf(*given, value)) {
        return Fail(error, "a dialog value needs an integer \"gadget\" and a \"value\"");
      }
      answer.values.emplace_back(id, value);
    }
  }
  return true;
}

bool MessageOf(const Json& j, host::Int32& answer) {
  if (!j.is_string()) return false;
  const std::string& name = j.get_ref<const std::string&>();
  static const std::pair<const char*, host::Int32> kAnswers[] = {
      {"ok", host::GEMB_R::V_OK}, {"cancel", host::GEMB_R::V_CANCEL}, {"yes", host::GEMB_R::V_YES}, {"no", host::GEMB_R::V_NO}};
  for (const auto& [text, value] : kAnswers) {
    if (name == text) {
      answer = value;
      return true;
    }
  }
  return false;
}

}  // namespace

bool LoadAnswers(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "cannot read the answers file " + path);
  Json root;
  try {
    root = Json::parse(in);
  } catch (const std::exception& e) {
    return Fail(error, "the answers file " + path + " is not JSON: " + e.what());
  }
  if (!root.is_object()) return Fail(error, "the answers file is not a JSON object");

  std::vector<host::test::DialogAnswer> dialogs;
  std::vector<host::Int32> messages;
  if (const auto it = root.find("dialogs"); it != root.end()) {
    if (!it->is_array()) return Fail(error, "\"dialogs\" is not a list");
    for (const Json& d : *it) {
      host::test::DialogAnswer answer;
      if (!DialogOf(d, answer, error)) return false;
      dialogs.push_back(std::move(answer));
    }
  }
  if (const auto it = root.find("messages"); it != root.end()) {
    if (!it->is_array()) return Fail(error, "\"messages\" is not a list");
    for (const Json& m : *it) {
      host::Int32 answer = 0;
      if (!MessageOf(m, answer)) return Fail(error, "a message answer is not \"ok\", \"cancel\", \"yes\" or \"no\"");
      messages.push_back(answer);
    }
  }
  // Only a file that is sound as a whole is used.
  for (const auto& d : dialogs) host::test::QueueDialogAnswer(d);
  for (host::Int32 m : messages) host::test::QueueMessageAnswer(m);
  return true;
}

}  // namespace standin
