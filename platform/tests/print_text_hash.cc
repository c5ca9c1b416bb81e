// Prints the keyed hash of its first argument, in hexadecimal: run twice, it
// shows whether two processes hash under two keys. A second argument takes a
// random source away first: "no-getrandom" (getrandom fails with ENOSYS, as
// before Linux 3.17), "no-source" (opening files fails too); then a failure
// prints its message and exits 1.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/error.h"
#include "platform/keyed_hash.h"
#include "platform/utf.h"

namespace {

// Makes getrandom, and open and openat when `files` too, fail with ENOSYS or ENOENT.
bool TakeAway(bool files) {
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_open, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, files ? SECCOMP_RET_ERRNO | ENOENT : SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]),
                               filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) return 2;
  if (argc == 3) {
    const bool files = std::strcmp(argv[2], "no-source") == 0;
    if ((!files && std::strcmp(argv[2], "no-getrandom") != 0) || !TakeAway(files)) return 2;
  }
  int status = 0;
  try {
    std::printf("%016" PRIx64 "\n", quillane::HashText(quillane::Utf8ToUtf16(argv[1])));
  } catch (const quillane::Error& error) {
    std::printf("%s\n", error.what());
    status = 1;
  }
  // Without the handlers run at exit: a sanitizer's, which reads /proc, would fail.
  std::fflush(stdout);
  _exit(status);
}
