// The values the module registers with the host: the plug-in, its one
// command, and the command's definition.
#pragma once

#include "binding/HostSdk.h"

namespace orvane {

struct PluginRegistration {
  const wchar_t* author;
  const wchar_t* name;
  const wchar_t* email;
  const wchar_t* url;
  XSI::LONG versionMajor;
  XSI::LONG versionMinor;
  const wchar_t* command;
  const wchar_t* scriptName;
};

// In the order XSILoadPlugin hands them to the registrar.
inline constexpr PluginRegistration kRegistration = {
    /* author     */ L"Orvane developers",
    /* name       */ L"OrvanePlugin",
    /* email      */ L"support@orvane.example",
    /* url        */ L"https://orvane.example/document/XSI/index.html",
    /* version    */ 1,
    0,
    /* command    */ L"Orvane",
    /* scriptName */ L"Orvane",
};

struct CommandDefinition {
  const wchar_t* description;
  const wchar_t* tooltip;
  XSI::LONG flag;
  bool flagValue;
};

// In the order Orvane_Init sets them on the command.
inline constexpr CommandDefinition kCommandDefinition = {
    /* description */ L"Split kinematic chains after the selected bones",
    /* tooltip     */ L"Split the chains of the selected bones after them",
    /* flag, value */ 0x800000,
    false,
};

}  // namespace orvane
