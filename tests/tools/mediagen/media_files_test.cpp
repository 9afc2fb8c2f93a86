// The shapes and pictures of obj/ keep the conventions the program and the
// physics rely on.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "media/meshunit.h"

namespace {

const std::string Obj = std::string(CAR_SOURCE_DIR) + "/obj/";

TMesh LoadMedia(const std::string& Name) {
  TMesh Mesh;
  Mesh.LoadFromFile(Obj + Name + ".mesh");
  return Mesh;
}

struct Bounds {
  float Low[3] = {1e9f, 1e9f, 1e9f}, High[3] = {-1e9f, -1e9f, -1e9f};
};

Bounds BoundsOf(const TMesh& Mesh) {
  Bounds B;
  for (const TVertex& P : Mesh.Points) {
    const float C[3] = {P.X, P.Y, P.Z};
    for (int I = 0; I < 3; ++I) {
      B.Low[I] = std::min(B.Low[I], C[I]);
      B.High[I] = std::max(B.High[I], C[I]);
    }
  }
  return B;
}

TEST(MediaFiles, EveryMeshIsNamedAfterItsFileAndWoundTowardsItsNormals) {
  for (const char* Name : {"chassis", "ruota", "test", "road", "loop"}) {
    SCOPED_TRACE(Name);
    const TMesh Mesh = LoadMedia(Name);
    EXPECT_EQ(Mesh.Name, Name);
    EXPECT_GT(Mesh.FaceCount, 0);
    for (const TVertex& P : Mesh.Points)
      EXPECT_NEAR(std::sqrt(P.NX * P.NX + P.NY * P.NY + P.NZ * P.NZ), 1, 1e-4);
    for (const TFace& F : Mesh.Faces) {
      ASSERT_TRUE(F.A >= 0 && F.A < Mesh.PointCount && F.B >= 0 && F.B < Mesh.PointCount &&
                  F.C >= 0 && F.C < Mesh.PointCount);
      const TVertex &A = Mesh.Points[size_t(F.A)], &B = Mesh.Points[size_t(F.B)],
                    &C = Mesh.Points[size_t(F.C)];
      // Clockwise seen from the front: (C - A) x (B - A) points out of it.
      const float U[3] = {C.X - A.X, C.Y - A.Y, C.Z - A.Z}, V[3] = {B.X - A.X, B.Y - A.Y, B.Z - A.Z};
      const float N[3] = {U[1] * V[2] - U[2] * V[1], U[2] * V[0] - U[0] * V[2],
                          U[0] * V[1] - U[1] * V[0]};
      const float Normal[3] = {A.NX + B.NX + C.NX, A.NY + B.NY + C.NY, A.NZ + B.NZ + C.NZ};
      EXPECT_GT(N[0] * Normal[0] + N[1] * Normal[1] + N[2] * Normal[2], 0)
          << "face over " << F.A << " " << F.B << " " << F.C;
    }
  }
}

TEST(MediaFiles, MeshesHaveTheSizesTheSceneExpects) {
  const float Tolerance = 1e-4f;
  struct Case {
    const char* Name;
    std::array<float, 6> Box;  // low x, y, z, high x, y, z
  };
  const Case Cases[] = {
      {"chassis", {-1, -0.5, -2.5, 1, 0.5, 2.5}},  // the chassis box, filled
      {"ruota", {-1, -0.4, -1, 1, 0.4, 1}},        // radius 1, 0.8 wide along Y
      {"test", {-0.5, 0, -0.5, 0.5, 0.2, 0.5}},   // unit base, low humps
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const Bounds B = BoundsOf(LoadMedia(C.Name));
    for (int I = 0; I < 3; ++I) {
      EXPECT_NEAR(B.Low[I], C.Box[size_t(I)], I == 1 && C.Name[0] == 't' ? Tolerance : 0.02);
      if (C.Name[0] == 't' && I == 1) continue;
      EXPECT_NEAR(B.High[I], C.Box[size_t(I) + 3], 0.02);
    }
    EXPECT_GT(B.High[1], C.Name[0] == 't' ? 0.05f : C.Box[4] - 0.02f);
  }
  // The wheel is round about its Y axis.
  for (const TVertex& P : LoadMedia("ruota").Points) EXPECT_LE(std::hypot(P.X, P.Z), 1 + Tolerance);
}

TEST(MediaFiles, RoadPiecesJoinSmoothlyAndLeadUpFromTheGround) {
  const TMesh Road = LoadMedia("road");
  const Bounds B = BoundsOf(Road);
  EXPECT_NEAR(B.Low[0], -18, 1e-4);  // verges on both sides
  EXPECT_NEAR(B.High[0], 18, 1e-4);
  EXPECT_NEAR(B.Low[1], -1, 1e-4);  // the base, on the ground
  // The deck's centre line, along the 40 of one piece.
  std::vector<std::pair<float, float>> Deck;
  for (const TVertex& P : Road.Points)
    if (std::fabs(P.X) < 1e-4f && std::fabs(P.Z) <= 20 + 1e-4f) Deck.push_back({P.Z, P.Y});
  std::sort(Deck.begin(), Deck.end());
  ASSERT_GE(Deck.size(), 3u);
  ASSERT_NEAR(Deck.front().first, -20, 1e-4);
  ASSERT_NEAR(Deck.back().first, 20, 1e-4);
  // Raised off the ground, the same height at both ends, gently swelling.
  const float Joint = Deck.front().second;
  EXPECT_NEAR(Deck.back().second, Joint, 1e-4);
  EXPECT_GT(Joint, -1 + 0.1f);
  float Low = Joint, High = Joint;
  for (const auto& D : Deck) Low = std::min(Low, D.second), High = std::max(High, D.second);
  EXPECT_GE(Low, Joint - 1e-4f);
  EXPECT_LE(High - Low, 0.5f);
  // Across a joint, where one piece's last row meets the next piece's first,
  // the slope changes no more than from row to row inside a piece.
  std::vector<float> Slopes;
  for (size_t I = 0; I + 1 < Deck.size(); ++I)
    Slopes.push_back((Deck[I + 1].second - Deck[I].second) / (Deck[I + 1].first - Deck[I].first));
  float Inside = 0;
  for (size_t I = 0; I + 1 < Slopes.size(); ++I)
    Inside = std::max(Inside, std::fabs(Slopes[I + 1] - Slopes[I]));
  EXPECT_LE(std::fabs(Slopes.front() - Slopes.back()), Inside + 1e-4f);
  // Across a joint the piece is a channel: out from the centre line the
  // deck stays flat, then a bank rises well above it; behind the bank the
  // piece falls to verges on the ground that reach its outer edges.
  for (float Sign : {-1.0f, 1.0f}) {
    SCOPED_TRACE(Sign);
    std::vector<std::pair<float, float>> Across;
    for (const TVertex& P : Road.Points)
      if (std::fabs(P.Z + 20) < 1e-4f && P.X * Sign >= -1e-4f) Across.push_back({P.X * Sign, P.Y});
    std::sort(Across.begin(), Across.end());
    Across.erase(std::unique(Across.begin(), Across.end()), Across.end());
    size_t Top = 0;
    for (size_t I = 0; I < Across.size(); ++I)
      if (Across[I].second > Across[Top].second) Top = I;
    EXPECT_GT(Across[Top].second, Joint + 1);
    EXPECT_GT(Across[Top].first, 6);
    for (size_t I = 0; I + 1 <= Top; ++I) EXPECT_GE(Across[I + 1].second, Across[I].second);
    for (size_t I = Top; I + 1 < Across.size(); ++I)
      EXPECT_LE(Across[I + 1].second, Across[I].second);
    for (const auto& A : Across) {
      if (A.first < 3.5f) {
        EXPECT_NEAR(A.second, Joint, 1e-4) << A.first;  // the deck
      }
    }
    EXPECT_NEAR(Across.back().first, 18, 1e-4);
    EXPECT_NEAR(Across.back().second, -1, 0.1);
  }
  // No face is steeper than 40 degrees: a car meets slopes a wheel climbs,
  // not walls, wherever it comes from.
  for (const TFace& F : Road.Faces) {
    const TVertex& A = Road.Points[size_t(F.A)];
    const TVertex& C = Road.Points[size_t(F.B)];
    const TVertex& D = Road.Points[size_t(F.C)];
    const float U[3] = {C.X - A.X, C.Y - A.Y, C.Z - A.Z}, V[3] = {D.X - A.X, D.Y - A.Y, D.Z - A.Z};
    const float N[3] = {U[1] * V[2] - U[2] * V[1], U[2] * V[0] - U[0] * V[2],
                        U[0] * V[1] - U[1] * V[0]};
    const float Length = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
    if (Length < 1e-6f) continue;
    EXPECT_GT(std::fabs(N[1]) / Length, std::cos(40 * 3.14159f / 180))
        << "face at x " << A.X << " z " << A.Z;
  }
  // The wedges beyond each end reach down to the ground within a few
  // units: what lies beyond the ends lies on the ground, below the
  // neighbouring piece.
  bool Leads[2] = {};
  for (const TVertex& P : Road.Points) {
    if (std::fabs(P.Z) <= 20 + 1e-4f) continue;
    EXPECT_LE(std::fabs(P.Z), 26) << P.Z;
    EXPECT_NEAR(P.Y, -1, 1e-4) << P.Z;
    Leads[P.Z > 0] = true;
  }
  EXPECT_TRUE(Leads[0] && Leads[1]);
}

TEST(MediaFiles, LoopLiesOverTheFloorWithAFunnelIntoItsEntryLane) {
  const TMesh Loop = LoadMedia("loop");
  const Bounds B = BoundsOf(Loop);
  // Placed at (-80, 0, 20), it lies over the drawn floor, which ends at
  // x -80 and z -80, but for the -X side of its entry: that reaches out
  // onto the plain ground beyond x -80, within 24 of the lane, and stops
  // short of the loop itself.
  EXPECT_GE(B.Low[0], 6 - 24);
  for (const TVertex& P : Loop.Points) {
    if (P.X < -1e-4f) {
      EXPECT_LE(P.Z, -58 + 76 + 1e-4f) << P.X;  // where the curve starts
    }
  }
  EXPECT_GE(B.Low[2], -100);
  EXPECT_LE(B.High[2], 50);
  EXPECT_GT(B.High[1], 12);  // a loop, not a hump
  // The floor's first edge lies on the ground across the funnel's mouth,
  // well before the loop, and takes a car (2.6 each side of its centre)
  // 3 off the lane's centre line on x 6 either way.
  EXPECT_LT(B.Low[2], -30);
  float MouthLow = 1e9f, MouthHigh = -1e9f;
  for (const TVertex& P : Loop.Points)
    if (std::fabs(P.Z - B.Low[2]) < 1e-4f && P.Y < 1e-4f) {
      MouthLow = std::min(MouthLow, P.X);
      MouthHigh = std::max(MouthHigh, P.X);
    }
  EXPECT_LE(MouthLow, 6 - 3 - 2.6f);
  EXPECT_GE(MouthHigh, 6 + 3 + 2.6f);
  // Along the entry no face stands up square to the way in: a wheel meets
  // slopes it can climb, not walls, until the walls of the loop itself.
  for (const TFace& F : Loop.Faces) {
    const TVertex& A = Loop.Points[size_t(F.A)];
    const TVertex& C = Loop.Points[size_t(F.B)];
    const TVertex& D = Loop.Points[size_t(F.C)];
    if (std::max({A.Z, C.Z, D.Z}) > 8) continue;
    const float U[3] = {C.X - A.X, C.Y - A.Y, C.Z - A.Z}, V[3] = {D.X - A.X, D.Y - A.Y, D.Z - A.Z};
    const float N[3] = {U[1] * V[2] - U[2] * V[1], U[2] * V[0] - U[0] * V[2],
                        U[0] * V[1] - U[1] * V[0]};
    const float Length = std::sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
    if (Length < 1e-6f) continue;
    EXPECT_LT(std::fabs(N[2]) / Length, 0.5f) << "face facing along the lane at z " << A.Z;
  }
  // The exit's far end lies wholly beside the entry lane, towards +X.
  for (const TVertex& P : Loop.Points) {
    if (P.Z > B.High[2] - 1e-4f) {
      EXPECT_GT(P.X, 6 + 5.5f) << P.X;
    }
  }
}

TEST(MediaFiles, TheDrawnSceneStaysAtAFewThousandTriangles) {
  const int Total = 5 * LoadMedia("chassis").FaceCount + 20 * LoadMedia("ruota").FaceCount +
                    LoadMedia("test").FaceCount + 11 * LoadMedia("road").FaceCount +
                    LoadMedia("loop").FaceCount;
  EXPECT_LT(Total, 8000);
}

// ---------------------------------------------------------------- pictures

struct Image {
  int Width = 0, Height = 0, BitDepth = 0, ColourType = -1;
  std::vector<uint8_t> Rgb;
  std::array<double, 3> Mean() const {
    std::array<double, 3> M{};
    for (size_t I = 0; I < Rgb.size(); ++I) M[I % 3] += Rgb[I];
    for (double& V : M) V /= 255.0 * Width * Height;
    return M;
  }
  const uint8_t* At(int X, int Y) const { return &Rgb[(size_t(Y) * size_t(Width) + size_t(X)) * 3]; }
};

Image LoadPicture(const std::string& Name) {
  Image Result;
  const std::string Path = Obj + Name + ".png";
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Bytes;
  Bytes << In.rdbuf();
  const std::string Data = Bytes.str();
  if (Data.size() < 26) return Result;
  // The header chunk, as written: depth and colour type of the file itself.
  Result.BitDepth = uint8_t(Data[24]);
  Result.ColourType = uint8_t(Data[25]);
  png_image Png{};
  Png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&Png, Data.data(), Data.size())) return Result;
  Png.format = PNG_FORMAT_RGB;
  Result.Rgb.resize(PNG_IMAGE_SIZE(Png));
  if (!png_image_finish_read(&Png, nullptr, Result.Rgb.data(), 0, nullptr)) return Result;
  Result.Width = int(Png.width);
  Result.Height = int(Png.height);
  return Result;
}

bool PowerOfTwo(int N) { return N > 0 && (N & (N - 1)) == 0; }

TEST(MediaFiles, PicturesAre24BitRgbWithPowerOfTwoSides) {
  for (const char* Name : {"car0", "car1", "car2", "car3", "car4", "car5", "car6", "car7", "ruota",
                           "cassa", "marmoblu", "text", "road", "gate", "grass", "font", "hudfont"}) {
    SCOPED_TRACE(Name);
    const Image P = LoadPicture(Name);
    EXPECT_EQ(P.BitDepth, 8);
    EXPECT_EQ(P.ColourType, PNG_COLOR_TYPE_RGB);
    EXPECT_TRUE(PowerOfTwo(P.Width) && PowerOfTwo(P.Height)) << P.Width << " x " << P.Height;
  }
}

TEST(MediaFiles, EachCarSkinHasItsOwnDominantColour) {
  std::vector<std::array<double, 3>> Means;
  for (int I = 0; I < 8; ++I) Means.push_back(LoadPicture("car" + std::to_string(I)).Mean());
  for (size_t I = 0; I < Means.size(); ++I)
    for (size_t J = I + 1; J < Means.size(); ++J) {
      const double D = std::hypot(Means[I][0] - Means[J][0], Means[I][1] - Means[J][1],
                                  Means[I][2] - Means[J][2]);
      EXPECT_GT(D, 0.12) << "car" << I << " and car" << J << " look alike";
    }
}

// The floor, the land beyond it, and a gate's posts and bar, repeat the
// picture end to end.
TEST(MediaFiles, TiledTexturesHaveNoSeams) {
  for (const char* Name : {"marmoblu", "grass", "gate"}) {
    SCOPED_TRACE(Name);
    const Image P = LoadPicture(Name);
    ASSERT_GT(P.Width, 1);
    // The step across the wrap is no larger than a typical step inside.
    auto Step = [&](int X0, int Y0, int X1, int Y1) {
      int Sum = 0;
      for (int K = 0; K < 3; ++K) Sum += std::abs(P.At(X0, Y0)[K] - P.At(X1, Y1)[K]);
      return Sum;
    };
    double Wrap = 0, Inside = 0;
    for (int I = 0; I < P.Height; ++I) {
      Wrap += Step(P.Width - 1, I, 0, I);
      Inside += Step(P.Width / 2 - 1, I, P.Width / 2, I);
    }
    for (int I = 0; I < P.Width; ++I) {
      Wrap += Step(I, P.Height - 1, I, 0);
      Inside += Step(I, P.Height / 2 - 1, I, P.Height / 2);
    }
    EXPECT_LT(Wrap, 1.5 * Inside);
  }
}

// Seen from far away a gate is its two colours: nearly every texel is close
// to one of them, they are far apart, and both cross every row and column
// (diagonal stripes, so a thin post shows both too).
TEST(MediaFiles, GateIsStripedInTwoColoursFarApart) {
  const Image P = LoadPicture("gate");
  ASSERT_GT(P.Width, 0);
  // Split at the mean brightness, then measure each half's mean colour.
  auto Brightness = [](const uint8_t* C) { return (C[0] + C[1] + C[2]) / (3 * 255.0); };
  const std::array<double, 3> Mean = P.Mean();
  const double Split = (Mean[0] + Mean[1] + Mean[2]) / 3;
  std::array<double, 3> Colour[2] = {};
  int Count[2] = {};
  std::vector<int> Rows(size_t(P.Height) * 2), Columns(size_t(P.Width) * 2);
  for (int Y = 0; Y < P.Height; ++Y)
    for (int X = 0; X < P.Width; ++X) {
      const uint8_t* C = P.At(X, Y);
      const int Light = Brightness(C) > Split;
      for (int K = 0; K < 3; ++K) Colour[Light][size_t(K)] += C[K] / 255.0;
      ++Count[Light];
      ++Rows[size_t(Y) * 2 + size_t(Light)];
      ++Columns[size_t(X) * 2 + size_t(Light)];
    }
  for (int L = 0; L < 2; ++L) {
    ASSERT_GT(Count[L], P.Width * P.Height / 3) << "half " << L;
    for (double& V : Colour[L]) V /= Count[L];
  }
  auto Distance = [](const std::array<double, 3>& A, const std::array<double, 3>& B) {
    return std::hypot(A[0] - B[0], A[1] - B[1], A[2] - B[2]);
  };
  EXPECT_GT(Distance(Colour[0], Colour[1]), 0.6);
  int Near = 0;
  for (int Y = 0; Y < P.Height; ++Y)
    for (int X = 0; X < P.Width; ++X) {
      const uint8_t* C = P.At(X, Y);
      const std::array<double, 3> T = {C[0] / 255.0, C[1] / 255.0, C[2] / 255.0};
      Near += std::min(Distance(T, Colour[0]), Distance(T, Colour[1])) < 0.1;
    }
  EXPECT_GT(Near, P.Width * P.Height * 8 / 10);
  for (int N : Rows) EXPECT_GT(N, 0);
  for (int N : Columns) EXPECT_GT(N, 0);
}

TEST(MediaFiles, FontHasAWhiteGlyphInEveryCellOfPrintableAscii) {
  const Image Font = LoadPicture("font");
  ASSERT_EQ(Font.Width, 128);
  ASSERT_EQ(Font.Height, 128);
  for (int Y = 0; Y < 128; ++Y)
    for (int X = 0; X < 128; ++X) {
      const uint8_t* C = Font.At(X, Y);
      ASSERT_TRUE((C[0] == 0 || C[0] == 255) && C[0] == C[1] && C[1] == C[2]) << X << "," << Y;
      const int Code = 32 + (Y / 8) * 16 + X / 6;
      const bool Spacing = X >= 96 || X % 6 == 5 || Y % 8 == 7;
      if (Spacing || Code > 126) {
        EXPECT_EQ(C[0], 0) << "code " << Code << " at " << X << "," << Y;
      }
    }
  for (int Code = 33; Code <= 126; ++Code) {
    int Lit = 0;
    const int CX = ((Code - 32) % 16) * 6, CY = ((Code - 32) / 16) * 8;
    for (int Y = 0; Y < 8; ++Y)
      for (int X = 0; X < 6; ++X) Lit += Font.At(CX + X, CY + Y)[0] == 255;
    EXPECT_GT(Lit, 0) << "code " << Code;
  }
  // Space is blank; A (column 1, row 2) has its crossbar on glyph row 3.
  for (int X = 0; X < 6; ++X)
    for (int Y = 0; Y < 8; ++Y) EXPECT_EQ(Font.At(X, Y)[0], 0);
  for (int X = 0; X < 5; ++X) EXPECT_EQ(Font.At(6 + X, 16 + 3)[0], 255);
}

// The display's font: cells of 8 x 16 from the space, black but for a glyph
// of 5 x 9 in the corner; the glyphs of the small font above the baseline,
// and only the ones that hang below it reaching under it.
TEST(MediaFiles, HudFontHasTheSmallFontsGlyphsAndDescendersBelowTheBaseline) {
  const Image Font = LoadPicture("hudfont"), Small = LoadPicture("font");
  ASSERT_EQ(Font.Width, 128);
  ASSERT_EQ(Font.Height, 128);
  const std::string Descending = ",;_gjpqy";
  for (int Y = 0; Y < 128; ++Y)
    for (int X = 0; X < 128; ++X) {
      const uint8_t* C = Font.At(X, Y);
      ASSERT_TRUE((C[0] == 0 || C[0] == 255) && C[0] == C[1] && C[1] == C[2]) << X << "," << Y;
      const int Code = 32 + (Y / 16) * 16 + X / 8, GX = X % 8, GY = Y % 16;
      const bool Descends = Descending.find(char(Code)) != std::string::npos;
      if (GX >= 5 || GY >= 9 || Code > 126 || (GY >= 7 && !Descends)) {
        EXPECT_EQ(C[0], 0) << "code " << Code << " at " << X << "," << Y;
        continue;
      }
      const int K = Code - 32;
      if (GY < 7 && !Descends) {
        EXPECT_EQ(C[0], Small.At((K % 16) * 6 + GX, (K / 16) * 8 + GY)[0]) << "code " << Code;
      }
    }
  for (const char Code : Descending) {
    int Below = 0;
    const int CX = ((Code - 32) % 16) * 8, CY = ((Code - 32) / 16) * 16;
    for (int Y = 7; Y < 9; ++Y)
      for (int X = 0; X < 5; ++X) Below += Font.At(CX + X, CY + Y)[0] == 255;
    EXPECT_GT(Below, 0) << Code;
  }
}

}  // namespace
