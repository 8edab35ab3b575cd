// paired_runs RUNS A B: runs the programs A and B (paths, no arguments) in
// the current directory in turns, A B A B ..., RUNS times each after one
// warm-up pair, and prints the median wall time of each, the median of the
// ratios A/B taken pair by pair, and the peak resident set size of each.
// On a shared machine whose speed drifts, the ratio of a pair is the figure
// to trust: both runs of a pair meet the same load.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

struct Run {
  double milliseconds = 0;
  long peakKiB = 0;
};

// One run of `program` with its output streams as they are; exits on a
// failure of the program or of the system.
Run runOnce(const char* program) {
  timespec start{};
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("paired_runs: fork");
    std::exit(1);
  }
  if (child == 0) {
    execl(program, program, static_cast<char*>(nullptr));
    std::perror("paired_runs: exec");
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("paired_runs: wait4");
    std::exit(1);
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "paired_runs: %s ended with status %d\n", program, status);
    std::exit(1);
  }
  Run run;
  run.milliseconds = static_cast<double>(end.tv_sec - start.tv_sec) * 1e3 +
                     static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e6;
  run.peakKiB = usage.ru_maxrss;
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc == 4 ? std::atoi(argv[1]) : 0;
  if (runs <= 0) {
    std::fprintf(stderr, "usage: paired_runs RUNS A B\n");
    return 2;
  }
  const char* a = argv[2];
  const char* b = argv[3];
  runOnce(a);
  runOnce(b);
  std::vector<double> timesA;
  std::vector<double> timesB;
  std::vector<double> ratios;
  long peakA = 0;
  long peakB = 0;
  for (int i = 0; i < runs; ++i) {
    const Run runA = runOnce(a);
    const Run runB = runOnce(b);
    timesA.push_back(runA.milliseconds);
    timesB.push_back(runB.milliseconds);
    ratios.push_back(runA.milliseconds / runB.milliseconds);
    peakA = std::max(peakA, runA.peakKiB);
    peakB = std::max(peakB, runB.peakKiB);
  }
  std::printf("%.2f %.2f %.3f %ld %ld\n", median(timesA), median(timesB), median(ratios), peakA, peakB);
  return 0;
}
