#pragma once

/// \file
/// The controls of one page, bound to the page for as long as it runs: each control gets
/// OnStartPage when it joins, and OnEndPage when the scope ends, the last one first.
///
///     hx::PageScope page(context, &loader);  // the request's context; a loader for Create
///     auto tree = page.Add(std::make_shared<hx::ASPTreeView>());   // OnStartPage now
///     hx::Dispatch calendar = page.Create("HXMONT.ASPMonthView");  // likewise
///     tree->Show();
///     // leaving the block: OnEndPage for the calendar, then for the tree
///
/// The scope ends its controls also when the page fails with an exception, so no control stays
/// bound to a request that is over.

#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "hx/api.h"
#include "hx/dispatch.h"
#include "hx/loader.h"
#include "hx/object.h"
#include "hx/page_context.h"
#include "hx/page_state.h"
#include "hx/variant.h"

namespace hx {

/// Binds controls to one page's context and unbinds them when the page ends.
class HX_API PageScope {
 public:
  /// A scope over the page's context; Create needs a loader, Add does not.
  explicit PageScope(std::shared_ptr<ScriptingContext> context, const Loader* loader = nullptr);
  /// A scope is the page's: it cannot be copied or moved.
  ///@{
  PageScope(const PageScope&) = delete;
  PageScope& operator=(const PageScope&) = delete;
  ///@}
  /// Ends the controls that End has not (OnEndPage, the last one added first); a failure of
  /// one is dropped and the others are still ended.
  ~PageScope();

  /// OnStartPage with the page's context, late-bound, so any automation object with that member
  /// joins; the control is ended with the scope. When OnStartPage fails, its error is passed on
  /// and the control is not kept.
  template <class T>
  requires std::is_base_of_v<Object, T> std::shared_ptr<T> Add(std::shared_ptr<T> control) {
    Start(control);
    return control;
  }

  /// Creates a control by programmatic identifier through the scope's loader and adds it;
  /// ObjectNotSet when the scope has no loader.
  Dispatch Create(std::string_view programmaticId) {
    ObjectRef control = LoaderToCreate().Create(programmaticId);
    Start(control);
    return Dispatch(Variant(std::move(control)));
  }

  /// The page's one page state (hx/page_state.h) over the scope's context, made on the first
  /// call: the same object on every call.
  std::shared_ptr<PageState> State();

  /// The page's context, as the scope hands it to OnStartPage.
  const std::shared_ptr<ScriptingContext>& Context() const { return context_; }

  /// OnEndPage for every control not yet ended, the last one added first. Every control is
  /// ended even when one fails; the first failure is then thrown.
  void End();

 private:
  void Start(const ObjectRef& control);
  const Loader& LoaderToCreate() const;

  std::shared_ptr<ScriptingContext> context_;
  const Loader* loader_;
  std::vector<ObjectRef> started_;
  std::shared_ptr<PageState> state_;
};

}  // namespace hx
