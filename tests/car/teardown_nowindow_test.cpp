// The application object ended as carsim and the headless tests end it: no
// window was ever opened in this process, so nothing of OpenGL was made and
// there is none to free. Without a display, the sanitizer build checks it
// for leaks too.
#include <gtest/gtest.h>

#include "car/car.h"

namespace {

TEST(TeardownWithoutWindow, EndsLikeTheProgramWithNothingToFree) {
  ASSERT_EQ(SDL_GetVideoSurface(), nullptr);
  dInitODE2(0);
  {
    TProg Prog;
    Prog.Prepare();
    for (int I = 0; I < 20; ++I) Prog.PhysicsStep();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Prog.MediaManager->GetTexture("no such texture")->TexId, 0u);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(Prog.World->DrawnMeshes().size(), 5u);
    for (TMesh* Mesh : Prog.World->DrawnMeshes())
      EXPECT_EQ(Mesh->DisplayList, 0u) << Mesh->Name;
  }
  dCloseODE();
}

}  // namespace
