// file_name.cpp: derive_file_name.
#include <surfkit/files/file_name.h>

#include <cerrno>
#include <cstring>

#include <surfkit/view/failure.h>

namespace surfkit {

void set_file_name_failure(const char* routine, const char* name) {
  if (name == nullptr)
    set_failure(routine, "no file name given", nullptr, 0);
  else
    set_failure(routine, "cannot use the name", name, ENAMETOOLONG);
}

int name_file(const char* routine, const char* name, const char* extension, char (&out)[file_name_capacity]) {
  if (derive_file_name(name, extension, out)) return 1;
  // derive_file_name has already recorded the refusal under its own name; recording it again names
  // the calling routine instead.
  set_file_name_failure(routine, name);
  return 0;
}

int derive_file_name(const char* name, const char* extension, char (&out)[file_name_capacity]) {
  if (extension == nullptr) {
    set_failure("derive_file_name", "no extension given", nullptr, 0);
    return 0;
  }
  if (name == nullptr) {
    set_file_name_failure("derive_file_name", name);
    return 0;
  }
  // Both strnlen calls stop at 80, so an overlong string measures 80 and fails the test below
  // without being scanned to its end.
  constexpr std::size_t longest = file_name_capacity - 1;  // room for the NUL
  // The whole name is copied into the buffer before it is cut, so it must fit too.
  const std::size_t name_length = strnlen(name, longest + 1);
  // The first dot counts even in a directory: "v1.2/hill" with ".IMG" becomes "v1.IMG".
  const char* dot = static_cast<const char*>(std::memchr(name, '.', name_length));
  const std::size_t base_length = dot ? static_cast<std::size_t>(dot - name) : name_length;
  const std::size_t extension_length = strnlen(extension, longest + 1);
  // With ".IMG", a 75-character base just fits (79) and 76 is refused.
  if (name_length > longest || base_length + extension_length > longest) {
    set_file_name_failure("derive_file_name", name);
    return 0;
  }
  // Nothing is written to out before this point, so a refusal leaves it untouched. memcpy requires
  // that name and extension don't overlap out.
  std::memcpy(out, name, base_length);
  std::memcpy(out + base_length, extension, extension_length);
  out[base_length + extension_length] = '\0';
  return 1;
}

}  // namespace surfkit
