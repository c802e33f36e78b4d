// file_name.cpp: derive_file_name.
#include <surfkit/files/file_name.h>

#include <cstring>

namespace surfkit {

int derive_file_name(const char* name, const char* extension, char (&out)[file_name_capacity]) {
  if (name == nullptr || extension == nullptr) return 0;
  constexpr std::size_t longest = file_name_capacity - 1;  // room for the NUL
  // The whole name is copied into the buffer before it is cut, so it must fit too.
  const std::size_t name_length = strnlen(name, longest + 1);
  if (name_length > longest) return 0;
  const char* dot = static_cast<const char*>(std::memchr(name, '.', name_length));
  const std::size_t base_length = dot ? static_cast<std::size_t>(dot - name) : name_length;
  const std::size_t extension_length = strnlen(extension, longest + 1);
  if (base_length + extension_length > longest) return 0;
  std::memcpy(out, name, base_length);
  std::memcpy(out + base_length, extension, extension_length);
  out[base_length + extension_length] = '\0';
  return 1;
}

}  // namespace surfkit
