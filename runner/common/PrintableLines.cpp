/*
 * Collects what is written to the stream in held_ and sends it to the target one escaped line at a
 * time. The buffer sets up no put area, so characters arrive through overflow or xsputn. Both
 * append to held_ and call PassLines once a newline is there, which leaves only an unfinished line
 * behind.
 */
#include "runner/common/PrintableLines.h"

#include "runner/common/InputError.h"

namespace orvane::runner {

PrintableLines::PrintableLines(std::ostream& target) : std::ostream(nullptr), lines_(target) {
  // The base is built before lines_ exists, so it starts with a null buffer; setting the buffer
  // here also clears the badbit that null left.
  rdbuf(&lines_);
}

PrintableLines::~PrintableLines() { lines_.PassAll(); }

void PrintableLines::Lines::PassLines() {
  size_t from = 0;
  for (size_t end = held_.find('\n'); end != std::string::npos; end = held_.find('\n', from)) {
    target_ << Printable(held_.substr(from, end - from)) << '\n';
    from = end + 1;
  }
  held_.erase(0, from);
}

void PrintableLines::Lines::PassAll() {
  PassLines();
  if (!held_.empty()) target_ << Printable(held_);
  held_.clear();
  target_.flush();
}

PrintableLines::Lines::int_type PrintableLines::Lines::overflow(int_type c) {
  // An eof argument carries no character to store; not_eof returns a value that means success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  held_ += traits_type::to_char_type(c);
  if (c == '\n') PassLines();
  return c;
}

std::streamsize PrintableLines::Lines::xsputn(const char* text, std::streamsize count) {
  held_.append(text, static_cast<size_t>(count));
  // Searches only the part just added, since held_ has no newline left from earlier calls; a long
  // line written in pieces is not scanned again each time.
  if (held_.find('\n', held_.size() - static_cast<size_t>(count)) != std::string::npos) {
    PassLines();
  }
  return count;
}

int PrintableLines::Lines::sync() {
  // The unfinished line stays held: escaping it now could cut a multibyte character in two and
  // show its halves as invalid bytes.
  PassLines();
  target_.flush();
  return target_ ? 0 : -1;
}

}  // namespace orvane::runner
