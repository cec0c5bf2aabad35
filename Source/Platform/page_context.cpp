/*
 * Gives the page interfaces their destructors, their default answers and the tables through which
 * callers reach members by name. Each Describe builds its table on the first call and returns that
 * same object afterwards. The lambdas in the tables forward to the object's own methods, so a
 * script goes from the ScriptingContext to its Response or Request and on to their members.
 */
#include "hx/page_context.h"

#include "hx/class_builder.h"

namespace hx {

Response::~Response() = default;
Request::~Request() = default;
ScriptingContext::~ScriptingContext() = default;
CaptureBudget::~CaptureBudget() = default;
PageSettings::~PageSettings() = default;

// This and the next two answer null, so a caller must test the pointer before using it.
const ServerDates* PageSettings::Dates() const {
  return nullptr;
}
const TreeTexts* PageSettings::TreeWords() const {
  return nullptr;
}
const ListViewWords* PageSettings::ListWords() const {
  return nullptr;
}

const ClassInfo& Response::Describe() const {
  // Initialising a local static is thread-safe, so concurrent first calls still build one table.
  static const ClassInfo info =
      ClassBuilder<Response>("Response", "{0B6E43A1-5D27-4C8E-9F13-7A2D6E4B9C05}",
                             "{D9A1F6C2-3B84-4E75-A0D6-18C7E2B5F943}")
          .Method("Write", [](Response& self, std::string text) { self.Write(text); })
          .Build();
  return info;
}

const ClassInfo& Request::Describe() const {
  static const ClassInfo info =
      ClassBuilder<Request>("Request", "{6F2C8B14-E9A3-47D1-B5C0-3D8A1F7E6B92}",
                            "{A47E1D93-2C6B-4F58-8E0A-95B3C7D1E264}")
          .Get("QueryString",
               [](Request& self, std::string name) { return self.QueryString(name); })
          .Get("ServerVariables",
               [](Request& self, std::string name) { return self.ServerVariables(name); })
          .Build();
  return info;
}

const ClassInfo& ScriptingContext::Describe() const {
  static const ClassInfo info =
      ClassBuilder<ScriptingContext>("ScriptingContext", "{3E9D5A72-B1C4-4F86-A2E7-6D0B8C3F1A59}",
                                     "{C82B6E15-94D3-4A7F-B16E-0F5A2D9C7E38}")
          .Get("Response", [](ScriptingContext& self) { return self.Response(); })
          .Get("Request", [](ScriptingContext& self) { return self.Request(); })
          .Build();
  return info;
}

}  // namespace hx
