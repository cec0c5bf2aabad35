/*
 * Holds a list of key strings fixed at construction and offers it to scripts as a read-only
 * collection, through the members that Describe registers.
 */
#include "hx/class_builder.h"
#include "hx/treeview.h"

namespace hx {

struct ASPRequestedKeys::State {
  std::vector<std::string> keys;
};

ASPRequestedKeys::ASPRequestedKeys(std::vector<std::string> keys)
    : state_(std::make_unique<State>(State{std::move(keys)})) {}
ASPRequestedKeys::~ASPRequestedKeys() = default;

const std::string& ASPRequestedKeys::Item(std::int32_t position) const {
  // Positions count from 1, so Item(1) is keys[0]; 0 or Count() + 1 throws OutOfRange with the
  // position as its text.
  if (position < 1 || position > Count()) {
    throw AutomationError(ErrorCode::OutOfRange, std::to_string(position));
  }
  return state_->keys[static_cast<std::size_t>(position - 1)];
}

std::int32_t ASPRequestedKeys::Count() const {
  return static_cast<std::int32_t>(state_->keys.size());
}

std::shared_ptr<Enumerator> ASPRequestedKeys::NewEnum() const {
  // Keys() returns a reference, so both calls give iterators into the same vector; returning a
  // copy there would pair iterators of two different vectors.
  return std::make_shared<Enumerator>(std::vector<Variant>(Keys().begin(), Keys().end()));
}

const std::vector<std::string>& ASPRequestedKeys::Keys() const {
  return state_->keys;
}

const ClassInfo& ASPRequestedKeys::Describe() const {
  static const ClassInfo info =
      ClassBuilder<ASPRequestedKeys>("ASPRequestedKeys", "{E0B0AF97-F144-45A0-A4D7-D6703F3F3B78}",
                                     "{F16CB9E9-1B3C-48D2-9BA2-9D67D9B08E61}")
          .Get("Item", &ASPRequestedKeys::Item)
          .Default()
          .Get("Count", &ASPRequestedKeys::Count)
          .Method("NewEnum", &ASPRequestedKeys::NewEnum)
          .Hidden()
          .Build();
  return info;
}

}  // namespace hx
