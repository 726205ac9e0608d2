// The last error of the network connection: one error code, 0 for none.
#pragma once

class NetError {
public:
    static constexpr int kBadArguments = -16;
    static constexpr int kPlayerDropped = -17;
    static constexpr int kNoPlayerList = -24;
    static constexpr int kNoSessionList = -25;

    int Code() const { return code_; }
    // Stores any code.
    void SetRaw(int code) { code_ = code; }
    // Stores -1 as -12 and -31 to 0 as they are; ignores every other code.
    void Set(int code);
    void Clear() { code_ = 0; }

    // The code's text from the string table, in one buffer shared by every
    // error (100 characters): 8320 for 0, 8319 - code for -2 to -33, 8331
    // for any other code.
    const char* GetString() const;

private:
    int code_ = 0;
};
