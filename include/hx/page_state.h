#pragma once

/// \file
/// One state for the controls of a page: each control's links carry the state of every other
/// control that joined it, and the page's own settings, so that a click in one control keeps
/// what the others show.
///
///     auto state = std::make_shared<hx::PageState>(context);
///     state->Add(tree);       // any control with the page-state members, late-bound
///     state->Add(list);
///     state->Add(calendar);
///     state->Keep("style");   // a parameter of the page's own, carried by every link
///
/// The state reaches its members only through their late-bound members: `PageState` (set by
/// reference when the control joins), `ReadState` (the control's request pass), `LinkState`
/// (its own parameters as they stand after this request) and `StateParameters` (their names).
/// A member asks `QueryFor` when it writes its links, so the page may render its controls in
/// any order; every member should be filled before the first of them renders.
///
/// A member's links carry, where its QueryString goes: the other members' states in the order
/// they were added, then the kept settings in the order they were kept (each value of the
/// request, percent-encoded), then the control's own QueryString. Its own parameters stay where
/// its links always wrote them.

#include <memory>
#include <string>

#include "hx/api.h"
#include "hx/object.h"
#include "hx/page_context.h"
#include "hx/variant.h"

namespace hx {

/// The page state: Server.PageState in a page script.
class HX_API PageState : public Object {
 public:
  /// A state over the page's context, whose Request gives the kept settings' values.
  explicit PageState(std::shared_ptr<ScriptingContext> context);
  ~PageState() override;

  /// The control joins the state: it is told through its PageState member, and from then on its
  /// links carry the other members' state. A control added again stays where it was; nothing
  /// fails with ObjectNotSet, a value that is no object with TypeMismatch.
  void Add(const Variant& control);
  /// A parameter of the page's own (a setting such as "style") that every member's links carry
  /// with the values this request has; a name a member owns, or one kept before, is left out.
  void Keep(const std::string& name);
  /// What the member's links carry besides its own state: every other member's LinkState (its
  /// request pass run first), then the kept settings; "&"-separated with a leading "&", or empty.
  /// A control that is no member gets every member's state.
  std::string QueryFor(const Variant& control);
  /// How many controls joined.
  std::int32_t Count() const;

  /// The class's names, identifiers and members, for late-bound callers.
  const ClassInfo& Describe() const override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace hx
