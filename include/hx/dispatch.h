#pragma once

/// \file
/// Late binding for C++ page code: a page reads like the script that fills and shows its
/// controls.
///
///     hx::Dispatch tree(loader.Create("HXTREE.ASPTreeView"));
///     tree.Let("Style", 7);
///     tree.Get("Nodes").Call("Add", hx::Omit, hx::Omit, "home", "Home");
///     tree.Call("Show");
///
/// Members are reached by name, ignoring letter case, exactly as a script reaches them; failures
/// are the members' own AutomationError.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "hx/object.h"
#include "hx/variant.h"

namespace hx {

/// The type of Omit, which Dispatch passes on as a Missing argument.
inline constexpr struct OmitTag {
} Omit{};  ///< An optional argument left out, as a script leaves it out between two commas.

/// A late-bound reference to an automation value (usually an object).
class Dispatch {
 public:
  /// Empty: IsNothing is true.
  Dispatch() = default;
  /// Wraps a value, usually an object from Loader::Create.
  explicit Dispatch(Variant value) : value_(std::move(value)) {}

  /// A property read, possibly with arguments (Item(1)).
  template <class... A>
  Dispatch Get(std::string_view member, A&&... args) const {
    return Invoke(member, InvokeKind::Get, {Arg(std::forward<A>(args))...});
  }
  /// A property write; the value is the last argument.
  template <class... A>
  void Let(std::string_view member, A&&... args) const {
    Invoke(member, InvokeKind::Let, {Arg(std::forward<A>(args))...});
  }
  /// An object assignment; the object is the last argument.
  template <class... A>
  void Set(std::string_view member, A&&... args) const {
    Invoke(member, InvokeKind::Set, {Arg(std::forward<A>(args))...});
  }
  /// A method call; a method without a result gives an empty value.
  template <class... A>
  Dispatch Call(std::string_view member, A&&... args) const {
    return Invoke(member, InvokeKind::Method, {Arg(std::forward<A>(args))...});
  }

  /// The value as text, by the automation rules.
  std::string Text() const { return value_.ToText(); }
  /// The value as a 32-bit whole number, rounded half to even.
  std::int32_t Int() const { return value_.ToInt32(); }
  /// The value as a boolean: "True", "False" or a number other than zero.
  bool Bool() const { return value_.ToBool(); }
  /// True for an empty value or a reference to no object.
  bool IsNothing() const { return value_.IsEmpty() || (value_.IsObject() && !value_.ToObject()); }
  /// The value itself, for the conversions Dispatch does not offer.
  const Variant& Value() const { return value_; }

 private:
  template <class T>
  static Variant Arg(T&& value) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, OmitTag>) {
      return Variant::Missing();
    } else if constexpr (std::is_same_v<U, Dispatch>) {
      return value.value_;
    } else {
      return Variant(std::forward<T>(value));
    }
  }

  Dispatch Invoke(std::string_view member, InvokeKind kind,
                  std::initializer_list<Variant> args) const {
    return Dispatch(hx::Invoke(value_, member, kind, std::span(args.begin(), args.size())));
  }

  Variant value_;
};

}  // namespace hx
