// What the terminal says an error means, as the native program words it after the
// report, for the browser tests to hold the page's words against:
//   intro-error-words NUMBER... POSITION DIRECTORY
// prints, one line for each NUMBER, the meaning of that error raised at code position
// POSITION for a run whose files are in DIRECTORY.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "steps/error_explanation.h"

int main(int argc, char** argv) {
  using namespace intro;
  if (argc < 4) {
    std::cerr << "usage: intro-error-words NUMBER... POSITION DIRECTORY\n";
    return 2;
  }
  ErrorContext context;
  context.directory = argv[argc - 1];
  const auto position = static_cast<CodePosition>(std::strtoul(argv[argc - 2], nullptr, 10));
  for (int i = 1; i < argc - 2; ++i) {
    const auto number = static_cast<ErrorNumber>(std::strtol(argv[i], nullptr, 10));
    std::cout << explainError(RunError{number, position}, context) << '\n';
  }
  return 0;
}
