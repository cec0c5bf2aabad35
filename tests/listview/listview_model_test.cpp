// The ListView object model through the C++ API: Add and its arguments, positions against
// index keys, the column headers' numbering, and the collection properties.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hx/listview.h"
#include "hx/memory_page.h"

namespace {

using hx::ErrorCode;
using hx::Variant;

// Exercises the ListView object model through plain C++ calls, without rendering anything. The
// fixture binds a control to an in-memory page and keeps the control's collections, so tests can
// add, look up and remove elements directly. An integer given to Item or Remove is a position,
// while a text is matched against the stored Index, and much of the code plays one against the
// other. Refused calls go through a helper that runs a lambda and returns the code of the
// hx::AutomationError it throws; if nothing is thrown it records a test failure, and the value it
// then returns has no meaning. Tests outside the fixture build their own controls to look at
// unbound state, binding and lifetimes.
ErrorCode FailureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const hx::AutomationError& error) {
    return error.Code();
  }
  ADD_FAILURE() << "no error";
  return ErrorCode::InvalidArgument;
}

// Collects Index in iteration order, so one comparison checks both the stored numbers and the
// order of the elements.
template <class Collection>
std::vector<std::int32_t> Indexes(const Collection& collection) {
  std::vector<std::int32_t> indexes;
  for (const auto& element : collection) indexes.push_back(element->Index());
  return indexes;
}

class ListModel : public ::testing::Test {
 protected:
  void SetUp() override {
    view.OnStartPage(context);
    // Taken after binding, because OnStartPage replaces the collections; a test that binds again
    // has to fetch both pointers afresh.
    items = view.ListItems();
    headers = view.ColumnHeaders();
  }

  std::shared_ptr<hx::MemoryContext> context = std::make_shared<hx::MemoryContext>();
  hx::ASPListView view;
  std::shared_ptr<hx::ASPListItems> items;
  std::shared_ptr<hx::ASPColumnHeaders> headers;
};

TEST_F(ListModel, AddWithoutIndexNumbersFromOne) {
  // A missing index becomes Count + 1, taken before the element goes in: 0 + 1, 1 + 1, 2 + 1.
  for (int i = 0; i < 3; ++i) items->Add();
  EXPECT_EQ(Indexes(*items), (std::vector<std::int32_t>{1, 2, 3}));
  // The text finds Index 2 and the integer finds the second place. They meet here because the
  // numbering has no gaps; equal pointers show that it is one object.
  EXPECT_EQ(items->Item("2"), items->Item(2));
}

TEST_F(ListModel, PositionsAndIndexKeysPartAfterExplicitIndexes) {
  items->Add(3);
  items->Add(1);
  items->Add(2);
  // Position 1 is the element added first, which carries Index 3, whereas the text "1" leads to
  // the element added second.
  EXPECT_EQ(items->Item(1)->Index(), 3);
  EXPECT_EQ(items->Item("1")->Index(), 1);
  EXPECT_EQ(Indexes(*items), (std::vector<std::int32_t>{3, 1, 2}));
}

TEST_F(ListModel, RemoveRenumbersNothing) {
  for (int i = 0; i < 3; ++i) items->Add();
  // Takes out the second place and leaves Indexes 1 and 3, so the element at position 2 now
  // answers to the key "3" and the key "2" finds nothing.
  items->Remove(2);
  EXPECT_EQ(items->Item(2)->Index(), 3);
  EXPECT_EQ(items->Item("3"), items->Item(2));
  EXPECT_EQ(FailureOf([&] { items->Item("2"); }), ErrorCode::NotFound);
  EXPECT_EQ(FailureOf([&] { items->Remove("9"); }), ErrorCode::NotFound);
  EXPECT_EQ(items->Count(), 2);
}

// Index keys are decimal texts, which letter case does not reach: only the exact text finds.
TEST_F(ListModel, IndexKeysFindOnlyTheirDecimalText) {
  items->Add(3);
  items->Add(-2);
  EXPECT_EQ(items->Item("3"), items->Item(1));
  EXPECT_EQ(items->Item("-2"), items->Item(2));
  // Fullwidth 3, and en dash with 3.
  for (const char* other : {"03", " 3", "3 ", "+3", "\uFF13", "\u20133"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(FailureOf([&] { items->Item(other); }), ErrorCode::NotFound);
  }
  // Remove accepts a key text as well. Index 3 stood at position 1, so the element with Index -2
  // moves up into its place.
  items->Remove("3");
  EXPECT_EQ(items->Item(1)->Index(), -2);
}

// A collection of a few entries is searched without a key index; one is made as it grows. Keys
// find their entries on both sides of that, and after removals.
TEST_F(ListModel, IndexKeysFindTheirEntriesAsTheCollectionGrows) {
  // This first item supplies the sub-item collection and also counts in items, so after pass i
  // items holds i + 1 entries and subItems holds i.
  const auto subItems = items->Add()->ListSubItems();
  for (int i = 1; i <= 40; ++i) {
    items->Add();
    subItems->Add();
    // Steps of 7 recheck old keys at every size without trying all of them: at i = 15 the keys are
    // 1, 8 and 15.
    for (int j = 1; j <= i; j += 7) {
      const std::string key = std::to_string(j);
      EXPECT_EQ(items->Item(key)->Index(), j) << i;
      EXPECT_EQ(subItems->Item(key)->Index(), j) << i;
    }
    // Key i + 1 is looked up in subItems alone, because items already holds that Index at this
    // point.
    EXPECT_EQ(FailureOf([&] { subItems->Item(std::to_string(i + 1)); }), ErrorCode::NotFound);
  }
  // Removes the 20 odd Indexes from 1 to 39 by key. The even ones must still be found although
  // their positions have shifted.
  for (int j = 1; j <= 40; j += 2) subItems->Remove(std::to_string(j));
  EXPECT_EQ(subItems->Count(), 20);
  for (int j = 1; j <= 40; ++j) {
    if (j % 2 == 1) {
      EXPECT_EQ(FailureOf([&] { subItems->Item(std::to_string(j)); }), ErrorCode::NotFound);
    } else {
      EXPECT_EQ(subItems->Item(std::to_string(j))->Index(), j);
    }
  }
  // Index 2 survived the removals, so the duplicate check must still see it in the shrunken
  // collection.
  EXPECT_EQ(FailureOf([&] { subItems->Add(2); }), ErrorCode::DuplicateKey);
}

TEST_F(ListModel, CountPlusOneCollidesAfterRemovingTheFirst) {
  for (int i = 0; i < 3; ++i) items->Add();
  // Indexes 2 and 3 remain and Count is 2, so the next default index is 2 + 1 = 3, which is taken.
  items->Remove(1);
  EXPECT_EQ(FailureOf([&] { items->Add(Variant::Missing(), "k", "refused"); }),
            ErrorCode::DuplicateKey);
  // A refused Add leaves the collection as it was: same count, same Indexes, no half-added
  // element.
  EXPECT_EQ(items->Count(), 2);
  EXPECT_EQ(Indexes(*items), (std::vector<std::int32_t>{2, 3}));
  // Zero is the same as leaving the index out.
  EXPECT_EQ(FailureOf([&] { items->Add(0); }), ErrorCode::DuplicateKey);
  // An explicit Index that is not in use gets past the collision, since the default numbering does
  // not look for a free number.
  EXPECT_EQ(items->Add(7)->Index(), 7);
}

TEST_F(ListModel, GivenIndexIsStoredUnchecked) {
  EXPECT_EQ(items->Add(5)->Index(), 5);
  // The default follows Count, not the highest Index: with one element numbered 5, the next gets 1
  // + 1 = 2.
  EXPECT_EQ(items->Add()->Index(), 2);
  EXPECT_EQ(items->Add(-2)->Index(), -2);
  EXPECT_EQ(items->Item("-2")->Index(), -2);
  EXPECT_EQ(items->Item(1)->Index(), 5);
  // Range and sign are not checked, but uniqueness is: a second 5 is refused and the count stays
  // at 3.
  EXPECT_EQ(FailureOf([&] { items->Add(5); }), ErrorCode::DuplicateKey);
  EXPECT_EQ(items->Count(), 3);
}

TEST_F(ListModel, IndexArgumentConversions) {
  struct Case {
    Variant index;
    std::int32_t expected;
  };
  const Case cases[] = {
      {Variant("4"), 4},                                       // numeric text is a number
      {Variant(6.5), 6},                                       // half to even
      {Variant(7.5), 8}, {Variant(" 9 "), 9}, {Variant(), 5},  // empty counts as 0: Count + 1
  };
  // The cases share one collection, so their order matters. When the empty Variant comes last, 4,
  // 6, 8 and 9 are in, Count is 4, and the default 5 is still free.
  for (const Case& test : cases) {
    SCOPED_TRACE(test.expected);
    EXPECT_EQ(items->Add(test.index)->Index(), test.expected);
  }
}

TEST_F(ListModel, NonNumericWholeNumbersAreRefusedBeforeAdd) {
  const auto subItems = items->Add()->ListSubItems();
  // A text that is no number, Null, and an object reference that refers to nothing: three kinds of
  // value with no whole number in them.
  const Variant bad[] = {Variant("three"), Variant::Null(), Variant(hx::ObjectRef())};
  for (const Variant& value : bad) {
    EXPECT_EQ(FailureOf([&] { items->Add(value, "k", "t"); }), ErrorCode::TypeMismatch);
    EXPECT_EQ(FailureOf([&] { subItems->Add(value); }), ErrorCode::TypeMismatch) << "sub-item";
    EXPECT_EQ(FailureOf([&] { headers->Add(value); }), ErrorCode::TypeMismatch);
    // The index is valid here, so the mismatch can come from the width alone. Index 1 can be
    // reused on each pass because the refused header was not stored.
    EXPECT_EQ(FailureOf([&] { headers->Add(1, "k", "t", value); }), ErrorCode::TypeMismatch)
        << "width";
    EXPECT_EQ(FailureOf([&] { headers->Add(1, "k", "t", 100, value); }), ErrorCode::TypeMismatch)
        << "alignment";
  }
  // The one item is the one added for its sub-items. The counts show that arguments are converted
  // before an element enters a collection.
  EXPECT_EQ(items->Count(), 1);
  EXPECT_EQ(subItems->Count(), 0);
  EXPECT_EQ(headers->Count(), 0);
  // 3e10 is a number but lies beyond the 32-bit limit of 2147483647, so the failure is Overflow
  // and not TypeMismatch.
  EXPECT_EQ(FailureOf([&] { items->Add(3e10); }), ErrorCode::Overflow);
}

TEST_F(ListModel, TextArgumentsThatDoNotConvertAreSkipped) {
  // Gives a distinct value to each text argument except Text, so a swapped pair of arguments would
  // show up below. The missing Text leaves that property empty without shifting the others.
  const auto plain = items->Add(Variant::Missing(), "key", Variant::Missing(), "i.gif", "s.gif",
                                "page.asp", "_top", "tip");
  EXPECT_EQ(plain->Key(), "key");
  EXPECT_EQ(plain->Text(), "");
  EXPECT_EQ(plain->Icon(), "i.gif");
  EXPECT_EQ(plain->SmallIcon(), "s.gif");
  EXPECT_EQ(plain->URL(), "page.asp");
  EXPECT_EQ(plain->Target(), "_top");
  EXPECT_EQ(plain->ToolTipText(), "tip");

  struct Case {
    Variant text;
    std::string expected;
  };
  const Case cases[] = {
      {Variant(12), "12"},
      {Variant(1.25), "1.25"},
      {Variant(true), "True"},
      {Variant(hx::Date::FromYmd(2024, 3, 9)), "3/9/2024"},
      {Variant::Null(), ""},                                  // does not convert: skipped
      {Variant(hx::ObjectRef()), ""},                         // no object: skipped
      {Variant(std::make_shared<hx::MemoryResponse>()), ""},  // no default member: skipped
      {Variant(plain), "plain"},  // an object stands for its default member, Text
  };
  // Set after the cases were built, when Text was still empty. The last case nevertheless yields
  // "plain", since the default member is read when Add converts the argument.
  plain->Text("plain");
  for (const Case& test : cases) {
    SCOPED_TRACE(test.expected);
    // The same value goes in as key and as text, so one pass checks the conversion of both
    // arguments.
    const auto item = items->Add(Variant::Missing(), test.text, test.text);
    EXPECT_EQ(item->Text(), test.expected);
    EXPECT_EQ(item->Key(), test.expected);
    // The arguments after a skipped one still go in.
    EXPECT_EQ(items->Add(Variant::Missing(), Variant::Null(), Variant::Null(), "icon")->Icon(),
              "icon");
  }
}

TEST_F(ListModel, EveryItemGetsItsOwnEmptySubItems) {
  const auto first = items->Add();
  const auto second = items->Add();
  ASSERT_NE(first->ListSubItems(), nullptr);
  EXPECT_NE(first->ListSubItems(), second->ListSubItems());
  const auto subItem = first->ListSubItems()->Add(Variant::Missing(), "k", "text", "r.gif", "tip");
  EXPECT_EQ(subItem->Index(), 1);
  EXPECT_EQ(subItem->Key(), "k");
  EXPECT_EQ(subItem->Text(), "text");
  EXPECT_EQ(subItem->ReportIcon(), "r.gif");
  EXPECT_EQ(subItem->ToolTipText(), "tip");
  // Sub-items number themselves as items do: Index 3 is stored at position 2, and the key "3" and
  // position 2 lead to the same element.
  EXPECT_EQ(first->ListSubItems()->Add(3)->Index(), 3);
  EXPECT_EQ(first->ListSubItems()->Item("3"), first->ListSubItems()->Item(2));
  EXPECT_EQ(second->ListSubItems()->Count(), 0);

  // ListSubItems reads what is stored, creating nothing.
  first->ListSubItems(nullptr);
  EXPECT_EQ(first->ListSubItems(), nullptr);
  // Stores the pointer itself, so from here on both items refer to one sub-item collection.
  first->ListSubItems(second->ListSubItems());
  EXPECT_EQ(first->ListSubItems(), second->ListSubItems());
}

TEST_F(ListModel, HeadersNumberTheirSubItemIndexAndPositionOnce) {
  for (int i = 0; i < 3; ++i) headers->Add();
  EXPECT_EQ(Indexes(*headers), (std::vector<std::int32_t>{1, 2, 3}));
  std::vector<std::int32_t> subItemIndexes;
  std::vector<std::int32_t> positions;
  for (const auto& header : *headers) {
    subItemIndexes.push_back(header->SubItemIndex());
    positions.push_back(header->Position());
  }
  EXPECT_EQ(subItemIndexes, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(positions, (std::vector<std::int32_t>{1, 2, 3}));

  // Removing a header changes neither value of the others, and a new one counts what is left.
  headers->Remove(1);
  EXPECT_EQ(headers->Item(1)->SubItemIndex(), 1);
  EXPECT_EQ(headers->Item(1)->Position(), 2);
  // Two headers are left with Indexes 2 and 3, so the default 2 + 1 collides, just as it does for
  // items.
  EXPECT_EQ(FailureOf([&] { headers->Add(); }), ErrorCode::DuplicateKey);
  // SubItemIndex is the count before the add and Position is that count plus 1, here 2 and 3. The
  // former third header still holds the same two values, so neither is unique after a removal. The
  // text "120" converts to a number for the width.
  const auto added = headers->Add(9, "k", "Size", "120", hx::lvwRight, "h.gif");
  EXPECT_EQ(added->SubItemIndex(), 2);
  EXPECT_EQ(added->Position(), 3);
  EXPECT_EQ(added->Index(), 9);
  EXPECT_EQ(added->Key(), "k");
  EXPECT_EQ(added->Text(), "Size");
  EXPECT_EQ(added->Width(), 120);
  EXPECT_EQ(added->Alignment(), hx::lvwRight);
  EXPECT_EQ(added->Icon(), "h.gif");
  // Alignment is stored without a range check.
  EXPECT_EQ(
      headers->Add(Variant::Missing(), Variant::Missing(), Variant::Missing(), 0, 7)->Alignment(),
      7);
}

// Items and sub-items keep their texts in their collection's store: the texts outlive the
// control and the collections, and a text read once hands out a reference that follows writes.
TEST(ListItemTexts, OutliveTheirCollectionsAndFollowWrites) {
  const Variant none = Variant::Missing();
  // Declared outside the block, so the two elements remain after the control and the test's hold
  // on its collections are gone.
  std::shared_ptr<hx::ASPListItem> item;
  std::shared_ptr<hx::ASPListSubItem> subItem;
  {
    hx::ASPListView view;
    item = view.ListItems()->Add(none, "key", "text", "icon.gif", "small.gif", "a.asp", "_top",
                                 "a tip longer than fifteen");
    subItem = item->ListSubItems()->Add(none, "sk", "cell", "r.gif", "stip");
  }
  EXPECT_EQ(item->Key(), "key");
  EXPECT_EQ(item->Icon(), "icon.gif");
  EXPECT_EQ(item->SmallIcon(), "small.gif");
  EXPECT_EQ(item->URL(), "a.asp");
  EXPECT_EQ(item->Target(), "_top");
  EXPECT_EQ(item->ToolTipText(), "a tip longer than fifteen");
  EXPECT_EQ(item->DHTML(), "");
  EXPECT_EQ(subItem->Text(), "cell");
  EXPECT_EQ(subItem->ReportIcon(), "r.gif");
  // Bound once and compared again after each write, so a setter has to assign into the same string
  // object; one that swapped in a new string would leave this reference behind.
  const std::string& text = item->Text();
  EXPECT_EQ(text, "text");
  // Forty characters after four make the stored text grow, and the address check below shows that
  // the string object itself stayed where it was.
  item->Text(std::string(40, 'x'));
  EXPECT_EQ(text, std::string(40, 'x'));
  EXPECT_EQ(&item->Text(), &text);
  item->Text("");
  EXPECT_EQ(text, "");
  subItem->ForeColor("red");
  EXPECT_EQ(subItem->ForeColor(), "red");
  // A Tag is kept only once one is set.
  EXPECT_TRUE(item->Tag().IsEmpty());
  subItem->Tag(Variant(7));
  // Replaces a number with a text, so a later Tag may change the kind of the value as well as its
  // content.
  subItem->Tag(Variant("seven"));
  EXPECT_EQ(subItem->Tag().ToText(), "seven");
  // The sub-items go with their collection to another item and outlive the first.
  const auto other = hx::ASPListView().ListItems()->Add();
  other->ListSubItems(item->ListSubItems());
  // Drops this reference to the first item; the sub-item collection lives on through the pointer
  // stored in the other one.
  item.reset();
  EXPECT_EQ(other->ListSubItems()->Item(1)->Key(), "sk");
}

// An item's first few sub-items are kept in place and later ones in a keyed collection: every
// count on both sides of that keeps the order, the elements handed out, the keys and the
// refusal of a duplicate, before and after removals.
TEST_F(ListModel, SubItemsKeepTheirOrderAndIdentityAtEveryCount) {
  for (int count = 1; count <= 7; ++count) {
    SCOPED_TRACE(count);
    const auto subItems = items->Add()->ListSubItems();
    std::vector<std::shared_ptr<hx::ASPListSubItem>> added;
    // Indexes are ten times the position, so a mix-up of the two shows at once: position 2 and key
    // "20" must give the same element.
    for (int i = 1; i <= count; ++i) added.push_back(subItems->Add(i * 10));
    // Tries the Index of the newest entry, which puts the duplicate check at the end of the
    // collection for each count.
    EXPECT_EQ(FailureOf([&] { subItems->Add(count * 10); }), ErrorCode::DuplicateKey);
    ASSERT_EQ(subItems->Count(), count);
    for (int i = 1; i <= count; ++i) {
      EXPECT_EQ(subItems->Item(i), added[i - 1]);
      EXPECT_EQ(subItems->Item(std::to_string(i * 10)), added[i - 1]);
    }
    // A position past the end fails with OutOfRange, while an unknown key text fails with
    // NotFound.
    EXPECT_EQ(FailureOf([&] { subItems->Item(count + 1); }), ErrorCode::OutOfRange);

    // Out of the middle by key, off the front by position; a removed one stays usable.
    std::vector<std::int32_t> expected;
    for (int i = 1; i <= count; ++i) expected.push_back(i * 10);
    const auto removed = subItems->Item(1);
    subItems->Remove(1);
    expected.erase(expected.begin());
    if (count >= 3) {
      subItems->Remove("20");
      // With the front entry gone, Index 20 comes first, so the expected list loses its first
      // number again: for a count of 3 it goes from 20, 30 to 30.
      expected.erase(expected.begin());
    }
    EXPECT_EQ(removed->Index(), 10);
    EXPECT_EQ(Indexes(*subItems), expected);
    EXPECT_EQ(FailureOf([&] { subItems->Item("10"); }), ErrorCode::NotFound);
    // The Index of the removed entry is free again. The new element goes to the end and does not
    // return to the old place, as the next check shows.
    EXPECT_EQ(subItems->Add(10)->Index(), 10);
    EXPECT_EQ(subItems->Item(subItems->Count())->Index(), 10);
    std::int32_t enumerated = 0;
    // Walks the collection through its enumerator as a second route to the count. For 7 sub-items,
    // two removals and one add leave 6 steps.
    const auto each = subItems->NewEnum();
    while (each->Next()) ++enumerated;
    EXPECT_EQ(enumerated, subItems->Count());
  }
}

// The fields few elements set are kept apart until their first write: each reads empty, keeps
// what is written, follows later writes through a reference read before, and outlives the
// control.
TEST(ListItemTexts, SeldomSetFieldsStartEmptyAndFollowWrites) {
  std::shared_ptr<hx::ASPListItem> item;
  std::shared_ptr<hx::ASPListSubItem> subItem;
  {
    hx::ASPListView view;
    item = view.ListItems()->Add();
    subItem = item->ListSubItems()->Add();
  }
  struct Field {
    const char* name;
    std::function<const std::string&()> get;
    std::function<void(std::string)> set;
  };
  // The getters spell out their return type because a lambda without one would return a copy, and
  // the reference and address checks below would no longer look at the stored string.
  const Field fields[] = {
      {"DHTML", [&]() -> const std::string& { return item->DHTML(); },
       [&](std::string v) { item->DHTML(std::move(v)); }},
      {"Target", [&]() -> const std::string& { return item->Target(); },
       [&](std::string v) { item->Target(std::move(v)); }},
      {"ForeColor", [&]() -> const std::string& { return item->ForeColor(); },
       [&](std::string v) { item->ForeColor(std::move(v)); }},
      {"sub ToolTipText", [&]() -> const std::string& { return subItem->ToolTipText(); },
       [&](std::string v) { subItem->ToolTipText(std::move(v)); }},
      {"sub Key", [&]() -> const std::string& { return subItem->Key(); },
       [&](std::string v) { subItem->Key(std::move(v)); }},
      {"sub ForeColor", [&]() -> const std::string& { return subItem->ForeColor(); },
       [&](std::string v) { subItem->ForeColor(std::move(v)); }},
  };
  for (const Field& field : fields) {
    SCOPED_TRACE(field.name);
    // Starts with an empty write, so a field must also read as empty after being set to nothing,
    // before the reference is taken.
    field.set("");
    EXPECT_EQ(field.get(), "");
    const std::string& read = field.get();
    field.set(field.name);
    EXPECT_EQ(read, field.name);
    field.set(std::string(40, 'x'));
    EXPECT_EQ(field.get(), std::string(40, 'x'));
    // The reference was taken before two writes of different length; an equal address means the
    // field was not moved to a new string on the way.
    EXPECT_EQ(&field.get(), &read);
  }
  // The first field is read again after the other fields were written, to show that it kept its
  // last value.
  EXPECT_EQ(item->DHTML(), std::string(40, 'x'));
  EXPECT_TRUE(subItem->Tag().IsEmpty());
  item->Tag(Variant(3));
  EXPECT_EQ(item->Tag().ToInt32(), 3);
  // Written before any read, the fields are what renders and reads see.
  const auto later = hx::ASPListView().ListItems()->Add();
  later->Target("_top");
  EXPECT_EQ(later->Target(), "_top");
  EXPECT_EQ(later->DHTML(), "");
}

TEST(ListViewControl, FreshControlHasNoCollectionsUntilOneIsRead) {
  hx::ASPListView view;
  // An unbound control has zero sizes; 350 by 200 comes with binding.
  EXPECT_EQ(view.Width(), 0);
  EXPECT_EQ(view.Height(), 0);
  EXPECT_EQ(view.View(), hx::lvwIcon);
  const auto items = view.ListItems();
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(view.ListItems(), items) << "the collection read is kept";
  EXPECT_NE(view.ColumnHeaders(), nullptr);
}

TEST(ListViewControl, BindingReplacesCollectionsAndSetsDefaults) {
  hx::ASPListView view;
  const auto before = view.ListItems();
  before->Add();
  // These values differ from what binding sets, so a property that binding left alone would show
  // up below.
  view.Width(10);
  view.LabelWrap(true);
  view.View(hx::lvwReport);
  view.Height(10);
  view.OnStartPage(std::make_shared<hx::MemoryContext>());
  // The test still holds the old collection, so its address cannot be reused and unequal pointers
  // prove a replacement.
  EXPECT_NE(view.ListItems(), before);
  EXPECT_EQ(view.ListItems()->Count(), 0);
  EXPECT_EQ(view.Width(), 350);
  EXPECT_EQ(view.Height(), 200);
  EXPECT_EQ(view.View(), hx::lvwIcon);
  EXPECT_FALSE(view.LabelWrap());

  const auto bound = view.ListItems();
  // Ending the page lets go of the collections but keeps the properties; the next read makes a
  // new, empty collection.
  view.OnEndPage();
  EXPECT_EQ(view.Width(), 350) << "properties stay";
  const auto after = view.ListItems();
  EXPECT_NE(after, bound);
  EXPECT_EQ(after->Count(), 0);
}

TEST(ListViewControl, FailedBindingSetsNeitherCollectionsNorDefaults) {
  hx::ASPListView view;
  const auto items = view.ListItems();
  auto context = std::make_shared<hx::MemoryContext>();
  // Makes binding fail with this code. The checks below require that the old collection and the
  // zero width survive, so nothing may be changed before the failure.
  context->responseFailure = ErrorCode::ObjectNotSet;
  EXPECT_EQ(FailureOf([&] { view.OnStartPage(context); }), ErrorCode::ObjectNotSet);
  EXPECT_EQ(view.ListItems(), items);
  EXPECT_EQ(view.Width(), 0);
}

TEST(ListViewControl, CollectionPropertiesStoreWhatTheyAreGiven) {
  hx::ASPListView first;
  hx::ASPListView second;
  first.ListItems()->Add(Variant::Missing(), Variant::Missing(), "shared");
  second.ListItems(first.ListItems());
  second.ColumnHeaders(first.ColumnHeaders());
  EXPECT_EQ(second.ListItems()->Item(1)->Text(), "shared");
  EXPECT_EQ(second.ColumnHeaders(), first.ColumnHeaders());

  const auto old = second.ListItems();
  // Null makes the control forget its collection, and the next read creates another. An item's
  // ListSubItems differs: after null it goes on returning null.
  second.ListItems(nullptr);
  const auto fresh = second.ListItems();
  EXPECT_NE(fresh, old);
  EXPECT_EQ(fresh->Count(), 0);
  EXPECT_EQ(first.ListItems()->Count(), 1);
}

TEST(ListViewControl, PropertiesStoreWhatTheyAreGiven) {
  hx::ASPListView view;
  view.ImagePath("images");
  EXPECT_EQ(view.ImagePath(), "images/");
  // A backslash at the end does not count as a separator, so a slash still follows it. An empty
  // path stays empty and gains no slash.
  view.ImagePath("images\\");
  EXPECT_EQ(view.ImagePath(), "images\\/");
  view.ImagePath("");
  EXPECT_EQ(view.ImagePath(), "");
  view.Width(-5);
  EXPECT_EQ(view.Width(), -5);
  // The value 7 goes through a cast and is read back unchanged, so code that reads View must cope
  // with values outside the enumeration.
  view.View(static_cast<hx::lvwASPListView>(7));
  EXPECT_EQ(view.View(), 7);
  view.BackColor(" red ");
  EXPECT_EQ(view.BackColor(), " red ");

  const auto item = view.ListItems()->Add();
  item->Tag(Variant(view.ListItems()));
  EXPECT_EQ(item->Tag().ToObject(), view.ListItems());
  item->Tag(Variant(3));
  EXPECT_EQ(item->Tag().ToInt32(), 3);
  // Still 0 because nothing was shown; item sizes are filled in by rendering.
  EXPECT_EQ(item->Height(), 0);
}

}  // namespace
