// The key=value reader of the update check's version file.
#pragma once
#include "host/host.h"
#include "velmar_Owned.h"

class cIniReader {
 public:
  static constexpr host::Int32 kBlockSize = 4096;
  static constexpr host::Int32 kLineCapacity = 256;  // 255 characters and the terminating zero
  static constexpr host::Int32 kMaxValue = kLineCapacity - 1;

  // Opens the file for reading; openError takes the host's file error when that fails.
  void Open(const host::FileName& name);
  // Finds the first line whose key equals key byte for byte and copies its value (at most 255
  // characters, zero-terminated) into value, which holds kLineCapacity bytes; false when no line
  // has the key or the file cannot be read.
  bool FindValue(const char* key, char* value);
  // The value of key as a host string; a copy of fallback when the key is missing.
  host::String GetString(const char* key, const host::String& fallback);
  void Close();

  host::Int32 OpenError() const { return openError_; }

 private:
  // Reads the next line into line_; false when the file cannot be read.
  bool ReadLine();

  velmar_Owned<host::File> file_;
  host::Int64 position_ = 0;
  host::Int64 size_ = 0;
  host::Int32 openError_ = 0;
  bool blockRead_ = false;  // the status of the block read that fills block_
  unsigned char block_[kBlockSize] = {};
  char line_[kLineCapacity] = {};
};

// Splits line at its first '=' into key and value, each without its leading and trailing blanks
// (byte 32 only); false for an empty line or one without '='. Both point into line, which is
// changed.
bool SplitIniLine(char* line, char*& key, char*& value);
