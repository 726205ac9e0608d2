/*
 * Exercises the registry calls against a store kept in an ini file. Each test gets its own
 * temporary directory, and VEXREGISTRY names a registry.ini inside it, so a test starts from its
 * own store. The tests open a key, then query, set or delete values through the handle, passing
 * the buffer's size in and reading the needed size back. The last test writes the file by hand to
 * see how values that cannot be parsed are reported.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "tests/support/testsupport.h"

namespace {

class Registry : public ::testing::Test {
protected:
    // A failed open is recorded with its path but does not stop the test. The caller closes the
    // handle.
    HKEY Open(const char* path) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS) << path;
        return key;
    }

    vextest::TempDir dir_;
    // Must stay below dir_: its initializer calls dir_.file, and members are built in the order
    // they are declared.
    vextest::ScopedEnv store_{"VEXREGISTRY", dir_.file("registry.ini")};
};

TEST_F(Registry, DefaultDirectXVersion) {
    // The test has stored nothing yet, so the key and its version come from defaults.
    HKEY key = Open("SOFTWARE\\Microsoft\\DirectX");
    char version[20];
    DWORD size = sizeof version, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Version", nullptr, &type, reinterpret_cast<LPBYTE>(version), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(version, "4.07.00.0700");
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // The size counts the NUL: 12 characters and 1.
    EXPECT_EQ(size, 13u);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed handle must be recognised as stale, not accepted twice.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    // Keys match without case; missing keys and values are reported.
    EXPECT_EQ(RegCloseKey(Open("software\\MICROSOFT\\directx")), ERROR_SUCCESS);
    HKEY missing = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nothing", 0, KEY_QUERY_VALUE, &missing),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);
}

TEST_F(Registry, StringsAreAlwaysTerminated) {
    HKEY key = Open("SOFTWARE\\Microsoft\\DirectX");
    // Stored without its NUL: still read with one.
    EXPECT_EQ(RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("4.05"), 4), ERROR_SUCCESS);
    DWORD size = 0;
    // A null buffer asks for the size alone: the 4 stored characters and the added NUL make 5.
    EXPECT_EQ(RegQueryValueExA(key, "Version", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 5u);
    char exact[5];
    std::memset(exact, '#', sizeof exact);
    EXPECT_EQ(RegQueryValueExA(key, "Version", nullptr, nullptr, reinterpret_cast<LPBYTE>(exact), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::string(exact, 5), std::string("4.05\0", 5));
    char small[4];
    std::memset(small, '#', sizeof small);
    // Four bytes would hold the text but not its NUL, so the read fails, reports the 5 bytes
    // needed and leaves the buffer as it was.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(key, "Version", nullptr, nullptr, reinterpret_cast<LPBYTE>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::string(small, 4), "####");
    RegCloseKey(key);
}

TEST_F(Registry, SetRemoveAndPersist) {
    HKEY key = Open("SOFTWARE\\Microsoft\\DirectX");
    // Deleting a default value must last: the query below finds nothing instead of the default
    // again.
    EXPECT_EQ(RegDeleteValueA(key, "Version"), ERROR_SUCCESS);
    DWORD size = 20;
    char value[20];
    EXPECT_EQ(RegQueryValueExA(key, "Version", nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(key, "Version"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);

    HKEY created = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Vex\\Game", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &created, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    DWORD number = 0xDEADBEEF;
    // The leading zero and the 0xFF show that binary data is not cut short or changed like text.
    const BYTE blob[] = {0, 1, 0xFF};
    // Spaces at both ends, =, ;, brackets, a quote and a newline all mean something in an ini
    // file. Used as name and as data, the string tests the escaping of both; its length is 11
    // characters and a NUL.
    const char* odd = " a=b;[c]\"\n ";
    EXPECT_EQ(RegSetValueExA(created, "Number", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS);
    // A null name sets the key's unnamed value, which is read back below under the name "".
    EXPECT_EQ(RegSetValueExA(created, nullptr, 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(created, odd, 0, REG_SZ, reinterpret_cast<const BYTE*>(odd), 12), ERROR_SUCCESS);
    RegCloseKey(created);

    // A fresh handle reads everything back from the file.
    HKEY again = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\vex\\game", 0, nullptr, 0, KEY_READ, nullptr, &again,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    DWORD type = 0, read = 0;
    size = sizeof read;
    EXPECT_EQ(RegQueryValueExA(again, "number", nullptr, &type, reinterpret_cast<LPBYTE>(&read), &size), ERROR_SUCCESS);
    EXPECT_EQ(read, number);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    BYTE bytes[8];
    size = sizeof bytes;
    EXPECT_EQ(RegQueryValueExA(again, "", nullptr, &type, bytes, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size), std::string(reinterpret_cast<const char*>(blob), 3));
    char text[20];
    size = sizeof text;
    EXPECT_EQ(RegQueryValueExA(again, odd, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, odd);
    RegCloseKey(again);

    // The parent exists through its subkey, and cannot go while it has one.
    EXPECT_EQ(RegCloseKey(Open("SOFTWARE\\Microsoft")), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Vex"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Vex\\Game"), ERROR_SUCCESS);
    EXPECT_NE(vextest::ReadFile(dir_.file("registry.ini")).find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\DirectX]"),
              std::string::npos);
}

TEST_F(Registry, UnreadableValuesAreReportedNotUsed) {
    // Version lacks its quotes and N has no hexadecimal number. Both names exist, so the answer
    // must be invalid data and not a missing value.
    vextest::WriteFile(dir_.file("registry.ini"),
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\DirectX]\nVersion=4.05 unquoted\nN=dword:xyz\n");
    HKEY key = Open("SOFTWARE\\Microsoft\\DirectX");
    char value[20];
    for (const char* name : {"Version", "N"}) {
        DWORD size = sizeof value;
        EXPECT_EQ(RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &size),
                  ERROR_INVALID_DATA);
    }
    RegCloseKey(key);
}

}  // namespace
