// Capabilities through capget/capset, refused calls through a seccomp filter.
#include "support/limited_child.hpp"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

namespace nalvo::testing {
namespace {

#if defined(__x86_64__)
// The filter compares this constant with seccomp_data.arch, because syscall numbers only mean
// anything for one ABI.
constexpr unsigned this_architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned this_architecture = AUDIT_ARCH_AARCH64;
#else
#error "no seccomp architecture for this machine"
#endif

// Loops over partial writes and gives up without a report on an error or a zero-byte write.
void write_whole(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t count = ::write(fd, text.data() + done, text.size() - done);
    if (count <= 0) return;
    done += static_cast<std::size_t>(count);
  }
}

}  // namespace

// The body runs only in a forked child, so capabilities it drops and filters it installs never
// reach the test process.
std::string in_child_process(const std::function<std::string()>& body) {
  int channel[2];
  // O_CLOEXEC keeps both pipe ends out of any program the child might exec.
  if (::pipe2(channel, O_CLOEXEC) != 0) return "no pipe\n";
  const pid_t child = ::fork();
  if (child < 0) return "no fork\n";
  if (child == 0) {
    ::close(channel[0]);
    write_whole(channel[1], body());
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string text;
  char buffer[4096];
  // Reads until end of file, which comes when the child exits; the parent's own write end is
  // closed first, or end of file would never arrive.
  for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(count));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The raw wait status is appended to whatever text arrived, so a crash or a non-zero exit still
  // shows in the answer.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "child ended with status " + std::to_string(status) + "\n";
  return text;
}

// Removing the three capabilities from the permitted set as well as the effective one means the
// process cannot take them back.
bool drop_file_privileges() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3]{};
  if (::syscall(SYS_capget, &header, sets) != 0) return false;
  for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    // Each capability is found by its 32-bit word and its bit within it: CAP_DAC_OVERRIDE, number
    // 1, is bit 1 << 1 in word 0.
    const unsigned bit = 1u << (capability % 32);
    sets[capability / 32].effective &= ~bit;
    sets[capability / 32].permitted &= ~bit;
    sets[capability / 32].inheritable &= ~bit;
  }
  return ::syscall(SYS_capset, &header, sets) == 0;
}

bool refuse_hard_links(int error) {
  // Calls for another architecture and all calls other than link and linkat are allowed; link
  // jumps two instructions and linkat one, both landing on the return that fails with the given
  // errno.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, this_architecture, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef __NR_link
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_link, 2, 0),
#endif
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  // PR_SET_NO_NEW_PRIVS must be set first, because the kernel refuses a seccomp filter from an
  // unprivileged process without it.
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace nalvo::testing
