// The typed parameter lists of materials and lights. Their in-memory form is also the binary
// interface to the sibling material library, so the layout is fixed byte for byte. It depends
// only on the width of the platform's long (4 bytes on Windows x64, 8 on macOS and Linux x86-64);
// the records are written once over that type and both layouts are checked below.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/types.h"

// One value or table cell: a text (at most 255 bytes and a zero) or a real.
struct XmlParamValue {
  char text[256];
  double real;
};

// The parsed name of a parameter: "C4D", group, key and an optional index.
template <typename Long>
struct XmlParamNameT {
  char prefix[64];
  char group[64];     // upper-cased
  char key[64];       // upper-cased
  char fullName[64];  // "C4D_<GROUP>_<KEY>"
  Long index;         // fourth part of the name, 0 when the name has three parts
  host::Int32 valid;  // 1 when the name parsed; else the texts are empty and the index is 0
};

// Parameter types as stored in the file.
constexpr host::Int32 PARAM_NONE = 0;
constexpr host::Int32 PARAM_REAL = 1;
constexpr host::Int32 PARAM_TEXT = 2;
constexpr host::Int32 PARAM_REAL_TABLE = 3;  // the reader reads every further type as one too
constexpr host::Int32 PARAM_TEXT_TABLE = 4;

template <typename Long>
struct XmlParamT {
  char name[64];  // the name as stored, at most 63 bytes and a zero
  XmlParamNameT<Long> nameParts;
  host::Int32 type;
  Long rows;
  Long cols;            // cells = rows x max(cols, 1)
  XmlParamValue value;  // text for type 2, real for type 1
  XmlParamValue* table; // the cells row by row; null for types 0, 1 and 2
};

template <typename Long>
struct AcParamBlockT {
  Long headerNumber;     // the file's header number (material blocks; 0 in lights)
  char shaderName[2048]; // UTF-8 name of the block's shader (material blocks; empty in lights)
  Long c4dCount;         // parameters whose names parsed
  Long paramCount;
  XmlParamT<Long>* params;  // paramCount records, null when there are none
};

// The records of this build: the platform's own long decides.
using XmlParamName = XmlParamNameT<long>;
using XmlParam = XmlParamT<long>;
using AcParamBlock = AcParamBlockT<long>;

// Both layouts, proven here whichever platform compiles this.
namespace param_layout {
using WinName = XmlParamNameT<std::int32_t>;
using WinParam = XmlParamT<std::int32_t>;
using WinBlock = AcParamBlockT<std::int32_t>;
using MacName = XmlParamNameT<std::int64_t>;
using MacParam = XmlParamT<std::int64_t>;
using MacBlock = AcParamBlockT<std::int64_t>;

static_assert(sizeof(void*) == 8, "the parameter blocks are laid out for 64-bit pointers");
static_assert(sizeof(XmlParamValue) == 264);
static_assert(offsetof(XmlParamValue, text) == 0);
static_assert(offsetof(XmlParamValue, real) == 256);

static_assert(sizeof(WinName) == 264);
static_assert(offsetof(WinName, prefix) == 0);
static_assert(offsetof(WinName, group) == 64);
static_assert(offsetof(WinName, key) == 128);
static_assert(offsetof(WinName, fullName) == 192);
static_assert(offsetof(WinName, index) == 256 && sizeof(WinName::index) == 4);
static_assert(offsetof(WinName, valid) == 260 && sizeof(WinName::valid) == 4);

static_assert(sizeof(MacName) == 272);
static_assert(offsetof(MacName, prefix) == 0);
static_assert(offsetof(MacName, group) == 64);
static_assert(offsetof(MacName, key) == 128);
static_assert(offsetof(MacName, fullName) == 192);
static_assert(offsetof(MacName, index) == 256 && sizeof(MacName::index) == 8);
static_assert(offsetof(MacName, valid) == 264 && sizeof(MacName::valid) == 4);

static_assert(sizeof(WinParam) == 616);
static_assert(offsetof(WinParam, name) == 0);
static_assert(offsetof(WinParam, nameParts) == 64);
static_assert(offsetof(WinParam, type) == 328);
static_assert(offsetof(WinParam, rows) == 332 && sizeof(WinParam::rows) == 4);
static_assert(offsetof(WinParam, cols) == 336 && sizeof(WinParam::cols) == 4);
static_assert(offsetof(WinParam, value) == 344);
static_assert(offsetof(WinParam, table) == 608 && sizeof(WinParam::table) == 8);

static_assert(sizeof(MacParam) == 632);
static_assert(offsetof(MacParam, name) == 0);
static_assert(offsetof(MacParam, nameParts) == 64);
static_assert(offsetof(MacParam, type) == 336);
static_assert(offsetof(MacParam, rows) == 344 && sizeof(MacParam::rows) == 8);
static_assert(offsetof(MacParam, cols) == 352 && sizeof(MacParam::cols) == 8);
static_assert(offsetof(MacParam, value) == 360);
static_assert(offsetof(MacParam, table) == 624 && sizeof(MacParam::table) == 8);

// An array of three parameters: 1848 bytes on Windows, 1896 on macOS.
static_assert(3 * sizeof(WinParam) == 1848);
static_assert(3 * sizeof(MacParam) == 1896);

static_assert(sizeof(WinBlock) == 2072);
static_assert(offsetof(WinBlock, headerNumber) == 0 && sizeof(WinBlock::headerNumber) == 4);
static_assert(offsetof(WinBlock, shaderName) == 4);
static_assert(offsetof(WinBlock, c4dCount) == 2052 && sizeof(WinBlock::c4dCount) == 4);
static_assert(offsetof(WinBlock, paramCount) == 2056 && sizeof(WinBlock::paramCount) == 4);
static_assert(offsetof(WinBlock, params) == 2064);

static_assert(sizeof(MacBlock) == 2080);
static_assert(offsetof(MacBlock, headerNumber) == 0 && sizeof(MacBlock::headerNumber) == 8);
static_assert(offsetof(MacBlock, shaderName) == 8);
static_assert(offsetof(MacBlock, c4dCount) == 2056 && sizeof(MacBlock::c4dCount) == 8);
static_assert(offsetof(MacBlock, paramCount) == 2064 && sizeof(MacBlock::paramCount) == 8);
static_assert(offsetof(MacBlock, params) == 2072);
}  // namespace param_layout

// The layout of this build is one of the two.
static_assert(sizeof(long) == 8 ? sizeof(XmlParam) == 632 && sizeof(AcParamBlock) == 2080
                                : sizeof(XmlParam) == 616 && sizeof(AcParamBlock) == 2072);
