#include "tools/tides/catalogue.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string.h>
#include <map>

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif
#include <string_view>
#include <unordered_set>

#include "datafile/items.h"
#include "stations/substation_list.h"
#include "tools/tides/text.h"

namespace zorval::tides {
namespace {

namespace fs = std::filesystem;

constexpr off_t kLargestFile = 64 << 20;

// The fields of one CSV record (RFC 4180: quoted fields, doubled quotes, CR LF or LF).
// Returns false at the end of the text.
bool nextRecord(std::string_view text, std::size_t& at, std::vector<std::string>& fields) {
  fields.clear();
  if (at >= text.size()) return false;
  std::string field;
  while (true) {
    field.clear();
    if (at < text.size() && text[at] == '"') {
      ++at;
      while (at < text.size()) {
        const std::size_t quote = text.find('"', at);
        if (quote == std::string_view::npos) throw Failure("STATIONS.CSV: a quoted field is not closed");
        field.append(text.substr(at, quote - at));
        at = quote + 1;
        if (at < text.size() && text[at] == '"') {
          field += '"';
          ++at;
        } else {
          break;
        }
      }
    } else {
      const std::size_t end = text.find_first_of(",\r\n", at);
      const std::size_t stop = end == std::string_view::npos ? text.size() : end;
      field.append(text.substr(at, stop - at));
      at = stop;
    }
    fields.push_back(field);
    if (at >= text.size()) return true;
    if (text[at] == ',') {
      ++at;
      continue;
    }
    if (text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
    return true;
  }
}

bool isListName(std::string_view name) {
  if (name.size() < 8 || name.substr(0, 7) != "SUBREG.") return false;
  return name.find_first_not_of("0123456789", 7) == std::string_view::npos;
}

bool isFileStem(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

template <class Line>
int wholeNumber(const std::string& text, const char* what, Line row) {
  int value = 0;
  std::size_t used = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size()) {
    throw Failure("STATIONS.CSV line " + std::to_string(row()) + ": " + what + " is not a number");
  }
  return value;
}

template <class Line>
std::optional<double> optionalDegrees(const std::string& text, Line row) {
  if (text.empty()) return std::nullopt;
  double value = 0.0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || stop != text.data() + text.size() || !std::isfinite(value)) {
    throw Failure("STATIONS.CSV line " + std::to_string(row()) + ": a position is not a number");
  }
  return value;
}

ListReading readList(const fs::path& dir, const std::string& list) {
  const std::string content = readFile(dir / "SUBSTA" / list);
  ListReading reading = parseSubstationList(content);
  if (reading.problem != ListProblem::none) {
    throw Failure((dir / "SUBSTA" / list).string() + ": " + describeListProblem(reading));
  }
  return reading;
}

}  // namespace

std::string readFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Failure("cannot read " + path.string() + ": " + std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw Failure("cannot read " + path.string() + ": not a regular file");
  }
  if (info.st_size > kLargestFile) {
    ::close(fd);
    throw Failure("cannot read " + path.string() + ": larger than any catalogue file");
  }
  // Read straight into the string: no copy through a buffer.
  std::string content(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t got = ::read(fd, content.data() + done, content.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      throw Failure("cannot read " + path.string() + ": " + std::strerror(error));
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  content.resize(done);
  return content;
}

// The file mapped into memory: STATIONS.CSV is searched, not copied.
std::string_view mapFile(const fs::path& path, std::pair<void*, std::size_t>& mapping) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Failure("cannot read " + path.string() + ": " + std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kLargestFile) {
    ::close(fd);
    throw Failure("cannot read " + path.string() + ": not a regular file of a catalogue's size");
  }
  if (info.st_size == 0) {
    ::close(fd);
    return {};
  }
  void* address = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  const int error = errno;
  ::close(fd);
  if (address == MAP_FAILED) throw Failure("cannot read " + path.string() + ": " + std::strerror(error));
  mapping = {address, static_cast<std::size_t>(info.st_size)};
  return {static_cast<const char*>(address), static_cast<std::size_t>(info.st_size)};
}

struct Catalogue::Columns {
  std::size_t list = 0, position = 0, name = 0, reference = 0, id = 0, type = 0;
  std::size_t licence = std::string::npos, latitude = std::string::npos, longitude = std::string::npos,
              zone = std::string::npos, datum = std::string::npos, referenceId = std::string::npos;
  std::size_t count = 0;
};

namespace {

constexpr std::size_t kNone = std::string::npos;

// The first comma in [p, stop), or stop: eight bytes at a time, the fields being short.
const char* findComma(const char* p, const char* stop) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
  constexpr std::uint64_t kCommas = kOnes * static_cast<std::uint64_t>(',');
  while (stop - p >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    const std::uint64_t x = word ^ kCommas;  // a zero byte where the comma is
    const std::uint64_t zero = (x - kOnes) & ~x & kHighs;
    if (zero != 0) return p + (__builtin_ctzll(zero) >> 3);  // the lowest byte first (little-endian)
    p += 8;
  }
  while (p < stop && *p != ',') ++p;
  return p;
}

// The text of field `column` of the line [begin, end) when no field up to it is quoted.
std::optional<std::string_view> rawField(std::string_view text, std::size_t begin, std::size_t end, std::size_t column) {
  const char* const base = text.data();
  std::size_t at = begin;
  for (std::size_t c = 0; c < column; ++c) {
    if (at < end && text[at] == '"') return std::nullopt;
    at = static_cast<std::size_t>(findComma(base + at, base + end) - base);
    if (at == end) return std::nullopt;
    ++at;
  }
  if (at < end && text[at] == '"') return std::nullopt;
  std::size_t stop = static_cast<std::size_t>(findComma(base + at, base + end) - base);
  if (stop > at && text[stop - 1] == '\r') --stop;
  return text.substr(at, stop - at);
}

// The offset after n items of a list file from `at`: items end at a comma or a line end, a
// quoted text at its closing quote (and the terminator after it).
std::size_t skipItems(std::string_view content, std::size_t at, int n) {
  for (int i = 0; i < n && at < content.size(); ++i) {
    while (at < content.size() && content[at] == ' ') ++at;
    if (at < content.size() && content[at] == '"') {
      const std::size_t close = content.find('"', at + 1);
      at = close == std::string_view::npos ? content.size() : close + 1;
    }
    while (at < content.size() && content[at] != ',' && content[at] != '\r' && content[at] != '\n') ++at;
    if (at < content.size() && content[at] == '\r') ++at;
    if (at < content.size() && (content[at] == ',' || content[at] == '\n')) ++at;
  }
  return at;
}

// How foldForMatching treats each ASCII character: the letter or digit it becomes, kDrop, or
// kBreak.
constexpr char kDrop = 1, kBreak = 2;
constexpr std::array<char, 128> kAsciiFold = [] {
  std::array<char, 128> table{};
  for (int c = 0; c < 128; ++c) table[static_cast<std::size_t>(c)] = kBreak;
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = static_cast<char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = static_cast<char>(c - 'A' + 'a');
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = static_cast<char>(c);
  table['\''] = kDrop;
  table['`'] = kDrop;
  return table;
}();

}  // namespace

Catalogue::~Catalogue() {
  if (mapping_.first != nullptr) ::munmap(mapping_.first, mapping_.second);
}

Catalogue::Catalogue(fs::path dir) : dir_(std::move(dir)), columns_(std::make_unique<Columns>()) {
  const fs::path file = dir_ / "STATIONS.CSV";
  std::error_code error;
  if (fs::is_directory(file, error)) throw Failure("cannot read " + file.string() + ": it is a directory");
  text_ = mapFile(file, mapping_);
  std::size_t at = 0;
  std::vector<std::string> fields;
  if (!nextRecord(text_, at, fields)) throw Failure(file.string() + " is empty");
  firstRow_ = at;
  std::map<std::string, std::size_t> column;
  for (std::size_t i = 0; i < fields.size(); ++i) column[fields[i]] = i;
  auto index = [&](const char* name, bool required) -> std::size_t {
    auto it = column.find(name);
    if (it == column.end()) {
      if (required) throw Failure(file.string() + " has no column " + name);
      return kNone;
    }
    return it->second;
  };
  Columns& c = *columns_;
  c.list = index("list", true);
  c.position = index("position", true);
  c.name = index("name", true);
  c.reference = index("reference_file", true);
  c.id = index("source_id", true);
  c.type = index("type", true);
  c.licence = index("licence", false);
  c.latitude = index("latitude", false);
  c.longitude = index("longitude", false);
  c.zone = index("zone", false);
  c.datum = index("datum", false);
  c.referenceId = index("reference_source_id", false);
  c.count = fields.size();
}

template <class Visit>
void Catalogue::forEachRow(Visit visit) const {
  // Rows are lines: the catalogue's fields hold no line ends.
  const std::string_view text = text_;
  std::size_t at = firstRow_;
  while (at < text.size()) {
    const void* newline = std::memchr(text.data() + at, '\n', text.size() - at);
    const std::size_t end =
        newline == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(newline) - text.data());
    if (end > at && !(end == at + 1 && text[at] == '\r')) visit(at, end);
    at = end + 1;
  }
}

// How a row's name compares with a query: equal to it when folded, or holding all its words.
struct NameMatch {
  bool exact = false;
  bool words = false;
};

// Matches the names of rows against one folded query. The name is folded as it is read from
// its raw field, and a name in which no word begins with the first letter of the query is
// passed over without further comparison: most rows of a search end there.
class Catalogue::NameMatcher {
 public:
  explicit NameMatcher(std::string foldedQuery) : query_(std::move(foldedQuery)), words_(words(query_)) {}

  bool empty() const { return words_.empty(); }

  // The match of the row [begin, end) of text, whose name is field `column`.
  NameMatch test(Catalogue& catalogue, std::size_t begin, std::size_t end, std::size_t column) const {
    const std::string_view text = catalogue.text_;
    const char* p = text.data() + begin;
    const char* stop = text.data() + end;
    for (std::size_t c = 0; c < column; ++c) {
      p = findComma(p, stop);
      if (p == stop) return slow(catalogue, begin);
      ++p;
    }
    if (p < stop && *p == '"') return slow(catalogue, begin);
    const char* nameEnd = findComma(p, stop);
    // First a look for a word that begins with the query's first word, then the fold.
    const std::string_view first = words_.front();
    bool wordStart = true, anchored = false;
    for (const char* q = p; q < nameEnd && !anchored; ++q) {
      const auto c = static_cast<unsigned char>(*q);
      if (c >= 0x80) return slow(catalogue, begin);
      const char folded = kAsciiFold[c];
      if (folded > kBreak) {
        if (wordStart && folded == first.front()) {
          std::size_t i = 1;
          for (const char* r = q + 1; i < first.size() && r < nameEnd; ++r) {
            const auto d = static_cast<unsigned char>(*r);
            if (d >= 0x80) return slow(catalogue, begin);
            const char f = kAsciiFold[d];
            if (f == kDrop) continue;
            if (f != first[i]) break;
            ++i;
          }
          anchored = i == first.size();
        }
        wordStart = false;
      } else if (folded == kBreak) {
        wordStart = true;
      }
    }
    if (!anchored) return {};
    char buffer[512];
    std::size_t n = 0;
    bool pendingBreak = false;
    for (; p < nameEnd && *p != '\r'; ++p) {
      const auto c = static_cast<unsigned char>(*p);
      if (c >= 0x80 || n + 2 >= sizeof buffer) return slow(catalogue, begin);
      const char folded = kAsciiFold[c];
      if (folded > kBreak) {
        if (pendingBreak && n > 0) buffer[n++] = ' ';
        pendingBreak = false;
        buffer[n++] = folded;
      } else if (folded == kBreak) {
        pendingBreak = true;
      }
    }
    return compare(std::string_view(buffer, n));
  }

 private:
  NameMatch compare(std::string_view folded) const {
    return {folded == query_, matchesWords(folded, words_)};
  }
  // A name that is quoted or not plain ASCII: the row parsed, its name folded in full.
  NameMatch slow(Catalogue& catalogue, std::size_t begin) const {
    return compare(foldForMatching(catalogue.row(begin)->name));
  }

  std::string query_;
  std::vector<std::string_view> words_;
};

namespace {

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? (c >> 1) ^ 0x82F63B78u : c >> 1;
    table[n] = c;
  }
  return table;
}();

std::uint32_t crcByTable(std::uint32_t crc, const unsigned char* p, std::size_t n) {
  for (; n > 0; --n, ++p) crc = kCrcTable[(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return crc;
}

#if defined(__x86_64__)
// The processor's CRC-32C instruction, eight bytes at a time.
__attribute__((target("sse4.2"))) std::uint32_t crcByInstruction(std::uint32_t crc, const unsigned char* p,
                                                                  std::size_t n) {
  const auto word = [](const unsigned char* at) {
    std::uint64_t w;
    std::memcpy(&w, at, sizeof w);
    return w;
  };
  std::uint64_t c = crc;
  for (; n >= 64; n -= 64, p += 64) {
    for (int k = 0; k < 64; k += 8) c = _mm_crc32_u64(c, word(p + k));
  }
  for (; n >= 8; n -= 8, p += 8) c = _mm_crc32_u64(c, word(p));
  auto c32 = static_cast<std::uint32_t>(c);
  for (; n > 0; --n, ++p) c32 = _mm_crc32_u8(c32, *p);
  return c32;
}
#endif

constexpr std::string_view kIndexMagic = "zorval station index 1";

// A whole number of decimal digits, or nullopt.
std::optional<std::size_t> decimal(std::string_view text) {
  std::size_t value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || stop != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> hex8(std::string_view text) {
  std::uint32_t value = 0;
  if (text.size() != 8) return std::nullopt;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || stop != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::uint32_t crc32c(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
#if defined(__x86_64__)
  if (__builtin_cpu_supports("sse4.2")) return ~crcByInstruction(0xFFFFFFFFu, p, bytes.size());
#endif
  return ~crcByTable(0xFFFFFFFFu, p, bytes.size());
}

// STATIONS.IDX, mapped: a header naming the table it indexes (its size and checksum) and the
// checksum of the lines after it; then "folded name,offset" lines sorted by folded name.
class Catalogue::NameIndex {
 public:
  // The index in file when it is the index of table, else null.
  static std::unique_ptr<NameIndex> open(const fs::path& file, std::string_view table) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return nullptr;
    auto index = std::unique_ptr<NameIndex>(new NameIndex);
    try {
      index->text_ = mapFile(file, index->mapping_);
    } catch (const Failure&) {
      return nullptr;
    }
    const std::string_view text = index->text_;
    const std::size_t headerEnd = text.find("\r\n");
    if (headerEnd == std::string_view::npos) return nullptr;
    std::vector<std::string_view> fields;
    for (std::size_t at = 0; at <= headerEnd;) {
      std::size_t comma = text.find(',', at);
      if (comma == std::string_view::npos || comma > headerEnd) comma = headerEnd;
      fields.push_back(text.substr(at, comma - at));
      at = comma + 1;
    }
    if (fields.size() != 5 || fields[0] != kIndexMagic) return nullptr;
    index->body_ = text.substr(headerEnd + 2);
    const std::optional<std::size_t> size = decimal(fields[1]), rows = decimal(fields[2]);
    const std::optional<std::uint32_t> tableCrc = hex8(fields[3]), bodyCrc = hex8(fields[4]);
    if (!size || !rows || !tableCrc || !bodyCrc || *size != table.size()) return nullptr;
    if (crc32c(index->body_) != *bodyCrc || crc32c(table) != *tableCrc) return nullptr;
    return index;
  }

  ~NameIndex() {
    if (mapping_.first != nullptr) ::munmap(mapping_.first, mapping_.second);
  }

  // The line that begins at `at` of the body: its key and offset, and where the next begins.
  // False for a line that is not "key,offset" ending in CR LF.
  bool line(std::size_t at, std::string_view& key, std::size_t& offset, std::size_t& next) const {
    const std::size_t end = body_.find('\n', at);
    if (end == std::string_view::npos || end == at || body_[end - 1] != '\r') return false;
    const std::string_view whole = body_.substr(at, end - 1 - at);
    const std::size_t comma = whole.rfind(',');
    if (comma == std::string_view::npos) return false;
    const std::optional<std::size_t> value = decimal(whole.substr(comma + 1));
    if (!value) return false;
    key = whole.substr(0, comma);
    offset = *value;
    next = end + 1;
    return true;
  }

  // The offsets of the rows whose key is folded, by a binary search. False for a bad line.
  bool exact(std::string_view folded, std::vector<std::size_t>& out) const {
    std::size_t lo = 0, hi = body_.size();  // both at line starts
    std::string_view key;
    std::size_t offset = 0, next = 0;
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      std::size_t start = lo;
      if (mid > lo) {
        const void* newline = ::memrchr(body_.data() + lo, '\n', mid - lo);
        if (newline != nullptr) start = static_cast<std::size_t>(static_cast<const char*>(newline) - body_.data()) + 1;
      }
      if (!line(start, key, offset, next)) return false;
      if (key < folded) {
        lo = next;
      } else {
        hi = start;
      }
    }
    for (std::size_t at = lo; at < body_.size(); at = next) {
      if (!line(at, key, offset, next)) return false;
      if (key != folded) break;
      out.push_back(offset);
    }
    return true;
  }

  // The offsets of the rows whose key holds every word. Only the lines that hold the longest
  // word somewhere are looked at. False for a bad line.
  bool matching(const std::vector<std::string_view>& words, std::vector<std::size_t>& out) const {
    const std::string_view longest =
        *std::max_element(words.begin(), words.end(), [](auto a, auto b) { return a.size() < b.size(); });
    const char* const base = body_.data();
    std::string_view key;
    std::size_t offset = 0, next = 0;
    for (std::size_t at = 0; at < body_.size();) {
      const void* hit = ::memmem(base + at, body_.size() - at, longest.data(), longest.size());
      if (hit == nullptr) break;
      const auto found = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
      std::size_t start = at;
      if (found > at) {
        const void* newline = ::memrchr(base + at, '\n', found - at);
        if (newline != nullptr) start = static_cast<std::size_t>(static_cast<const char*>(newline) - base) + 1;
      }
      if (!line(start, key, offset, next)) return false;
      if (matchesWords(key, words)) out.push_back(offset);
      at = next;
    }
    return true;
  }

 private:
  NameIndex() = default;
  std::string_view text_, body_;
  std::pair<void*, std::size_t> mapping_{nullptr, 0};
};

Catalogue::NameIndex* Catalogue::nameIndex() {
  if (!nameIndexTried_) {
    nameIndexTried_ = true;
    nameIndex_ = NameIndex::open(dir_ / "STATIONS.IDX", text_);
  }
  return nameIndex_.get();
}

bool Catalogue::fromIndex(const std::string& folded, const std::vector<std::string_view>& words, bool wantMatching,
                          std::vector<std::size_t>& exact, std::vector<std::size_t>& matching) {
  const NameIndex* index = nameIndex();
  if (index == nullptr) return false;
  exact.clear();
  matching.clear();
  bool usable = wantMatching ? index->matching(words, matching) : index->exact(folded, exact);
  if (usable && !wantMatching && exact.empty()) {
    // No exact name: the words, as the scan would give them.
    usable = index->matching(words, matching);
  }
  std::sort(exact.begin(), exact.end());
  std::sort(matching.begin(), matching.end());
  // Every row found begins a line of the table and has the name its key says.
  auto rowsHold = [&](const std::vector<std::size_t>& offsets, auto keyOf) {
    for (std::size_t offset : offsets) {
      if (offset < firstRow_ || offset >= text_.size() || text_[offset - 1] != '\n') return false;
      if (!keyOf(foldForMatching(row(offset)->name))) return false;
    }
    return true;
  };
  try {
    usable = usable && rowsHold(exact, [&](const std::string& key) { return key == folded; }) &&
             rowsHold(matching, [&](const std::string& key) { return matchesWords(key, words); });
  } catch (const Failure&) {
    usable = false;
  }
  if (!usable) {
    nameIndex_.reset();
    exact.clear();
    matching.clear();
  }
  return usable;
}

const Station* Catalogue::row(std::size_t offset) {
  auto found = parsed_.find(offset);
  if (found != parsed_.end()) return found->second.get();
  std::size_t at = offset;
  std::vector<std::string> fields;
  nextRecord(text_, at, fields);
  // The line number, for a message only: counted when a field is wrong.
  auto lineNumber = [&] { return 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(offset), '\n')); };
  const Columns& c = *columns_;
  if (fields.size() != c.count) {
    throw Failure("STATIONS.CSV line " + std::to_string(lineNumber()) + ": " + std::to_string(fields.size()) +
                  " fields, the header has " + std::to_string(c.count));
  }
  auto field = [&](std::size_t column) -> std::string { return column == kNone ? std::string() : fields[column]; };
  auto station = std::make_unique<Station>();
  Station& s = *station;
  s.list = fields[c.list];
  // A station no list holds (one of the model's) has no list and no position.
  s.position = fields[c.position].empty() ? 0 : wholeNumber(fields[c.position], "the position", lineNumber);
  s.name = cp437ToUtf8(fields[c.name]);
  s.referenceFile = fields[c.reference];
  s.sourceId = fields[c.id];
  s.type = fields[c.type];
  s.licence = field(c.licence);
  s.latitude = optionalDegrees(field(c.latitude), lineNumber);
  s.longitude = optionalDegrees(field(c.longitude), lineNumber);
  s.zone = field(c.zone);
  s.datum = field(c.datum);
  s.referenceSourceId = field(c.referenceId);
  if (!s.latitude || !s.longitude) fillFromList(s);
  return parsed_.emplace(offset, std::move(station)).first->second.get();
}

std::vector<const Station*> Catalogue::search(const std::string& text) {
  const std::string folded = foldForMatching(text);
  const NameMatcher matcher(folded);
  std::vector<const Station*> found;
  if (matcher.empty()) return found;
  std::vector<std::size_t> exact, offsets;
  if (!fromIndex(folded, words(folded), true, exact, offsets)) {
    forEachRow([&](std::size_t begin, std::size_t end) {
      if (matcher.test(*this, begin, end, columns_->name).words) offsets.push_back(begin);
    });
  }
  for (std::size_t offset : offsets) found.push_back(row(offset));
  if (found.size() > 4) findReferences(found);  // their references are looked up next
  return found;
}

const Station* Catalogue::resolve(const std::string& text, std::vector<const Station*>& ambiguous) {
  ambiguous.clear();
  const std::string folded = foldForMatching(text);
  const NameMatcher matcher(folded);
  if (matcher.empty()) throw Failure("--station needs a name");
  std::vector<std::size_t> exact, matching;
  if (!fromIndex(folded, words(folded), false, exact, matching)) {
    forEachRow([&](std::size_t begin, std::size_t end) {
      const NameMatch match = matcher.test(*this, begin, end, columns_->name);
      if (match.exact) exact.push_back(begin);
      if (match.words) matching.push_back(begin);
    });
  }
  const std::vector<std::size_t>& found = exact.empty() ? matching : exact;
  if (found.size() == 1) return row(found.front());
  // A name a listed station shares with stations no list holds (a current station, another
  // network's record of the gauge) is the listed station's.
  if (exact.size() > 1) {
    const Station* listed = nullptr;
    int count = 0;
    for (std::size_t offset : exact) {
      if (isListName(row(offset)->list)) {
        listed = row(offset);
        ++count;
      }
    }
    if (count == 1) return listed;
  }
  if (found.empty()) throw Failure("no station matches \"" + text + "\" (see: zorval-tides search " + text + ")");
  // Several: every station the text could mean, the exact names first, then the word matches.
  if (!exact.empty() && matching.empty()) {
    std::vector<std::size_t> none;
    if (!fromIndex(folded, words(folded), true, none, matching)) {
      forEachRow([&](std::size_t begin, std::size_t end) {
        if (matcher.test(*this, begin, end, columns_->name).words) matching.push_back(begin);
      });
    }
  }
  for (std::size_t offset : exact) ambiguous.push_back(row(offset));
  for (std::size_t offset : matching) {
    if (std::find(exact.begin(), exact.end(), offset) == exact.end()) ambiguous.push_back(row(offset));
  }
  throw Failure(std::to_string(ambiguous.size()) + " stations match \"" + text + "\"; name one of them exactly or by --id");
}

void Catalogue::findReferences(const std::vector<const Station*>& stations) {
  std::unordered_set<std::string_view> wanted;
  for (const Station* s : stations) {
    if (!s->referenceSourceId.empty() && sought_.count(s->referenceSourceId) == 0) wanted.insert(s->referenceSourceId);
  }
  if (wanted.empty()) return;
  forEachRow([&](std::size_t begin, std::size_t end) {
    const std::optional<std::string_view> id = rawField(text_, begin, end, columns_->id);
    // A quoted id: the parsed row's own text.
    const std::string_view value = id ? *id : std::string_view(row(begin)->sourceId);
    if (wanted.count(value) != 0) ids_.emplace(value, begin);
  });
  for (std::string_view id : wanted) sought_.emplace(id);
}

const Station* Catalogue::byId(const std::string& sourceId) {
  const auto it = ids_.find(sourceId);
  if (it != ids_.end()) return row(it->second);
  if (!sourceId.empty() && sought_.count(sourceId) == 0) {
    const std::string_view text = text_;
    for (std::size_t at = firstRow_;;) {
      const void* hit = ::memmem(text.data() + at, text.size() - at, sourceId.data(), sourceId.size());
      if (hit == nullptr) break;
      const auto offset = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
      const std::size_t lineStart = text.rfind('\n', offset) == std::string_view::npos ? 0 : text.rfind('\n', offset) + 1;
      std::size_t lineEnd = text.find('\n', offset);
      if (lineEnd == std::string_view::npos) lineEnd = text.size();
      const std::optional<std::string_view> id = rawField(text, lineStart, lineEnd, columns_->id);
      if (id ? *id == sourceId : row(lineStart)->sourceId == sourceId) return row(lineStart);
      at = offset + 1;
    }
  }
  throw Failure("no station has the id \"" + sourceId + "\"");
}

const Station* Catalogue::reference(const Station& station) {
  if (station.type == "reference") return &station;
  if (!station.referenceSourceId.empty()) {
    try {
      return byId(station.referenceSourceId);
    } catch (const Failure&) {
      return nullptr;
    }
  }
  // A table without reference ids: the reference listed with the same constants file.
  std::vector<std::size_t> offsets;
  forEachRow([&](std::size_t begin, std::size_t) { offsets.push_back(begin); });
  for (std::size_t offset : offsets) {
    const Station* s = row(offset);
    if (s->type == "reference" && s->referenceFile == station.referenceFile) return s;
  }
  return nullptr;
}

std::vector<std::pair<const Station*, double>> Catalogue::nearest(double latitude, double longitude, int count) {
  std::vector<std::pair<std::size_t, double>> all;
  const Columns& c = *columns_;
  forEachRow([&](std::size_t begin, std::size_t end) {
    std::optional<double> lat, lon;
    std::string_view a, b;
    bool raw = c.latitude != kNone && c.longitude != kNone;
    if (raw) {
      const std::optional<std::string_view> fa = rawField(text_, begin, end, c.latitude);
      const std::optional<std::string_view> fb = rawField(text_, begin, end, c.longitude);
      raw = fa.has_value() && fb.has_value();
      if (raw) {
        a = *fa;
        b = *fb;
      }
    }
    double x = 0.0, y = 0.0;
    if (raw && !a.empty() && !b.empty() && std::from_chars(a.data(), a.data() + a.size(), x).ec == std::errc() &&
        std::from_chars(b.data(), b.data() + b.size(), y).ec == std::errc()) {
      lat = x;
      lon = y;
    } else {
      const Station* s = row(begin);
      lat = s->latitude;
      lon = s->longitude;
    }
    if (lat && lon) all.emplace_back(begin, distanceKm(latitude, longitude, *lat, *lon));
  });
  const std::size_t keep = std::min(all.size(), static_cast<std::size_t>(std::max(count, 0)));
  std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(keep), all.end(),
                    [](const auto& p, const auto& q) { return p.second < q.second; });
  std::vector<std::pair<const Station*, double>> out;
  for (std::size_t i = 0; i < keep; ++i) out.emplace_back(row(all[i].first), all[i].second);
  return out;
}

StationDetails Catalogue::details(const Station& station) const {
  if (!isListName(station.list)) throw Failure("STATIONS.CSV names no list file for " + station.name);
  if (station.position < 1 || station.position > kMaxStations) {
    throw Failure("STATIONS.CSV: no position " + std::to_string(station.position) + " in a list");
  }
  // Only the station's entry is read: the 17 items of each station before it are skipped.
  const fs::path listPath = dir_ / "SUBSTA" / station.list;
  const std::string content = readFile(listPath);
  constexpr int kItems = 17;
  const std::size_t from = skipItems(content, 0, kItems * (station.position - 1));
  const std::size_t to = skipItems(content, from, kItems);
  ListReading reading = parseSubstationList(std::string_view(content).substr(from, to - from));
  if (reading.stationCount < 1 || cp437ToUtf8(reading.table[1].name) != station.name) {
    // Not where the items put it: the whole list tells why.
    reading = parseSubstationList(content);
    if (reading.problem != ListProblem::none) throw Failure(listPath.string() + ": " + describeListProblem(reading));
    if (station.position > reading.stationCount) {
      throw Failure(listPath.string() + " has no station " + std::to_string(station.position));
    }
    reading.table[1] = reading.table[static_cast<std::size_t>(station.position)];
    if (cp437ToUtf8(reading.table[1].name) != station.name) {
      throw Failure(listPath.string() + " and STATIONS.CSV disagree on station " + std::to_string(station.position));
    }
  }
  const SubstationEntry& entry = reading.table[1];
  StationDetails details;
  details.latitude = pairDegrees(entry.latitudeDegrees, entry.latitudeMinutes);
  details.longitude = pairDegrees(entry.longitudeDegrees, entry.longitudeMinutes);
  details.timeZoneHundredths = entry.timeZone;
  details.corrections.highWaterTime = timeDifferenceMinutes(entry.highWaterHours, entry.highWaterMinutes);
  details.corrections.lowWaterTime = timeDifferenceMinutes(entry.lowWaterHours, entry.lowWaterMinutes);
  details.corrections.highWaterRatio = entry.highWaterRatio;
  details.corrections.lowWaterRatio = entry.lowWaterRatio;
  details.corrections.highWaterOffset = entry.highWaterOffset;
  details.corrections.lowWaterOffset = entry.lowWaterOffset;

  if (entry.noteNumber > 0) {
    const std::string notesName = "NOTES." + station.list.substr(7, 1);
    try {
      ItemReader notes(readFile(dir_ / notesName));
      for (int k = 1; k <= entry.noteNumber && !notes.atEnd(); ++k) {
        std::string text = notes.readText();
        if (k == entry.noteNumber) details.note = cp437ToUtf8(text);
      }
    } catch (const Failure&) {
      throw;
    } catch (const std::exception&) {
      throw Failure("cannot read " + (dir_ / notesName).string());
    }
  }
  return details;
}

void Catalogue::fillFromList(Station& s) {
  if (!isListName(s.list)) return;
  auto it = listPositions_.find(s.list);
  if (it == listPositions_.end()) {
    const ListReading reading = readList(dir_, s.list);
    std::vector<std::pair<double, double>> positions(1);
    for (int p = 1; p <= reading.stationCount; ++p) {
      const SubstationEntry& entry = reading.table[static_cast<std::size_t>(p)];
      positions.emplace_back(pairDegrees(entry.latitudeDegrees, entry.latitudeMinutes),
                             pairDegrees(entry.longitudeDegrees, entry.longitudeMinutes));
    }
    it = listPositions_.emplace(s.list, std::move(positions)).first;
  }
  if (s.position < 1 || static_cast<std::size_t>(s.position) >= it->second.size()) return;
  s.latitude = it->second[static_cast<std::size_t>(s.position)].first;
  s.longitude = it->second[static_cast<std::size_t>(s.position)].second;
}

std::string Catalogue::constantsText(const Station& station) const {
  if (!isFileStem(station.referenceFile)) throw Failure("STATIONS.CSV names no constants file for " + station.name);
  return readFile(dir_ / "REFSTA" / (station.referenceFile + ".xhc"));
}

std::string Catalogue::datumOfNote(const std::string& note) {
  const std::size_t open = note.rfind('(');
  const std::size_t close = note.rfind(')');
  if (open != std::string::npos && close != std::string::npos && close > open + 1 && close + 1 == note.size()) {
    return note.substr(open + 1, close - open - 1);
  }
  const std::string marker = "Heights above ";
  const std::size_t at = note.rfind(marker);
  if (at == std::string::npos) return {};
  return note.substr(at + marker.size());
}

fs::path findCatalogue(const std::string& given) {
  if (!given.empty()) return given;
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    const fs::path installed = self.parent_path().parent_path() / "share" / "zorval" / "data";
    if (fs::exists(installed / "STATIONS.CSV", error)) return installed;
  }
  return "data";
}

double distanceKm(double lat1, double lon1, double lat2, double lon2) {
  constexpr double kRadians = 3.14159265358979323846 / 180.0;
  constexpr double kEarthKm = 6371.0088;  // mean radius
  const double dLat = (lat2 - lat1) * kRadians, dLon = (lon2 - lon1) * kRadians;
  const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(lat1 * kRadians) * std::cos(lat2 * kRadians) * std::sin(dLon / 2) * std::sin(dLon / 2);
  return 2.0 * kEarthKm * std::asin(std::min(1.0, std::sqrt(a)));
}

}  // namespace zorval::tides
