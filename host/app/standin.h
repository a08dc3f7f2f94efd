// The parts of the host program beside its start-up: the scripted user's answers file, the
// import and open verbs, and the JSON picture of the documents.
#pragma once
#include <string>
#include <vector>

namespace standin {

// What the verbs take besides their own arguments.
struct VerbOptions {
  std::string answersFile;  // empty: every dialog is answered with its defaults
};

// Loads the answers file and queues its answers with the scripted user; false with a reason.
bool LoadAnswers(const std::string& path, std::string& error);

// import FILE: the visible import command, whose file dialog the user answers with FILE.
int ImportVerb(const std::vector<std::string>& args, const VerbOptions& options);
// open FILE: the host's File > Open of FILE, loaded on a second thread while the main thread
// serves the hand-over.
int OpenVerb(const std::vector<std::string>& args, const VerbOptions& options);

// Writes every open document as JSON (the README describes the schema) into the file, or to the
// standard output for "-"; false with a reason.
bool WriteDocumentsJson(const std::string& path, std::string& error);

}  // namespace standin
