// A program for the process start tests: writes its process id to the file named by
// SV_TEST_PID_FILE, then waits for a signal.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main() {
  const char* path = std::getenv("SV_TEST_PID_FILE");
  if (path == nullptr) return 2;
  // Written under another name and renamed, so that a reader never sees half a number.
  std::string temporary = std::string(path) + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "we");
  if (file == nullptr) return 1;
  std::fprintf(file, "%d\n", static_cast<int>(getpid()));
  std::fclose(file);
  std::rename(temporary.c_str(), path);
  for (;;) pause();
}
