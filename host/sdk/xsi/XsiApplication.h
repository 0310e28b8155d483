// The application: scene root, selection, log and script commands.
#pragma once

#include "XsiObjects.h"

namespace XSI {

class Filter : public SIObject {
 public:
  using SIObject::SIObject;

 protected:
  siClassID WrapperClass() const override { return siFilterID; }
};

class Selection : public CBase {
 public:
  using CBase::CBase;
  // The selected items in selection order; component items stand as
  // subcomponent objects.
  CRefArray GetArray() const;
  LONG GetCount() const;
  // The active selection filter: "object" by default, "Vertex" for vertices.
  Filter GetFilter() const;
  CStatus Clear();
  // Adds ref, alone (siSelectNode) or as a branch; an item already selected
  // takes the new mode.
  CStatus Add(const CRef& ref, siSelectMode mode = siSelectNode);

 protected:
  siClassID WrapperClass() const override { return siSelectionID; }
};

class CScriptErrorDescriptor {
 public:
  CScriptErrorDescriptor() = default;
  CScriptErrorDescriptor(CStatus code, const CString& description)
      : code_(code), description_(description) {}
  CStatus GetCode() const { return code_; }
  CString GetDescription() const { return description_; }

 private:
  CStatus code_;
  CString description_;
};

class Application : public SIObject {
 public:
  // The running application.
  Application();
  Model GetActiveSceneRoot() const;
  Selection GetSelection() const;
  CStatus LogMessage(const CString& message, siSeverityType severity = siInfoMsg) const;
  // Runs code in language ("VBScript" only). The whole code is parsed before
  // anything runs; a syntax error runs nothing.
  CScriptErrorDescriptor ExecuteScriptCode(const CString& code, const CString& language,
                                           const CString& procedure = CString(),
                                           const CValue& arguments = CValue());

 protected:
  siClassID WrapperClass() const override { return siApplicationID; }
};

// A handle on an object of the host's scripting object model.
class CComAPIHandler {
 public:
  CComAPIHandler() = default;
  explicit CComAPIHandler(const CValue& object);

  // "XSI.Application" is the only known name.
  CStatus CreateInstance(const CString& name);
  // An unknown name gives an empty value.
  CValue GetProperty(const CString& name) const;
  CStatus Invoke(const CString& name, LONG callType, CValue& result,
                 const CValueArray& arguments = CValueArray());
  CValue GetRef() const { return object_; }

 private:
  CValue object_;
};

}  // namespace XSI
