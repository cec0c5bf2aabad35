// The ListView as a page script reaches it: created by programmatic identifier from the shared
// library and driven by member names only.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hx/loader.h"
#include "hx/memory_page.h"

namespace {

using hx::ErrorCode;
using hx::InvokeKind;
using hx::Variant;

// The helpers below go through here, so a test reaches the objects the way a script does, by
// member name and access kind. Name and kind are matched together: a property that has just a get
// answers a Let with UnknownMember, although its name is known.
Variant Call(const Variant& object, std::string_view name, InvokeKind kind,
             std::vector<Variant> args = {}) {
  return hx::Invoke(object, name, kind, args);
}
// Arguments select an element or index into the property, as in Item with a position. An empty
// name reads the default member: Item on a collection, Text on an item.
Variant Get(const Variant& object, std::string_view name, std::vector<Variant> args = {}) {
  return Call(object, name, InvokeKind::Get, std::move(args));
}
Variant Method(const Variant& object, std::string_view name, std::vector<Variant> args = {}) {
  return Call(object, name, InvokeKind::Method, std::move(args));
}

// Runs the call and hands back the code of the AutomationError it throws, so a test can compare
// codes. An exception of another type is not caught here and fails the test through the framework.
ErrorCode FailureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const hx::AutomationError& error) {
    return error.Code();
  }
  // ADD_FAILURE records the failure without leaving the function. The code returned after it is
  // just a filler, so a test that expects InvalidArgument still fails when the call succeeds.
  ADD_FAILURE() << "no error";
  return ErrorCode::InvalidArgument;
}

// Flattens the class description into one string per slot, in the order Describe lists them, for
// example "Text get default" or "NewEnum method hidden". A property with a get and a let yields
// two strings, which lets a test compare the whole layout with one vector.
std::vector<std::string> Slots(const Variant& object) {
  // Indexed by the numeric value of the member's kind, so the order here has to follow that
  // enumeration: get is 0, let 1, set 2 and method 3. A kind with a higher value would read past
  // the end of the array.
  static const char* const kinds[] = {"get", "let", "set", "method"};
  std::vector<std::string> slots;
  for (const auto& member : object.ToObject()->Describe().members) {
    slots.push_back(member.name + " " + kinds[static_cast<int>(member.kind)] +
                    (member.hidden ? " hidden" : "") + (member.isDefault ? " default" : ""));
  }
  return slots;
}

// The Index values of a collection's elements, visited through NewEnum.
std::vector<std::int32_t> IndexesByEnumeration(const Variant& collection) {
  std::vector<std::int32_t> indexes;
  // Reads the Index that each element carries, not its place in the walk, so the result shows both
  // the order of the elements and their own numbers.
  hx::ForEach(collection,
              [&](const Variant& element) { indexes.push_back(Get(element, "Index").ToInt32()); });
  return indexes;
}

// Loads the library and creates a bound control with both collections for each test. GoogleTest
// builds a new fixture per test, so no model, query or response carries over. Locals of a test
// body are gone before TearDown runs, while the members here are still alive.
class ListByName : public ::testing::Test {
 protected:
  void SetUp() override {
    loader.Load(HX_LIST_LIBRARY);
    // The class is registered as "HXLIST.ASPListView"; asking for it in lower case makes the whole
    // suite depend on the lookup ignoring case.
    view = Variant(loader.Create("hxlist.asplistview"));
    // Binding comes before any test body, because Show on a control without a page ends in
    // ObjectNotSet. The context already exists at this point, since its member initializer runs
    // before SetUp.
    Method(view, "OnStartPage", {Variant(context)});
    // Reading the two properties does more than fetch handles: the control creates a collection
    // when it is read, and a render without its collections fails with ObjectNotSet.
    items = Get(view, "ListItems");
    headers = Get(view, "ColumnHeaders");
  }
  // As the host does at the end of every page; it also breaks the cycles that a Tag holding
  // the control makes.
  void TearDown() override { Method(view, "OnEndPage"); }

  // Declared first and therefore destroyed last: the variants below release their objects, which
  // come from the loaded library, before the loader itself goes away.
  hx::Loader loader;
  Variant view;
  Variant items;
  Variant headers;
  // The fixture keeps its own reference, so a test can set the query before a render and still
  // read the response after OnEndPage has unbound the control.
  std::shared_ptr<hx::MemoryContext> context = std::make_shared<hx::MemoryContext>();
};

TEST_F(ListByName, IsRegisteredAsTheListViewComponent) {
  // ASSERT rather than EXPECT, because front() on an empty list is undefined. The count of one
  // also says that the collections and their elements are not registered themselves; scripts get
  // them from the control.
  ASSERT_EQ(loader.Classes().size(), 1u);
  const hx::ClassEntry& entry = loader.Classes().front();
  EXPECT_STREQ(entry.programmaticId, "HXLIST.ASPListView");
  EXPECT_STREQ(entry.typeLibrary, "HXLIST");
  EXPECT_STREQ(entry.helpString, "Halvex ListView Component");
  const hx::ClassInfo& info = view.ToObject()->Describe();
  EXPECT_EQ(info.name, "ASPListView");
  EXPECT_EQ(info.interfaceName, "_ASPListView");
  EXPECT_EQ(info.classId, entry.classId);
  EXPECT_EQ(info.interfaceId, entry.interfaceId);
}

TEST_F(ListByName, EveryClassHasItsOwnIdentifiers) {
  const Variant item = Method(items, "Add");
  // Ordered to match the names array, as the loop pairs the two by position. Elements have to be
  // added first, since a description is read from a live object.
  const Variant objects[] = {view,
                             items,
                             item,
                             Get(item, "ListSubItems"),
                             Method(Get(item, "ListSubItems"), "Add"),
                             headers,
                             Method(headers, "Add")};
  const char* const names[] = {"ASPListView",     "ASPListItems",   "ASPListItem",
                               "ASPListSubItems", "ASPListSubItem", "ASPColumnHeaders",
                               "ASPColumnHeader"};
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < std::size(objects); ++i) {
    const hx::ClassInfo& info = objects[i].ToObject()->Describe();
    EXPECT_EQ(info.name, names[i]);
    EXPECT_EQ(info.interfaceName, std::string("_") + names[i]);
    // Each identifier is compared with those collected so far and then added, so a class may not
    // share one with another class, nor use the same one for itself and its interface. Seven
    // classes give fourteen distinct values.
    for (const std::string* id : {&info.classId, &info.interfaceId}) {
      EXPECT_EQ(id->size(), 38u) << *id;
      EXPECT_EQ(std::count(ids.begin(), ids.end(), *id), 0) << *id;
      ids.push_back(*id);
    }
  }
}

// The vectors are compared in order, so a member that is moved fails just like one that is added,
// dropped or marked differently. A property takes one slot per kind of access: ImagePath has get
// and let, ListItems has get and set because it holds an object, and Tag has all three because it
// takes both values and objects.
TEST_F(ListByName, ControlMembersInSlotOrder) {
  EXPECT_EQ(Slots(view), (std::vector<std::string>{"ImagePath get",
                                                   "ImagePath let",
                                                   "Width get",
                                                   "Width let",
                                                   "Height get",
                                                   "Height let",
                                                   "View get",
                                                   "View let",
                                                   "Tag get",
                                                   "Tag let",
                                                   "Tag set",
                                                   "Picture get",
                                                   "Picture let",
                                                   "ListItems get",
                                                   "ListItems set",
                                                   "LabelWrap get",
                                                   "LabelWrap let",
                                                   "HideColumnHeaders get",
                                                   "HideColumnHeaders let",
                                                   "GridLines get",
                                                   "GridLines let",
                                                   "Class get",
                                                   "Class let",
                                                   "ColumnHeaders get",
                                                   "ColumnHeaders set",
                                                   "BackColor get",
                                                   "BackColor let",
                                                   "Show method",
                                                   "OnStartPage method hidden",
                                                   "OnEndPage method hidden",
                                                   "ViewSource method",
                                                   "Sorted get",
                                                   "Sorted let",
                                                   "SortKey get",
                                                   "SortKey let",
                                                   "SortOrder get",
                                                   "SortOrder let",
                                                   "PageSize get",
                                                   "PageSize let",
                                                   "CurrentPage get",
                                                   "CurrentPage let",
                                                   "AllowSorting get",
                                                   "AllowSorting let",
                                                   "AllowPaging get",
                                                   "AllowPaging let",
                                                   "StateName get",
                                                   "StateName let",
                                                   "QueryString let",
                                                   "StateQuery get",

                                                   "AccessibleMarkup get",
                                                   "AccessibleMarkup let",
                                                   "ReadState method",
                                                   "LinkState get",
                                                   "StateParameters get",
                                                   "PageState set",
                                                   "PageState get",
                                                   "EncodeTexts get",
                                                   "EncodeTexts let",
                                                   "Markup get",
                                                   "Markup let",
                                                   "Bind method",
                                                   "Bound get"}));
}

TEST_F(ListByName, ElementMembersInSlotOrder) {
  const Variant item = Method(items, "Add");
  EXPECT_EQ(Slots(item),
            (std::vector<std::string>{
                "DHTML get",       "DHTML let",        "Target get",       "Target let",
                "URL get",         "URL let",          "Width get",        "Width let",
                "ToolTipText get", "ToolTipText let",  "Text get default", "Text let default",
                "Tag get",         "Tag let",          "Tag set",          "SmallIcon get",
                "SmallIcon let",   "ListSubItems get", "ListSubItems set", "Key get",
                "Key let",         "Index get",        "Icon get",         "Icon let",
                "Height get",      "Ghosted get",      "Ghosted let",      "ForeColor get",
                "ForeColor let",   "Bold get",         "Bold let",         "SortValue get",
                "SortValue let",   "SortValue set"}));
  const Variant subItem = Method(Get(item, "ListSubItems"), "Add");
  EXPECT_EQ(Slots(subItem),
            (std::vector<std::string>{
                "ToolTipText get", "ToolTipText let", "Text get default", "Text let default",
                "Tag get", "Tag let", "Tag set", "ReportIcon get", "ReportIcon let", "Key get",
                "Key let", "Index get", "ForeColor get", "ForeColor let", "Bold get", "Bold let",
                "SortValue get", "SortValue let", "SortValue set"}));
  const Variant header = Method(headers, "Add");
  EXPECT_EQ(Slots(header), (std::vector<std::string>{
                               "Width get", "Width let", "Text get default", "Text let default",
                               "Tag get", "Tag let", "Tag set", "SubItemIndex get", "Position get",
                               "Key get", "Key let", "Index get", "Icon get", "Icon let",
                               "Alignment get", "Alignment let", "SortType get", "SortType let"}));
  // One expected list serves all three collections, so a member added to one of them has to be
  // added to the others or this test must be split.
  const std::vector<std::string> collection{"Add method", "Item get default", "Count get",
                                            "Remove method", "NewEnum method hidden"};
  EXPECT_EQ(Slots(items), collection);
  EXPECT_EQ(Slots(Get(item, "ListSubItems")), collection);
  EXPECT_EQ(Slots(headers), collection);
}

TEST_F(ListByName, InternalSettersAndReadOnlyPropertiesAreOutOfReach) {
  const Variant item = Method(items, "Add");
  const Variant header = Method(headers, "Add");
  // The expected code is UnknownMember, not TypeMismatch or a success: the name itself must not
  // resolve, whatever argument is passed.
  for (const char* name : {"SetIndex", "SetHeight", "AddEntry", "EmitFirst", "Emit"}) {
    EXPECT_EQ(FailureOf([&] { Method(item, name, {Variant(5)}); }), ErrorCode::UnknownMember)
        << name;
  }
  for (const char* name : {"SetSubItemIndex", "SetPosition", "SetIndex"}) {
    EXPECT_EQ(FailureOf([&] { Method(header, name, {Variant(5)}); }), ErrorCode::UnknownMember)
        << name;
  }
  // These names do resolve for reading, so the failure comes from the missing let slot.
  for (const char* name : {"Index", "Height"}) {
    EXPECT_EQ(FailureOf([&] { Call(item, name, InvokeKind::Let, {Variant(5)}); }),
              ErrorCode::UnknownMember)
        << name;
  }
  for (const char* name : {"Index", "SubItemIndex", "Position"}) {
    EXPECT_EQ(FailureOf([&] { Call(header, name, InvokeKind::Let, {Variant(5)}); }),
              ErrorCode::UnknownMember)
        << name;
  }
  // The first item added without an index gets 1, and none of the refused calls above may have
  // changed it to 5.
  EXPECT_EQ(Get(item, "Index").ToInt32(), 1);
}

TEST_F(ListByName, PositionsAgainstIndexKeys) {
  // The given Index does not sort the collection. The items stay in the order they were added, so
  // positions 1, 2, 3 hold Index 3, 1, 2.
  for (int index : {3, 1, 2}) Method(items, "Add", {Variant(index)});
  // A number is a position counted from 1, while text is matched against the Index. Number 1 gives
  // the first item, whose Index is 3; text "1" gives the item at position 2.
  EXPECT_EQ(Get(Get(items, "Item", {Variant(1)}), "Index").ToInt32(), 3);
  EXPECT_EQ(Get(Get(items, "Item", {Variant("1")}), "Index").ToInt32(), 1);
  // Item is the default member, so the collection followed by an argument reads it.
  EXPECT_EQ(Get(Get(items, "", {Variant(3)}), "Index").ToInt32(), 2);
  EXPECT_EQ(IndexesByEnumeration(items), (std::vector<std::int32_t>{3, 1, 2}));

  // Removes by position, so the item with Index 1 goes, not the one with Index 2. The last item
  // moves up to position 2 and keeps its Index, as nothing is renumbered.
  Method(items, "Remove", {Variant(2)});
  EXPECT_EQ(Get(items, "Count").ToInt32(), 2);
  EXPECT_EQ(Get(Get(items, "Item", {Variant(2)}), "Index").ToInt32(), 2);
  // The two ways of asking also fail differently: text without a match is NotFound, a position
  // beyond Count is OutOfRange.
  EXPECT_EQ(FailureOf([&] { Get(items, "Item", {Variant("1")}); }), ErrorCode::NotFound);
  EXPECT_EQ(FailureOf([&] { Get(items, "Item", {Variant(3)}); }), ErrorCode::OutOfRange);
  EXPECT_EQ(IndexesByEnumeration(items), (std::vector<std::int32_t>{3, 2}));
}

TEST_F(ListByName, AddWithArgumentsLeftOut) {
  Method(items, "Add");
  Method(items, "Add");
  Method(items, "Add");
  // The items got Index 1, 2 and 3. Removing the first leaves 2 and 3 with a Count of 2, so
  // numbering the next one Count + 1 gives 3, which is taken. The failed Add must leave the Count
  // at 2.
  Method(items, "Remove", {Variant(1)});
  EXPECT_EQ(FailureOf([&] { Method(items, "Add"); }), ErrorCode::DuplicateKey);
  EXPECT_EQ(Get(items, "Count").ToInt32(), 2);

  // Missing leaves the key out, which then reads as empty text, and the number 12 is stored as the
  // text "12".
  const Variant item = Method(items, "Add", {Variant(5), Variant::Missing(), Variant(12)});
  EXPECT_EQ(Get(item, "Index").ToInt32(), 5);
  EXPECT_EQ(Get(item, "").ToText(), "12") << "Text is the default member";
  EXPECT_EQ(Get(item, "Key").ToText(), "");
  EXPECT_EQ(FailureOf([&] { Method(items, "Add", {Variant("x")}); }), ErrorCode::TypeMismatch);
  // Two items remained and one was added, so 3 shows that the Add with index "x" inserted nothing.
  EXPECT_EQ(Get(items, "Count").ToInt32(), 3);

  const Variant header =
      Method(headers, "Add", {Variant::Missing(), Variant("k"), Variant("Name"), Variant(120)});
  EXPECT_EQ(Get(header, "Width").ToInt32(), 120);
  EXPECT_EQ(Get(header, "Alignment").ToInt32(), 0);
  // Position counts from 1 and SubItemIndex from 0, so the first header has 1 and 0.
  EXPECT_EQ(Get(header, "Position").ToInt32(), 1);
  EXPECT_EQ(Get(header, "SubItemIndex").ToInt32(), 0);
  EXPECT_EQ(FailureOf([&] {
              Method(headers, "Add", {Variant(2), Variant(), Variant(), Variant("wide")});
            }),
            ErrorCode::TypeMismatch);
  // The width is valid this time, so the mismatch comes from the alignment. Arguments given as an
  // empty Variant pass without complaint, just as Missing does.
  EXPECT_EQ(
      FailureOf([&] {
        Method(headers, "Add", {Variant(2), Variant(), Variant(), Variant(10), Variant("centre")});
      }),
      ErrorCode::TypeMismatch);
  // Both failing calls had a usable index of 2, so a header added before its arguments were
  // converted would show up here.
  EXPECT_EQ(Get(headers, "Count").ToInt32(), 1);

  const Variant subItems = Get(item, "ListSubItems");
  const Variant subItem = Method(subItems, "Add", {Variant(), Variant(), Variant(true)});
  EXPECT_EQ(Get(subItem, "Text").ToText(), "True");
  EXPECT_EQ(Get(subItem, "Index").ToInt32(), 1);
}

TEST_F(ListByName, CollectionPropertiesByObjectAssignment) {
  Method(items, "Add");
  // An empty object reference drops the control's collection, and the next read creates a new,
  // empty one. The old collection lives on through the fixture's variant and is put back below
  // with its one item.
  Call(view, "ListItems", InvokeKind::Set, {Variant(hx::ObjectRef())});
  const Variant fresh = Get(view, "ListItems");
  EXPECT_EQ(Get(fresh, "Count").ToInt32(), 0);
  EXPECT_NE(fresh.ToObject(), items.ToObject());
  EXPECT_EQ(Get(view, "ListItems").ToObject(), fresh.ToObject()) << "kept once created";

  Call(view, "ListItems", InvokeKind::Set, {items});
  EXPECT_EQ(Get(Get(view, "ListItems"), "Count").ToInt32(), 1);
  // Only a collection of the right class is taken.
  EXPECT_EQ(FailureOf([&] { Call(view, "ListItems", InvokeKind::Set, {headers}); }),
            ErrorCode::TypeMismatch);
  EXPECT_EQ(FailureOf([&] { Call(view, "ColumnHeaders", InvokeKind::Set, {Variant("x")}); }),
            ErrorCode::TypeMismatch);

  const Variant item = Get(items, "Item", {Variant(1)});
  Call(item, "ListSubItems", InvokeKind::Set, {Variant(hx::ObjectRef())});
  // Unlike the control's collections, an item's sub-items are not created again on reading: once
  // set to none, they stay none.
  EXPECT_EQ(Get(item, "ListSubItems").ToObject(), nullptr);
}

TEST_F(ListByName, TagTakesValuesAndObjects) {
  Call(view, "Tag", InvokeKind::Let, {Variant("note")});
  EXPECT_EQ(Get(view, "Tag").ToText(), "note");
  Call(view, "Tag", InvokeKind::Set, {items});
  EXPECT_EQ(Get(view, "Tag").ToObject(), items.ToObject());
  // Let stores a plain value and Set an object, so a number passed through Set is refused.
  EXPECT_EQ(FailureOf([&] { Call(view, "Tag", InvokeKind::Set, {Variant(1)}); }),
            ErrorCode::TypeMismatch);
  const Variant header = Method(headers, "Add");
  // This closes a cycle: the control holds the headers, the header holds the Tag, and the Tag
  // holds the control. Reference counts alone would not free it, so the OnEndPage in TearDown
  // matters here.
  Call(header, "Tag", InvokeKind::Set, {view});
  EXPECT_EQ(Get(header, "Tag").ToObject(), view.ToObject());
}

TEST_F(ListByName, PropertiesByName) {
  Call(view, "ImagePath", InvokeKind::Let, {Variant("img")});
  // A path without a closing slash is completed when it is set, so "img" reads back as "img/".
  EXPECT_EQ(Get(view, "ImagePath").ToText(), "img/");
  Call(view, "Class", InvokeKind::Let, {Variant("lv")});
  // Written as "Class" and read as "class": member names ignore case too.
  EXPECT_EQ(Get(view, "class").ToText(), "lv");
  // Text that holds a number is converted. Text that does not is refused before anything is
  // stored, so Width below keeps the 350 it started with.
  Call(view, "View", InvokeKind::Let, {Variant("3")});
  EXPECT_EQ(Get(view, "View").ToInt32(), 3);
  EXPECT_EQ(FailureOf([&] { Call(view, "Width", InvokeKind::Let, {Variant("wide")}); }),
            ErrorCode::TypeMismatch);
  EXPECT_EQ(Get(view, "Width").ToInt32(), 350);
}

TEST_F(ListByName, SortingAndPagingByName) {
  Call(headers, "Add", InvokeKind::Method, {Variant(), Variant(), Variant("Name")});
  for (const char* text : {"b", "a", "c"})
    Method(items, "Add", {Variant(), Variant(), Variant(text)});
  Call(view, "View", InvokeKind::Let, {Variant(3)});
  Call(view, "AllowSorting", InvokeKind::Let, {Variant(true)});
  Call(view, "AllowPaging", InvokeKind::Let, {Variant(true)});
  Call(view, "PageSize", InvokeKind::Let, {Variant("2")});
  Call(view, "StateName", InvokeKind::Let, {Variant("F")});
  Call(view, "QueryString", InvokeKind::Let, {Variant("x=1")});
  // The parameter names are the StateName "F" followed by Sort, Order and Page, and they must be
  // in place before the render that uses them. Column 0 descending orders the items c, b, a; with
  // two to a page, page 2 holds just a.
  context->SetQuery("FSort=0&FOrder=D&FPage=2");
  const std::string markup = Method(view, "ViewSource").ToText();
  EXPECT_TRUE(Get(view, "Sorted").ToBool());
  EXPECT_EQ(Get(view, "SortKey").ToInt32(), 0);
  EXPECT_EQ(Get(view, "SortOrder").ToInt32(), 1);
  EXPECT_EQ(Get(view, "CurrentPage").ToInt32(), 2);
  // Carries the control's own parameters with a leading ampersand and leaves out the page's x=1,
  // while the link to page 1 checked below includes it.
  EXPECT_EQ(Get(view, "StateQuery").ToText(), "&FSort=0&FOrder=D&FPage=2");
  EXPECT_NE(markup.find("&nbsp;a</TD>"), std::string::npos) << "page 2 of c, b, a";
  EXPECT_NE(markup.find("?FPage=1&FSort=0&FOrder=D&x=1"), std::string::npos);
  // QueryString is written only, StateQuery read only.
  EXPECT_EQ(FailureOf([&] { Get(view, "QueryString"); }), ErrorCode::UnknownMember);
  EXPECT_EQ(FailureOf([&] { Call(view, "StateQuery", InvokeKind::Let, {Variant("")}); }),
            ErrorCode::UnknownMember);
  EXPECT_EQ(FailureOf([&] { Call(view, "SortKey", InvokeKind::Let, {Variant("key")}); }),
            ErrorCode::TypeMismatch);
}

// A page may give Markup any whole number: it is stored as given, and anything but hxModern
// writes the classic markup.
TEST_F(ListByName, MarkupTakesAnyWholeNumber) {
  Method(items, "Add", {Variant(), Variant(), Variant("One")});
  // Taken before Markup is assigned, so the reference is what the control writes by default.
  const std::string classic = Method(view, "ViewSource").ToText();
  // 65535 and -1 share their low 16 bits and 0x7fffffff is the largest 32-bit value, so storage in
  // a narrower type would not read back the same.
  for (const std::int32_t value : {65535, -1, 2, 0x7fffffff}) {
    Call(view, "Markup", InvokeKind::Let, {Variant(value)});
    EXPECT_EQ(Get(view, "Markup").ToInt32(), value);
    EXPECT_EQ(Method(view, "ViewSource").ToText(), classic) << value;
  }
}

TEST_F(ListByName, RendersIntoTheResponseAndAsText) {
  Method(items, "Add", {Variant(), Variant(), Variant("One")});
  Call(view, "View", InvokeKind::Let, {Variant(2)});
  const std::string source = Method(view, "ViewSource").ToText();
  // ViewSource captures its markup and must not write to the page; the body compared below then
  // comes from Show alone.
  EXPECT_TRUE(context->response->writes.empty());
  Method(view, "Show");
  EXPECT_EQ(context->response->Body(), source);
  EXPECT_NE(source.find("&nbsp;One</TD>"), std::string::npos) << source;
  // Ending the page unbinds the control, so Show fails and adds nothing to the body. TearDown
  // calls OnEndPage once more, so a second call has to be harmless.
  Method(view, "OnEndPage");
  EXPECT_EQ(FailureOf([&] { Method(view, "Show"); }), ErrorCode::ObjectNotSet);
  EXPECT_EQ(context->response->Body(), source);
}

}  // namespace
