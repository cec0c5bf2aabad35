/*
 * Gathers the state of a page's controls into one piece of query text for links. Add registers a
 * control and hands it this object, Keep notes request parameters to carry along, and QueryFor
 * joins what the other controls report with the kept parameters that no control owns. Controls are
 * reached by member name through Invoke, so each must offer PageState, StateParameters, ReadState
 * and LinkState.
 */
#include "hx/page_state.h"

#include <algorithm>
#include <vector>

#include "hx/class_builder.h"
#include "hx/escape.h"

namespace hx {
namespace {

// ASCII letters compared without case, as the request reads parameter names.
bool SameName(std::string_view a, std::string_view b) {
  // With both ends given, std::equal returns false for names of different lengths.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

// The names in a member's StateParameters text, separated by commas.
std::vector<std::string> NamesOf(const std::string& text) {
  std::vector<std::string> names;
  std::size_t from = 0;
  // The last name has no comma after it, so the end of the text stands in for one and from then
  // passes the size, which ends the loop. "a,,b" gives "a" and "b": empty names are dropped, but
  // blanks are kept.
  while (from <= text.size()) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    if (comma > from) names.push_back(text.substr(from, comma - from));
    from = comma + 1;
  }
  return names;
}

Variant Ask(const ObjectRef& member, std::string_view name, InvokeKind kind) {
  return Invoke(*member, name, kind);
}

}  // namespace

struct PageState::State {
  std::shared_ptr<ScriptingContext> context;
  std::vector<ObjectRef> members;  // in the order added
  std::vector<std::string> kept;   // in the order kept
};

PageState::PageState(std::shared_ptr<ScriptingContext> context)
    : state_(std::make_unique<State>()) {
  if (!context) throw AutomationError(ErrorCode::ObjectNotSet, "ScriptingContext");
  state_->context = std::move(context);
}

PageState::~PageState() = default;

void PageState::Add(const Variant& control) {
  const ObjectRef member = control.ToObject();
  if (!member) throw AutomationError(ErrorCode::ObjectNotSet, "control");
  // Adding the same control again does nothing, so its state appears once in a query.
  if (std::find(state_->members.begin(), state_->members.end(), member) != state_->members.end()) {
    return;
  }
  // shared_from_this needs a shared_ptr that already owns this object. The control joins the list
  // only after it has accepted the object, so one that throws is not registered.
  const Variant self(shared_from_this());
  Invoke(*member, "PageState", InvokeKind::Set, std::span(&self, 1));
  state_->members.push_back(member);
}

void PageState::Keep(const std::string& name) {
  if (name.empty()) return;
  for (const std::string& kept : state_->kept) {
    // The first spelling wins: after "ID", keeping "id" changes nothing and links carry "ID".
    if (SameName(kept, name)) return;
  }
  state_->kept.push_back(name);
}

std::string PageState::QueryFor(const Variant& control) {
  // A value that is not an object becomes null, which matches no member since Add refuses null;
  // the query then covers every member.
  const ObjectRef asking = control.IsObject() ? control.ToObject() : nullptr;
  std::string query;
  std::vector<std::string> owned;
  for (const ObjectRef& member : state_->members) {
    // Names are collected before the asking control is skipped, so its own parameters are not
    // added again from the kept ones.
    for (std::string& name : NamesOf(Ask(member, "StateParameters", InvokeKind::Get).ToText())) {
      owned.push_back(std::move(name));
    }
    if (member == asking) continue;
    Ask(member, "ReadState", InvokeKind::Method);
    std::string part = Ask(member, "LinkState", InvokeKind::Get).ToText();
    // Every non-empty part starts with '&', so "a=1" becomes "&a=1" and the result can be appended
    // to a query that already has parameters.
    if (!part.empty() && part.front() != '&') query += '&';
    query += part;
  }
  if (state_->kept.empty()) return query;
  const std::shared_ptr<Request> request = state_->context->Request();
  for (const std::string& name : state_->kept) {
    const bool ownedByMember = std::any_of(
        owned.begin(), owned.end(), [&](const std::string& own) { return SameName(own, name); });
    if (ownedByMember) continue;
    // A repeated parameter keeps all its values: x with 1 and 2 gives "&x=1&x=2". One absent from
    // the request adds nothing if it has no values.
    for (const std::string& value : request->QueryStringValues(name)) {
      query.append("&").append(PercentEncodeComponent(name)).append("=");
      query.append(PercentEncodeComponent(value));
    }
  }
  return query;
}

std::int32_t PageState::Count() const {
  return static_cast<std::int32_t>(state_->members.size());
}

const ClassInfo& PageState::Describe() const {
  static const ClassInfo info =
      ClassBuilder<PageState>("PageState", "{5B0E6F3A-2C41-4D8B-9E57-1A3C6D2F8B04}",
                              "{9D4A7C21-6E3B-4F05-A8D2-7B1E5C9F3A60}")
          .Method("Add", &PageState::Add)
          .Method("Keep", &PageState::Keep)
          .Method("QueryFor", &PageState::QueryFor)
          .Hidden()
          .Get("Count", &PageState::Count)
          .Build();
  return info;
}

}  // namespace hx
