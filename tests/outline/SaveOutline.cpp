// Saves an outline for the tests that watch a save from outside the test
// program (with a library preloaded into this one):
//
//   save_outline [--ordinary-user] SOURCE TARGET
//
// reads the outline from the file SOURCE, gives up root if asked, saves the
// outline to TARGET and prints "saved" or the save's error message.
#include <cstdio>
#include <cstring>
#include <string>

#include "OrdinaryUser.h"
#include "outline/OutlineFile.h"

int main(int argc, char** argv) {
  const bool ordinaryUser = argc == 4 && std::strcmp(argv[1], "--ordinary-user") == 0;
  if (argc != (ordinaryUser ? 4 : 3)) {
    std::fputs("usage: save_outline [--ordinary-user] SOURCE TARGET\n", stderr);
    return 2;
  }
  const std::string source = argv[argc - 2], target = argv[argc - 1];
  TTreeNodes outline;
  std::string message = "saved";
  try {
    LoadFromFile(outline, source);
    if (ordinaryUser) {
      if (!BecomeOrdinaryUser()) {
        std::fputs("(cannot drop root)", stdout);
        return 1;
      }
    }
    SaveToFile(outline, target);
  } catch (const EOutlineError& e) {
    message = e.what();
  }
  std::fputs(message.c_str(), stdout);
  return 0;
}
