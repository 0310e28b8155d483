// Plug-in registration: the registrar, registered items, contexts, commands.
#pragma once

#include "XsiObjects.h"

namespace XSI {

// Returned by value from PluginRegistrar::RegisterCommand. It holds only a CRef, so copying it
// copies the handle and not the registered item.
class PluginItem : public SIObject {
 public:
  using SIObject::SIObject;

 protected:
  siClassID WrapperClass() const override { return siPluginItemID; }
};

class PluginRegistrar : public SIObject {
 public:
  using SIObject::SIObject;
  CStatus PutAuthor(const CString& author);
  CStatus PutEmail(const CString& email);
  CStatus PutURL(const CString& url);
  CStatus PutVersion(LONG major, LONG minor);
  // The result is a wrapper, not a CStatus, so a caller checks IsValid on it to learn whether
  // there is an item.
  PluginItem RegisterCommand(const CString& name, const CString& scriptName);

 protected:
  siClassID WrapperClass() const override { return siPluginRegistrarID; }
};

// Derives from CBase directly, so it has no name or parent calls. GetSource gives an untyped CRef,
// which a command callback wraps explicitly, as in Command(context.GetSource()).
class Context : public CBase {
 public:
  using CBase::CBase;
  // The item being defined or run (a Command for command callbacks).
  CRef GetSource() const;

 protected:
  siClassID WrapperClass() const override { return siContextID; }
};

class Command : public SIObject {
 public:
  using SIObject::SIObject;
  CStatus PutDescription(const CString& description);
  CStatus PutTooltip(const CString& tooltip);
  CStatus SetFlag(LONG flag, bool value);

 protected:
  siClassID WrapperClass() const override { return siCommandID; }
};

}  // namespace XSI
