// Output credit: not yet kept; the pumps read as fast as the terminals write.
#include "pty/output_credit.hpp"

namespace nalvo::pty {

void acknowledge_pty_output(PtyState&, const std::string&, std::uint64_t) {}

void reset_pty_output_credit(PtyState&) {}

}  // namespace nalvo::pty
