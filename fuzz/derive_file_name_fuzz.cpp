// derive_file_name_fuzz.cpp: any name and any extension, lengths around the
// 80-character work buffer.
//
// Input: a flags byte (names passed as null now and then), the name's length
// (0 to 255), the name's bytes, then the extension's bytes. Checks:
// - nothing is written outside the 80 bytes: once into a buffer of exactly 80
//   heap bytes (AddressSanitizer), once between guard regions that must keep
//   their pattern;
// - the result is 1 exactly when the whole name has at most 79 characters and
//   its cut (before the first '.') plus the extension at most 79, and then the
//   buffer holds the cut followed by the extension, NUL-terminated;
// - the caller's strings are unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <surfkit/files/file_name.h>
#include "fuzz_support.h"

namespace {

using namespace surfkit_fuzz;
constexpr int capacity = surfkit::file_name_capacity;
using NameBuffer = char[capacity];

constexpr unsigned char guard_byte = 0xA5;
struct Guarded {
  unsigned char before[32];
  char out[capacity];
  unsigned char after[32];
};

bool guard_intact(const unsigned char* guard, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (guard[i] != guard_byte) return false;
  return true;
}

// A NUL-terminated heap copy of exactly count bytes and the NUL.
char* heap_string(const std::uint8_t* bytes, std::size_t count) {
  char* s = new char[count + 1];
  if (count) std::memcpy(s, bytes, count);
  s[count] = '\0';
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  const std::uint8_t flags = in.byte();
  std::size_t name_length = in.byte();
  if (name_length > in.left()) name_length = in.left();
  char* name = heap_string(data + in.at, name_length);
  in.at += name_length;
  char* extension = heap_string(data + in.at, in.left());
  const bool null_name = flags == 0xFF, null_extension = flags == 0xFE;
  const char* name_arg = null_name ? nullptr : name;
  const char* extension_arg = null_extension ? nullptr : extension;

  // What the rule gives, worked out here from the strings themselves.
  const std::size_t length = std::strlen(name);
  std::size_t cut = 0;
  while (cut < length && name[cut] != '.') ++cut;
  const std::size_t extension_length = std::strlen(extension);
  const bool fits = !null_name && !null_extension && length <= capacity - 1 && cut + extension_length <= capacity - 1;

  char* name_copy = heap_string(reinterpret_cast<const std::uint8_t*>(name), length);
  char* extension_copy = heap_string(reinterpret_cast<const std::uint8_t*>(extension), extension_length);

  // Exactly 80 heap bytes: a write or read past them is an AddressSanitizer report.
  char* exact = new char[capacity];
  std::memset(exact, 'x', capacity);
  const int result = surfkit::derive_file_name(name_arg, extension_arg, *reinterpret_cast<NameBuffer*>(exact));

  Guarded* guarded = new Guarded;
  std::memset(guarded, guard_byte, sizeof *guarded);
  const int guarded_result = surfkit::derive_file_name(name_arg, extension_arg, guarded->out);

  check(guard_intact(guarded->before, sizeof guarded->before), "nothing written before the buffer");
  check(guard_intact(guarded->after, sizeof guarded->after), "nothing written after the buffer");
  check(result == guarded_result, "the same result for the same strings");
  check(result == (fits ? 1 : 0), "1 exactly when the name and the cut with the extension fit");
  if (result == 1) {
    check(std::memcmp(exact, name, cut) == 0, "the buffer starts with the cut base name");
    check(std::memcmp(exact + cut, extension, extension_length) == 0, "the extension follows the cut");
    check(exact[cut + extension_length] == '\0', "the name is NUL-terminated");
    check(std::memcmp(exact, guarded->out, cut + extension_length + 1) == 0, "both buffers hold the same name");
  }
  check(std::strcmp(name, name_copy) == 0, "the caller's name is unchanged");
  check(std::strcmp(extension, extension_copy) == 0, "the caller's extension is unchanged");

  delete guarded;
  delete[] exact;
  delete[] extension_copy;
  delete[] name_copy;
  delete[] extension;
  delete[] name;
  return 0;
}
