// An output stream that shows every line it is given through Printable.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

namespace orvane::runner {

// Passes each line written to it on to target through Printable, so that
// whatever a report prints, a name in it shows no control character, no
// direction override and no invalid byte raw. A line is held until its
// newline; flushing passes on the complete lines only, destruction the rest
// too. target must outlive it. Costs one copy of each line.
class PrintableLines : public std::ostream {
 public:
  explicit PrintableLines(std::ostream& target);
  ~PrintableLines() override;

 private:
  class Lines : public std::streambuf {
   public:
    explicit Lines(std::ostream& target) : target_(target) {}
    // Passes on what is held, the unfinished line too.
    void PassAll();

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

   private:
    void PassLines();
    std::ostream& target_;
    std::string held_;
  };
  Lines lines_;
};

}  // namespace orvane::runner
