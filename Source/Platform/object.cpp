/*
 * Calls members of an object by name, using the table its Describe returns. Invoke picks a table
 * entry by kind and name, or the default entry when the name is empty, checks the argument count
 * and runs the entry's callable. Enumeration is built on the same path: ForEach invokes NewEnum
 * and drains the Enumerator it gets back.
 */
#include "hx/object.h"
#include "hx/text.h"

namespace hx {
const MemberInfo* ClassInfo::Find(std::string_view memberName, InvokeKind kind) const {
  for (const auto& member : members) {
    // Kind is part of the match because a readable and writable property has two entries under one
    // name.
    if (member.kind == kind && EqualsIgnoringCase(member.name, memberName)) return &member;
  }
  return nullptr;
}

const MemberInfo* ClassInfo::DefaultMember(InvokeKind kind) const {
  for (const auto& member : members) {
    if (member.kind == kind && member.isDefault) return &member;
  }
  return nullptr;
}

Object::~Object() = default;

Variant Invoke(Object& object, std::string_view name, InvokeKind kind,
               std::span<const Variant> args) {
  const ClassInfo& info = object.Describe();
  const auto find = [&](InvokeKind k) {
    return name.empty() ? info.DefaultMember(k) : info.Find(name, k);
  };
  const MemberInfo* member = find(kind);
  // Reads and method calls stand in for each other, so NewEnum is found whether registered as Get
  // or Method. Other kinds get no second try.
  if (!member && kind == InvokeKind::Get) member = find(InvokeKind::Method);
  if (!member && kind == InvokeKind::Method) member = find(InvokeKind::Get);
  if (!member) {
    throw AutomationError(ErrorCode::UnknownMember,
                          info.name + "." + (name.empty() ? "(default)" : std::string(name)));
  }
  // Only a surplus is refused here; a shorter list is passed on to the callable as it is.
  if (args.size() > member->arity) throw AutomationError(ErrorCode::WrongArgumentCount);
  return member->call(object, args);
}

Variant Invoke(const Variant& object, std::string_view name, InvokeKind kind,
               std::span<const Variant> args) {
  // A value that is no object fails here with TypeMismatch, a null reference on the next line with
  // ObjectNotSet.
  const ObjectRef target = object.ToObject();
  if (!target) throw AutomationError(ErrorCode::ObjectNotSet);
  return Invoke(*target, name, kind, args);
}

Variant InvokeDefault(Object& object) {
  return Invoke(object, "", InvokeKind::Get);
}

Enumerator::Enumerator(std::vector<Variant> elements) : elements_(std::move(elements)) {}
Enumerator::~Enumerator() = default;

std::optional<Variant> Enumerator::Next() {
  if (position_ >= elements_.size()) return std::nullopt;
  // The position only moves forward, so a second pass needs a new Enumerator.
  return elements_[position_++];
}

const ClassInfo& Enumerator::Describe() const {
  static const ClassInfo info{"Enumerator",
                              "_Enumerator",
                              "{A3C5D7E2-41B6-4F0A-9E3D-6B2C8F1A7D40}",
                              "{5E8B2A91-7C34-4D6F-B0A2-C9E1F3D58A67}",
                              {}};
  return info;
}

void ForEach(const Variant& collection, const std::function<void(const Variant&)>& visit) {
  const Variant made = Invoke(collection, "NewEnum", InvokeKind::Method);
  const auto enumerator = std::dynamic_pointer_cast<Enumerator>(made.ToObject());
  if (!enumerator) throw AutomationError(ErrorCode::TypeMismatch);
  while (auto element = enumerator->Next()) visit(*element);
}

}  // namespace hx
