// Network messages: the handle over its shared body, the wire form and the
// payload forms of the 24 types.
#include "net/msg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "net/wire.h"

namespace {

// One payload length a type may carry, in bytes and without the 9-byte header. A type with several
// lengths has one entry for each, as type 7 has for 17 and 15.
struct Form {
    int type;
    int length;
};

// Every form of every type (the payload lengths the peers send).
const Form kForms[] = {{1, 0},  {2, 0},  {3, 304}, {4, 0},  {5, 0},   {6, 0},    {7, 17},  {7, 15}, {8, 8},
                       {8, 1},  {9, 0},  {11, 1},  {12, 4}, {13, 12}, {13, 136}, {14, 69}, {15, 3}, {16, 5},
                       {17, 9}, {18, 8}, {19, 4},  {20, 4}, {21, 4},  {22, 1},   {23, 4},  {24, 12}};

// Matches the pair, not the type alone: (7, 16) is no form although 7 has two others. The
// round-trip test asks it before it expects a refusal, so two forms one byte apart would not
// contradict each other.
bool IsForm(int type, int length) {
    for (const Form& form : kForms)
        if (form.type == type && form.length == length) return true;
    return false;
}

TEST(NetMessage, EveryFormRoundTripsAndNothingElseFits) {
    for (const Form& form : kForms) {
        std::vector<uint8_t> payload(form.length);
        // The pattern differs by type and from byte to byte, so a shifted or mixed-up payload
        // fails the comparison. It wraps at 256: byte 40 of type 3 is 280 + 3 = 283, stored as 27.
        for (int i = 0; i < form.length; ++i) payload[i] = static_cast<uint8_t>(i * 7 + form.type);
        const WOID sender = WOID::FromWord(0x12345671u + form.type);
        NetMessage sent(static_cast<uint8_t>(form.type), sender, 0xA0B0C0D0u, payload.data(), form.length, true);
        uint8_t wire[1024];
        // Goes in as the room in the buffer and comes back as the bytes written; the longest form
        // needs 9 + 304 = 313.
        int length = sizeof wire;
        ASSERT_TRUE(sent.Serialise(wire, &length));
        ASSERT_EQ(length, 9 + form.length);
        EXPECT_EQ(wire[0], form.type);
        NetMessage got = NetMessage::Parse(wire, length);
        EXPECT_EQ(got.Type(), form.type);
        EXPECT_EQ(got.Sender().Word(), sender.Word());
        EXPECT_EQ(got.Time(), 0xA0B0C0D0u);
        ASSERT_EQ(got.Length(), form.length);
        if (form.length) {
            EXPECT_EQ(std::memcmp(got.Payload(), payload.data(), form.length), 0);
        }
        EXPECT_TRUE(netwire::FormFits(form.type, form.length)) << form.type;
        // For the empty forms this also asks about a length of -1, which has to be refused like
        // any other misfit.
        for (int off : {-1, 1})
            if (!IsForm(form.type, form.length + off)) {
                EXPECT_FALSE(netwire::FormFits(form.type, form.length + off)) << form.type << " " << form.length + off;
            }
    }
    // Length 0 is a real form of several types, so here the type has to be what is refused.
    for (int type : {0, 10, 25, 255}) EXPECT_FALSE(netwire::FormFits(type, 0)) << type;
}

TEST(NetMessage, SerialiseAsksForItsSize) {
    NetMessage empty(5, WOID::Null(), 0, nullptr, 0, false);
    int length = 0;
    // With no room the call fails but still reports the size needed, so a caller can ask with a
    // null buffer first.
    EXPECT_FALSE(empty.Serialise(nullptr, &length));
    EXPECT_EQ(length, 9);
    uint8_t lobby[304] = {};
    NetMessage big(3, WOID::Null(), 0, lobby, sizeof lobby, true);
    uint8_t small[100];
    length = sizeof small;
    EXPECT_FALSE(big.Serialise(small, &length));
    EXPECT_EQ(length, 313);
}

TEST(NetMessage, ShortOrNullDatagramsGiveAnEmptyHandle) {
    const uint8_t bytes[9] = {7};
    for (int length : {0, 1, 8}) EXPECT_TRUE(NetMessage::Parse(bytes, length).Empty()) << length;
    EXPECT_TRUE(NetMessage::Parse(nullptr, 9).Empty());
    // Nine bytes are a bare header: the payload length is what is left after it, 9 - 9 = 0.
    EXPECT_EQ(NetMessage::Parse(bytes, 9).Length(), 0);
}

TEST(NetMessage, CopiesShareTheBodyAndSettersCopyOnWrite) {
    const uint8_t payload[4] = {1, 2, 3, 4};
    NetMessage a(19, WOID::FromWord(5), 10, payload, 4, false);
    NetMessage b = a;
    EXPECT_EQ(a.References(), 2);
    EXPECT_EQ(a.Payload(), b.Payload());
    b.SetGuaranteed(true);
    EXPECT_FALSE(a.Guaranteed());  // the flag belongs to the handle
    // The body is shared at this point, so the setter has to give b its own copy first. Otherwise
    // a's time would change too.
    b.SetTime(99);
    EXPECT_EQ(a.Time(), 10u);
    EXPECT_EQ(b.Time(), 99u);
    EXPECT_EQ(a.References(), 1);
    EXPECT_EQ(b.References(), 1);
    // A refused type leaves the old one in place.
    EXPECT_FALSE(b.SetType(25));
    EXPECT_EQ(b.Type(), 19);
    NetMessage c = a;
    // Release returns the references that remain: c and a share one body, so the count goes from 2
    // to 1 and then to 0.
    EXPECT_EQ(c.Release(), 1);
    EXPECT_EQ(a.Release(), 0);
}

netwire::ObjectState Straight() {
    netwire::ObjectState state;
    state.position[0] = 256 * 100;
    state.matrix[0] = state.matrix[4] = state.matrix[8] = 1;
    state.velocity[1] = 250;
    state.flags = 2;
    return state;
}

TEST(ObjectState, RoundTripsAndRefusesWhatCannotBeFlown) {
    uint8_t record[netwire::kStateLength];
    netwire::WriteState(Straight(), record);
    netwire::ObjectState back;
    ASSERT_TRUE(netwire::ReadState(record, sizeof record, &back));
    EXPECT_EQ(back.position[0], 25600);
    EXPECT_EQ(back.velocity[1], 250.0f);
    EXPECT_EQ(back.flags, 2);
    EXPECT_FALSE(netwire::ReadState(record, sizeof record - 1, &back));
    struct Bad {
        int offset;
        float value;
    };
    for (Bad bad : {Bad{12, NAN}, Bad{40, INFINITY}, Bad{48, NAN}, Bad{60, -INFINITY}}) {
        // Written afresh on each pass, so that a refusal is due to this pass's value alone.
        netwire::WriteState(Straight(), record);
        std::memcpy(record + bad.offset, &bad.value, 4);
        EXPECT_FALSE(netwire::ReadState(record, sizeof record, &back)) << bad.offset;
    }
    netwire::ObjectState zeroRow = Straight();
    // The only nonzero element of the middle row: without it the row is finite but has no
    // direction.
    zeroRow.matrix[4] = 0;
    netwire::WriteState(zeroRow, record);
    EXPECT_FALSE(netwire::ReadState(record, sizeof record, &back));
}

TEST(Catalogue, TheHostRelaysExactlyTheGameEvents) {
    std::vector<int> relayed;
    for (int type = 0; type <= 25; ++type)
        if (netwire::Relayed(type)) relayed.push_back(type);
    // Compares the whole list, so a type relayed by mistake fails as surely as one left out.
    EXPECT_EQ(relayed, (std::vector<int>{7, 8, 9, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 24}));
}

}  // namespace
