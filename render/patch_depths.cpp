// patch_depths.cpp: the records' depths kept beside the patch file, found again
// by their bytes after the sort.
#include <algorithm>
#include <cstring>

#include <surfkit/render/render_local.h>

namespace surfkit {

namespace {

inline int compare_bytes(const unsigned char* a, const unsigned char* b) {
  return std::memcmp(a, b, patch_record_bytes);
}

// The first entry not ordered before bytes.
std::vector<PatchDepthTable::Entry>::const_iterator first_entry(const PatchDepthTable& table,
                                                                const unsigned char* bytes) {
  return std::lower_bound(table.entries.begin(), table.entries.end(), bytes,
                          [](const PatchDepthTable::Entry& e, const unsigned char* b) {
                            return compare_bytes(e.bytes, b) < 0;
                          });
}

}  // namespace

void add_patch_depths(PatchDepthTable& table, const unsigned char (&bytes)[patch_record_bytes],
                      const PatchDepths& depths) {
  PatchDepthTable::Entry e;
  std::memcpy(e.bytes, bytes, patch_record_bytes);
  e.depths = depths;
  table.entries.push_back(e);
}

void index_patch_depths(PatchDepthTable& table) {
  std::stable_sort(table.entries.begin(), table.entries.end(),
                   [](const PatchDepthTable::Entry& a, const PatchDepthTable::Entry& b) {
                     return compare_bytes(a.bytes, b.bytes) < 0;
                   });
  table.taken.assign(table.entries.size(), 0);
}

const PatchDepths* unique_patch_depths(const PatchDepthTable& table, const PatchRecord& record, bool& shared) {
  unsigned char bytes[patch_record_bytes];
  encode_patch(record, bytes);
  const auto first = first_entry(table, bytes);
  shared = false;
  if (first == table.entries.end() || compare_bytes(first->bytes, bytes) != 0) return nullptr;
  const auto next = first + 1;
  if (next != table.entries.end() && compare_bytes(next->bytes, bytes) == 0) {
    shared = true;
    return nullptr;
  }
  return &first->depths;
}

const PatchDepths* take_patch_depths(PatchDepthTable& table, const PatchRecord& record) {
  unsigned char bytes[patch_record_bytes];
  encode_patch(record, bytes);
  const auto first = first_entry(table, bytes);
  if (first == table.entries.end() || compare_bytes(first->bytes, bytes) != 0) return nullptr;
  const std::size_t start = static_cast<std::size_t>(first - table.entries.begin());
  const std::size_t at = start + table.taken[start];
  if (at >= table.entries.size() || compare_bytes(table.entries[at].bytes, bytes) != 0) return nullptr;
  ++table.taken[start];
  return &table.entries[at].depths;
}

}  // namespace surfkit
