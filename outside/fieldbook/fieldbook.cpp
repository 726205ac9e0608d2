/*
 * Reads and writes tagged binary files that nest records, tags, lists and typed values, each
 * container carrying its byte length. Opening for reading checks header, checksum and the whole
 * nesting first, so the getters later trust every length; LoadWithinScope then walks a record's
 * tags and hands each to a handler that pulls values through Take. Writing appends to a buffer
 * between OpenForWrite and Close, filling in each container's length when it ends. Both directions
 * keep a stack of open frames that decides what is legal next. TagScope objects register
 * themselves in a shared list, by which DumpText names tags.
 */
#include "outside/fieldbook/fieldbook.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <unordered_set>

#include "outside/corekit/corekit.h"
#include "platform/path.h"

namespace {

// Element type bytes (README.md).
constexpr uint8_t kRecordType = 0x01;
constexpr uint8_t kTagType = 0x02;
// The types from here to 0x16 have a size fixed by the type alone, which FixedSize gives; a string
// or list carries a four-byte length word instead.
constexpr uint8_t kByteType = 0x10;
constexpr uint8_t kCharType = 0x11;
constexpr uint8_t kInt16Type = 0x12;
constexpr uint8_t kUInt16Type = 0x13;
constexpr uint8_t kInt32Type = 0x14;
constexpr uint8_t kUInt32Type = 0x15;
constexpr uint8_t kFloatType = 0x16;
constexpr uint8_t kStringType = 0x17;
constexpr uint8_t kListType = 0x18;

// What a container may hold.
enum Content { kRecords, kTags, kValues };

// The size of a fixed-size value after its type byte; 0 for the others.
size_t FixedSize(uint8_t type) {
    // CheckBody takes the 0 as an unknown type byte and refuses the file, so a new fixed-size type
    // must be added here as well as in DumpBody.
    switch (type) {
        case kByteType:
        case kCharType: return 1;
        case kInt16Type:
        case kUInt16Type: return 2;
        case kInt32Type:
        case kUInt32Type:
        case kFloatType: return 4;
        default: return 0;
    }
}

// Assembles the bytes low first, so the result does not depend on the host's byte order or on the
// alignment of p: 10 01 00 00 gives 0x110.
uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// The little-endian value of a 1-, 2- or 4-byte field.
uint32_t ReadU32Fill(const uint8_t* p, size_t size) {
    // Bytes beyond size stay zero, so a signed value arrives without its sign: the two bytes FE FF
    // give 65534, and the caller casts to int16_t to get -2.
    uint32_t v = 0;
    for (size_t i = 0; i < size; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
}
void WriteU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t Crc32(const uint8_t* data, size_t size) {
    // The 256-entry table is built on the first call and kept. Each entry is the effect of one
    // byte pushed through eight shift steps of the bit-reflected CRC-32 polynomial.
    static const auto table = [] {
        std::unique_ptr<uint32_t[]> t(new uint32_t[256]);
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Starting from all ones makes leading zero bytes count. With no data the final inversion
    // undoes this start, so an empty body has checksum 0.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Loaded texts live here for the process (callers may keep the pointers).
std::unordered_set<std::string>& StringPool() {
    // The set is never destroyed, so the texts outlive static objects that may still point at
    // them. Its strings are separate nodes that stay put when the set grows, and equal texts share
    // one copy.
    static auto* pool = new std::unordered_set<std::string>;
    return *pool;
}

std::vector<TagScope*>& Scopes() {
    // Created on first use because scopes are static objects in different source files, whose
    // construction order is not fixed. It is never deleted, so a scope destroyed at exit can still
    // take itself off.
    static auto* scopes = new std::vector<TagScope*>;
    return *scopes;
}

}  // namespace

// ---- TagScope ---------------------------------------------------------------

TagScope::TagScope(const char* description, InitFunction init, int level)
    : description_(description ? description : ""), init_(init), level_(level) {
    // Only the pointer to the description is kept, so the text must live as long as the scope; a
    // string literal does.
    Scopes().push_back(this);
}

TagScope::~TagScope() {
    // Taking the scope off the list keeps Find and All from returning a dead pointer. The order of
    // the others is preserved.
    auto& all = Scopes();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (*it == this) {
            all.erase(it);
            break;
        }
}

void TagScope::Initialise(InitFunction init, int level) {
    // A null init keeps the function given earlier. Neither is run here: the caller is expected to
    // name the tags itself.
    initialised_ = true;
    if (init) init_ = init;
    level_ = level;
}

void TagScope::EnsureInitialised() {
    // The flag goes up only after init_ returns, so an initialising function must not lead back
    // here for the same scope unless it has called Initialise first; otherwise it would recurse.
    if (initialised_) return;
    if (init_) init_();
    initialised_ = true;
}

void TagScope::InitList(int first, int end) {
    // Tag numbers are one byte, so the range is clamped to 0-256 with end exclusive: (-3, 300)
    // becomes 0 to 256, and (8, 5) becomes the empty range 8 to 8.
    if (first < 0) first = 0;
    if (end > 256) end = 256;
    if (end < first) end = first;
    first_ = first;
    end_ = end;
    // Names given before this call are dropped; every slot starts unnamed.
    tags_.assign(size_t(end - first), Tag());
}

void TagScope::Add(int number, const char* name, int level, int /*first*/) {
    if (number < 0 || number > 255) {
        debug("ERROR: scope \"%s\" cannot name tag %d", description_, number);
        return;
    }
    // An empty list starts at the new number, so no filler slots are made back to the default
    // first_.
    if (tags_.empty()) first_ = end_ = number;
    // Keeps tags_.size() equal to end_ - first_, which the indexing relies on. With a list of 8 to
    // 11, adding 5 inserts three unnamed slots in front; adding 20 after that makes end_ 21 and
    // the size 16.
    if (number < first_) {
        tags_.insert(tags_.begin(), size_t(first_ - number), Tag());
        first_ = number;
    }
    if (number >= end_) {
        end_ = number + 1;
        tags_.resize(size_t(end_ - first_));
    }
    // A null name is stored as "", so the tag still counts as named. The name is kept as a pointer
    // and must outlive the scope, and a number added twice keeps the later name.
    tags_[size_t(number - first_)] = Tag(uint8_t(number), name ? name : "", level);
}

void TagScope::Add(const Tag& tag) {
    // An unnamed tag is skipped, since passing its name on would turn it into one named "".
    if (tag.IsNamed()) Add(tag.Number(), tag.Name(), tag.Level(), first_);
}

Tag TagScope::MatchTag(int number) const {
    // A gap inside the range is unnamed too and falls through to the same result as a number
    // outside it, so callers tell the two cases apart from a real tag with IsNamed alone.
    if (number >= first_ && number < end_) {
        const Tag& tag = tags_[size_t(number - first_)];
        if (tag.IsNamed()) return tag;
    }
    return Tag(uint8_t(number & 0xFF), nullptr, 0);
}

const std::vector<TagScope*>& TagScope::All() { return Scopes(); }

TagScope* TagScope::Find(const char* description) {
    for (TagScope* scope : Scopes())
        if (std::strcmp(scope->description_, description) == 0) return scope;
    return nullptr;
}

// ---- Fieldbook: opening and closing -----------------------------------------

Fieldbook::~Fieldbook() {
    // A writer going out of scope is still written, but the result is lost; call Close directly to
    // learn whether it succeeded.
    if (mode_ == Mode::kWrite) Close();
}

uint32_t Fieldbook::Checksum(const uint8_t* data, size_t size) { return Crc32(data, size); }

void Fieldbook::SetFileName(const char* name) { name_ = name ? name : ""; }

bool Fieldbook::Refuse(const char* why) {
    // Always returns false so that a failed check can return it directly. Clearing the buffer and
    // the frames leaves no trace of an earlier session.
    debug("ERROR: Fieldbook %s: %s; nothing loaded", name_.c_str(), why);
    mode_ = Mode::kClosed;
    data_.clear();
    reading_.clear();
    pos_ = 0;
    return false;
}

bool Fieldbook::OpenForRead() {
    // A write session still open is finished first, under the name held now, so close it before
    // changing the name.
    if (IsOpen()) Close();
    std::ifstream in(platform::MapPath(name_), std::ios::binary);
    if (!in) return Refuse("cannot open the file");
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    // tellg gives -1 on failure. The upper limit is tested before the buffer is allocated, so an
    // enormous file costs no memory.
    if (size < 0 || uint64_t(size) > kMaxFileSize) return Refuse("cannot read the file, or it is too large");
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // An empty file skips the read and is refused by the header check in the other overload.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return Refuse("cannot read the file");
    return OpenForRead(bytes.data(), bytes.size());
}

bool Fieldbook::OpenForRead(const void* data, size_t size) {
    if (IsOpen()) Close();
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The order of the checks matters: the size must cover the header before its words are read,
    // and the length must match before the checksum runs over the body. The structure is checked
    // last.
    if (size < kHeaderSize || !bytes) return Refuse("shorter than its header (truncated?)");
    if (ReadU32(bytes) != kMagic) return Refuse("not a tagged file");
    const uint16_t version = uint16_t(bytes[4] | bytes[5] << 8);
    if (version == 0 || version > kVersion) return Refuse("a format version this program does not read");
    const uint32_t body = ReadU32(bytes + 8);
    // The header's length word counts the body alone: a 40-byte file must hold 24 here.
    if (body != size - kHeaderSize) return Refuse("its length does not match its header (truncated?)");
    if (Crc32(bytes + kHeaderSize, body) != ReadU32(bytes + 12)) return Refuse("checksum mismatch (corrupt)");
    // CheckBody sees the whole buffer and starts at offset 16; the copy kept below leaves the
    // header out, so reading positions start at 0.
    if (!CheckBody(bytes, kHeaderSize, size, 0, kRecords)) return Refuse("malformed records");
    data_.assign(bytes + kHeaderSize, bytes + size);
    pos_ = 0;
    reading_.clear();
    mode_ = Mode::kRead;
    return true;
}

bool Fieldbook::OpenForWrite() {
    if (IsOpen()) Close();
    mode_ = Mode::kWrite;
    // Sixteen zero bytes hold the header's place, so the offsets in writing_ count from the start
    // of the file. Bytes fills the header in.
    data_.assign(kHeaderSize, 0);
    writing_.clear();
    writeFailed_ = false;
    return true;
}

std::vector<uint8_t> Fieldbook::Bytes() const {
    if (mode_ != Mode::kWrite) return {};
    // The header is filled in on a copy, so writing can go on afterwards. A container still open
    // has a length of 0 in that copy.
    std::vector<uint8_t> bytes = data_;
    WriteU32(bytes.data(), kMagic);
    bytes[4] = uint8_t(kVersion);
    bytes[5] = uint8_t(kVersion >> 8);
    bytes[6] = bytes[7] = 0;
    WriteU32(bytes.data() + 8, uint32_t(bytes.size() - kHeaderSize));
    WriteU32(bytes.data() + 12, Crc32(bytes.data() + kHeaderSize, bytes.size() - kHeaderSize));
    return bytes;
}

bool Fieldbook::Close() {
    const Mode mode = mode_;
    // The session ends whatever happens below; a failed write cannot be retried, because the
    // buffer is dropped.
    mode_ = Mode::kClosed;
    reading_.clear();
    pos_ = 0;
    if (mode != Mode::kWrite) {
        data_.clear();
        return true;
    }
    if (!writing_.empty()) {
        debug("ERROR: Fieldbook %s: closed with a scope, tag or list still open; not written", name_.c_str());
        writeFailed_ = true;
    }
    if (data_.size() - kHeaderSize > kMaxFileSize) {
        debug("ERROR: Fieldbook %s: too large to write", name_.c_str());
        writeFailed_ = true;
    }
    bool ok = !writeFailed_;
    // Without a name nothing reaches the disk and the result only tells whether the writes were
    // well formed, so a caller working in memory must take Bytes() before closing.
    if (ok && !name_.empty()) {
        mode_ = Mode::kWrite;  // Bytes() reads the write buffer
        const std::vector<uint8_t> bytes = Bytes();
        mode_ = Mode::kClosed;
        const std::string path = platform::MapPath(name_);
        const std::string temp = path + ".tmp";
        std::FILE* out = std::fopen(temp.c_str(), "wb");
        ok = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        // Buffered bytes may only reach the disk in fclose, so its result counts as well, and the
        // rename over the old file waits for it.
        if (out && std::fclose(out) != 0) ok = false;
        if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
        if (!ok) {
            std::remove(temp.c_str());
            debug("ERROR: Fieldbook %s: cannot write the file", name_.c_str());
        }
    }
    data_.clear();
    writing_.clear();
    return ok;
}

// Walks a container, checking every element's type and that every length
// lies inside its parent, so that loading never has to.
bool Fieldbook::CheckBody(const uint8_t* d, size_t pos, size_t end, int depth, int content) {
    while (pos < end) {
        const uint8_t type = d[pos];
        const size_t rest = end - pos;
        const bool isRecord = type == kRecordType;
        // The nesting rule: the top level holds only records, a record only tags, and a tag or
        // list anything but a tag, nested records included.
        if (content == kRecords ? !isRecord : content == kTags ? type != kTagType : type == kTagType) return false;
        if (isRecord) {
            if (rest < 2) return false;
            const size_t n = d[pos + 1];
            // A record's head is its type, n, n description bytes and a four-byte length, 6 + n in
            // all: with n = 3 and length 10 it takes 19 bytes. The head must fit before its length
            // word is read, and the depth limit bounds the recursion.
            if (rest < 6 + n || depth + 1 > kMaxDepth) return false;
            const size_t length = ReadU32(d + pos + 2 + n);
            // Subtracting from rest cannot wrap after the test above, whereas adding to an
            // untrusted length might.
            if (length > rest - 6 - n) return false;
            if (!CheckBody(d, pos + 6 + n, pos + 6 + n + length, depth + 1, kTags)) return false;
            pos += 6 + n + length;
        } else if (type == kTagType || type == kListType || type == kStringType) {
            // A tag has its number between type and length, hence 6 bytes against 5; in both the
            // length word is the last four bytes of the head.
            const size_t head = type == kTagType ? 6 : 5;
            if (rest < head || depth + 1 > kMaxDepth) return false;
            const size_t length = ReadU32(d + pos + head - 4);
            if (length > rest - head) return false;
            if (type != kStringType && !CheckBody(d, pos + head, pos + head + length, depth + 1, kValues)) return false;
            pos += head + length;
        } else {
            const size_t size = FixedSize(type);
            // An unknown type byte has no size and refuses the file, since the walk could not tell
            // where the next element begins.
            if (size == 0 || rest < 1 + size) return false;
            pos += 1 + size;
        }
    }
    return true;
}

std::string Fieldbook::DumpText() const {
    std::string out;
    // Works from its own positions and leaves pos_ alone, so it can be called in the middle of a
    // load.
    if (mode_ == Mode::kRead) DumpBody(out, 0, data_.size(), 0, kRecords, nullptr);
    return out;
}

// The body was checked at open, so every length here fits.
void Fieldbook::DumpBody(std::string& out, size_t pos, size_t end, int indent, int content,
                         const TagScope* scope) const {
    char line[96];
    // Values share their tag's line, separated by commas, while records and tags get lines of
    // their own. A record inside a tag therefore breaks the line first.
    const bool inline_ = content == kValues;
    bool first = true;
    while (pos < end) {
        const uint8_t type = data_[pos];
        if (inline_ && !first) out += ", ";
        first = false;
        if (type == kRecordType) {
            const size_t n = data_[pos + 1];
            const std::string description(reinterpret_cast<const char*>(&data_[pos + 2]), n);
            const size_t length = ReadU32(&data_[pos + 2 + n]);
            // A dump has no handler to say which scope applies, so it is looked up by the record's
            // description. It must be initialised before its tags have names; with no scope the
            // tags show as bare numbers.
            TagScope* named = TagScope::Find(description.c_str());
            if (named) named->EnsureInitialised();
            if (inline_) out += "\n";
            out.append(size_t(indent) * 2, ' ');
            out += "record \"" + description + "\"\n";
            DumpBody(out, pos + 6 + n, pos + 6 + n + length, indent + 1, kTags, named);
            if (inline_) out.append(size_t(indent) * 2, ' ');
            pos += 6 + n + length;
        } else if (type == kTagType) {
            const Tag tag = scope ? scope->MatchTag(data_[pos + 1]) : Tag(data_[pos + 1], nullptr, 0);
            const size_t length = ReadU32(&data_[pos + 2]);
            out.append(size_t(indent) * 2, ' ');
            std::snprintf(line, sizeof line, "tag %d", tag.Number());
            out += line;
            if (tag.IsNamed()) out += std::string(" \"") + tag.Name() + "\"";
            out += length ? ": " : "";
            DumpBody(out, pos + 6, pos + 6 + length, indent + 1, kValues, scope);
            if (out.back() != '\n') out += "\n";
            pos += 6 + length;
        } else if (type == kListType) {
            const size_t length = ReadU32(&data_[pos + 1]);
            out += "[";
            DumpBody(out, pos + 5, pos + 5 + length, indent, kValues, scope);
            out += "]";
            pos += 5 + length;
        } else if (type == kStringType) {
            const size_t length = ReadU32(&data_[pos + 1]);
            out += "\"" + std::string(reinterpret_cast<const char*>(&data_[pos + 5]), length) + "\"";
            pos += 5 + length;
        } else {
            const uint8_t* p = &data_[pos + 1];
            const uint32_t word = ReadU32Fill(p, FixedSize(type));
            switch (type) {
                case kByteType: std::snprintf(line, sizeof line, "byte %u", p[0]); break;
                case kCharType: std::snprintf(line, sizeof line, "char %d", int(static_cast<signed char>(p[0]))); break;
                case kInt16Type: std::snprintf(line, sizeof line, "int16 %d", int(int16_t(word))); break;
                case kUInt16Type: std::snprintf(line, sizeof line, "uint16 %u", unsigned(word)); break;
                case kInt32Type: std::snprintf(line, sizeof line, "int32 %d", int32_t(word)); break;
                case kUInt32Type: std::snprintf(line, sizeof line, "uint32 %u", word); break;
                default: {
                    // Only floats come here, as CheckBody refused unknown types. Nine significant
                    // digits are enough to tell any two floats apart.
                    float f;
                    std::memcpy(&f, &word, sizeof f);
                    std::snprintf(line, sizeof line, "float %.9g", double(f));
                }
            }
            out += line;
            pos += 1 + FixedSize(type);
        }
    }
}

// ---- reading ------------------------------------------------------------------

size_t Fieldbook::ContainerEnd() const { return reading_.empty() ? data_.size() : reading_.back().end; }

void Fieldbook::ReadError(const char* what) {
    // The count is not reset when another file is opened, so compare it before and after a read
    // and not with zero.
    ++readErrors_;
    const ReadFrame* tag = nullptr;
    for (auto it = reading_.rbegin(); it != reading_.rend(); ++it)
        if (it->kind == Frame::kTag) {
            tag = &*it;
            break;
        }
    if (tag)
        debug("ERROR: Fieldbook %s: %s (tag %d of \"%s\")", name_.c_str(), what, tag->tag,
              tag->scope ? tag->scope->Description() : "");
    else
        debug("ERROR: Fieldbook %s: %s", name_.c_str(), what);
}

// Drops frames a handler left open, such as a list it entered but did not end.
void Fieldbook::Leave(size_t frames) {
    while (reading_.size() > frames) reading_.pop_back();
}

bool Fieldbook::AtRecord() const {
    // Logs nothing, unlike LoadWithinScope, so a handler can use it to test for a nested record.
    // Directly inside a record only tags can follow, hence the last condition.
    return mode_ == Mode::kRead && pos_ < ContainerEnd() && data_[pos_] == kRecordType &&
           (reading_.empty() || reading_.back().kind != Frame::kRecord);
}

bool Fieldbook::LoadWithinScope(TagScope& scope, void* object, TagHandler handler) {
    if (mode_ != Mode::kRead) return false;
    scope.EnsureInitialised();
    const size_t end = ContainerEnd();
    // The end of the container is no error and is not logged, so a caller can load records until
    // this returns false.
    if (pos_ >= end) return false;
    if (data_[pos_] != kRecordType || (!reading_.empty() && reading_.back().kind == Frame::kRecord)) {
        ReadError("no record where one was expected");
        return false;
    }
    const size_t n = data_[pos_ + 1];
    const char* description = reinterpret_cast<const char*>(&data_[pos_ + 2]);
    const size_t content = pos_ + 6 + n;
    const size_t recordEnd = content + ReadU32(&data_[pos_ + 2 + n]);
    // On a mismatch pos_ still stands at the record, so the caller may try another scope. This
    // refusal is logged but not counted in ReadErrors.
    if (std::strlen(scope.Description()) != n || std::memcmp(description, scope.Description(), n) != 0) {
        debug("ERROR: Fieldbook %s: a record of \"%.*s\" where \"%s\" was expected", name_.c_str(), int(n),
              description, scope.Description());
        return false;
    }
    // Shared by every file in the process and raised before use, so the first record gets 1 and 0
    // stays free for "no record".
    static uint64_t records = 0;
    const uint64_t serial = ++records;
    reading_.push_back({Frame::kRecord, recordEnd, &scope, 0, serial});
    const size_t depth = reading_.size();
    pos_ = content;
    while (pos_ < recordEnd) {
        const uint8_t number = data_[pos_ + 1];
        // The tag's end is fixed before the handler runs: a tag at 20 with 9 bytes of content ends
        // at 35.
        const size_t tagEnd = pos_ + 6 + ReadU32(&data_[pos_ + 2]);
        reading_.push_back({Frame::kTag, tagEnd, &scope, number, serial});
        pos_ += 6;
        Tag tag = scope.MatchTag(number);
        if (handler) handler(object, *this, tag);
        if (mode_ != Mode::kRead) return false;  // the handler closed the file
        // Whatever the handler read or left, the frames return to the record's level and the
        // position to the next tag, so one bad tag does not disturb the others.
        Leave(depth);
        pos_ = tagEnd;
    }
    // Removes the record's own frame as well, so a handler that loaded a nested record continues
    // in its own tag just behind it.
    Leave(depth - 1);
    pos_ = recordEnd;
    return true;
}

void Fieldbook::UnhandledTag(const Tag& tag, const char* text) {
    const ReadFrame* record = nullptr;
    for (auto it = reading_.rbegin(); it != reading_.rend(); ++it)
        if (it->kind == Frame::kRecord) {
            record = &*it;
            break;
        }
    debug("WARNING: %s: tag %d%s%s%s of \"%s\" in %s skipped", text ? text : "", tag.Number(),
          tag.IsNamed() ? " (" : "", tag.Name(), tag.IsNamed() ? ")" : "",
          record && record->scope ? record->scope->Description() : "", name_.c_str());
}

const uint8_t* Fieldbook::Take(uint8_t type, size_t size) {
    // Reading from a file that is not open for reading fails silently; only misuse within an open
    // file is logged and counted.
    if (mode_ != Mode::kRead || reading_.empty() || reading_.back().kind == Frame::kRecord) {
        if (mode_ == Mode::kRead) ReadError("a value read outside a tag");
        return nullptr;
    }
    if (pos_ >= reading_.back().end) {
        ReadError("a value read past the end of its tag or list");
        return nullptr;
    }
    if (data_[pos_] != type) {
        ReadError("a value of another type");
        return nullptr;
    }
    // The pointer leads into data_ and holds only until the file is closed or reopened. An int32
    // at 40 has its bytes at 41-44 and leaves pos_ at 45; CheckBody has already made sure they
    // exist.
    const uint8_t* p = &data_[pos_ + 1];
    pos_ += 1 + size;
    return p;
}

uint16_t Fieldbook::GetUInt16Of(uint8_t type) {
    const uint8_t* p = Take(type, 2);
    return p ? uint16_t(p[0] | p[1] << 8) : 0;
}

uint8_t Fieldbook::GetByte() {
    const uint8_t* p = Take(kByteType, 1);
    return p ? p[0] : 0;
}

char Fieldbook::GetChar() {
    const uint8_t* p = Take(kCharType, 1);
    return p ? static_cast<char>(p[0]) : '\0';
}

int16_t Fieldbook::GetInt16() { return static_cast<int16_t>(GetUInt16Of(kInt16Type)); }

uint16_t Fieldbook::GetUInt16() { return GetUInt16Of(kUInt16Type); }

int32_t Fieldbook::GetInt32() {
    const uint8_t* p = Take(kInt32Type, 4);
    return p ? static_cast<int32_t>(ReadU32(p)) : 0;
}

uint32_t Fieldbook::GetUInt32() {
    const uint8_t* p = Take(kUInt32Type, 4);
    return p ? ReadU32(p) : 0;
}

float Fieldbook::GetFloat() {
    const uint8_t* p = Take(kFloatType, 4);
    if (!p) return 0.0f;
    const uint32_t bits = ReadU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

const char* Fieldbook::GetString() {
    // The length word is checked at open; Take moves over the type byte and it.
    const uint8_t* p = Take(kStringType, 4);
    if (!p) return "";
    const size_t length = ReadU32(p);
    std::string text(reinterpret_cast<const char*>(p + 4), length);
    // Take stopped behind the length word, so the text itself still has to be stepped over.
    pos_ += length;
    return StringPool().insert(std::move(text)).first->c_str();
}

void Fieldbook::ForgetStrings() { StringPool().clear(); }

bool Fieldbook::StartList() {
    // When writing this returns true even if the list was refused; the failure shows in the result
    // of Close.
    if (mode_ == Mode::kWrite) {
        BeginList();
        return true;
    }
    const uint8_t* p = Take(kListType, 4);
    if (!p) return false;
    const size_t end = pos_ + ReadU32(p);
    // The list inherits scope, tag and serial from its parent, so error lines and RecordSerial
    // stay right inside it.
    reading_.push_back({Frame::kList, end, reading_.back().scope, reading_.back().tag, reading_.back().serial});
    return true;
}

bool Fieldbook::ValueFollows() const {
    return mode_ == Mode::kRead && !reading_.empty() && reading_.back().kind != Frame::kRecord &&
           pos_ < reading_.back().end;
}

void Fieldbook::ReadEndList() {
    if (mode_ != Mode::kRead) return;
    if (reading_.empty() || reading_.back().kind != Frame::kList) {
        ReadError("the end of a list that was not started");
        return;
    }
    // Jumping to the stored end skips unread elements, and the enclosing tag continues with the
    // value after the list.
    pos_ = reading_.back().end;
    reading_.pop_back();
}

// ---- writing ------------------------------------------------------------------

void Fieldbook::WriteError(const char* what) {
    // Only the first error is logged, as later ones often follow from it. The flag lasts until the
    // next OpenForWrite and keeps Close from writing.
    if (!writeFailed_) debug("ERROR: Fieldbook %s: %s; the file will not be written", name_.c_str(), what);
    writeFailed_ = true;
}

bool Fieldbook::WriteReady(const char* what) {
    if (mode_ != Mode::kWrite) {
        debug("ERROR: Fieldbook %s: %s on a file not open for writing", name_.c_str(), what);
        return false;
    }
    return true;
}

void Fieldbook::Begin(Frame kind) {
    // Past the depth a reader accepts the file is not written; the frame is
    // still kept so that the closes that follow match.
    if (writing_.size() >= size_t(kMaxDepth)) WriteError("records, tags or lists nested too deep");
    // An offset is kept because data_ may move as it grows. With 30 bytes written, the length word
    // takes 30-33 and the content starts at 34.
    writing_.push_back({kind, data_.size()});
    data_.insert(data_.end(), 4, 0);
}

void Fieldbook::Finish() {
    const WriteFrame frame = writing_.back();
    writing_.pop_back();
    // Counts only the content: a frame with its length word at 30, ended at size 50, holds 16
    // bytes. The stack must not be empty here; callers check that first.
    const size_t length = data_.size() - frame.lengthAt - 4;
    if (length > kMaxFileSize) WriteError("an element too large");
    WriteU32(&data_[frame.lengthAt], uint32_t(length));
}

void Fieldbook::OpenScope(TagScope& scope) {
    if (!WriteReady("OpenScope")) return;
    scope.EnsureInitialised();
    // A nested record must sit in a tag or list, the same rule CheckBody applies when reading.
    if (!writing_.empty() && writing_.back().kind == Frame::kRecord) {
        WriteError("a record opened inside a record without a tag");
        return;
    }
    const size_t n = std::strlen(scope.Description());
    // The length is stored in one byte, so 255 is the longest it can express.
    if (n > 255) {
        WriteError("a scope description longer than 255 characters");
        return;
    }
    data_.push_back(kRecordType);
    data_.push_back(uint8_t(n));
    data_.insert(data_.end(), scope.Description(), scope.Description() + n);
    Begin(Frame::kRecord);
}

void Fieldbook::CloseScope() {
    if (!WriteReady("CloseScope")) return;
    // Tags have no closing call: the next PutTag or CloseScope ends the open one. A list is not
    // ended this way, so a forgotten EndList is reported here.
    if (!writing_.empty() && writing_.back().kind == Frame::kTag) Finish();
    if (writing_.empty() || writing_.back().kind != Frame::kRecord) {
        WriteError("CloseScope without an open scope (or with a list open)");
        return;
    }
    Finish();
}

void Fieldbook::PutTag(int number) {
    if (!WriteReady("PutTag")) return;
    if (!writing_.empty() && writing_.back().kind == Frame::kTag) Finish();
    if (writing_.empty() || writing_.back().kind != Frame::kRecord) {
        WriteError("a tag outside a scope (or with a list open)");
        return;
    }
    if (number < 8 || number > 255) {
        WriteError("a tag number outside 8-255");
        return;
    }
    data_.push_back(kTagType);
    data_.push_back(uint8_t(number));
    Begin(Frame::kTag);
}

void Fieldbook::PutValue(uint8_t type, const void* data, size_t size) {
    if (!WriteReady("a Put")) return;
    if (writing_.empty() || writing_.back().kind == Frame::kRecord) {
        WriteError("a value outside a tag");
        return;
    }
    data_.push_back(type);
    const auto* p = static_cast<const uint8_t*>(data);
    data_.insert(data_.end(), p, p + size);
}

void Fieldbook::PutUInt16Of(uint8_t type, uint16_t value) {
    // Written low byte first by hand, so files are the same on hosts of either byte order.
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    PutValue(type, bytes, 2);
}

void Fieldbook::PutUInt32Of(uint8_t type, uint32_t value) {
    uint8_t bytes[4];
    WriteU32(bytes, value);
    PutValue(type, bytes, 4);
}

void Fieldbook::PutByte(uint8_t value) { PutValue(kByteType, &value, 1); }
void Fieldbook::PutChar(char value) { PutValue(kCharType, &value, 1); }
void Fieldbook::PutInt16(int16_t value) { PutUInt16Of(kInt16Type, static_cast<uint16_t>(value)); }
void Fieldbook::PutUInt16(uint16_t value) { PutUInt16Of(kUInt16Type, value); }
void Fieldbook::PutInt32(int32_t value) { PutUInt32Of(kInt32Type, static_cast<uint32_t>(value)); }
void Fieldbook::PutUInt32(uint32_t value) { PutUInt32Of(kUInt32Type, value); }

void Fieldbook::PutFloat(float value) {
    uint32_t bits;
    // Copies the bit pattern rather than converting, so GetFloat returns exactly the value put,
    // negative zero included.
    std::memcpy(&bits, &value, sizeof bits);
    PutUInt32Of(kFloatType, bits);
}

void Fieldbook::PutString(const char* text) {
    // A null text is written as an empty one, and reading cannot tell them apart.
    const size_t length = text ? std::strlen(text) : 0;
    if (length > kMaxFileSize) {
        WriteError("a text too long");
        return;
    }
    // The length word and the text go out as one value without a terminator: "abc" takes 8 bytes
    // in the file, 17 03 00 00 00 61 62 63.
    std::vector<uint8_t> payload(4 + length);
    WriteU32(payload.data(), uint32_t(length));
    if (length) std::memcpy(payload.data() + 4, text, length);
    PutValue(kStringType, payload.data(), payload.size());
}

void Fieldbook::BeginList() {
    if (!WriteReady("StartList")) return;
    if (writing_.empty() || writing_.back().kind == Frame::kRecord) {
        WriteError("a list outside a tag");
        return;
    }
    data_.push_back(kListType);
    Begin(Frame::kList);
}

void Fieldbook::EndList() {
    if (!WriteReady("EndList")) return;
    // A record still open inside the list is on top of the stack and is refused here, so inner
    // containers must be closed first.
    if (writing_.empty() || writing_.back().kind != Frame::kList) {
        WriteError("EndList without an open list");
        return;
    }
    Finish();
}
