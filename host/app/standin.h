// The parts of the host program beside its start-up: the scripted user's answers file, the
// import and open verbs, the verbs that run a plug-in command on named objects, and the JSON
// picture of the documents.
#pragma once
#include <string>
#include <vector>

namespace standin {

// A line of the program's own on the standard output, where it stands among the console lines.
void Say(const std::string& line);
// A line of the program's own on the standard error. The standard output goes first, so that
// where both streams reach one file the line stands where it was said.
void Complain(const std::string& line);

// What the verbs take besides their own arguments.
struct VerbOptions {
  std::string answersFile;  // empty: every dialog is answered with its defaults
};

// Loads the answers file and queues its answers with the scripted user; false with a reason.
bool LoadAnswers(const std::string& path, std::string& error);

// What every verb does first: loads the answers file, makes sure a document is open and shows
// the progress on a terminal; false (after saying why) when the answers file is refused.
bool PrepareRun(const VerbOptions& options);
// The visible import command with file picked in its file dialog: 0 when the import succeeded,
// 1 (after saying why) when not.
int ImportFile(const std::string& file);

// import FILE: the visible import command, whose file dialog the user answers with FILE.
int ImportVerb(const std::vector<std::string>& args, const VerbOptions& options);
// open FILE: the host's File > Open of FILE, loaded on a second thread while the main thread
// serves the hand-over.
int OpenVerb(const std::vector<std::string>& args, const VerbOptions& options);

// clean FILE NAME... and sort FILE NAME...: imports FILE as the import verb does, selects every
// object of the active document named one of the NAMEs, and runs the Cleaner or the Sorter.
int CleanVerb(const std::vector<std::string>& args, const VerbOptions& options);
int SortVerb(const std::vector<std::string>& args, const VerbOptions& options);

// update: runs the plug-in's update-check command; prints every box, the dialogs and the address
// the user would open in the web browser (none is started). 1 when the check failed.
int UpdateVerb(const std::vector<std::string>& args, const VerbOptions& options);

// Writes every open document as JSON (the README describes the schema) into the file, or to the
// standard output for "-"; false with a reason.
bool WriteDocumentsJson(const std::string& path, std::string& error);

}  // namespace standin
