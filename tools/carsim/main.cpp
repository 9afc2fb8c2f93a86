#include <ode/ode.h>

#include "tools/carsim/sim.h"

int main(int argc, char** argv) {
  dInitODE2(0);
  const int Status = RunCarsim(std::vector<std::string>(argv + 1, argv + argc));
  dCloseODE();
  return Status;
}
