// The pattern matcher (lua_patterns.h). It walks the pattern as Lua's reference manual reads it: a
// sequence of single character classes, each perhaps followed by '*', '+', '-' or '?', and the
// items '(' ')' '()' '%b' '%f' '%1'-'%9' and a final '$'. A quantified class or a capture tries
// the rest of the pattern in a nested call, so the nesting is bounded (kPatternMaxDepth) and so
// is the stack; a plain class or item continues in the same call. Every nested call and every
// character a loop looks at is a step.

#include "lua_patterns.h"

#include <cstdio>
#include <cstring>

namespace hx::scripting {
namespace {

// The stack charged per level of nesting, in pieces of kChargedLevels levels: a generous bound of
// what one level of the nested calls takes.
constexpr std::size_t kBytesPerLevel = 256;
constexpr int kChargedLevels = 16;

bool IsUpper(unsigned char c) {
  return c >= 'A' && c <= 'Z';
}
bool IsLower(unsigned char c) {
  return c >= 'a' && c <= 'z';
}
bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}
bool IsAlpha(unsigned char c) {
  return IsUpper(c) || IsLower(c);
}
bool IsAlnum(unsigned char c) {
  return IsAlpha(c) || IsDigit(c);
}
bool IsControl(unsigned char c) {
  return c < 32 || c == 127;
}
bool IsGraphic(unsigned char c) {
  return c > 32 && c < 127;
}
bool IsPunctuation(unsigned char c) {
  return IsGraphic(c) && !IsAlnum(c);
}
bool IsSpace(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsHexDigit(unsigned char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
unsigned char ToLower(unsigned char c) {
  return IsUpper(c) ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

bool InPatternClass(unsigned char c, unsigned char classLetter) {
  bool in = false;
  switch (ToLower(classLetter)) {
    case 'a':
      in = IsAlpha(c);
      break;
    case 'c':
      in = IsControl(c);
      break;
    case 'd':
      in = IsDigit(c);
      break;
    case 'g':
      in = IsGraphic(c);
      break;
    case 'l':
      in = IsLower(c);
      break;
    case 'p':
      in = IsPunctuation(c);
      break;
    case 's':
      in = IsSpace(c);
      break;
    case 'u':
      in = IsUpper(c);
      break;
    case 'w':
      in = IsAlnum(c);
      break;
    case 'x':
      in = IsHexDigit(c);
      break;
    case 'z':
      in = c == '\0';
      break;  // kept by Lua 5.4 for old patterns
    default:
      return classLetter == c;
  }
  return IsUpper(classLetter) ? !in : in;
}

PatternMatcher::PatternMatcher(std::string_view subject, std::string_view pattern,
                               const PatternBudget& budget)
    : subject_(subject.data()),
      subjectEnd_(subject.data() + subject.size()),
      pattern_(pattern.data()),
      patternEnd_(pattern.data() + pattern.size()),
      budget_(budget) {}

PatternMatcher::Outcome PatternMatcher::MatchAt(std::size_t start) {
  level_ = 0;
  depth_ = 0;
  outcome_ = Outcome::Matched;
  const Place end = Match(subject_ + start, pattern_);
  if (charged_ > 0) {
    if (budget_.release) budget_.release(budget_.data, charged_);
    charged_ = 0;
    chargedDepth_ = 0;
  }
  if (Halted()) return outcome_;
  if (!end) return Outcome::NoMatch;
  end_ = static_cast<std::size_t>(end - subject_);
  return Outcome::Matched;
}

bool PatternMatcher::Step() {
  if (++steps_ < kPatternCheckSteps) return true;
  steps_ = 0;
  if (!budget_.stillRunning || budget_.stillRunning(budget_.data)) return true;
  outcome_ = Outcome::Stopped;
  return false;
}

// One level deeper, charged as the stack grows past what was charged.
bool PatternMatcher::Enter() {
  if (Halted()) return false;
  if (depth_ == kPatternMaxDepth) {
    Fail("pattern too complex");
    return false;
  }
  if (depth_ == chargedDepth_) {
    const std::size_t bytes =
        kChargedLevels * kBytesPerLevel + (chargedDepth_ == 0 ? sizeof(captures_) : 0);
    charged_ += bytes;  // given back by MatchAt, refused or not
    chargedDepth_ += kChargedLevels;
    if (budget_.charge && !budget_.charge(budget_.data, bytes)) {
      outcome_ = Outcome::Stopped;
      return false;
    }
  }
  if (!Step()) return false;
  ++depth_;
  return true;
}

PatternMatcher::Place PatternMatcher::Fail(const char* message) {
  if (!Halted()) {
    outcome_ = Outcome::Malformed;
    error_ = message;
  }
  return nullptr;
}

PatternMatcher::Place PatternMatcher::FailCaptureIndex(int index) {
  std::snprintf(errorText_, sizeof errorText_, "invalid capture index %%%d", index);
  return Fail(errorText_);
}

// The rest of the pattern from p matched at s: where the match ends, or nullptr.
PatternMatcher::Place PatternMatcher::Match(Place s, Place p) {
  if (!Enter()) return nullptr;
  const Place end = MatchItems(s, p);
  Leave();
  return end;
}

// The items from p on, one after another while no item needs to try alternatives; the first that
// does (a quantifier, a capture) matches the rest itself.
PatternMatcher::Place PatternMatcher::MatchItems(Place s, Place p) {
  while (p != patternEnd_) {
    if (Halted() || !Step()) return nullptr;
    switch (*p) {
      case '(':
        if (PatternAt(p + 1) == ')') {
          return StartCapture(s, p + 2, PatternCapture::kCapturePosition);
        }
        return StartCapture(s, p + 1, PatternCapture::kCaptureOpen);
      case ')':
        return EndCapture(s, p + 1);
      case '$':
        if (p + 1 == patternEnd_) return s == subjectEnd_ ? s : nullptr;
        break;  // elsewhere '$' is a character
      case '%': {
        const char item = PatternAt(p + 1);
        if (item == 'b') {
          s = MatchBalanced(s, p + 2);
          if (!s) return nullptr;
          p += 4;
          continue;
        }
        if (item == 'f') {
          p += 2;
          const Place next = MatchFrontier(s, p);
          if (!next) return nullptr;
          p = next;
          continue;
        }
        if (IsDigit(static_cast<unsigned char>(item))) {
          s = MatchBackReference(s, item);
          if (!s) return nullptr;
          p += 2;
          continue;
        }
        break;  // a class such as %d, or an escaped character
      }
      default:
        break;
    }
    const Place classEnd = ClassEnd(p);
    if (!classEnd) return nullptr;
    const char quantifier = PatternAt(classEnd);
    if (!MatchesSingle(s, p, classEnd)) {
      // Zero repetitions are allowed for '*', '?' and '-'.
      if (quantifier != '*' && quantifier != '?' && quantifier != '-') return nullptr;
      p = classEnd + 1;
      continue;
    }
    switch (quantifier) {
      case '?': {
        if (const Place end = Match(s + 1, classEnd + 1)) return end;
        if (Halted()) return nullptr;
        p = classEnd + 1;
        continue;
      }
      case '+':
        return MatchGreedy(s + 1, p, classEnd);
      case '*':
        return MatchGreedy(s, p, classEnd);
      case '-':
        return MatchLazy(s, p, classEnd);
      default:
        ++s;
        p = classEnd;
        continue;
    }
  }
  return s;
}

// As many of the class as there are, then fewer and fewer until the rest matches.
PatternMatcher::Place PatternMatcher::MatchGreedy(Place s, Place p, Place classEnd) {
  std::size_t count = 0;
  while (MatchesSingle(s + count, p, classEnd)) {
    ++count;
    if (!Step()) return nullptr;
  }
  for (;;) {
    if (const Place end = Match(s + count, classEnd + 1)) return end;
    if (Halted() || count == 0) return nullptr;
    --count;
  }
}

// As few of the class as let the rest match.
PatternMatcher::Place PatternMatcher::MatchLazy(Place s, Place p, Place classEnd) {
  for (;;) {
    if (const Place end = Match(s, classEnd + 1)) return end;
    if (Halted() || !MatchesSingle(s, p, classEnd)) return nullptr;
    ++s;
  }
}

// %bxy at s (p at x): from an x to the y that balances it.
PatternMatcher::Place PatternMatcher::MatchBalanced(Place s, Place p) {
  if (p + 1 >= patternEnd_) return Fail("malformed pattern (missing arguments to '%b')");
  if (s >= subjectEnd_ || *s != *p) return nullptr;
  const char open = p[0];
  const char close = p[1];
  std::size_t depth = 1;
  while (++s < subjectEnd_) {
    if (!Step()) return nullptr;
    if (*s == close) {
      if (--depth == 0) return s + 1;
    } else if (*s == open) {
      ++depth;
    }
  }
  return nullptr;
}

// %f[set] at s (p at '['): where the pattern continues when the character before s is not in
// the set and the one at s is (the subject's start and end count as '\0').
PatternMatcher::Place PatternMatcher::MatchFrontier(Place s, Place p) {
  if (PatternAt(p) != '[') return Fail("missing '[' after '%f' in pattern");
  const Place setEnd = ClassEnd(p);
  if (!setEnd) return nullptr;
  const auto previous = static_cast<unsigned char>(s == subject_ ? '\0' : s[-1]);
  const auto current = static_cast<unsigned char>(SubjectAt(s));
  if (InSet(previous, p, setEnd - 1) || !InSet(current, p, setEnd - 1)) return nullptr;
  return setEnd;
}

// %1-%9: the text of a closed capture again. A position capture's text is never found.
PatternMatcher::Place PatternMatcher::MatchBackReference(Place s, char digit) {
  const int index = digit - '1';
  if (index < 0 || index >= level_ || captures_[index].length == PatternCapture::kCaptureOpen) {
    return FailCaptureIndex(index + 1);
  }
  const PatternCapture& capture = captures_[index];
  if (capture.length < 0) return nullptr;
  const auto length = static_cast<std::size_t>(capture.length);
  if (static_cast<std::size_t>(subjectEnd_ - s) < length) return nullptr;
  if (std::memcmp(subject_ + capture.start, s, length) != 0) return nullptr;
  return s + length;
}

PatternMatcher::Place PatternMatcher::StartCapture(Place s, Place p, std::ptrdiff_t kind) {
  if (level_ >= kPatternMaxCaptures) return Fail("too many captures");
  captures_[level_].start = static_cast<std::size_t>(s - subject_);
  captures_[level_].length = kind;
  ++level_;
  const Place end = Match(s, p);
  if (!end) --level_;
  return end;
}

// ')' closes the innermost capture still open.
PatternMatcher::Place PatternMatcher::EndCapture(Place s, Place p) {
  int open = level_ - 1;
  while (open >= 0 && captures_[open].length != PatternCapture::kCaptureOpen) --open;
  if (open < 0) return Fail("invalid pattern capture");
  PatternCapture& capture = captures_[open];
  capture.length = (s - subject_) - static_cast<std::ptrdiff_t>(capture.start);
  const Place end = Match(s, p);
  if (!end) capture.length = PatternCapture::kCaptureOpen;
  return end;
}

// Just past the single character class at p: a character, '.', %x, or a set [...] (whose first
// character, after a '^', may be ']').
PatternMatcher::Place PatternMatcher::ClassEnd(Place p) {
  const char first = *p++;
  if (first == '%') {
    if (p == patternEnd_) return Fail("malformed pattern (ends with '%')");
    return p + 1;
  }
  if (first != '[') return p;
  if (PatternAt(p) == '^') ++p;
  do {
    if (p == patternEnd_) return Fail("malformed pattern (missing ']')");
    const char c = *p++;
    if (c == '%' && p < patternEnd_) ++p;  // an escaped character, ']' included
  } while (PatternAt(p) != ']');
  return p + 1;
}

bool PatternMatcher::MatchesSingle(Place s, Place p, Place classEnd) const {
  if (s >= subjectEnd_) return false;
  const auto c = static_cast<unsigned char>(*s);
  switch (*p) {
    case '.':
      return true;
    case '%':
      return InPatternClass(c, static_cast<unsigned char>(p[1]));
    case '[':
      return InSet(c, p, classEnd - 1);
    default:
      return static_cast<unsigned char>(*p) == c;
  }
}

// Whether c is in the set from '[' at `open` to ']' at `close`: characters, ranges x-y and
// classes %x, all complemented after a leading '^'.
bool PatternMatcher::InSet(unsigned char c, Place open, Place close) const {
  Place p = open + 1;
  const bool complement = *p == '^';
  if (complement) ++p;
  for (; p < close; ++p) {
    const auto here = static_cast<unsigned char>(*p);
    if (here == '%') {
      ++p;
      if (InPatternClass(c, static_cast<unsigned char>(*p))) return !complement;
    } else if (p[1] == '-' && p + 2 < close) {
      if (here <= c && c <= static_cast<unsigned char>(p[2])) return !complement;
      p += 2;
    } else if (here == c) {
      return !complement;
    }
  }
  return complement;
}

}  // namespace hx::scripting
