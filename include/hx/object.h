#pragma once

/// \file
/// Automation objects and late binding: members described in slot order, called by name.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hx/api.h"
#include "hx/error.h"
#include "hx/variant.h"

namespace hx {

/// How a member is reached, as a late-bound caller says it.
enum class InvokeKind : std::uint8_t {
  Get,     ///< property read (may take arguments, like Item(1))
  Let,     ///< property write by value; the value is the last argument
  Set,     ///< property write by reference (object assignment); the value is the last argument
  Method,  ///< method call
};

class Object;

/// One slot of a class's dispatch interface.
struct MemberInfo {
  /// The name a script calls the member by, in its own letter case.
  std::string name;
  /// How the slot is reached; a property has one slot per kind.
  InvokeKind kind = InvokeKind::Method;
  bool hidden = false;       ///< left out of ordinary member listings, still callable
  bool isDefault = false;    ///< the member a bare reference to the object stands for
  std::size_t arity = 0;     ///< arguments the member takes (for Let and Set, the value too)
  std::size_t required = 0;  ///< leading arguments that may not be left out
  /// Converts the arguments, calls the typed member and converts its result back.
  std::function<Variant(Object&, std::span<const Variant>)> call;
};

/// What a class is: its names, identifiers and members in slot order.
struct ClassInfo {
  std::string name;                 ///< the class name: ASPListView
  std::string interfaceName;        ///< its dispatch interface: _ASPListView
  std::string classId;              ///< {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  std::string interfaceId;          ///< the dispatch interface's identifier, in the same form
  std::vector<MemberInfo> members;  ///< in slot order

  /// The member called `name` (ignoring letter case) reachable as `kind`, or nullptr.
  const MemberInfo* Find(std::string_view name, InvokeKind kind) const;
  /// The default member reachable as `kind`, or nullptr.
  const MemberInfo* DefaultMember(InvokeKind kind) const;
};

/// Every automation object. Objects are owned through std::shared_ptr.
class HX_API Object : public std::enable_shared_from_this<Object> {
 public:
  Object() = default;
  /// Objects have identity: scripts hold references, never copies.
  ///@{
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ///@}
  virtual ~Object();

  /// The class's names, identifiers and members, for late-bound callers.
  virtual const ClassInfo& Describe() const = 0;
};

/// Late binding: calls a member by name, ignoring letter case. Arguments left out at the end are
/// optional arguments left out. A Get finds a method of that name too and a Method finds a
/// property read, as scripts write both the same way. An empty name means the default member.
/// Unknown members raise UnknownMember naming the member.
HX_API Variant Invoke(Object& object, std::string_view name, InvokeKind kind,
                      std::span<const Variant> args = {});
/// The same on the object a value refers to; ObjectNotSet for a reference to no object.
HX_API Variant Invoke(const Variant& object, std::string_view name, InvokeKind kind,
                      std::span<const Variant> args = {});
/// The value of the default member, read without arguments.
HX_API Variant InvokeDefault(Object& object);

/// What NewEnum returns: yields the elements of a collection one after another.
class HX_API Enumerator : public Object {
 public:
  /// Yields a snapshot: changes to the collection afterwards do not show.
  explicit Enumerator(std::vector<Variant> elements);
  ~Enumerator() override;

  /// The next element, or nothing at the end.
  std::optional<Variant> Next();
  /// Starts again from the first element.
  void Reset() { position_ = 0; }

  /// No late-bound members: ForEach and the script runtimes call Next directly.
  const ClassInfo& Describe() const override;

 private:
  std::vector<Variant> elements_;
  std::size_t position_ = 0;
};

/// Visits every element of a collection through its late-bound NewEnum member.
HX_API void ForEach(const Variant& collection, const std::function<void(const Variant&)>& visit);

}  // namespace hx
