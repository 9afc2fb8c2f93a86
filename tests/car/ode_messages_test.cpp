// What ODE prints on its own, and what the program keeps quiet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "car/startup.h"
#include "tests/support/ode_environment.h"

namespace {

// What ODE writes to standard error while it reports one non-fatal message.
std::string StderrOfMessage() {
  const std::string Path = ::testing::TempDir() + "ode_message_" + std::to_string(getpid());
  std::fflush(stderr);
  const int Saved = dup(2);
  FILE* File = std::fopen(Path.c_str(), "w");
  dup2(fileno(File), 2);
  dMessage(3, "LCP internal error, s <= 0 (s=%.4e)", 0.0);
  std::fflush(stderr);
  dup2(Saved, 2);
  close(Saved);
  std::fclose(File);
  std::stringstream Text;
  Text << std::ifstream(Path).rdbuf();
  std::remove(Path.c_str());
  return Text.str();
}

TEST(OdeMessages, OdePrintsThemAndTheProgramSilencesThem) {
  dSetMessageHandler(nullptr);
  EXPECT_NE(StderrOfMessage().find("ODE Message 3: LCP internal error"), std::string::npos);
  SilenceOdeMessages();
  EXPECT_EQ(StderrOfMessage(), "");
  // Errors keep ODE's own handler.
  EXPECT_EQ(dGetErrorHandler(), nullptr);
  dSetMessageHandler(nullptr);
}

}  // namespace
