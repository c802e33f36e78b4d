// elf_needed.cpp: DT_NEEDED read from the section headers and the dynamic
// section's string table, bounds checked against the file.
#include "support/elf_needed.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace surfkit_test {

// Loads the whole file, copies out the ELF header and section table, then turns the DT_NEEDED
// entries of the dynamic section into names. A file shorter than the header, or whose section
// table runs past its end, gives an empty list.
std::vector<std::string> needed_libraries(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string file = bytes.str();
  std::vector<std::string> names;
  Elf64_Ehdr header;
  if (file.size() < sizeof header) return names;
  std::memcpy(&header, file.data(), sizeof header);
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (header.e_shoff + sections.size() * sizeof(Elf64_Shdr) > file.size()) return names;
  std::memcpy(sections.data(), file.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type != SHT_DYNAMIC || section.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strings = sections[section.sh_link];
    for (std::size_t at = section.sh_offset; at + sizeof(Elf64_Dyn) <= section.sh_offset + section.sh_size;
         at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      std::memcpy(&entry, file.data() + at, sizeof entry);
      // DT_NULL ends the dynamic array, and the section may hold spare entries after it.
      if (entry.d_tag == DT_NULL) break;
      // d_val counts from the start of the linked string table, so that table's file offset is
      // added; the name then runs to its NUL.
      if (entry.d_tag == DT_NEEDED && strings.sh_offset + entry.d_un.d_val < file.size())
        names.emplace_back(file.c_str() + strings.sh_offset + entry.d_un.d_val);
    }
  }
  return names;
}

}  // namespace surfkit_test
