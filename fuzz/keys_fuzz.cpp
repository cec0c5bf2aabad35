// fuzz-libs: hxtree
// Node keys as arbitrary byte strings. Input: two keys separated by the first 0xFF byte (the
// whole input is both keys when there is none). Equality must be symmetric, hold for a key and
// itself, agree with the folded units and with the hash, and the node collection must find,
// refuse and remove by the second key exactly when the keys are equal.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "hx/frame/keys.h"
#include "hx/treeview.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<char32_t> Units(std::string_view key) {
  std::vector<char32_t> units;
  for (hx::frame::FoldedKeyReader reader(key); !reader.AtEnd();) units.push_back(reader.Next());
  return units;
}

// Whether the call fails with the error.
template <class Call>
bool FailsWith(hx::ErrorCode code, Call call) {
  try {
    call();
  } catch (const hx::AutomationError& error) {
    return error.Code() == code;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\xFF');
  const std::string a(input.substr(0, split));
  const std::string b(split == std::string_view::npos ? input : input.substr(split + 1));

  using hx::frame::KeyHash;
  using hx::frame::KeysEqual;
  const bool same = KeysEqual(a, b);
  Check(KeysEqual(a, a) && KeysEqual(b, b));
  Check(KeysEqual(b, a) == same);
  Check(same == (Units(a) == Units(b)));
  if (same) Check(KeyHash(a) == KeyHash(b));
  for (const char32_t unit : Units(a)) Check(hx::frame::FoldCodePoint(unit) == unit);

  // Empty keys are generated ones in Nodes.Add; the rest goes through the collection.
  if (a.empty() || b.empty()) return 0;
  const hx::Variant missing = hx::Variant::Missing();
  hx::ASPNodes nodes;
  const auto root = nodes.Add(missing, missing, a, "root");
  if (same) {
    Check(nodes.Item(b) == root);
    Check(nodes.Add(b, hx::tvwChild, "\xFF", "child")->Parent() == root);
    Check(FailsWith(hx::ErrorCode::DuplicateKey, [&] { nodes.Add(missing, missing, b, "x"); }));
    nodes.Remove(b);
    Check(nodes.Count() == 1);
  } else {
    Check(FailsWith(hx::ErrorCode::NotFound, [&] { nodes.Item(b); }));
    Check(FailsWith(hx::ErrorCode::NotFound, [&] { nodes.Add(b, hx::tvwChild, "c", "c"); }));
    Check(nodes.Add(missing, missing, b, "second")->Index() == 2);
    Check(nodes.Item(a) == root);
  }
  return 0;
}
