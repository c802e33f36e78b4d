// Surface normals by central differences, and the shading rule: shade, face
// side and level.
#include <surfkit/render/shading.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <surfkit/view/view_state.h>

namespace {

using surfkit::Real;
using surfkit::Word;

// Surfaces of the cases; the expected normals are dS/du x dS/dv worked out by hand.
Real cyl_x(Real u, Real) { return 3 * surfkit::real_cos(u); }
Real cyl_y(Real u, Real) { return 3 * surfkit::real_sin(u); }
Real helix_x(Real u, Real v) { return v * surfkit::real_cos(u); }
Real helix_y(Real u, Real v) { return v * surfkit::real_sin(u); }
Real param_u(Real u, Real) { return u; }
Real param_v(Real, Real v) { return v; }
Real zero(Real, Real) { return 0; }

struct NormalCase {
  const char* name;
  surfkit::SurfaceFn x, y, z;
  Real u, v;
  double nx, ny, nz;  // expected normal
  Word flag;
};

TEST(SurfaceNormalTest, KnownSurfaces) {
  const double pi = 3.141592653589793;
  const NormalCase cases[] = {
      {"cylinder_u0", cyl_x, cyl_y, param_v, 0, 0, 3, 0, 0, 1},
      {"cylinder_u1", cyl_x, cyl_y, param_v, 1, Real(-2.5), 3 * std::cos(1.0), 3 * std::sin(1.0), 0, 1},
      {"cylinder_u4", cyl_x, cyl_y, param_v, 4, 7, 3 * std::cos(4.0), 3 * std::sin(4.0), 0, 1},
      {"helicoid_axis", helix_x, helix_y, param_u, Real(0.5), 0, -std::sin(0.5), std::cos(0.5), 0, 1},
      {"helicoid_v2", helix_x, helix_y, param_u, Real(2.0), 2, -std::sin(2.0), std::cos(2.0), -2, 1},
      {"helicoid_vneg", helix_x, helix_y, param_u, Real(pi), Real(-1.5), -std::sin(pi), std::cos(pi), 1.5, 1},
      {"plane_uv", param_u, param_v, zero, Real(0.3), Real(-0.7), 0, 0, 1, 1},
      {"plane_vu_flips", param_v, param_u, zero, Real(0.3), Real(-0.7), 0, 0, -1, 1},
      {"no_v_dependence", param_u, zero, zero, Real(0.3), Real(0.2), 0, 0, 0, 0},
  };
  for (const NormalCase& c : cases) {
    SCOPED_TRACE(c.name);
    Real nx = 99, ny = 99, nz = 99;
    EXPECT_EQ(surfkit::surface_normal(nx, ny, nz, c.x, c.y, c.z, c.u, c.v), c.flag);
    // The differences lose the double-rounded function values over a step of 2e-6.
    EXPECT_NEAR(static_cast<double>(nx), c.nx, 1e-8);
    EXPECT_NEAR(static_cast<double>(ny), c.ny, 1e-8);
    EXPECT_NEAR(static_cast<double>(nz), c.nz, 1e-8);
  }
}

// The plane (a u, v, 0) has the normal (0, 0, a): the flag turns at length normal_step.
Real scale_factor = 1;
Real scaled_u(Real u, Real) { return scale_factor * u; }

TEST(SurfaceNormalTest, FlagTurnsAtNormalStep) {
  struct Case {
    const char* name;
    double factor;
    Word flag;
  };
  const Case cases[] = {
      {"well_above", 1e-3, 1}, {"just_above", 1.01e-6, 1}, {"just_below", 0.99e-6, 0}, {"tiny", 1e-12, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scale_factor = Real(c.factor);
    Real nx, ny, nz;
    EXPECT_EQ(surfkit::surface_normal(nx, ny, nz, scaled_u, param_v, zero, 1, 1), c.flag);
    EXPECT_NEAR(static_cast<double>(nz), c.factor, c.factor * 1e-6);  // written also when the flag is 0
  }
}

// The twelve evaluations, in their order, none of them at (u, v) itself.
std::string calls;
void log_call(char component, Real u, Real v) {
  calls += component + std::to_string(std::lround(static_cast<double>(u * 1000000))) + "," +
           std::to_string(std::lround(static_cast<double>(v * 1000000))) + " ";
}
Real log_x(Real u, Real v) {
  log_call('x', u, v);
  return u;
}
Real log_y(Real u, Real v) {
  log_call('y', u, v);
  return v;
}
Real log_z(Real u, Real v) {
  log_call('z', u, v);
  return 0;
}

TEST(SurfaceNormalTest, EvaluationOrder) {
  calls.clear();
  Real nx, ny, nz;
  // At (0, 0) the neighbours are +-1e-6; the log shows them in millionths.
  surfkit::surface_normal(nx, ny, nz, log_x, log_y, log_z, 0, 0);
  EXPECT_EQ(calls,
            "x1,0 x-1,0 y1,0 y-1,0 z1,0 z-1,0 "
            "x0,1 x0,-1 y0,1 y0,-1 z0,1 z0,-1 ");
}

class ShadeTest : public ::testing::Test {
 protected:
  void SetUp() override { surfkit::view_state = surfkit::ViewState{}; }
};

// shade is the cosine between the normal and view_dir, whatever the normal's length.
TEST_F(ShadeTest, CosineWithViewDir) {
  surfkit::view_state.view_dir = {Real(0.6), 0, Real(0.8)};
  struct Case {
    const char* name;
    Real nx, ny, nz;
    double want;
  };
  const Case cases[] = {
      {"along", 3, 0, 4, 1},
      {"against", Real(-0.06), 0, Real(-0.08), -1},
      {"edge_on", 0, 5, 0, 0},
      {"x_axis", 2, 0, 0, 0.6},
      {"short_normal", 0, 0, Real(1e-9), 0.8},
      {"long_normal", 0, 0, Real(-1e150), -0.8},
      // The squared length 1e600 is infinite as a double: the rule itself gives 0.
      {"square_overflows_double", 0, 0, Real(-1e300), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(static_cast<double>(surfkit::shade_of_normal(c.nx, c.ny, c.nz)), c.want, 1e-15);
  }
}

// Normals that leave no cosine: zero length, a squared length that rounds to a
// double zero, NaN or infinite components. Such a patch gets shade 0: a front
// face at level 7.
TEST_F(ShadeTest, NoCosineGivesZeroShade) {
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  const Real inf = std::numeric_limits<Real>::infinity();
  surfkit::view_state.view_dir = {Real(0.6), 0, Real(0.8)};
  struct Case {
    const char* name;
    Real nx, ny, nz;
  };
  const Case cases[] = {
      {"zero", 0, 0, 0},
      {"negative_zeros", -0.0L, -0.0L, -0.0L},
      {"square_underflows_double", std::ldexp(Real(1), -700), 0, 0},  // 2^-1400 as a double is 0
      {"nan", nan, 0, 1},
      {"infinite", inf, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Real shade = surfkit::shade_of_normal(c.nx, c.ny, c.nz);
    EXPECT_EQ(shade, 0);
    EXPECT_FALSE(std::signbit(shade));
    EXPECT_TRUE(surfkit::is_front_face(shade));
    EXPECT_EQ(surfkit::shade_level(shade), 7);
  }
  // A view_dir of NaN leaves no cosine either.
  surfkit::view_state.view_dir = {nan, 0, 0};
  EXPECT_EQ(surfkit::shade_of_normal(1, 0, 0), 0);
}

// Levels and sides at the boundaries of the rule: ((1 + shade) * 15) / 2, truncated.
TEST(ShadeLevelTest, Boundaries) {
  struct Case {
    const char* name;
    Real shade;
    Word level;
    bool front;
  };
  const Real below_minus_one = std::nextafter(Real(-1), Real(-2));
  const Case cases[] = {
      {"zero_is_front_at_7", 0, 7, true},
      {"minus_zero_is_front", -0.0L, 7, true},
      {"just_below_zero_is_back_at_7", Real(-1e-10), 7, false},
      {"minus_one", -1, 0, false},
      {"rounding_below_minus_one", below_minus_one, 0, false},
      {"one", 1, 15, true},
      {"point_999", Real(0.999), 14, true},
      {"level_8_starts_at_1_15", Real(1) / 15 + Real(1e-12), 8, true},
      {"level_6_below_minus_1_15", -Real(1) / 15 - Real(1e-12), 6, false},
      {"half", Real(0.5), 11, true},
      {"beyond_one", 3, 30, true},  // view_dir not of unit length
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(surfkit::shade_level(c.shade), c.level);
    EXPECT_EQ(surfkit::is_front_face(c.shade), c.front);
  }
}

}  // namespace
