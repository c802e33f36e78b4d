// directory.h: what a directory holds, for tests that check what a save left behind.
#ifndef SURFKIT_TESTS_DIRECTORY_H
#define SURFKIT_TESTS_DIRECTORY_H

#include <string>
#include <vector>

namespace surfkit_test {

// The names in the directory, sorted, without "." and "..".
std::vector<std::string> directory_names(const std::string& path = ".");

}  // namespace surfkit_test

#endif
