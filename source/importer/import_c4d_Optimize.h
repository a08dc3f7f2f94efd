// cOptimize: the host's modelling commands on polygon objects. The polygon builder runs the single
// commands on every object it fills; the optimise pass runs commands 222 and 227 with the user's
// values over every polygon object of the imported tree.
#pragma once
#include "host/host.h"
#include "kelvo_symbols.h"

class cSettings;

// Result codes of the optimise pass: IDS_ERR_OPTIMIZE and IDS_CANCELLED.

class cOptimize {
 public:
  explicit cOptimize(cSettings* importSettings);
  cOptimize(const cOptimize&) = delete;
  cOptimize& operator=(const cOptimize&) = delete;

  // The optimise pass over the tree under root; total is the progress total. 0 or a result code.
  host::Int32 Run(host::Object* root, host::Int32 total);
  // Children first, each before its parent; 0 or a result code.
  host::Int32 OptimizeTree(host::Object* object);
  // Commands 222 and 227 with the user's values, with the counts before and after in the log.
  host::Int32 OptimizeObject(host::Object* object);
  // The phong tag with the user's angle, then command 255 when asked; false when the tag cannot be
  // made or the command fails.
  bool SetPhong(host::Object* object);
  bool RunCommand217(host::Object* object);
  bool RunCommand222(host::Object* object);
  // fixed: weld points at the same place and drop unused points (the builder's own clean-up);
  // otherwise the user's values.
  bool RunCommand227(host::Object* object, bool fixed);

  cSettings* settings;
  host::Int32 total = 0;
  host::Int32 count = 0;  // polygon objects optimised so far in this import

 private:
  bool Send(host::Int32 command, host::Object* object, const host::Container* values);
};
