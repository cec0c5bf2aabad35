#pragma once

/// \file
/// Describes a class's dispatch interface from its typed C++ members, so that late-bound callers
/// reach the same code as C++ callers. Each entry converts the arguments with the automation
/// rules, calls the member and converts the result back.

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "hx/object.h"

namespace hx {
namespace detail {

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

// An argument as the member's parameter type wants it.
template <class P>
std::remove_cvref_t<P> FromVariant(const Variant& value) {
  using U = std::remove_cvref_t<P>;
  if constexpr (std::is_same_v<U, Variant>) {
    return value;
  } else if constexpr (std::is_same_v<U, std::string>) {
    return value.ToText();
  } else if constexpr (std::is_same_v<U, bool>) {
    return value.ToBool();
  } else if constexpr (std::is_same_v<U, double>) {
    return value.ToDouble();
  } else if constexpr (std::is_same_v<U, Date>) {
    return value.ToDate();
  } else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) {
    // A page may pass any whole number: an enum without a fixed underlying type cannot hold
    // one outside its enumerators' range, and such a cast is undefined.
    if constexpr (std::is_enum_v<U>) {
      static_assert(std::is_same_v<std::underlying_type_t<U>, std::int32_t>,
                    "an enum a member takes from a page needs the fixed underlying type int32_t");
    }
    return static_cast<U>(value.ToInt32());
  } else if constexpr (IsSharedPtr<U>::value) {
    ObjectRef object = value.ToObject();
    if (!object) return nullptr;
    auto typed = std::dynamic_pointer_cast<typename U::element_type>(object);
    if (!typed) throw AutomationError(ErrorCode::TypeMismatch);
    return typed;
  } else {
    static_assert(sizeof(U) == 0, "no automation conversion for this parameter type");
  }
}

template <class R>
Variant ToVariant(R&& result) {
  using U = std::remove_cvref_t<R>;
  if constexpr (std::is_same_v<U, bool> || std::is_same_v<U, Variant> ||
                std::is_same_v<U, std::string> || std::is_same_v<U, double> ||
                std::is_same_v<U, Date>) {
    return Variant(std::forward<R>(result));
  } else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) {
    return Variant(static_cast<std::int32_t>(result));
  } else if constexpr (IsSharedPtr<U>::value) {
    return Variant(ObjectRef(std::forward<R>(result)));
  } else {
    static_assert(sizeof(U) == 0, "no automation conversion for this result type");
  }
}

template <class P>
std::remove_cvref_t<P> ArgumentAt(std::span<const Variant> args, std::size_t i) {
  const bool omitted = i >= args.size() || args[i].IsMissing();
  if constexpr (std::is_same_v<std::remove_cvref_t<P>, Variant>) {
    return omitted ? Variant::Missing() : args[i];
  } else {
    if (omitted) throw AutomationError(ErrorCode::ArgumentNotOptional);
    return FromVariant<P>(args[i]);
  }
}

template <class Sig>
struct MemberSignature;
template <class C, class R, class... A>
struct MemberSignature<R (C::*)(A...)> {
  using Params = std::tuple<A...>;
};
template <class C, class R, class... A>
struct MemberSignature<R (C::*)(A...) const> {
  using Params = std::tuple<A...>;
};

template <class Tuple>
struct DropFirst;
template <class First, class... Rest>
struct DropFirst<std::tuple<First, Rest...>> {
  using type = std::tuple<Rest...>;
};

// The parameters a script supplies: a member function's own, or a lambda's after the object.
template <class F, bool = std::is_member_function_pointer_v<F>>
struct ScriptParamsOf {
  using type = typename MemberSignature<F>::Params;
};
template <class F>
struct ScriptParamsOf<F, false> {
  using type = typename DropFirst<typename MemberSignature<decltype(&F::operator())>::Params>::type;
};
template <class F>
using ScriptParams = typename ScriptParamsOf<F>::type;

template <class P>
constexpr bool kOptional = std::is_same_v<std::remove_cvref_t<P>, Variant>;

template <class Tuple, std::size_t... I>
constexpr std::size_t RequiredCount(std::index_sequence<I...>) {
  // Arguments up to the last one that is not a Variant may not be left out.
  std::size_t required = 0;
  ((required = kOptional<std::tuple_element_t<I, Tuple>> ? required : I + 1), ...);
  return required;
}

template <class T, class F, class Params, std::size_t... I>
Variant CallWith(F& f, T& self, std::span<const Variant> args, std::index_sequence<I...>) {
  using R = decltype(std::invoke(f, self, ArgumentAt<std::tuple_element_t<I, Params>>(args, I)...));
  if constexpr (std::is_void_v<R>) {
    std::invoke(f, self, ArgumentAt<std::tuple_element_t<I, Params>>(args, I)...);
    return Variant();
  } else {
    return ToVariant(std::invoke(f, self, ArgumentAt<std::tuple_element_t<I, Params>>(args, I)...));
  }
}

}  // namespace detail

/// Builds the ClassInfo of class T, entry by entry in slot order. Each entry takes a member
/// function of T or a lambda whose first parameter is T&; a Variant parameter is optional, any
/// other a script must supply.
template <class T>
class ClassBuilder {
 public:
  /// The interface is named after the class, behind an underscore.
  ClassBuilder(std::string name, std::string classId, std::string interfaceId) {
    info_.interfaceName = "_" + name;
    info_.name = std::move(name);
    info_.classId = std::move(classId);
    info_.interfaceId = std::move(interfaceId);
  }

  /// A property read.
  template <class F>
  ClassBuilder& Get(std::string name, F f) {
    return Add(std::move(name), InvokeKind::Get, f);
  }
  /// A property write by value; the value is the last parameter.
  template <class F>
  ClassBuilder& Let(std::string name, F f) {
    return Add(std::move(name), InvokeKind::Let, f);
  }
  /// A property write by reference (object assignment); the object is the last parameter.
  template <class F>
  ClassBuilder& Set(std::string name, F f) {
    return Add(std::move(name), InvokeKind::Set, f);
  }
  /// A method.
  template <class F>
  ClassBuilder& Method(std::string name, F f) {
    return Add(std::move(name), InvokeKind::Method, f);
  }

  ///@{
  /// A getter and a setter share a name: these pick the right one of the pair.
  template <class R>
  ClassBuilder& Get(std::string name, R (T::*getter)() const) {
    return Add(std::move(name), InvokeKind::Get, getter);
  }
  template <class A>
  ClassBuilder& Let(std::string name, void (T::*setter)(A)) {
    return Add(std::move(name), InvokeKind::Let, setter);
  }
  template <class A>
  ClassBuilder& Set(std::string name, void (T::*setter)(A)) {
    return Add(std::move(name), InvokeKind::Set, setter);
  }
  ///@}

  /// The members every collection class has after its Add, in this order: Item (the default
  /// member), Count, Remove and the hidden NewEnum.
  ClassBuilder& CollectionMembers() {
    return Get("Item", &T::Item)
        .Default()
        .Get("Count", &T::Count)
        .Method("Remove", &T::Remove)
        .Method("NewEnum", &T::NewEnum)
        .Hidden();
  }

  /// Marks the last entry hidden.
  ClassBuilder& Hidden() {
    info_.members.back().hidden = true;
    return *this;
  }
  /// Makes the last entry's name the default member, in every kind it has.
  ClassBuilder& Default() {
    for (auto& member : info_.members) {
      if (member.name == info_.members.back().name) member.isDefault = true;
    }
    return *this;
  }

  /// The finished description; the builder is spent.
  ClassInfo Build() { return std::move(info_); }

 private:
  template <class F>
  ClassBuilder& Add(std::string name, InvokeKind kind, F f) {
    using Params = detail::ScriptParams<F>;
    constexpr std::size_t arity = std::tuple_size_v<Params>;
    MemberInfo member;
    member.name = std::move(name);
    member.kind = kind;
    member.arity = arity;
    member.required = detail::RequiredCount<Params>(std::make_index_sequence<arity>{});
    member.call = [f](Object& self, std::span<const Variant> args) mutable {
      return detail::CallWith<T, F, Params>(f, static_cast<T&>(self), args,
                                            std::make_index_sequence<std::tuple_size_v<Params>>{});
    };
    info_.members.push_back(std::move(member));
    return *this;
  }

  ClassInfo info_;
};

}  // namespace hx
