// The application object drawing the real scene into a real window.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "car/car.h"
#include "car/hud.h"
#include "car/sim.h"
#include "drawing/drawmeshunit.h"
#include "drawing/drawworldunit.h"
#include "drawing/openglunit.h"
#include "framework/screenunit.h"
#include "tests/support/gltest.h"
#include "tests/car/crowded_scene.h"
#include "tests/support/keys.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

using TPixel = std::array<int, 3>;

// The sky, as the 8-bit channels of the clear colour (0.1, 0.5, 0.9).
bool IsSky(const TPixel& P) {
  return std::abs(P[0] - 26) <= 2 && std::abs(P[1] - 128) <= 2 && std::abs(P[2] - 230) <= 2;
}

// The land wholly in haze.
bool IsHaze(const TPixel& P) {
  for (int C = 0; C < 3; ++C)
    if (std::abs(P[C] - int(std::lround(HazeColour[C] * 255))) > 2) return false;
  return true;
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dInitODE2(0);
    Screen = OpenTestScreen(kWidth, kHeight);
    ASSERT_NE(Screen, nullptr) << SDL_GetError();
    SetUpLight();
    InitQuadric();
  }

  void TearDown() override {
    Prog.reset();  // its textures and lists need the context
    FreeQuadric();
    Screen.reset();
    dCloseODE();
  }

  // The scene as Start builds it, without the loop.
  void BuildProg() {
    Prog = std::make_unique<TProg>();
    Prog->Prepare();
    Prog->Renderer = std::make_unique<TRenderer>(*Prog->World, *Prog->MediaManager);
  }

  // Lets the cars fall and settle, with the camera already close behind the
  // driven car so that it ends up looking at it from behind.
  void Settle() {
    Prog->Camera.Position = TVector{0.0f, 16.0f, -25.0f};
    for (int I = 0; I < 200; ++I) Prog->PhysicsStep();
  }

  // One pixel of the frame just drawn, X from the left, Y from the top.
  // Mesa's software renderer keeps the back buffer through the swap; its
  // front buffer reads back as black under Xvfb.
  TPixel Pixel(int X, int Y) const {
    unsigned char P[3];
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(X, kHeight - 1 - Y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, P);
    return TPixel{P[0], P[1], P[2]};
  }

  // The pixels of a square of side 2 * Half + 1 round the centre of the view.
  std::string CentreBlock(int Half) const {
    const int Side = 2 * Half + 1;
    std::string Block(size_t(Side * Side * 3), '\0');
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(kWidth / 2 - Half, kHeight / 2 - Half, Side, Side, GL_RGB, GL_UNSIGNED_BYTE,
                 &Block[0]);
    return Block;
  }

  std::unique_ptr<TScreen> Screen;
  std::unique_ptr<TProg> Prog;
};

TEST_F(RenderTest, SkyAboveTheFloorAndTheCarInTheMiddle) {
  BuildProg();
  Settle();
  Prog->Render();
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  for (int X : {0, kWidth / 2, kWidth - 1}) EXPECT_TRUE(IsSky(Pixel(X, 0))) << X;
  // Below the horizon there is floor everywhere along the bottom edge.
  for (int X : {0, kWidth / 2, kWidth - 1}) EXPECT_FALSE(IsSky(Pixel(X, kHeight - 1))) << X;
  EXPECT_FALSE(IsSky(Pixel(kWidth / 2, kHeight / 2)));

  // Repainting the driven car changes the middle of the view and nothing
  // about where the camera looks: the sky line stays where it was.
  const std::string Skin4 = CentreBlock(10);
  Prog->Controls.Skin = 6;
  Prog->Render();
  EXPECT_NE(CentreBlock(10), Skin4);
  for (int X : {0, kWidth / 2, kWidth - 1}) EXPECT_TRUE(IsSky(Pixel(X, 0))) << X;
}

TEST_F(RenderTest, LeavesTexturingOnAndTheMatrixStackAsItFoundIt) {
  BuildProg();
  Prog->Camera.Position = TVector{0.0f, 2200.0f, -25.0f};
  Prog->Render();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  GLint Depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &Depth);
  EXPECT_EQ(Depth, 1);
  GLint Mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &Mode);
  EXPECT_EQ(Mode, GL_MODELVIEW);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  GLint Matrices = 0;
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &Matrices);
  EXPECT_EQ(Matrices, 1);
  // The start position lies beyond the far plane, looking down: the first
  // frames are all land in haze.
  EXPECT_TRUE(IsHaze(Pixel(0, 0)));
  EXPECT_TRUE(IsHaze(Pixel(kWidth - 1, kHeight - 1)));
  EXPECT_TRUE(IsHaze(Pixel(kWidth / 2, kHeight / 2)));
}

TEST_F(RenderTest, ASkinWithoutATextureFileStillDrawsTheCar) {
  BuildProg();
  Settle();
  Prog->Controls.Skin = 9;  // there is no obj/car9.png
  testing::internal::CaptureStderr();
  Prog->Render();
  const std::string Warnings = testing::internal::GetCapturedStderr();
  EXPECT_NE(Warnings.find("obj/car9.png"), std::string::npos) << Warnings;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_FALSE(IsSky(Pixel(kWidth / 2, kHeight / 2)));
  EXPECT_TRUE(IsSky(Pixel(kWidth / 2, 0)));
  // Cached as texture 0: the next frame asks for it again without a word.
  testing::internal::CaptureStderr();
  Prog->Render();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(RenderTest, StartRunsTheLoopUntilEscapeAndLeavesTheSceneBuilt) {
  SDL_Event Escape{};
  Escape.type = SDL_KEYDOWN;
  Escape.key.type = SDL_KEYDOWN;
  Escape.key.state = SDL_PRESSED;
  Escape.key.keysym.sym = SDLK_ESCAPE;
  ASSERT_EQ(SDL_PushEvent(&Escape), 0);
  SDL_ShowCursor(SDL_ENABLE);

  Prog = std::make_unique<TProg>();
  Prog->Start();  // one loop iteration: the key, then one frame

  EXPECT_EQ(Prog->Controls.Skin, 4);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  ASSERT_NE(Prog->Loop, nullptr);
  EXPECT_TRUE(Prog->Loop->Terminated);
  EXPECT_TRUE(Prog->Loop->DrawHandler);
  EXPECT_TRUE(Prog->Loop->KeyDownHandler);
  EXPECT_TRUE(Prog->Loop->KeyUpHandler);
  EXPECT_FALSE(Prog->Loop->MouseMoveHandler);
  ASSERT_NE(Prog->World, nullptr);
  EXPECT_NE(Prog->World->OdeWorld, nullptr);
  const std::vector<TMadeThing>& Made = Prog->World->Made;
  ASSERT_EQ(Made.size(), Prog->Scene.Things.size());
  EXPECT_NE(Made.back().Geom, nullptr);  // the loop, made last
  // The camera starts high above the scene; the one frame may have begun
  // the glide down, or been dropped as the first of the clock.
  EXPECT_LE(Prog->Camera.Position.Y, 2200.0f);
  EXPECT_GT(Prog->Camera.Position.Y, 20.0f);

  // Every mesh the world draws has its list: the cars', the obstacle's,
  // the road's and the loop's.
  const TMesh* Obstacle = Made[19].Mesh;
  const TMesh* const Drawn[] = {Prog->World->ChassisMesh, Prog->World->WheelMesh, Obstacle,
                                Made[20].Mesh, Made[31].Mesh};
  for (const TMesh* Mesh : Drawn) {
    ASSERT_NE(Mesh, nullptr);
    EXPECT_NE(Mesh->DisplayList, 0u) << Mesh->Name;
  }
  EXPECT_EQ(Made[31].Mesh, Prog->MediaManager->GetMesh("loop"));

  // The obstacle is drawn from a copy scaled ten times; the media's own
  // mesh stays as its file has it.
  TMesh Unscaled;
  Unscaled.LoadFromFile("obj/test.mesh");
  ASSERT_GT(Unscaled.PointCount, 0);
  ASSERT_NE(Obstacle, Prog->MediaManager->GetMesh("test"));
  EXPECT_FLOAT_EQ(Obstacle->Points[0].X, 10.0f * Unscaled.Points[0].X);
  EXPECT_FLOAT_EQ(Prog->MediaManager->GetMesh("test")->Points[0].X, Unscaled.Points[0].X);

  // The handlers are bound to this object.
  Prog->Loop->KeyDownHandler(KeyEvent(SDLK_2, true));
  EXPECT_EQ(Prog->Controls.Skin, 2);
}

// The whole frame just drawn, bottom row first.
std::vector<unsigned char> Frame() {
  std::vector<unsigned char> Pixels(size_t(kWidth * kHeight * 3));
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, Pixels.data());
  return Pixels;
}

// H draws the display over the corner and leaves the rest of the picture,
// and the frames after it, as they were.
TEST_F(RenderTest, TheHeadUpDisplayCoversItsCornerOnly) {
  BuildProg();
  Settle();
  Prog->Render();
  const std::vector<unsigned char> Plain = Frame();
  Prog->HandleKeyDown(KeyEvent(SDLK_h, true));
  ASSERT_TRUE(Prog->Hud.Shown);
  Prog->Render();
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  const std::vector<unsigned char> Shown = Frame();
  const THudBox Box = HudBox(HudLines(HudStateOf(*Prog)), kHeight);
  int Inside = 0, Outside = 0, Bright = 0;
  for (int Y = 0; Y < kHeight; ++Y)
    for (int X = 0; X < kWidth; ++X) {
      const size_t I = size_t(3 * ((kHeight - 1 - Y) * kWidth + X));
      const bool In = X >= Box.X && X < Box.X + Box.Width && Y >= Box.Y && Y < Box.Y + Box.Height;
      const bool Changed = !std::equal(&Plain[I], &Plain[I + 3], &Shown[I]);
      (In ? Inside : Outside) += Changed;
      Bright += In && Shown[I] > 200 && Shown[I + 1] > 200 && Shown[I + 2] > 200;
    }
  EXPECT_EQ(Outside, 0);
  EXPECT_GT(Inside, Box.Width * Box.Height * 9 / 10);
  // The white glyphs of three lines of text on the dark panel.
  EXPECT_GT(Bright, 30 * 4 * 10);
  // The state a frame is drawn in is as before: the next frame without the
  // display is the first one again.
  Prog->HandleKeyDown(KeyEvent(SDLK_h, true));
  Prog->Render();
  EXPECT_TRUE(Frame() == Plain);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  GLint Mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &Mode);
  EXPECT_EQ(Mode, GL_MODELVIEW);
}

// The display's text read back at three scales, pixel for pixel: inside
// the panel's edges each pixel is the panel's colour or, where the font's
// picture has a glyph pixel at that scale, white. Nothing of a neighbouring
// glyph in the font shows under spaces and digits, nothing is blurred, and
// the descenders of p and g hang below the line.
TEST_F(RenderTest, TheHeadUpDisplaysTextIsTheFontsGlyphsAtEverySize) {
  const struct {
    int Width, Height, ViewHeight, Scale;
  } Sizes[] = {
      {320, 240, 240, 1},
      {800, 600, 600, 2},
      {1024, 768, 768, 2},
      // Taller than the test's screen: its top 768 lines, at the next scale.
      {1024, 768, 900, 3},
  };
  for (const auto& Size : Sizes) {
    SCOPED_TRACE(std::to_string(Size.Width) + "x" + std::to_string(Size.ViewHeight));
    Prog.reset();
    Screen.reset();
    Screen = OpenTestScreen(Size.Width, Size.Height);
    ASSERT_NE(Screen, nullptr) << SDL_GetError();
    BuildProg();
    TRecording Drive;
    Drive.Steps = 9876543210;
    Prog->Playback = &Drive;
    Prog->World->StepCount = 1234567890;
    Prog->Paused = true;
    Prog->Hud.Shown = Prog->Hud.Recording = true;
    Prog->Clock.RateShift = -2;
    const std::vector<std::string> Lines = HudLines(HudStateOf(*Prog));
    ASSERT_EQ(Lines[2], "steps 1234567890");
    ASSERT_EQ(Lines[4], "recording");
    glViewport(0, Size.Height - Size.ViewHeight, Size.Width, Size.ViewHeight);
    // Under Xvfb the first frame after the window changed size reads back
    // black; the second is kept.
    Prog->Render();
    Prog->Render();
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const THudBox Box = HudBox(Lines, Size.ViewHeight);
    ASSERT_EQ(Box.Scale, Size.Scale);

    std::vector<unsigned char> Frame(size_t(Size.Width * Size.Height * 3));
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, Size.Width, Size.Height, GL_RGB, GL_UNSIGNED_BYTE, Frame.data());
    const auto At = [&](int X, int Y) {
      const unsigned char* P = &Frame[size_t(3 * ((Size.Height - 1 - Y) * Size.Width + X))];
      return TPixel{P[0], P[1], P[2]};
    };
    std::vector<unsigned char> Font(128 * 128 * 3);
    glBindTexture(GL_TEXTURE_2D, Prog->MediaManager->GetTexture("hudfont")->TexId);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, Font.data());
    const auto Lit = [&](unsigned char C, int X, int Y) {
      const THudGlyphCorner Corner = HudGlyphCorner(C);
      return Font[size_t(3 * ((Corner.Y + Y) * 128 + Corner.X + X))] == 255;
    };

    // Within the edge lines, which lie on the box's first pixels and on the
    // last font pixel's first.
    const int S = Box.Scale, Right = Box.X + Box.Width - S, Bottom = Box.Y + Box.Height - S;
    const TPixel Panel = At(Box.X + 1, Box.Y + 1), White{255, 255, 255};
    const int TextX = Box.X + 3 * S, TextY = Box.Y + 3 * S;  // inside the padding
    int Wrong = 0, Glyph = 0;
    for (int Y = Box.Y + 1; Y < Bottom; ++Y)
      for (int X = Box.X + 1; X < Right; ++X) {
        bool Ink = false;
        if (X >= TextX && Y >= TextY) {
          const int FX = (X - TextX) / S, FY = (Y - TextY) / S;
          const size_t Line = size_t(FY / HudLineHeight), Column = size_t(FX / HudGlyphWidth);
          const int GY = FY % HudLineHeight;
          Ink = Line < Lines.size() && Column < Lines[Line].size() && GY < HudGlyphHeight &&
                Lit(static_cast<unsigned char>(Lines[Line][Column]), FX % HudGlyphWidth, GY);
        }
        Glyph += Ink;
        if (At(X, Y) != (Ink ? White : Panel) && ++Wrong <= 5)
          ADD_FAILURE() << "pixel " << X << "," << Y << (Ink ? " not white" : " not the panel's");
      }
    EXPECT_EQ(Wrong, 0);
    EXPECT_GT(Glyph, 200 * S * S);

    // The p of "speed" and the g of "recording" reach into the two rows
    // under the baseline (glyph rows 7 and 8); the s beside the p does not.
    const auto InkBelowTheLine = [&](int Line, int Column) {
      const int Top = TextY + (Line * HudLineHeight + 7) * S, Left = TextX + Column * HudGlyphWidth * S;
      int Count = 0;
      for (int Y = Top; Y < Top + 2 * S; ++Y)
        for (int X = Left; X < Left + HudGlyphWidth * S; ++X) Count += At(X, Y) == White;
      return Count;
    };
    EXPECT_GT(InkBelowTheLine(0, 1), 0);
    EXPECT_GT(InkBelowTheLine(4, 8), 0);
    EXPECT_EQ(InkBelowTheLine(0, 0), 0);
  }
}

// Drawn over whatever state it is called in, the display puts all it
// touches back: the bound texture, the matrix mode and the matrices, the
// enables, the colour and the blending, each set unlike the display's own.
TEST_F(RenderTest, TheHeadUpDisplayLeavesTheStateAsItFoundIt) {
  BuildProg();
  Prog->Hud.Shown = true;
  // The context outlives the test: what is set here is taken back at the end.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  GLuint Texture = 0;
  glGenTextures(1, &Texture);
  glBindTexture(GL_TEXTURE_2D, Texture);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-1, 1, -0.75, 0.75, 1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(1, 2, 3);
  glRotatef(30, 0, 1, 0);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glScalef(2, 3, 1);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glColor4f(0.25f, 0.5f, 0.75f, 0.5f);
  glBlendFunc(GL_DST_COLOR, GL_ZERO);

  const GLenum Matrices[] = {GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX, GL_TEXTURE_MATRIX};
  const GLenum Depths[] = {GL_MODELVIEW_STACK_DEPTH, GL_PROJECTION_STACK_DEPTH,
                           GL_TEXTURE_STACK_DEPTH};
  const auto Matrix = [](GLenum Which) {
    std::array<GLfloat, 16> M;
    glGetFloatv(Which, M.data());
    return M;
  };
  const auto Integer = [](GLenum Which) {
    GLint Value = -1;
    glGetIntegerv(Which, &Value);
    return Value;
  };
  for (const GLenum Mode : {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE}) {
    SCOPED_TRACE(Mode);
    glMatrixMode(Mode);
    std::array<GLfloat, 16> Before[3];
    GLint DepthBefore[3];
    for (int I = 0; I < 3; ++I) {
      Before[I] = Matrix(Matrices[I]);
      DepthBefore[I] = Integer(Depths[I]);
    }
    DrawHud(*Prog);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(Texture));
    EXPECT_EQ(Integer(GL_MATRIX_MODE), GLint(Mode));
    for (int I = 0; I < 3; ++I) {
      EXPECT_EQ(Matrix(Matrices[I]), Before[I]) << I;
      EXPECT_EQ(Integer(Depths[I]), DepthBefore[I]) << I;
    }
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLfloat Colour[4];
    glGetFloatv(GL_CURRENT_COLOR, Colour);
    EXPECT_EQ(std::vector<GLfloat>(Colour, Colour + 4),
              (std::vector<GLfloat>{0.25f, 0.5f, 0.75f, 0.5f}));
    EXPECT_EQ(Integer(GL_BLEND_SRC), GL_DST_COLOR);
    EXPECT_EQ(Integer(GL_BLEND_DST), GL_ZERO);
  }
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glPopAttrib();
  glDeleteTextures(1, &Texture);
}

// Serves the meshes from obj/ and, for each texture name, a 1 x 1 texture of
// a colour of its own: drawn with GL_REPLACE, a pixel says which texture
// covered it, whatever the light.
class TColourMedia : public TGenericMediaManager {
 public:
  TMesh* GetMesh(const std::string& Name) override { return Files.GetMesh(Name); }
  TTexture* GetTexture(const std::string& Name) override {
    std::unique_ptr<TTexture>& Texture = Textures[Name];
    if (!Texture) {
      Texture = std::make_unique<TTexture>();
      Texture->Name = Name;
      const TPixel Colour = ColourOf(Name);
      const unsigned char Texel[3] = {uint8_t(Colour[0]), uint8_t(Colour[1]), uint8_t(Colour[2])};
      GLuint Id = 0;
      glGenTextures(1, &Id);
      glBindTexture(GL_TEXTURE_2D, Id);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, Texel);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      Texture->TexId = Id;
    }
    return Texture.get();
  }
  ~TColourMedia() override {
    for (const auto& Entry : Textures) glDeleteTextures(1, &Entry.second->TexId);
  }

  // Every texture the scene uses, each far from the others and from the sky.
  static const std::map<std::string, TPixel>& Colours() {
    static const std::map<std::string, TPixel> Table = {
        {"car0", {255, 0, 0}},     {"car1", {0, 255, 0}},     {"car2", {0, 0, 255}},
        {"car3", {255, 255, 0}},   {"car4", {255, 0, 255}},   {"car5", {0, 255, 255}},
        {"car6", {255, 128, 0}},   {"car7", {128, 0, 255}},   {"cassa", {128, 255, 0}},
        {"marmoblu", {128, 128, 128}}, {"text", {255, 0, 128}}, {"road", {0, 128, 0}},
        {"ruota", {255, 255, 255}}, {"grass", {128, 64, 0}},
    };
    return Table;
  }
  // Black for a name outside the table.
  static TPixel ColourOf(const std::string& Name) {
    const auto Found = Colours().find(Name);
    return Found == Colours().end() ? TPixel{0, 0, 0} : Found->second;
  }

 private:
  TFileMediaManager Files;
  std::map<std::string, std::unique_ptr<TTexture>> Textures;
};

// The texture whose colour a pixel shows; "sky" for the clear colour, ""
// for anything else.
std::string TextureAt(const TPixel& P) {
  for (const auto& [Name, C] : TColourMedia::Colours())
    if (std::abs(P[0] - C[0]) <= 12 && std::abs(P[1] - C[1]) <= 12 && std::abs(P[2] - C[2]) <= 12)
      return Name;
  return IsSky(P) ? "sky" : "";
}

using TPoint = std::array<dReal, 3>;

TPoint Plus(const TPoint& A, const TPoint& B, dReal Times = 1) {
  return {A[0] + Times * B[0], A[1] + Times * B[1], A[2] + Times * B[2]};
}
TPoint PointOf(const dReal* P) { return {P[0], P[1], P[2]}; }

// A point on the surface of a mesh drawn at Position (no rotation), seen
// from above: the middle of its largest face that lies about level.
TPoint TopOf(const TMesh& Mesh, const dReal* Position) {
  double Best = -1;
  TPoint Middle{};
  for (const TFace& F : Mesh.Faces) {
    const TVertex& A = Mesh.Points[size_t(F.A)];
    const TVertex& B = Mesh.Points[size_t(F.B)];
    const TVertex& C = Mesh.Points[size_t(F.C)];
    const double U[3] = {B.X - A.X, B.Y - A.Y, B.Z - A.Z};
    const double V[3] = {C.X - A.X, C.Y - A.Y, C.Z - A.Z};
    const double N[3] = {U[1] * V[2] - U[2] * V[1], U[2] * V[0] - U[0] * V[2],
                         U[0] * V[1] - U[1] * V[0]};
    const double Area = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
    if (Area > Best && std::fabs(N[1]) > 0.9 * Area) {
      Best = Area;
      Middle = {Position[0] + (A.X + B.X + C.X) / 3, Position[1] + (A.Y + B.Y + C.Y) / 3,
                Position[2] + (A.Z + B.Z + C.Z) / 3};
    }
  }
  return Middle;
}

// The real scene drawn with one colour per texture.
class FrameTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    if (HasFatalFailure()) return;
    BuildColourScene();
  }

  // The whole scene afresh, its cars where they start.
  void BuildColourScene() {
    Prog.reset();
    Prog = std::make_unique<TProg>();
    Prog->MediaManager = std::make_unique<TColourMedia>();
    Prog->Prepare();
    Prog->Controls.Skin = 6;
    Prog->Renderer = std::make_unique<TRenderer>(*Prog->World, *Prog->MediaManager);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  }

  // Moves a whole car, wheels and all, so that its chassis is at To.
  static void MoveCar(const TOdeCar& Car, const TPoint& To) {
    const TPoint From = PointOf(dBodyGetPosition(Car.ChassisBody));
    for (dBodyID Body : {Car.ChassisBody, Car.Wheel1, Car.Wheel2, Car.Wheel3, Car.Wheel4}) {
      const dReal* P = dBodyGetPosition(Body);
      dBodySetPosition(Body, P[0] + To[0] - From[0], P[1] + To[1] - From[1], P[2] + To[2] - From[2]);
    }
  }

  // Draws a frame seen from Target + Offset towards Target: the camera looks
  // at the driven car, so that goes far behind Target on the same line.
  void DrawFacing(const TPoint& Target, const TPoint& Offset) {
    const TPoint Eye = Plus(Target, Offset);
    Prog->Camera.Position = TVector{float(Eye[0]), float(Eye[1]), float(Eye[2])};
    MoveCar(*Prog->World->Car, Plus(Target, Offset, -10));
    Prog->Render();
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }

  // The texture seen at the place in the last frame where a world point lies.
  std::string TextureSeenAt(const TPoint& World) const {
    double Model[16], Projection[16], X, Y, Z;
    GLint Viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, Model);
    glGetDoublev(GL_PROJECTION_MATRIX, Projection);
    glGetIntegerv(GL_VIEWPORT, Viewport);
    gluProject(World[0], World[1], World[2], Model, Projection, Viewport, &X, &Y, &Z);
    return TextureAt(Pixel(int(std::lround(X)), kHeight - 1 - int(std::lround(Y))));
  }
};

TEST_F(FrameTest, EachThingIsDrawnWithItsOwnTexture) {
  const TPoint FromAbove{0, 10, -4};
  // In the built-in scene's order: ramps 6 and 7, road pieces 20 to 30,
  // the loop 31.
  const std::vector<TMadeThing>& Made = Prog->World->Made;
  struct TCase {
    std::string Thing;
    TPoint Where;
    std::string Texture;
  };
  std::vector<TCase> Cases = {
      {"ground", {-60, 0, -60}, "marmoblu"},
      {"ground at its edge", {FloorHigh - 0.5, 0, 30}, "marmoblu"},
      {"ground at the other edge", {30, 0, FloorLow + 0.5}, "marmoblu"},
      {"land beside the floor", {FloorHigh + 0.5, 0, 30}, "grass"},
      {"land before the floor", {30, 0, FloorLow - 0.5}, "grass"},
      {"land far beyond the floor", {-FloorHigh - 40, 0, 20}, "grass"},
      {"ramp 1", PointOf(dGeomGetPosition(Made[6].Geom)), "cassa"},
      {"ramp 2", PointOf(dGeomGetPosition(Made[7].Geom)), "cassa"},
      {"bottom box", Plus(PointOf(dBodyGetPosition(Prog->World->Objects[0]->Body)), {0, 2, 0}),
       "cassa"},
      {"top box", Plus(PointOf(dBodyGetPosition(Prog->World->Objects[9]->Body)), {0, 2, 0}),
       "cassa"},
      {"ball", PointOf(dBodyGetPosition(Prog->World->Objects[10]->Body)), "cassa"},
      {"loop", TopOf(*Made[31].Mesh, dGeomGetPosition(Made[31].Geom)), "text"},
  };
  for (int I = 0; I < 4; ++I)
    Cases.push_back({"other car " + std::to_string(I),
                     PointOf(dBodyGetPosition(Prog->World->OtherCars[I]->ChassisBody)),
                     "car" + std::to_string(I)});
  for (size_t I : {0, 10}) {
    const TMadeThing& Road = Made[20 + I];
    Cases.push_back({"road piece " + std::to_string(I),
                     TopOf(*Road.Mesh, dGeomGetPosition(Road.Geom)), "road"});
  }
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Thing);
    DrawFacing(Case.Where, FromAbove);
    EXPECT_EQ(TextureSeenAt(Case.Where), Case.Texture);
  }
  // Seen from far away, the things and the floor keep their colours: only
  // the land goes into the haze.
  for (const TCase& Case : {Cases[0], Cases[6], Cases[9]}) {
    SCOPED_TRACE(Case.Thing + " from far away");
    DrawFacing(Case.Where, {0, 200, -400});
    EXPECT_EQ(TextureSeenAt(Case.Where), Case.Texture);
  }

  // The driven car wears the skin the digit keys chose; the camera follows it.
  for (int32_t Skin : {6, 0, 7}) {
    Prog->Controls.Skin = Skin;
    MoveCar(*Prog->World->Car, {0, 6, 0});
    Prog->Camera.Position = TVector{0, 16, -12};
    Prog->Render();
    EXPECT_EQ(TextureSeenAt({0, 6, 0}), "car" + std::to_string(Skin));
  }
}

// A scene of ten thousand things is drawn whole: the last one made of each
// kind shows in its place with its texture. A scene without an obstacle or
// a road compiles the meshes it has and draws.
TEST_F(FrameTest, EveryThingOfAHugeSceneIsDrawn) {
  const std::vector<std::string> Kinds{"other car", "ramp", "box", "ball", "road"};
  Prog = std::make_unique<TProg>();
  Prog->MediaManager = std::make_unique<TColourMedia>();
  Prog->Scene = CrowdedScene(10000, Kinds);
  Prog->Prepare();
  Prog->Renderer = std::make_unique<TRenderer>(*Prog->World, *Prog->MediaManager);
  const TScene& Scene = Prog->Scene;
  for (const std::string& Kind : Kinds) {
    SCOPED_TRACE(Kind);
    size_t I = Scene.Things.size();
    while (Scene.Things[--I].Name != Kind) {}
    const TMadeThing& Made = Prog->World->Made[I];
    TPoint Where = PointOf(Made.Car ? dBodyGetPosition(Made.Car->ChassisBody)
                                    : dGeomGetPosition(Made.Geom));
    if (Kind == "box") Where = Plus(Where, {0, 2, 0});
    if (Kind == "road") Where = TopOf(*Made.Mesh, dGeomGetPosition(Made.Geom));
    EXPECT_GT(Where[2], 4900);  // in the grid's last row
    DrawFacing(Where, {0, 10, -4});
    EXPECT_EQ(TextureSeenAt(Where), Scene.Things[I].Texture);
  }

  Prog = std::make_unique<TProg>();
  Prog->MediaManager = std::make_unique<TColourMedia>();
  std::vector<TThing>& Things = Prog->Scene.Things;
  Things.erase(std::remove_if(Things.begin(), Things.end(),
                              [](const TThing& T) { return T.Kind == tkTriMesh; }),
               Things.end());
  Prog->Scene.DrawOrder.clear();
  Prog->Prepare();
  Prog->Renderer = std::make_unique<TRenderer>(*Prog->World, *Prog->MediaManager);
  // The cars' meshes alone.
  EXPECT_EQ(Prog->World->DrawnMeshes().size(), 2u);
  const TPoint Top = Plus(PointOf(dBodyGetPosition(Prog->World->Objects[9]->Body)), {0, 2, 0});
  DrawFacing(Top, {0, 10, -4});
  EXPECT_EQ(TextureSeenAt(Top), "cassa");
}

// The test obstacle wears the floor's texture: lifted into the sky and seen
// from below, only it can show that colour there.
TEST_F(FrameTest, TheObstacleIsDrawnAtItsGeomsPlace) {
  dGeomSetPosition(Prog->World->Made[19].Geom, -50, 40, -30);  // the obstacle
  const TPoint Middle{-50, 40, -30};
  DrawFacing(Middle, {0, -15, -2});
  EXPECT_EQ(TextureSeenAt(Middle), "marmoblu");
  EXPECT_EQ(TextureSeenAt(Plus(Middle, {4, 0, 4})), "marmoblu");
  EXPECT_EQ(TextureSeenAt(Plus(Middle, {6.5, 0, 0})), "sky");
}

// A ramp lifted into the sky and turned 30 degrees about Y: its long axis,
// local +X, must point to world (cos 30, 0, -sin 30).
TEST_F(FrameTest, APoseIsDrawnTheWayItTurns) {
  const TPoint Middle{0, 60, -60};
  dMatrix3 Turn;
  dRFromAxisAndAngle(Turn, 0, 1, 0, M_PI / 6);
  const dGeomID Ramp = Prog->World->Made[6].Geom;  // the first ramp
  dGeomSetPosition(Ramp, Middle[0], Middle[1], Middle[2]);
  dGeomSetRotation(Ramp, Turn);
  DrawFacing(Middle, {0, -20, -1.5});
  const dReal C = std::cos(M_PI / 6), S = std::sin(M_PI / 6);
  EXPECT_EQ(TextureSeenAt(Middle), "cassa");
  for (dReal Along : {-6.0, 6.0}) {
    SCOPED_TRACE(Along);
    EXPECT_EQ(TextureSeenAt(Plus(Middle, {C, 0, -S}, Along)), "cassa");
    // The same turn the other way round lies outside the ramp.
    EXPECT_EQ(TextureSeenAt(Plus(Middle, {C, 0, S}, Along)), "sky");
  }
}

// Seen along its axle, a wheel shows a full disc: up, down, forward and back
// of the hub are wheel, and the hub is where the wheel body is.
TEST_F(FrameTest, WheelsAreDiscsAcrossTheAxleWithTheirOwnTexture) {
  // Lifted into the sky, away from the other cars.
  const TOdeCar& Car = *Prog->World->OtherCars[1];
  MoveCar(Car, {0, 30, -60});
  struct {
    dBodyID Wheel;
    dReal Outward;  // +X for the wheels on the car's +X side
  } const Wheels[] = {{Car.Wheel1, 1}, {Car.Wheel2, -1}, {Car.Wheel3, 1}, {Car.Wheel4, -1}};
  for (const auto& W : Wheels) {
    const TPoint Hub = PointOf(dBodyGetPosition(W.Wheel));
    SCOPED_TRACE(testing::Message() << Hub[0] << ", " << Hub[1] << ", " << Hub[2]);
    DrawFacing(Hub, {8 * W.Outward, 2, 0});
    EXPECT_EQ(TextureSeenAt(Hub), "ruota");
    for (const TPoint Rim : {TPoint{0, 0.7, 0}, TPoint{0, -0.7, 0}, TPoint{0, 0, 0.7},
                             TPoint{0, 0, -0.7}})
      EXPECT_EQ(TextureSeenAt(Plus(Hub, Rim)), "ruota") << Rim[1] << ", " << Rim[2];
    // Beyond the rim the wheel ends.
    EXPECT_NE(TextureSeenAt(Plus(Hub, {0, 0, 1.3})), "ruota");
  }
}

// Driven through the loop from a standing start, with Up held, the car
// stays in sight of the chase camera: the camera lags outside the loop for
// a while and looks at the car through the gaps between the floor's narrow
// slats, and over the top over the -X wall, low there. The car's body 25 to
// 40 units away covers some 1000 to 2500 pixels seen whole; 150 is what
// shows through the gaps, more than a stray edge could give. No frame
// hides it on any of the README starts; on these three lines the fewest a
// frame shows are 500 to 1400, well clear of the threshold.
TEST_F(FrameTest, TheCarStaysInSightAllTheWayRoundTheLoop) {
  // From the lane, and 3 off it either way heading 5 degrees back to it.
  for (const auto& [X, Degrees] : {std::pair{-74.0, 0.0}, {-71.0, -5.0}, {-77.0, 5.0}}) {
    SCOPED_TRACE(testing::Message() << "from x " << X << " at " << Degrees << " degrees");
    BuildColourScene();
    PlaceCar(*Prog->World->Car, X, 6, -40, Degrees);
    Prog->Camera.Position = TVector{float(X), 16, -65};
    for (int I = 0; I < 200; ++I) Prog->PhysicsStep();
    Prog->Controls.Keys = hkUp;
    const TPixel Body = TColourMedia::ColourOf("car6");
    std::vector<unsigned char> Frame(size_t(kWidth * kHeight * 3));
    int Fewest = kWidth * kHeight, FewestAt = -1, Frames = 0, Hidden = 0;
    dReal Highest = 0;
    for (int Step = 0; Step < 900; ++Step) {
      Prog->ApplyControls();
      Prog->PhysicsStep();
      const dReal* P = dBodyGetPosition(Prog->World->Car->ChassisBody);
      Highest = std::max(Highest, P[1]);
      if (P[2] < 20 || P[2] > 60) continue;  // the loop lies between z 20 and 60
      Prog->Render();
      glReadBuffer(GL_BACK);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, Frame.data());
      int Count = 0;
      for (size_t K = 0; K < Frame.size(); K += 3)
        Count += std::abs(Frame[K] - Body[0]) <= 12 && std::abs(Frame[K + 1] - Body[1]) <= 12 &&
                 std::abs(Frame[K + 2] - Body[2]) <= 12;
      ++Frames;
      if (Count < 150) ++Hidden;
      if (Count < Fewest) Fewest = Count, FewestAt = Step;
    }
    EXPECT_GT(Highest, 10) << "did not go round";
    EXPECT_GT(Frames, 100);
    EXPECT_EQ(Hidden, 0) << "of " << Frames << " frames; fewest " << Fewest << " pixels at step "
                         << FewestAt;
  }
}

// One white light at a fixed place relative to the eye, wherever the camera
// goes: given once in eye coordinates, never again.
TEST_F(FrameTest, TheLightIsPositionalWhiteAndFixedToTheCamera) {
  for (const TVector Camera : {TVector{0, 2200, -25}, TVector{40, 12, 30}, TVector{-3, 8, -20}}) {
    SCOPED_TRACE(testing::Message() << Camera.X << ", " << Camera.Y << ", " << Camera.Z);
    Prog->Camera.Position = Camera;
    Prog->Render();
    GLfloat Position[4], Ambient[4], Diffuse[4];
    glGetLightfv(GL_LIGHT1, GL_POSITION, Position);
    glGetLightfv(GL_LIGHT1, GL_AMBIENT, Ambient);
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, Diffuse);
    const GLfloat Expected[3][4] = {{-5, 20, -1, 1}, {0.3f, 0.3f, 0.3f, 1}, {1, 1, 1, 1}};
    for (int I = 0; I < 4; ++I) {
      EXPECT_FLOAT_EQ(Position[I], Expected[0][I]) << I;
      EXPECT_FLOAT_EQ(Ambient[I], Expected[1][I]) << I;
      EXPECT_FLOAT_EQ(Diffuse[I], Expected[2][I]) << I;
    }
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  }
}

// FrameTick applies the held keys and draws in every frame the clock
// accepts, with or without a physics step, and does neither for a call it
// drops.
TEST_F(FrameTest, FrameTickDrawsEveryAcceptedFrameAndNoDroppedOne) {
  Prog->Controls.Keys = hkUp;
  const dJointID Hinge = dBodyGetJoint(Prog->World->Car->Wheel3, 0);
  struct {
    const char* Why;
    float Accumulator;
    uint32_t Last, Now;
    bool Draws;
  } const Rows[] = {
      {"no step due", 6.5f, 100, 101, true},
      {"one step", 0, 100, 101, true},
      {"the largest gap", 0, 100, 1100, true},
      {"same millisecond", 0, 100, 100, false},
      {"a stall", 0, 100, 1101, false},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Why);
    Prog->Clock.LastTicks = Row.Last;
    Prog->Clock.StepAccumulator = Row.Accumulator;
    // Black is no colour of the scene: it stays only where nothing is drawn.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    dJointSetHinge2Param(Hinge, dParamVel2, 0);
    Prog->FrameTick(Row.Now);
    EXPECT_EQ(Prog->Clock.LastTicks, Row.Now);
    EXPECT_EQ(Pixel(kWidth / 2, 0) != (TPixel{0, 0, 0}), Row.Draws);
    EXPECT_EQ(dJointGetHinge2Param(Hinge, dParamVel2), Row.Draws ? -6.0 : 0.0);
  }
}

}  // namespace
