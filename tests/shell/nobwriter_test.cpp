// The archive writer: layout and refusals. (Reading its archives back is
// what the resource tests do.)
#include "tools/nob/nobwriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Copying the bytes out avoids any alignment demand on offset. There is no bounds check, so offset
// + sizeof(T) must lie within the image.
template <typename T>
T At(const std::string& image, size_t offset) {
    T value;
    std::memcpy(&value, image.data() + offset, sizeof value);
    return value;
}

TEST(NobWriter, WritesHeaderDirectoryDataAndRelocations) {
    nob::Archive archive(2000);
    nob::Blob first;
    first.Put(uint8_t(7));
    nob::Blob second;
    second.Put(uint32_t(0));
    second.PutRef(0);
    EXPECT_EQ(archive.Add(ResTypeCode("ONE"), first, 0x10), 2001);
    // Ids step by two from the base: 2000 + 1 for the first entry, 2000 + 3 for the second.
    EXPECT_EQ(archive.Add(ResTypeCode("TWO"), second, 0x80), 2003);
    std::string image;
    ASSERT_TRUE(archive.Build(&image, nullptr));
    EXPECT_EQ(std::string(image.data(), 6), std::string("QXFAT\0", 6));
    NobHeader h = At<NobHeader>(image, 0);
    EXPECT_EQ(h.version, 1);
    EXPECT_EQ(h.count, 2);
    EXPECT_EQ(h.idBase, 2000);
    // The directory follows the 24-byte header, and an entry takes 36 bytes, so the second one
    // starts at 24 + 36 = 60.
    NobEntry a = At<NobEntry>(image, 24), b = At<NobEntry>(image, 60);
    EXPECT_EQ(a.flags, 0x10);
    EXPECT_EQ(a.id, 2001u);
    EXPECT_EQ(a.type, ResTypeCode("ONE"));
    EXPECT_EQ(a.size, 1);
    EXPECT_EQ(a.relocationCount, 0);
    EXPECT_EQ(b.id, 2003u);
    EXPECT_EQ(b.relocationCount, 1);
    EXPECT_EQ(a.offset % 8, 0);
    EXPECT_EQ(b.offset % 8, 0);
    EXPECT_GE(b.offset, a.offset + a.size);
    EXPECT_EQ(At<uint32_t>(image, size_t(b.offset) + 4), 0u);       // the offset word
    // The relocation list follows the data directly and holds the position of the word to patch
    // (4), while the word itself holds its target (0).
    EXPECT_EQ(At<uint32_t>(image, size_t(b.offset + b.size)), 4u);  // its relocation
    EXPECT_EQ(image.size(), size_t(b.offset + b.size + 4));
    for (uint8_t byte : a.reserved) EXPECT_EQ(byte, 0);
}

TEST(NobWriter, RefusesWhatTheReaderWouldRefuse) {
    std::string image, error;
    // Both archives are empty, so only the id base can cause the refusal.
    EXPECT_FALSE(nob::Archive(2001).Build(&image, &error));
    EXPECT_FALSE(nob::Archive(0).Build(&image, &error));
    nob::Archive outside(2000);
    // A relocation covers a four-byte word: in 8 bytes of data, one at 5 would end at 9, while one
    // at 4 ends exactly at 8 and is accepted below.
    outside.Add(nob::Entry{ResTypeCode("BAD"), 0, std::string(8, '\0'), {5}});
    EXPECT_FALSE(outside.Build(&image, &error));
    EXPECT_NE(error.find("relocation at 5"), std::string::npos) << error;
    nob::Archive tiny(2000);
    tiny.Add(nob::Entry{ResTypeCode("BAD"), 0, std::string(2, '\0'), {0}});
    EXPECT_FALSE(tiny.Build(&image, &error));
    nob::Archive edge(2000);
    edge.Add(nob::Entry{ResTypeCode("OK"), 0, std::string(8, '\0'), {4}});
    EXPECT_TRUE(edge.Build(&image, &error));
}

TEST(NobWriter, BlobFieldsAndLateReferences) {
    nob::Blob b;
    // The field width includes the terminating null, so six bytes keep five letters.
    b.PutText("FORMATION", 6);
    EXPECT_EQ(b.bytes(), std::string("FORMA\0", 6));
    b.Align(8);
    EXPECT_EQ(b.size(), 8u);
    b.Put(uint32_t(0));
    // SetRef writes the target 2 into the word at 8 and records 8 as a relocation.
    b.SetRef(8, 2);
    b.SetU32(100, 1);  // outside: ignored
    EXPECT_EQ(At<uint32_t>(b.bytes(), 8), 2u);
    EXPECT_EQ(b.relocations(), std::vector<uint32_t>{8});
    EXPECT_EQ(b.size(), 12u);
}

}  // namespace
