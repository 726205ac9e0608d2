// fieldbook: tagged files. A file holds records; a record belongs to a
// scope (a persisted class) and holds numbered tags; a tag holds typed
// values, lists of values and nested records. The format is this library's
// own (README.md beside this file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Fieldbook;
class TagScope;

// One tag met while loading; handlers read only its number.
class Tag {
public:
    Tag() = default;
    Tag(uint8_t number, const char* name, int level) : number_(number), level_(static_cast<uint8_t>(level)), name_(name) {}

    uint8_t Number() const { return number_; }
    int Level() const { return level_; }
    // The name its scope gave it; "" for a number the scope does not name.
    const char* Name() const { return name_ ? name_ : ""; }
    bool IsNamed() const { return name_ != nullptr; }

private:
    uint8_t number_ = 0;
    uint8_t level_ = 0;
    const char* name_ = nullptr;
};

// The tags of one persisted class. Built as a static object per class; the
// initialising function names the tags and runs on the scope's first use.
class TagScope {
public:
    using InitFunction = void (*)();

    TagScope(const char* description, InitFunction init, int level);
    ~TagScope();
    TagScope(const TagScope&) = delete;
    TagScope& operator=(const TagScope&) = delete;

    const char* Description() const { return description_; }
    int Level() const { return level_; }

    bool IsInitialised() const { return initialised_; }
    // Marks the scope initialised; the function is not called again.
    void Initialise(InitFunction init, int level);
    // Runs the initialising function unless the scope is initialised.
    void EnsureInitialised();

    // The scope's tags run from first to end - 1.
    void InitList(int first, int end);
    // Names one tag; numbers outside the list widen it.
    void Add(int number, const char* name, int level, int first);
    // Takes over a tag of another scope.
    void Add(const Tag& tag);
    // The scope's tag of that number; an unnamed tag for a number it lacks.
    Tag MatchTag(int number) const;
    int First() const { return first_; }
    int End() const { return end_; }

    // Every scope built so far, in order of construction.
    static const std::vector<TagScope*>& All();
    // The first scope with that description, or null.
    static TagScope* Find(const char* description);

private:
    const char* description_;
    InitFunction init_;
    int level_;
    bool initialised_ = false;
    int first_ = 8;
    int end_ = 8;
    std::vector<Tag> tags_;  // index number - first_
};

class Fieldbook {
public:
    // What loading calls for each tag of a record, in file order.
    using TagHandler = void (*)(void* object, Fieldbook& file, Tag& tag);

    Fieldbook() = default;
    ~Fieldbook();
    Fieldbook(const Fieldbook&) = delete;
    Fieldbook& operator=(const Fieldbook&) = delete;

    void SetFileName(const char* name);
    const char* FileName() const { return name_.c_str(); }

    // Reads and checks the whole file. False, with an ERROR line naming the
    // file, for a missing, truncated or corrupt file; nothing of it is then
    // readable and every load finds no record.
    bool OpenForRead();
    // The same over bytes in memory (the file name only names them in lines).
    bool OpenForRead(const void* data, size_t size);
    // Starts an empty file in memory; Close writes it.
    bool OpenForWrite();
    // Ends the session. After writing, the bytes go to the file through a
    // temporary beside it, so an old file is replaced whole or not at all;
    // false (logged) when that fails or the writes were not well formed.
    bool Close();
    bool IsOpen() const { return mode_ != Mode::kClosed; }
    // The bytes written so far (the whole file once every scope is closed).
    std::vector<uint8_t> Bytes() const;

    // Every record of a file open for reading as indented text, tags named
    // by the scopes this program has built (tools/tagdump prints it).
    std::string DumpText() const;

    // ---- reading ----
    // Reads the record of this scope at the current position, calling the
    // handler once per tag; whatever a handler leaves unread is skipped.
    // False when there is no record here, or it belongs to another scope.
    bool LoadWithinScope(TagScope& scope, void* object, TagHandler handler);
    // Reports a tag the handler does not know; its values are skipped.
    void UnhandledTag(const Tag& tag, const char* text);
    // True when a record follows at the current position.
    bool AtRecord() const;
    // A number no other record read by this process shares: that of the
    // innermost record being read (0 outside records). Values carried from
    // one tag to a later one check it, so they never reach another record.
    uint64_t RecordSerial() const { return reading_.empty() ? 0 : reading_.back().serial; }
    // How many reads this file refused so far (each logged as an ERROR); a
    // handler compares it before and after a value to know the value is real.
    uint64_t ReadErrors() const { return readErrors_; }

    // The current tag's next value; a missing value or one of another type
    // is logged and gives 0 ("" for text) without moving on.
    uint8_t GetByte();
    char GetChar();
    int16_t GetInt16();
    uint16_t GetUInt16();
    int32_t GetInt32();
    uint32_t GetUInt32();
    float GetFloat();
    // Text that stays valid for the life of the process.
    const char* GetString();
    // Frees every text GetString handed out, for programs that read files
    // by the million (the fuzz target); pointers kept from them dangle.
    static void ForgetStrings();
    // Reading: enters a list (false, logged, when the next value is not
    // one); ReadEndList leaves it, skipping what was not read. Writing:
    // starts a list that EndList ends (true).
    bool StartList();
    void ReadEndList();
    // Reading: true when the current tag or list holds another value.
    bool ValueFollows() const;

    // ---- writing ----
    void OpenScope(TagScope& scope);
    void CloseScope();
    void PutTag(int number);
    void PutByte(uint8_t value);
    void PutChar(char value);
    void PutInt16(int16_t value);
    void PutUInt16(uint16_t value);
    void PutInt32(int32_t value);
    void PutUInt32(uint32_t value);
    void PutFloat(float value);
    void PutString(const char* text);
    void EndList();

    // The CRC-32 the header holds of the body.
    static uint32_t Checksum(const uint8_t* data, size_t size);

    // Format constants (README.md).
    static constexpr uint32_t kMagic = 0x47545856;  // "VXTG"
    static constexpr uint16_t kVersion = 1;
    static constexpr size_t kHeaderSize = 16;
    static constexpr int kMaxDepth = 32;
    static constexpr uint32_t kMaxFileSize = 256u << 20;

private:
    enum class Mode { kClosed, kRead, kWrite };
    enum class Frame : uint8_t { kRecord, kTag, kList };
    struct ReadFrame {
        Frame kind;
        size_t end;
        const TagScope* scope;
        uint8_t tag;
        uint64_t serial;  // of the record the frame belongs to
    };
    struct WriteFrame {
        Frame kind;
        size_t lengthAt;  // where the content length goes
    };

    bool Refuse(const char* why);
    void DumpBody(std::string& out, size_t pos, size_t end, int indent, int content, const TagScope* scope) const;
    static bool CheckBody(const uint8_t* data, size_t pos, size_t end, int depth, int content);
    size_t ContainerEnd() const;
    // The next value's bytes when it has that type and fits; null otherwise.
    const uint8_t* Take(uint8_t type, size_t size);
    uint16_t GetUInt16Of(uint8_t type);
    void ReadError(const char* what);
    void Leave(size_t frames);

    bool WriteReady(const char* what);
    void PutValue(uint8_t type, const void* data, size_t size);
    void PutUInt16Of(uint8_t type, uint16_t value);
    void PutUInt32Of(uint8_t type, uint32_t value);
    void BeginList();
    void Begin(Frame kind);
    void Finish();
    void WriteError(const char* what);

    std::string name_;
    Mode mode_ = Mode::kClosed;
    std::vector<uint8_t> data_;  // read: the body; write: header and body
    size_t pos_ = 0;
    std::vector<ReadFrame> reading_;
    std::vector<WriteFrame> writing_;
    bool writeFailed_ = false;
    uint64_t readErrors_ = 0;
};
