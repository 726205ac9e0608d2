/*
 * Puts fixed sample records into a Fieldbook. Each writer opens its own scope, puts tags followed
 * by their values, and closes the scope again; Bytes runs one such writer on a fresh file and
 * hands back the result. A tag number counts only within its scope: 10 is a text in the common
 * data and a byte in the campaign briefing. The calls run in output order, so moving one changes
 * the bytes.
 */
#include "tools/uidata/uitagwriter.h"

#include "outside/fieldbook/fieldbook.h"

namespace uitagwriter {

namespace {

TagScope g_common("UI Common Data", nullptr, 1);
TagScope g_briefing("Single Class Example", nullptr, 1);
TagScope g_campaign("UICampaignBriefingData", nullptr, 1);
TagScope g_debriefing("UIDebriefingData", nullptr, 1);

void Text(Fieldbook& f, int tag, const char* text) {
    f.PutTag(tag);
    f.PutString(text);
}
void Byte(Fieldbook& f, int tag, uint8_t value) {
    f.PutTag(tag);
    f.PutByte(value);
}
void Int(Fieldbook& f, int tag, int32_t value) {
    f.PutTag(tag);
    f.PutInt32(value);
}
// Puts no tag, because the caller may need something between the tag and the count, as the side
// byte of the losses. The reference to an array of 400 makes a table of another length fail to
// compile, so the count always matches the list.
void Table(Fieldbook& f, const uint8_t (&counts)[400]) {
    f.PutUInt16(400);
    f.StartList();
    for (uint8_t n : counts) f.PutByte(n);
    f.EndList();
}

}  // namespace

void WriteCommon(Fieldbook& f) {
    f.OpenScope(g_common);
    Text(f, 10, "Kunsan");
    Byte(f, 11, 18);
    Byte(f, 12, 3);
    Byte(f, 13, 7);
    Text(f, 14, "12:30:00");
    Byte(f, 15, 9);
    Text(f, 16, "13:05:00");
    Text(f, 17, "12:40:00");
    Int(f, 18, -42);
    Text(f, 19, "Bridge 4");
    Text(f, 20, "Sariwon");
    Text(f, 21, "Hawk 2");
    Text(f, 22, "Strike");
    Byte(f, 23, 4);
    Text(f, 24, "F/A-18C");
    // The tags from here on are not in rising order; sorting them would change the output.
    Byte(f, 9, 12);
    Byte(f, 29, 5);
    Byte(f, 8, 2);
    Int(f, 25, -1000);
    Int(f, 26, 2000);
    Int(f, 27, 300000);
    Int(f, 28, -400000);
    Byte(f, 30, 255);  // none
    Byte(f, 31, 6);
    f.CloseScope();
}

void WriteBriefing(Fieldbook& f) {
    f.OpenScope(g_briefing);
    Text(f, 8, "05:10:00");
    Text(f, 9, "05:40:00");
    Text(f, 10, "19:20:00");
    Text(f, 11, "19:50:00");
    Text(f, 12, "CAP 4");
    Text(f, 13, "00:45:00");
    Int(f, 14, 7000);
    Int(f, 33, 9001);
    // A tag with no value: the next thing written is tag 18. Tag 21 below is put the same way.
    f.PutTag(15);
    Text(f, 18, "Viper 1");
    Byte(f, 19, 2);
    Text(f, 20, "F-14A");
    Byte(f, 16, 3);
    Byte(f, 17, 5);
    f.PutTag(21);
    Text(f, 22, "Nail 11");
    Byte(f, 23, 1);
    Byte(f, 24, 2);
    Byte(f, 25, 1);
    Int(f, 26, 3000);
    Byte(f, 27, 4);
    Int(f, 28, 12);
    Int(f, 29, 14);
    Int(f, 30, 270);
    Int(f, 31, 25);
    Byte(f, 32, 80);
    f.CloseScope();
}

void WriteCampaignBriefing(Fieldbook& f) {
    f.OpenScope(g_campaign);
    // The two arrays are read in pairs: 2 of type 17, then 250 of type 399. Type 399 does not fit
    // a byte, hence the 16-bit put.
    const uint8_t counts[] = {2, 250};
    const uint16_t types[] = {17, 399};
    for (int i = 0; i < 2; ++i) {
        f.PutTag(8);
        f.StartList();
        f.PutByte(counts[i]);
        f.PutUInt16(types[i]);
        f.EndList();
    }
    Byte(f, 10, 3);
    Byte(f, 11, 4);
    Byte(f, 9, 6);
    f.PutTag(13);
    Int(f, 14, 8);
    // These eight values follow the 8 of tag 14 with no tags of their own, so that number and the
    // length of this list must change together.
    for (uint16_t n : {0, 0, 0, 0, 0, 0, 0, 3}) f.PutUInt16(n);
    f.CloseScope();
}

void WriteDebriefing(Fieldbook& f) {
    f.OpenScope(g_debriefing);
    Int(f, 8, 3);
    Int(f, 9, 55);
    Int(f, 10, 77);
    Text(f, 11, "13:06:10");
    Text(f, 12, "14:02:00");
    Text(f, 13, "01:22:00");
    Byte(f, 14, 90);
    Byte(f, 15, 60);
    Byte(f, 16, 1);
    Byte(f, 34, 2);
    Byte(f, 17, 2);
    uint8_t kills[400] = {}, friendly[400] = {}, losses[400] = {};
    kills[5] = 3;
    kills[399] = 255;
    friendly[12] = 1;
    f.PutTag(18);
    Table(f, kills);
    f.PutTag(19);
    Table(f, friendly);
    for (int side = 0; side < 8; ++side) {
        // Only slot 7 is ever set, and it is set again on each pass, so nothing carries over: side
        // 1 gets 4, side 2 gets 9 and the others an all-zero table, which is still written.
        losses[7] = side == 1 ? 4 : side == 2 ? 9 : 0;
        f.PutTag(20);
        f.PutByte(uint8_t(side));
        Table(f, losses);
    }
    Byte(f, 21, 2);
    Byte(f, 22, 1);
    Byte(f, 23, 2);
    f.PutTag(24);
    Int(f, 25, 1);
    Int(f, 26, 2);
    Text(f, 27, "SA-6");
    Text(f, 28, "Inchon");
    Byte(f, 29, 4);
    // A repeated field is the same tag put once per value, here three times.
    for (const char* name : {"Kaesong", "Munsan", "Haeju"}) Text(f, 30, name);
    Text(f, 31, "Chorwon");
    Text(f, 32, "Panmunjom");
    f.PutTag(33);
    f.PutByte(1);
    f.PutByte(2);
    f.CloseScope();
}

std::vector<uint8_t> Bytes(void (*write)(Fieldbook&)) {
    Fieldbook file;
    file.OpenForWrite();
    write(file);
    // The bytes are copied out before the file is closed.
    std::vector<uint8_t> bytes = file.Bytes();
    file.Close();
    return bytes;
}

}  // namespace uitagwriter
