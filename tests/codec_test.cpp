// codec_test.cpp: the byte layouts of words and 10-byte Reals.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

#include <surfkit/files/codec.h>
#include <surfkit/view/real.h>

namespace {

using surfkit::Real;
using surfkit::Word;
using Bytes10 = std::array<unsigned char, 10>;

constexpr unsigned char kGuard = 0xA5;

// The codec the files use, and the one by arithmetic that machines without the
// x87 layout in memory use: both are compiled and tested here.
struct Codec {
  const char* name;
  void (*encode)(Real, unsigned char*);
  Real (*decode)(const unsigned char*);
};
void PrintTo(const Codec& codec, std::ostream* os) { *os << codec.name; }
const Codec kFileCodec = {"file_codec", surfkit::encode_real, surfkit::decode_real};
const Codec kValueCodec = {"by_value", surfkit::encode_real_by_value, surfkit::decode_real_by_value};

// Encodes into the middle of a guarded buffer and checks that exactly ten bytes
// were written (a memcpy of the 16-byte long double would spill over).
Bytes10 encode(Real value, const Codec& codec = kFileCodec) {
  unsigned char buffer[14];
  std::memset(buffer, kGuard, sizeof buffer);
  codec.encode(value, buffer + 2);
  EXPECT_EQ(kGuard, buffer[0]);
  EXPECT_EQ(kGuard, buffer[1]);
  EXPECT_EQ(kGuard, buffer[12]);
  EXPECT_EQ(kGuard, buffer[13]);
  Bytes10 out;
  std::memcpy(out.data(), buffer + 2, 10);
  return out;
}

bool same_real(Real a, Real b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

struct RealCase {
  const char* name;
  Real value;
  Bytes10 bytes;  // significand low byte first, then sign/exponent low byte first
};

// Bytes worked out by hand from the 80-bit layout: value = sig / 2^63 * 2^(e - 16383).
const RealCase kRealCases[] = {
    {"one", 1, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},  // sig 2^63, e 0x3FFF
    {"minus_two", -2, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}},  // e 0x4000, sign set
    {"half", Real(0.5), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F}},
    {"three", 3, {0, 0, 0, 0, 0, 0, 0, 0xC0, 0x00, 0x40}},  // 1.5 * 2^1
    // The double 0.1 = 0x1.999999999999Ap-4: its 53 bits shifted up by 11.
    {"double_tenth", Real(0.1), {0x00, 0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}},
    {"low_bit_of_significand", 1 + std::ldexp(Real(1), -63), {1, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
    {"two_pow_minus_200", std::ldexp(Real(1), -200), {0, 0, 0, 0, 0, 0, 0, 0x80, 0x37, 0x3F}},  // e 16183
    {"largest_finite", std::numeric_limits<Real>::max(),
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F}},
    {"smallest_normal", std::numeric_limits<Real>::min(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00}},
    {"smallest_subnormal", std::numeric_limits<Real>::denorm_min(), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"largest_subnormal_negative", -(std::numeric_limits<Real>::min() - std::numeric_limits<Real>::denorm_min()),
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80}},
    {"zero", 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"negative_zero", -0.0L, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80}},
    {"plus_infinity", std::numeric_limits<Real>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
    {"minus_infinity", -std::numeric_limits<Real>::infinity(), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF}},
    {"quiet_nan", std::numeric_limits<Real>::quiet_NaN(), {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F}},
};

class CodecRealTest : public ::testing::TestWithParam<Codec> {};

INSTANTIATE_TEST_SUITE_P(BothCodecs, CodecRealTest, ::testing::Values(kFileCodec, kValueCodec),
                         [](const ::testing::TestParamInfo<Codec>& info) { return std::string(info.param.name); });

TEST_P(CodecRealTest, EncodesTheHandWorkedBytes) {
  for (const RealCase& c : kRealCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.bytes, encode(c.value, GetParam()));
  }
}

TEST_P(CodecRealTest, DecodesTheHandWorkedBytes) {
  for (const RealCase& c : kRealCases) {
    SCOPED_TRACE(c.name);
    const Real got = GetParam().decode(c.bytes.data());
    EXPECT_TRUE(same_real(c.value, got)) << double(got);
  }
}

TEST_P(CodecRealTest, NegativeNanKeepsItsSign) {
  const Real nan = -std::numeric_limits<Real>::quiet_NaN();
  EXPECT_EQ((Bytes10{0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0xFF}), encode(nan, GetParam()));
  EXPECT_TRUE(same_real(nan, GetParam().decode(encode(nan, GetParam()).data())));
}

// Deterministic spread of Reals over the whole exponent range, both signs.
Real spread_value(std::uint64_t& state) {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  const std::uint64_t sig = (state >> 11) | (state << 53);
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  const int exponent = static_cast<int>((state >> 33) % 32700) - 16350;
  const Real magnitude = std::ldexp(static_cast<Real>(sig | (1ull << 63)), exponent - 63);
  return (state & 1) ? -magnitude : magnitude;
}

TEST_P(CodecRealTest, RoundTripsEveryValueExactly) {
  const Codec& codec = GetParam();
  std::uint64_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    const Real v = spread_value(state);
    const Real back = codec.decode(encode(v, codec).data());
    ASSERT_TRUE(same_real(v, back)) << i;
  }
  // Subnormals: every significand bit pattern stands for itself.
  for (int shift = 0; shift < 63; ++shift) {
    const Real v = std::ldexp(Real(0x5A5A5A5A5A5A5A5Aull >> shift), -16445);
    ASSERT_TRUE(same_real(v, codec.decode(encode(v, codec).data()))) << shift;
  }
}

TEST_P(CodecRealTest, CanonicalBytesRoundTripUnchanged) {
  const Codec& codec = GetParam();
  std::uint64_t state = 99;
  for (int i = 0; i < 20000; ++i) {
    Bytes10 b;
    for (auto& byte : b) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      byte = static_cast<unsigned char>(state >> 56);
    }
    b[7] |= 0x80;  // integer bit set
    const unsigned exponent = (b[8] | (b[9] << 8)) & 0x7FFFu;
    if (exponent == 0 || exponent == 0x7FFF) b[8] = 0x10;  // keep to normal numbers
    ASSERT_EQ(b, encode(codec.decode(b.data()), codec)) << i;
  }
}

// Encodings no arithmetic produces, each with its ten bytes (significand low
// byte first, then sign and exponent low byte first).
const RealCase kOddEncodings[] = {
    // A NaN a surface function may return, its payload in the low significand bits.
    {"nan_payload", 0, {0x00, 0x08, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F}},
    {"negative_nan_payload", 0, {0x34, 0x12, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0xFF}},
    {"signalling_nan", 0, {1, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}},
    {"pseudo_infinity", 0, {0, 0, 0, 0, 0, 0, 0, 0x00, 0xFF, 0x7F}},
    {"pseudo_nan", 0, {5, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0xFF}},
    {"unnormal", 0, {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F}},
    {"unnormal_zero_significand", 0, {0, 0, 0, 0, 0, 0, 0, 0, 0x34, 0x12}},
    {"pseudo_denormal", 0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x00}},
    {"negative_pseudo_denormal", 0, {7, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x80}},
};

// The file codec keeps every encoding: the bytes read are the bytes written back.
TEST(CodecFileRealTest, OddEncodingsKeepTheirBytes) {
  if (!surfkit::real_bytes_in_memory) GTEST_SKIP() << "long double is not the x87 format here";
  for (const RealCase& c : kOddEncodings) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.bytes, encode(surfkit::decode_real(c.bytes.data())));
  }
  std::uint64_t state = 7;
  for (int i = 0; i < 100000; ++i) {
    Bytes10 b;
    for (auto& byte : b) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      byte = static_cast<unsigned char>(state >> 56);
    }
    ASSERT_EQ(b, encode(surfkit::decode_real(b.data()))) << i;
  }
}

// A NaN made by arithmetic keeps its payload on the way out, as the patch file's depth would.
TEST(CodecFileRealTest, NanPayloadOfAComputedValueIsStored) {
  if (!surfkit::real_bytes_in_memory) GTEST_SKIP() << "long double is not the x87 format here";
  const Bytes10 payload = {0x00, 0x08, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F};
  volatile Real nan = surfkit::decode_real(payload.data());
  volatile Real one = 1;
  const Real sum = nan + one;  // x87 arithmetic propagates a quiet NaN's payload
  EXPECT_EQ(payload, encode(sum));
}

TEST(CodecValueRealTest, NonCanonicalBytesDecodeToTheirValue) {
  // Unnormal: integer bit clear with a normal exponent: 0.5 * 2^0.
  const Bytes10 unnormal = {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F};
  EXPECT_EQ(Real(0.5), surfkit::decode_real_by_value(unnormal.data()));
  // Pseudo-denormal: integer bit set with exponent 0: the smallest normal.
  const Bytes10 pseudo_denormal = {0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0};
  EXPECT_EQ(std::numeric_limits<Real>::min(), surfkit::decode_real_by_value(pseudo_denormal.data()));
  // A signalling NaN pattern still decodes as a NaN.
  const Bytes10 signalling = {1, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F};
  EXPECT_TRUE(std::isnan(surfkit::decode_real_by_value(signalling.data())));
}

// The decode by ldexp alone, written out independently of the codec: what every
// encoding denotes. decode_real_by_value takes a shorter road for normal encodings.
Real value_by_ldexp(const Bytes10& b) {
  std::uint64_t sig = 0;
  for (int i = 7; i >= 0; --i) sig = (sig << 8) | b[i];
  const unsigned se = b[8] | (b[9] << 8);
  const int biased = static_cast<int>(se & 0x7FFFu);
  Real m;
  if (biased == 0x7FFF)
    m = (sig << 1) == 0 ? std::numeric_limits<Real>::infinity() : std::numeric_limits<Real>::quiet_NaN();
  else
    m = std::ldexp(static_cast<Real>(sig), (biased == 0 ? 1 : biased) - 16383 - 63);
  return (se & 0x8000u) ? -m : m;
}

// The ten bytes that hold a Real's value in memory (the rest is padding).
Bytes10 memory_bits(Real v) {
  Bytes10 out;
  std::memcpy(out.data(), &v, 10);
  return out;
}

TEST(CodecValueRealTest, DecodeAgreesWithLdexpBitForBitOnAnyBytes) {
  std::uint64_t state = 2024;
  auto next_byte = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned char>(state >> 56);
  };
  // Every biased exponent, both signs, with the integer bit set (normal,
  // pseudo-denormal, infinity and NaN patterns) and clear (unnormal, subnormal,
  // pseudo-infinity and pseudo-NaN), each with a few random significands.
  for (unsigned exponent = 0; exponent <= 0x7FFF; ++exponent) {
    for (int round = 0; round < 8; ++round) {
      Bytes10 b;
      for (int i = 0; i < 8; ++i) b[i] = next_byte();
      if (round == 0) b = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // significand all zeros, then
      if (round == 1) b.fill(0xFF);                       // all ones
      b[7] = static_cast<unsigned char>(round % 2 ? b[7] | 0x80 : b[7] & 0x7F);
      if (round == 2) b[7] = 0x80;  // a bare integer bit: the exact powers of two
      const unsigned se = exponent | ((round & 4) ? 0x8000u : 0u);
      b[8] = static_cast<unsigned char>(se & 0xFF);
      b[9] = static_cast<unsigned char>(se >> 8);
      ASSERT_EQ(memory_bits(value_by_ldexp(b)), memory_bits(surfkit::decode_real_by_value(b.data())))
          << "exponent " << exponent << " round " << round;
    }
  }
  // Wholly random bytes.
  for (int i = 0; i < 200000; ++i) {
    Bytes10 b;
    for (auto& byte : b) byte = next_byte();
    ASSERT_EQ(memory_bits(value_by_ldexp(b)), memory_bits(surfkit::decode_real_by_value(b.data()))) << i;
  }
}

struct WordCase {
  const char* name;
  Word value;
  unsigned char low, high;
};

const WordCase kWordCases[] = {
    {"zero", 0, 0x00, 0x00},         {"one", 1, 0x01, 0x00},
    {"minus_one", -1, 0xFF, 0xFF},   {"byte_order", 0x1234, 0x34, 0x12},
    {"largest", 32767, 0xFF, 0x7F},  {"smallest", -32768, 0x00, 0x80},
    {"minus_256", -256, 0x00, 0xFF}, {"low_byte_high_bit", 0x0080, 0x80, 0x00},
};

TEST(CodecWordTest, LittleEndianTwosComplement) {
  for (const WordCase& c : kWordCases) {
    SCOPED_TRACE(c.name);
    unsigned char buffer[4] = {kGuard, kGuard, kGuard, kGuard};
    surfkit::encode_word(c.value, buffer + 1);
    EXPECT_EQ(kGuard, buffer[0]);
    EXPECT_EQ(c.low, buffer[1]);
    EXPECT_EQ(c.high, buffer[2]);
    EXPECT_EQ(kGuard, buffer[3]);
    const unsigned char in[2] = {c.low, c.high};
    EXPECT_EQ(c.value, surfkit::decode_word(in));
  }
}

TEST(CodecWordTest, EveryWordRoundTrips) {
  for (int v = -32768; v <= 32767; ++v) {
    unsigned char b[2];
    surfkit::encode_word(static_cast<Word>(v), b);
    ASSERT_EQ(v, surfkit::decode_word(b));
  }
}

}  // namespace
