// A forked child that runs part of a test under limits the test process itself must not keep:
// no power over file permissions (as root too), or no hard links.
#pragma once

#include <functional>
#include <string>

namespace nalvo::testing {

// Runs `body` in a child process and answers the text it returned, or a line saying how the
// child ended when it did not get that far.
std::string in_child_process(const std::function<std::string()>& body);

// Takes from this process the power to read, write or link files whatever their permissions
// (root's CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and CAP_FOWNER); false when that fails.
bool drop_file_privileges();

// Makes every hard link this process tries fail with `error`, as a file system without hard
// links or the kernel's protected links would; false when that cannot be set up.
bool refuse_hard_links(int error);

}  // namespace nalvo::testing
