// The radio composer: turns a speech message id into the fragments that are
// spoken (each a recorded word or phrase whose number is also its string
// id) and the matching text. Messages may have several wordings, drawn at
// each composition, and some speak numbers digit by digit: the bearing and
// distance from the player to its home runway, and fixed frequencies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ATC;
class RadioLinks;
class Sensor;
class WOGroup;

class RadioComposer {
public:
    // Phrases 218 and 219 and fragments 19242 and 19243 are the airfield
    // tower's taxi and take-off clearances.
    static constexpr int kPhrases = 220;
    static constexpr int kFirstFragment = 19000;
    static constexpr int kFragments = 244;
    static constexpr int kFirstDigit = 19228;  // fragments of the digits 0-9
    static constexpr int kFirstMacro = 19500;  // number macros from here on
    static constexpr int kMaxSequence = 32;    // fragments one message can take
    static constexpr int kTextLength = 256;    // of a fragment text, with the NUL
    static constexpr int32_t kBogeyRange = 222240;

    // The links answer for the player and its home traffic control; they
    // outlive the composer.
    explicit RadioComposer(RadioLinks& links);
    ~RadioComposer();
    RadioComposer(const RadioComposer&) = delete;
    RadioComposer& operator=(const RadioComposer&) = delete;

    // The message map has a row for the id.
    static bool Knows(int messageId);
    // The phrase of a message, -1 for none; ranges draw their wording.
    int PhraseOf(int messageId);
    // The fragments (at most kMaxSequence) and text of a message: count 0
    // and the text unchanged when it has no phrase.
    void Compose(int messageId, std::string& text, int* fragments, int& count);
    // The player's sensor finds a flight of another side within
    // kBogeyRange; it is kept as the last bogey.
    bool FindBogey();
    WOGroup* LastBogey() const { return bogey_; }

    const std::vector<int16_t>& Phrase(int phrase) const { return phrases_[phrase]; }
    // "" for an id outside the fragments or without text.
    const char* FragmentText(int id) const;

private:
    void Expand(const std::vector<int16_t>& phrase, std::string& text, int* fragments, int& count);
    // A number macro's text and digit fragments.
    void Macro(int macro, std::string& text, int* fragments, int& count);
    ATC* HomeControl();

    RadioLinks& links_;
    std::vector<int16_t> phrases_[kPhrases];
    std::string texts_[kFragments];
    ATC* home_ = nullptr;
    bool homeLooked_ = false;
    WOGroup* bogey_ = nullptr;
    std::unique_ptr<Sensor> sensor_;
};
