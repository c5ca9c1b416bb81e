// A launcher for tests: it starts nothing and keeps what it was asked to start,
// answering `starts` (false: as when the program cannot be started).
#ifndef QUILLANE_TESTING_RECORDING_LAUNCHER_H_
#define QUILLANE_TESTING_RECORDING_LAUNCHER_H_

#include <string>
#include <vector>

#include "platform/launcher.h"

namespace quillane {

class RecordingLauncher : public Launcher {
 public:
  bool Start(const std::vector<std::string>& argv) override {
    started.push_back(argv);
    return starts;
  }
  std::vector<std::vector<std::string>> started;
  bool starts = true;
};

}  // namespace quillane

#endif  // QUILLANE_TESTING_RECORDING_LAUNCHER_H_
