// patch_depths.cpp: the records' depths kept beside the patch file, found again
// by their bytes after the sort: a hash table of the bytes, each slot the first
// entry written with them, which chains the others in the order they were written.
#include <cstring>

#include <surfkit/render/render_local.h>

namespace surfkit {

namespace {

inline bool same_bytes(const unsigned char* a, const unsigned char* b) {
  return std::memcmp(a, b, patch_record_bytes) == 0;
}

std::uint64_t hash_bytes(const unsigned char* bytes) {
  std::uint64_t h = 0x9e3779b97f4a7c15u;
  for (int at = 0; at < patch_record_bytes; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + at, at + 8 <= patch_record_bytes ? 8 : patch_record_bytes - at);
    h = (h ^ word) * 0xff51afd7ed558ccdu;
    h ^= h >> 32;
  }
  return h;
}

// The slot holding the first entry with these bytes, or the empty slot where it would go.
std::size_t slot_of(const PatchDepthTable& table, const unsigned char* bytes) {
  const std::size_t mask = table.slots.size() - 1;
  for (std::size_t slot = hash_bytes(bytes) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t first = table.slots[slot];
    if (first == PatchDepthTable::none || same_bytes(table.entries[first].bytes, bytes)) return slot;
  }
}

// The first entry with the record's bytes; none when there is none.
std::uint32_t first_entry(const PatchDepthTable& table, const PatchRecord& record) {
  if (table.slots.empty()) return PatchDepthTable::none;
  unsigned char bytes[patch_record_bytes];
  encode_patch(record, bytes);
  return table.slots[slot_of(table, bytes)];
}

}  // namespace

void index_patch_depths(PatchDepthTable& table) {
  table.entries.resize(table.written);
  std::size_t size = 16;
  while (size < 2 * table.entries.size()) size *= 2;  // at most half full
  table.slots.assign(size, PatchDepthTable::none);
  table.taken.assign(table.entries.size(), PatchDepthTable::none);
  std::vector<std::uint32_t> last(table.entries.size());  // at a first entry: the last one chained to it
  for (std::uint32_t i = 0; i < table.entries.size(); ++i) {
    PatchDepthTable::Entry& e = table.entries[i];
    e.next = PatchDepthTable::none;
    std::uint32_t& first = table.slots[slot_of(table, e.bytes)];
    if (first == PatchDepthTable::none) {
      first = last[i] = table.taken[i] = i;
    } else {
      table.entries[last[first]].next = i;
      last[first] = i;
    }
  }
}

const PatchDepths* unique_patch_depths(const PatchDepthTable& table, const PatchRecord& record, bool& shared) {
  const std::uint32_t first = first_entry(table, record);
  shared = first != PatchDepthTable::none && table.entries[first].next != PatchDepthTable::none;
  return first == PatchDepthTable::none || shared ? nullptr : &table.entries[first].depths;
}

const PatchDepths* take_patch_depths(PatchDepthTable& table, const PatchRecord& record) {
  const std::uint32_t first = first_entry(table, record);
  if (first == PatchDepthTable::none) return nullptr;
  const std::uint32_t at = table.taken[first];
  if (at == PatchDepthTable::none) return nullptr;
  table.taken[first] = table.entries[at].next;
  return &table.entries[at].depths;
}

}  // namespace surfkit
