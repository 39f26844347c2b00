// Linked into every test program that has the application object: a test that makes the
// program halt without asking for it fails, instead of ending the test program with exit
// code 0 (which would pass for a success). Tests that expect a halt install their own
// handler.
#include <gtest/gtest.h>

#include "core/UApplication.h"
#include "core/UReporterHooks.h"

namespace {

class THaltGuard : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    Application.SetHaltHandler([](int32_t Code) {
      ADD_FAILURE() << "The program was halted (exit code " << Code << ") by a test that did not expect it";
    });
  }
};

const bool Registered = [] {
  // The reporter wired as the program's start-up wires it.
  InstallReporterHooks();
  ::testing::UnitTest::GetInstance()->listeners().Append(new THaltGuard);
  return true;
}();

}  // namespace
