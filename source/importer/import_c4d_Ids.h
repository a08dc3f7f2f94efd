// Plug-in ids registered with the host, and the ids shared between the plug-in's parts.
#pragma once
#include "host/types.h"

constexpr host::Int32 ID_LOADER_DIRECT = 1027287;   // scene loader and its world container
constexpr host::Int32 ID_LOADER_COMMAND = 1027288;  // visible import command and the preset store
constexpr host::Int32 ID_LOADER_HIDDEN = 1027289;   // hidden import command and its plug-in message
constexpr host::Int32 ID_KELVO_TAG = 1027290;       // settings tag on every import root
// Tags that marked an import root before the settings tag did; an update replaces them.
constexpr host::Int32 ID_LEGACY_ROOT_TAGS[] = {1024180, 465000404};
constexpr host::Int32 ID_RECEIVE_MESSAGE = 1027291; // message plug-in and its core event
constexpr host::Int32 ID_CLEANER = 1027292;
constexpr host::Int32 ID_SORTER = 1027293;
constexpr host::Int32 ID_NEWNULL_TAG = 1028593;     // hidden marker on objects made by the running import
constexpr host::Int32 ID_OBJ_NODE = 1028632;        // row node of the instance dialog
constexpr host::Int32 ID_UPDATER = 1028635;
constexpr host::Int32 ID_SORT_TAG = 1028663;
constexpr host::Int32 ID_UPDATE_TAG = 1028680;
constexpr host::Int32 ID_CLOSE_DOCUMENT_MESSAGE = 1054062;

constexpr host::Int32 ID_ICON_TYPE_0 = 1033710;
constexpr host::Int32 ID_ICON_TYPE_1 = 1033711;
constexpr host::Int32 ID_ICON_MENU = 1051411;
