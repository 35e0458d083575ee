// Runs one program and reports what it cost: measure OUTFILE PROGRAM [ARGS]
// runs PROGRAM with its standard output into OUTFILE and prints, on standard
// error, "wall_s user_s sys_s maxrss_kib exit". Being small, it keeps its own
// pages out of the child's peak memory, which Linux carries across exec.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTFILE PROGRAM [ARGS]\n", argv[0]);
    return 2;
  }
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = fork();
  if (pid == 0) {
    // A session of its own: no controlling terminal, so nothing the program
    // does can touch the terminal the benchmark was started from.
    setsid();
    int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 1) < 0) _exit(126);
    close(fd);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  if (pid < 0) return 2;
  int status = 0;
  rusage usage{};
  // Waited for again only when a signal interrupted the wait; any other
  // failure would fail again for ever.
  pid_t waited;
  do {
    waited = wait4(pid, &status, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) {
    std::perror("measure: wait4");
    return 2;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  double wall =
      static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
  auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::fprintf(stderr, "%.6f %.6f %.6f %ld %d\n", wall, seconds(usage.ru_utime),
               seconds(usage.ru_stime), usage.ru_maxrss, code);
  return 0;
}
