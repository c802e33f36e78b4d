// elf_needed.h: the libraries a program names as needed, read from its file,
// for the tests that keep optional libraries out of the command's start-up.
#ifndef SURFKIT_TESTS_ELF_NEEDED_H
#define SURFKIT_TESTS_ELF_NEEDED_H

#include <string>
#include <vector>

namespace surfkit_test {

// The DT_NEEDED entries of a 64-bit ELF file's dynamic section, in order;
// empty when the file cannot be read as one.
std::vector<std::string> needed_libraries(const std::string& path);

}  // namespace surfkit_test

#endif
