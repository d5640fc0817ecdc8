/* Runs a command so that no 32-bit x86 program runs natively below it: a
 * system call made through the 32-bit interface ends the process that makes
 * it (SIGSYS). Programs under qemu-i386-static make the emulator's 64-bit
 * calls and run on. tools/test-i386.sh runs the 32-bit tests so, that a test
 * which starts a 32-bit program itself fails here as it would on a machine
 * without 32-bit support, instead of passing only where the kernel has it.
 *
 *   cc -o no-native-i386 tools/no-native-i386.c
 *   no-native-i386 COMMAND [ARG...]
 */
#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s COMMAND [ARG...]\n", argv[0]);
    return 2;
  }
  struct sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_I386, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog filter = {sizeof code / sizeof code[0], code};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) != 0) {
    fprintf(stderr, "no-native-i386: cannot install the filter: %s\n", strerror(errno));
    return 125;
  }
  execvp(argv[1], argv + 1);
  fprintf(stderr, "no-native-i386: %s: %s\n", argv[1], strerror(errno));
  return 127;
}
