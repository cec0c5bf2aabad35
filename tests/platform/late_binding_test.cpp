// Drives the test control only by name, as a page script would, through the loader.

#include <gtest/gtest.h>

#include "hx/loader.h"
#include "hx/memory_page.h"

namespace {

using hx::InvokeKind;
using hx::Variant;

// Loads the test control's library, creates the control by its registered name and reaches its
// members only through hx::Invoke with a name, a kind of call and a list of Variants. Results are
// read back through Variant's conversions, and failures arrive as AutomationError with a number
// and a description. Each test gets its own loader and control, so no caption, tag or page context
// carries over. The last test uses a bare loader to check names that cannot be found.
class LateBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loading comes first, because Create looks only among the classes that loaded libraries
    // register.
    loader.Load(HX_TEST_CONTROL_LIBRARY);
    control = loader.Create("hxtest.TESTCONTROL");
  }

  // The arguments are taken by value, so the list lives until Invoke returns. Property reads pass
  // no list at all.
  Variant Call(std::string_view name, InvokeKind kind, std::vector<Variant> args = {}) {
    return hx::Invoke(*control, name, kind, args);
  }

  // Declared before control and so destroyed after it: the object is released while the loader
  // that supplied its code still exists.
  hx::Loader loader;
  hx::ObjectRef control;
};

TEST_F(LateBinding, LoaderListsTheRegisteredClass) {
  // Stops the test here on a wrong count, since front() on an empty list is undefined.
  ASSERT_EQ(loader.Classes().size(), 1u);
  const hx::ClassEntry& entry = loader.Classes().front();
  EXPECT_STREQ(entry.typeLibrary, "HXTEST");
  EXPECT_EQ(control->Describe().name, "TestControl");
  EXPECT_EQ(control->Describe().interfaceName, "_TestControl");
  EXPECT_EQ(control->Describe().classId, entry.classId);
}

TEST_F(LateBinding, PropertiesIgnoreLetterCase) {
  Call("caption", InvokeKind::Let, {Variant("Hi")});
  EXPECT_EQ(Call("CAPTION", InvokeKind::Get).ToText(), "Hi");
  Call("wIdTh", InvokeKind::Let, {Variant("42")});  // numeric text converts
  EXPECT_EQ(Call("Width", InvokeKind::Get).ToInt32(), 42);
  // The default member stands for the object itself.
  EXPECT_EQ(Variant(control).ToText(), "Hi");
}

// An object converts as its default member's value does, whatever the target type.
TEST_F(LateBinding, ObjectsConvertThroughTheirDefaultMember) {
  // The Variant holds the object and not its text, so every conversion below sees the caption set
  // just before it.
  const Variant object(control);
  const struct {
    const char* caption;
    // Blanks around the word are ignored, and a number counts as true when it is not zero, even
    // 2.5.
    bool flag;
  } cases[] = {{"True", true}, {" false ", false}, {"-1", true}, {"2.5", true}, {"0", false}};
  for (const auto& c : cases) {
    Call("Caption", InvokeKind::Let, {Variant(c.caption)});
    EXPECT_EQ(object.ToBool(), c.flag) << c.caption;
  }
  // The loop's last case left the caption at "0".
  EXPECT_EQ(object.ToInt32(), 0);
  Call("Caption", InvokeKind::Let, {Variant("2.5")});
  // 2.5 becomes 2 as an integer, not 3.
  EXPECT_EQ(object.ToInt32(), 2);
  EXPECT_EQ(object.ToDouble(), 2.5);
  Call("Caption", InvokeKind::Let, {Variant("maybe")});
  EXPECT_THROW((void)object.ToBool(), hx::AutomationError);
}

TEST_F(LateBinding, OptionalArgumentsMayBeLeftOut) {
  EXPECT_EQ(Call("greet", InvokeKind::Method, {Variant("Ann")}).ToText(), "Hello, Ann!");
  EXPECT_EQ(Call("Greet", InvokeKind::Method, {Variant("Ann"), Variant("?")}).ToText(),
            "Hello, Ann?");
  // Missing() fills the argument's place but counts as left out, so the default "!" is used.
  EXPECT_EQ(Call("Greet", InvokeKind::Method, {Variant("Ann"), Variant::Missing()}).ToText(),
            "Hello, Ann!");
}

TEST_F(LateBinding, CallErrorsReachTheCallerWithTheirNumbers) {
  const struct {
    const char* name;
    InvokeKind kind;
    std::vector<Variant> args;
    // Greet needs one argument and takes at most two, so none gives 449 and three give 450. Text
    // that is no number gives 13 when assigned to Width.
    std::int32_t number;
  } cases[] = {
      {"Nonsense", InvokeKind::Get, {}, 438},
      {"Fail", InvokeKind::Method, {}, 6},
      {"Greet", InvokeKind::Method, {}, 449},
      {"Greet", InvokeKind::Method, {Variant("a"), Variant("b"), Variant("c")}, 450},
      {"Width", InvokeKind::Let, {Variant("wide")}, 13},
      {"Show", InvokeKind::Method, {}, 91},  // no page context yet
  };
  for (const auto& c : cases) {
    try {
      Call(c.name, c.kind, c.args);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const hx::AutomationError& e) {
      EXPECT_EQ(e.Number(), c.number) << c.name;
    }
  }
  try {
    Call("Nonsense", InvokeKind::Get);
  } catch (const hx::AutomationError& e) {
    EXPECT_NE(std::string(e.what()).find("Nonsense"), std::string::npos);
  }
}

TEST_F(LateBinding, TagHoldsValuesAndObjects) {
  Call("Tag", InvokeKind::Let, {Variant(2.5)});
  EXPECT_EQ(Call("Tag", InvokeKind::Get).ToText(), "2.5");
  // Set stores the object itself, so Tag returns the same reference and not the caption's text.
  // The control now holds a reference to itself.
  Call("Tag", InvokeKind::Set, {Variant(control)});
  EXPECT_EQ(Call("Tag", InvokeKind::Get).ToObject(), control);
  Call("Tag", InvokeKind::Let, {Variant()});  // drop the cycle
}

TEST_F(LateBinding, HiddenMembersAreCallable) {
  auto context = std::make_shared<hx::MemoryContext>();
  context->request->url = "/app/page.asp";
  Call("OnStartPage", InvokeKind::Method, {Variant(context)});
  EXPECT_EQ(Call("Width", InvokeKind::Get).ToInt32(), 100);
  Call("Show", InvokeKind::Method);
  // The page name is the last segment of the URL, the caption is still empty, and the width is the
  // 100 that OnStartPage set.
  EXPECT_EQ(context->response->writes, (std::vector<std::string>{"page.asp", "[]", "<100>"}));
  Call("OnEndPage", InvokeKind::Method);
  // OnEndPage lets go of the page context, so a later Show fails as it does before OnStartPage.
  EXPECT_THROW(Call("Show", InvokeKind::Method), hx::AutomationError);
  const auto* onStart = control->Describe().Find("onstartpage", InvokeKind::Method);
  ASSERT_NE(onStart, nullptr);
  // The flag only marks the member as hidden: looking it up and calling it by name both still
  // work.
  EXPECT_TRUE(onStart->hidden);
}

// A name from a script may hold a NUL: the description keeps what follows it.
TEST_F(LateBinding, DescriptionsKeepTheWholeName) {
  using namespace std::string_literals;
  try {
    // The s suffix builds the string with its full length, where a plain literal would end at the
    // NUL.
    loader.Create("HXTEST.TestControl\0x"s);
    ADD_FAILURE() << "created";
  } catch (const hx::AutomationError& e) {
    // Description() is compared because what() returns a C string, which would seem to end at the
    // NUL.
    EXPECT_EQ(e.Description(),
              "Cannot create object: no loaded library registers 'HXTEST.TestControl\0x'"s);
  }
  try {
    Call("Wi\0dth"s, InvokeKind::Get);
    ADD_FAILURE() << "read";
  } catch (const hx::AutomationError& e) {
    EXPECT_EQ(e.Description(),
              "Object doesn't support this property or method: TestControl.Wi\0dth"s);
  }
}

TEST(Loader, NamesWhatItCannotFind) {
  hx::Loader loader;
  try {
    loader.Create("HXLIST.Nothing");
    FAIL();
  } catch (const hx::AutomationError& e) {
    EXPECT_EQ(e.Code(), hx::ErrorCode::CannotCreateObject);
    // The message must carry the name asked for, so that a script's author can see which one was
    // wrong.
    EXPECT_NE(std::string(e.what()).find("HXLIST.Nothing"), std::string::npos);
  }
  try {
    loader.Load("/nonexistent/libnothing.so");
    FAIL();
  } catch (const hx::AutomationError& e) {
    EXPECT_EQ(e.Code(), hx::ErrorCode::CannotLoadLibrary);
    EXPECT_NE(std::string(e.what()).find("libnothing.so"), std::string::npos);
  }
}

}  // namespace
