// The campaign over a data set, as the program starts it: the data set's
// settings, its campaign tables mounted and read, the campaign created; and
// a saved campaign's bytes loaded into it and saved again. For campresave
// and the save tests, which compare a save with its resave in another
// process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Campaign;

namespace campsession {

class Session {
public:
    // dataSet: the folder of a built data set; store: a settings file of
    // the session's own (it need not exist).
    Session(const std::string& dataSet, const std::string& store);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // False (with the reason on stderr) when the settings or the tables
    // did not start.
    bool Ok() const { return campaign_ != nullptr; }
    Campaign& Get() { return *campaign_; }

    // The campaign's "Campaign Manager" record as a file's bytes.
    std::vector<uint8_t> Save();
    // False when the bytes are no tagged file.
    bool Load(const std::vector<uint8_t>& bytes);

private:
    Campaign* campaign_ = nullptr;
    bool settings_ = false;
    bool resources_ = false;
};

}  // namespace campsession
