#pragma once

// Lua 5.4's string patterns, matched here instead of by Lua's string library: Lua's matcher runs
// in C, where the page's time limit never reaches it, and backtracks without bound. This one does
// what the reference manual's patterns say (and as Lua's own does, to the error texts), but looks
// at its budget every few thousand steps and charges the stack it grows, so a pattern that would
// run for hours ends at the page's limit. Its recursion is bounded as Lua's is ("pattern too
// complex" past the same depth), and it never raises a Lua error itself: the string functions
// (SetPatternFunctions) raise once it has returned.

#include <cstddef>
#include <cstdint>
#include <string_view>

struct lua_State;

namespace hx::scripting {

// What a match may take: `stillRunning` is asked every kPatternCheckSteps steps (false ends the
// match), `charge` for each piece of stack the matcher grows (false ends it too) and `release`
// gives back all that was charged once the match is over.
struct PatternBudget {
  void* data = nullptr;
  bool (*stillRunning)(void* data) = nullptr;
  bool (*charge)(void* data, std::size_t bytes) = nullptr;
  void (*release)(void* data, std::size_t bytes) = nullptr;
};

// Steps between two looks at the budget.
constexpr std::uint32_t kPatternCheckSteps = 4096;
// Lua's limits: captures in one pattern, and nested matching calls before "pattern too complex".
constexpr int kPatternMaxCaptures = 32;
constexpr int kPatternMaxDepth = 200;

// One capture: its start in the subject, and its length, or kCapturePosition for a position
// capture `()`, kCaptureOpen while it is not closed.
struct PatternCapture {
  static constexpr std::ptrdiff_t kCapturePosition = -2;
  static constexpr std::ptrdiff_t kCaptureOpen = -1;
  std::size_t start = 0;
  std::ptrdiff_t length = kCaptureOpen;
};

// Matches one pattern against one subject at a given place, again and again (find tries each
// start, gsub each place after the last match). Holds nothing that needs destroying, so a Lua
// error raised past it loses nothing.
class PatternMatcher {
 public:
  enum class Outcome : std::uint8_t { Matched, NoMatch, Malformed, Stopped };

  // The pattern without an anchor (find and gsub strip a leading '^'; gmatch keeps it as a
  // character). Both texts must outlive the matcher.
  PatternMatcher(std::string_view subject, std::string_view pattern, const PatternBudget& budget);

  // Matches the pattern at subject[start] (start <= the subject's size). Matched: End() and the
  // captures tell what; Malformed: Error() is Lua's message; Stopped: the budget said so.
  Outcome MatchAt(std::size_t start);

  // Where the last match ended.
  std::size_t End() const { return end_; }
  // The captures the last match made (0 when the pattern has none).
  int CaptureCount() const { return level_; }
  const PatternCapture& Capture(int index) const { return captures_[index]; }
  // Lua's text for a malformed pattern.
  const char* Error() const { return error_; }

 private:
  using Place = const char*;

  Place Match(Place s, Place p);
  Place MatchItems(Place s, Place p);
  Place MatchGreedy(Place s, Place p, Place classEnd);
  Place MatchLazy(Place s, Place p, Place classEnd);
  Place MatchBalanced(Place s, Place p);
  Place MatchFrontier(Place s, Place p);
  Place MatchBackReference(Place s, char digit);
  Place StartCapture(Place s, Place p, std::ptrdiff_t kind);
  Place EndCapture(Place s, Place p);

  Place ClassEnd(Place p);
  bool MatchesSingle(Place s, Place p, Place classEnd) const;
  bool InSet(unsigned char c, Place open, Place close) const;

  char PatternAt(Place p) const { return p < patternEnd_ ? *p : '\0'; }
  char SubjectAt(Place s) const { return s < subjectEnd_ ? *s : '\0'; }
  bool Halted() const { return outcome_ != Outcome::Matched; }
  bool Step();
  bool Enter();
  void Leave() { --depth_; }
  Place Fail(const char* message);
  Place FailCaptureIndex(int index);

  Place subject_;
  Place subjectEnd_;
  Place pattern_;
  Place patternEnd_;
  const PatternBudget& budget_;
  std::uint32_t steps_ = 0;
  int depth_ = 0;
  int chargedDepth_ = 0;
  std::size_t charged_ = 0;
  int level_ = 0;
  std::size_t end_ = 0;
  // Matched while the match runs; the other outcomes halt it.
  Outcome outcome_ = Outcome::Matched;
  const char* error_ = "";
  char errorText_[48] = {};
  PatternCapture captures_[kPatternMaxCaptures];
};

// Lua's classes in the C locale whatever the process's: %a %c %d %g %l %p %s %u %w %x (and %z, a
// NUL), an upper case letter for the complement, any other character standing for itself.
bool InPatternClass(unsigned char c, unsigned char classLetter);

// Where the string functions get their budget and how they raise a stopped match's error.
struct PatternLimits {
  PatternBudget (*budgetOf)(lua_State* L) = nullptr;
  void (*raiseStop)(lua_State* L) = nullptr;  // raises; does not return
};

// Sets find, match, gmatch and gsub of the table on top (the string library) to the functions
// matching through PatternMatcher, with Lua 5.4's arguments and results. `limits` must outlive
// the state.
// stack: table -> table
void SetPatternFunctions(lua_State* L, const PatternLimits& limits);

}  // namespace hx::scripting
