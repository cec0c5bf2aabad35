// Copying a Variant when the allocation for its text fails: the copy throws std::bad_alloc and
// nothing else changes; an assignment leaves the target as it was. A program of its own, because
// it replaces the global operator new (failing_new.cpp).

#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "failing_new.h"
#include "hx/memory_page.h"
#include "hx/variant.h"

namespace {

using hx::Variant;

// Texts too long to be kept inside the string object: copying one allocates.
const std::string kLongText(100, 'x');
const std::string kOtherText(80, 'y');

std::vector<Variant> Values() {
  return {Variant(),
          Variant::Missing(),
          Variant::Null(),
          Variant(7),
          Variant(2.5),
          Variant(true),
          Variant(kOtherText),
          Variant(hx::Date::FromYmd(2000, 1, 1)),
          Variant(std::make_shared<hx::MemoryContext>())};
}

bool Same(const Variant& a, const Variant& b) {
  if (a.Type() != b.Type()) return false;
  if (a.IsObject()) return a.ToObject() == b.ToObject();
  return a.IsEmpty() || a.IsMissing() || a.IsNull() || a.ToText() == b.ToText();
}

TEST(VariantCopy, FailingTextCopyThrowsAndChangesNothing) {
  const Variant text(kLongText);
  hxtest::FailNextAllocations(1);
  EXPECT_THROW(Variant copy(text), std::bad_alloc);
  EXPECT_EQ(text.ToText(), kLongText);
}

TEST(VariantCopy, FailingAssignmentLeavesTheTargetAsItWas) {
  const Variant text(kLongText);
  for (const Variant& before : Values()) {
    Variant target = before;
    hxtest::FailNextAllocations(1);
    EXPECT_THROW(target = text, std::bad_alloc);
    hxtest::FailNextAllocations(0);
    EXPECT_TRUE(Same(target, before)) << before.ToText();
    EXPECT_EQ(text.ToText(), kLongText);
    target = text;  // and it still works
    EXPECT_EQ(target.ToText(), kLongText);
  }
}

TEST(VariantCopy, CopiesAndAssignmentsOfEveryKind) {
  for (const Variant& source : Values()) {
    for (const Variant& before : Values()) {
      Variant target = before;
      target = source;
      EXPECT_TRUE(Same(target, source));
      Variant moved = std::move(target);
      EXPECT_TRUE(Same(moved, source));
    }
  }
}

}  // namespace
