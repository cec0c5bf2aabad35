#pragma once

// The small page framework: a demo page reads like the script that fills and shows its controls.
//
//   Dispatch tree = page.Create("HXTREE.ASPTreeView");   // OnStartPage with this page's context
//   tree.Let("Style", 7);
//   tree.Get("Nodes").Call("Add", Omit, Omit, "home", "Home");
//   tree.Call("Show");
//
// Controls are reached only by programmatic identifier and by member name, as a page script
// reaches them; OnEndPage is called for each when the page ends.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host_context.h"
#include "hx/loader.h"
#include "hx/object.h"

namespace hx::host {

// An optional argument left out, as a script leaves it out between two commas.
inline constexpr struct OmitTag {
} Omit{};

// A late-bound reference to an automation value (usually an object).
class Dispatch {
 public:
  Dispatch() = default;
  explicit Dispatch(hx::Variant value) : value_(std::move(value)) {}

  // A property read, possibly with arguments (Item(1)).
  template <class... A>
  Dispatch Get(std::string_view member, A&&... args) const {
    return Invoke(member, hx::InvokeKind::Get, {Arg(std::forward<A>(args))...});
  }
  // A property write; the value is the last argument.
  template <class... A>
  void Let(std::string_view member, A&&... args) const {
    Invoke(member, hx::InvokeKind::Let, {Arg(std::forward<A>(args))...});
  }
  // An object assignment; the object is the last argument.
  template <class... A>
  void Set(std::string_view member, A&&... args) const {
    Invoke(member, hx::InvokeKind::Set, {Arg(std::forward<A>(args))...});
  }
  template <class... A>
  Dispatch Call(std::string_view member, A&&... args) const {
    return Invoke(member, hx::InvokeKind::Method, {Arg(std::forward<A>(args))...});
  }

  std::string Text() const { return value_.ToText(); }
  std::int32_t Int() const { return value_.ToInt32(); }
  bool Bool() const { return value_.ToBool(); }
  // True for an empty value or a reference to no object.
  bool IsNothing() const;
  const hx::Variant& Value() const { return value_; }

 private:
  template <class T>
  static hx::Variant Arg(T&& value) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, OmitTag>) {
      return hx::Variant::Missing();
    } else if constexpr (std::is_same_v<U, Dispatch>) {
      return value.value_;
    } else {
      return hx::Variant(std::forward<T>(value));
    }
  }

  Dispatch Invoke(std::string_view member, hx::InvokeKind kind,
                  std::initializer_list<hx::Variant> args) const;

  hx::Variant value_;
};

class Page {
 public:
  Page(const hx::Loader& loader, std::shared_ptr<HostContext> context);
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  ~Page();

  // Creates a control by programmatic identifier and calls its OnStartPage with this page's
  // context, as a page host does for objects a page creates.
  Dispatch Create(std::string_view programmaticId);

  // The page's own markup, written as it stands.
  void Write(std::string_view markup) { context_->Buffer().Write(markup); }
  // Text for the reader, HTML-escaped.
  void WriteText(std::string_view text);

  // A query parameter, decoded; several values joined with ", "; empty when absent.
  std::string Query(std::string_view name) const;
  // Every value of a parameter, in the order they occur.
  std::vector<std::string> QueryValues(std::string_view name) const;
  // The request path as the client sent it.
  const std::string& Url() const { return context_->Incoming().Url(); }

  // OnEndPage for every control created, in the order they were created. The host calls this
  // when the page function returns; after a failure it calls EndAfterFailure instead.
  void End();
  // The same, swallowing errors: the page's own failure is the one reported.
  void EndAfterFailure() noexcept;

 private:
  const hx::Loader& loader_;
  std::shared_ptr<HostContext> context_;
  std::vector<hx::ObjectRef> started_;
};

}  // namespace hx::host
